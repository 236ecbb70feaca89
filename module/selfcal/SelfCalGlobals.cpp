// The process-wide objects of self-calibration, in one unit so that their order is fixed:
// built at load in this order, destroyed at unload in reverse, so the queue's workers
// finish their pending calls while the library map still exists. Only the process that
// started the workers stops and joins them: a forked child has none of them, and the tasks
// it inherited are its parent's calls.
#include "module/selfcal/CalibrationLibrary.h"
#include "module/selfcal/TaskQueue.h"
#include "platform/base/ExitHook.h"

namespace selfcalhal {

namespace {
CalibrationLibraries gLibraries;
RuntimeEngine gEngine;
kxhtl::ProcessOwned<ExpandableThreadedTaskQueue> gQueue(1);
}  // namespace

CalibrationLibraries& calibrationLibraries() { return gLibraries; }
RuntimeEngine& runtimeEngine() { return gEngine; }
ExpandableThreadedTaskQueue& processTaskQueue() { return gQueue.get(); }

}  // namespace selfcalhal
