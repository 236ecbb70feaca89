/*
 * Wraps one session of a loaded library's reservation functions behind ReservationHALInterface.
 * The constructor checks that open and close are bound and opens the session into sessionHandle_.
 * The destructor closes it. Between the two, every operation first checks that its own entry is
 * bound, then calls it with the session handle ahead of the caller's arguments and hands the
 * returned code to checkCode. The proxy keeps no state beyond the handle and neither validates nor
 * copies arguments, so the rules on pointers and counts are the library's.
 */
#include "system/proxies/ReservationHALProxy.h"

#include "system/proxies/ProxyPattern.h"

// Sites name this class and the lines callers see in the error detail.
#define KXSYS_RESERVATION_NOT_BOUND(line) KXSYS_PROXY_SITE("ReservationHALProxy", line, kxapalerr_resourceNotFound)
#define KXSYS_RESERVATION_FAILED(line) KXSYS_PROXY_SITE("ReservationHALProxy", line, retCode.code)

namespace reservationhal {

// The table is borrowed: the proxy stores the pointer, never frees it and dereferences it again in
// the destructor, so the table must outlive the proxy and must not be null.
ReservationHALProxy::ReservationHALProxy(reservationhaldynlib::ReservationHALInterface* table,
                                         const char* resourceName, void* context)
    : bindingTable_(table) {
  // Only open and close are required here. Any other entry missing from the table fails later,
  // when its operation is called, through the not-bound site.
  kxsysproxy::requireBound(bindingTable_->has_reservation_open() && bindingTable_->has_reservation_close(),
                           KXSYS_RESERVATION_NOT_BOUND(15));
  // open writes the session into sessionHandle_. If checkCode rejects the code, the constructor
  // does not finish, so the destructor never runs and close is not called for a half-made proxy.
  kxsysproxy::checkCode(bindingTable_->reservation_open(resourceName, context, &sessionHandle_),
                        KXSYS_RESERVATION_FAILED(18));
}

// close needs no bound test because the constructor already required it, and its return code is
// dropped.
ReservationHALProxy::~ReservationHALProxy() { bindingTable_->reservation_close(sessionHandle_); }

// The descriptor buffer and its size pointer pass straight through. The proxy adds no length
// check, so their agreement is left to the library.
void ReservationHALProxy::findReservationPolicyIDDescriptor(uint32_t policyID, char* descriptor, uint64_t* descriptorSize) {
  kxsysproxy::requireBound(bindingTable_->has_reservation_findReservationPolicyIDDescriptor(), KXSYS_RESERVATION_NOT_BOUND(32));
  kxsysproxy::checkCode(bindingTable_->reservation_findReservationPolicyIDDescriptor(sessionHandle_, policyID, descriptor, descriptorSize), KXSYS_RESERVATION_FAILED(35));
}

void ReservationHALProxy::findReservationClientIDDescriptor(uint32_t clientID, char* descriptor, uint64_t* descriptorSize) {
  kxsysproxy::requireBound(bindingTable_->has_reservation_findReservationClientIDDescriptor(), KXSYS_RESERVATION_NOT_BOUND(42));
  kxsysproxy::checkCode(bindingTable_->reservation_findReservationClientIDDescriptor(sessionHandle_, clientID, descriptor, descriptorSize), KXSYS_RESERVATION_FAILED(45));
}

void ReservationHALProxy::findReservationPolicyID(const char* descriptor, uint64_t descriptorLength, uint32_t* policyIDPtr) {
  kxsysproxy::requireBound(bindingTable_->has_reservation_findReservationPolicyID(), KXSYS_RESERVATION_NOT_BOUND(52));
  kxsysproxy::checkCode(bindingTable_->reservation_findReservationPolicyID(sessionHandle_, descriptor, descriptorLength, policyIDPtr), KXSYS_RESERVATION_FAILED(55));
}

void ReservationHALProxy::findDeviceActivityContextID(const char* descriptor, uint64_t descriptorLength, uint32_t* contextIDPtr) {
  kxsysproxy::requireBound(bindingTable_->has_reservation_findDeviceActivityContextID(), KXSYS_RESERVATION_NOT_BOUND(62));
  kxsysproxy::checkCode(bindingTable_->reservation_findDeviceActivityContextID(sessionHandle_, descriptor, descriptorLength, contextIDPtr), KXSYS_RESERVATION_FAILED(65));
}

void ReservationHALProxy::getReservationClientID(uint32_t* clientID) {
  kxsysproxy::requireBound(bindingTable_->has_reservation_getReservationClientID(), KXSYS_RESERVATION_NOT_BOUND(72));
  kxsysproxy::checkCode(bindingTable_->reservation_getReservationClientID(sessionHandle_, clientID), KXSYS_RESERVATION_FAILED(75));
}

// The proxy keeps no count between this call and findReservableChildIDs. Any sizing of
// childIDsArray from numOfChildrenPtr is the caller's to do.
void ReservationHALProxy::getNumOfReservableChildIDs(uint32_t policyID, uint64_t* numOfChildrenPtr) {
  kxsysproxy::requireBound(bindingTable_->has_reservation_getNumOfReservableChildIDs(), KXSYS_RESERVATION_NOT_BOUND(82));
  kxsysproxy::checkCode(bindingTable_->reservation_getNumOfReservableChildIDs(sessionHandle_, policyID, numOfChildrenPtr), KXSYS_RESERVATION_FAILED(85));
}

void ReservationHALProxy::findReservableChildIDs(uint32_t policyID, uint64_t* numOfChildrenPtr, uint32_t* childIDsArray) {
  kxsysproxy::requireBound(bindingTable_->has_reservation_findReservableChildIDs(), KXSYS_RESERVATION_NOT_BOUND(92));
  kxsysproxy::checkCode(bindingTable_->reservation_findReservableChildIDs(sessionHandle_, policyID, numOfChildrenPtr, childIDsArray), KXSYS_RESERVATION_FAILED(95));
}

// count is passed as given and is not compared with the arrays here. Whatever the library writes
// to the out-pointers stays there even when checkCode then rejects the code.
void ReservationHALProxy::reserve(uint64_t count, const uint32_t* policyIDsArray, uint32_t* reservationDirtyArrayOut, uint64_t* reserveErrorInfoPtrOut) {
  kxsysproxy::requireBound(bindingTable_->has_reservation_reserve(), KXSYS_RESERVATION_NOT_BOUND(102));
  kxsysproxy::checkCode(bindingTable_->reservation_reserve(sessionHandle_, count, policyIDsArray, reservationDirtyArrayOut, reserveErrorInfoPtrOut), KXSYS_RESERVATION_FAILED(105));
}

void ReservationHALProxy::release(uint64_t count, const uint32_t* policyIDsArray) {
  kxsysproxy::requireBound(bindingTable_->has_reservation_release(), KXSYS_RESERVATION_NOT_BOUND(112));
  kxsysproxy::checkCode(bindingTable_->reservation_release(sessionHandle_, count, policyIDsArray), KXSYS_RESERVATION_FAILED(115));
}

void ReservationHALProxy::deferReleaseUntilIdle(uint32_t contextID, uint64_t count, const uint32_t* policyIDsArray) {
  kxsysproxy::requireBound(bindingTable_->has_reservation_deferReleaseUntilIdle(), KXSYS_RESERVATION_NOT_BOUND(121));
  kxsysproxy::checkCode(bindingTable_->reservation_deferReleaseUntilIdle(sessionHandle_, contextID, count, policyIDsArray), KXSYS_RESERVATION_FAILED(124));
}

void ReservationHALProxy::setReservationCache(uint64_t count, const uint32_t* policyIDsArray) {
  kxsysproxy::requireBound(bindingTable_->has_reservation_setReservationCache(), KXSYS_RESERVATION_NOT_BOUND(131));
  kxsysproxy::checkCode(bindingTable_->reservation_setReservationCache(sessionHandle_, count, policyIDsArray), KXSYS_RESERVATION_FAILED(134));
}

void ReservationHALProxy::reserveCache(uint32_t* isDirty, uint64_t* reserveErrorInfoPtrOut) {
  kxsysproxy::requireBound(bindingTable_->has_reservation_reserveCache(), KXSYS_RESERVATION_NOT_BOUND(141));
  kxsysproxy::checkCode(bindingTable_->reservation_reserveCache(sessionHandle_, isDirty, reserveErrorInfoPtrOut), KXSYS_RESERVATION_FAILED(144));
}

void ReservationHALProxy::releaseCache() {
  kxsysproxy::requireBound(bindingTable_->has_reservation_releaseCache(), KXSYS_RESERVATION_NOT_BOUND(151));
  kxsysproxy::checkCode(bindingTable_->reservation_releaseCache(sessionHandle_), KXSYS_RESERVATION_FAILED(154));
}

void ReservationHALProxy::deferReleaseCacheUntilIdle(uint32_t contextID) {
  kxsysproxy::requireBound(bindingTable_->has_reservation_deferReleaseCacheUntilIdle(), KXSYS_RESERVATION_NOT_BOUND(161));
  kxsysproxy::checkCode(bindingTable_->reservation_deferReleaseCacheUntilIdle(sessionHandle_, contextID), KXSYS_RESERVATION_FAILED(164));
}

void ReservationHALProxy::setIsListModeActive(bool active) {
  kxsysproxy::requireBound(bindingTable_->has_reservation_setIsListModeActive(), KXSYS_RESERVATION_NOT_BOUND(171));
  kxsysproxy::checkCode(bindingTable_->reservation_setIsListModeActive(sessionHandle_, active), KXSYS_RESERVATION_FAILED(174));
}

void ReservationHALProxy::releaseIdleResources() {
  kxsysproxy::requireBound(bindingTable_->has_reservation_releaseIdleResources(), KXSYS_RESERVATION_NOT_BOUND(181));
  kxsysproxy::checkCode(bindingTable_->reservation_releaseIdleResources(sessionHandle_), KXSYS_RESERVATION_FAILED(184));
}

}  // namespace reservationhal
