/*
 * Tests the notification dispatcher, which watches the device directory for nodes named
 * "prefix\class\rest" and wakes waitForNotification once for each change to a node of a watched
 * class, or for any node when built with kAllClasses. The fixture runs everything against the
 * simulated driver: SetUp fails unless calls are redirected to it, and TearDown checks that the
 * real /dev/kx was neither created nor removed. build() makes a dispatcher for one class, and
 * waitOnce() runs a single wait on its own thread, stopping the dispatcher after a time limit so a
 * missing notification shows up as stillWaiting rather than a hang. The tests cover class
 * filtering, queue overflow, directories created late or recreated, stop from several threads, and
 * descriptor cleanup.
 */
#include "platform/driver/NotificationDispatcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <set>
#include <thread>

#include "standins/driver/SimDriver.h"

namespace {

using nKXAPALS100::tStatus;
using vrkhal::nKXAPAL000::tNotificationDispatcher;
using namespace std::chrono_literals;

// The watched class in most tests; "varn_other" stands for a class the dispatcher must ignore.
constexpr char kClass[] = "varn_kx7402k";

// Asks the kernel directly, past the interposer.
bool realPathExists(const char* path) {
  struct stat info;
  // Any failure, not only a missing path, reads as absent.
  return syscall(SYS_newfstatat, AT_FDCWD, path, &info, 0) == 0;
}

std::set<int> openDescriptors() {
  std::set<int> fds;
  DIR* directory = opendir("/proc/self/fd");
  if (directory == nullptr) return fds;
  // The listing's own descriptor is open only while this function runs, so it is left out to keep
  // before and after sets comparable.
  const int own = dirfd(directory);
  while (const dirent* entry = readdir(directory)) {
    // Skips the "." and ".." entries.
    if (entry->d_name[0] != '.' && atoi(entry->d_name) != own) fds.insert(atoi(entry->d_name));
  }
  closedir(directory);
  return fds;
}

// node("PXI1Slot2", kClass, "0") gives "PXI1Slot2\varn_kx7402k\0", with a single backslash before
// and after the class.
std::string node(const char* prefix, const char* interfaceClass, const char* rest) {
  return std::string(prefix) + "\\" + interfaceClass + "\\" + rest;
}

// stillWaiting means no answer came within the limit and only the forced stop ended the wait.
enum class Outcome { notified, stopped, failed, stillWaiting };

std::ostream& operator<<(std::ostream& out, Outcome outcome) {
  // Indexed by the enumerator value, so the order must follow the enum.
  static const char* const names[] = {"notified", "stopped", "failed", "still waiting"};
  return out << names[static_cast<int>(outcome)];
}

class Dispatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kxsim::interposerReached()) << "calls would reach the real /dev";
    // Remembered so TearDown can show the tests left the real directory as they found it.
    realDeviceDirectory_ = realPathExists("/dev/kx");
  }
  void TearDown() override {
    if (dispatcher_) {
      // Any thread still blocked in a wait is released before the dispatcher is destroyed.
      dispatcher_->stop();
      dispatcher_.reset();
    }
    EXPECT_EQ(realPathExists("/dev/kx"), realDeviceDirectory_) << "the real /dev was touched";
  }

  void build(const char* interfaceClass = kClass) {
    const char* names[] = {interfaceClass};
    tStatus status;
    dispatcher_ = std::make_unique<tNotificationDispatcher>(names, 1, status);
    ASSERT_EQ(status.code, 0);
  }

  // One wait on a thread of its own; after `limit` without an answer the dispatcher is
  // stopped, so a test never hangs.
  Outcome waitOnce(std::chrono::milliseconds limit = 5000ms) {
    tNotificationDispatcher* dispatcher = dispatcher_.get();
    // The flag starts true so that only a stopping wait turns it false; an error code takes
    // precedence over both.
    auto result = std::async(std::launch::async, [dispatcher] {
      tStatus status;
      bool notified = true;
      dispatcher->waitForNotification(&notified, status);
      return status.code != 0 ? Outcome::failed : notified ? Outcome::notified : Outcome::stopped;
    });
    if (result.wait_for(limit) == std::future_status::ready) return result.get();
    dispatcher->stop();
    const Outcome late = result.get();
    // Stopped after the timeout means nothing arrived in time; a late notified or failed result is
    // passed on as it is.
    return late == Outcome::stopped ? Outcome::stillWaiting : late;
  }

  // Declared before dispatcher_, so it is destroyed after it.
  kxsim::SimDriver sim_;
  std::unique_ptr<tNotificationDispatcher> dispatcher_;
  bool realDeviceDirectory_ = false;
};

