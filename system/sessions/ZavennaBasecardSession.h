// The base cards of a system without external LO: gain and settling lists split by Setting
// UID between the baseband and LO/IF base cards, the caller's reference clock to the LO/IF
// module and a fixed 10 MHz reference to the baseband one, message indexes translated.
#pragma once

#include "families/basecard/BasecardConfigHALInterface.h"
#include "system/sessions/SettingUIDTargets.h"

namespace ZavennaV1HAL {

class ZavennaBasecardSession : public BasecardConfigV1::BasecardConfigHALInterface {
 public:
  // Neither is owned: the device session's factories own them and outlive the session.
  ZavennaBasecardSession(BasecardConfigV1::BasecardConfigHALInterface& baseband,
                         BasecardConfigV1::BasecardConfigHALInterface& loIf);

  void setReferenceClockSource(uint32_t index, uint32_t second, const ReferenceClockSetting* setting) override;
  void setReferenceClockOutputEnable(uint32_t index, uint32_t second, uint8_t enable) override;
  void setGains(const SettingEntry* settings, uint32_t count) override;
  void sendMessage(const int32_t* indexes, uint32_t count, uint32_t message) override;
  void checkStatus(const void* primitiveIDs, uint32_t count, uint32_t checkMode, void* statusesOut) override;
  void setAdcFullScale(const AdcFullScaleSetting* settings) override;
  void setAdcInputBufferCurrents(const AdcInputBufferCurrentsSetting* settings) override;
  void setSettlingAfterIO(const SettlingEntry* settings, uint32_t count) override;
  void setSettlingAfterLock(const SettlingEntry* settings, uint32_t count) override;

 private:
  BasecardConfigV1::BasecardConfigHALInterface& baseband_;
  BasecardConfigV1::BasecardConfigHALInterface& loIf_;
};

}  // namespace ZavennaV1HAL
