/*
 * Wraps one session of a library's trigger functions in the return-code style. The constructor
 * requires open and close and opens the session. Every operation goes through KXSYS_TRIG_FORWARD,
 * which tests the operation's own binding, calls it with the session handle ahead of the given
 * arguments and hands the code to checkCode. Values from the library come back through locals
 * passed by address.
 */
#include "system/proxies/TrigHALProxy.h"

#include "system/proxies/ProxyPattern.h"

// Sites name this class and the lines callers see in the error detail.
#define KXSYS_TRIG_NOT_BOUND(line) KXSYS_PROXY_SITE("TrigHALProxy", line, kxapalerr_resourceNotFound)
#define KXSYS_TRIG_FAILED(line) KXSYS_PROXY_SITE("TrigHALProxy", line, retCode)
// Bound test, call with the session handle first, judge the code.
#define KXSYS_TRIG_FORWARD(name, notBoundLine, failedLine, ...)                                       \
  kxsysproxy::requireBound(bindingTable_->has_trig_##name(), KXSYS_TRIG_NOT_BOUND(notBoundLine));      \
  kxsysproxy::checkCode(bindingTable_->trig_##name(sessionHandle_, __VA_ARGS__), KXSYS_TRIG_FAILED(failedLine))

namespace trighal {

TrigHALProxy::TrigHALProxy(trighaldynlib::TrigHALInterface* table, const char* resourceName, void* context)
    : bindingTable_(table) {
  kxsysproxy::requireBound(bindingTable_->has_trig_open() && bindingTable_->has_trig_close(),
                           KXSYS_TRIG_NOT_BOUND(17));
  kxsysproxy::checkCode(bindingTable_->trig_open(resourceName, context, &sessionHandle_), KXSYS_TRIG_FAILED(21));
}

// close needs no bound test because the constructor required it; its code is dropped.
TrigHALProxy::~TrigHALProxy() { bindingTable_->trig_close(sessionHandle_); }

int32_t TrigHALProxy::getTriggerID(uint64_t trigger) {
  // id starts at 0 and holds the library's value only if the library writes through &id.
  int32_t id = 0;
  // KXSYS_TRIG_FORWARD expands to two statements and needs at least one argument after the site
  // lines, so it is used only as whole statements in a braced body like this one.
  KXSYS_TRIG_FORWARD(getTriggerID, 36, 41, trigger, &id);
  return id;
}

void TrigHALProxy::programTrigger(uint32_t trigger, const void* settings) {
  KXSYS_TRIG_FORWARD(programTrigger, 50, 54, trigger, settings);
}

void TrigHALProxy::programExportPulseWidth(uint32_t trigger, uint16_t width) {
  KXSYS_TRIG_FORWARD(programExportPulseWidth, 62, 66, trigger, width);
}

void TrigHALProxy::programMarkerBehavior(uint32_t marker, const void* settings) {
  KXSYS_TRIG_FORWARD(programMarkerBehavior, 122, 126, marker, settings);
}

void TrigHALProxy::programRFBlankingMarkerMask(uint8_t mask) {
  KXSYS_TRIG_FORWARD(programRFBlankingMarkerMask, 74, 78, mask);
}

void TrigHALProxy::programRFBlankingMarkerOffsetInDACSamples(double offset) {
  KXSYS_TRIG_FORWARD(programRFBlankingMarkerOffsetInDACSamples, 86, 90, offset);
}

void TrigHALProxy::programRFUnblankingMarkerOffsetInDACSamples(double offset) {
  KXSYS_TRIG_FORWARD(programRFUnblankingMarkerOffsetInDACSamples, 98, 102, offset);
}

void TrigHALProxy::programRFBlankingDelayInDataClockTicks(uint16_t delay) {
  KXSYS_TRIG_FORWARD(programRFBlankingDelayInDataClockTicks, 110, 114, delay);
}

void TrigHALProxy::programTriggerDelay(uint32_t trigger, uint64_t delay) {
  KXSYS_TRIG_FORWARD(programTriggerDelay, 134, 138, trigger, delay);
}

void TrigHALProxy::sendSoftwareTrigger(uint32_t trigger) { KXSYS_TRIG_FORWARD(sendSoftwareTrigger, 146, 150, trigger); }

void TrigHALProxy::programAdditionalGroupDelay(uint32_t trigger, uint8_t delay) {
  KXSYS_TRIG_FORWARD(programAdditionalGroupDelay, 158, 162, trigger, delay);
}

void TrigHALProxy::programBypassTriggerTimestampRecovery(uint32_t trigger, uint8_t bypass) {
  KXSYS_TRIG_FORWARD(programBypassTriggerTimestampRecovery, 170, 174, trigger, bypass);
}

void TrigHALProxy::programSettledGatesReadyForAdvance(bool ready) {
  // The bool crosses to the library as the int 1 or 0.
  KXSYS_TRIG_FORWARD(programSettledGatesReadyForAdvance, 182, 187, ready ? 1 : 0);
}

void* TrigHALProxy::computeHoldoffSettings(const void* first, const void* second) {
  // holdoff stays nullptr unless the library writes one. The returned pointer is the caller's to
  // pass to destroyHoldoffSettings.
  void* holdoff = nullptr;
  KXSYS_TRIG_FORWARD(computeHoldoffSettings, 208, 212, first, second, &holdoff);
  return holdoff;
}

// The proxy keeps no record of holdoff pointers, so nothing here stops one from being applied
// after it is destroyed.
void TrigHALProxy::destroyHoldoffSettings(void* holdoff) {
  KXSYS_TRIG_FORWARD(destroyHoldoffSettings, 220, 225, holdoff);
}

void TrigHALProxy::applyHoldoffSettings(void* holdoff) { KXSYS_TRIG_FORWARD(applyHoldoffSettings, 195, 200, holdoff); }

}  // namespace trighal
