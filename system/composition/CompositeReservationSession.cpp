/*
 * Presents two member reservation sessions, left (baseband) and right, as one.
 * findReservationPolicyID and findDeviceActivityContextID hand out composite IDs from a
 * TokenManager and map each to the pair of member IDs, with kNone where a member has none, plus
 * reverse maps from member policy IDs. Batch calls split composite IDs into per-member lists and
 * call left before right; a failing reservation on the right gives back what the left just took. A
 * failed reservation's error info is rewritten to the composite policy ID and the reporting member
 * is remembered, so findReservationClientIDDescriptor can ask that member.
 */
#include "system/composition/CompositeReservationSession.h"

#include <algorithm>

#include "families/ErrorSite.h"
#include "families/dataaccess/DataAccessErrors.h"
#include "platform/error/JsonCursor.h"
#include "system/ArgumentRefusal.h"
#include "system/SystemCodes.h"

// Callers see this class's name and these lines in the error detail.
#define KXSYS_COMPOSITE_SITE(line, constant) \
  KXSYS_SITE_AT("CompositeReservationSession", line, KXHAL_COMPONENT, constant)
#define KXSYS_COMPOSITE_NULL(line) KXSYS_COMPOSITE_SITE(line, nKXAPALS100_tStatus_kInvalidParameter)
#define KXSYS_COMPOSITE_FAULT(line) KXSYS_COMPOSITE_SITE(line, kxmxl::kErrorSoftwareFault)

