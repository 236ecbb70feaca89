/* Data-path family of the system HAL: the baseband module's DSP status, the delays of its
   data, marker, trigger and front-end paths, overflow and equalizer bypass control, trigger
   timestamp settings and the reference-time corrections of acquired records. Every operation
   returns 0 or a negative code and leaves its outputs untouched on failure. The handle is the
   device's data-path object: every datapath_open on one device gives the same handle,
   datapath_close changes nothing, and it works until device_close. */
#ifndef KXHAL_DATAPATH_H
#define KXHAL_DATAPATH_H

#include <stdint.h>

#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

/* *handleOut must be NULL on entry; it is written only on success. */
KXHAL_EXPORT int32_t datapath_open(const char* deviceJson, void* context, void** handleOut);
KXHAL_EXPORT void datapath_close(void* handle);
KXHAL_EXPORT int32_t datapath_sendMessages(void* handle, const void* messages, uint32_t messageCount);
KXHAL_EXPORT int32_t datapath_checkStatus(void* handle, uint64_t value);
KXHAL_EXPORT int32_t datapath_checkStatusWithContext(void* handle, uint64_t value);
KXHAL_EXPORT int32_t datapath_clearStatus(void* handle, uint64_t value);
KXHAL_EXPORT int32_t datapath_readDSPGroupDelay(void* handle, uint32_t* delay);
KXHAL_EXPORT int32_t datapath_readDSPPipelineDelay(void* handle, uint32_t* delay);
KXHAL_EXPORT int32_t datapath_readDataDelayRange(void* handle, uint32_t* minimum, uint32_t* maximum);
KXHAL_EXPORT int32_t datapath_programDataDelay(void* handle, uint32_t delay);
KXHAL_EXPORT int32_t datapath_programDSPIgnoreOverflow(void* handle, uint8_t ignore);
KXHAL_EXPORT int32_t datapath_getPFI0FpgaDelay(void* handle, double* delay);
KXHAL_EXPORT int32_t datapath_getRoutingDelay(void* handle, double* delay);
KXHAL_EXPORT int32_t datapath_getAuroraDelay(void* handle, double* delay);
KXHAL_EXPORT int32_t datapath_programAnalogFrontEndDelay(void* handle, double delay);
KXHAL_EXPORT int32_t datapath_programMarkerDelay(void* handle, double delay);
KXHAL_EXPORT int32_t datapath_programPostRouteEventDelay(void* handle, double delay);
KXHAL_EXPORT int32_t datapath_programPreRouteTriggerDelay(void* handle, double delay);
KXHAL_EXPORT int32_t datapath_programEqBypass(void* handle, uint8_t bypass);
/* *isDoneOut receives exactly 1 or 0. */
KXHAL_EXPORT int32_t datapath_isDone(void* handle, uint8_t* isDoneOut);
/* Blocks the calling thread until the data path has done its work. */
KXHAL_EXPORT int32_t datapath_waitForDone(void* handle);
/* *settingsOut receives a settings object to apply and, finally, to destroy. */
KXHAL_EXPORT int32_t datapath_computeTriggerTimestampsSettings(void* handle, const void* first, const void* second,
                                                               void** settingsOut);
KXHAL_EXPORT int32_t datapath_destroyTriggerTimestampsSettings(void* handle, void* settings);
KXHAL_EXPORT int32_t datapath_applyTriggerTimestampsSettings(void* handle, void* settings);
KXHAL_EXPORT int32_t datapath_computeReferenceSampleTimestamp(void* handle, uint64_t first, uint64_t second,
                                                              double* result, double value);
KXHAL_EXPORT int32_t datapath_computeRelativeToFirstRecordT0(void* handle, uint8_t flag, const void* first,
                                                             const void* second, uint64_t value, double* result,
                                                             double firstValue, double secondValue);
KXHAL_EXPORT int32_t datapath_computeReferenceTriggerCorrection(void* handle, uint64_t first, uint64_t second,
                                                                uint8_t flag, double* result, double firstValue,
                                                                double secondValue);

KXHAL_EXTERN_C_END

#endif
