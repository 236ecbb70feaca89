// The reservation_ family in the system HAL: the handle is the device session's composite
// reservation session, the context of kind 28; the device session owns it.
#include "families/reservation/ReservationHooks.h"

namespace reservationhal {

void* openSession(const char*, void* context) { return context; }
void closeSession(void*) {}

}  // namespace reservationhal
