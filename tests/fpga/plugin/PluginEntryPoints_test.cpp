// The plug-in's entry points in the deliverable loaded by name: the reference count as
// sequences of calls, the objects and threads each sequence leaves, bad input, what sits at
// the alias path, a start that fails part-way, and a process that exits with the plug-in
// still running.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fpga/plugin/PluginSupport.h"

namespace {

using kxplugintest::threadCount;

class PluginEntryPoints : public kxplugintest::PluginFixture {};

TEST_F(PluginEntryPoints, ReferenceCountSequences) {
  // I initialise, F finalise; each row starts and ends with nothing running.
  struct Row {
    const char* calls;
    std::vector<int32_t> codes;
    std::vector<bool> running;  // the objects published after each call
  };
  const Row rows[] = {
      {"F", {-52003}, {false}},  // before any initialisation
      {"IF", {0, 0}, {true, false}},
      {"IIFF", {0, 0, 0, 0}, {true, true, true, false}},
      {"IFF", {0, 0, -52003}, {true, false, false}},  // one too many changes nothing...
      {"IF", {0, 0}, {true, false}},                  // ...so the next start builds afresh
      {"IFIF", {0, 0, 0, 0}, {true, false, true, false}},
      {"IIFIFF", {0, 0, 0, 0, 0, 0}, {true, true, true, true, true, false}},
  };
  for (const Row& row : rows) {
    const std::string calls = row.calls;
    for (size_t i = 0; i < calls.size(); ++i) {
      const int32_t code =
          calls[i] == 'I' ? plugin_.kxzel_initializePlugin() : plugin_.kxzel_finalizePlugin();
      EXPECT_EQ(code, row.codes[i]) << calls << " call " << i;
      EXPECT_EQ(probeList(), row.running[i] ? 0 : -52003) << calls << " call " << i;
      if (row.running[i]) {
        EXPECT_GE(threadCount(), baseThreads_ + 3) << calls << " call " << i;
      } else {
        EXPECT_EQ(threadCount(), baseThreads_) << calls << " call " << i;
      }
    }
    EXPECT_EQ(plugin_.kxzel_finalizePlugin(), -52003) << calls << ": the count is back at 0";
  }
}

TEST_F(PluginEntryPoints, BadInterfaceRequestsChangeNothing) {
  kxzel::IDeviceList* list = reinterpret_cast<kxzel::IDeviceList*>(this);
  EXPECT_EQ(plugin_.kxzel_getPluginInterface(0, &list), -52003);  // nothing published yet
  EXPECT_EQ(list, nullptr);
  ASSERT_EQ(plugin_.kxzel_initializePlugin(), 0);

  EXPECT_EQ(plugin_.kxzel_getPluginInterface(0, nullptr), -52005);
  EXPECT_EQ(plugin_.kxzel_getPluginInterface(1, nullptr), -52005);
  for (int32_t version : {1, -1, 2}) {
    list = reinterpret_cast<kxzel::IDeviceList*>(this);
    EXPECT_EQ(plugin_.kxzel_getPluginInterface(version, &list), -52005) << version;
    EXPECT_EQ(list, nullptr) << version;
  }

  // Version 0: a new, empty list each time.
  kxzel::IDeviceList* first = nullptr;
  kxzel::IDeviceList* second = nullptr;
  ASSERT_EQ(plugin_.kxzel_getPluginInterface(0, &first), 0);
  ASSERT_EQ(plugin_.kxzel_getPluginInterface(0, &second), 0);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->getCount(), 0u);
  EXPECT_TRUE(first->hasChanged());
  nKXAPALS100::tStatus status;
  first->refresh(status);
  EXPECT_EQ(first->getCount(), 2u);
  EXPECT_EQ(second->getCount(), 0u);
  first->release();
  second->release();

  // The refused calls left the count at 1.
  EXPECT_EQ(plugin_.kxzel_finalizePlugin(), 0);
  EXPECT_EQ(plugin_.kxzel_finalizePlugin(), -52003);
  EXPECT_EQ(threadCount(), baseThreads_);
}

class PluginWithoutAliasFolder : public kxplugintest::PluginFixture {
 protected:
  PluginWithoutAliasFolder() { withAliasFolder_ = false; }
};

TEST_F(PluginWithoutAliasFolder, FailedStartUndoesWhatItBuilt) {
  // The alias stack comes last: the manager, its observer thread and the factory were built.
  EXPECT_EQ(plugin_.kxzel_initializePlugin(), -52006);
  EXPECT_EQ(threadCount(), baseThreads_);
  EXPECT_EQ(probeList(), -52003);
  EXPECT_EQ(plugin_.kxzel_finalizePlugin(), -52003);

  sim_.makeDirectories(kxaliastest::kAliasDir);
  EXPECT_EQ(plugin_.kxzel_initializePlugin(), 0);
  EXPECT_EQ(probeList(), 0);
  EXPECT_EQ(plugin_.kxzel_finalizePlugin(), 0);
  EXPECT_EQ(threadCount(), baseThreads_);
}

