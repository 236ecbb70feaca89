// The reservation family of a factory that loads nothing: every operation accepted, nothing
// written.
#pragma once

#include "families/reservation/ReservationHALInterface.h"

namespace reservationhal {

// No method body writes through its pointers, so each out-parameter keeps whatever the caller
// stored before the call. A caller that zeroes the child count reads no children, and dirty flags
// or error info read back as they were set.
class ReservationHALNull final : public ReservationHALInterface {
 public:
  void findReservationPolicyIDDescriptor(uint32_t, char*, uint64_t*) override {}
  void findReservationClientIDDescriptor(uint32_t, char*, uint64_t*) override {}
  void findReservationPolicyID(const char*, uint64_t, uint32_t*) override {}
  void findDeviceActivityContextID(const char*, uint64_t, uint32_t*) override {}
  void getReservationClientID(uint32_t*) override {}
  void getNumOfReservableChildIDs(uint32_t, uint64_t*) override {}
  void findReservableChildIDs(uint32_t, uint64_t*, uint32_t*) override {}
  // reserve reads neither policyIDsArray nor count, so any count is accepted whatever the array
  // holds.
  void reserve(uint64_t, const uint32_t*, uint32_t*, uint64_t*) override {}
  void release(uint64_t, const uint32_t*) override {}
  void deferReleaseUntilIdle(uint32_t, uint64_t, const uint32_t*) override {}
  void setReservationCache(uint64_t, const uint32_t*) override {}
  void reserveCache(uint32_t*, uint64_t*) override {}
  void releaseCache() override {}
  void deferReleaseCacheUntilIdle(uint32_t) override {}
  void setIsListModeActive(bool) override {}
  void releaseIdleResources() override {}
};

}  // namespace reservationhal
