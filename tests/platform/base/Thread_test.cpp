/*
 * Tests the thread controller. It starts a runnable on a new named thread with a requested
 * priority, reports whether the thread is running, joins it, refuses a second start while busy,
 * and joins in its destructor. A Probe runnable records its name, scheduling policy and priority
 * from inside the thread, and can hold until released, so the tests see what the controller really
 * set up. A positive priority asks for round-robin real-time scheduling, which an unprivileged
 * process may be refused.
 */
#include "platform/base/Thread.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "platform/base/Sync.h"

namespace {

using nKXAPALS100::tStatus;
using vrkhal::nKXAPAL000::iThread;
using vrkhal::nKXAPAL000::tThreadController;

// Records what the thread saw of itself; optionally holds until released.
class Probe : public iThread {
 public:
  // release_ is auto-reset and starts unset, so a holding probe blocks in run until release is
  // called. status_ is declared before release_ and is therefore constructed first.
  explicit Probe(bool hold = false) : hold_(hold), release_(true, false, status_) {}
  void run() override {
    // 17 bytes, because PR_GET_NAME writes up to 16 bytes: at most 15 characters plus the
    // terminator.
    char name[17] = {};
    prctl(PR_GET_NAME, name, 0, 0, 0);
    seenName = name;
    sched_param parameter{};
    // Read by the running thread itself, so it shows the policy actually in effect rather than the
    // one requested.
    pthread_getschedparam(pthread_self(), &policy, &parameter);
    priority = parameter.sched_priority;
    ++runs;
    if (hold_) release_.wait();
  }
  void release() { release_.set(); }

  std::string seenName;
  int policy = -1;
  int priority = -1;
  // Atomic because run writes it on the worker thread and the test reads it; the other fields are
  // only read after join.
  std::atomic<int> runs{0};

