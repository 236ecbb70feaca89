// The pool starts one worker when its library is loaded; unloading the library runs the
// pending tasks and joins every worker before dlclose returns. A child forked from a process
// with the pool loaded ends at once: it has none of the workers and runs none of the tasks.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <atomic>

#include "platform/base/ChildExitSupport.h"

namespace {

// Threads of this process. A first thread is started and joined before counting, since a
// sanitizer runtime may add a helper thread of its own on the first thread creation.
int threadCount() {
  static const bool warmedUp = [] {
    std::thread([] {}).join();
    return true;
  }();
  (void)warmedUp;
  int count = 0;
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return -1;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(dir);
  return count;
}

TEST(SelfCalPoolUnload, LoadStartsOneWorkerAndUnloadJoinsAllAfterDraining) {
  const int before = threadCount();
  void* lib = dlopen(KXSELFCAL_POOL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto workers = reinterpret_cast<size_t (*)()>(dlsym(lib, "selfcalTestWorkerCount"));
  auto post = reinterpret_cast<void (*)(std::atomic<int>*, int, int)>(dlsym(lib, "selfcalTestPostSlowTasks"));
  ASSERT_NE(workers, nullptr);
  auto idle = reinterpret_cast<int32_t (*)()>(dlsym(lib, "selfcalTestIdleWorkers"));
  ASSERT_NE(post, nullptr);
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(workers(), 1u);
  EXPECT_EQ(threadCount(), before + 1);
  // The first worker counts as idle once it waits; only then do the tasks below find it.
  for (int i = 0; i < 5000 && idle() != 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(idle(), 1);

  std::atomic<int> done{0};
  post(&done, 3, 100);  // three at once: the pool grows to three workers
  EXPECT_EQ(workers(), 3u);
  ASSERT_EQ(dlclose(lib), 0);

  EXPECT_EQ(done.load(), 3) << "unload returned before the pending tasks ran";
  EXPECT_EQ(dlopen(KXSELFCAL_POOL_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr) << "library still loaded";
  EXPECT_EQ(threadCount(), before) << "a worker outlived the unload";
}

TEST(SelfCalPoolUnload, TheDeliverableStartsItsWorkerAtLoadAndJoinsItAtUnload) {
  const int before = threadCount();
  void* lib = dlopen("libkx7402hal.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  EXPECT_EQ(threadCount(), before + 1);
  ASSERT_EQ(dlclose(lib), 0);
  EXPECT_EQ(dlopen("libkx7402hal.so", RTLD_NOW | RTLD_NOLOAD), nullptr) << "library still loaded";
  EXPECT_EQ(threadCount(), before);
}

// The workers exist in the parent only, busy or waiting: the child's exit neither joins nor
// waits for them, and none of the parent's calls runs in the child. The parent still drains
// and joins at its unload.
TEST(SelfCalPoolUnload, AForkedChildEndsAtOnceAndLeavesTheParentsPoolAlone) {
  kxtest::armChildExitCheck();
  void* deliverable = dlopen("libkx7402hal.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(deliverable, nullptr) << dlerror();
  void* lib = dlopen(KXSELFCAL_POOL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto post = reinterpret_cast<void (*)(std::atomic<int>*, int, int)>(dlsym(lib, "selfcalTestPostSlowTasks"));
  ASSERT_NE(post, nullptr);
  static std::atomic<int> done{0};

  for (const int busy : {0, 3}) {
    SCOPED_TRACE(busy);
    post(&done, busy, 300);
    kxtest::expectForkedChildExitsCleanly([] {
      kxtest::childExitCheck() = [] { return done.load() == 0 ? 0 : 3; };
      return 0;
    });
  }
  ASSERT_EQ(dlclose(lib), 0);
  EXPECT_EQ(done.load(), 3) << "the parent's unload returned before its tasks ran";
  ASSERT_EQ(dlclose(deliverable), 0);
}

}  // namespace
