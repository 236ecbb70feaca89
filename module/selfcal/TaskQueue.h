// The process-wide worker pool of self-calibration: calls into the calibration library can
// run for hours and must not run on an arbitrary caller thread, so each call is posted as a
// task and its caller polls for the task's completion.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace selfcalhal {

class Task {
 public:
  Task() = default;
  Task(const Task&) = default;
  Task& operator=(const Task&) = default;
  virtual ~Task() = default;
  virtual Task* clone() const = 0;
  virtual void run() = 0;
  // A worker must survive whatever a task throws.
  virtual void runNoThrow() noexcept;
};

class NullTask final : public Task {
 public:
  Task* clone() const override { return new NullTask; }
  void run() override {}
};

// Completion of one call, shared between the posting caller and the task, so that a task
// finishing after its caller gave up writes only into state that is still its own.
class CallCompletion {
 public:
  static constexpr uint32_t kPending = 0;
  static constexpr uint32_t kDone = 1;
  static constexpr uint32_t kAbandoned = 2;

  CallCompletion() = default;
  CallCompletion(const CallCompletion&) = delete;
  CallCompletion& operator=(const CallCompletion&) = delete;

  // Called by the task: stores the result and signals; when the caller has already given
  // up, runs the late disposer instead, since nobody will take what the call produced.
  void complete(int32_t result) noexcept;
  bool isDone() const noexcept { return counter_.load(std::memory_order_acquire) == kDone; }
  // Called by the caller at its deadline: true when the task had not finished (it now
  // owns its results), false when it finished just in time.
  bool abandon() noexcept;
  // Valid once isDone() was seen true.
  int32_t result() const noexcept { return result_; }
  // Set before posting; runs on the worker after a late completion.
  void setLateDisposer(std::function<void()> disposer) { lateDisposer_ = std::move(disposer); }

 private:
  std::atomic<uint32_t> counter_{kPending};
  int32_t result_ = 0;
  std::function<void()> lateDisposer_;
};

// Runs a functor returning int and signals its call's completion. A functor that throws,
// whatever it throws, completes with -52003: a failed call is never taken for a success
// and its caller is always released.
class FunctorTaskWithReturn final : public Task {
 public:
  FunctorTaskWithReturn(std::shared_ptr<CallCompletion> completion, std::function<int32_t()> functor)
      : completion_(std::move(completion)), functor_(std::move(functor)) {}
  Task* clone() const override { return new FunctorTaskWithReturn(*this); }
  void run() override;

 private:
  std::shared_ptr<CallCompletion> completion_;
  std::function<int32_t()> functor_;
};

// An owned task; empty stands for a null task. Copying clones.
class TaskHolder {
 public:
  TaskHolder() = default;
  explicit TaskHolder(std::unique_ptr<Task> task) : task_(std::move(task)) {}
  TaskHolder(const TaskHolder& other) : task_(other.task_ ? other.task_->clone() : nullptr) {}
  TaskHolder(TaskHolder&&) noexcept = default;
  TaskHolder& operator=(const TaskHolder& other) {
    if (this != &other) task_.reset(other.task_ ? other.task_->clone() : nullptr);
    return *this;
  }
  TaskHolder& operator=(TaskHolder&&) noexcept = default;

  Task& task() { return task_ ? *task_ : nullTask_; }

 private:
  std::unique_ptr<Task> task_;
  NullTask nullTask_;
};

class TaskQueue {
 public:
  virtual ~TaskQueue() = default;
  virtual void push(const TaskHolder& task) = 0;
};

class ExpandableThreadedTaskQueue final : public TaskQueue {
 public:
  // Bound from the toggle "UpperBoundValueOfThreadsInPool".
  explicit ExpandableThreadedTaskQueue(int32_t initialWorkers);
  // A given bound (negative: none; 0 keeps the initial workers only).
  ExpandableThreadedTaskQueue(int32_t initialWorkers, int32_t bound);
  // Drains the pending tasks and joins every worker.
  ~ExpandableThreadedTaskQueue() override;
  ExpandableThreadedTaskQueue(const ExpandableThreadedTaskQueue&) = delete;
  ExpandableThreadedTaskQueue& operator=(const ExpandableThreadedTaskQueue&) = delete;

  void push(const TaskHolder& task) override;

  // The toggle's value, -1 when there is no toggle file or value.
  static int32_t getUpperBoundValueOfThreadsInPool();

  int32_t bound() const { return bound_; }
  size_t workerCount() const;
  int32_t idleWorkers() const;

 private:
  void _growIfNeeded();
  void _startWorker();
  void _workerLoop();

  std::vector<std::thread> workers_;
  std::deque<TaskHolder> pending_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  int32_t idle_ = 0;
  const int32_t bound_;
};

// The one queue of the process (of this library), built with one worker at load.
ExpandableThreadedTaskQueue& processTaskQueue();

}  // namespace selfcalhal
