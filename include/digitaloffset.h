/* Digital offset family of the system HAL: the baseband module's two digital IQ offset
   blocks. The open's context is the text device_getContext gives for the block:
   "DSPDigitalOffset" or "ADCDigitalOffset", exactly; each names its own handle, the same on
   every open of one device. Every operation returns 0 or a negative code and leaves its
   outputs untouched on failure; the getters answer only from the module itself (-52005
   otherwise). */
#ifndef KXHAL_DIGITALOFFSET_H
#define KXHAL_DIGITALOFFSET_H

#include <stdint.h>

#include "kxhal_dsp_records.h"
#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

KXHAL_EXPORT int32_t digitaloffset_open(const char* deviceJson, const char* context, void** handleOut);
KXHAL_EXPORT void digitaloffset_close(void* handle);
KXHAL_EXPORT int32_t digitaloffset_getFxpConfigs(void* handle, OffsetFxpConfigs* offsetFxpConfigs);
KXHAL_EXPORT int32_t digitaloffset_getTraits(void* handle, DigitalOffsetTraits* traits);
KXHAL_EXPORT int32_t digitaloffset_deployOffsetSettings(void* handle, const OffsetSettings* offsetSettings);
/* Only message 1 is accepted. */
KXHAL_EXPORT int32_t digitaloffset_sendMessage(void* handle, uint32_t message);

KXHAL_EXTERN_C_END

#endif
