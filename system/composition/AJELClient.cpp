/*
 * Loads libkxajel.so, resolves its eight session-registration functions into an
 * AJELClientFunctions record, and forwards calls to them. The initializer owns the library handle
 * and a load status that every lookup writes into. The wrapper builds that initializer over its
 * own functions_ record. Each wrapper method first checks the caller's status and the load status
 * through ready, and then calls its entry only if the entry resolved. A failed load or lookup
 * turns later calls into skips that copy the load error into the caller's status.
 */
#include "system/composition/AJELClient.h"

#include "platform/base/DynLib.h"
#include "platform/error/Status.h"

namespace ajel_wrapper {

namespace {

template <class F>
void resolve(void* library, const char* name, F& entry, kxerr_Status& status) {
  // F is deduced from the member passed in, so each entry gets the exact pointer type that
  // AJELClientFunctions declares for it.
  entry = reinterpret_cast<F>(kxdynlib_getSymbol(library, name, status));
}

}  // namespace

AJELClientFunctionsInitializerImpl::AJELClientFunctionsInitializerImpl(AJELClientFunctions& f)
    : loadStatus_(kxerr::freshStatus()) {
  // A load failure is kept in loadStatus_ rather than thrown, and getStatus reports it on each
  // later call.
  library_ = kxdynlib_load("libkxajel.so", kxdynlib_defaultFlags, loadStatus_);
  // Each lookup does nothing once the status holds an error: after the first missing name
  // the rest stay unresolved.
  resolve(library_, "kxajel_registerSession", f.registerSession, loadStatus_);
  resolve(library_, "kxajel_registerSessionGetKey", f.registerSessionGetKey, loadStatus_);
  resolve(library_, "kxajel_unregisterSession", f.unregisterSession, loadStatus_);
  resolve(library_, "kxajel_getRefTimestamp", f.getRefTimestamp, loadStatus_);
  resolve(library_, "kxajel_registerRemoteSession", f.registerRemoteSession, loadStatus_);
  resolve(library_, "kxajel_unregisterRemoteSession", f.unregisterRemoteSession, loadStatus_);
  resolve(library_, "kxajel_getServerSessionFromRemoteClientSession",
          f.getServerSessionFromRemoteClientSession, loadStatus_);
  resolve(library_, "kxajel_getRemoteClientSessionFromServerSession",
          f.getRemoteClientSessionFromServerSession, loadStatus_);
}

AJELClientFunctionsInitializerImpl::~AJELClientFunctionsInitializerImpl() {
  // The status text is freed first; the unload is skipped when the load returned no handle.
  kxerr::releaseStatus(loadStatus_);
  // Unlike the HAL libraries, this one goes with its client.
  if (library_ != nullptr) kxdynlib_unload(library_);
}

bool AJELClientFunctionsInitializerImpl::getStatus(kxerr_Status* status) {
  // Only a zero code counts as ready, so a positive warning from loading also makes every call
  // skip.
  if (loadStatus_.code == 0) return true;
  // The code arrives even when the caller's status cannot take the text.
  if (!kxerr_copyStatus(status, &loadStatus_)) status->code = loadStatus_.code;
  return false;
}

AJELClientInterfaceWrapperImpl::AJELClientInterfaceWrapperImpl()
    : loader_(std::make_unique<AJELClientFunctionsInitializerImpl>(functions_)) {}

bool AJELClientInterfaceWrapperImpl::ready(kxerr_Status* status) {
  // An error the caller already carries stops the call before the load status is read, so that
  // error is not overwritten.
  if (status->code < 0) return false;
  return loader_->getStatus(status);
}

void AJELClientInterfaceWrapperImpl::registerSession(uint32_t a, uint32_t b, uint32_t c, uintptr_t d,
                                                     uintptr_t e, uintptr_t f, kxerr_Status* status) {
  // With a clean load status but a null entry, the call is skipped and status is left as the
  // caller passed it.
  if (ready(status) && functions_.registerSession != nullptr)
    functions_.registerSession(a, b, c, d, e, f, status);
}

uintptr_t AJELClientInterfaceWrapperImpl::registerSessionGetKey(uint32_t a, uint32_t b, uintptr_t c,
                                                                uintptr_t d, uintptr_t e,
                                                                kxerr_Status* status) {
  // Returns 0 whenever the call is skipped, so a 0 result alone does not show whether the function
  // ran.
  if (!ready(status) || functions_.registerSessionGetKey == nullptr) return 0;
  return functions_.registerSessionGetKey(a, b, c, d, e, status);
}

void AJELClientInterfaceWrapperImpl::unregisterSession(uint32_t session, kxerr_Status* status) {
  if (ready(status) && functions_.unregisterSession != nullptr) functions_.unregisterSession(session, status);
}

uintptr_t AJELClientInterfaceWrapperImpl::getRefTimestamp(uint32_t a, uint32_t b, uintptr_t c, uintptr_t d,
                                                          kxerr_Status* status) {
  // Same skip rule as registerSessionGetKey: 0 when either guard fails.
  if (!ready(status) || functions_.getRefTimestamp == nullptr) return 0;
  return functions_.getRefTimestamp(a, b, c, d, status);
}

void AJELClientInterfaceWrapperImpl::registerRemoteSession(uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                                                           uintptr_t e, uintptr_t f, kxerr_Status* status) {
  if (ready(status) && functions_.registerRemoteSession != nullptr)
    functions_.registerRemoteSession(a, b, c, d, e, f, status);
}

void AJELClientInterfaceWrapperImpl::unregisterRemoteSession(uint32_t session, kxerr_Status* status) {
  if (ready(status) && functions_.unregisterRemoteSession != nullptr)
    functions_.unregisterRemoteSession(session, status);
}

void AJELClientInterfaceWrapperImpl::getServerSessionFromRemoteClientSession(uint32_t session, uintptr_t out,
                                                                             kxerr_Status* status) {
  // out is an address passed on unchanged as an integer; it is not touched when the call is
  // skipped.
  if (ready(status) && functions_.getServerSessionFromRemoteClientSession != nullptr)
    functions_.getServerSessionFromRemoteClientSession(session, out, status);
}

void AJELClientInterfaceWrapperImpl::getRemoteClientSessionFromServerSession(uint32_t session, uintptr_t out,
                                                                             kxerr_Status* status) {
  if (ready(status) && functions_.getRemoteClientSessionFromServerSession != nullptr)
    functions_.getRemoteClientSessionFromServerSession(session, out, status);
}

}  // namespace ajel_wrapper
