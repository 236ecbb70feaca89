// The proxies of the baseband library's six DSP-block families (return-code style), and the
// blocks of a simulated factory. A proxy opens its own session in the library at
// construction and closes it at destruction; every record argument goes to the library as
// the address of the caller's object.
#pragma once

#include <cstdint>

#include "system/binding/BindingTables.h"
#include "system/proxies/DSPControlInterfaces.h"

namespace resamplerhal {

namespace v1 = kxdspcontrol_interfaces::v1;

class ResamplerHALProxy final : public v1::resampler::HWControlInterface {
 public:
  // resampler_open(resourceName, context); throws what the open reports.
  ResamplerHALProxy(resamplerhaldynlib::ResamplerHALInterface* table, const char* resourceName, void* context);
  // Closes the session through the table, so the table must still be alive when the proxy is
  // destroyed.
  ~ResamplerHALProxy() override;
  // Copying is deleted because every copy would close the same session handle in its own
  // destructor.
  ResamplerHALProxy(const ResamplerHALProxy&) = delete;
  ResamplerHALProxy& operator=(const ResamplerHALProxy&) = delete;

  // The two enumerations are stored after success or a warning, never after an error.
  void getType(v1::resampler::ResamplerType& type) override;
  // The library writes straight into the caller's record with no local copy in between, unlike
  // getType and getResamplerDirection.
  void getFractionalResampleRateFxpConfig(v1::FxpConfig& fxpConfig) override;
  void getIntegerFactorSupportedRange(v1::resampler::IntegerFactorRange& factorRange) override;
  void getIntegerPowerSupportedRange(v1::resampler::IntegerPowerRange& powerRange) override;
  // ratios needs room for size elements; the proxy passes size unchanged and checks nothing
  // itself.
  void getSupportedRatios(v1::resampler::RationalFactor* ratios, uint32_t size, uint32_t& actualRatiosCount) override;
  void getFractionalInputSampleDelayFxpConfig(v1::FxpConfig& fxpConfig) override;
  void getResamplerDirection(v1::resampler::ResamplerDirection& resamplerDirection) override;
  // Setting records go by const address, so the library works on the caller's object in place.
  void deployFractionalResampleRate(const v1::FxpValue& resampleRate) override;
  void deployIntegerResampleFactor(uint64_t factor) override;
  void deployIntegerPowerExponent(uint16_t exponent) override;
  void deployRationalResampleFactor(const v1::resampler::RationalFactor& resampleFactor) override;
  void deployFractionalInputSampleDelay(const v1::FxpValue& inputSampleDelayFraction) override;
  // Sends the library's message 1, whatever the argument.
  void sendMessage(v1::Message message) override;

 private:
  // Not owned: the destructor calls through it but never deletes it, so the table must outlive the
  // proxy.
  resamplerhaldynlib::ResamplerHALInterface* bindingTable_;
  // Written by the open through its address; it stays nullptr only if the open writes nothing.
  void* sessionHandle_ = nullptr;
};

// Needs no table or session: getters write fixed values, deploys and sendMessage do nothing, and
// three getters leave the caller's arguments as they were.
class HWControlNull final : public v1::resampler::HWControlInterface {
 public:
  // ResamplerType has no named values, so the fixed 3 is converted in by value.
  void getType(v1::resampler::ResamplerType& type) override { type = v1::resampler::ResamplerType(3); }
  void getFractionalResampleRateFxpConfig(v1::FxpConfig& fxpConfig) override { fxpConfig = v1::FxpConfig(0, 48, 1); }
  void getIntegerFactorSupportedRange(v1::resampler::IntegerFactorRange&) override {}
  void getIntegerPowerSupportedRange(v1::resampler::IntegerPowerRange&) override {}
  // actualRatiosCount is not written either, so a caller that reads it afterwards must set it
  // beforehand.
  void getSupportedRatios(v1::resampler::RationalFactor*, uint32_t, uint32_t&) override {}
  void getFractionalInputSampleDelayFxpConfig(v1::FxpConfig& fxpConfig) override {
    fxpConfig = v1::FxpConfig(1, 16, 0);
  }
  void getResamplerDirection(v1::resampler::ResamplerDirection& direction) override {
    direction = v1::resampler::ResamplerDirection(1);
  }
  void deployFractionalResampleRate(const v1::FxpValue&) override {}
  void deployIntegerResampleFactor(uint64_t) override {}
  void deployIntegerPowerExponent(uint16_t) override {}
  void deployRationalResampleFactor(const v1::resampler::RationalFactor&) override {}
  void deployFractionalInputSampleDelay(const v1::FxpValue&) override {}
  void sendMessage(v1::Message) override {}
};

}  // namespace resamplerhal

