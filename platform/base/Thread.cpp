/*
 * Starts a POSIX thread with a chosen scheduling policy and an optional name, then joins it. start
 * fills the controller and passes its address to threadEntry. threadEntry names the thread,
 * releases the copied name and calls the stored entry with the runnable, so the controller must
 * stay alive until the join.
 */
#include "platform/base/Thread.h"

#include <sched.h>
#include <sys/prctl.h>

#include <cstdlib>
#include <cstring>

#include "platform/base/Sync.h"

namespace vrkhal {
namespace nKXAPAL000 {

namespace {
void runRunnable(iThread* runnable) {
  if (runnable != nullptr) runnable->run();
}
}  // namespace

void* threadEntry(void* startRecord) {
  auto* controller = static_cast<tThreadController*>(startRecord);
  if (controller->name_ != nullptr) {
    // The kernel call names the calling thread, so naming happens inside the new thread; the
    // strdup copy is freed here because start no longer touches it once the thread exists.
    prctl(PR_SET_NAME, controller->name_, 0, 0, 0);
    free(controller->name_);
    controller->name_ = nullptr;
  }
  controller->entry_(controller->runnable_);
  return nullptr;
}

tThreadController::~tThreadController() { join(); }

void tThreadController::start(iThread* runnable, int32_t priority, const char* name,
                              nKXAPALS100::tStatus& status) {
  // A second start on a running controller is refused before the incoming status is even checked.
  if (running_) {
    KXAPAL_SET_STATUS(status, KXAPAL_COMPONENT, kxapalerr_alreadyRunning);
    return;
  }
  if (status.isFatal()) return;

  runnable_ = runnable;
  entry_ = &runRunnable;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    KXAPAL_SET_STATUS(status, KXAPAL_COMPONENT, kxapalerr_osFault);
    return;
  }

  sched_param parameter{};
  // SCHED_OTHER needs priority 0, so nonpositive values become 0; PTHREAD_EXPLICIT_SCHED below
  // makes the thread take these settings instead of inheriting the creator's.
  parameter.sched_priority = priority > 0 ? priority : 0;
  const bool scheduled =
      pthread_attr_setschedpolicy(&attributes, priority > 0 ? SCHED_RR : SCHED_OTHER) == 0 &&
      pthread_attr_setschedparam(&attributes, &parameter) == 0 &&
      pthread_attr_setinheritsched(&attributes, PTHREAD_EXPLICIT_SCHED) == 0;
  if (!scheduled) {
    KXAPAL_SET_STATUS(status, KXAPAL_COMPONENT, kxapalerr_osFault);
  } else {
    name_ = name != nullptr ? strdup(name) : nullptr;
    if ((name != nullptr && name_ == nullptr) ||
        pthread_create(&thread_, &attributes, &threadEntry, this) != 0) {
      KXAPAL_SET_STATUS(status, KXAPAL_COMPONENT, kxapalerr_osFault);
      free(name_);
      name_ = nullptr;
    } else {
      joinable_ = true;
    }
  }
  pthread_attr_destroy(&attributes);
  running_ = joinable_ && status.isNotFatal();
}

void tThreadController::join() {
  if (!joinable_) return;
  pthread_join(thread_, nullptr);
  joinable_ = false;
  running_ = false;
}

}  // namespace nKXAPAL000
}  // namespace vrkhal
