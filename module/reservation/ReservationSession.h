// The module's reservation session: a checking front end of the driver's reservation
// interface. It keeps no reservation state beyond the client ID it reserves under.
#pragma once

#include <cstdint>
#include <memory>

#include "families/reservation/ReservationHALInterface.h"
#include "platform/driver/InterfaceProxies.h"

namespace reservationhal {

class ReservationSession : public ReservationHALInterface {
 public:
  // Longest client descriptor the driver takes, in characters.
  static constexpr size_t kMaxDescriptorLength = 256;

  // Registers a new client (clientID 0) or joins the given one with the descriptor (NULL
  // counts as empty). Throws when the driver refuses; the session then does not exist.
  ReservationSession(std::shared_ptr<vrkhal::iInterfaceProxy_reservation>&& proxy, const char* descriptor,
                     uint32_t clientID);
  ~ReservationSession() override;
  ReservationSession(const ReservationSession&) = delete;
  ReservationSession& operator=(const ReservationSession&) = delete;

  uint32_t clientID() const { return clientID_; }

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
  std::shared_ptr<vrkhal::iInterfaceProxy_reservation> proxy_;
  uint32_t clientID_;
};

}  // namespace reservationhal
