// Reservation across both modules: the baseband member (left) and the LO/IF member (right),
// one set of composite IDs for the caller.
#pragma once

#include <cstdint>

#include "families/reservation/ReservationHALInterface.h"

namespace reservationhal {

class CompositeReservationSession : public ReservationHALInterface {
 public:
  // Neither member is owned; the client ID is the baseband module's.
  CompositeReservationSession(ReservationHALInterface* left, ReservationHALInterface* right,
                              uint32_t reservationClientID);

  void findReservationPolicyIDDescriptor(uint32_t policyID, char* descriptor, uint64_t* descriptorSize) override;
  void findReservationClientIDDescriptor(uint32_t clientID, char* descriptor, uint64_t* descriptorSize) override;
  void findReservationPolicyID(const char* descriptor, uint64_t descriptorLength, uint32_t* policyIDPtr) override;
  void findDeviceActivityContextID(const char* descriptor, uint64_t descriptorLength,
                                   uint32_t* contextIDPtr) override;
  void getReservationClientID(uint32_t* clientID) override;
  void getNumOfReservableChildIDs(uint32_t policyID, uint64_t* numOfChildrenPtr) override;
  void findReservableChildIDs(uint32_t policyID, uint64_t* numOfChildrenPtr, uint32_t* childIDsArray) override;
  void reserve(uint64_t count, const uint32_t* policyIDsArray, uint32_t* reservationDirtyArrayOut,
               uint64_t* reserveErrorInfoPtrOut) override;
  void release(uint64_t count, const uint32_t* policyIDsArray) override;
  void deferReleaseUntilIdle(uint32_t contextID, uint64_t count, const uint32_t* policyIDsArray) override;
  void setReservationCache(uint64_t count, const uint32_t* policyIDsArray) override;
  void reserveCache(uint32_t* isDirty, uint64_t* reserveErrorInfoPtrOut) override;
  void releaseCache() override;
  void deferReleaseCacheUntilIdle(uint32_t contextID) override;
  void setIsListModeActive(bool active) override;
  void releaseIdleResources() override;

 private:
  ReservationHALInterface* left_;
  ReservationHALInterface* right_;
  uint32_t reservationClientID_;
};

}  // namespace reservationhal