namespace reservationhal {

namespace {

// Noreturn so a branch can end with it; throws kErrorSoftwareFault for IDs the maps do not hold.
[[noreturn]] void softwareFault(const kxerr_SourceLocation* site) {
  kxerr::throwAtSite(kxmxl::kErrorSoftwareFault, site);
}

constexpr int32_t kLeftMember = 0;
constexpr int32_t kRightMember = 1;

// A copied member failure, whose text is released however the scope is left.
struct HeldFailure {
  // Holds the left member's failure in findReservationPolicyID; the destructor releases it on
  // every exit, including the throw that reports it, and deleted copies keep that release single.
  kxerr_Status status = kxerr::freshStatus();
  HeldFailure() = default;
  HeldFailure(const HeldFailure&) = delete;
  HeldFailure& operator=(const HeldFailure&) = delete;
  ~HeldFailure() { kxerr::releaseStatus(status); }
};

}  // namespace

// Tokens start at 1 and normally follow the largest one issued, so 0 is never returned. Only when
// the largest is 0xFFFFFFFF does the candidate wrap to 1, and if 1 is taken the ordered set is
// walked for its first gap: with {1, 2, 4, 0xFFFFFFFF} the walk passes 1 and 2 and returns 3.
uint32_t TokenManager::createToken() {
  uint32_t token = 1;
  if (!tokens_.empty()) {
    const uint32_t largest = *tokens_.rbegin();
    token = largest == 0xFFFFFFFFu ? 1 : largest + 1;
    if (tokens_.count(token) != 0) {
      // Only after the wrap: the smallest value the set lacks.
      token = 1;
      for (uint32_t taken : tokens_) {
        if (taken != token) break;
        // Reaching the largest token with no gap means every value from 1 to 0xFFFFFFFF is taken.
        if (token == largest) {
          kxerr::throwAtSite(kxmxl::kErrorSoftwareFault,
                             KXSYS_SITE_AT("TokenManager", 48, KXHAL_COMPONENT, kxmxl::kErrorSoftwareFault),
                             [](kxerr_Status& status) {
                               kxerr_addStringMember(&status, kxerr_getJsonCursor(&status, 0), "createToken",
                                                     "Out of tokens");
                             });
        }
        ++token;
      }
    }
  }
  tokens_.insert(token);
  return token;
}

CompositeReservationSession::CompositeReservationSession(ReservationHALInterface* left,
                                                         ReservationHALInterface* right,
                                                         uint32_t reservationClientID)
    : left_(left), right_(right), reservationClientID_(reservationClientID) {}

// The left member's ID is preferred; the right member is asked only for a policy the left lacks.
// An unknown composite ID, or a pair with neither member ID, throws kErrorSoftwareFault.
void CompositeReservationSession::findReservationPolicyIDDescriptor(uint32_t policyID, char* descriptor,
                                                                    uint64_t* descriptorSize) {
  if (descriptor == nullptr)
    kxsys::refuseArgument(KXSYS_COMPOSITE_NULL(24), "findReservationPolicyIDDescriptor", "descriptorCStris NULL!");
  if (descriptorSize == nullptr)
    kxsys::refuseArgument(KXSYS_COMPOSITE_NULL(25), "findReservationPolicyIDDescriptor", "descriptorSizePtris NULL!");
  auto it = memberPolicyIDs_.find(policyID);
  if (it == memberPolicyIDs_.end()) softwareFault(KXSYS_COMPOSITE_FAULT(31));
  if (it->second.first != kNone) {
    left_->findReservationPolicyIDDescriptor(it->second.first, descriptor, descriptorSize);
  } else if (it->second.second != kNone) {
    right_->findReservationPolicyIDDescriptor(it->second.second, descriptor, descriptorSize);
  } else {
    softwareFault(KXSYS_COMPOSITE_FAULT(43));
  }
}

// clientID is a holder that recordFailingMember stored with the member that reported it. The entry
// is erased only after that member answered, so a call that throws can be repeated, while a second
// call after success throws kErrorSoftwareFault.
void CompositeReservationSession::findReservationClientIDDescriptor(uint32_t clientID, char* descriptor,
                                                                    uint64_t* descriptorSize) {
  if (descriptor == nullptr)
    kxsys::refuseArgument(KXSYS_COMPOSITE_NULL(49), "findReservationClientIDDescriptor", "descriptorCStris NULL!");
  if (descriptorSize == nullptr)
    kxsys::refuseArgument(KXSYS_COMPOSITE_NULL(50), "findReservationClientIDDescriptor", "descriptorSizePtris NULL!");
  auto it = failingMemberByClientID_.find(clientID);
  if (it == failingMemberByClientID_.end()) softwareFault(KXSYS_COMPOSITE_FAULT(56));
  if (it->second == kLeftMember) {
    left_->findReservationClientIDDescriptor(clientID, descriptor, descriptorSize);
  } else if (it->second == kRightMember) {
    right_->findReservationClientIDDescriptor(clientID, descriptor, descriptorSize);
  } else {
    softwareFault(KXSYS_COMPOSITE_FAULT(68));
  }
  // Each recorded holder is described once.
  failingMemberByClientID_.erase(it);
}

// Descriptors are cached by their exact bytes, so a repeated lookup returns the same composite ID
// without asking the members. The left member's failure is kept and rethrown only if the right
// member fails too; the right member's own failure is dropped.
void CompositeReservationSession::findReservationPolicyID(const char* descriptor, uint64_t descriptorLength,
                                                          uint32_t* policyIDPtr) {
  if (descriptor == nullptr)
    kxsys::refuseArgument(KXSYS_COMPOSITE_NULL(75), "findReservationPolicyID", "descriptorCStris NULL!");
  if (policyIDPtr == nullptr) kxsys::refuseArgument(KXSYS_COMPOSITE_NULL(76), "findReservationPolicyID", "policyIDPtris NULL!");
  std::string key(descriptor, descriptorLength);
  auto known = policyIDByDescriptor_.find(key);
  if (known != policyIDByDescriptor_.end()) {
    *policyIDPtr = known->second;
    return;
  }
  // A policy that only one module knows still gets a composite ID; only when neither knows
  // it does the caller hear of it, with the baseband module's answer.
  uint32_t leftID = 0;
  uint32_t rightID = 0;
  // Anything else the right member throws passes through; the copy goes with the scope.
  HeldFailure leftFailure;
  bool leftFailed = false;
  try {
    left_->findReservationPolicyID(descriptor, descriptorLength, &leftID);
  } catch (const kxerr::ExceptionBase& e) {
    leftFailed = true;
    leftID = kNone;
    kxerr_copyStatus(&leftFailure.status, &e.status);
  }
  bool rightFailed = false;
  try {
    right_->findReservationPolicyID(descriptor, descriptorLength, &rightID);
  } catch (const kxerr::ExceptionBase&) {
    rightFailed = true;
    rightID = kNone;
  }
  if (leftFailed && rightFailed) kxerr::throwStatus(leftFailure.status);

  // Example: left answers 7 and right throws, so the new token, say 1, maps to {7, kNone} and
  // policyIDByLeftID_ maps 7 to 1; the reverse maps serve getNumOfReservableChildIDs and
  // recordFailingMember.
  const uint32_t token = policyTokens_.createToken();
  *policyIDPtr = token;
  policyIDByDescriptor_.emplace(std::move(key), token);
  memberPolicyIDs_.emplace(token, MemberIDs{leftID, rightID});
  if (leftID != kNone) policyIDByLeftID_.emplace(leftID, token);
  if (rightID != kNone) policyIDByRightID_.emplace(rightID, token);
}

void CompositeReservationSession::findDeviceActivityContextID(const char* descriptor, uint64_t descriptorLength,
                                                              uint32_t* contextIDPtr) {
  if (contextIDPtr == nullptr)
    kxsys::refuseArgument(KXSYS_COMPOSITE_NULL(132), "findDeviceActivityContextID", "contextIDPtris NULL!");
  // No text to take a length of: refused as the text construction would have been.
  if (descriptor == nullptr && descriptorLength != 0) {
    KXHAL_RAISE_WITH(kxapalerr_softwareFaultAPALInternalUseOnly, [](kxerr_Status& status) {
      kxerr_addStringMember(&status, kxerr_getJsonCursor(&status, 0), "findDeviceActivityContextID",
                            "descriptorCStris NULL!");
    });
  }
  // A null descriptor with zero length is the empty key; the members still receive the null
  // pointer.
  std::string key = descriptor == nullptr ? std::string() : std::string(descriptor, descriptorLength);
  auto known = contextIDByDescriptor_.find(key);
  if (known != contextIDByDescriptor_.end()) {
    *contextIDPtr = known->second;
    return;
  }
  uint32_t leftID = 0;
  uint32_t rightID = 0;
  // Both members must answer: an exception from either passes through before a token is taken, and
  // the right member is not asked if the left one throws.
  left_->findDeviceActivityContextID(descriptor, descriptorLength, &leftID);
  right_->findDeviceActivityContextID(descriptor, descriptorLength, &rightID);
  const uint32_t token = contextTokens_.createToken();
  *contextIDPtr = token;
  contextIDByDescriptor_.emplace(std::move(key), token);
  memberContextIDs_.emplace(token, MemberIDs{leftID, rightID});
}

void CompositeReservationSession::getReservationClientID(uint32_t* clientID) {
  if (clientID == nullptr) kxsys::refuseArgument(KXSYS_COMPOSITE_NULL(156), "getReservationClientID", "clientIDis NULL!");
  *clientID = reservationClientID_;
}

// Each member's children are counted, fetched and translated to composite IDs, and the set merges
// a child both report. Example: left children 10 and 11 map to 3 and 4, right child 20 maps to 4,
// so the count is 2 and {3, 4} is kept for findReservableChildIDs.
void CompositeReservationSession::getNumOfReservableChildIDs(uint32_t policyID, uint64_t* numOfChildrenPtr) {
  if (numOfChildrenPtr == nullptr)
    kxsys::refuseArgument(KXSYS_COMPOSITE_NULL(179), "getNumOfReservableChildIDs", "numOfChildrenPtris NULL!");
  const MemberIDs ids = memberPolicyIDs(policyID);
  std::set<uint32_t> children;
  if (ids.first != kNone) {
    uint64_t n = 0;
    left_->getNumOfReservableChildIDs(ids.first, &n);
    std::vector<uint32_t> memberChildren(n, 0);
    left_->findReservableChildIDs(ids.first, &n, memberChildren.data());
    for (uint32_t child : memberChildren) {
      auto it = policyIDByLeftID_.find(child);
      // Every child must already have a composite ID from findReservationPolicyID, or
      // kErrorSoftwareFault is thrown.
      if (it == policyIDByLeftID_.end()) softwareFault(KXSYS_COMPOSITE_FAULT(199));
      children.insert(it->second);
    }
  }
  if (ids.second != kNone) {
    uint64_t n = 0;
    right_->getNumOfReservableChildIDs(ids.second, &n);
    std::vector<uint32_t> memberChildren(n, 0);
    right_->findReservableChildIDs(ids.second, &n, memberChildren.data());
    for (uint32_t child : memberChildren) {
      auto it = policyIDByRightID_.find(child);
      if (it == policyIDByRightID_.end()) softwareFault(KXSYS_COMPOSITE_FAULT(220));
      children.insert(it->second);
    }
  }
  const uint64_t size = children.size();
  reservableChildren_.emplace(policyID, std::move(children));
  *numOfChildrenPtr = size;
}

void CompositeReservationSession::findReservableChildIDs(uint32_t policyID, uint64_t* numOfChildrenPtr,
                                                         uint32_t* childIDsArray) {
  if (numOfChildrenPtr == nullptr)
    kxsys::refuseArgument(KXSYS_COMPOSITE_NULL(232), "findReservableChildIDs", "numOfChildrenPtris NULL!");
  if (childIDsArray == nullptr)
    kxsys::refuseArgument(KXSYS_COMPOSITE_NULL(233), "findReservableChildIDs", "childIDsArrayis NULL!");
  // Requires an earlier getNumOfReservableChildIDs for this policy. The capacity in
  // *numOfChildrenPtr must hold every child; IDs are written in ascending order and the count
  // becomes the actual size.
  auto it = reservableChildren_.find(policyID);
  if (it == reservableChildren_.end()) softwareFault(KXSYS_COMPOSITE_FAULT(239));
  if (*numOfChildrenPtr < it->second.size()) softwareFault(KXSYS_COMPOSITE_FAULT(244));
  *numOfChildrenPtr = it->second.size();
  std::copy(it->second.begin(), it->second.end(), childIDsArray);
}

void CompositeReservationSession::reserve(uint64_t count, const uint32_t* policyIDsArray,
                                          uint32_t* reservationDirtyArrayOut, uint64_t* reserveErrorInfoPtrOut) {
  // A zero count returns before any pointer is checked. Both members release idle resources first;
  // then every flag starts at 1 and each member's flags are written back through the positions
  // that split recorded.
  if (count == 0) return;
  if (policyIDsArray == nullptr) kxsys::refuseArgument(KXSYS_COMPOSITE_NULL(258), "reserve", "policyIDsArrayis NULL!");
  if (reservationDirtyArrayOut == nullptr)
    kxsys::refuseArgument(KXSYS_COMPOSITE_NULL(259), "reserve", "reservationDirtyArrayOutis NULL!");
  if (reserveErrorInfoPtrOut == nullptr)
    kxsys::refuseArgument(KXSYS_COMPOSITE_NULL(260), "reserve", "reserveErrorInfoPtrOutis NULL!");
  left_->releaseIdleResources();
  right_->releaseIdleResources();
  std::fill(reservationDirtyArrayOut, reservationDirtyArrayOut + count, 1u);
  MemberList left;
  MemberList right;
  split(count, policyIDsArray, left, right);

  if (!left.ids.empty()) {
    std::vector<uint32_t> dirty(left.ids.size(), 0);
    try {
      left_->reserve(left.ids.size(), left.ids.data(), dirty.data(), reserveErrorInfoPtrOut);
    } catch (const kxerr::ExceptionBase&) {
      // The error info is translated before the exception continues; no flags were written back,
      // so all of the caller's flags stay 1.
      recordFailingMember(kLeftMember, reserveErrorInfoPtrOut);
      throw;
    }
    for (size_t i = 0; i < dirty.size(); ++i) reservationDirtyArrayOut[left.positions[i]] = dirty[i];
  }
  if (!right.ids.empty()) {
    std::vector<uint32_t> dirty(right.ids.size(), 0);
    try {
      right_->reserve(right.ids.size(), right.ids.data(), dirty.data(), reserveErrorInfoPtrOut);
    } catch (const kxerr::ExceptionBase&) {
      // All or nothing: what the baseband module took for this request goes back.
      left_->release(left.ids.size(), left.ids.data());
      recordFailingMember(kRightMember, reserveErrorInfoPtrOut);
      throw;
    }
    for (size_t i = 0; i < dirty.size(); ++i) {
      uint32_t& flag = reservationDirtyArrayOut[right.positions[i]];
      // A policy held by both members ends 0 when either member reports 0, and otherwise takes the
      // right member's value, as a right-only policy does.
      if (flag != 0) flag = dirty[i];
    }
  }
}

// Left first; if the left member throws, the right share is not released.
void CompositeReservationSession::release(uint64_t count, const uint32_t* policyIDsArray) {
  if (count == 0) return;
  if (policyIDsArray == nullptr) kxsys::refuseArgument(KXSYS_COMPOSITE_NULL(324), "release", "policyIDsArrayis NULL!");
  MemberList left;
  MemberList right;
  split(count, policyIDsArray, left, right);
  if (!left.ids.empty()) left_->release(left.ids.size(), left.ids.data());
  if (!right.ids.empty()) right_->release(right.ids.size(), right.ids.data());
}

void CompositeReservationSession::deferReleaseUntilIdle(uint32_t contextID, uint64_t count,
                                                        const uint32_t* policyIDsArray) {
  if (count == 0) return;
  if (policyIDsArray == nullptr)
    kxsys::refuseArgument(KXSYS_COMPOSITE_NULL(346), "deferReleaseUntilIdle", "policyIDsArrayis NULL!");
  // The context ID must come from findDeviceActivityContextID; each member gets its own context ID
  // from the stored pair.
  auto context = memberContextIDs_.find(contextID);
  if (context == memberContextIDs_.end()) softwareFault(KXSYS_COMPOSITE_FAULT(352));
  MemberList left;
  MemberList right;
  split(count, policyIDsArray, left, right);
  if (!left.ids.empty()) left_->deferReleaseUntilIdle(context->second.first, left.ids.size(), left.ids.data());
  if (!right.ids.empty())
    right_->deferReleaseUntilIdle(context->second.second, right.ids.size(), right.ids.data());
}

void CompositeReservationSession::setReservationCache(uint64_t count, const uint32_t* policyIDsArray) {
  if (count == 0) return;
  if (policyIDsArray == nullptr)
    kxsys::refuseArgument(KXSYS_COMPOSITE_NULL(435), "setReservationCache", "policyIDsArrayis NULL!");
  MemberList left;
  MemberList right;
  split(count, policyIDsArray, left, right);
  // Both caches are replaced, an empty share included.
  left_->setReservationCache(left.ids.size(), left.ids.data());
  right_->setReservationCache(right.ids.size(), right.ids.data());
}

void CompositeReservationSession::reserveCache(uint32_t* isDirty, uint64_t* reserveErrorInfoPtrOut) {
  if (isDirty == nullptr) kxsys::refuseArgument(KXSYS_COMPOSITE_NULL(466), "reserveCache", "isDirtyis NULL!");
  if (reserveErrorInfoPtrOut == nullptr)
    kxsys::refuseArgument(KXSYS_COMPOSITE_NULL(467), "reserveCache", "reserveErrorInfoPtrOutis NULL!");
  left_->releaseIdleResources();
  right_->releaseIdleResources();
  // The caller's flag is only ever cleared.
  uint32_t leftDirty = 1;
  // A flag a member cleared is passed on even if that member then throws; if the right member
  // fails, the left member's cache reservation is released before the error continues.
  try {
    left_->reserveCache(&leftDirty, reserveErrorInfoPtrOut);
  } catch (const kxerr::ExceptionBase&) {
    if (leftDirty == 0) *isDirty = 0;
    recordFailingMember(kLeftMember, reserveErrorInfoPtrOut);
    throw;
  }
  if (leftDirty == 0) *isDirty = 0;
  uint32_t rightDirty = 1;
  try {
    right_->reserveCache(&rightDirty, reserveErrorInfoPtrOut);
  } catch (const kxerr::ExceptionBase&) {
    if (rightDirty == 0) *isDirty = 0;
    left_->releaseCache();
    recordFailingMember(kRightMember, reserveErrorInfoPtrOut);
    throw;
  }
  if (rightDirty == 0) *isDirty = 0;
}

void CompositeReservationSession::releaseCache() {
  left_->releaseCache();
  right_->releaseCache();
}

void CompositeReservationSession::deferReleaseCacheUntilIdle(uint32_t contextID) {
  auto context = memberContextIDs_.find(contextID);
  if (context == memberContextIDs_.end()) softwareFault(KXSYS_COMPOSITE_FAULT(507));
  left_->deferReleaseCacheUntilIdle(context->second.first);
  right_->deferReleaseCacheUntilIdle(context->second.second);
}

void CompositeReservationSession::setIsListModeActive(bool active) {
  left_->setIsListModeActive(active);
  right_->setIsListModeActive(active);
}

void CompositeReservationSession::releaseIdleResources() {
  left_->releaseIdleResources();
  right_->releaseIdleResources();
}

// Returns a reference into the map; an unknown ID or a pair with neither member ID throws
// kErrorSoftwareFault.
const CompositeReservationSession::MemberIDs& CompositeReservationSession::memberPolicyIDs(uint32_t policyID) const {
  auto it = memberPolicyIDs_.find(policyID);
  if (it == memberPolicyIDs_.end()) softwareFault(KXSYS_COMPOSITE_FAULT(378));
  if (it->second.first == kNone && it->second.second == kNone) softwareFault(KXSYS_COMPOSITE_FAULT(386));
  return it->second;
}

// Appends, so callers pass empty lists, and keeps request order. Example: request [5, 6] with 5 to
// {7, kNone} and 6 to {8, 9} gives left ids [7, 8] at positions [0, 1] and right ids [9] at
// position [1].
void CompositeReservationSession::split(uint64_t count, const uint32_t* policyIDs, MemberList& left,
                                        MemberList& right) const {
  for (uint64_t i = 0; i < count; ++i) {
    const MemberIDs& ids = memberPolicyIDs(policyIDs[i]);
    if (ids.first != kNone) {
      left.ids.push_back(ids.first);
      left.positions.push_back(i);
    }
    if (ids.second != kNone) {
      right.ids.push_back(ids.second);
      right.positions.push_back(i);
    }
  }
}

// The member's error info holds a member policy ID in its low 32 bits and a holder client ID in
// its high 32 bits; a low part of 0 leaves it untouched. Example: 0x0000000500000007 from the
// left, with 7 mapped to composite 2, becomes 0x0000000500000002 and holder 5 is recorded as the
// left member's. emplace keeps an earlier record for the same holder.
void CompositeReservationSession::recordFailingMember(int32_t member, uint64_t* reserveErrorInfo) {
  const uint32_t memberPolicyID = static_cast<uint32_t>(*reserveErrorInfo);
  if (memberPolicyID == 0) return;
  const std::map<uint32_t, uint32_t>& byMemberID = member == kLeftMember ? policyIDByLeftID_ : policyIDByRightID_;
  auto it = byMemberID.find(memberPolicyID);
  if (it == byMemberID.end()) softwareFault(KXSYS_COMPOSITE_FAULT(425));
  const uint32_t holder = static_cast<uint32_t>(*reserveErrorInfo >> 32);
  *reserveErrorInfo = (static_cast<uint64_t>(holder) << 32) | it->second;
  failingMemberByClientID_.emplace(holder, member);
}

}  // namespace reservationhal
