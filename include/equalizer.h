/* Equalizer family of the system HAL: the baseband module's three equalizers. The handle is
   the context device_getContext gives for kind 6, 26 or 27, taken as it is; it works until
   device_close. An equalizer the module does not have reports the traits -1, 0, 0, 0 and
   accepts everything else without effect. Every operation returns 0 or a negative code. */
#ifndef KXHAL_EQUALIZER_H
#define KXHAL_EQUALIZER_H

#include <stdint.h>

#include "kxhal_dsp_records.h"
#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

/* deviceJson is not read; *handleOut must be NULL on entry and receives `context`. */
KXHAL_EXPORT int32_t equalizer_open(const char* deviceJson, void* context, void** handleOut);
KXHAL_EXPORT void equalizer_close(void* handle);
KXHAL_EXPORT int32_t equalizer_getTraits(void* handle, EqualizerTraits* traits);
/* The settings are the module's own data; only their address passes. */
KXHAL_EXPORT int32_t equalizer_deploySettings(void* handle, uint32_t count, const void* settings, double value);
KXHAL_EXPORT int32_t equalizer_sendMessage(void* handle, uint32_t message);

KXHAL_EXTERN_C_END

#endif
