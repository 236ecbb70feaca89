/*
 * Forwards the LOConfigV1_ entries of a binding table over one session. The constructor checks
 * that open and close are bound, then opens. Each operation checks its own entry and passes the
 * library's code to checkCode with a site at its line, and the destructor closes. Beyond plain
 * forwarding, the code squeezes uint8_t flags to bool, copies a SampleTarget to pass its address,
 * and returns values the library writes into zeroed locals.
 */
#include "system/proxies/LOConfigHALProxy.h"

#include "system/proxies/ProxyPattern.h"

#define KXSYS_LOCONFIG_NOT_BOUND() KXSYS_PROXY_SITE("LOConfigHALProxy", __LINE__, kxapalerr_resourceNotFound)
#define KXSYS_LOCONFIG_FAILED() KXSYS_PROXY_SITE("LOConfigHALProxy", __LINE__, retCode)
// One line per operation, so both of its sites name it.
#define KXSYS_LOCONFIG_CALL(entry, ...)                                                         \
  kxsysproxy::requireBound(bindingTable_->has_##entry(), KXSYS_LOCONFIG_NOT_BOUND());          \
  kxsysproxy::checkCode(bindingTable_->entry(sessionHandle_, __VA_ARGS__), KXSYS_LOCONFIG_FAILED())

namespace LOConfigV1 {

LOConfigHALProxy::LOConfigHALProxy(loconfighaldynlib::LOConfigHAL* table, const char* resourceName, void* context)
    : bindingTable_(table) {
  // Open and close are checked together, so one site covers both and the record does not say which
  // is missing. Close must be bound since the destructor calls it unchecked.
  kxsysproxy::requireBound(bindingTable_->has_LOConfigV1_open() && bindingTable_->has_LOConfigV1_close(),
                           KXSYS_LOCONFIG_NOT_BOUND());
  kxsysproxy::checkCode(bindingTable_->LOConfigV1_open(resourceName, context, &sessionHandle_),
                        KXSYS_LOCONFIG_FAILED());
}

// Close's return code is dropped. If the constructor threw, this destructor never runs, so close
// is only called on a session whose open checkCode let through.
LOConfigHALProxy::~LOConfigHALProxy() { bindingTable_->LOConfigV1_close(sessionHandle_); }

void LOConfigHALProxy::setSynthConfiguration(uint32_t synth, const LOSynthConfiguration* settings,
                                             const AuxParameter* auxParameters, uint32_t auxParametersCount) {
  KXSYS_LOCONFIG_CALL(LOConfigV1_setSynthConfiguration, synth, settings, auxParameters, auxParametersCount);
}
void LOConfigHALProxy::setSynthOutputEnable(uint32_t synth, uint8_t enable) {
  // enable != 0 turns any nonzero byte into true: 0 goes as false, while 1 and 255 both go as
  // true.
  KXSYS_LOCONFIG_CALL(LOConfigV1_setSynthOutputEnable, synth, enable != 0);
}
void LOConfigHALProxy::sendMessage(const int32_t* values, uint32_t valueCount, uint32_t messageKind) {
  KXSYS_LOCONFIG_CALL(LOConfigV1_sendMessage, values, valueCount, messageKind);
}
void LOConfigHALProxy::setSwitches(const SettingEntry* settings, uint32_t count) {
  KXSYS_LOCONFIG_CALL(LOConfigV1_setSwitches, settings, count);
}
void LOConfigHALProxy::setReservableSwitches(const SettingEntry* settings, uint32_t count, uint32_t reservationID) {
  KXSYS_LOCONFIG_CALL(LOConfigV1_setReservableSwitches, settings, count, reservationID);
}
void LOConfigHALProxy::setFilters(const SettingEntry* settings, uint32_t count) {
  KXSYS_LOCONFIG_CALL(LOConfigV1_setFilters, settings, count);
}
void LOConfigHALProxy::setReservableFilters(const SettingEntry* settings, uint32_t count, uint32_t reservationID) {
  KXSYS_LOCONFIG_CALL(LOConfigV1_setReservableFilters, settings, count, reservationID);
}
void LOConfigHALProxy::setGains(const SettingEntry* settings, uint32_t count) {
  KXSYS_LOCONFIG_CALL(LOConfigV1_setGains, settings, count);
}
void LOConfigHALProxy::setSettlingAfterIO(const SettlingEntry* settings, uint32_t count) {
  KXSYS_LOCONFIG_CALL(LOConfigV1_setSettlingAfterIO, settings, count);
}
void LOConfigHALProxy::setSettlingAfterLock(const SettlingEntry* settings, uint32_t count) {
  KXSYS_LOCONFIG_CALL(LOConfigV1_setSettlingAfterLock, settings, count);
}
void LOConfigHALProxy::setSettling(uint32_t settlingKind, double settlingTime) {
  KXSYS_LOCONFIG_CALL(LOConfigV1_setSettling, settlingKind, settlingTime);
}
void LOConfigHALProxy::isSettled(uint8_t which, bool* settled) {
  KXSYS_LOCONFIG_CALL(LOConfigV1_isSettled, which, settled);
}
void LOConfigHALProxy::waitUntilSettled(uint8_t which, uint32_t timeout) {
  KXSYS_LOCONFIG_CALL(LOConfigV1_waitUntilSettled, which, timeout);
}
void LOConfigHALProxy::readSynthSelfCalResult(uint32_t synth, SynthSelfCalResult* result) {
  KXSYS_LOCONFIG_CALL(LOConfigV1_readSynthSelfCalResult, synth, result);
}
void LOConfigHALProxy::setEnable(SampleTarget target, uint8_t enable) {
  // copy lives on this call's stack and ends when the call returns.
  SampleTarget copy = target;
  KXSYS_LOCONFIG_CALL(LOConfigV1_setEnable, &copy, enable != 0);
}
void LOConfigHALProxy::readPowerMeterValue(uint32_t powerMeterIndex, void* value) {
  KXSYS_LOCONFIG_CALL(LOConfigV1_readPowerMeterValue, powerMeterIndex, value);
}
// statusesOut is the caller's buffer passed straight on. The proxy gives the library no size for
// it, whereas checkStatusWithContext passes contextSize along with its context.
void LOConfigHALProxy::checkStatus(const void* primitiveIDs, uint32_t count, uint32_t checkMode, void* statusesOut) {
  KXSYS_LOCONFIG_CALL(LOConfigV1_checkStatus, primitiveIDs, count, checkMode, statusesOut);
}
// checkMode is int32_t here but uint32_t in checkStatus; the proxy passes each on as it receives
// it.
void LOConfigHALProxy::checkStatusWithContext(const void* primitiveIDs, uint32_t count, int32_t checkMode,
                                              void* statusesOut, uint32_t contextSize,
                                              CheckStatusContext* contextOut) {
  KXSYS_LOCONFIG_CALL(LOConfigV1_checkStatusWithContext, primitiveIDs, count, checkMode, statusesOut, contextSize,
                      contextOut);
}
bool LOConfigHALProxy::reserveSwitch(uint32_t switchID, uint8_t switchSelector) {
  // reserved is passed by address. If checkCode raises, the value is never returned, so false only
  // comes back from a call checkCode let through.
  bool reserved = false;
  KXSYS_LOCONFIG_CALL(LOConfigV1_reserveSwitch, switchID, switchSelector, &reserved);
  return reserved;
}
bool LOConfigHALProxy::releaseSwitch(uint32_t switchID, uint8_t switchSelector) {
  bool released = false;
  KXSYS_LOCONFIG_CALL(LOConfigV1_releaseSwitch, switchID, switchSelector, &released);
  return released;
}
int32_t LOConfigHALProxy::getLOControlViSession() {
  int32_t viSession = 0;
  KXSYS_LOCONFIG_CALL(LOConfigV1_getLOControlViSession, &viSession);
  return viSession;
}

}  // namespace LOConfigV1
