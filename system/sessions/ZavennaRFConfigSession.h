// The RF front end of the whole system as one: every setting list is split by Setting UID
// between the baseband module's IQ front end and base card and the LO/IF module's RF
// front end, every message by its targets' routes; each part goes out as one call. The same
// session serves a system with or without external LO.
#pragma once

#include <map>

#include "families/reservation/ReservationHALInterface.h"
#include "families/rfconfig/RFConfigHALInterface.h"
#include "families/basecard/BasecardConfigHALInterface.h"
#include "system/proxies/IQConfigHALProxy.h"
#include "system/sessions/SettingUIDTargets.h"

namespace ZavennaV1HAL {

class ZavennaRFConfigSession : public RFConfigV1::RFConfigHALInterface {
 public:
  // None is owned: the device session's factories own them and outlive the session.
  ZavennaRFConfigSession(IQConfigV1::IQConfigHALInterface& basebandIQ, RFConfigV1::RFConfigHALInterface& loIfRF,
                         reservationhal::ReservationHALInterface& loIfReservation,
                         BasecardConfigV1::BasecardConfigHALInterface& basebandBasecard);

  void sendMessage(const int32_t* targetIDs, uint32_t count, uint32_t message) override;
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
  IQConfigV1::IQConfigHALInterface& basebandIQ_;
  RFConfigV1::RFConfigHALInterface& loIfRF_;
  reservationhal::ReservationHALInterface& loIfReservation_;
  BasecardConfigV1::BasecardConfigHALInterface& basebandBasecard_;
  std::map<uint32_t, RFMessageRoute> messageRoutes_;
};

}  // namespace ZavennaV1HAL
