/* Frequency-shift family of the system HAL: frequency and phase shift of the baseband
   module's first frequency shifter. Every operation returns 0 or a negative code and leaves
   its outputs untouched on failure. One handle per device, as for the other DSP families;
   the getters answer only from the module itself (-52005 otherwise). */
#ifndef KXHAL_FREQSHIFT_H
#define KXHAL_FREQSHIFT_H

#include <stdint.h>

#include "kxhal_dsp_records.h"
#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

KXHAL_EXPORT int32_t freqshift_open(const char* deviceJson, void* context, void** handleOut);
KXHAL_EXPORT void freqshift_close(void* handle);
KXHAL_EXPORT int32_t freqshift_getFrequencyShiftFxpConfig(void* handle, FxpConfig* fxpConfig);
KXHAL_EXPORT int32_t freqshift_getPhaseFxpConfig(void* handle, FxpConfig* fxpConfig);
KXHAL_EXPORT int32_t freqshift_deployFrequencyShift(void* handle, const FxpValue* frequencyShift);
KXHAL_EXPORT int32_t freqshift_deployPhase(void* handle, const FxpValue* phase);
/* Only message 1 is accepted. */
KXHAL_EXPORT int32_t freqshift_sendMessage(void* handle, uint32_t message);

KXHAL_EXTERN_C_END

#endif