TEST_F(Dispatcher, WatchedNodesWakeTheWaitOthersDoNot) {
  sim_.createDeviceDirectory();
  sim_.createDeviceNode(node("PXI1Slot2", kClass, "0"));  // exists before: not reported
  build();

  // Queued in the kernel before the wait starts: only the watched class counts.
  sim_.createDeviceNode(node("PXI1Slot3", "varn_other", "0"));
  sim_.createDeviceNode("plain");                              // no class
  sim_.createDeviceNode("PXI1Slot4\\" + std::string(kClass));  // one backslash: no class either
  sim_.createDeviceNode(node("PXI1Slot3", kClass, "0"));
  EXPECT_EQ(waitOnce(), Outcome::notified);

  sim_.removeDeviceNode(node("PXI1Slot3", kClass, "0"));
  EXPECT_EQ(waitOnce(), Outcome::notified);

  sim_.removeDeviceNode(node("PXI1Slot3", "varn_other", "0"));
  // A change to an ignored class alone must leave the wait blocked.
  EXPECT_EQ(waitOnce(300ms), Outcome::stillWaiting);
}

TEST_F(Dispatcher, QueueOverflowIsReportedWhateverTheFilter) {
  // The kernel drops events past this many and queues one overflow event instead.
  long limit = 0;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
  // An unreadable or very large limit would make the test meaningless or slow, so it is skipped
  // instead.
  if (limit <= 0 || limit > 100000) GTEST_SKIP() << "inotify queue limit " << limit;
  sim_.createDeviceDirectory();
  build();
  // Only other classes' nodes, more than the queue holds: the watched node that may hide
  // among the dropped events can be found only if the overflow itself wakes the wait.
  for (long i = 0; i <= limit; ++i)
    sim_.createDeviceNode(node("PXI1Slot3", "varn_other", std::to_string(i).c_str()));
  EXPECT_EQ(waitOnce(), Outcome::notified);
}

TEST_F(Dispatcher, AllClassesReportsNodesWithoutAClass) {
  build(tNotificationDispatcher::kAllClasses);
  EXPECT_TRUE(dispatcher_->contains("anything"));
  // With kAllClasses, contains accepts any name, even null.
  EXPECT_TRUE(dispatcher_->contains(nullptr));
  // "kx" appearing in "/dev" is no device node: only "plain" inside it counts.
  sim_.createDeviceDirectory();
  sim_.createDeviceNode("plain");
  EXPECT_EQ(waitOnce(), Outcome::notified);
  // Exactly one change: the directory itself does not count as a node.
  EXPECT_EQ(waitOnce(300ms), Outcome::stillWaiting);
}

TEST_F(Dispatcher, ContainsIsAnExactMatchInTheSortedList) {
  // Deliberately unsorted; contains still finds each one.
  const char* names[] = {"zeta", "alpha", "mid"};
  tStatus status;
  tNotificationDispatcher dispatcher(names, 3, status);
  ASSERT_EQ(status.code, 0);
  for (const char* name : names) EXPECT_TRUE(dispatcher.contains(name)) << name;
  // Prefixes, extensions and a different case all miss, so the match is exact and case-sensitive.
  for (const char* name : {"", "alph", "alphaa", "Mid", "zz"})
    EXPECT_FALSE(dispatcher.contains(name)) << name;
  EXPECT_FALSE(dispatcher.contains(nullptr));
  // The marker counts by its address: an equal empty string is just a class name.
  const char empty[] = "";
  const char* notMarker[] = {empty};
  tNotificationDispatcher plain(notMarker, 1, status);
  // Were the empty string taken as kAllClasses, "x" would be contained.
  EXPECT_FALSE(plain.contains("x"));
}

TEST_F(Dispatcher, AdoptsDeviceDirectoryCreatedLateWithItsNodes) {
  build();
  sim_.createDeviceDirectory();
  sim_.createDeviceNode(node("PXI1Slot2", kClass, "0"));
  sim_.createDeviceNode(node("PXI1Slot3", kClass, "0"));
  sim_.createDeviceNode(node("PXI1Slot4", "varn_other", "0"));
  // One change per watched node that was already there, one per call.
  EXPECT_EQ(waitOnce(), Outcome::notified);
  EXPECT_EQ(waitOnce(), Outcome::notified);
  // From then on the directory itself is watched.
  sim_.removeDeviceNode(node("PXI1Slot2", kClass, "0"));
  EXPECT_EQ(waitOnce(), Outcome::notified);
  EXPECT_EQ(waitOnce(300ms), Outcome::stillWaiting);
}

