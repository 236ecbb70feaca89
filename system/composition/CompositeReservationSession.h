// Reservation across both modules: the baseband member (left) and the LO/IF member (right),
// one set of composite IDs for the caller. A reservation is all or nothing across the two.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "families/reservation/ReservationHALInterface.h"

namespace reservationhal {

// Hands out uint32 tokens from 1 upward, never 0 and never twice.
class TokenManager {
 public:
  uint32_t createToken();

 private:
  std::set<uint32_t> tokens_;
};

class CompositeReservationSession : public ReservationHALInterface {
 public:
  // A member ID of 0: the composite ID has no part in that member.
  static constexpr uint32_t kNone = 0;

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

 protected:
  using MemberIDs = std::pair<uint32_t, uint32_t>;  // {left, right}

  // One member's share of a caller's ID array: the member IDs and their caller positions.
  struct MemberList {
    std::vector<uint32_t> ids;
    std::vector<size_t> positions;
  };
  // Both shares, checked whole before any member is called.
  void split(uint64_t count, const uint32_t* policyIDs, MemberList& left, MemberList& right) const;
  const MemberIDs& memberPolicyIDs(uint32_t policyID) const;
  // Translates a member's failing policy ID into the composite one and remembers which
  // member knows the holder; runs while the member's error is being handled.
  void recordFailingMember(int32_t member, uint64_t* reserveErrorInfo);

  ReservationHALInterface* left_;
  ReservationHALInterface* right_;
  uint32_t reservationClientID_;
  TokenManager policyTokens_;
  std::map<std::string, uint32_t> policyIDByDescriptor_;
  std::map<uint32_t, MemberIDs> memberPolicyIDs_;
  std::map<uint32_t, uint32_t> policyIDByLeftID_;
  std::map<uint32_t, uint32_t> policyIDByRightID_;
  std::map<uint32_t, std::set<uint32_t>> reservableChildren_;
  TokenManager contextTokens_;
  std::map<std::string, uint32_t> contextIDByDescriptor_;
  std::map<uint32_t, MemberIDs> memberContextIDs_;
  std::map<uint32_t, int32_t> failingMemberByClientID_;
};

}  // namespace reservationhal
