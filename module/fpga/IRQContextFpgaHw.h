// One reserved interrupt context of an FPGA session, held from construction to destruction.
#pragma once

#include <cstdint>

#include "module/fpga/IRQContext.h"

namespace kxisl {

class IRQContextFpgaHw : public IRQContext {
 public:
  // Reserves the context even when the status already holds an error; a failed reservation
  // leaves no context, and every later wait or acknowledge then reports -52010.
  IRQContextFpgaHw(uint32_t session, nKXAPALS100::tStatus& status);
  ~IRQContextFpgaHw() override;
  IRQContextFpgaHw(const IRQContextFpgaHw&) = delete;
  IRQContextFpgaHw& operator=(const IRQContextFpgaHw&) = delete;

  void wait(uint32_t irqs, uint32_t timeout, uint32_t* irqsAsserted, bool* timedOut,
            nKXAPALS100::tStatus& status) override;
  void acknowledge(uint32_t irqs, nKXAPALS100::tStatus& status) override;

 private:
  uint32_t session_;
  void* context_ = nullptr;
};

}  // namespace kxisl
