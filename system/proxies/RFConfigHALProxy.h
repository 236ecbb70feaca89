// The RF configuration family of a loaded HAL library, return-code style, and the null object
// a factory hands out for a module without daughtercard.
#pragma once

#include "families/rfconfig/RFConfigHALInterface.h"
#include "system/binding/BindingTables.h"

namespace RFConfigV1 {

// Holds one library session from construction to destruction and forwards each
// RFConfigHALInterface call to the matching bound entry, throwing on a missing entry or a nonzero
// code.
class RFConfigHALProxy final : public RFConfigHALInterface {
 public:
  // RFConfigV1_open(resourceName, context); throws what the open reports.
  RFConfigHALProxy(RFConfighaldynlib::RFConfigHAL* table, const char* resourceName, void* context);
  ~RFConfigHALProxy() override;
  // Copies are deleted so the session is closed once; with no move declared, the proxy stays where
  // it was built.
  RFConfigHALProxy(const RFConfigHALProxy&) = delete;
  RFConfigHALProxy& operator=(const RFConfigHALProxy&) = delete;

  void sendMessage(const int32_t* values, uint32_t valueCount, uint32_t messageKind) override;
  void setSwitches(const SettingEntry* settings, uint32_t count) override;
  void setReservableSwitches(const SettingEntry* settings, uint32_t count, uint32_t reservationID) override;
  void setFilters(const SettingEntry* settings, uint32_t count) override;
  void setGains(const SettingEntry* settings, uint32_t count) override;
  void setMixerConfiguration(const SettingEntry* setting, const void* mixerEnableArray, uint32_t mixerEnableArraySize,
                             const AuxParameter* parameters, uint32_t parameterCount) override;
  void setCommonModeDACs(const SettingEntry* settings, uint32_t count) override;
  void setCommonModeAuxSetting(const CommonModeAuxSetting* settings, uint32_t count) override;
  void setCalSynthConfiguration(const CalSynthConfiguration* settings, const AuxParameter* auxParameters,
                                uint32_t auxParametersCount) override;
  void setSettlingAfterIO(const SettlingEntry* settings, uint32_t count) override;
  void setSettlingAfterLock(const SettlingEntry* settings, uint32_t count) override;
  void isSettled(uint8_t which, bool* settled) override;
  void waitUntilSettled(uint8_t which, uint32_t timeout) override;
  void checkStatus(const void* primitiveIDs, uint32_t count, uint32_t checkMode, void* statusesOut) override;
  void checkStatusWithContext(const void* primitiveIDs, uint32_t count, int32_t checkMode, void* statusesOut,
                              uint32_t contextSize, CheckStatusContext* contextOut) override;
  void setPowerProtectionConfiguration(const PowerProtectionConfiguration* settings) override;
  void readPowerMeterValue(uint32_t powerMeterIndex, void* value) override;
  void getSamples(uint32_t sampleSource, const SampleTarget* target, void* sampleBuffer,
                  uint32_t sampleCount) override;

 private:
  // Not owned; the destructor calls close through it, so the table must outlive the proxy.
  RFConfighaldynlib::RFConfigHAL* bindingTable_;
  // Filled by RFConfigV1_open in the constructor and passed first to every entry, close included.
  void* sessionHandle_ = nullptr;
};

// Every operation accepted and dropped.
class RFConfigHALNull final : public RFConfigHALInterface {
 public:
  // No call reads its pointers or counts, so any arguments, null included, are accepted.
  void sendMessage(const int32_t*, uint32_t, uint32_t) override {}
  void setSwitches(const SettingEntry*, uint32_t) override {}
  void setReservableSwitches(const SettingEntry*, uint32_t, uint32_t) override {}
  void setFilters(const SettingEntry*, uint32_t) override {}
  void setGains(const SettingEntry*, uint32_t) override {}
  void setMixerConfiguration(const SettingEntry*, const void*, uint32_t, const AuxParameter*, uint32_t) override {}
  void setCommonModeDACs(const SettingEntry*, uint32_t) override {}
  void setCommonModeAuxSetting(const CommonModeAuxSetting*, uint32_t) override {}
  void setCalSynthConfiguration(const CalSynthConfiguration*, const AuxParameter*, uint32_t) override {}
  void setSettlingAfterIO(const SettlingEntry*, uint32_t) override {}
  void setSettlingAfterLock(const SettlingEntry*, uint32_t) override {}
  // *settled is never written; the caller reads back whatever it stored there before the call.
  void isSettled(uint8_t, bool*) override {}
  // Returns at once whatever the timeout.
  void waitUntilSettled(uint8_t, uint32_t) override {}
  // statusesOut is not written, here or in checkStatusWithContext, so caller buffers keep their
  // prior contents.
  void checkStatus(const void*, uint32_t, uint32_t, void*) override {}
  void checkStatusWithContext(const void*, uint32_t, int32_t, void*, uint32_t, CheckStatusContext*) override {}
  void setPowerProtectionConfiguration(const PowerProtectionConfiguration*) override {}
  // value is not written; a caller reading it gets what it held before.
  void readPowerMeterValue(uint32_t, void*) override {}
  // sampleBuffer is not filled; its contents stay as the caller left them.
  void getSamples(uint32_t, const SampleTarget*, void*, uint32_t) override {}
};

}  // namespace RFConfigV1
