// The module HAL's handles of this family are the device session's contexts: the open hands
// the context back and the close leaves it to the device session.
#include "module/exports/shared/VarnLoHooks.h"

namespace varnLo {

void* openSession(const char*, void* context) { return context; }

void closeSession(void*) {}

}  // namespace varnLo
