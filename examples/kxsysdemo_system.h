/* The rest of the simulated system the system demo runs on: the baseband module (its HAL's
   stand-in) and the external LO (the signal-generator driver's stand-in), beside the
   simulated LO/IF module of kxdemo_module.h; and what reached each of them. */
#ifndef KXSYSDEMO_SYSTEM_H
#define KXSYSDEMO_SYSTEM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* After kxdemo_setUpModule: fits the LO/IF module's daughtercard, prepares the baseband
   module (reservation client, the "Associated LO" policy, an acquired record) and the
   external LO (its temperature). 0, or -1 with a message on stderr. */
int kxsysdemo_setUpSystem(void);
/* The policy the demo reserves, known to both modules. */
const char* kxsysdemo_policy(void);
/* Calls of a baseband function since the last kxsysdemo_forget, and the text argument
   number `arg` of the last of them ("" when there is none). */
uint32_t kxsysdemo_basebandCalls(const char* function);
const char* kxsysdemo_basebandText(const char* function, uint32_t arg);
/* The external LO driver's calls since the last kxsysdemo_forget, as one short line. */
const char* kxsysdemo_externalLoCalls(void);
/* Forgets the calls seen so far in the baseband module and the external LO. */
void kxsysdemo_forget(void);
void kxsysdemo_tearDownSystem(void);

#ifdef __cplusplus
}
#endif

#endif
