/*
 * Forwards each RF configuration operation to its entry in a loaded library's binding table,
 * passing first the session handle from the constructor's open. Every forward checks that the
 * entry is bound, throwing resource-not-found at that operation's fixed not-bound site, then calls
 * it and throws at its fixed failure site on a nonzero code. Arrays, counts and output pointers
 * pass through untouched; the library alone reads and fills them. The destructor closes the
 * session.
 */
#include "system/proxies/RFConfigHALProxy.h"

#include "system/proxies/ProxyPattern.h"

// Each operation reports its own fixed lines: one where its entry is missing, one where the
// library's code failed.
#define KXSYS_RFCONFIG_NOT_BOUND(line) KXSYS_PROXY_SITE("RFConfigHALProxy", line, kxapalerr_resourceNotFound)
#define KXSYS_RFCONFIG_FAILED(line) KXSYS_PROXY_SITE("RFConfigHALProxy", line, retCode)
// The comma before __VA_ARGS__ has no ##, so every use must pass at least one argument after the
// session handle; each operation here does.
#define KXSYS_RFCONFIG_CALL(entry, notBound, failed, ...)                                        \
  kxsysproxy::requireBound(bindingTable_->has_##entry(), KXSYS_RFCONFIG_NOT_BOUND(notBound));   \
  kxsysproxy::checkCode(bindingTable_->entry(sessionHandle_, __VA_ARGS__), KXSYS_RFCONFIG_FAILED(failed))

namespace RFConfigV1 {

RFConfigHALProxy::RFConfigHALProxy(RFConfighaldynlib::RFConfigHAL* table, const char* resourceName, void* context)
    : bindingTable_(table) {
  // Close is checked before opening because the destructor calls it unchecked; a throw from either
  // step leaves no constructed object, so close never runs after a failed open.
  kxsysproxy::requireBound(bindingTable_->has_RFConfigV1_open() && bindingTable_->has_RFConfigV1_close(),
                           KXSYS_RFCONFIG_NOT_BOUND(42));
  kxsysproxy::checkCode(bindingTable_->RFConfigV1_open(resourceName, context, &sessionHandle_),
                        KXSYS_RFCONFIG_FAILED(46));
}

// Close's return code is ignored, so the destructor cannot throw from it.
RFConfigHALProxy::~RFConfigHALProxy() { bindingTable_->RFConfigV1_close(sessionHandle_); }

void RFConfigHALProxy::sendMessage(const int32_t* values, uint32_t valueCount, uint32_t messageKind) {
  KXSYS_RFCONFIG_CALL(RFConfigV1_sendMessage, 62, 65, values, valueCount, messageKind);
}
void RFConfigHALProxy::setSwitches(const SettingEntry* settings, uint32_t count) {
  KXSYS_RFCONFIG_CALL(RFConfigV1_setSwitches, 73, 76, settings, count);
}
void RFConfigHALProxy::setReservableSwitches(const SettingEntry* settings, uint32_t count, uint32_t reservationID) {
  KXSYS_RFCONFIG_CALL(RFConfigV1_setReservableSwitches, 85, 88, settings, count, reservationID);
}
void RFConfigHALProxy::setFilters(const SettingEntry* settings, uint32_t count) {
  KXSYS_RFCONFIG_CALL(RFConfigV1_setFilters, 96, 99, settings, count);
}
void RFConfigHALProxy::setGains(const SettingEntry* settings, uint32_t count) {
  KXSYS_RFCONFIG_CALL(RFConfigV1_setGains, 107, 110, settings, count);
}
void RFConfigHALProxy::setMixerConfiguration(const SettingEntry* setting, const void* mixerEnableArray,
                                             uint32_t mixerEnableArraySize, const AuxParameter* parameters,
                                             uint32_t parameterCount) {
  // Only the mixer enable array and the parameters carry counts; setting is passed with no count
  // beside it.
  KXSYS_RFCONFIG_CALL(RFConfigV1_setMixerConfiguration, 121, 124, setting, mixerEnableArray, mixerEnableArraySize,
                      parameters, parameterCount);
}
void RFConfigHALProxy::setCommonModeDACs(const SettingEntry* settings, uint32_t count) {
  KXSYS_RFCONFIG_CALL(RFConfigV1_setCommonModeDACs, 132, 135, settings, count);
}
void RFConfigHALProxy::setCommonModeAuxSetting(const CommonModeAuxSetting* settings, uint32_t count) {
  KXSYS_RFCONFIG_CALL(RFConfigV1_setCommonModeAuxSetting, 143, 146, settings, count);
}
void RFConfigHALProxy::setCalSynthConfiguration(const CalSynthConfiguration* settings,
                                                const AuxParameter* auxParameters, uint32_t auxParametersCount) {
  KXSYS_RFCONFIG_CALL(RFConfigV1_setCalSynthConfiguration, 155, 158, settings, auxParameters, auxParametersCount);
}
void RFConfigHALProxy::setSettlingAfterIO(const SettlingEntry* settings, uint32_t count) {
  KXSYS_RFCONFIG_CALL(RFConfigV1_setSettlingAfterIO, 192, 195, settings, count);
}
void RFConfigHALProxy::setSettlingAfterLock(const SettlingEntry* settings, uint32_t count) {
  KXSYS_RFCONFIG_CALL(RFConfigV1_setSettlingAfterLock, 201, 204, settings, count);
}
void RFConfigHALProxy::isSettled(uint8_t which, bool* settled) {
  // settled is handed to the library to fill; the proxy neither reads nor initializes it, so on a
  // throw it keeps the caller's value.
  KXSYS_RFCONFIG_CALL(RFConfigV1_isSettled, 210, 213, which, settled);
}
void RFConfigHALProxy::waitUntilSettled(uint8_t which, uint32_t timeout) {
  KXSYS_RFCONFIG_CALL(RFConfigV1_waitUntilSettled, 219, 222, which, timeout);
}
// checkMode is unsigned here but signed in checkStatusWithContext; each is forwarded in its own
// type.
void RFConfigHALProxy::checkStatus(const void* primitiveIDs, uint32_t count, uint32_t checkMode, void* statusesOut) {
  KXSYS_RFCONFIG_CALL(RFConfigV1_checkStatus, 168, 171, primitiveIDs, count, checkMode, statusesOut);
}
void RFConfigHALProxy::checkStatusWithContext(const void* primitiveIDs, uint32_t count, int32_t checkMode,
                                              void* statusesOut, uint32_t contextSize,
                                              CheckStatusContext* contextOut) {
  // contextSize is forwarded alongside contextOut; the proxy does not compare it with
  // sizeof(CheckStatusContext).
  KXSYS_RFCONFIG_CALL(RFConfigV1_checkStatusWithContext, 183, 186, primitiveIDs, count, checkMode, statusesOut,
                      contextSize, contextOut);
}
void RFConfigHALProxy::setPowerProtectionConfiguration(const PowerProtectionConfiguration* settings) {
  KXSYS_RFCONFIG_CALL(RFConfigV1_setPowerProtectionConfiguration, 228, 231, settings);
}
void RFConfigHALProxy::readPowerMeterValue(uint32_t powerMeterIndex, void* value) {
  // value is an untyped output that the library fills; the proxy gives it no type.
  KXSYS_RFCONFIG_CALL(RFConfigV1_readPowerMeterValue, 239, 242, powerMeterIndex, value);
}
void RFConfigHALProxy::getSamples(uint32_t sampleSource, const SampleTarget* target, void* sampleBuffer,
                                  uint32_t sampleCount) {
  // sampleBuffer must hold what the library writes for sampleCount samples; the proxy checks
  // neither.
  KXSYS_RFCONFIG_CALL(RFConfigV1_getSamples, 252, 255, sampleSource, target, sampleBuffer, sampleCount);
}

}  // namespace RFConfigV1
