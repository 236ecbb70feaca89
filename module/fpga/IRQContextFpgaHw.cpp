/*
 * Reserves one interrupt context of the session in the constructor, waits on it and acknowledges
 * through the library, and unreserves it in the destructor. A missing context is reported before
 * the status check, so wait and acknowledge signal it even after an earlier warning.
 */
#include "module/fpga/IRQContextFpgaHw.h"

#include "module/fpga/FpgaStatus.h"
#include "module/fpga/KxFpgaApi.h"

namespace kxisl {
namespace {
// Reported by wait and acknowledge on a context whose reservation failed.
constexpr int32_t kIrqContextMissing = -52010;
}  // namespace

IRQContextFpgaHw::IRQContextFpgaHw(uint32_t session, nKXAPALS100::tStatus& status) : session_(session) {
  const int32_t result = KxFpgaDll_ReserveIrqContext(session_, &context_);
  KXISL_TAKE(status, result);
  // Whatever a failed reservation left behind is not ours to release.
  if (result < 0) context_ = nullptr;
}

IRQContextFpgaHw::~IRQContextFpgaHw() {
  // The result is discarded because a destructor has no status to report it to.
  if (context_ != nullptr) (void)KxFpgaDll_UnreserveIrqContext(session_, context_);
}

void IRQContextFpgaHw::wait(uint32_t irqs, uint32_t timeout, uint32_t* irqsAsserted, bool* timedOut,
                            nKXAPALS100::tStatus& status) {
  if (context_ == nullptr) {
    KXISL_TAKE(status, kIrqContextMissing);
    return;
  }
  if (status.isFatal()) return;
  uint32_t unused = 0;
  // The library always gets a valid pointer, so callers may pass null for either output.
  uint32_t* asserted = irqsAsserted != nullptr ? irqsAsserted : &unused;
  uint8_t flag = 0;
  KXISL_TAKE(status, KxFpgaDll_WaitOnIrqs(session_, context_, irqs, timeout, asserted, &flag));
  if (timedOut != nullptr) *timedOut = flag != 0;
}

void IRQContextFpgaHw::acknowledge(uint32_t irqs, nKXAPALS100::tStatus& status) {
  if (context_ == nullptr) {
    KXISL_TAKE(status, kIrqContextMissing);
    return;
  }
  if (status.isFatal()) return;
  KXISL_TAKE(status, KxFpgaDll_AcknowledgeIrqs(session_, irqs));
}

}  // namespace kxisl
