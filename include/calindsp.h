/* Calibration input DSP family of the system HAL: measurement settings, measurements, error
   flags and raw IQ data of the baseband module's calibration input block. Only a device
   opened as a calibration session ("isCalSession": "true") has the block: elsewhere the open
   succeeds with a NULL handle, on which every operation gives -52005. Records are the
   module's own; only their addresses pass. Every operation returns 0 or a negative code. */
#ifndef KXHAL_CALINDSP_H
#define KXHAL_CALINDSP_H

#include <stdint.h>

#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

KXHAL_EXPORT int32_t calindsp_open(const char* deviceJson, void* context, void** handleOut);
KXHAL_EXPORT void calindsp_close(void* handle);
KXHAL_EXPORT int32_t calindsp_setMeasurementSettings(void* handle, const void* settings);
KXHAL_EXPORT int32_t calindsp_sendMessage(void* handle, uint32_t message);
KXHAL_EXPORT int32_t calindsp_readMeasurements(void* handle, void* measurements, void* errors);
KXHAL_EXPORT int32_t calindsp_clearErrors(void* handle);
KXHAL_EXPORT int32_t calindsp_readRawIQData(void* handle, void* iData, void* qData, uint64_t value, void* errors);

KXHAL_EXTERN_C_END

#endif
