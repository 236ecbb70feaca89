// In the module HAL an RF configuration handle is the device session's own context: the
// open hands it back and the close leaves it to the device session.
#include "module/exports/shared/RFConfigV1Hooks.h"

namespace RFConfigV1 {

void* openSession(const char* /*resource*/, void* context) { return context; }

void closeSession(void* /*handle*/) {}

}  // namespace RFConfigV1
