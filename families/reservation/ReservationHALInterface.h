// Reservation of the module's shared hardware, as the exported reservation_ family sees
// it. Every implementation (the module session, the system HAL's sessions, proxies and null
// objects) keeps this slot order. Operations report failure by throwing kxerr::Exception.
#pragma once

#include <cstdint>

namespace reservationhal {

class ReservationHALInterface {
 public:
  virtual ~ReservationHALInterface() = default;

  // descriptorSize: the buffer's capacity in, the size the driver reports out.
  virtual void findReservationPolicyIDDescriptor(uint32_t policyID, char* descriptor, uint64_t* descriptorSize) = 0;
  virtual void findReservationClientIDDescriptor(uint32_t clientID, char* descriptor, uint64_t* descriptorSize) = 0;
  virtual void findReservationPolicyID(const char* descriptor, uint64_t descriptorLength, uint32_t* policyIDPtr) = 0;
  virtual void findDeviceActivityContextID(const char* descriptor, uint64_t descriptorLength,
                                           uint32_t* contextIDPtr) = 0;
  virtual void getReservationClientID(uint32_t* clientID) = 0;
  virtual void getNumOfReservableChildIDs(uint32_t policyID, uint64_t* numOfChildrenPtr) = 0;
  // numOfChildrenPtr: the array's capacity in elements in, the driver's count out.
  virtual void findReservableChildIDs(uint32_t policyID, uint64_t* numOfChildrenPtr, uint32_t* childIDsArray) = 0;
  virtual void reserve(uint64_t count, const uint32_t* policyIDsArray, uint32_t* reservationDirtyArrayOut,
                       uint64_t* reserveErrorInfoPtrOut) = 0;
  virtual void release(uint64_t count, const uint32_t* policyIDsArray) = 0;
  virtual void deferReleaseUntilIdle(uint32_t contextID, uint64_t count, const uint32_t* policyIDsArray) = 0;
  virtual void setReservationCache(uint64_t count, const uint32_t* policyIDsArray) = 0;
  virtual void reserveCache(uint32_t* isDirty, uint64_t* reserveErrorInfoPtrOut) = 0;
  virtual void releaseCache() = 0;
  virtual void deferReleaseCacheUntilIdle(uint32_t contextID) = 0;
  virtual void setIsListModeActive(bool active) = 0;
  virtual void releaseIdleResources() = 0;
};

}  // namespace reservationhal
