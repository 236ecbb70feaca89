// The da_ family in the system HAL: the handle is the device session's data-access session,
// the context of kind 32; the device session owns it.
#include "families/dataaccess/DataAccessHooks.h"

namespace dataaccesshal {

void* openSession(const char*, void* context) { return context; }
void closeSession(void*) {}

}  // namespace dataaccesshal
