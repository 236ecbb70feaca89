// The settle wait of the LO and RF configuration sessions: in the driver, or on the FPGA
// interrupt.
#pragma once

#include <cstdint>

#include "module/fpga/IRQContext.h"
#include "platform/error/ApalStatus.h"
#include "platform/error/Codes.h"
#include "platform/error/Exception.h"

namespace kxisl {

// Clears the settled interrupt `mask`, arms it through `setEnable(enable, mask, status)`,
// waits up to `timeout` for it and disarms it again. A timeout is raised by `raiseTimeout`,
// so that it carries the caller's own site. Whatever fails, the interrupt is left disarmed
// and the first failure is the one reported.
template <class SetEnable, class RaiseTimeout>
void waitForSettledInterrupt(IRQContext& irq, uint32_t mask, uint32_t timeout, SetEnable&& setEnable,
                             RaiseTimeout&& raiseTimeout) {
  {
    kxerr::ApalStatusThrower status;
    irq.acknowledge(mask, status);
  }
  try {
    {
      kxerr::ApalStatusThrower status;
      setEnable(uint8_t{1}, mask, status);
    }
    uint32_t asserted = 0;
    bool timedOut = false;
    {
      kxerr::ApalStatusThrower status;
      irq.wait(mask, timeout, &asserted, &timedOut, status);
    }
    if (timedOut) raiseTimeout();
  } catch (...) {
    nKXAPALS100::tStatus ignored;
    setEnable(uint8_t{0}, uint32_t{0}, ignored);
    throw;
  }
  kxerr::ApalStatusThrower status;
  setEnable(uint8_t{0}, uint32_t{0}, status);
}

// Waits until instance `index` of a session has settled: in the driver when the session has
// no interrupt context or the driver says it waits itself; otherwise, unless the instance has
// settled already, on its settled interrupt (instances 0 and 1 only). The session supplies its
// driver's calls for the instance being waited on:
//   driverWaits(status) -> uint8_t       non-zero when the driver waits itself
//   waitInDriver()                       the driver's own wait
//   isSettled() -> bool
//   setEnable(enable, mask, status)      arms or disarms the settled interrupt
// and its own raises for an instance without an interrupt and for the timeout, so that they
// carry its sites.
template <class DriverWaits, class WaitInDriver, class IsSettled, class SetEnable, class RaiseBadInstance,
          class RaiseTimeout>
void waitUntilSettled(IRQContext* irq, uint32_t index, uint32_t timeout, DriverWaits&& driverWaits,
                      WaitInDriver&& waitInDriver, IsSettled&& isSettled, SetEnable&& setEnable,
                      RaiseBadInstance&& raiseBadInstance, RaiseTimeout&& raiseTimeout) {
  if (irq == nullptr) return waitInDriver();
  uint8_t driverWaitsItself = 0;
  {
    kxerr::ApalStatusThrower status;
    driverWaitsItself = driverWaits(status);
  }
  if (driverWaitsItself != 0) return waitInDriver();
  if (isSettled()) return;

  uint32_t mask = 0;
  if (index == 0) {
    mask = 1;
  } else if (index == 1) {
    mask = 2;
  } else {
    raiseBadInstance();
  }
  waitForSettledInterrupt(*irq, mask, timeout, setEnable, raiseTimeout);
}

// The same wait over a configuration driver interface `Proxy`, whose settle methods the RF and
// LO interfaces name each after their family: the session passes its interface, the three
// methods and its raises, which carry its sites.
template <class Proxy, class RaiseBadInstance, class RaiseTimeout>
void waitUntilSettledOver(Proxy& proxy, IRQContext* irq, uint32_t index, uint8_t which, uint32_t timeout,
                          uint8_t (Proxy::*driverWaits)(uint32_t, uint8_t, nKXAPALS100::tStatus&),
                          void (Proxy::*waitInDriver)(uint32_t, uint8_t, uint32_t, int32_t,
                                                      nKXAPALS100::tStatus&),
                          void (Proxy::*isSettled)(uint32_t, uint8_t, void*, nKXAPALS100::tStatus&),
                          void (Proxy::*setEnable)(uint32_t, uint8_t, uint8_t, uint32_t,
                                                   nKXAPALS100::tStatus&),
                          RaiseBadInstance&& raiseBadInstance, RaiseTimeout&& raiseTimeout) {
  waitUntilSettled(
      irq, index, timeout,
      [&](nKXAPALS100::tStatus& status) { return (proxy.*driverWaits)(index, which, status); },
      [&] {
        kxerr::ApalStatusThrower status;
        (proxy.*waitInDriver)(index, which, timeout, kxapalerr_operationTimedOut, status);
      },
      [&] {
        bool settled = false;
        kxerr::ApalStatusThrower status;
        (proxy.*isSettled)(index, which, &settled, status);
        return settled;
      },
      [&](uint8_t enable, uint32_t mask, nKXAPALS100::tStatus& status) {
        (proxy.*setEnable)(index, which, enable, mask, status);
      },
      raiseBadInstance, raiseTimeout);
}

}  // namespace kxisl
