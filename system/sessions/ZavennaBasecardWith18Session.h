// The base cards of a system with external LO: the reference clock goes to all three
// parties, messages to all three; gains, settling, status and ADC settings to the baseband
// base card alone.
#pragma once

#include <vector>

#include "families/basecard/BasecardConfigHALInterface.h"
#include "system/externallo/BasecardConfig4418Adaptor.h"

namespace ZavennaV1HAL {

class ZavennaBasecardWith18Session : public BasecardConfigV1::BasecardConfigHALInterface {
 public:
  // None is owned: the factories and the device session outlive the session.
  ZavennaBasecardWith18Session(BasecardConfigV1::BasecardConfigHALInterface& baseband,
                               BasecardConfigV1::BasecardConfigHALInterface& loIf,
                               BasecardConfigV1::BasecardConfig4418Adaptor& externalLo)
      : baseband_(baseband), loIf_(loIf), externalLo_(externalLo) {}

  void setReferenceClockSource(uint32_t index, uint32_t second,
                               const ReferenceClockSetting* settings) override;
  void setReferenceClockOutputEnable(uint32_t index, uint32_t second, uint8_t enable) override {
    baseband_.setReferenceClockOutputEnable(index, second, enable);
    loIf_.setReferenceClockOutputEnable(2, second, 1);
  }
  void setGains(const SettingEntry* settings, uint32_t count) override {
    baseband_.setGains(settings, count);
  }
  void sendMessage(const int32_t* values, uint32_t count, uint32_t message) override;
  void checkStatus(const void* ids, uint32_t count, uint32_t checkMode, void* statusesOut) override {
    baseband_.checkStatus(ids, count, checkMode, statusesOut);
  }
  void setAdcFullScale(const AdcFullScaleSetting* settings) override { baseband_.setAdcFullScale(settings); }
  void setAdcInputBufferCurrents(const AdcInputBufferCurrentsSetting* settings) override {
    baseband_.setAdcInputBufferCurrents(settings);
  }
  void setSettlingAfterIO(const SettlingEntry* settings, uint32_t count) override {
    baseband_.setSettlingAfterIO(settings, count);
  }
  void setSettlingAfterLock(const SettlingEntry* settings, uint32_t count) override {
    baseband_.setSettlingAfterLock(settings, count);
  }

 private:
  BasecardConfigV1::BasecardConfigHALInterface& baseband_;
  BasecardConfigV1::BasecardConfigHALInterface& loIf_;
  BasecardConfigV1::BasecardConfig4418Adaptor& externalLo_;
  // Kept so their storage is reused between messages.
  std::vector<int32_t> basebandIndexes_;
  std::vector<int32_t> loIfIndexes_;
  std::vector<int32_t> externalLoIndexes_;
};

}  // namespace ZavennaV1HAL
