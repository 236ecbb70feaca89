/* The simulated LO/IF module the demo runs on: the simulated kernel driver's device tree,
   its models of the RF platform, reservation and list-mode interfaces, and the FPGA
   stand-in's bitfile. Stands for a real module in a chassis. */
#ifndef KXDEMO_MODULE_H
#define KXDEMO_MODULE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Builds the simulated module; returns its device file path, or NULL (with a message on
   stderr) when the simulated driver is not reached. */
const char* kxdemo_setUpModule(void);
/* The reservation policy the module offers to the demo. */
uint32_t kxdemo_policyID(void);
/* Removes the simulated module again. */
void kxdemo_tearDownModule(void);

#ifdef __cplusplus
}
#endif

#endif
