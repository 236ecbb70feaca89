// The settle wait on the FPGA interrupt, shared by the LO and RF configuration sessions.
#pragma once

#include <cstdint>

#include "module/fpga/IRQContext.h"
#include "platform/error/ApalStatus.h"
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

}  // namespace kxisl
