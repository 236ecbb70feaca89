// The settings family of a loaded HAL library, status style; a failure met while another
// exception unwinds the stack is dropped, so a settings call made from a destructor never
// ends the process.
#pragma once

#include <cstdint>

#include "families/settings/SettingsHALInterface.h"
#include "system/binding/BindingTables.h"

namespace settingshal {

class SettingsHALProxy final : public SettingsHALInterface {
 public:
  // settingsHal_open(resourceName, context); throws what the open reports.
  SettingsHALProxy(settingshaldynlib::SettingsHALInterface* table, const char* resourceName, void* context);
  ~SettingsHALProxy() override;
  SettingsHALProxy(const SettingsHALProxy&) = delete;
  SettingsHALProxy& operator=(const SettingsHALProxy&) = delete;

  void deploy(const void* settings, uint64_t settingCount) override;
  void sendMessage(const void* data, uint32_t dataCount, uint32_t c, uint64_t d, uint32_t e, uint64_t f,
                   uint32_t g) override;

 private:
  settingshaldynlib::SettingsHALInterface* bindingTable_;
  void* sessionHandle_ = nullptr;
  // The open's code when it failed while unwinding: the proxy has no session, every
  // operation raises it and the destructor closes nothing.
  int32_t failedOpen_ = 0;
};

class SettingsHALNull final : public SettingsHALInterface {
 public:
  void deploy(const void*, uint64_t) override {}
  void sendMessage(const void*, uint32_t, uint32_t, uint64_t, uint32_t, uint64_t, uint32_t) override {}
};

}  // namespace settingshal
