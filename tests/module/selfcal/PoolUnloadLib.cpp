// Holds the process-wide pool: its worker starts when this library is loaded and every
// worker is joined when it is unloaded.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "module/selfcal/TaskQueue.h"

using namespace selfcalhal;

extern "C" __attribute__((visibility("default"))) size_t selfcalTestWorkerCount() {
  return processTaskQueue().workerCount();
}

extern "C" __attribute__((visibility("default"))) int32_t selfcalTestIdleWorkers() {
  return processTaskQueue().idleWorkers();
}

// Posts `count` tasks that each sleep `ms` and then count themselves in `done`.
extern "C" __attribute__((visibility("default"))) void selfcalTestPostSlowTasks(std::atomic<int>* done, int count,
                                                                               int ms) {
  for (int i = 0; i < count; ++i) {
    auto completion = std::make_shared<CallCompletion>();
    processTaskQueue().push(TaskHolder(std::make_unique<FunctorTaskWithReturn>(completion, [done, ms] {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      done->fetch_add(1);
      return 0;
    })));
  }
}