namespace freqshifthal {

namespace v1 = kxdspcontrol_interfaces::v1;

// Follows the same session pattern as ResamplerHALProxy, with two formats to read and two values
// to deploy.
class FreqShiftHALProxy final : public v1::freqShift::HWControlInterface {
 public:
  FreqShiftHALProxy(freqshifthaldynlib::FreqShiftHALInterface* table, const char* resourceName, void* context);
  ~FreqShiftHALProxy() override;
  FreqShiftHALProxy(const FreqShiftHALProxy&) = delete;
  FreqShiftHALProxy& operator=(const FreqShiftHALProxy&) = delete;

  void getFrequencyShiftFxpConfig(v1::FxpConfig& fxpConfig) override;
  void getPhaseFxpConfig(v1::FxpConfig& fxpConfig) override;
  void deployFrequencyShift(const v1::FxpValue& frequencyShift) override;
  void deployPhase(const v1::FxpValue& phase) override;
  // Sends the library's message 1.
  void sendMessage(v1::Message message) override;

 private:
  // Not owned; like the resampler's table, it must outlive the proxy.
  freqshifthaldynlib::FreqShiftHALInterface* bindingTable_;
  void* sessionHandle_ = nullptr;
};

// Both getters write fixed formats; the two deploys and sendMessage have no effect.
class HWControlNull final : public v1::freqShift::HWControlInterface {
 public:
  void getFrequencyShiftFxpConfig(v1::FxpConfig& fxpConfig) override { fxpConfig = v1::FxpConfig(1, 48, 0); }
  void getPhaseFxpConfig(v1::FxpConfig& fxpConfig) override { fxpConfig = v1::FxpConfig(1, 21, 0); }
  void deployFrequencyShift(const v1::FxpValue&) override {}
  void deployPhase(const v1::FxpValue&) override {}
  void sendMessage(v1::Message) override {}
};

}  // namespace freqshifthal

namespace impairmentshal {

namespace v1 = kxdspcontrol_interfaces::v1;

// Same session pattern; one record of formats to read and one of settings to deploy.
class ImpairmentsHALProxy final : public v1::iqImpairments::HWControlInterface {
 public:
  ImpairmentsHALProxy(impairmentshaldynlib::ImpairmentsHALInterface* table, const char* resourceName, void* context);
  ~ImpairmentsHALProxy() override;
  ImpairmentsHALProxy(const ImpairmentsHALProxy&) = delete;
  ImpairmentsHALProxy& operator=(const ImpairmentsHALProxy&) = delete;

  void getFxpConfigs(v1::iqImpairments::ImpairmentsFxpConfigs& impairmentsFxpConfigs) override;
  void deployImpairmentsSettings(const v1::iqImpairments::ImpairmentsSettings& impairmentsSettings) override;
  // Sends the library's message 1.
  void sendMessage(v1::Message message) override;

 private:
  // Not owned; the destructor's impairments_close goes through it.
  impairmentshaldynlib::ImpairmentsHALInterface* bindingTable_;
  void* sessionHandle_ = nullptr;
};

// Its only effect is in getFxpConfigs; the deploy and the message do nothing.
class HWControlNull final : public v1::iqImpairments::HWControlInterface {
 public:
  void getFxpConfigs(v1::iqImpairments::ImpairmentsFxpConfigs& configs) override {
    // The range-for gives every element of formats the same format, whatever the array's length.
    for (v1::FxpConfig& format : configs.formats) format = v1::FxpConfig(1, 18, 1);
  }
  void deployImpairmentsSettings(const v1::iqImpairments::ImpairmentsSettings&) override {}
  void sendMessage(v1::Message) override {}
};

}  // namespace impairmentshal

namespace iqDataTriggerHal {

namespace v1 = kxdspcontrol_interfaces::v1;

// Same session pattern; its sendMessage is the only one of the six proxies that sends code 0.
class IQDataTriggerHALProxy final : public v1::iqDataTrigger::HWControlInterface {
 public:
  IQDataTriggerHALProxy(iqDataTriggerHalDynLib::IQDataTriggerHALInterface* table, const char* resourceName,
                        void* context);
  ~IQDataTriggerHALProxy() override;
  IQDataTriggerHALProxy(const IQDataTriggerHALProxy&) = delete;
  IQDataTriggerHALProxy& operator=(const IQDataTriggerHALProxy&) = delete;

  void getPowerEdgeFxpConfigs(v1::iqDataTrigger::PowerEdgeFxpConfigs& iqDataTriggerFxpConfigs) override;
  void deployPowerEdgeSettings(const v1::iqDataTrigger::PowerEdgeSettings& settings) override;
  // Sends the library's message 0.
  void sendMessage(v1::Message message) override;

