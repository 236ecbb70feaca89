/* IQ manipulation family of the system HAL: the baseband module's IQ routing, IQ channel
   configuration and scaling by two. Every operation returns 0 or a negative code. One handle
   per device, as for the other DSP families. */
#ifndef KXHAL_IQMANIP_H
#define KXHAL_IQMANIP_H

#include <stdint.h>

#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

KXHAL_EXPORT int32_t iqmanip_open(const char* deviceJson, void* context, void** handleOut);
KXHAL_EXPORT void iqmanip_close(void* handle);
KXHAL_EXPORT int32_t iqmanip_programIQRouting(void* handle, uint32_t first, uint32_t second);
KXHAL_EXPORT int32_t iqmanip_programIQChannelConfiguration(void* handle, uint32_t first, uint32_t second);
/* Any non-zero value means on. */
KXHAL_EXPORT int32_t iqmanip_programScaleDataByTwo(void* handle, uint8_t scale);

KXHAL_EXTERN_C_END

#endif
