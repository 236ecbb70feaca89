// Interrupt waits of a configuration session, with or without FPGA hardware behind them.
#pragma once

#include <cstdint>

#include "platform/error/ApalStatus.h"

namespace kxisl {

class IRQContext {
 public:
  virtual ~IRQContext() = default;
  // Blocks until one of the interrupts in `irqs` is asserted or `timeout` (the FPGA library's
  // unit) passes; *timedOut tells which.
  virtual void wait(uint32_t irqs, uint32_t timeout, uint32_t* irqsAsserted, bool* timedOut,
                    nKXAPALS100::tStatus& status) = 0;
  // Clears the interrupts in `irqs`.
  virtual void acknowledge(uint32_t irqs, nKXAPALS100::tStatus& status) = 0;
};

}  // namespace kxisl
