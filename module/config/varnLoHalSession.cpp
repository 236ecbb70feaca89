/*
 * Each LO block operation makes one call of the matching varnLo_ method on the driver proxy, with
 * a kxerr::ApalStatusThrower as the status, so a failing status surfaces as an exception. The
 * session keeps a raw pointer for the calls and a shared reference that keeps the proxy alive
 * while the session exists.
 */
#include "module/config/varnLoHalSession.h"

#include <utility>

#include "platform/error/Exception.h"

namespace varnLo {

// lo_ is declared before owner_, so it reads the pointer before the move empties proxy; if the two
// fields were swapped, lo_ would be null.
varnLoHalSession::varnLoHalSession(std::shared_ptr<vrkhal::iInterfaceProxy_varnLo>&& proxy)
    : lo_(proxy.get()), owner_(std::move(proxy)) {}

varnLoHalSession::~varnLoHalSession() = default;

void varnLoHalSession::sendMessage(uint64_t a, uint32_t b, uint32_t c, uint32_t d) {
  kxerr::ApalStatusThrower status;
  lo_->varnLo_sendMessage(a, b, c, d, status);
}

void varnLoHalSession::deploy(uint64_t a) {
  kxerr::ApalStatusThrower status;
  lo_->varnLo_deploy(a, status);
}

void varnLoHalSession::checkStatus(uint64_t a, uint32_t b, uint64_t c, uint32_t d, uint32_t e) {
  kxerr::ApalStatusThrower status;
  lo_->varnLo_checkStatus(a, b, c, d, e, status);
}

void varnLoHalSession::checkStatusWithContext(uint64_t a, uint32_t b, uint64_t c, uint32_t d, uint64_t e,
                                              uint32_t f, uint32_t g) {
  kxerr::ApalStatusThrower status;
  lo_->varnLo_checkStatusWithContext(a, b, c, d, e, f, g, status);
}

uint8_t varnLoHalSession::waitUntilSettled(uint64_t a, uint32_t b, uint32_t c) {
  uint8_t settled = 0;
  {
    // A failing status throws here, so the result of a failed call never reaches the caller.
    kxerr::ApalStatusThrower status;
    settled = lo_->varnLo_waitUntilSettled(a, b, c, status);
  }
  return settled;
}

}  // namespace varnLo
