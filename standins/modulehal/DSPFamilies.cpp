// The baseband DSP families (resampler, frequency shift, impairments, IQ data trigger, digital
// offset and gain, equalizer, IQ manipulation, calibration input and output), with the
// signatures their proxies call. Each journals its call at the C widths, checks its handle
// and answers the programmed code; outputs are what a test sets (kxmodsim_setOutput), nothing
// is written otherwise. Opens and closes are in PlainOpenClose.cpp.
#include "calindsp.h"
#include "caloutdsp.h"
#include "digitalgain.h"
#include "digitaloffset.h"
#include "equalizer.h"
#include "freqshift.h"
#include "impairments.h"
#include "iqDataTrigger.h"
#include "iqmanip.h"
#include "resampler.h"
#include "standins/modulehal/ModuleHalSim.h"
#include "system/binding/CalDSPBasebandOnly.h"

using namespace kxmodsim;

// ---- resampler_ ----
KXMODSIM_API int32_t resampler_getType(void* h, int32_t* type) { return codeCall("resampler_getType", h, type); }
// No text argument is built for any DSP family; pointers and scalars go to codeCall exactly as
// received, including a null output pointer.
KXMODSIM_API int32_t resampler_getFractionalResampleRateFxpConfig(void* h, FxpConfig* fxpConfig) {
  return codeCall("resampler_getFractionalResampleRateFxpConfig", h, fxpConfig);
}
// The range struct is an output; this function neither clears nor fills it before codeCall runs.
KXMODSIM_API int32_t resampler_getIntegerFactorSupportedRange(void* h, IntegerFactorRange* factorRange) {
  return codeCall("resampler_getIntegerFactorSupportedRange", h, factorRange);
}
KXMODSIM_API int32_t resampler_getIntegerPowerSupportedRange(void* h, IntegerPowerRange* powerRange) {
  return codeCall("resampler_getIntegerPowerSupportedRange", h, powerRange);
}
// size is the caller's capacity for ratios and actualRatiosCount the place for the count; both are
// forwarded unchanged, and nothing here compares them.
KXMODSIM_API int32_t resampler_getSupportedRatios(void* h, RationalFactor* ratios, uint32_t size,
                                                  uint32_t* actualRatiosCount) {
  return codeCall("resampler_getSupportedRatios", h, ratios, size, actualRatiosCount);
}
KXMODSIM_API int32_t resampler_getFractionalInputSampleDelayFxpConfig(void* h, FxpConfig* fxpConfig) {
  return codeCall("resampler_getFractionalInputSampleDelayFxpConfig", h, fxpConfig);
}
KXMODSIM_API int32_t resampler_getResamplerDirection(void* h, int32_t* resamplerDirection) {
  return codeCall("resampler_getResamplerDirection", h, resamplerDirection);
}
// The FxpValue is only forwarded; unlike the configuration families' records, its fields are not
// turned into journal text, so a test gets the pointer rather than the value.
KXMODSIM_API int32_t resampler_deployFractionalResampleRate(void* h, const FxpValue* resampleRate) {
  return codeCall("resampler_deployFractionalResampleRate", h, resampleRate);
}
// factor stays uint64_t all the way into codeCall, so large factors are not narrowed on the way.
KXMODSIM_API int32_t resampler_deployIntegerResampleFactor(void* h, uint64_t factor) {
  return codeCall("resampler_deployIntegerResampleFactor", h, factor);
}
// exponent is passed as uint16_t, matching the C signature, rather than widened to int first.
KXMODSIM_API int32_t resampler_deployIntegerPowerExponent(void* h, uint16_t exponent) {
  return codeCall("resampler_deployIntegerPowerExponent", h, exponent);
}
// The rational factor goes by pointer and is not inspected, so a zero denominator is not rejected
// here.
KXMODSIM_API int32_t resampler_deployRationalResampleFactor(void* h, const RationalFactor* resampleFactor) {
  return codeCall("resampler_deployRationalResampleFactor", h, resampleFactor);
}
KXMODSIM_API int32_t resampler_deployFractionalInputSampleDelay(void* h, const FxpValue* inputSampleDelayFraction) {
  return codeCall("resampler_deployFractionalInputSampleDelay", h, inputSampleDelayFraction);
}
// message is forwarded as a bare uint32_t; every sendMessage in this file has this same shape and
// differs only in the journalled name.
KXMODSIM_API int32_t resampler_sendMessage(void* h, uint32_t message) {
  return codeCall("resampler_sendMessage", h, message);
}

