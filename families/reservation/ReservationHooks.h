// Hook set of the reservation_ family. Each deliverable defines openSession and closeSession
// for its own kind of handle; the wrappers reach the family's objects only through these.
#pragma once

#include "families/ErrorHandling.h"
#include "families/reservation/ReservationHALInterface.h"

namespace reservationhal {

// The handle for `context`; the resource text is for deliverables that open by name.
void* openSession(const char* resource, void* context);
// Releases what openSession made.
void closeSession(void* handle);

// A non-NULL handle is taken to be the interface object; NULL is refused with -52005.
inline ReservationHALInterface& sessionFromHandle(void* handle) {
  return kxhalutil::sessionFromHandle<ReservationHALInterface>(handle);
}

}  // namespace reservationhal
