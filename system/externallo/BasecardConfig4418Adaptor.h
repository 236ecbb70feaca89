// The external LO as one more base card (index 0): only its reference clock and its
// commit, initiate and abort messages exist; everything else does nothing.
#pragma once

#include "families/basecard/BasecardConfigHALInterface.h"
#include "system/externallo/t18ProxyPolicy.h"

namespace BasecardConfigV1 {

class BasecardConfig4418Adaptor : public BasecardConfigHALInterface {
 public:
  explicit BasecardConfig4418Adaptor(kxWAVOi::t18ProxyPolicy& policy) : policy_(policy) {}

  // Reads only the source of the setting: 0 "OnboardClock", 1 "RefIn", 2 "PXI_CLK".
  void setReferenceClockSource(uint32_t option, uint32_t port,
                               const ReferenceClockSetting* settings) override;
  void setReferenceClockOutputEnable(uint32_t, uint32_t, uint8_t) override {}
  void setGains(const SettingEntry*, uint32_t) override {}
  void sendMessage(const int32_t* values, uint32_t valueCount, uint32_t messageKind) override;
  void checkStatus(const void*, uint32_t, uint32_t, void*) override {}
  void setAdcFullScale(const AdcFullScaleSetting*) override {}
  void setAdcInputBufferCurrents(const AdcInputBufferCurrentsSetting*) override {}
  void setSettlingAfterIO(const SettlingEntry*, uint32_t) override {}
  void setSettlingAfterLock(const SettlingEntry*, uint32_t) override {}

 private:
  kxWAVOi::t18ProxyPolicy& policy_;
};

}  // namespace BasecardConfigV1
