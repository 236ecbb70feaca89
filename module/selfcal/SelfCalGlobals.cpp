// The process-wide objects of self-calibration, in one unit so that their order is fixed:
// built at load in this order, destroyed at unload in reverse, so the queue's workers
// finish their pending calls while the library map still exists.
#include "module/selfcal/CalibrationLibrary.h"
#include "module/selfcal/TaskQueue.h"

namespace selfcalhal {

namespace {
CalibrationLibraries gLibraries;
RuntimeEngine gEngine;
ExpandableThreadedTaskQueue gQueue(1);
}  // namespace

CalibrationLibraries& calibrationLibraries() { return gLibraries; }
RuntimeEngine& runtimeEngine() { return gEngine; }
ExpandableThreadedTaskQueue& processTaskQueue() { return gQueue; }

}  // namespace selfcalhal
