// The reservation family of a loaded HAL library, return-code style.
#pragma once

#include "families/reservation/ReservationHALInterface.h"
#include "system/binding/BindingTables.h"

namespace reservationhal {

// Holds one library session from construction to destruction. Each method is a thin forward, so
// behaviour on bad arguments is whatever the library does.
class ReservationHALProxy final : public ReservationHALInterface {
 public:
  // reservation_open(resourceName, context); throws what the open reports.
  ReservationHALProxy(reservationhaldynlib::ReservationHALInterface* table, const char* resourceName,
                      void* context);
  ~ReservationHALProxy() override;
  // Copying is deleted because two copies would share sessionHandle_ and each destructor would
  // close it. No move is declared either, so the proxy cannot be moved and stays where it was
  // built.
  ReservationHALProxy(const ReservationHALProxy&) = delete;
  ReservationHALProxy& operator=(const ReservationHALProxy&) = delete;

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
  // Borrowed binding table of the loaded library; every method dereferences it without a test, so
  // it must not be null.
  reservationhaldynlib::ReservationHALInterface* bindingTable_;
  // Set by open in the constructor and passed first to every library call; it is nullptr only
  // until open writes it.
  void* sessionHandle_ = nullptr;
};

}  // namespace reservationhal