 private:
  bool hold_;
  tStatus status_;
  kxapal::Event release_;
};

TEST(ThreadController, RunsTheRunnableAndJoins) {
  Probe probe;
  tThreadController controller;
  tStatus status;
  controller.start(&probe, 0, "kxworker", status);
  ASSERT_EQ(status.code, 0);
  EXPECT_TRUE(controller.isRunning());
  controller.join();
  EXPECT_FALSE(controller.isRunning());
  EXPECT_EQ(probe.runs.load(), 1);
  EXPECT_EQ(probe.policy, SCHED_OTHER);
  EXPECT_EQ(probe.priority, 0);
  controller.join();  // a second join does nothing

  // A joined controller can start again.
  Probe again;
  // A negative priority still yields SCHED_OTHER, the same as zero.
  controller.start(&again, -3, "kxagain", status);
  ASSERT_EQ(status.code, 0);
  controller.join();
  EXPECT_EQ(again.runs.load(), 1);
  EXPECT_EQ(again.policy, SCHED_OTHER);
}

TEST(ThreadController, NamesTheThreadCutTo15Characters) {
  const struct {
    const char* given;
    const char* seen;
  } cases[] = {
      {"kx7402hal", "kx7402hal"},
      {"exactly15charsX", "exactly15charsX"},
      {"a-thread-name-longer-than-fifteen", "a-thread-name-l"},
  };
  // Names longer than 15 characters are cut to the kernel's limit, while exactly 15 stay whole.
  for (const auto& c : cases) {
    Probe probe;
    tThreadController controller;
    tStatus status;
    controller.start(&probe, 0, c.given, status);
    ASSERT_EQ(status.code, 0) << c.given;
    controller.join();
    EXPECT_EQ(probe.seenName, c.seen);
  }
}

TEST(ThreadController, StartWhileRunningIsRefusedAndLeavesTheThreadAlone) {
  Probe probe(true);
  tThreadController controller;
  tStatus status;
  controller.start(&probe, 0, "first", status);
  ASSERT_EQ(status.code, 0);

  Probe other;
  tStatus second;
  // The refused start must neither replace the running probe nor run the other one.
  controller.start(&other, 0, "second", second);
  EXPECT_EQ(second.code, kxapalerr_alreadyRunning);
  EXPECT_STREQ(second.component, "internal_");  // cut to 9 characters
  EXPECT_STREQ(second.file, "Thread.cpp");
  EXPECT_TRUE(controller.isRunning());

  // The held run can only finish, and join return, after release.
  probe.release();
  controller.join();
  EXPECT_EQ(probe.runs.load(), 1);
  EXPECT_EQ(probe.seenName, "first");
  EXPECT_EQ(other.runs.load(), 0);
}

TEST(ThreadController, ErrorInStatusStartsNothing) {
  Probe probe;
  tThreadController controller;
  tStatus status;
  // With an error preset, start must skip all work and keep this code.
  status.setCode(-1, "x", "y", 1);
  controller.start(&probe, 0, "never", status);
  EXPECT_EQ(status.code, -1);
  EXPECT_FALSE(controller.isRunning());
  controller.join();
  EXPECT_EQ(probe.runs.load(), 0);
}

TEST(ThreadController, PositivePriorityAsksForRoundRobin) {
  Probe probe;
  tThreadController controller;
  tStatus status;
  controller.start(&probe, 10, "kxrt", status);
  // Without the right to real-time scheduling, start fails with the OS fault code and starts
  // nothing; with it, the thread must run at SCHED_RR with priority 10.
  if (status.code == kxapalerr_osFault) {
    // This process may not use real-time scheduling; the refusal is the documented outcome.
    EXPECT_FALSE(controller.isRunning());
    EXPECT_EQ(probe.runs.load(), 0);
    return;
  }
  ASSERT_EQ(status.code, 0);
  controller.join();
  EXPECT_EQ(probe.policy, SCHED_RR);
  EXPECT_EQ(probe.priority, 10);
}

// In an unprivileged process the request for SCHED_RR makes the creation fail.
TEST(ThreadController, UnprivilegedPriorityIsRefusedWithOsFault) {
  // The child changes its own credentials and limits, leaving the test process unchanged, and
  // reports its result through its exit code.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0) {
      // Root may use real-time scheduling whatever the limit, so the child first drops to an
      // unprivileged user; exit code 77 means this could not be done.
      if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
    }
    const rlimit none = {0, 0};
    // An RTPRIO limit of 0 forbids any real-time priority to a non-root process.
    if (setrlimit(RLIMIT_RTPRIO, &none) != 0) _exit(77);
    Probe probe;
    tThreadController controller;
    tStatus status;
    controller.start(&probe, 10, "kxrt", status);
    const bool refused = status.code == kxapalerr_osFault && !controller.isRunning() &&
                         strcmp(status.component, "internal_") == 0;
    controller.join();
    // Exit 0 means refused as expected, 2 means the start succeeded because the system still
    // allows it, and 1 means any other outcome.
    _exit(refused ? 0 : (status.code == 0 ? 2 : 1));
  }
  int wstatus = 0;
  ASSERT_EQ(waitpid(child, &wstatus, 0), child);
  ASSERT_TRUE(WIFEXITED(wstatus));
  if (WEXITSTATUS(wstatus) == 77) GTEST_SKIP() << "cannot drop privileges to user 65534 here";
  if (WEXITSTATUS(wstatus) == 2) GTEST_SKIP() << "real-time scheduling stays allowed without privileges here";
  EXPECT_EQ(WEXITSTATUS(wstatus), 0) << "the refused start did not give -52008";
}

TEST(ThreadController, DestructorJoinsAThreadItsOwnerLeft) {
  Probe probe;
  {
    tThreadController controller;
    tStatus status;
    controller.start(&probe, 0, "left", status);
    ASSERT_EQ(status.code, 0);
  }
  // The controller left scope without a join; runs can be read here only because its destructor
  // joined the thread.
  EXPECT_EQ(probe.runs.load(), 1);
}

}  // namespace
