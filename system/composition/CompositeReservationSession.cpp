#include "system/composition/CompositeReservationSession.h"

#include "families/ErrorSite.h"
#include "platform/error/JsonCursor.h"
#include "system/SystemCodes.h"

namespace reservationhal {

namespace {

// The composite IDs and the split across members come with the reservation family's exports.
[[noreturn]] void notYetServed() { KXHAL_RAISE(kxapalerr_featureUnsupported); }

}  // namespace

CompositeReservationSession::CompositeReservationSession(ReservationHALInterface* left,
                                                         ReservationHALInterface* right,
                                                         uint32_t reservationClientID)
    : left_(left), right_(right), reservationClientID_(reservationClientID) {}

void CompositeReservationSession::getReservationClientID(uint32_t* clientID) {
  if (clientID == nullptr) {
    KXHAL_RAISE_WITH(nKXAPALS100_tStatus_kInvalidParameter, [](kxerr_Status& status) {
      kxerr_addStringMember(&status, kxerr_getJsonCursor(&status, 0), "getReservationClientID", "clientIDis NULL!");
    });
  }
  *clientID = reservationClientID_;
}

void CompositeReservationSession::findReservationPolicyIDDescriptor(uint32_t, char*, uint64_t*) { notYetServed(); }
void CompositeReservationSession::findReservationClientIDDescriptor(uint32_t, char*, uint64_t*) { notYetServed(); }
void CompositeReservationSession::findReservationPolicyID(const char*, uint64_t, uint32_t*) { notYetServed(); }
void CompositeReservationSession::findDeviceActivityContextID(const char*, uint64_t, uint32_t*) { notYetServed(); }
void CompositeReservationSession::getNumOfReservableChildIDs(uint32_t, uint64_t*) { notYetServed(); }
void CompositeReservationSession::findReservableChildIDs(uint32_t, uint64_t*, uint32_t*) { notYetServed(); }
void CompositeReservationSession::reserve(uint64_t, const uint32_t*, uint32_t*, uint64_t*) { notYetServed(); }
void CompositeReservationSession::release(uint64_t, const uint32_t*) { notYetServed(); }
void CompositeReservationSession::deferReleaseUntilIdle(uint32_t, uint64_t, const uint32_t*) { notYetServed(); }
void CompositeReservationSession::setReservationCache(uint64_t, const uint32_t*) { notYetServed(); }
void CompositeReservationSession::reserveCache(uint32_t*, uint64_t*) { notYetServed(); }
void CompositeReservationSession::releaseCache() { notYetServed(); }
void CompositeReservationSession::deferReleaseCacheUntilIdle(uint32_t) { notYetServed(); }
void CompositeReservationSession::setIsListModeActive(bool) { notYetServed(); }
void CompositeReservationSession::releaseIdleResources() { notYetServed(); }

}  // namespace reservationhal
