// The DSP-block families: resampler, frequency shift, IQ impairments, IQ data trigger,
// digital offset and IQ manipulation, over the objects of the device's baseband factory.
// Getters answer only from a proxy over the module's library, never from a stand-in object;
// records are copied in (and, for the getters, back out only when the call succeeded), so a
// failure leaves the caller's record as it was.
#include <cstring>

#include "digitaloffset.h"
#include "freqshift.h"
#include "impairments.h"
#include "iqDataTrigger.h"
#include "iqmanip.h"
#include "resampler.h"
#include "system/exports/SystemExportWrapper.h"
#include "system/proxies/DSPControlHALProxies.h"
#include "system/proxies/EqualizerHALProxy.h"

namespace v1 = kxdspcontrol_interfaces::v1;
using kxsysexport::openFamily;
using kxsysexport::operation;
using kxsysexport::required;
using ResamplerInterface = v1::resampler::HWControlInterface;
using FreqShiftInterface = v1::freqShift::HWControlInterface;
using ImpairmentsInterface = v1::iqImpairments::HWControlInterface;
using IQDataTriggerInterface = v1::iqDataTrigger::HWControlInterface;
using DigitalOffsetInterface = digitaloffsethal::HWControlInterface;
using IQManipulationInterface = iqmaniphal::IQManipulationHALInterface;

namespace {

// The family's proxy behind the handle's object, or -52005.
template <class Proxy, class Interface>
Proxy& proxyOnly(Interface& object) {
  // A dynamic_cast to a pointer yields null instead of throwing when the object is another
  // implementation of the interface, so the refusal comes from refuse() and not std::bad_cast.
  Proxy* proxy = dynamic_cast<Proxy*>(&object);
  if (proxy == nullptr) kxsysexport::refuse();
  return *proxy;
}

// A getter's record: read in, filled by `get`, written back only when it returned.
template <class Record, class Get>
void inAndOut(Record* caller, Get&& get) {
  // The local starts as the caller's values, not a zeroed record; if get throws, the copy back is
  // skipped.
  Record local = *caller;
  get(local);
  *caller = local;
}

// The one message value each family accepts.
void acceptOnly(uint32_t message, uint32_t accepted) {
  // Example: acceptOnly(2, 1) refuses and acceptOnly(1, 1) returns; the caller's number is only
  // checked, since each family then sends v1::Message::kDefault.
  if (message != accepted) kxsysexport::refuse();
}

}  // namespace

