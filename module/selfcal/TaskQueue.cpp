#include "module/selfcal/TaskQueue.h"

#include <system_error>

#include "platform/base/RuntimeToggles.h"
#include "platform/error/Codes.h"

namespace selfcalhal {

void Task::runNoThrow() noexcept {
  try {
    run();
  } catch (...) {
  }
}

void CallCompletion::complete(int32_t result) noexcept {
  result_ = result;
  uint32_t expected = kPending;
  if (counter_.compare_exchange_strong(expected, kDone, std::memory_order_acq_rel)) return;
  // The caller timed out and left: what the call produced is ours to dispose of.
  if (lateDisposer_) {
    try {
      lateDisposer_();
    } catch (...) {
    }
  }
}

bool CallCompletion::abandon() noexcept {
  uint32_t expected = kPending;
  return counter_.compare_exchange_strong(expected, kAbandoned, std::memory_order_acq_rel);
}

void FunctorTaskWithReturn::run() {
  int32_t result = kxapalerr_softwareFaultAPALInternalUseOnly;
  try {
    if (functor_) result = functor_();
  } catch (...) {
    result = kxapalerr_softwareFaultAPALInternalUseOnly;
  }
  completion_->complete(result);
}

ExpandableThreadedTaskQueue::ExpandableThreadedTaskQueue(int32_t initialWorkers)
    : ExpandableThreadedTaskQueue(initialWorkers, getUpperBoundValueOfThreadsInPool()) {}

ExpandableThreadedTaskQueue::ExpandableThreadedTaskQueue(int32_t initialWorkers, int32_t bound) : bound_(bound) {
  // Workers never touch the worker list, and nobody can push before construction ends.
  try {
    for (int32_t i = 0; i < initialWorkers; ++i) _startWorker();
  } catch (...) {
    // The destructor will not run: stop and join what was started.
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    throw;
  }
}

ExpandableThreadedTaskQueue::~ExpandableThreadedTaskQueue() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

int32_t ExpandableThreadedTaskQueue::getUpperBoundValueOfThreadsInPool() {
  return runtime_toggles::readPoolThreadLimit();
}

size_t ExpandableThreadedTaskQueue::workerCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return workers_.size();
}

int32_t ExpandableThreadedTaskQueue::idleWorkers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return idle_;
}

void ExpandableThreadedTaskQueue::push(const TaskHolder& task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    _growIfNeeded();
    pending_.push_back(task);
  }
  wake_.notify_one();
}

void ExpandableThreadedTaskQueue::_growIfNeeded() {
  // An idle worker that was woken but has not yet taken its task still counts as idle:
  // a new task finds a free worker only when the idle ones outnumber the pending tasks.
  // Otherwise a second calibration could wait hours behind the first.
  if (static_cast<size_t>(idle_) > pending_.size()) return;
  if (bound_ >= 0 && workers_.size() >= static_cast<size_t>(bound_)) return;
  try {
    _startWorker();
  } catch (const std::system_error&) {
    // No thread to be had: the task waits for a worker that exists.
    if (workers_.empty()) throw;
  }
}

void ExpandableThreadedTaskQueue::_startWorker() {
  workers_.emplace_back([this] { _workerLoop(); });
}

void ExpandableThreadedTaskQueue::_workerLoop() {
  for (;;) {
    TaskHolder local;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ++idle_;
      wake_.wait(lock, [this] { return stop_ || !pending_.empty(); });
      --idle_;
      if (pending_.empty()) return;  // stopping, and nothing left to run
      local = std::move(pending_.front());
      pending_.pop_front();
    }
    local.task().runNoThrow();
  }
}

}  // namespace selfcalhal
