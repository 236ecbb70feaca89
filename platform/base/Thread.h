// Named platform threads with an explicit scheduling policy. The controller never
// stops its thread: the owner tells the runnable to finish, then joins.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "platform/error/ApalStatus.h"

namespace vrkhal {
namespace nKXAPAL000 {

class iThread {
 public:
  virtual ~iThread() = default;
  virtual void run() = 0;
};

// Start routine of every platform thread: names the thread, then runs the runnable.
void* threadEntry(void* startRecord);

class tThreadController {
 public:
  tThreadController() = default;
  tThreadController(const tThreadController&) = delete;
  tThreadController& operator=(const tThreadController&) = delete;
  // Joins a thread its owner left unjoined, so that the thread never outlives the
  // record it was started with.
  virtual ~tThreadController();

  // priority > 0: SCHED_RR with that priority, else SCHED_OTHER. The name is cut
  // to 15 characters by the kernel; NULL leaves the thread unnamed.
  void start(iThread* runnable, int32_t priority, const char* name, nKXAPALS100::tStatus& status);
  // Waits for the thread when one was started; a second join does nothing.
  void join();
  bool isRunning() const { return running_; }

 private:
  friend void* threadEntry(void* startRecord);

  pthread_t thread_{};
  iThread* runnable_ = nullptr;
  void (*entry_)(iThread*) = nullptr;
  char* name_ = nullptr;
  bool running_ = false;
  bool joinable_ = false;
};

}  // namespace nKXAPAL000
}  // namespace vrkhal
