// Open and close of the families that no public header declares, in the simplest form their
// proxies call: they make and free a handle, so that the system's family objects can be built
// over the baseband library. (Kept apart from the weak defaults they replace.)
#include "standins/modulehal/ModuleHalSim.h"

using namespace kxmodsim;

// Return-code families: open (resource, context, handle out) -> code.
#define KXMODSIM_CODE_FAMILY(key)                                                           \
  KXMODSIM_API int32_t key##_open(const char* resource, void* context, void** sessionOut) { \
    return openCode(#key "_open", resource, context, sessionOut);                           \
  }                                                                                         \
  KXMODSIM_API void key##_close(void* session) { closeHandle(#key "_close", session); }
// Status families: the open takes the caller's status last.
#define KXMODSIM_STATUS_FAMILY(key)                                                    \
  KXMODSIM_API void key##_open(const char* resource, void* context, void** sessionOut, \
                               kxerr_Status* status) {                                 \
    openStatus(#key "_open", resource, context, sessionOut, status);                   \
  }                                                                                    \
  KXMODSIM_API void key##_close(void* session) { closeHandle(#key "_close", session); }

KXMODSIM_CODE_FAMILY(datapath)
KXMODSIM_CODE_FAMILY(trig)
KXMODSIM_CODE_FAMILY(timer)
KXMODSIM_CODE_FAMILY(p2p)
KXMODSIM_CODE_FAMILY(resampler)
KXMODSIM_CODE_FAMILY(freqshift)
KXMODSIM_CODE_FAMILY(digitalgain)
KXMODSIM_CODE_FAMILY(impairments)
KXMODSIM_CODE_FAMILY(digitaloffset)
KXMODSIM_CODE_FAMILY(equalizer)
KXMODSIM_CODE_FAMILY(mra)
KXMODSIM_STATUS_FAMILY(wgen)
KXMODSIM_CODE_FAMILY(usergen)
KXMODSIM_CODE_FAMILY(calindsp)
KXMODSIM_CODE_FAMILY(caloutdsp)
KXMODSIM_CODE_FAMILY(iqDataTrigger)
KXMODSIM_CODE_FAMILY(iqmanip)
KXMODSIM_CODE_FAMILY(meshsync)
KXMODSIM_CODE_FAMILY(fusion)
KXMODSIM_STATUS_FAMILY(fetchHal)
