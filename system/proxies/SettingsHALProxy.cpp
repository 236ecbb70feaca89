/*
 * Wraps one session of a library's settings functions in the status style, with one difference. A
 * failing open met while another exception unwinds is kept in failedOpen_ instead of thrown. After
 * that, each operation raises the stored code at the open's site, and the destructor skips close.
 */
#include "system/proxies/SettingsHALProxy.h"

#include "system/proxies/ProxyPattern.h"

#define KXSYS_SETTINGS_NOT_BOUND(line) KXSYS_PROXY_SITE("SettingsHALProxy", line, kxapalerr_resourceNotFound)

namespace settingshal {

namespace {

// Reports the stored open failure at the open's site rather than at the operation that found it.
[[noreturn]] void raiseFailedOpen(int32_t code) {
  kxerr::throwAtSite(code, KXSYS_PROXY_SITE("SettingsHALProxy", 17, settingsHal_open));
}

}  // namespace

SettingsHALProxy::SettingsHALProxy(settingshaldynlib::SettingsHALInterface* table, const char* resourceName,
                                   void* context)
    : bindingTable_(table) {
  kxsysproxy::requireBound(bindingTable_->has_settingsHal_open() && bindingTable_->has_settingsHal_close(),
                           KXSYS_SETTINGS_NOT_BOUND(17));
  kxerr_Status status = kxsysproxy::freshStatus();
  bindingTable_->settingsHal_open(resourceName, context, &sessionHandle_, &status);
  // std::uncaught_exceptions() is nonzero only while some exception unwinds. In that case the
  // failure is recorded here and checkStatusUnlessUnwinding raises nothing, so the object is built
  // without a session.
  if (status.code < 0 && std::uncaught_exceptions() != 0) {
    // Whatever the library left in the handle is no session of ours.
    failedOpen_ = status.code;
    sessionHandle_ = nullptr;
  }
  kxsysproxy::checkStatusUnlessUnwinding(status);
}

SettingsHALProxy::~SettingsHALProxy() {
  // A constructor that threw leaves no object to destroy, so the only failed open seen here is the
  // recorded one, and close is skipped for it.
  if (failedOpen_ == 0) bindingTable_->settingsHal_close(sessionHandle_);
}

void SettingsHALProxy::deploy(const void* settings, uint64_t settingCount) {
  // This check comes before the bound test, so a failed open is reported even when deploy is
  // missing from the table.
  if (failedOpen_ != 0) raiseFailedOpen(failedOpen_);
  kxsysproxy::requireBound(bindingTable_->has_settingsHal_deploy(), KXSYS_SETTINGS_NOT_BOUND(34));
  kxerr_Status status = kxsysproxy::freshStatus();
  bindingTable_->settingsHal_deploy(sessionHandle_, settings, settingCount, &status);
  kxsysproxy::checkStatusUnlessUnwinding(status);
}

void SettingsHALProxy::sendMessage(const void* data, uint32_t dataCount, uint32_t c, uint64_t d, uint32_t e,
                                   uint64_t f, uint32_t g) {
  if (failedOpen_ != 0) raiseFailedOpen(failedOpen_);
  kxsysproxy::requireBound(bindingTable_->has_settingsHal_sendMessage(), KXSYS_SETTINGS_NOT_BOUND(51));
  kxerr_Status status = kxsysproxy::freshStatus();
  bindingTable_->settingsHal_sendMessage(sessionHandle_, data, dataCount, c, d, e, f, g, &status);
  kxsysproxy::checkStatusUnlessUnwinding(status);
}

}  // namespace settingshal
