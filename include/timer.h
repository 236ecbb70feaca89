/* Timer family of the system HAL: the baseband module's timer. Every operation returns 0 or
   a negative code. The handle is the device's timer object: every timer_open on one device
   gives the same handle, timer_close changes nothing, and it works until device_close. */
#ifndef KXHAL_TIMER_H
#define KXHAL_TIMER_H

#include <stdint.h>

#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

/* *handleOut must be NULL on entry; it is written only on success. */
KXHAL_EXPORT int32_t timer_open(const char* deviceJson, void* context, void** handleOut);
KXHAL_EXPORT void timer_close(void* handle);
/* *traitsOut receives exactly 1 or 0. */
KXHAL_EXPORT int32_t timer_getTraits(void* handle, uint8_t* traitsOut);
KXHAL_EXPORT int32_t timer_deployTimerSettings(void* handle, const void* settings);
KXHAL_EXPORT int32_t timer_sendMessage(void* handle, uint32_t message);

KXHAL_EXTERN_C_END

#endif
