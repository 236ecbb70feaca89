/*
 * Forwards each base-card configuration call to a loaded HAL binding table under one session
 * handle. The constructor requires the open and close entries and opens the session with the
 * resource name and context; the destructor closes it. Each operation goes through
 * KXSYS_BASECARD_CALL: an unbound entry goes to requireBound with a resourceNotFound site, and a
 * bound entry's return code goes to checkCode with a site of its own.
 */
#include "system/proxies/BasecardConfigHALProxy.h"

#include "system/proxies/ProxyPattern.h"

// __LINE__ expands where the macro is used, so each site carries the line of its operation.
#define KXSYS_BASECARD_NOT_BOUND() KXSYS_PROXY_SITE("BasecardConfigHALProxy", __LINE__, kxapalerr_resourceNotFound)
#define KXSYS_BASECARD_FAILED() KXSYS_PROXY_SITE("BasecardConfigHALProxy", __LINE__, retCode)
// One line per operation, so both of its sites name it.
#define KXSYS_BASECARD_CALL(entry, ...)                                                         \
  kxsysproxy::requireBound(bindingTable_->has_##entry(), KXSYS_BASECARD_NOT_BOUND());          \
  kxsysproxy::checkCode(bindingTable_->entry(sessionHandle_, __VA_ARGS__), KXSYS_BASECARD_FAILED())

namespace BasecardConfigV1 {

// sessionHandle_ stays null until the open fills it; if the open throws, the destructor never runs
// and no close is issued.
BasecardConfigHALProxy::BasecardConfigHALProxy(basecardconfighaldynlib::BasecardConfigHAL* table,
                                               const char* resourceName, void* context)
    : bindingTable_(table) {
  kxsysproxy::requireBound(
      bindingTable_->has_BasecardConfigV1_open() && bindingTable_->has_BasecardConfigV1_close(),
      KXSYS_BASECARD_NOT_BOUND());
  kxsysproxy::checkCode(bindingTable_->BasecardConfigV1_open(resourceName, context, &sessionHandle_),
                        KXSYS_BASECARD_FAILED());
}

// The close result is ignored so the destructor cannot throw.
BasecardConfigHALProxy::~BasecardConfigHALProxy() { bindingTable_->BasecardConfigV1_close(sessionHandle_); }

void BasecardConfigHALProxy::setReferenceClockSource(uint32_t option, uint32_t port,
                                                     const ReferenceClockSetting* settings) {
  KXSYS_BASECARD_CALL(BasecardConfigV1_setReferenceClockSource, option, port, settings);
}
void BasecardConfigHALProxy::setReferenceClockOutputEnable(uint32_t option, uint32_t port, uint8_t enable) {
  // The byte is narrowed to a bool, so any non-zero value, e.g. 2, arrives as true.
  KXSYS_BASECARD_CALL(BasecardConfigV1_setReferenceClockOutputEnable, option, port, enable != 0);
}
void BasecardConfigHALProxy::setGains(const SettingEntry* settings, uint32_t count) {
  KXSYS_BASECARD_CALL(BasecardConfigV1_setGains, settings, count);
}
void BasecardConfigHALProxy::sendMessage(const int32_t* values, uint32_t valueCount, uint32_t messageKind) {
  KXSYS_BASECARD_CALL(BasecardConfigV1_sendMessage, values, valueCount, messageKind);
}
void BasecardConfigHALProxy::checkStatus(const void* primitiveIDs, uint32_t count, uint32_t checkMode,
                                         void* statusesOut) {
  // Every pointer is passed through unchanged; statusesOut is filled by the HAL, not here.
  KXSYS_BASECARD_CALL(BasecardConfigV1_checkStatus, primitiveIDs, count, checkMode, statusesOut);
}
void BasecardConfigHALProxy::setAdcFullScale(const AdcFullScaleSetting* settings) {
  KXSYS_BASECARD_CALL(BasecardConfigV1_setAdcFullScale, settings);
}
void BasecardConfigHALProxy::setAdcInputBufferCurrents(const AdcInputBufferCurrentsSetting* settings) {
  KXSYS_BASECARD_CALL(BasecardConfigV1_setAdcInputBufferCurrents, settings);
}
void BasecardConfigHALProxy::setSettlingAfterIO(const SettlingEntry* settings, uint32_t count) {
  KXSYS_BASECARD_CALL(BasecardConfigV1_setSettlingAfterIO, settings, count);
}
void BasecardConfigHALProxy::setSettlingAfterLock(const SettlingEntry* settings, uint32_t count) {
  KXSYS_BASECARD_CALL(BasecardConfigV1_setSettlingAfterLock, settings, count);
}

}  // namespace BasecardConfigV1
