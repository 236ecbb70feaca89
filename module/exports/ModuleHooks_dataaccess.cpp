// The module HAL's data-access handle is the device session's context: the open hands the
// context back and the close leaves it to the device session.
#include "module/exports/shared/DataAccessHooks.h"

namespace dataaccesshal {

void* openSession(const char*, void* context) { return context; }

void closeSession(void*) {}

}  // namespace dataaccesshal
