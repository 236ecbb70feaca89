// In the module HAL a self-calibration handle is the device session's own context: the
// open hands it back and the close leaves it to the device session.
#include "module/exports/shared/SelfCalHooks.h"
#include "module/selfcal/TaskQueue.h"

namespace selfcalhal {

// The worker pool starts when the library is loaded; this reference keeps its definition
// in the library even while no session code refers to it.
[[gnu::used]] static ExpandableThreadedTaskQueue& (*const kProcessPool)() = &processTaskQueue;

void* openSession(const char* /*resource*/, void* context) { return context; }

void closeSession(void* /*handle*/) {}

}  // namespace selfcalhal
