// The alias stack's threads: another process's alias reaches this process's handlers once,
// handler errors do not end the thread, and stopping leaves no handler running.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "fpga/aliases/AliasStorage.h"
#include "fpga/aliases/AliasSupport.h"
#include "fpga/aliases/PluginAliasStack.h"
#include "fpga/discovery/DeviceManager.h"
#include "fpga/discovery/QPxiLibrary.h"
#include "platform/base/LockableFile.h"

namespace {

using kxaliastest::kAliasFile;
using kxaliastest::kTokenA;

class CountingHandler : public kxzel::IChangeNotificationHandler {
 public:
  void notify() override {
    const int n = ++count;
    if (n <= throwFirst) throw std::runtime_error("handler failed");
  }
  std::atomic<int> count{0};
  int throwFirst = 0;
};

template <class Condition>
bool eventually(Condition&& condition) {
  // A deadline for a broken build only; the normal path returns as soon as it holds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

int threadsNamed(const std::string& name) {
  int found = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  while (dirent* task = readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
    std::string text;
    std::getline(comm, text);
    if (text == name) ++found;
  }
  closedir(tasks);
  return found;
}

using AliasThreadsFixture = kxaliastest::AliasStackFixture;

TEST_F(AliasThreadsFixture, AnotherProcessSetsAnAlias) {
  // The writer is forked before any thread of the stack exists and waits for its cue.
  int cue[2];
  ASSERT_EQ(pipe(cue), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(cue[1]);
    char go = 0;
    int rc = 1;
    if (read(cue[0], &go, 1) == 1) {
      try {
        kxjsonconfig::LockableFile file(kAliasFile, false, "kx7402hal");
        kxjsonconfig::Configuration configuration(file, nullptr, nullptr);
        kxzel::AliasStorageDataJsonconfig::writable(configuration.getData())->setAlias(kTokenA, "fromChild");
        configuration.commit();
        rc = 0;
      } catch (...) {
      }
    }
    _exit(rc);
  }
  close(cue[0]);

  build();
  // Each thread names itself as it starts.
  EXPECT_TRUE(eventually([] { return threadsNamed("internal_vrk_ha") == 2; }));
  CountingHandler handler;
  stack_->aliasManager().addChangeListener(&handler);
  EXPECT_EQ(stack_->aliasManager().getAlias(deviceA_), "");

  ASSERT_EQ(write(cue[1], "g", 1), 1);
  close(cue[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  ASSERT_TRUE(eventually([&] { return handler.count.load() >= 1; }));
  EXPECT_EQ(stack_->aliasManager().getAlias(deviceA_), "fromChild");
  // The write was one change: a later silent reload must not notify again.
  stack_->configuration().signalChange();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(handler.count.load(), 1);

  stack_->aliasManager().removeChangeListener(&handler);
  stack_.reset();
  EXPECT_EQ(threadsNamed("internal_vrk_ha"), 0);
}

TEST_F(AliasThreadsFixture, HandlerErrorsDoNotEndTheThreadAndStopEndsNotifications) {
  build();
  CountingHandler handler;
  handler.throwFirst = 1;
  stack_->aliasManager().addChangeListener(&handler);
  std::string conflicting;
  stack_->aliasManager().setAlias(deviceA_, "first", 0, conflicting);
  ASSERT_TRUE(eventually([&] { return handler.count.load() >= 1; }));
  // The first notify threw; the thread goes on and reports the next change.
  stack_->aliasManager().setAlias(deviceA_, "second", 0, conflicting);
  ASSERT_TRUE(eventually([&] { return handler.count.load() >= 2; }));
  EXPECT_EQ(stack_->aliasManager().getAlias(deviceA_), "second");

  // Changes keep arriving while the stack stops: nothing is notified after it is gone.
  std::atomic<bool> writing{true};
  std::thread writer([&] {
    int n = 0;
    while (writing.load()) {
      try {
        kxjsonconfig::LockableFile file(kAliasFile, false, "kx7402hal");
        kxjsonconfig::Configuration configuration(file, nullptr, nullptr);
        kxzel::AliasStorageDataJsonconfig::writable(configuration.getData())
            ->setAlias(kTokenA, "w" + std::to_string(++n));
        configuration.commit();
      } catch (...) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  ASSERT_TRUE(eventually([&] { return handler.count.load() >= 3; }));
  stack_->aliasManager().removeChangeListener(&handler);
  stack_.reset();
  const int after = handler.count.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  writing.store(false);
  writer.join();
  EXPECT_EQ(handler.count.load(), after);
}

}  // namespace
