// The module's settings session over the settings interface of its driver proxy.
#pragma once

#include <memory>

#include "families/settings/SettingsHALInterface.h"
#include "platform/driver/InterfaceProxies.h"

namespace settingshal {

class SettingsHALSession : public SettingsHALInterface {
 public:
  // Takes the proxy reference over; an empty one leaves the session without an interface,
  // and every operation then reports -52006.
  explicit SettingsHALSession(std::shared_ptr<vrkhal::iInterfaceProxy_settingsHal>&& proxy);
  ~SettingsHALSession() override;
  SettingsHALSession(const SettingsHALSession&) = delete;
  SettingsHALSession& operator=(const SettingsHALSession&) = delete;

  void deploy(const void* settings, uint64_t settingCount) override;
  void sendMessage(const void* data, uint32_t dataCount, uint32_t c, uint64_t d, uint32_t e, uint64_t f,
                   uint32_t g) override;

 private:
  vrkhal::iInterfaceProxy_settingsHal* settings_;
  std::shared_ptr<vrkhal::iInterfaceProxy_settingsHal> owner_;
};

}  // namespace settingshal
