// The settings family: blocks of settings and messages handed to the module's driver.
#pragma once

#include <cstdint>

namespace settingshal {

class SettingsHALInterface {
 public:
  virtual ~SettingsHALInterface() = default;
  virtual void deploy(const void* settings, uint64_t settingCount) = 0;
  virtual void sendMessage(const void* data, uint32_t dataCount, uint32_t c, uint64_t d, uint32_t e,
                           uint64_t f, uint32_t g) = 0;
};

}  // namespace settingshal