TEST_F(Dispatcher, BlockedWaitAdoptsDeviceDirectoryCreatedMeanwhile) {
  build();
  tNotificationDispatcher* dispatcher = dispatcher_.get();
  // The flag starts false here, so only a real notification makes the result true.
  auto waiter = std::async(std::launch::async, [dispatcher] {
    tStatus status;
    bool notified = false;
    dispatcher->waitForNotification(&notified, status);
    return notified && status.code == 0;
  });
  // The sleeps let the wait block before the directory exists and again before the node is
  // created.
  std::this_thread::sleep_for(100ms);
  sim_.createDeviceDirectory();
  std::this_thread::sleep_for(100ms);
  sim_.createDeviceNode(node("PXI1Slot2", kClass, "0"));
  // A stop ensures get() cannot hang; the flag then stays false and the check fails.
  if (waiter.wait_for(5s) != std::future_status::ready) dispatcher->stop();
  EXPECT_TRUE(waiter.get());
}

TEST_F(Dispatcher, DeviceDirectoryRemovedAndCreatedAgainIsWatchedAgain) {
  sim_.createDeviceDirectory();
  build();
  // The dispatcher must notice the old watch going away and watch the new directory.
  sim_.removeDeviceDirectory();
  sim_.createDeviceDirectory();
  sim_.createDeviceNode(node("PXI1Slot2", kClass, "0"));  // found by the rescan
  EXPECT_EQ(waitOnce(), Outcome::notified);
  sim_.createDeviceNode(node("PXI1Slot3", kClass, "0"));  // seen by the new watch
  EXPECT_EQ(waitOnce(), Outcome::notified);
  EXPECT_EQ(waitOnce(300ms), Outcome::stillWaiting);
}

TEST_F(Dispatcher, StopBeforeTheFirstWaitReturnsAtOnce) {
  sim_.createDeviceDirectory();
  build();
  dispatcher_->stop();
  // A second stop has no further effect.
  dispatcher_->stop();
  sim_.createDeviceNode(node("PXI1Slot2", kClass, "0"));
  // The stop persists: every later wait returns stopped even with a pending node.
  EXPECT_EQ(waitOnce(), Outcome::stopped);
  EXPECT_EQ(waitOnce(), Outcome::stopped);
}

TEST_F(Dispatcher, StopFromOtherThreadsWakesABlockedWait) {
  sim_.createDeviceDirectory();
  build();
  tNotificationDispatcher* dispatcher = dispatcher_.get();
  std::promise<void> started;
  auto waiter = std::async(std::launch::async, [dispatcher, &started] {
    tStatus status;
    bool notified = true;
    started.set_value();
    dispatcher->waitForNotification(&notified, status);
    return std::make_pair(notified, status.code);
  });
  started.get_future().wait();
  std::this_thread::sleep_for(50ms);  // most likely blocked by now; either order must work
  // Two concurrent stops may race with each other and with the blocked wait.
  std::thread first([dispatcher] { dispatcher->stop(); });
  std::thread second([dispatcher] { dispatcher->stop(); });
  first.join();
  second.join();
  ASSERT_EQ(waiter.wait_for(5s), std::future_status::ready);
  const auto result = waiter.get();
  // A stopped wait reports not notified and no error.
  EXPECT_FALSE(result.first);
  EXPECT_EQ(result.second, 0);
}

TEST_F(Dispatcher, WaitWithAnErrorInTheStatusDoesNothing) {
  sim_.createDeviceDirectory();
  build();
  sim_.createDeviceNode(node("PXI1Slot2", kClass, "0"));
  tStatus status;
  // A status that already carries an error makes the wait return at once without consuming events.
  status.code = -1;
  bool notified = true;
  dispatcher_->waitForNotification(&notified, status);
  EXPECT_FALSE(notified);
  EXPECT_EQ(status.code, -1);
  EXPECT_EQ(waitOnce(), Outcome::notified) << "the event is still there";
}

TEST_F(Dispatcher, DescriptorsAreCloseOnExecAndReleased) {
  const std::set<int> before = openDescriptors();
  build();
  std::set<int> added;
  for (int fd : openDescriptors()) {
    if (before.count(fd) == 0) added.insert(fd);
  }
  // Three new descriptors: the inotify instance and both ends of a pipe.
  EXPECT_EQ(added.size(), 3u) << "inotify and both pipe ends";
  for (int fd : added) EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << fd;
  dispatcher_.reset();
  // Destroying the dispatcher closes every descriptor it opened.
  EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
