/* IQ impairments family of the system HAL: the baseband module's IQ impairment correction.
   Every operation returns 0 or a negative code and leaves its outputs untouched on failure.
   One handle per device; the getter answers only from the module itself (-52005 otherwise). */
#ifndef KXHAL_IMPAIRMENTS_H
#define KXHAL_IMPAIRMENTS_H

#include <stdint.h>

#include "kxhal_dsp_records.h"
#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

KXHAL_EXPORT int32_t impairments_open(const char* deviceJson, void* context, void** handleOut);
KXHAL_EXPORT void impairments_close(void* handle);
KXHAL_EXPORT int32_t impairments_getFxpConfigs(void* handle, ImpairmentsFxpConfigs* impairmentsFxpConfigs);
KXHAL_EXPORT int32_t impairments_deployImpairmentsSettings(void* handle, const ImpairmentsSettings* impairmentsSettings);
/* Only message 1 is accepted. */
KXHAL_EXPORT int32_t impairments_sendMessage(void* handle, uint32_t message);

KXHAL_EXTERN_C_END

#endif
