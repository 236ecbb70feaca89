/* Calibration output DSP family of the system HAL: static I and Q values of the baseband
   module's calibration output block and their enable. Only a device opened as a calibration
   session has the block: elsewhere the open succeeds with a NULL handle, on which every
   operation gives -52005. Every operation returns 0 or a negative code. */
#ifndef KXHAL_CALOUTDSP_H
#define KXHAL_CALOUTDSP_H

#include <stdint.h>

#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

KXHAL_EXPORT int32_t caloutdsp_open(const char* deviceJson, void* context, void** handleOut);
KXHAL_EXPORT void caloutdsp_close(void* handle);
KXHAL_EXPORT int32_t caloutdsp_setStaticIValue(void* handle, double value);
KXHAL_EXPORT int32_t caloutdsp_setStaticQValue(void* handle, double value);
/* Any non-zero value means enabled. */
KXHAL_EXPORT int32_t caloutdsp_setStaticIQEnable(void* handle, uint8_t enable);
KXHAL_EXPORT int32_t caloutdsp_sendMessage(void* handle, uint32_t message);

KXHAL_EXTERN_C_END

#endif
