// The reservation_ family: the wrappers check only the handle and hand every other argument,
// NULL included, to the interface operation, which checks it and writes its results
// straight into the caller's memory.
#include "families/ErrorHandling.h"
#include "families/reservation/ReservationHooks.h"
#include "reservation.h"

using kxhalutil::returnCode;
using reservationhal::sessionFromHandle;

extern "C" {

// Unlike the other families' opens, a value already in *sessionOut is overwritten.
int32_t reservation_open(const char* resource, void* context, void** sessionOut) {
  // This open checks its own arguments inside returnCode instead of going through openFamily, so a
  // refusal comes back as this call's status.
  return returnCode([&] {
    // resource is tested for NULL before resource[0] is read, so a NULL resource is refused rather
    // than dereferenced, and an empty one is refused too. context is never checked.
    if (sessionOut == nullptr || resource == nullptr || resource[0] == '\0') {
      kxhalutil::invalidParameter(KXHAL_SITE(kxapalerr_invalidParameter));
    }
    *sessionOut = reservationhal::openSession(resource, context);
  });
}

void reservation_close(void* session) {
  // close returns nothing, so the caller gets no status back from closeSession.
  kxhalutil::closing([&] { reservationhal::closeSession(session); });
}

int32_t reservation_findReservationPolicyIDDescriptor(void* session, uint32_t policyID, char* descriptorCStr,
                                                      uint64_t* descriptorSizePtr) {
  return returnCode([&] {
    sessionFromHandle(session).findReservationPolicyIDDescriptor(policyID, descriptorCStr, descriptorSizePtr);
  });
}

int32_t reservation_findReservationClientIDDescriptor(void* session, uint32_t clientID, char* descriptorCStr,
                                                      uint64_t* descriptorSizePtr) {
  return returnCode([&] {
    sessionFromHandle(session).findReservationClientIDDescriptor(clientID, descriptorCStr, descriptorSizePtr);
  });
}

int32_t reservation_findReservationPolicyID(void* session, const char* descriptorCStr, uint64_t descriptorSize,
                                            uint32_t* policyIDPtr) {
  // The descriptor goes in as text plus a length by value, the reverse of the two find…Descriptor
  // calls, and the ID comes back through policyIDPtr.
  return returnCode(
      [&] { sessionFromHandle(session).findReservationPolicyID(descriptorCStr, descriptorSize, policyIDPtr); });
}

int32_t reservation_findDeviceActivityContextID(void* session, const char* descriptorCStr, uint64_t descriptorSize,
                                                uint32_t* contextIDPtr) {
  return returnCode([&] {
    // Same lookup shape as findReservationPolicyID. It yields a uint32 context ID of the kind
    // deferReleaseUntilIdle and deferReleaseCacheUntilIdle take.
    sessionFromHandle(session).findDeviceActivityContextID(descriptorCStr, descriptorSize, contextIDPtr);
  });
}

int32_t reservation_getReservationClientID(void* session, uint32_t* clientID) {
  return returnCode([&] { sessionFromHandle(session).getReservationClientID(clientID); });
}

int32_t reservation_getNumOfReservableChildIDs(void* session, uint32_t policyID, uint64_t* numOfChildrenPtr) {
  // The count written here can serve as the capacity that findReservableChildIDs expects in
  // *numOfChildrenPtr.
  return returnCode([&] { sessionFromHandle(session).getNumOfReservableChildIDs(policyID, numOfChildrenPtr); });
}

int32_t reservation_findReservableChildIDs(void* session, uint32_t policyID, uint64_t* numOfChildrenPtr,
                                           uint32_t* childIDsArray) {
  return returnCode(
      [&] { sessionFromHandle(session).findReservableChildIDs(policyID, numOfChildrenPtr, childIDsArray); });
}

int32_t reservation_reserve(void* session, uint64_t numOfPolicyIDs, const uint32_t* policyIDsArray,
                            uint32_t* reservationDirtyArrayOut, uint64_t* reserveErrorInfoPtrOut) {
  return returnCode([&] {
    // numOfPolicyIDs is the element count of policyIDsArray. Both output pointers go on unchecked
    // and are filled by the implementation.
    sessionFromHandle(session).reserve(numOfPolicyIDs, policyIDsArray, reservationDirtyArrayOut,
                                       reserveErrorInfoPtrOut);
  });
}

int32_t reservation_release(void* session, uint64_t numOfPolicyIDs, const uint32_t* policyIDsArray) {
  // release takes only the count and the IDs, and no output reports what was actually held.
  return returnCode([&] { sessionFromHandle(session).release(numOfPolicyIDs, policyIDsArray); });
}

int32_t reservation_deferReleaseUntilIdle(void* session, uint32_t contextID, uint64_t numOfPolicyIDs,
                                          const uint32_t* policyIDsArray) {
  return returnCode(
      [&] { sessionFromHandle(session).deferReleaseUntilIdle(contextID, numOfPolicyIDs, policyIDsArray); });
}

int32_t reservation_setReservationCache(void* session, uint64_t numOfPolicyIDs, const uint32_t* policyIDsArray) {
  // reserveCache, releaseCache and deferReleaseCacheUntilIdle take no policy IDs, so what they act
  // on comes from session state such as this call sets.
  return returnCode([&] { sessionFromHandle(session).setReservationCache(numOfPolicyIDs, policyIDsArray); });
}

int32_t reservation_reserveCache(void* session, uint32_t* isDirty, uint64_t* reserveErrorInfoPtrOut) {
  // isDirty is a single value here, where reserve fills an array.
  return returnCode([&] { sessionFromHandle(session).reserveCache(isDirty, reserveErrorInfoPtrOut); });
}

int32_t reservation_releaseCache(void* session) {
  return returnCode([&] { sessionFromHandle(session).releaseCache(); });
}

int32_t reservation_deferReleaseCacheUntilIdle(void* session, uint32_t contextID) {
  return returnCode([&] { sessionFromHandle(session).deferReleaseCacheUntilIdle(contextID); });
}

int32_t reservation_setIsListModeActive(void* session, bool isListModeActive) {
  // The interface takes a bool, so unlike LOConfigV1's enable it is passed without narrowing.
  return returnCode([&] { sessionFromHandle(session).setIsListModeActive(isListModeActive); });
}

int32_t reservation_releaseIdleResources(void* session) {
  return returnCode([&] { sessionFromHandle(session).releaseIdleResources(); });
}

}  // extern "C"