 private:
  // Not owned; the destructor's iqDataTrigger_close goes through it.
  iqDataTriggerHalDynLib::IQDataTriggerHALInterface* bindingTable_;
  void* sessionHandle_ = nullptr;
};

class HWControlNull final : public v1::iqDataTrigger::HWControlInterface {
 public:
  void getPowerEdgeFxpConfigs(v1::iqDataTrigger::PowerEdgeFxpConfigs& configs) override {
    // Only threshold is written; every other member of the caller's record keeps its value.
    configs.threshold = v1::FxpConfig(0, 36, 2);
  }
  void deployPowerEdgeSettings(const v1::iqDataTrigger::PowerEdgeSettings&) override {}
  void sendMessage(v1::Message) override {}
};

}  // namespace iqDataTriggerHal

namespace digitaloffsethal {

namespace v1 = kxdspcontrol_interfaces::v1;

// One binding table serves both offset blocks; each proxy has its own session.
class DigitalOffsetHALProxy final : public HWControlInterface {
 public:
  // context reaches the library's open as a const char*, unlike the other five proxies.
  DigitalOffsetHALProxy(digitaloffsethaldynlib::DigitalOffsetHALInterface* table, const char* resourceName,
                        void* context);
  ~DigitalOffsetHALProxy() override;
  DigitalOffsetHALProxy(const DigitalOffsetHALProxy&) = delete;
  DigitalOffsetHALProxy& operator=(const DigitalOffsetHALProxy&) = delete;

  void getFxpConfigs(v1::iqOffset::OffsetFxpConfigs& offsetFxpConfigs) override;
  void deployOffsetSettings(const v1::iqOffset::OffsetSettings& offsetSettings) override;
  // Sends the library's message 1.
  void sendMessage(v1::Message message) override;
  // Overrides the one operation that digitaloffsethal::HWControlInterface adds to the iqOffset
  // operations.
  void getTraits(DigitalOffsetTraits& traits) override;

 private:
  // Not owned; it must outlive the proxy, as must the session it opens.
  digitaloffsethaldynlib::DigitalOffsetHALInterface* bindingTable_;
  void* sessionHandle_ = nullptr;
};

class HWControlNull final : public HWControlInterface {
 public:
  void getFxpConfigs(v1::iqOffset::OffsetFxpConfigs& configs) override {
    configs.i = v1::FxpConfig(1, 18, 1);
    configs.q = v1::FxpConfig(1, 18, 1);
  }
  void deployOffsetSettings(const v1::iqOffset::OffsetSettings&) override {}
  void sendMessage(v1::Message) override {}
  // Writes the same two formats as getFxpConfigs, plus flags set to 0, so the null object's two
  // answers agree.
  void getTraits(DigitalOffsetTraits& traits) override {
    traits.i = v1::FxpConfig(1, 18, 1);
    traits.q = v1::FxpConfig(1, 18, 1);
    traits.flags = 0;
  }
};

}  // namespace digitaloffsethal

namespace digitalgainhal {

namespace v1 = kxdspcontrol_interfaces::v1;

class DigitalGainHALProxy final : public v1::iqGain::HWControlInterface {
 public:
  // The context is passed to digitalgain_open unconverted, as for most families.
  DigitalGainHALProxy(digitalgainhaldynlib::DigitalGainHALInterface* table, const char* resourceName, void* context);
  ~DigitalGainHALProxy() override;
  DigitalGainHALProxy(const DigitalGainHALProxy&) = delete;
  DigitalGainHALProxy& operator=(const DigitalGainHALProxy&) = delete;

  void getFxpConfigs(v1::iqGain::GainFxpConfigs& fxpConfigs) override;
  // GainSettings is only declared in the interface header; the proxy never looks inside it.
  void deployGainSettings(const v1::iqGain::GainSettings& settings) override;
  // The library's messages 1 and 2, both through digitalgain_sendMessage.
  void sendMessage(v1::Message message) override;
  void sendMessageTwo() override;

 private:
  // Not owned; the destructor's digitalgain_close goes through it.
  digitalgainhaldynlib::DigitalGainHALInterface* bindingTable_;
  void* sessionHandle_ = nullptr;
};

// Both formats are fixed and equal; the deploy and both message operations do nothing.
class HWControlNull final : public v1::iqGain::HWControlInterface {
 public:
  void getFxpConfigs(v1::iqGain::GainFxpConfigs& configs) override {
    configs.i = v1::FxpConfig(1, 24, 3);
    configs.q = v1::FxpConfig(1, 24, 3);
  }
  void deployGainSettings(const v1::iqGain::GainSettings&) override {}
  void sendMessage(v1::Message) override {}
  void sendMessageTwo() override {}
};

}  // namespace digitalgainhal
