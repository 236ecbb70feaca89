// In the module HAL a reservation handle is the device session's reservation session: the
// open hands the context back and the close leaves it to the device session.
#include "module/exports/shared/ReservationHooks.h"

namespace reservationhal {

void* openSession(const char* /*resource*/, void* context) { return context; }

void closeSession(void* /*handle*/) {}

}  // namespace reservationhal
