// The expandable worker pool: growth, its bound, draining at destruction, failing tasks,
// and the completion wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "module/selfcal/Poller.h"
#include "module/selfcal/TaskQueue.h"
#include "platform/error/Exception.h"
#include "standins/driver/SimDriver.h"

using namespace selfcalhal;
using Clock = std::chrono::steady_clock;

namespace {

// Holds tasks inside until released, and tells how many were inside at once.
class Gate {
 public:
  void enter() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++inside_;
    if (inside_ > maxInside_) maxInside_ = inside_;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
    --inside_;
  }
  // Waits until `n` tasks are inside at once (false after 5 s).
  bool waitInside(int n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return inside_ >= n; });
  }
  void open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  int maxInside() {
    std::lock_guard<std::mutex> lock(mutex_);
    return maxInside_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int inside_ = 0;
  int maxInside_ = 0;
  bool open_ = false;
};

std::shared_ptr<CallCompletion> post(TaskQueue& queue, std::function<int32_t()> functor) {
  auto completion = std::make_shared<CallCompletion>();
  queue.push(TaskHolder(std::make_unique<FunctorTaskWithReturn>(completion, std::move(functor))));
  return completion;
}

void waitIdle(ExpandableThreadedTaskQueue& queue, int32_t idle) {
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (queue.idleWorkers() != idle && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(queue.idleWorkers(), idle);
}

TEST(SelfCalTaskQueue, AFailingTaskIsNeverASuccessAndAlwaysReleasesItsCaller) {
  const struct {
    const char* what;
    std::function<int32_t()> functor;
  } cases[] = {
      {"standard exception", []() -> int32_t { throw std::runtime_error("boom"); }},
      {"non-standard exception", []() -> int32_t { throw 42; }},
      {"empty functor", std::function<int32_t()>()},
  };
  ExpandableThreadedTaskQueue queue(1, -1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto completion = post(queue, c.functor);
    waitForCompletion(*completion, 5000000);
    EXPECT_EQ(completion->result(), -52003);
  }
}

TEST(SelfCalTaskQueue, TasksPostedBackToBackRunInParallelOnTwoWorkers) {
  ExpandableThreadedTaskQueue queue(1, -1);
  waitIdle(queue, 1);
  Gate gate;
  // Posted with no pause: the one idle worker may not have taken the first task yet when
  // the second arrives, and the second must not wait behind it.
  auto first = post(queue, [&] { return gate.enter(), 1; });
  auto second = post(queue, [&] { return gate.enter(), 2; });
  EXPECT_TRUE(gate.waitInside(2));
  EXPECT_EQ(queue.workerCount(), 2u);
  gate.open();
  waitForCompletion(*first, 5000000);
  waitForCompletion(*second, 5000000);
  EXPECT_EQ(first->result(), 1);
  EXPECT_EQ(second->result(), 2);
}

TEST(SelfCalTaskQueue, ThePoolNeverExceedsItsBound) {
  const struct {
    int32_t bound;
    int expectedWorkers;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {-1, 6}, {-5, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bound);
    ExpandableThreadedTaskQueue queue(1, c.bound);
    EXPECT_EQ(queue.bound(), c.bound);
    waitIdle(queue, 1);  // a first worker not yet waiting is not known to be idle
    Gate gate;
    std::vector<std::shared_ptr<CallCompletion>> calls;
    for (int i = 0; i < 6; ++i) calls.push_back(post(queue, [&gate, i] { return gate.enter(), i; }));
    EXPECT_TRUE(gate.waitInside(c.expectedWorkers));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // room for an excess worker to show
    EXPECT_EQ(queue.workerCount(), static_cast<size_t>(c.expectedWorkers));
    gate.open();
    for (int i = 0; i < 6; ++i) {
      waitForCompletion(*calls[i], 5000000);
      EXPECT_EQ(calls[i]->result(), i);
    }
    EXPECT_EQ(gate.maxInside(), c.expectedWorkers);
    EXPECT_EQ(queue.workerCount(), static_cast<size_t>(c.expectedWorkers));
  }
}

TEST(SelfCalTaskQueue, DestructionRunsEveryPendingTaskFirst) {
  std::atomic<int> ran{0};
  {
    ExpandableThreadedTaskQueue queue(1, 0);
    for (int i = 0; i < 5; ++i) {
      post(queue, [&ran] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return ran.fetch_add(1), 0;
      });
    }
  }
  EXPECT_EQ(ran.load(), 5);
}

TEST(SelfCalTaskQueue, TheBoundComesFromTheSystemToggleFile) {
  ASSERT_TRUE(kxsim::interposerReached());
  kxsim::SimDriver sim;
  EXPECT_EQ(ExpandableThreadedTaskQueue::getUpperBoundValueOfThreadsInPool(), -1);  // no file
  sim.writeFile("/var/local/quorvex/systemsettings/kxrf_features.ini",
                "[kxrfUpperBoundValueOfThreadsInPool]\nValue = 2\n");
  ExpandableThreadedTaskQueue queue(1);
  EXPECT_EQ(queue.bound(), 2);
  EXPECT_EQ(queue.workerCount(), 1u);
}

TEST(SelfCalPoller, ACompletedCallReturnsAndALateOneIsNotTaken) {
  CallCompletion done;
  done.complete(7);
  waitForCompletion(done, 0);  // already done: no time-out even with no time at all
  EXPECT_EQ(done.result(), 7);

  CallCompletion late;
  bool disposed = false;
  late.setLateDisposer([&] { disposed = true; });
  const auto start = Clock::now();
  try {
    waitForCompletion(late, 30000);
    ADD_FAILURE() << "no time-out";
  } catch (const kxerr::Exception& e) {
    EXPECT_EQ(e.status.code, -52007);
  }
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));
  late.complete(9);  // the task finishing after its caller left
  EXPECT_TRUE(disposed);
  EXPECT_FALSE(late.isDone());
}

}  // namespace