// ---- freqshift_ ----
KXMODSIM_API int32_t freqshift_getFrequencyShiftFxpConfig(void* h, FxpConfig* fxpConfig) {
  // Frequency and phase each have their own fixed-point config getter, journalled under separate
  // names so a test can tell which one was asked for.
  return codeCall("freqshift_getFrequencyShiftFxpConfig", h, fxpConfig);
}
KXMODSIM_API int32_t freqshift_getPhaseFxpConfig(void* h, FxpConfig* fxpConfig) {
  return codeCall("freqshift_getPhaseFxpConfig", h, fxpConfig);
}
// Shift and phase are deployed by separate calls, each journalled as its own entry.
KXMODSIM_API int32_t freqshift_deployFrequencyShift(void* h, const FxpValue* frequencyShift) {
  return codeCall("freqshift_deployFrequencyShift", h, frequencyShift);
}
KXMODSIM_API int32_t freqshift_deployPhase(void* h, const FxpValue* phase) {
  return codeCall("freqshift_deployPhase", h, phase);
}
KXMODSIM_API int32_t freqshift_sendMessage(void* h, uint32_t message) {
  return codeCall("freqshift_sendMessage", h, message);
}

// ---- impairments_ ----
KXMODSIM_API int32_t impairments_getFxpConfigs(void* h, ImpairmentsFxpConfigs* impairmentsFxpConfigs) {
  return codeCall("impairments_getFxpConfigs", h, impairmentsFxpConfigs);
}
KXMODSIM_API int32_t impairments_deployImpairmentsSettings(void* h, const ImpairmentsSettings* impairmentsSettings) {
  return codeCall("impairments_deployImpairmentsSettings", h, impairmentsSettings);
}
KXMODSIM_API int32_t impairments_sendMessage(void* h, uint32_t message) {
  return codeCall("impairments_sendMessage", h, message);
}

// ---- iqDataTrigger_ ----
KXMODSIM_API int32_t iqDataTrigger_getPowerEdgeFxpConfigs(void* h, PowerEdgeFxpConfigs* iqDataTriggerFxpConfigs) {
  return codeCall("iqDataTrigger_getPowerEdgeFxpConfigs", h, iqDataTriggerFxpConfigs);
}
KXMODSIM_API int32_t iqDataTrigger_deployPowerEdgeSettings(void* h, const PowerEdgeSettings* settings) {
  // The power-edge settings are forwarded by pointer with no text built from their fields.
  return codeCall("iqDataTrigger_deployPowerEdgeSettings", h, settings);
}
KXMODSIM_API int32_t iqDataTrigger_sendMessage(void* h, uint32_t message) {
  return codeCall("iqDataTrigger_sendMessage", h, message);
}

// ---- digitaloffset_ ----
KXMODSIM_API int32_t digitaloffset_getFxpConfigs(void* h, OffsetFxpConfigs* offsetFxpConfigs) {
  return codeCall("digitaloffset_getFxpConfigs", h, offsetFxpConfigs);
}
KXMODSIM_API int32_t digitaloffset_getTraits(void* h, DigitalOffsetTraits* traits) {
  // traits is a second output of this family beside the FxpConfigs getter, journalled as its own
  // call.
  return codeCall("digitaloffset_getTraits", h, traits);
}
KXMODSIM_API int32_t digitaloffset_deployOffsetSettings(void* h, const OffsetSettings* offsetSettings) {
  return codeCall("digitaloffset_deployOffsetSettings", h, offsetSettings);
}
KXMODSIM_API int32_t digitaloffset_sendMessage(void* h, uint32_t message) {
  return codeCall("digitaloffset_sendMessage", h, message);
}

// ---- digitalgain_ ----
KXMODSIM_API int32_t digitalgain_getFxpConfigs(void* h, GainFxpConfigs* fxpConfigs) {
  return codeCall("digitalgain_getFxpConfigs", h, fxpConfigs);
}
// settings is untyped here, so only its address reaches codeCall; this function knows nothing of
// the gain settings' layout.
KXMODSIM_API int32_t digitalgain_deployGainSettings(void* h, const void* settings) {
  return codeCall("digitalgain_deployGainSettings", h, settings);
}
KXMODSIM_API int32_t digitalgain_sendMessage(void* h, uint32_t message) {
  return codeCall("digitalgain_sendMessage", h, message);
}

