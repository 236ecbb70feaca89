// The LO path of a system without external LO: every operation goes to the LO/IF module's
// first LO configuration; filters go out as reservable filters of this client.
#pragma once

#include "families/loconfig/LOConfigHALInterface.h"
#include "families/reservation/ReservationHALInterface.h"

namespace ZavennaV1HAL {

class ZavennaLOConfigSession : public LOConfigV1::LOConfigHALInterface {
 public:
  // Neither is owned: the LO/IF factory owns them and outlives the session.
  ZavennaLOConfigSession(LOConfigV1::LOConfigHALInterface& loIf, reservationhal::ReservationHALInterface& reservation)
      : loIf_(loIf), reservation_(reservation) {}

  void setSynthConfiguration(uint32_t synth, const LOSynthConfiguration* settings, const AuxParameter* auxParameters,
                             uint32_t auxParametersCount) override {
    loIf_.setSynthConfiguration(synth, settings, auxParameters, auxParametersCount);
  }
  void setSynthOutputEnable(uint32_t synth, uint8_t enable) override { loIf_.setSynthOutputEnable(synth, enable); }
  void sendMessage(const int32_t* values, uint32_t valueCount, uint32_t messageKind) override {
    loIf_.sendMessage(values, valueCount, messageKind);
  }
  void setSwitches(const SettingEntry* settings, uint32_t count) override { loIf_.setSwitches(settings, count); }
  // The reservation argument has no use here: the switches are set plainly.
  void setReservableSwitches(const SettingEntry* settings, uint32_t count, uint32_t) override {
    setSwitches(settings, count);
  }
  // Shared filters are reserved for this client; its ID is asked anew each time.
  void setFilters(const SettingEntry* settings, uint32_t count) override {
    uint32_t clientID = 0;
    reservation_.getReservationClientID(&clientID);
    setReservableFilters(settings, count, clientID);
  }
  void setReservableFilters(const SettingEntry* settings, uint32_t count, uint32_t reservationID) override {
    loIf_.setReservableFilters(settings, count, reservationID);
  }
  void setGains(const SettingEntry* settings, uint32_t count) override { loIf_.setGains(settings, count); }
  void setSettlingAfterIO(const SettlingEntry* settings, uint32_t count) override {
    loIf_.setSettlingAfterIO(settings, count);
  }
  void setSettlingAfterLock(const SettlingEntry* settings, uint32_t count) override {
    loIf_.setSettlingAfterLock(settings, count);
  }
  // Only an external LO has this setting.
  void setSettling(uint32_t, double) override {}
  void isSettled(uint8_t which, bool* settled) override { loIf_.isSettled(which, settled); }
  void waitUntilSettled(uint8_t which, uint32_t timeout) override { loIf_.waitUntilSettled(which, timeout); }
  void readSynthSelfCalResult(uint32_t synth, SynthSelfCalResult* result) override {
    loIf_.readSynthSelfCalResult(synth, result);
  }
  void setEnable(SampleTarget target, uint8_t enable) override { loIf_.setEnable(target, enable); }
  void readPowerMeterValue(uint32_t powerMeterIndex, void* value) override {
    loIf_.readPowerMeterValue(powerMeterIndex, value);
  }
  void checkStatus(const void* primitiveIDs, uint32_t count, uint32_t checkMode, void* statusesOut) override {
    loIf_.checkStatus(primitiveIDs, count, checkMode, statusesOut);
  }
  void checkStatusWithContext(const void* primitiveIDs, uint32_t count, int32_t checkMode, void* statusesOut,
                              uint32_t contextSize, CheckStatusContext* contextOut) override {
    loIf_.checkStatusWithContext(primitiveIDs, count, checkMode, statusesOut, contextSize, contextOut);
  }
  bool reserveSwitch(uint32_t switchID, uint8_t selector) override { return loIf_.reserveSwitch(switchID, selector); }
  bool releaseSwitch(uint32_t switchID, uint8_t selector) override { return loIf_.releaseSwitch(switchID, selector); }
  int32_t getLOControlViSession() override { return loIf_.getLOControlViSession(); }

 private:
  LOConfigV1::LOConfigHALInterface& loIf_;
  reservationhal::ReservationHALInterface& reservation_;
};

}  // namespace ZavennaV1HAL
