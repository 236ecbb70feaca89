/* Resampler family of the system HAL: the baseband module's resampler (fractional, integer,
   power-of-two and rational factors, fractional input sample delay). Every operation returns
   0 or a negative code and leaves its outputs untouched on failure. The handle is the device's
   resampler object: every resampler_open on one device gives the same handle, resampler_close
   changes nothing, and it works until device_close. The getters answer only from the
   module's own library, never from a stand-in object (-52005). */
#ifndef KXHAL_RESAMPLER_H
#define KXHAL_RESAMPLER_H

#include <stdint.h>

#include "kxhal_dsp_records.h"
#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

/* deviceJson and context (from device_getContext) must not be NULL; nor handleOut. */
KXHAL_EXPORT int32_t resampler_open(const char* deviceJson, void* context, void** handleOut);
KXHAL_EXPORT void resampler_close(void* handle);
KXHAL_EXPORT int32_t resampler_getType(void* handle, int32_t* type);
/* The record is read in and written back: fields the module leaves alone stay as given. */
KXHAL_EXPORT int32_t resampler_getFractionalResampleRateFxpConfig(void* handle, FxpConfig* fxpConfig);
KXHAL_EXPORT int32_t resampler_getIntegerFactorSupportedRange(void* handle, IntegerFactorRange* factorRange);
KXHAL_EXPORT int32_t resampler_getIntegerPowerSupportedRange(void* handle, IntegerPowerRange* powerRange);
/* Up to `size` ratios into `ratios`; the module reports how many through actualRatiosCount. */
KXHAL_EXPORT int32_t resampler_getSupportedRatios(void* handle, RationalFactor* ratios, uint32_t size,
                                                  uint32_t* actualRatiosCount);
KXHAL_EXPORT int32_t resampler_getFractionalInputSampleDelayFxpConfig(void* handle, FxpConfig* fxpConfig);
KXHAL_EXPORT int32_t resampler_getResamplerDirection(void* handle, int32_t* resamplerDirection);
KXHAL_EXPORT int32_t resampler_deployFractionalResampleRate(void* handle, const FxpValue* resampleRate);
KXHAL_EXPORT int32_t resampler_deployIntegerResampleFactor(void* handle, uint64_t factor);
KXHAL_EXPORT int32_t resampler_deployIntegerPowerExponent(void* handle, uint16_t exponent);
KXHAL_EXPORT int32_t resampler_deployRationalResampleFactor(void* handle, const RationalFactor* resampleFactor);
KXHAL_EXPORT int32_t resampler_deployFractionalInputSampleDelay(void* handle, const FxpValue* inputSampleDelayFraction);
/* Only message 1 is accepted. */
KXHAL_EXPORT int32_t resampler_sendMessage(void* handle, uint32_t message);

KXHAL_EXTERN_C_END

#endif
