// The baseband module's signal-processing blocks as the system sees them: one hardware-control
// interface per block, operations first and the destructor after them. Records are the
// public ones (kxhal_dsp_records.h): the proxies hand the caller's own objects to the
// library, so both sides share one layout.
#pragma once

#include <cstdint>

#include "kxhal_dsp_records.h"

namespace kxdspcontrol_interfaces::v1 {

using FxpConfig = ::FxpConfig;
using FxpValue = ::FxpValue;

// Every block's sendMessage takes this and ignores it: the proxy sends its family's own code.
enum class Message : int32_t { kDefault = 0 };

namespace resampler {

using RationalFactor = ::RationalFactor;
using IntegerFactorRange = ::IntegerFactorRange;
using IntegerPowerRange = ::IntegerPowerRange;
// Values are the baseband library's.
enum ResamplerType : int32_t {};
enum ResamplerDirection : int32_t {};

class HWControlInterface {
 public:
  virtual void getType(ResamplerType& type) = 0;
  virtual void getFractionalResampleRateFxpConfig(FxpConfig& fxpConfig) = 0;
  virtual void getIntegerFactorSupportedRange(IntegerFactorRange& factorRange) = 0;
  virtual void getIntegerPowerSupportedRange(IntegerPowerRange& powerRange) = 0;
  virtual void getSupportedRatios(RationalFactor* ratios, uint32_t size, uint32_t& actualRatiosCount) = 0;
  virtual void getFractionalInputSampleDelayFxpConfig(FxpConfig& fxpConfig) = 0;
  virtual void getResamplerDirection(ResamplerDirection& resamplerDirection) = 0;
  virtual void deployFractionalResampleRate(const FxpValue& resampleRate) = 0;
  virtual void deployIntegerResampleFactor(uint64_t factor) = 0;
  virtual void deployIntegerPowerExponent(uint16_t exponent) = 0;
  virtual void deployRationalResampleFactor(const RationalFactor& resampleFactor) = 0;
  virtual void deployFractionalInputSampleDelay(const FxpValue& inputSampleDelayFraction) = 0;
  virtual void sendMessage(Message message) = 0;
  virtual ~HWControlInterface() = default;
};

}  // namespace resampler

namespace freqShift {

class HWControlInterface {
 public:
  virtual void getFrequencyShiftFxpConfig(FxpConfig& fxpConfig) = 0;
  virtual void getPhaseFxpConfig(FxpConfig& fxpConfig) = 0;
  virtual void deployFrequencyShift(const FxpValue& frequencyShift) = 0;
  virtual void deployPhase(const FxpValue& phase) = 0;
  virtual void sendMessage(Message message) = 0;
  virtual ~HWControlInterface() = default;
};

}  // namespace freqShift

namespace iqImpairments {

using ImpairmentsFxpConfigs = ::ImpairmentsFxpConfigs;
using ImpairmentsSettings = ::ImpairmentsSettings;

class HWControlInterface {
 public:
  virtual void getFxpConfigs(ImpairmentsFxpConfigs& impairmentsFxpConfigs) = 0;
  virtual void deployImpairmentsSettings(const ImpairmentsSettings& impairmentsSettings) = 0;
  virtual void sendMessage(Message message) = 0;
  virtual ~HWControlInterface() = default;
};

}  // namespace iqImpairments

namespace iqDataTrigger {

using PowerEdgeFxpConfigs = ::PowerEdgeFxpConfigs;
using PowerEdgeSettings = ::PowerEdgeSettings;

class HWControlInterface {
 public:
  virtual void getPowerEdgeFxpConfigs(PowerEdgeFxpConfigs& iqDataTriggerFxpConfigs) = 0;
  virtual void deployPowerEdgeSettings(const PowerEdgeSettings& settings) = 0;
  virtual void sendMessage(Message message) = 0;
  virtual ~HWControlInterface() = default;
};

}  // namespace iqDataTrigger

namespace iqOffset {

using OffsetFxpConfigs = ::OffsetFxpConfigs;
using OffsetSettings = ::OffsetSettings;

class HWControlInterface {
 public:
  virtual void getFxpConfigs(OffsetFxpConfigs& offsetFxpConfigs) = 0;
  virtual void deployOffsetSettings(const OffsetSettings& offsetSettings) = 0;
  virtual void sendMessage(Message message) = 0;
  virtual ~HWControlInterface() = default;
};

}  // namespace iqOffset

namespace iqGain {

using GainFxpConfigs = ::GainFxpConfigs;
// The baseband library's record; only its address passes.
struct GainSettings;

class HWControlInterface {
 public:
  virtual void getFxpConfigs(GainFxpConfigs& fxpConfigs) = 0;
  virtual void deployGainSettings(const GainSettings& settings) = 0;
  virtual void sendMessage(Message message) = 0;
  virtual void sendMessageTwo() = 0;
  virtual ~HWControlInterface() = default;
};

}  // namespace iqGain

}  // namespace kxdspcontrol_interfaces::v1

namespace digitaloffsethal {

using DigitalOffsetTraits = ::DigitalOffsetTraits;

// The offset block with its traits.
class HWControlInterface : public kxdspcontrol_interfaces::v1::iqOffset::HWControlInterface {
 public:
  virtual void getTraits(DigitalOffsetTraits& traits) = 0;
};

}  // namespace digitaloffsethal
