/*
 * Implements the six DSP-block proxies with one pattern built from macros. The constructor tests
 * that the family's open and close entries are bound, then calls open with the resource name and
 * context so that the library writes the session into sessionHandle_. Each operation tests its own
 * entry, calls it with that handle first and the caller's arguments after, and hands the returned
 * code to checkCode together with a site naming the class. The destructor closes the handle with
 * no test, relying on the constructor's check. sendMessage ignores its argument and sends a fixed
 * family code from the constants below.
 */
#include "system/proxies/DSPControlHALProxies.h"

#include "system/proxies/ProxyPattern.h"

// Each operation has its own pair of sites: the unbound entry and the library's failure.
#define KXSYS_DSP_NOT_BOUND(file) KXSYS_PROXY_SITE(file, __LINE__, kxapalerr_resourceNotFound)
#define KXSYS_DSP_FAILED(file) KXSYS_PROXY_SITE(file, __LINE__, retCode)
// The open (with its close) must be bound before the library is asked to open.
#define KXSYS_DSP_OPEN(file, family, context)                                                          \
  kxsysproxy::requireBound(bindingTable_->has_##family##_open() && bindingTable_->has_##family##_close(), \
                           KXSYS_DSP_NOT_BOUND(file));                                                  \
  kxsysproxy::checkCode(bindingTable_->family##_open(resourceName, context, &sessionHandle_),             \
                        KXSYS_DSP_FAILED(file))
