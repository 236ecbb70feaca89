/*
 * Forwards the IQConfigV1_ entries of a binding table over one session, opened in the constructor
 * and closed in the destructor. Each operation first has requireBound check its entry. It then
 * passes the library's return code to raiseBare, which throws only when the stored code is
 * negative and attaches no site record. Only a missing entry gets a site, built at the line of the
 * call.
 */
#include "system/proxies/IQConfigHALProxy.h"

#include "system/proxies/ProxyPattern.h"

#define KXSYS_IQCONFIG_NOT_BOUND() KXSYS_PROXY_SITE("IQConfigHALProxy", __LINE__, kxapalerr_resourceNotFound)
// One line per operation, so its missing-entry site names it.
#define KXSYS_IQCONFIG_CALL(entry, ...)                                                \
  kxsysproxy::requireBound(bindingTable_->has_##entry(), KXSYS_IQCONFIG_NOT_BOUND()); \
  raiseBare(bindingTable_->entry(sessionHandle_, __VA_ARGS__))

namespace IQConfigV1 {

namespace {

// The baseband library's code as it is: an error becomes the exception's code with an empty
// detail, a warning leaves no trace.
void raiseBare(int32_t code) {
  // Zero leaves before any status is made.
  if (code == 0) return;
  kxerr_Status status = kxsysproxy::freshStatus();
  kxerr_setCode(&status, code);
  // The sign is read from the status after kxerr_setCode stored the code: -5 would be thrown,
  // while 7 is released below without a trace. On the throwing path the status goes to throwStatus
  // rather than to releaseStatus.
  if (status.code < 0) kxerr::throwStatus(status);
  kxerr::releaseStatus(status);
}

}  // namespace

IQConfigHALProxy::IQConfigHALProxy(IQConfighaldynlib::IQConfigHAL* table, const char* resourceName, void* context)
    : bindingTable_(table) {
  // Open and close are checked on separate lines, so the site record tells which of the two is
  // missing. Close must be bound because the destructor calls it unchecked.
  kxsysproxy::requireBound(bindingTable_->has_IQConfigV1_open(), KXSYS_IQCONFIG_NOT_BOUND());
  kxsysproxy::requireBound(bindingTable_->has_IQConfigV1_close(), KXSYS_IQCONFIG_NOT_BOUND());
  // If raiseBare throws here, the constructor never completes, so the destructor, and with it the
  // close, does not run.
  raiseBare(bindingTable_->IQConfigV1_open(resourceName, context, &sessionHandle_));
}

IQConfigHALProxy::~IQConfigHALProxy() { bindingTable_->IQConfigV1_close(sessionHandle_); }

void IQConfigHALProxy::sendMessage(const uint32_t* targets, uint32_t targetCount, uint32_t message) {
  // This file's call macro writes __VA_ARGS__ without ##, so each operation must pass at least one
  // argument after the session, as all of these do.
  KXSYS_IQCONFIG_CALL(IQConfigV1_sendMessage, targets, targetCount, message);
}
void IQConfigHALProxy::setSwitches(const SettingEntry* settings, uint32_t settingCount) {
  KXSYS_IQCONFIG_CALL(IQConfigV1_setSwitches, settings, settingCount);
}
void IQConfigHALProxy::setGains(const SettingEntry* settings, uint32_t settingCount) {
  KXSYS_IQCONFIG_CALL(IQConfigV1_setGains, settings, settingCount);
}
void IQConfigHALProxy::setCommonMode(const CommonModeSetting* settings, uint32_t settingCount) {
  KXSYS_IQCONFIG_CALL(IQConfigV1_setCommonMode, settings, settingCount);
}
void IQConfigHALProxy::setCommonModeIQ(uint64_t first, uint32_t second) {
  KXSYS_IQCONFIG_CALL(IQConfigV1_setCommonModeIQ, first, second);
}
void IQConfigHALProxy::setSignalingMode(uint64_t first, uint32_t second) {
  KXSYS_IQCONFIG_CALL(IQConfigV1_setSignalingMode, first, second);
}
void IQConfigHALProxy::setSynthConfiguration(uint64_t first, uint64_t second, uint32_t third) {
  KXSYS_IQCONFIG_CALL(IQConfigV1_setSynthConfiguration, first, second, third);
}
void IQConfigHALProxy::setNumSamples(uint64_t first, uint32_t second) {
  KXSYS_IQCONFIG_CALL(IQConfigV1_setNumSamples, first, second);
}
void IQConfigHALProxy::setSettlingAfterIO(const SettlingEntry* settings, uint32_t settingCount) {
  KXSYS_IQCONFIG_CALL(IQConfigV1_setSettlingAfterIO, settings, settingCount);
}
void IQConfigHALProxy::setSettlingAfterLock(const SettlingEntry* settings, uint32_t settingCount) {
  KXSYS_IQCONFIG_CALL(IQConfigV1_setSettlingAfterLock, settings, settingCount);
}
void IQConfigHALProxy::setSettlingAfterIODelta(uint64_t first, uint64_t second, uint64_t third, uint32_t fourth,
                                               uint8_t fifth, uint8_t sixth, uint8_t seventh) {
  KXSYS_IQCONFIG_CALL(IQConfigV1_setSettlingAfterIODelta, first, second, third, fourth, fifth, sixth, seventh);
}
void IQConfigHALProxy::getADCSamples(uint64_t first, uint64_t second, uint32_t third) {
  KXSYS_IQCONFIG_CALL(IQConfigV1_getADCSamples, first, second, third);
}
// settled goes to the library as given; the proxy neither initializes nor reads it.
void IQConfigHALProxy::isSettled(uint8_t selector, bool* settled) {
  KXSYS_IQCONFIG_CALL(IQConfigV1_isSettled, selector, settled);
}
void IQConfigHALProxy::waitUntilSettled(uint8_t selector, uint32_t timeout) {
  KXSYS_IQCONFIG_CALL(IQConfigV1_waitUntilSettled, selector, timeout);
}
void IQConfigHALProxy::checkStatus(uint64_t first, uint32_t second, uint32_t third, uint64_t fourth) {
  KXSYS_IQCONFIG_CALL(IQConfigV1_checkStatus, first, second, third, fourth);
}

}  // namespace IQConfigV1