// Runs the initialisation on a thread of its own. One that has not come back after a few
// seconds is stuck for good inside the plug-in mutex, so the process ends there, failed.
int32_t initializeOrGiveUp(kxplugintest::PluginExports& plugin) {
  std::packaged_task<int32_t()> task(plugin.kxzel_initializePlugin);
  std::future<int32_t> result = task.get_future();
  std::thread caller(std::move(task));
  if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    std::fprintf(stderr, "kxzel_initializePlugin did not return\n");
    std::_Exit(1);
  }
  caller.join();
  return result.get();
}

// What a path shows without following it: type, identity, size, change time, link target.
std::string pathState(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "absent";
  char target[512] = {};
  const ssize_t length = S_ISLNK(st.st_mode) ? ::readlink(path.c_str(), target, sizeof target) : 0;
  return std::to_string(st.st_mode) + "/" + std::to_string(st.st_ino) + "/" + std::to_string(st.st_size) +
         "/" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " -> " +
         std::string(target, std::max<ssize_t>(0, length));
}

// Watches a node for opens for writing, which a device node may act on: only an open with
// write access ends in IN_CLOSE_WRITE, and a look through an O_PATH descriptor is no open.
class WriteOpenWatch {
 public:
  explicit WriteOpenWatch(const std::string& node) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    EXPECT_GE(::inotify_add_watch(fd_, node.c_str(), IN_CLOSE_WRITE), 0);
  }
  ~WriteOpenWatch() { ::close(fd_); }
  bool seen() const {
    alignas(inotify_event) char events[4096];
    return ::read(fd_, events, sizeof events) > 0;
  }

 private:
  int fd_;
};

TEST_F(PluginEntryPoints, WhatSitsAtTheAliasPathIsRefusedAndLeftAsItIs) {
  // Anyone may place things at the shared path; a link (an administrator's) is followed.
  const std::string path = sim_.hostPath(kxaliastest::kAliasFile);
  const std::string elsewhere = sim_.hostPath("/var/local/quorvex/elsewhere.config");
  const std::string node = sim_.hostPath("/var/local/quorvex/node");
  struct Row {
    const char* what;
    std::function<void()> make;
    int32_t code;
    std::string watched = {};  // a node that must never be opened for writing
  };
  const Row rows[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); }, -52006, path},
      {"a link to a device node", [&] { ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0); }, -52006},
      {"a link to a FIFO with no writer side",
       [&] {
         ::unlink(node.c_str());
         ASSERT_EQ(::mkfifo(node.c_str(), 0666), 0);
         ASSERT_EQ(::symlink(node.c_str(), path.c_str()), 0);
       },
       -52006, node},
      {"a sparse file of 16 MiB and one byte",
       [&] {
         sim_.writeFile(kxaliastest::kAliasFile, "");
         ASSERT_EQ(::truncate(path.c_str(), (16 << 20) + 1), 0);
       },
       -52012},
      {"a link to a regular file",
       [&] {
         sim_.writeFile("/var/local/quorvex/elsewhere.config", "");
         ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
       },
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ::unlink(path.c_str());
    row.make();
    const std::string before = pathState(path);
    std::unique_ptr<WriteOpenWatch> watch;
    if (!row.watched.empty()) watch = std::make_unique<WriteOpenWatch>(row.watched);
    EXPECT_EQ(initializeOrGiveUp(plugin_), row.code);
    EXPECT_EQ(pathState(path), before) << "what sits at the path is left as it was";
    if (watch) {
      EXPECT_FALSE(watch->seen()) << "the node was opened for writing";
    }
    if (row.code == 0) {
      EXPECT_EQ(probeList(), 0);
      EXPECT_EQ(plugin_.kxzel_finalizePlugin(), 0);
      struct stat target {};
      ASSERT_EQ(::stat(elsewhere.c_str(), &target), 0);
      EXPECT_GT(target.st_size, 0) << "the document went where the link points";
    } else {
      EXPECT_EQ(probeList(), -52003);
      EXPECT_EQ(plugin_.kxzel_finalizePlugin(), -52003);
    }
    EXPECT_EQ(kxplugintest::threadCountOnceSettledAt(baseThreads_), baseThreads_);
  }
}

TEST_F(PluginEntryPoints, QueryLibraryRefusingItsSessionFailsTheStart) {
  kxqpxisim::kit().program("kxqpxi_openPXISession", -1074, 1);
  EXPECT_EQ(plugin_.kxzel_initializePlugin(), -1074);
  EXPECT_EQ(threadCount(), baseThreads_);
  EXPECT_EQ(probeList(), -52003);
  EXPECT_EQ(kxqpxisim::liveHandles(), 0u);  // the library binding went with the rest

  EXPECT_EQ(plugin_.kxzel_initializePlugin(), 0);
  EXPECT_EQ(probeList(), 0);
  EXPECT_EQ(plugin_.kxzel_finalizePlugin(), 0);
  EXPECT_EQ(kxqpxisim::liveHandles(), 0u);
}

TEST_F(PluginEntryPoints, ExitWithoutFinalisingDoesNotCrash) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (plugin_.kxzel_initializePlugin() != 0 || plugin_.kxzel_initializePlugin() != 0) std::_Exit(3);
        std::exit(0);  // static destructors and the exit hook run with the threads still going
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
