/*
 * Wraps the fetch library, whose entry points report through a kxerr_Status out parameter rather
 * than a return code. Each call starts from freshStatus, lets the library fill it in, then passes
 * it to checkStatusUnlessUnwinding. If the open fails while an exception is already propagating,
 * the proxy is still constructed, with failedOpen_ set. requireSession, the first step of every
 * method, then throws that code, and the destructor skips closing.
 */
#include "system/proxies/FetchHALProxy.h"

#include <new>

#include "system/proxies/ProxyPattern.h"

#define KXSYS_FETCH_NOT_BOUND() KXSYS_PROXY_SITE("FetchHALProxy", __LINE__, kxapalerr_resourceNotFound)

namespace fetchhal {

FetchHALProxy::FetchHALProxy(fetchhaldynlib::FetchHALInterface* table, const char* resourceName,
                             void* context)
    : bindingTable_(table) {
  kxsysproxy::requireBound(bindingTable_->has_fetchHal_open() && bindingTable_->has_fetchHal_close(),
                           KXSYS_FETCH_NOT_BOUND());
  kxerr_Status status = kxsysproxy::freshStatus();
  bindingTable_->fetchHal_open(resourceName, context, &sessionHandle_, &status);
  // std::uncaught_exceptions is nonzero only while an exception is propagating, for example when
  // the proxy is built inside a destructor during unwinding. Only that case is recorded.
  if (status.code < 0 && std::uncaught_exceptions() != 0) {
    // Whatever the library left in the handle is no session of ours.
    failedOpen_ = status.code;
    sessionHandle_ = nullptr;
  }
  kxsysproxy::checkStatusUnlessUnwinding(status);
}

FetchHALProxy::~FetchHALProxy() {
  // A recorded failed open means there is no session, so close is skipped.
  if (failedOpen_ == 0) bindingTable_->fetchHal_close(sessionHandle_);
}

void FetchHALProxy::requireSession() const {
  if (failedOpen_ != 0)
    kxerr::throwAtSite(failedOpen_, KXSYS_PROXY_SITE("FetchHALProxy", __LINE__, fetchHal_open));
}

std::vector<uint64_t> FetchHALProxy::fetchU64(uint64_t numberOfSamples, uint32_t value) {
  requireSession();
  kxsysproxy::requireBound(bindingTable_->has_fetchHal_fetchU64(), KXSYS_FETCH_NOT_BOUND());
  // Zero-filled first: the library does not say how many it wrote. A count whose size cannot
  // be told fails here, before the library is asked.
  if (numberOfSamples > std::vector<uint64_t>().max_size()) throw std::bad_alloc();
  std::vector<uint64_t> samples(static_cast<size_t>(numberOfSamples));
  kxerr_Status status = kxsysproxy::freshStatus();
  // An empty vector passes null rather than data(). For example, numberOfSamples 0 gives a null
  // buffer and a count of 0.
  bindingTable_->fetchHal_fetchU64(sessionHandle_, numberOfSamples, value,
                                   samples.empty() ? nullptr : samples.data(), &status);
  kxsysproxy::checkStatusUnlessUnwinding(status);
  return samples;
}

uint64_t FetchHALProxy::getAvailableSamples() {
  requireSession();
  kxsysproxy::requireBound(bindingTable_->has_fetchHal_getAvailableSamples(), KXSYS_FETCH_NOT_BOUND());
  // 0 when the library stores nothing, also after an error dropped while unwinding.
  uint64_t available = 0;
  kxerr_Status status = kxsysproxy::freshStatus();
  bindingTable_->fetchHal_getAvailableSamples(sessionHandle_, &available, &status);
  kxsysproxy::checkStatusUnlessUnwinding(status);
  return available;
}

void FetchHALProxy::configureFifoDepth(uint64_t depth) {
  requireSession();
  kxsysproxy::requireBound(bindingTable_->has_fetchHal_configureFifoDepth(), KXSYS_FETCH_NOT_BOUND());
  kxerr_Status status = kxsysproxy::freshStatus();
  bindingTable_->fetchHal_configureFifoDepth(sessionHandle_, depth, &status);
  kxsysproxy::checkStatusUnlessUnwinding(status);
}

void FetchHALProxy::resetFifo() {
  requireSession();
  kxsysproxy::requireBound(bindingTable_->has_fetchHal_resetFifo(), KXSYS_FETCH_NOT_BOUND());
  // The only call made without a status, so nothing is checked after it returns.
  bindingTable_->fetchHal_resetFifo(sessionHandle_);
}

}  // namespace fetchhal
