/*
 * Tracks which reservation policy ID stands for the external LO and aborts the policy when that ID
 * is released, either directly or through the cache. The ID is learned only when
 * findReservationPolicyID is given the name "Associated LO".
 */
#include "system/sessions/ZavennaReservationWith18Session.h"

#include <cstring>
#include <string_view>

namespace ZavennaV1HAL {

namespace {

// The name within the given length, up to a NUL inside it, compared whole.
bool namesAssociatedLo(const char* descriptor, uint64_t length) {
  // Example: length 20 over "Associated LO" followed by a NUL matches, while length 10 sees only
  // "Associated" and does not.
  return std::string_view(descriptor, strnlen(descriptor, static_cast<size_t>(length))) == "Associated LO";
}

}  // namespace

void ZavennaReservationWith18Session::findReservationPolicyID(const char* descriptor,
                                                              uint64_t descriptorLength,
                                                              uint32_t* policyIDPtr) {
  CompositeReservationSession::findReservationPolicyID(descriptor, descriptorLength, policyIDPtr);
  if (namesAssociatedLo(descriptor, descriptorLength)) associatedLoPolicyID_ = *policyIDPtr;
}

void ZavennaReservationWith18Session::release(uint64_t count, const uint32_t* policyIDsArray) {
  CompositeReservationSession::release(count, policyIDsArray);
  for (uint64_t i = 0; i < count; ++i) {
    // abort runs once for each matching entry, after the modules have released.
    if (policyIDsArray[i] == associatedLoPolicyID_) policy_.abort();
  }
}

void ZavennaReservationWith18Session::setReservationCache(uint64_t count, const uint32_t* policyIDsArray) {
  // The flag is cleared first, so a cache without the policy drops an earlier match.
  associatedLoCached_ = false;
  CompositeReservationSession::setReservationCache(count, policyIDsArray);
  for (uint64_t i = 0; i < count; ++i) {
    if (policyIDsArray[i] == associatedLoPolicyID_) associatedLoCached_ = true;
  }
}

void ZavennaReservationWith18Session::releaseCache() {
  CompositeReservationSession::releaseCache();
  if (associatedLoCached_) policy_.abort();
}

}  // namespace ZavennaV1HAL
