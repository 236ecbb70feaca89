// Reservation across both modules when the system has an external LO: the policy named
// "Associated LO" stands for the external LO, whose generation is aborted when that policy
// is released, directly or through the cache. Nothing is reserved on the external LO.
#pragma once

#include "system/composition/CompositeReservationSession.h"
#include "system/externallo/t18ProxyPolicy.h"

namespace ZavennaV1HAL {

class ZavennaReservationWith18Session : public reservationhal::CompositeReservationSession {
 public:
  // Nothing is owned; the device session destroys this session before the policy.
  ZavennaReservationWith18Session(reservationhal::ReservationHALInterface* baseband,
                                  reservationhal::ReservationHALInterface* loIf,
                                  kxWAVOi::t18ProxyPolicy& policy, uint32_t reservationClientID)
      : CompositeReservationSession(baseband, loIf, reservationClientID), policy_(policy) {}

  void findReservationPolicyID(const char* descriptor, uint64_t descriptorLength,
                               uint32_t* policyIDPtr) override;
  void release(uint64_t count, const uint32_t* policyIDsArray) override;
  void setReservationCache(uint64_t count, const uint32_t* policyIDsArray) override;
  void releaseCache() override;

 private:
  kxWAVOi::t18ProxyPolicy& policy_;
  uint32_t associatedLoPolicyID_ = 0;
  bool associatedLoCached_ = false;
};

}  // namespace ZavennaV1HAL
