/* Digital gain family of the system HAL: the baseband module's digital IQ gain blocks. The
   handle is the context device_getContext gives for kind 9 and the block's index, taken as
   it is; it works until device_close. Every operation returns 0 or a negative code. */
#ifndef KXHAL_DIGITALGAIN_H
#define KXHAL_DIGITALGAIN_H

#include <stdint.h>

#include "kxhal_dsp_records.h"
#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

/* deviceJson is not read; *handleOut must be NULL on entry and receives `context`. */
KXHAL_EXPORT int32_t digitalgain_open(const char* deviceJson, void* context, void** handleOut);
KXHAL_EXPORT void digitalgain_close(void* handle);
KXHAL_EXPORT int32_t digitalgain_getFxpConfigs(void* handle, GainFxpConfigs* fxpConfigs);
/* The settings are the module's own record; only their address passes. */
KXHAL_EXPORT int32_t digitalgain_deployGainSettings(void* handle, const void* settings);
/* Messages 1 and 2 are accepted. */
KXHAL_EXPORT int32_t digitalgain_sendMessage(void* handle, uint32_t message);

KXHAL_EXTERN_C_END

#endif
