/* User-generation family of the system HAL: start, stop and poll the baseband module's
   user-defined generation. Every operation returns 0 or a negative code and leaves its
   outputs untouched on failure. The handle is the device's generation object: every
   usergen_open on one device gives the same handle, usergen_close changes nothing, and it
   works until device_close. */
#ifndef KXHAL_USERGEN_H
#define KXHAL_USERGEN_H

#include <stdint.h>

#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

/* deviceJson and context (from device_getContext) must not be NULL; nor handleOut. */
KXHAL_EXPORT int32_t usergen_open(const char* deviceJson, void* context, void** handleOut);
KXHAL_EXPORT void usergen_close(void* handle);
KXHAL_EXPORT int32_t usergen_initiate(void* handle);
KXHAL_EXPORT int32_t usergen_abort(void* handle);
/* Each flag receives exactly 1 or 0. */
KXHAL_EXPORT int32_t usergen_checkGenerationStatus(void* handle, int32_t* underflow, int32_t* isDone);

KXHAL_EXTERN_C_END

#endif
