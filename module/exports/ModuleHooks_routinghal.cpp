// The module HAL's handles of this family are the device session's contexts: the open hands
// the context back and the close leaves it to the device session.
#include "module/exports/shared/RoutingHalHooks.h"

namespace routinghal {

void* openSession(const char*, void* context) { return context; }

void closeSession(void*) {}

}  // namespace routinghal
