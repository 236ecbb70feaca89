// The external LO as one more LO configuration: synthesizer 9, driven through the driver
// session's policy. What the external LO does not have does nothing.
#pragma once

#include "families/loconfig/LOConfigHALInterface.h"
#include "system/externallo/t18ProxyPolicy.h"

namespace LOConfigV1 {

// The external LO's synthesizer index.
constexpr uint32_t kExternalLoSynth = 9;

class LOConfig4418Adaptor : public LOConfigHALInterface {
 public:
  // The policy is not owned; the device session destroys it after the adaptor.
  explicit LOConfig4418Adaptor(kxWAVOi::t18ProxyPolicy& policy) : policy_(policy) {}

  void setSynthConfiguration(uint32_t synth, const LOSynthConfiguration* settings, const AuxParameter* aux,
                             uint32_t auxCount) override;
  void setSynthOutputEnable(uint32_t synth, uint8_t enable) override;
  void sendMessage(const int32_t* values, uint32_t valueCount, uint32_t messageKind) override;
  void setSwitches(const SettingEntry*, uint32_t) override {}
  void setReservableSwitches(const SettingEntry* settings, uint32_t count, uint32_t) override {
    setSwitches(settings, count);
  }
  void setFilters(const SettingEntry*, uint32_t) override {}
  void setReservableFilters(const SettingEntry*, uint32_t, uint32_t) override {}
  void setGains(const SettingEntry*, uint32_t) override {}
  void setSettlingAfterIO(const SettlingEntry*, uint32_t) override {}
  void setSettlingAfterLock(const SettlingEntry*, uint32_t) override {}
  void setSettling(uint32_t settlingKind, double settlingTime) override;
  void isSettled(uint8_t, bool*) override {}
  void waitUntilSettled(uint8_t which, uint32_t timeout) override;
  void readSynthSelfCalResult(uint32_t, SynthSelfCalResult*) override {}
  void setEnable(SampleTarget, uint8_t) override {}
  void readPowerMeterValue(uint32_t, void*) override {}
  // `checkMode` is the statuses size in bytes here: one 4-byte status.
  void checkStatus(const void* primitiveIDs, uint32_t count, uint32_t checkMode, void* statusesOut) override;
  void checkStatusWithContext(const void* primitiveIDs, uint32_t count, int32_t checkMode, void* statusesOut,
                              uint32_t contextSize, CheckStatusContext* contextOut) override;
  bool reserveSwitch(uint32_t, uint8_t) override { return false; }
  bool releaseSwitch(uint32_t, uint8_t) override { return false; }
  int32_t getLOControlViSession() override { return static_cast<int32_t>(policy_.getViSession()); }

 protected:
  kxWAVOi::t18ProxyPolicy& policy_;

 private:
  bool outputEnabled_ = false;
};

// As the system uses it: item-23 settings switch the driver's direct mode (1100111) and, when
// the last one is on, replace the synthesizer configuration.
class ZavennaLOConfig4418Adaptor : public LOConfig4418Adaptor {
 public:
  using LOConfig4418Adaptor::LOConfig4418Adaptor;
  void setSynthConfiguration(uint32_t synth, const LOSynthConfiguration* settings, const AuxParameter* aux,
                             uint32_t auxCount) override;
};

}  // namespace LOConfigV1
