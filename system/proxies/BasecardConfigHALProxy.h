// The base-card configuration family of a loaded HAL library, return-code style, and the null
// object a simulated factory hands out.
#pragma once

#include "families/basecard/BasecardConfigHALInterface.h"
#include "system/binding/BindingTables.h"

namespace BasecardConfigV1 {

// Holds one HAL session for its lifetime; with copying deleted no implicit move exists either, so
// only this object closes its handle.
class BasecardConfigHALProxy final : public BasecardConfigHALInterface {
 public:
  // BasecardConfigV1_open(resourceName, context); throws what the open reports.
  BasecardConfigHALProxy(basecardconfighaldynlib::BasecardConfigHAL* table, const char* resourceName, void* context);
  ~BasecardConfigHALProxy() override;
  BasecardConfigHALProxy(const BasecardConfigHALProxy&) = delete;
  BasecardConfigHALProxy& operator=(const BasecardConfigHALProxy&) = delete;

  void setReferenceClockSource(uint32_t option, uint32_t port, const ReferenceClockSetting* settings) override;
  void setReferenceClockOutputEnable(uint32_t option, uint32_t port, uint8_t enable) override;
  void setGains(const SettingEntry* settings, uint32_t count) override;
  void sendMessage(const int32_t* values, uint32_t valueCount, uint32_t messageKind) override;
  void checkStatus(const void* primitiveIDs, uint32_t count, uint32_t checkMode, void* statusesOut) override;
  void setAdcFullScale(const AdcFullScaleSetting* settings) override;
  void setAdcInputBufferCurrents(const AdcInputBufferCurrentsSetting* settings) override;
  void setSettlingAfterIO(const SettlingEntry* settings, uint32_t count) override;
  void setSettlingAfterLock(const SettlingEntry* settings, uint32_t count) override;

 private:
  // Not owned; the destructor calls close through it, so the table has to outlive the proxy.
  basecardconfighaldynlib::BasecardConfigHAL* bindingTable_;
  // Null until the constructor's open writes the handle.
  void* sessionHandle_ = nullptr;
};

// Every operation does nothing and reports nothing, so callers run without a library or a session.
class BasecardConfigHALNull final : public BasecardConfigHALInterface {
 public:
  void setReferenceClockSource(uint32_t, uint32_t, const ReferenceClockSetting*) override {}
  void setReferenceClockOutputEnable(uint32_t, uint32_t, uint8_t) override {}
  void setGains(const SettingEntry*, uint32_t) override {}
  void sendMessage(const int32_t*, uint32_t, uint32_t) override {}
  // statusesOut is left as the caller passed it.
  void checkStatus(const void*, uint32_t, uint32_t, void*) override {}
  void setAdcFullScale(const AdcFullScaleSetting*) override {}
  void setAdcInputBufferCurrents(const AdcInputBufferCurrentsSetting*) override {}
  void setSettlingAfterIO(const SettlingEntry*, uint32_t) override {}
  void setSettlingAfterLock(const SettlingEntry*, uint32_t) override {}
};

}  // namespace BasecardConfigV1
