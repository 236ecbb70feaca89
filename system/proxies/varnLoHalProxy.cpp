/*
 * Binds the LO functions by symbol name from a loaded library, opens a session and forwards each
 * operation with the session handle and a fresh status. Only the open and close lookups are
 * checked, so the other five may stay unbound until called. When open fails while another
 * exception is unwinding, its code is kept in failedOpen_ instead of being thrown, and every later
 * operation throws that code first.
 */
#include "system/proxies/varnLoHalProxy.h"

#include <exception>

#include "platform/base/DynLib.h"
#include "system/proxies/ProxyPattern.h"

#define KXSYS_VARNLO_NOT_BOUND(line) KXSYS_PROXY_SITE("varnLoHalProxy", line, kxapalerr_resourceNotFound)

namespace varnLo {

namespace {

// Nonzero while an exception is propagating, for example when the proxy is built inside a
// destructor that runs during unwinding.
bool unwinding() { return std::uncaught_exceptions() != 0; }

template <class F>
void lookUp(void* library, const char* name, F& function, kxerr_Status& status) {
  // The symbol's address is cast to the exact pointer type of the field, deduced as F.
  function = reinterpret_cast<F>(kxdynlib_getSymbol(library, name, status));
}

[[noreturn]] void raiseFailedOpen(int32_t code) {
  kxerr::throwAtSite(code, KXSYS_PROXY_SITE("varnLoHalProxy", 60, varnLo_open));
}

}  // namespace

varnLoHalProxy::varnLoHalProxy(void* library, const char* resourceName, void* context) {
  kxerr_Status openLookup = kxsysproxy::freshStatus();
  lookUp(library, "varnLo_open", open_, openLookup);
  kxsysproxy::checkStatusUnlessUnwinding(openLookup);
  kxerr_Status closeLookup = kxsysproxy::freshStatus();
  lookUp(library, "varnLo_close", close_, closeLookup);
  kxsysproxy::checkStatusUnlessUnwinding(closeLookup);

  // Every operation is looked for; a missing one fails only when it is called.
  kxerr_Status lookups = kxsysproxy::freshStatus();
  // Releases the previous lookup's status before making a new one, so only one is held at a time.
  // None of these five lookup results is ever checked.
  auto clearThen = [&](const char* name, auto& function) {
    kxerr::releaseStatus(lookups);
    lookups = kxsysproxy::freshStatus();
    lookUp(library, name, function, lookups);
  };
  clearThen("varnLo_sendMessage", sendMessage_);
  clearThen("varnLo_deploy", deploy_);
  clearThen("varnLo_checkStatus", checkStatus_);
  clearThen("varnLo_checkStatusWithContext", checkStatusWithContext_);
  clearThen("varnLo_waitUntilSettled", waitUntilSettled_);
  kxerr::releaseStatus(lookups);

  // Open is called through the pointer next and close by the destructor unguarded, so both must be
  // set.
  kxsysproxy::requireBound(open_ != nullptr && close_ != nullptr, KXSYS_VARNLO_NOT_BOUND(55));
  kxerr_Status status = kxsysproxy::freshStatus();
  sessionHandle_ = open_(resourceName, context, &status);
  // Only a negative code counts as failure, and it is kept only while unwinding; the handle is
  // cleared so nothing uses what open wrote. Otherwise the next line throws, and since the object
  // is then never built, no close runs.
  if (status.code < 0 && unwinding()) {
    failedOpen_ = status.code;
    sessionHandle_ = nullptr;
  }
  kxsysproxy::checkStatusUnlessUnwinding(status);
}

varnLoHalProxy::~varnLoHalProxy() {
  if (failedOpen_ == 0) close_(sessionHandle_);
}

void varnLoHalProxy::sendMessage(uint64_t a, uint32_t b, uint32_t c, uint32_t d) {
  // Checked first, so an operation on a proxy whose open failed throws the open's code rather than
  // calling with a null handle.
  if (failedOpen_ != 0) raiseFailedOpen(failedOpen_);
  kxsysproxy::requireBound(sendMessage_ != nullptr, KXSYS_VARNLO_NOT_BOUND(73));
  kxerr_Status status = kxsysproxy::freshStatus();
  sendMessage_(sessionHandle_, a, b, c, d, &status);
  kxsysproxy::checkStatusUnlessUnwinding(status);
}

void varnLoHalProxy::deploy(uint64_t a) {
  if (failedOpen_ != 0) raiseFailedOpen(failedOpen_);
  kxsysproxy::requireBound(deploy_ != nullptr, KXSYS_VARNLO_NOT_BOUND(86));
  kxerr_Status status = kxsysproxy::freshStatus();
  deploy_(sessionHandle_, a, &status);
  kxsysproxy::checkStatusUnlessUnwinding(status);
}

void varnLoHalProxy::checkStatus(uint64_t a, uint32_t b, uint64_t c, uint32_t d, uint32_t e) {
  if (failedOpen_ != 0) raiseFailedOpen(failedOpen_);
  kxsysproxy::requireBound(checkStatus_ != nullptr, KXSYS_VARNLO_NOT_BOUND(99));
  kxerr_Status status = kxsysproxy::freshStatus();
  checkStatus_(sessionHandle_, a, b, c, d, e, &status);
  kxsysproxy::checkStatusUnlessUnwinding(status);
}

void varnLoHalProxy::checkStatusWithContext(uint64_t a, uint32_t b, uint64_t c, uint32_t d, uint64_t e, uint32_t f,
                                            uint32_t g) {
  if (failedOpen_ != 0) raiseFailedOpen(failedOpen_);
  kxsysproxy::requireBound(checkStatusWithContext_ != nullptr, KXSYS_VARNLO_NOT_BOUND(113));
  kxerr_Status status = kxsysproxy::freshStatus();
  checkStatusWithContext_(sessionHandle_, a, b, c, d, e, f, g, &status);
  kxsysproxy::checkStatusUnlessUnwinding(status);
}

uint8_t varnLoHalProxy::waitUntilSettled(uint64_t a, uint32_t b, uint32_t c) {
  if (failedOpen_ != 0) raiseFailedOpen(failedOpen_);
  kxsysproxy::requireBound(waitUntilSettled_ != nullptr, KXSYS_VARNLO_NOT_BOUND(126));
  kxerr_Status status = kxsysproxy::freshStatus();
  const uint8_t settled = waitUntilSettled_(sessionHandle_, a, b, c, &status);
  kxsysproxy::checkStatusUnlessUnwinding(status);
  return settled;
}

}  // namespace varnLo
