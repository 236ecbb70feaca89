/*
 * Wraps one session of a library's timer functions in the return-code style. Open and close must
 * be bound. Each call then requires its own entry, passes the session handle first and hands the
 * code to checkCode.
 */
#include "system/proxies/TimerHALProxy.h"

#include "system/proxies/ProxyPattern.h"

#define KXSYS_TIMER_NOT_BOUND(line) KXSYS_PROXY_SITE("TimerHALProxy", line, kxapalerr_resourceNotFound)
#define KXSYS_TIMER_FAILED(line) KXSYS_PROXY_SITE("TimerHALProxy", line, retCode)

namespace timerhal {

TimerHALProxy::TimerHALProxy(timerhaldynlib::TimerHALInterface* table, const char* resourceName, void* context)
    : bindingTable_(table) {
  kxsysproxy::requireBound(bindingTable_->has_timer_open() && bindingTable_->has_timer_close(),
                           KXSYS_TIMER_NOT_BOUND(17));
  kxsysproxy::checkCode(bindingTable_->timer_open(resourceName, context, &sessionHandle_), KXSYS_TIMER_FAILED(21));
}

// close needs no bound test since the constructor required it; its code is dropped.
TimerHALProxy::~TimerHALProxy() { bindingTable_->timer_close(sessionHandle_); }

bool TimerHALProxy::getTraits() {
  kxsysproxy::requireBound(bindingTable_->has_timer_getTraits(), KXSYS_TIMER_NOT_BOUND(36));
  // The library reports through a byte that starts at 0, so an unwritten flag reads false. Any
  // nonzero byte becomes true; for example, 2 gives true.
  uint8_t flag = 0;
  kxsysproxy::checkCode(bindingTable_->timer_getTraits(sessionHandle_, &flag), KXSYS_TIMER_FAILED(41));
  return flag != 0;
}

void TimerHALProxy::deployTimerSettings(const void* settings) {
  kxsysproxy::requireBound(bindingTable_->has_timer_deployTimerSettings(), KXSYS_TIMER_NOT_BOUND(50));
  kxsysproxy::checkCode(bindingTable_->timer_deployTimerSettings(sessionHandle_, settings), KXSYS_TIMER_FAILED(54));
}

void TimerHALProxy::sendMessage(uint32_t message) {
  kxsysproxy::requireBound(bindingTable_->has_timer_sendMessage(), KXSYS_TIMER_NOT_BOUND(62));
  kxsysproxy::checkCode(bindingTable_->timer_sendMessage(sessionHandle_, message), KXSYS_TIMER_FAILED(66));
}

}  // namespace timerhal