// Bound test, call with the session handle first, judge the code.
#define KXSYS_DSP_FORWARD(file, function, ...)                                                  \
  kxsysproxy::requireBound(bindingTable_->has_##function(), KXSYS_DSP_NOT_BOUND(file));        \
  kxsysproxy::checkCode(bindingTable_->function(sessionHandle_, ##__VA_ARGS__), KXSYS_DSP_FAILED(file))

namespace {

// The codes each family's library expects for its one message.
constexpr uint32_t kLibraryMessage = 1;
// Used only by DigitalGainHALProxy::sendMessageTwo, through the same digitalgain_sendMessage entry
// as code 1.
constexpr uint32_t kLibraryMessageTwo = 2;
// Only the IQ data trigger family sends 0; the other five families' sendMessage send
// kLibraryMessage.
constexpr uint32_t kIQDataTriggerMessage = 0;

}  // namespace

namespace resamplerhal {

// Prefixes the family name, so KXSYS_RESAMPLER(getType, &value) tests has_resampler_getType and
// calls resampler_getType(sessionHandle_, &value); ##__VA_ARGS__ drops the comma when no arguments
// follow.
#define KXSYS_RESAMPLER(function, ...) KXSYS_DSP_FORWARD("ResamplerHALProxy", resampler_##function, ##__VA_ARGS__)

// Both entries are tested before the open so that an unbound open or close is reported at this
// site before the library is reached.
ResamplerHALProxy::ResamplerHALProxy(resamplerhaldynlib::ResamplerHALInterface* table, const char* resourceName,
                                     void* context)
    : bindingTable_(table) {
  // resampler_open writes the session through &sessionHandle_; if it writes nothing, the member
  // keeps its nullptr start and every later call passes nullptr.
  KXSYS_DSP_OPEN("ResamplerHALProxy", resampler, context);
}

// There is no bound test here, because the constructor already required has_resampler_close; when
// a constructor leaves by an exception C++ runs no destructor, so only a fully constructed proxy
// reaches close.
ResamplerHALProxy::~ResamplerHALProxy() { bindingTable_->resampler_close(sessionHandle_); }

// The library may answer without writing: the caller then gets 0, never stack contents.
void ResamplerHALProxy::getType(v1::resampler::ResamplerType& type) {
  int32_t value = 0;
  KXSYS_RESAMPLER(getType, &value);
  // The int32 is converted by value into an enumeration that declares no named values of its own.
  type = v1::resampler::ResamplerType(value);
}

void ResamplerHALProxy::getFractionalResampleRateFxpConfig(v1::FxpConfig& fxpConfig) {
  KXSYS_RESAMPLER(getFractionalResampleRateFxpConfig, &fxpConfig);
}

void ResamplerHALProxy::getIntegerFactorSupportedRange(v1::resampler::IntegerFactorRange& factorRange) {
  KXSYS_RESAMPLER(getIntegerFactorSupportedRange, &factorRange);
}

void ResamplerHALProxy::getIntegerPowerSupportedRange(v1::resampler::IntegerPowerRange& powerRange) {
  KXSYS_RESAMPLER(getIntegerPowerSupportedRange, &powerRange);
}

void ResamplerHALProxy::getSupportedRatios(v1::resampler::RationalFactor* ratios, uint32_t size,
                                           uint32_t& actualRatiosCount) {
  // The caller's array and its capacity go unchanged, with no check by the proxy; the count goes
  // by address so the library can set it.
  KXSYS_RESAMPLER(getSupportedRatios, ratios, size, &actualRatiosCount);
}

void ResamplerHALProxy::getFractionalInputSampleDelayFxpConfig(v1::FxpConfig& fxpConfig) {
  KXSYS_RESAMPLER(getFractionalInputSampleDelayFxpConfig, &fxpConfig);
}

void ResamplerHALProxy::getResamplerDirection(v1::resampler::ResamplerDirection& resamplerDirection) {
  // Starts at zero for the same reason as getType: the library writes an int32_t, and the
  // conversion into the enumeration comes only after the code is judged.
  int32_t value = 0;
  KXSYS_RESAMPLER(getResamplerDirection, &value);
  resamplerDirection = v1::resampler::ResamplerDirection(value);
}

void ResamplerHALProxy::deployFractionalResampleRate(const v1::FxpValue& resampleRate) {
  KXSYS_RESAMPLER(deployFractionalResampleRate, &resampleRate);
}

void ResamplerHALProxy::deployIntegerResampleFactor(uint64_t factor) {
  // The factor goes by value, unlike the records, which pass by address.
  KXSYS_RESAMPLER(deployIntegerResampleFactor, factor);
}

void ResamplerHALProxy::deployIntegerPowerExponent(uint16_t exponent) {
  KXSYS_RESAMPLER(deployIntegerPowerExponent, exponent);
}

void ResamplerHALProxy::deployRationalResampleFactor(const v1::resampler::RationalFactor& resampleFactor) {
  KXSYS_RESAMPLER(deployRationalResampleFactor, &resampleFactor);
}

void ResamplerHALProxy::deployFractionalInputSampleDelay(const v1::FxpValue& inputSampleDelayFraction) {
  KXSYS_RESAMPLER(deployFractionalInputSampleDelay, &inputSampleDelayFraction);
}

void ResamplerHALProxy::sendMessage(v1::Message) { KXSYS_RESAMPLER(sendMessage, kLibraryMessage); }

}  // namespace resamplerhal

namespace freqshifthal {

#define KXSYS_FREQSHIFT(function, ...) KXSYS_DSP_FORWARD("FreqShiftHALProxy", freqshift_##function, ##__VA_ARGS__)

FreqShiftHALProxy::FreqShiftHALProxy(freqshifthaldynlib::FreqShiftHALInterface* table, const char* resourceName,
                                     void* context)
    : bindingTable_(table) {
  // Uses the same open pattern as the resampler, with freqshift_open and freqshift_close tested
  // first.
  KXSYS_DSP_OPEN("FreqShiftHALProxy", freqshift, context);
}

FreqShiftHALProxy::~FreqShiftHALProxy() { bindingTable_->freqshift_close(sessionHandle_); }

void FreqShiftHALProxy::getFrequencyShiftFxpConfig(v1::FxpConfig& fxpConfig) {
  KXSYS_FREQSHIFT(getFrequencyShiftFxpConfig, &fxpConfig);
}

void FreqShiftHALProxy::getPhaseFxpConfig(v1::FxpConfig& fxpConfig) { KXSYS_FREQSHIFT(getPhaseFxpConfig, &fxpConfig); }

void FreqShiftHALProxy::deployFrequencyShift(const v1::FxpValue& frequencyShift) {
  KXSYS_FREQSHIFT(deployFrequencyShift, &frequencyShift);
}

void FreqShiftHALProxy::deployPhase(const v1::FxpValue& phase) { KXSYS_FREQSHIFT(deployPhase, &phase); }

void FreqShiftHALProxy::sendMessage(v1::Message) { KXSYS_FREQSHIFT(sendMessage, kLibraryMessage); }

}  // namespace freqshifthal

namespace impairmentshal {

#define KXSYS_IMPAIRMENTS(function, ...) \
  KXSYS_DSP_FORWARD("ImpairmentsHALProxy", impairments_##function, ##__VA_ARGS__)

ImpairmentsHALProxy::ImpairmentsHALProxy(impairmentshaldynlib::ImpairmentsHALInterface* table,
                                         const char* resourceName, void* context)
    : bindingTable_(table) {
  KXSYS_DSP_OPEN("ImpairmentsHALProxy", impairments, context);
}

ImpairmentsHALProxy::~ImpairmentsHALProxy() { bindingTable_->impairments_close(sessionHandle_); }

void ImpairmentsHALProxy::getFxpConfigs(v1::iqImpairments::ImpairmentsFxpConfigs& impairmentsFxpConfigs) {
  KXSYS_IMPAIRMENTS(getFxpConfigs, &impairmentsFxpConfigs);
}

void ImpairmentsHALProxy::deployImpairmentsSettings(const v1::iqImpairments::ImpairmentsSettings& impairmentsSettings) {
  KXSYS_IMPAIRMENTS(deployImpairmentsSettings, &impairmentsSettings);
}

void ImpairmentsHALProxy::sendMessage(v1::Message) { KXSYS_IMPAIRMENTS(sendMessage, kLibraryMessage); }

}  // namespace impairmentshal

namespace iqDataTriggerHal {

#define KXSYS_IQDATATRIGGER(function, ...) \
  KXSYS_DSP_FORWARD("IQDataTriggerHALProxy", iqDataTrigger_##function, ##__VA_ARGS__)

IQDataTriggerHALProxy::IQDataTriggerHALProxy(iqDataTriggerHalDynLib::IQDataTriggerHALInterface* table,
                                             const char* resourceName, void* context)
    : bindingTable_(table) {
  KXSYS_DSP_OPEN("IQDataTriggerHALProxy", iqDataTrigger, context);
}

IQDataTriggerHALProxy::~IQDataTriggerHALProxy() { bindingTable_->iqDataTrigger_close(sessionHandle_); }

void IQDataTriggerHALProxy::getPowerEdgeFxpConfigs(v1::iqDataTrigger::PowerEdgeFxpConfigs& iqDataTriggerFxpConfigs) {
  KXSYS_IQDATATRIGGER(getPowerEdgeFxpConfigs, &iqDataTriggerFxpConfigs);
}

void IQDataTriggerHALProxy::deployPowerEdgeSettings(const v1::iqDataTrigger::PowerEdgeSettings& settings) {
  KXSYS_IQDATATRIGGER(deployPowerEdgeSettings, &settings);
}

void IQDataTriggerHALProxy::sendMessage(v1::Message) { KXSYS_IQDATATRIGGER(sendMessage, kIQDataTriggerMessage); }

}  // namespace iqDataTriggerHal

namespace digitaloffsethal {

#define KXSYS_DIGITALOFFSET(function, ...) \
  KXSYS_DSP_FORWARD("DigitalOffsetHALProxy", digitaloffset_##function, ##__VA_ARGS__)

// The library's open takes the context as the device handed it out.
DigitalOffsetHALProxy::DigitalOffsetHALProxy(digitaloffsethaldynlib::DigitalOffsetHALInterface* table,
                                             const char* resourceName, void* context)
    : bindingTable_(table) {
  // This is the only constructor that converts context; static_cast to const char* changes the
  // pointer's type, not its value, and nothing here reads or copies the text.
  KXSYS_DSP_OPEN("DigitalOffsetHALProxy", digitaloffset, static_cast<const char*>(context));
}

DigitalOffsetHALProxy::~DigitalOffsetHALProxy() { bindingTable_->digitaloffset_close(sessionHandle_); }

void DigitalOffsetHALProxy::getFxpConfigs(v1::iqOffset::OffsetFxpConfigs& offsetFxpConfigs) {
  KXSYS_DIGITALOFFSET(getFxpConfigs, &offsetFxpConfigs);
}

void DigitalOffsetHALProxy::deployOffsetSettings(const v1::iqOffset::OffsetSettings& offsetSettings) {
  KXSYS_DIGITALOFFSET(deployOffsetSettings, &offsetSettings);
}

void DigitalOffsetHALProxy::sendMessage(v1::Message) { KXSYS_DIGITALOFFSET(sendMessage, kLibraryMessage); }

// getTraits exists only in this family; it comes from digitaloffsethal::HWControlInterface, not
// from the iqOffset interface.
void DigitalOffsetHALProxy::getTraits(DigitalOffsetTraits& traits) { KXSYS_DIGITALOFFSET(getTraits, &traits); }

}  // namespace digitaloffsethal

namespace digitalgainhal {

#define KXSYS_DIGITALGAIN(function, ...) \
  KXSYS_DSP_FORWARD("DigitalGainHALProxy", digitalgain_##function, ##__VA_ARGS__)

DigitalGainHALProxy::DigitalGainHALProxy(digitalgainhaldynlib::DigitalGainHALInterface* table,
                                         const char* resourceName, void* context)
    : bindingTable_(table) {
  KXSYS_DSP_OPEN("DigitalGainHALProxy", digitalgain, context);
}

DigitalGainHALProxy::~DigitalGainHALProxy() { bindingTable_->digitalgain_close(sessionHandle_); }

void DigitalGainHALProxy::getFxpConfigs(v1::iqGain::GainFxpConfigs& fxpConfigs) {
  KXSYS_DIGITALGAIN(getFxpConfigs, &fxpConfigs);
}

void DigitalGainHALProxy::deployGainSettings(const v1::iqGain::GainSettings& settings) {
  // v1::iqGain::GainSettings is declared but never defined, so only its address can travel; the
  // cast turns it into the const void* handed to the library entry.
  KXSYS_DIGITALGAIN(deployGainSettings, static_cast<const void*>(&settings));
}

void DigitalGainHALProxy::sendMessage(v1::Message) { KXSYS_DIGITALGAIN(sendMessage, kLibraryMessage); }

// Uses the same entry as sendMessage, with code 2, so both calls depend on
// has_digitalgain_sendMessage.
void DigitalGainHALProxy::sendMessageTwo() { KXSYS_DIGITALGAIN(sendMessage, kLibraryMessageTwo); }

}  // namespace digitalgainhal
