/* Trigger family of the system HAL: the baseband module's triggers and markers (sources,
   delays, exported pulse widths, marker behaviour, RF blanking, software triggers) and
   holdoff settings that are computed once and applied later. Every operation returns 0 or a
   negative code and leaves its outputs untouched on failure. The handle is the device's
   trigger object: every trig_open on one device gives the same handle, trig_close changes
   nothing, and the handle works until device_close. */
#ifndef KXHAL_TRIG_H
#define KXHAL_TRIG_H

#include <stdint.h>

#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

/* *handleOut must be NULL on entry; it is written only on success. */
KXHAL_EXPORT int32_t trig_open(const char* deviceJson, void* context, void** handleOut);
KXHAL_EXPORT void trig_close(void* handle);
KXHAL_EXPORT int32_t trig_getTriggerID(void* handle, uint64_t trigger, int32_t* triggerIDOut);
KXHAL_EXPORT int32_t trig_programTrigger(void* handle, uint32_t trigger, const void* settings);
KXHAL_EXPORT int32_t trig_programExportPulseWidth(void* handle, uint32_t trigger, uint16_t width);
KXHAL_EXPORT int32_t trig_programMarkerBehavior(void* handle, uint32_t marker, const void* settings);
KXHAL_EXPORT int32_t trig_programRFBlankingMarkerMask(void* handle, uint8_t mask);
KXHAL_EXPORT int32_t trig_programRFBlankingMarkerOffsetInDACSamples(void* handle, double offset);
KXHAL_EXPORT int32_t trig_programRFUnblankingMarkerOffsetInDACSamples(void* handle, double offset);
KXHAL_EXPORT int32_t trig_programRFBlankingDelayInDataClockTicks(void* handle, uint16_t delay);
KXHAL_EXPORT int32_t trig_programTriggerDelay(void* handle, uint32_t trigger, uint64_t delay);
KXHAL_EXPORT int32_t trig_sendSoftwareTrigger(void* handle, uint32_t trigger);
KXHAL_EXPORT int32_t trig_programAdditionalGroupDelay(void* handle, uint32_t trigger, uint8_t delay);
KXHAL_EXPORT int32_t trig_programBypassTriggerTimestampRecovery(void* handle, uint32_t trigger, uint8_t bypass);
/* Any non-zero value means ready. */
KXHAL_EXPORT int32_t trig_programSettledGatesReadyForAdvance(void* handle, int32_t ready);
/* *holdoffOut receives a settings object to apply and, finally, to destroy. */
KXHAL_EXPORT int32_t trig_computeHoldoffSettings(void* handle, const void* first, const void* second,
                                                 void** holdoffOut);
KXHAL_EXPORT int32_t trig_destroyHoldoffSettings(void* handle, void* holdoff);
KXHAL_EXPORT int32_t trig_applyHoldoffSettings(void* handle, void* holdoff);

KXHAL_EXTERN_C_END

#endif
