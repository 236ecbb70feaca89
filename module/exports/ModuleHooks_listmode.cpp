// In the module HAL a list-mode handle is the device session's list-mode session: the open
// hands the context back and the close leaves it to the device session.
#include "module/exports/shared/ListModeHooks.h"

namespace listmodehal {

void* openSession(const char* /*resource*/, void* context) { return context; }

void closeSession(void* /*handle*/) {}

}  // namespace listmodehal
