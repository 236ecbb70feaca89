#include "module/reservation/ReservationSession.h"

#include <cstring>
#include <utility>

#include "families/ErrorSite.h"
#include "module/ModuleCodes.h"
#include "platform/error/Exception.h"

namespace reservationhal {

namespace {

// One driver call under a fresh platform status: a negative code is thrown when the call
// returns, unless another exception is already on its way.
template <class Call>
void driverCall(Call&& call) {
  kxerr::ApalStatusThrower status;
  call(status);
}

constexpr bool fits32(uint64_t value) { return value <= UINT32_MAX; }

// The driver fills the caller's array through its address, within the capacity it is given,
// and reports how many elements it has: the session copies nothing, so a count above the
// capacity is handed back as it is for the caller to compare (a size query needs exactly
// that). It is written only after success.
template <class Call>
void readCounted(uint64_t* countPtr, Call&& call) {
  if (countPtr == nullptr) KXHAL_RAISE(kxmxl::kErrorNULLPtrForC_Api);
  if (!fits32(*countPtr)) KXHAL_RAISE(kxapalerr_softwareFaultAPALInternalUseOnly);
  uint32_t count = static_cast<uint32_t>(*countPtr);
  driverCall([&](nKXAPALS100::tStatus& s) { call(count, s); });
  *countPtr = count;
}

// A value the driver itself answers into the caller's out parameter: handed back whenever
// the call reached the driver, also with an error code, and before that error is thrown
// (callers read it to learn why). When the call never got there it keeps its value.
template <class T, class Call>
void driverCallAnswering(T* out, Call&& call) {
  T value = *out;
  kxerr::ApalStatusThrower status;
  call(value, status);
  *out = value;
}

}  // namespace

ReservationSession::ReservationSession(std::shared_ptr<vrkhal::iInterfaceProxy_reservation>&& proxy,
                                       const char* descriptor, uint32_t clientID)
    : proxy_(std::move(proxy)), clientID_(clientID) {
  const size_t length = descriptor == nullptr ? 0 : strnlen(descriptor, kMaxDescriptorLength + 1);
  if (length > kMaxDescriptorLength) KXHAL_RAISE(kxapalerr_invalidParameter);
  if (!proxy_) KXHAL_RAISE(kxapalerr_invalidParameter);
  const uint32_t length32 = static_cast<uint32_t>(length);
  if (clientID_ != 0) {
    // Both modules of a system reserve under the client the first one registered.
    driverCall([&](nKXAPALS100::tStatus& s) {
      proxy_->reservation_registerExistingClient(descriptor, length32, clientID_, s);
    });
    return;
  }
  uint32_t assigned = 0;
  driverCall([&](nKXAPALS100::tStatus& s) {
    proxy_->reservation_registerClient(descriptor, length32, s);
    proxy_->reservation_getReservationClientID(assigned, s);
  });
  clientID_ = assigned;
}

ReservationSession::~ReservationSession() = default;

void ReservationSession::findReservationPolicyIDDescriptor(uint32_t policyID, char* descriptor,
                                                           uint64_t* descriptorSize) {
  readCounted(descriptorSize, [&](uint32_t& size, nKXAPALS100::tStatus& s) {
    proxy_->reservation_findReservationPolicyIDDescriptor(policyID, descriptor, size, s);
  });
}

void ReservationSession::findReservationClientIDDescriptor(uint32_t clientID, char* descriptor,
                                                           uint64_t* descriptorSize) {
  readCounted(descriptorSize, [&](uint32_t& size, nKXAPALS100::tStatus& s) {
    proxy_->reservation_findReservationClientIDDescriptor(clientID, descriptor, size, s);
  });
}

void ReservationSession::findReservationPolicyID(const char* descriptor, uint64_t descriptorLength,
                                                 uint32_t* policyIDPtr) {
  if (policyIDPtr == nullptr) KXHAL_RAISE(kxmxl::kErrorNULLPtrForC_Api);
  if (!fits32(descriptorLength)) KXHAL_RAISE(kxapalerr_softwareFaultAPALInternalUseOnly);
  driverCallAnswering(policyIDPtr, [&](uint32_t& policyID, nKXAPALS100::tStatus& s) {
    proxy_->reservation_findReservationPolicyID(descriptor, static_cast<uint32_t>(descriptorLength), policyID, s);
  });
}

void ReservationSession::findDeviceActivityContextID(const char* descriptor, uint64_t descriptorLength,
                                                     uint32_t* contextIDPtr) {
  if (contextIDPtr == nullptr) KXHAL_RAISE(kxmxl::kErrorNULLPtrForC_Api);
  if (!fits32(descriptorLength)) KXHAL_RAISE(kxapalerr_softwareFaultAPALInternalUseOnly);
  driverCallAnswering(contextIDPtr, [&](uint32_t& contextID, nKXAPALS100::tStatus& s) {
    proxy_->reservation_findDeviceActivityContextID(descriptor, static_cast<uint32_t>(descriptorLength), contextID,
                                                    s);
  });
}

// The driver is asked, not the session's field: it knows the client this file reserves under.
void ReservationSession::getReservationClientID(uint32_t* clientID) {
  if (clientID == nullptr) KXHAL_RAISE(kxmxl::kErrorNULLPtrForC_Api);
  driverCallAnswering(clientID, [&](uint32_t& id, nKXAPALS100::tStatus& s) {
    proxy_->reservation_getReservationClientID(id, s);
  });
}

void ReservationSession::getNumOfReservableChildIDs(uint32_t policyID, uint64_t* numOfChildrenPtr) {
  if (numOfChildrenPtr == nullptr) KXHAL_RAISE(kxmxl::kErrorNULLPtrForC_Api);
  uint32_t count = 0;
  driverCall([&](nKXAPALS100::tStatus& s) { proxy_->reservation_getNumOfReservableChildIDs(policyID, count, s); });
  *numOfChildrenPtr = count;
}

void ReservationSession::findReservableChildIDs(uint32_t policyID, uint64_t* numOfChildrenPtr,
                                                uint32_t* childIDsArray) {
  readCounted(numOfChildrenPtr, [&](uint32_t& count, nKXAPALS100::tStatus& s) {
    proxy_->reservation_findReservableChildIDs(policyID, count, childIDsArray, s);
  });
}

void ReservationSession::reserve(uint64_t count, const uint32_t* policyIDsArray, uint32_t* reservationDirtyArrayOut,
                                 uint64_t* reserveErrorInfoPtrOut) {
  if (reserveErrorInfoPtrOut == nullptr) KXHAL_RAISE(kxmxl::kErrorNULLPtrForC_Api);
  if (!fits32(count)) KXHAL_RAISE(kxapalerr_softwareFaultAPALInternalUseOnly);
  // The error information matters most when the reservation fails: it names the policy and
  // its holder.
  driverCallAnswering(reserveErrorInfoPtrOut, [&](uint64_t& errorInfo, nKXAPALS100::tStatus& s) {
    proxy_->reservation_reserve(static_cast<uint32_t>(count), policyIDsArray, reservationDirtyArrayOut, errorInfo,
                                s);
  });
}

void ReservationSession::release(uint64_t count, const uint32_t* policyIDsArray) {
  if (!fits32(count)) KXHAL_RAISE(kxapalerr_softwareFaultAPALInternalUseOnly);
  driverCall([&](nKXAPALS100::tStatus& s) {
    proxy_->reservation_release(static_cast<uint32_t>(count), policyIDsArray, s);
  });
}

void ReservationSession::deferReleaseUntilIdle(uint32_t contextID, uint64_t count, const uint32_t* policyIDsArray) {
  if (!fits32(count)) KXHAL_RAISE(kxapalerr_softwareFaultAPALInternalUseOnly);
  driverCall([&](nKXAPALS100::tStatus& s) {
    proxy_->reservation_deferReleaseUntilIdle(contextID, static_cast<uint32_t>(count), policyIDsArray, s);
  });
}

void ReservationSession::setReservationCache(uint64_t count, const uint32_t* policyIDsArray) {
  if (!fits32(count)) KXHAL_RAISE(kxapalerr_softwareFaultAPALInternalUseOnly);
  driverCall([&](nKXAPALS100::tStatus& s) {
    proxy_->reservation_setReservationCache(static_cast<uint32_t>(count), policyIDsArray, s);
  });
}

void ReservationSession::reserveCache(uint32_t* isDirty, uint64_t* reserveErrorInfoPtrOut) {
  if (reserveErrorInfoPtrOut == nullptr) KXHAL_RAISE(kxmxl::kErrorNULLPtrForC_Api);
  if (isDirty == nullptr) KXHAL_RAISE(kxmxl::kErrorNULLPtrForC_Api);
  // As with reserve, both results are handed back before a failure is thrown.
  uint32_t dirty = *isDirty;
  uint64_t errorInfo = *reserveErrorInfoPtrOut;
  kxerr::ApalStatusThrower status;
  proxy_->reservation_reserveCache(dirty, errorInfo, status);
  *isDirty = dirty;
  *reserveErrorInfoPtrOut = errorInfo;
}

void ReservationSession::releaseCache() {
  driverCall([&](nKXAPALS100::tStatus& s) { proxy_->reservation_releaseCache(s); });
}

void ReservationSession::deferReleaseCacheUntilIdle(uint32_t contextID) {
  driverCall([&](nKXAPALS100::tStatus& s) { proxy_->reservation_deferReleaseCacheUntilIdle(contextID, s); });
}

void ReservationSession::setIsListModeActive(bool active) {
  driverCall([&](nKXAPALS100::tStatus& s) { proxy_->reservation_setIsListModeActive(active ? 1 : 0, s); });
}

void ReservationSession::releaseIdleResources() {
  driverCall([&](nKXAPALS100::tStatus& s) { proxy_->reservation_releaseIdleResources(s); });
}

}  // namespace reservationhal
