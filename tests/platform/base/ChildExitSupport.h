// Process exit while another thread is still inside the library: child processes whose main
// thread calls exit() while a worker keeps taking steps. A clean-up at exit that breaks what
// the worker uses shows as a child that does not exit with status 0. And children forked from
// a process that has loaded the libraries and opened sessions: their exit must end at once and
// leave the parent's threads and sessions alone.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

namespace kxtest {

// Waits for `child` at most `seconds`; one still running then is killed and reported as hung.
inline ::testing::AssertionResult endsWithStatusZero(pid_t child, int seconds) {
  const timespec pause{0, 10 * 1000 * 1000};
  for (int waited = 0; waited < seconds * 100; ++waited) {
    int status = 0;
    const pid_t got = waitpid(child, &status, WNOHANG);
    if (got == -1) return ::testing::AssertionFailure() << "waitpid failed";
    if (got == child) {
      if (WIFSIGNALED(status)) return ::testing::AssertionFailure() << "the child died of signal " << WTERMSIG(status);
      if (WEXITSTATUS(status) != 0) return ::testing::AssertionFailure() << "the child exited with " << WEXITSTATUS(status);
      return ::testing::AssertionSuccess();
    }
    nanosleep(&pause, nullptr);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return ::testing::AssertionFailure() << "the child did not end within " << seconds << " s";
}

// A check that runs in a forked child after the exit work of every library loaded after it was
// armed (exit handlers run in reverse order of registration): arm it before loading them. The
// check's result ends the child, before a leak check could count what only the parent's
// threads held; in the arming process it does nothing.
inline std::function<int()>& childExitCheck() {
  static std::function<int()> check;
  return check;
}
inline void armChildExitCheck() {
  static pid_t armedBy = 0;
  static bool armed = false;
  childExitCheck();  // built first, so it is destroyed after the handler has run
  armedBy = getpid();
  if (armed) return;
  armed = true;
  ::atexit([] {
    if (getpid() == armedBy || !childExitCheck()) return;
    _exit(childExitCheck()());
  });
}

// Forks a child of this process as it stands (its libraries loaded, its sessions open): the
// child runs `inChild()` and ends with exit() and its result, so every library's exit work runs
// in it. The child must end within a bounded time with status 0.
template <class InChild>
void expectForkedChildExitsCleanly(InChild&& inChild, int seconds = 60) {
  fflush(nullptr);  // nothing buffered is written twice
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) exit(inChild());
  EXPECT_TRUE(endsWithStatusZero(child, seconds));
}

// In each child: `setUp()` (0, or the child's exit code), then a worker repeating `step()`
// (0, or the child's exit code) until the process ends, while the main thread waits for a
// number of steps that grows with the round, so that the exit meets the worker at different
// points, and exits. A child reports through its exit status only. Whatever the library
// started in the parent does not exist in a child: the library is best loaded by `setUp`.
template <class SetUp, class Step>
void expectCleanExitsWhileWorking(SetUp&& setUp, Step&& step, int rounds = 8) {
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    fflush(nullptr);  // nothing buffered is written twice
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      if (const int code = setUp()) _exit(code);
      std::atomic<int> steps{0};
      std::thread worker([&] {
        for (;;) {
          if (const int code = step()) _exit(code);
          steps.fetch_add(1);
        }
      });
      while (steps.load() < 1 + round * 32) std::this_thread::yield();
      exit(0);  // the worker is still running: never joined
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    ASSERT_EQ(WEXITSTATUS(status), 0) << "a failed step or set-up, or a sanitizer's report";
  }
}

}  // namespace kxtest
