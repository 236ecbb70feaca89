/* IQ data trigger family of the system HAL: the baseband module's IQ power-edge trigger.
   Every operation returns 0 or a negative code and leaves its outputs untouched on failure.
   One handle per device; the getter answers only from the module itself (-52005 otherwise). */
#ifndef KXHAL_IQDATATRIGGER_H
#define KXHAL_IQDATATRIGGER_H

#include <stdint.h>

#include "kxhal_dsp_records.h"
#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

KXHAL_EXPORT int32_t iqDataTrigger_open(const char* deviceJson, void* context, void** handleOut);
KXHAL_EXPORT void iqDataTrigger_close(void* handle);
KXHAL_EXPORT int32_t iqDataTrigger_getPowerEdgeFxpConfigs(void* handle, PowerEdgeFxpConfigs* iqDataTriggerFxpConfigs);
KXHAL_EXPORT int32_t iqDataTrigger_deployPowerEdgeSettings(void* handle, const PowerEdgeSettings* settings);
/* Only message 0 is accepted. */
KXHAL_EXPORT int32_t iqDataTrigger_sendMessage(void* handle, uint32_t message);

KXHAL_EXTERN_C_END

#endif
