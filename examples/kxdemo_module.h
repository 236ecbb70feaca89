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
/* Fits the module's daughtercard (the system HAL then drives the module's RF and LO paths). */
void kxdemo_fitDaughtercard(void);
/* Gives the module its list-mode engine (traits word and present flag). */
void kxdemo_enableListMode(void);
/* Adds a reservation policy with its descriptor text. */
void kxdemo_addPolicy(uint32_t policyID, const char* descriptor);
/* Driver calls on one of the module's interfaces (0x57 RF, 0x56 LO) so far. */
uint32_t kxdemo_driverCalls(uint8_t interfaceId);
/* Removes the simulated module again. */
void kxdemo_tearDownModule(void);

#ifdef __cplusplus
}
#endif

#endif
