// The base-card configuration family, as both HAL libraries implement it.
#pragma once

#include <cstdint>

#include "BasecardConfigV1.h"

namespace BasecardConfigV1 {

// These are the operations the BasecardConfigV1_ exports reach by casting the session handle to
// this interface. Whatever an implementation throws becomes the wrapper's return code.
class BasecardConfigHALInterface {
 public:
  virtual ~BasecardConfigHALInterface() = default;
  virtual void setReferenceClockSource(uint32_t option, uint32_t port,
                                       const ReferenceClockSetting* settings) = 0;
  // The export turns its bool into 1 or 0 before calling this.
  virtual void setReferenceClockOutputEnable(uint32_t option, uint32_t port, uint8_t enable) = 0;
  virtual void setGains(const SettingEntry* settings, uint32_t gainSettingCount) = 0;
  virtual void sendMessage(const int32_t* values, uint32_t valueCount, uint32_t messageKind) = 0;
  // The exports forward every pointer and count here unchecked, NULL included. Any checking of
  // them has to happen in the implementation.
  virtual void checkStatus(const void* primitiveIDs, uint32_t primitiveIDCount, uint32_t checkMode,
                           void* statusesOut) = 0;
  virtual void setAdcFullScale(const AdcFullScaleSetting* settings) = 0;
  virtual void setAdcInputBufferCurrents(const AdcInputBufferCurrentsSetting* settings) = 0;
  virtual void setSettlingAfterIO(const SettlingEntry* settings, uint32_t settingCount) = 0;
  virtual void setSettlingAfterLock(const SettlingEntry* settings, uint32_t settingCount) = 0;
};

}  // namespace BasecardConfigV1
