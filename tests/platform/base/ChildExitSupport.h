// Process exit while another thread is still inside the library: child processes whose main
// thread calls exit() while a worker keeps taking steps. A clean-up at exit that breaks what
// the worker uses shows as a child that does not exit with status 0.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace kxtest {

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