extern "C" {

// ---- resampler_ ----
int32_t resampler_open(const char* deviceJson, void* context, void** handleOut) {
  // The handle is the factory's resampler object, not a new allocation.
  return openFamily(deviceJson, context, handleOut,
                    [](rfvrkresources::ResourceFactory& f) -> void* { return f.getResamplerHAL(); });
}

// Nothing to release: the handle belongs to the factory.
void resampler_close(void*) {}

int32_t resampler_getType(void* handle, int32_t* type) {
  return operation<ResamplerInterface>(handle, {type}, [&](ResamplerInterface& r) {
    auto& proxy = proxyOnly<resamplerhal::ResamplerHALProxy>(r);
    // Value-initialised and copied to *type only after getType returns, so a throw leaves *type
    // unchanged; the enum converts to int32_t on assignment.
    v1::resampler::ResamplerType value{};
    proxy.getType(value);
    *type = value;
  });
}

int32_t resampler_getFractionalResampleRateFxpConfig(void* handle, FxpConfig* fxpConfig) {
  return operation<ResamplerInterface>(handle, {fxpConfig}, [&](ResamplerInterface& r) {
    auto& proxy = proxyOnly<resamplerhal::ResamplerHALProxy>(r);
    // The proxy fills a copy, so *fxpConfig changes only after a successful read.
    inAndOut(fxpConfig, [&](FxpConfig& local) { proxy.getFractionalResampleRateFxpConfig(local); });
  });
}

int32_t resampler_getIntegerFactorSupportedRange(void* handle, IntegerFactorRange* factorRange) {
  return operation<ResamplerInterface>(handle, {factorRange}, [&](ResamplerInterface& r) {
    auto& proxy = proxyOnly<resamplerhal::ResamplerHALProxy>(r);
    // The range record is copied in and written back only after the proxy returns.
    inAndOut(factorRange, [&](IntegerFactorRange& local) { proxy.getIntegerFactorSupportedRange(local); });
  });
}

int32_t resampler_getIntegerPowerSupportedRange(void* handle, IntegerPowerRange* powerRange) {
  return operation<ResamplerInterface>(handle, {powerRange}, [&](ResamplerInterface& r) {
    auto& proxy = proxyOnly<resamplerhal::ResamplerHALProxy>(r);
    // As above, for the integer power range.
    inAndOut(powerRange, [&](IntegerPowerRange& local) { proxy.getIntegerPowerSupportedRange(local); });
  });
}

// The caller's array, size and count go to the library as they are.
int32_t resampler_getSupportedRatios(void* handle, RationalFactor* ratios, uint32_t size,
                                     uint32_t* actualRatiosCount) {
  // No local copy here: the library fills ratios and writes *actualRatiosCount directly, and size,
  // a plain value, is not in the pointer list.
  return operation<ResamplerInterface>(handle, {ratios, actualRatiosCount}, [&](ResamplerInterface& r) {
    proxyOnly<resamplerhal::ResamplerHALProxy>(r).getSupportedRatios(ratios, size, *actualRatiosCount);
  });
}

int32_t resampler_getFractionalInputSampleDelayFxpConfig(void* handle, FxpConfig* fxpConfig) {
  return operation<ResamplerInterface>(handle, {fxpConfig}, [&](ResamplerInterface& r) {
    auto& proxy = proxyOnly<resamplerhal::ResamplerHALProxy>(r);
    // The delay's fixed-point configuration is read like the resample-rate one, through a copy.
    inAndOut(fxpConfig, [&](FxpConfig& local) { proxy.getFractionalInputSampleDelayFxpConfig(local); });
  });
}

int32_t resampler_getResamplerDirection(void* handle, int32_t* resamplerDirection) {
  return operation<ResamplerInterface>(handle, {resamplerDirection}, [&](ResamplerInterface& r) {
    auto& proxy = proxyOnly<resamplerhal::ResamplerHALProxy>(r);
    // A zeroed local enum, written to the caller's int32_t only on success, as in
    // resampler_getType.
    v1::resampler::ResamplerDirection value{};
    proxy.getResamplerDirection(value);
    *resamplerDirection = value;
  });
}

int32_t resampler_deployFractionalResampleRate(void* handle, const FxpValue* resampleRate) {
  return operation<ResamplerInterface>(handle, {resampleRate}, [&](ResamplerInterface& r) {
    // Setters copy the caller's record into a const local first, so the object gets its own copy
    // and never the caller's pointer.
    const FxpValue local = *resampleRate;
    r.deployFractionalResampleRate(local);
  });
}

int32_t resampler_deployIntegerResampleFactor(void* handle, uint64_t factor) {
  // Setters need no proxy: they work on any object behind the handle, and scalars pass straight
  // through.
  return operation<ResamplerInterface>(handle, [&](ResamplerInterface& r) { r.deployIntegerResampleFactor(factor); });
}

int32_t resampler_deployIntegerPowerExponent(void* handle, uint16_t exponent) {
  // Any uint16_t exponent is handed on unchanged; no range is checked here.
  return operation<ResamplerInterface>(handle, [&](ResamplerInterface& r) { r.deployIntegerPowerExponent(exponent); });
}

int32_t resampler_deployRationalResampleFactor(void* handle, const RationalFactor* resampleFactor) {
  return operation<ResamplerInterface>(handle, {resampleFactor}, [&](ResamplerInterface& r) {
    const RationalFactor local = *resampleFactor;
    // The rational factor is copied whole; its fields are not checked here.
    r.deployRationalResampleFactor(local);
  });
}

int32_t resampler_deployFractionalInputSampleDelay(void* handle, const FxpValue* inputSampleDelayFraction) {
  return operation<ResamplerInterface>(handle, {inputSampleDelayFraction}, [&](ResamplerInterface& r) {
    const FxpValue local = *inputSampleDelayFraction;
    // Same copy-in step, for the input-delay fraction.
    r.deployFractionalInputSampleDelay(local);
  });
}

int32_t resampler_sendMessage(void* handle, uint32_t message) {
  return operation<ResamplerInterface>(handle, [&](ResamplerInterface& r) {
    // Only message 1 reaches the library; resampler_sendMessage(h, 0) is refused inside operation.
    acceptOnly(message, 1);
    r.sendMessage(v1::Message::kDefault);
  });
}

// ---- freqshift_: always the first frequency shifter ----
int32_t freqshift_open(const char* deviceJson, void* context, void** handleOut) {
  // Index 0 is fixed, so no other frequency shifter is reachable through these exports.
  return openFamily(deviceJson, context, handleOut,
                    [](rfvrkresources::ResourceFactory& f) -> void* { return f.getFreqShiftHAL(0); });
}

void freqshift_close(void*) {}

int32_t freqshift_getFrequencyShiftFxpConfig(void* handle, FxpConfig* fxpConfig) {
  return operation<FreqShiftInterface>(handle, {fxpConfig}, [&](FreqShiftInterface& s) {
    // Only the proxy answers, and the record is copied back on success, as in the resampler
    // getters.
    auto& proxy = proxyOnly<freqshifthal::FreqShiftHALProxy>(s);
    inAndOut(fxpConfig, [&](FxpConfig& local) { proxy.getFrequencyShiftFxpConfig(local); });
  });
}

int32_t freqshift_getPhaseFxpConfig(void* handle, FxpConfig* fxpConfig) {
  return operation<FreqShiftInterface>(handle, {fxpConfig}, [&](FreqShiftInterface& s) {
    auto& proxy = proxyOnly<freqshifthal::FreqShiftHALProxy>(s);
    // The phase configuration comes from the proxy only; any other object is refused.
    inAndOut(fxpConfig, [&](FxpConfig& local) { proxy.getPhaseFxpConfig(local); });
  });
}

int32_t freqshift_deployFrequencyShift(void* handle, const FxpValue* frequencyShift) {
  return operation<FreqShiftInterface>(handle, {frequencyShift}, [&](FreqShiftInterface& s) {
    const FxpValue local = *frequencyShift;
    s.deployFrequencyShift(local);
  });
}

int32_t freqshift_deployPhase(void* handle, const FxpValue* phase) {
  return operation<FreqShiftInterface>(handle, {phase}, [&](FreqShiftInterface& s) {
    const FxpValue local = *phase;
    // Phase and frequency shift deploy separately, each call copying its own FxpValue.
    s.deployPhase(local);
  });
}

int32_t freqshift_sendMessage(void* handle, uint32_t message) {
  return operation<FreqShiftInterface>(handle, [&](FreqShiftInterface& s) {
    acceptOnly(message, 1);
    s.sendMessage(v1::Message::kDefault);
  });
}

// ---- impairments_ ----
int32_t impairments_open(const char* deviceJson, void* context, void** handleOut) {
  // The factory's impairments object becomes the handle; no index applies.
  return openFamily(deviceJson, context, handleOut,
                    [](rfvrkresources::ResourceFactory& f) -> void* { return f.getImpairmentsHAL(); });
}

void impairments_close(void*) {}

int32_t impairments_getFxpConfigs(void* handle, ImpairmentsFxpConfigs* impairmentsFxpConfigs) {
  return operation<ImpairmentsInterface>(handle, {impairmentsFxpConfigs}, [&](ImpairmentsInterface& i) {
    auto& proxy = proxyOnly<impairmentshal::ImpairmentsHALProxy>(i);
    // The whole ImpairmentsFxpConfigs record goes through one copy in and out.
    inAndOut(impairmentsFxpConfigs, [&](ImpairmentsFxpConfigs& local) { proxy.getFxpConfigs(local); });
  });
}

int32_t impairments_deployImpairmentsSettings(void* handle, const ImpairmentsSettings* impairmentsSettings) {
  return operation<ImpairmentsInterface>(handle, {impairmentsSettings}, [&](ImpairmentsInterface& i) {
    const ImpairmentsSettings local = *impairmentsSettings;
    // Deploys without a proxy check, like the other setters.
    i.deployImpairmentsSettings(local);
  });
}

int32_t impairments_sendMessage(void* handle, uint32_t message) {
  return operation<ImpairmentsInterface>(handle, [&](ImpairmentsInterface& i) {
    acceptOnly(message, 1);
    i.sendMessage(v1::Message::kDefault);
  });
}

// ---- iqDataTrigger_ ----
int32_t iqDataTrigger_open(const char* deviceJson, void* context, void** handleOut) {
  return openFamily(deviceJson, context, handleOut,
                    [](rfvrkresources::ResourceFactory& f) -> void* { return f.getIQDataTriggerHAL(); });
}

void iqDataTrigger_close(void*) {}

int32_t iqDataTrigger_getPowerEdgeFxpConfigs(void* handle, PowerEdgeFxpConfigs* iqDataTriggerFxpConfigs) {
  return operation<IQDataTriggerInterface>(handle, {iqDataTriggerFxpConfigs}, [&](IQDataTriggerInterface& t) {
    auto& proxy = proxyOnly<iqDataTriggerHal::IQDataTriggerHALProxy>(t);
    // Power-edge configurations follow the same proxy-only, copy-back steps.
    inAndOut(iqDataTriggerFxpConfigs, [&](PowerEdgeFxpConfigs& local) { proxy.getPowerEdgeFxpConfigs(local); });
  });
}

int32_t iqDataTrigger_deployPowerEdgeSettings(void* handle, const PowerEdgeSettings* settings) {
  return operation<IQDataTriggerInterface>(handle, {settings}, [&](IQDataTriggerInterface& t) {
    const PowerEdgeSettings local = *settings;
    t.deployPowerEdgeSettings(local);
  });
}

int32_t iqDataTrigger_sendMessage(void* handle, uint32_t message) {
  return operation<IQDataTriggerInterface>(handle, [&](IQDataTriggerInterface& t) {
    // This family accepts message 0, where the others in this file accept 1.
    acceptOnly(message, 0);
    t.sendMessage(v1::Message::kDefault);
  });
}

// ---- digitaloffset_: two blocks, named by the context texts device_getContext gives ----
int32_t digitaloffset_open(const char* deviceJson, const char* context, void** handleOut) {
  // Built without openFamily because the context is text: "DSPDigitalOffset" picks the DSP block,
  // "ADCDigitalOffset" the ADC block, and any other text is refused before handleOut is checked.
  return kxsysexport::systemCode([&] {
    // The checks run in order, so a NULL deviceJson is refused before the context is read.
    required(deviceJson);
    required(context);
    const bool dsp = strcmp(context, "DSPDigitalOffset") == 0;
    if (!dsp && strcmp(context, "ADCDigitalOffset") != 0) kxsysexport::refuse();
    required(handleOut);
    // The registry lookup throws for an unparsable or unregistered descriptor, ending the lambda
    // before *handleOut is written.
    rfvrkresources::ResourceFactory& factory = *ZavennaV1HAL::getBasebandResourceFactory(deviceJson);
    // Whatever the chosen getter returns is stored, so a NULL object becomes a NULL handle.
    DigitalOffsetInterface* object = dsp ? factory.getDSPDigitalOffsetHAL() : factory.getADCDigitalOffsetHAL();
    *handleOut = object;
  });
}

// Both digital-offset handles are factory objects too, so close does nothing.
void digitaloffset_close(void*) {}

int32_t digitaloffset_getFxpConfigs(void* handle, OffsetFxpConfigs* offsetFxpConfigs) {
  return operation<DigitalOffsetInterface>(handle, {offsetFxpConfigs}, [&](DigitalOffsetInterface& o) {
    auto& proxy = proxyOnly<digitaloffsethal::DigitalOffsetHALProxy>(o);
    // Unlike digitaloffset_getTraits below, this getter copies back only on success.
    inAndOut(offsetFxpConfigs, [&](OffsetFxpConfigs& local) { proxy.getFxpConfigs(local); });
  });
}

// The library writes the caller's record itself.
int32_t digitaloffset_getTraits(void* handle, DigitalOffsetTraits* traits) {
  return operation<DigitalOffsetInterface>(handle, {traits}, [&](DigitalOffsetInterface& o) {
    proxyOnly<digitaloffsethal::DigitalOffsetHALProxy>(o).getTraits(*traits);
  });
}

int32_t digitaloffset_deployOffsetSettings(void* handle, const OffsetSettings* offsetSettings) {
  return operation<DigitalOffsetInterface>(handle, {offsetSettings}, [&](DigitalOffsetInterface& o) {
    const OffsetSettings local = *offsetSettings;
    o.deployOffsetSettings(local);
  });
}

int32_t digitaloffset_sendMessage(void* handle, uint32_t message) {
  return operation<DigitalOffsetInterface>(handle, [&](DigitalOffsetInterface& o) {
    acceptOnly(message, 1);
    o.sendMessage(v1::Message::kDefault);
  });
}

// ---- iqmanip_ ----
int32_t iqmanip_open(const char* deviceJson, void* context, void** handleOut) {
  // As with the other families, the factory's object becomes the handle and close releases
  // nothing.
  return openFamily(deviceJson, context, handleOut,
                    [](rfvrkresources::ResourceFactory& f) -> void* { return f.getIQManipulationHAL(); });
}

void iqmanip_close(void*) {}

// first and second go to the library unchanged; no range is checked here.
int32_t iqmanip_programIQRouting(void* handle, uint32_t first, uint32_t second) {
  return operation<IQManipulationInterface>(handle,
                                            [&](IQManipulationInterface& m) { m.programIQRouting(first, second); });
}

int32_t iqmanip_programIQChannelConfiguration(void* handle, uint32_t first, uint32_t second) {
  // Same unchecked pass-through, for the channel configuration.
  return operation<IQManipulationInterface>(
      handle, [&](IQManipulationInterface& m) { m.programIQChannelConfiguration(first, second); });
}

int32_t iqmanip_programScaleDataByTwo(void* handle, uint8_t scale) {
  // Any nonzero byte means true, so 2 also turns scaling on.
  return operation<IQManipulationInterface>(handle,
                                            [&](IQManipulationInterface& m) { m.programScaleDataByTwo(scale != 0); });
}

}  // extern "C"