// ---- equalizer_ ----
KXMODSIM_API int32_t equalizer_getTraits(void* h, EqualizerTraits* traits) {
  return codeCall("equalizer_getTraits", h, traits);
}
KXMODSIM_API int32_t equalizer_deploySettings(void* h, uint32_t count, const void* settings, double value) {
  // Arguments follow the signature order: count, then the settings pointer, then value; count is
  // not checked against settings, so a null settings with a nonzero count is forwarded as is.
  return codeCall("equalizer_deploySettings", h, count, settings, value);
}
KXMODSIM_API int32_t equalizer_sendMessage(void* h, uint32_t message) {
  return codeCall("equalizer_sendMessage", h, message);
}

// ---- iqmanip_ ----
KXMODSIM_API int32_t iqmanip_programIQRouting(void* h, uint32_t first, uint32_t second) {
  // first and second are two plain uint32_t values; nothing here gives them meaning or checks
  // their range.
  return codeCall("iqmanip_programIQRouting", h, first, second);
}
KXMODSIM_API int32_t iqmanip_programIQChannelConfiguration(void* h, uint32_t first, uint32_t second) {
  return codeCall("iqmanip_programIQChannelConfiguration", h, first, second);
}
KXMODSIM_API int32_t iqmanip_programScaleDataByTwo(void* h, uint8_t scale) {
  // scale is uint8_t, so any nonzero value is forwarded unchanged rather than folded to 1.
  return codeCall("iqmanip_programScaleDataByTwo", h, scale);
}

// ---- calindsp_ ----
KXMODSIM_API int32_t calindsp_getTraits(void* h, void* traits, uint8_t flag) {
  // flag comes after the untyped traits pointer, as in caloutdsp_getTraits.
  return codeCall("calindsp_getTraits", h, traits, flag);
}
KXMODSIM_API int32_t calindsp_setMeasurementSettings(void* h, const void* settings) {
  return codeCall("calindsp_setMeasurementSettings", h, settings);
}
KXMODSIM_API int32_t calindsp_sendMessage(void* h, uint32_t message) {
  return codeCall("calindsp_sendMessage", h, message);
}
KXMODSIM_API int32_t calindsp_readMeasurements(void* h, void* measurements, void* errors) {
  // measurements and errors are two separate untyped outputs, forwarded in that order.
  return codeCall("calindsp_readMeasurements", h, measurements, errors);
}
// Only the handle is passed, so the journal entry carries no arguments beyond it.
KXMODSIM_API int32_t calindsp_clearErrors(void* h) { return codeCall("calindsp_clearErrors", h); }
// value sits between the two sample buffers and errors as a uint64_t; nothing in this call sizes
// iData or qData.
KXMODSIM_API int32_t calindsp_readRawIQData(void* h, void* iData, void* qData, uint64_t value, void* errors) {
  return codeCall("calindsp_readRawIQData", h, iData, qData, value, errors);
}
KXMODSIM_API int32_t calindsp_reUseCapturedData(void* h, uint8_t reUse) {
  // reUse is a uint8_t flag forwarded unchanged, including values other than 0 and 1.
  return codeCall("calindsp_reUseCapturedData", h, reUse);
}

// ---- caloutdsp_ ----
KXMODSIM_API int32_t caloutdsp_getTraits(void* h, void* traits, uint8_t flag) {
  return codeCall("caloutdsp_getTraits", h, traits, flag);
}
KXMODSIM_API int32_t caloutdsp_setStaticIValue(void* h, double value) {
  return codeCall("caloutdsp_setStaticIValue", h, value);
}
KXMODSIM_API int32_t caloutdsp_setStaticQValue(void* h, double value) {
  return codeCall("caloutdsp_setStaticQValue", h, value);
}
KXMODSIM_API int32_t caloutdsp_setStaticIQEnable(void* h, uint8_t enable) {
  // enable is uint8_t, so values other than 0 and 1 reach codeCall unchanged.
  return codeCall("caloutdsp_setStaticIQEnable", h, enable);
}
KXMODSIM_API int32_t caloutdsp_sendMessage(void* h, uint32_t message) {
  return codeCall("caloutdsp_sendMessage", h, message);
}
