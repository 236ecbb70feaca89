#include "module/config/SettingsHALSession.h"

#include <utility>

#include "families/ErrorSite.h"
#include "module/ModuleCodes.h"
#include "platform/error/Exception.h"

namespace settingshal {

namespace {
}

SettingsHALSession::SettingsHALSession(std::shared_ptr<vrkhal::iInterfaceProxy_settingsHal>&& proxy)
    : settings_(proxy.get()), owner_(std::move(proxy)) {}

SettingsHALSession::~SettingsHALSession() = default;

void SettingsHALSession::deploy(const void* settings, uint64_t settingCount) {
  if (settings_ == nullptr) KXHAL_RAISE(kxapalerr_resourceNotFound);
  // The driver's block carries the count in 32 bits: a larger one would deploy only some of
  // the settings and report success.
  if (settingCount > UINT32_MAX) KXHAL_RAISE(kxapalerr_softwareFaultAPALInternalUseOnly);
  kxerr::ApalStatusThrower status;
  settings_->settingsHal_deploy(settings, static_cast<uint32_t>(settingCount), status);
}

void SettingsHALSession::sendMessage(const void* data, uint32_t dataCount, uint32_t c, uint64_t d, uint32_t e,
                                     uint64_t f, uint32_t g) {
  if (settings_ == nullptr) KXHAL_RAISE(kxapalerr_resourceNotFound);
  kxerr::ApalStatusThrower status;
  settings_->settingsHal_sendMessage(data, dataCount, c, d, e, f, g, status);
}

}  // namespace settingshal
