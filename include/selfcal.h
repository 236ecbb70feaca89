/* Self-calibration family of the HAL libraries: the module's intermediate self test and its
   self-calibrations, run by the outside calibration library. Return-code style: every
   function but selfcal_close returns 0 or a negative code. Calls block until the library
   has finished (up to 10 minutes for the self test, 4 hours for a calibration). */
#ifndef KXHAL_SELFCAL_H
#define KXHAL_SELFCAL_H

#include <stdint.h>

#include "kxerr_status.h"
#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

KXHAL_EXPORT int32_t selfcal_open(const char* resource, void* context, void** sessionOut);
KXHAL_EXPORT void selfcal_close(void* session);
/* Writes the test's own outcome (its code and an elaboration of its text) into testResult. */
KXHAL_EXPORT int32_t selfcal_intermediateSelfTestDevice(void* session, kxerr_Status* testResult);
KXHAL_EXPORT int32_t selfcal_selfCalibrate(void* session, const char* referenceClock);
KXHAL_EXPORT int32_t selfcal_standaloneSelfCalibrate(void* session);
/* A non-zero flag adds d5 to the library's argument text as the IQ rate. */
KXHAL_EXPORT int32_t selfcal_ACQO_SelfCalibrateRange(void* session, const char* referenceClock, int64_t value,
                                                     int32_t flag, double d1, double d2, double d3, double d4,
                                                     double d5);
KXHAL_EXPORT int32_t selfcal_WAVO_SelfCalibrateRange(void* session, const char* referenceClock, int64_t value,
                                                     int32_t flag, double d1, double d2, double d3, double d4,
                                                     double d5);

KXHAL_EXTERN_C_END

#endif
