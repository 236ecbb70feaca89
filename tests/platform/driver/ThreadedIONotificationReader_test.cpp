// The threaded reader: its thread, the callback, stop ordering and faults of the socket.
#include <dirent.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/driver/IONotification.h"
#include "standins/driver/SimDriver.h"
#include "standins/driver/SimNetlink.h"

namespace {

using nKXAPALS100::tStatus;
using vrkhal::nKXAPAL000::tDeviceInterfaceProxy;
using vrkhal::nKXAPAL000::tIONotification;
using vrkhal::nKXAPAL000::tThreadedIONotificationReader;
using namespace std::chrono_literals;

// The callback raises hits when a delivery's identifier equals this object's address.
struct Notification : tIONotification {
  int hits = 0;  // touched only on the reader's thread
};

// Makes the constructors and wakeDescriptor public, so tests can build readers and count unread
// wake bytes.
struct Reader : tThreadedIONotificationReader {
  using tThreadedIONotificationReader::tThreadedIONotificationReader;
  using tThreadedIONotificationReader::wakeDescriptor;
};

// One callback invocation. The payload is copied because it is only borrowed during the call. The
// name, policy and priority of the thread the callback ran on are kept with it.
struct Delivery {
  int32_t kind;
  uint64_t identifier;
  std::vector<uint8_t> payload;
  int64_t code;
  std::string threadName;
  int policy;
  int priority;
};

// What the callback saw; the callback can be held until the test releases it.
struct Recorder {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Delivery> deliveries;
  // When set, the callback blocks after recording the first delivery until release() is called.
  // This lets later messages and a stop queue up behind a busy thread.
  bool holdFirst = false;
  bool released = false;

  size_t count() {
    std::lock_guard<std::mutex> lock(mutex);
    return deliveries.size();
  }
  // Returns false if fewer than n deliveries arrived within the limit, 5 s by default.
  bool waitFor(size_t n, std::chrono::milliseconds limit = 5s) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, limit, [&] { return deliveries.size() >= n; });
  }
  // The flag is set under the mutex before notifying, so a callback waiting in onNotification
  // cannot miss the wake-up.
  void release() {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    changed.notify_all();
  }
  std::vector<Delivery> copy() {
    std::lock_guard<std::mutex> lock(mutex);
    return deliveries;
  }
};

// Set in SetUp and cleared in TearDown. The callback uses it, so it must be set before any reader
// can deliver.
Recorder* gRecorder = nullptr;
Notification* gRegistered = nullptr;  // the object a registration test expects back

// Everything is copied before the recorder lock is taken. The held first call then waits on the
// condition, and that wait gives the lock up so release() and waitFor() can run.
void onNotification(int32_t kind, uint64_t identifier, const void* payload, uint32_t payloadSize,
                    tStatus* status) {
  Delivery d;
  d.kind = kind;
  d.identifier = identifier;
  d.payload.assign(static_cast<const uint8_t*>(payload), static_cast<const uint8_t*>(payload) + payloadSize);
  d.code = status->code;
  char name[16] = {};
  // PR_GET_NAME fills at most 16 bytes including the terminator, which is the size of name.
  prctl(PR_GET_NAME, name, 0, 0, 0);
  d.threadName = name;
  sched_param parameter{};
  pthread_getschedparam(pthread_self(), &d.policy, &parameter);
  d.priority = parameter.sched_priority;
  // hits is only touched here on the reader's thread, so it needs no lock.
  if (gRegistered != nullptr && identifier == reinterpret_cast<uintptr_t>(gRegistered)) ++gRegistered->hits;

  std::unique_lock<std::mutex> lock(gRecorder->mutex);
  gRecorder->deliveries.push_back(d);
  gRecorder->changed.notify_all();
  // Only the first delivery is held. Later calls record their delivery and return at once.
  if (gRecorder->holdFirst && gRecorder->deliveries.size() == 1) {
    gRecorder->changed.wait(lock, [] { return gRecorder->released; });
  }
}

// Threads of this process, and whether one of them carries the reader's name.
size_t threadCount(bool* readerNamed = nullptr) {
  size_t count = 0;
  if (readerNamed != nullptr) *readerNamed = false;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return 0;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    ++count;
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
    std::string name;
    // comm holds the thread's name as one line.
    std::getline(comm, name);
    if (readerNamed != nullptr && name == "kx7402hal") *readerNamed = true;
  }
  closedir(tasks);
  return count;
}

bool readerThreadAlive() {
  bool named = false;
  threadCount(&named);
  return named;
}

// The reader's thread exists from its constructor on, so it has ended once the count is
// back to what it was before.
bool threadCountDropsTo(size_t expected, std::chrono::milliseconds limit = 5s) {
  // Polls every 2 ms until the count is at or below expected. It gives up with false once the
  // limit has passed.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (threadCount() > expected) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

class ThreadedReader : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kxsim::interposerReached());
    // Clears the simulated netlink state, so registrations and sockets from earlier tests are not
    // seen here.
    kxsim::resetNetlink();
    gRecorder = &recorder_;
    // A sanitizer may start a helper thread of its own at the first thread creation; let
    // that happen before any thread count is taken.
    std::thread([] {}).join();
  }
  void TearDown() override {
    // Clears the globals so a callback can never reach this test's recorder or notification after
    // they are gone.
    gRecorder = nullptr;
    gRegistered = nullptr;
  }

  kxsim::SimDriver sim_;
  Recorder recorder_;
};

// enable registers the notification on the reader's socket. A message of kind 2 sent to that
// registration's port reaches the callback as kind 1, with the object's address as the identifier.
TEST_F(ThreadedReader, CallbackRunsOnTheNamedThreadAndFindsTheRegisteredObject) {
  const std::string path = sim_.addSimulatedInterface("PXI1Slot4", "varn_kx7402k", "0");
  tDeviceInterfaceProxy device;
  tStatus status;
  device.open(path.c_str(), status);
  ASSERT_EQ(status.code, 0);
  {
    // The constructor starts the thread, so isRunning is already true before any message is sent.
    Reader reader(2, &onNotification, status);
    ASSERT_EQ(status.code, 0);
    EXPECT_TRUE(reader.isRunning());
    Notification notification;
    gRegistered = &notification;
    notification.enable(reader, device, 0x51, status);
    ASSERT_EQ(status.code, 0);
    const auto registration = kxsim::notificationRegistrations().at(0);

    const uint8_t payload[3] = {1, 2, 3};
    ASSERT_TRUE(kxsim::sendNotification(registration.port, 2, registration.identifier, payload, 3));
    ASSERT_TRUE(recorder_.waitFor(1));
    notification.disable();
    const Delivery d = recorder_.copy().at(0);
    EXPECT_EQ(d.kind, 1);
    EXPECT_EQ(d.identifier, reinterpret_cast<uintptr_t>(&notification));
    EXPECT_EQ(d.payload, std::vector<uint8_t>({1, 2, 3}));
    EXPECT_EQ(d.code, 0);
    EXPECT_EQ(d.threadName, "kx7402hal");
    // The reader thread keeps the default SCHED_OTHER policy at priority 0.
    EXPECT_EQ(d.policy, SCHED_OTHER);
    EXPECT_EQ(d.priority, 0);
    EXPECT_EQ(notification.hits, 1);
  }
  // No thread named kx7402hal is left, because the destructor ended and joined it.
  EXPECT_FALSE(readerThreadAlive());  // joined by the destructor
}

TEST_F(ThreadedReader, StopBeforeTheFirstWaitEndsTheThreadWithoutACallback) {
  const size_t before = threadCount();
  tStatus status;
  Reader reader(0, &onNotification, status);
  ASSERT_EQ(status.code, 0);
  tStatus stopStatus;
  // Stopping before any message is sent ends the thread. A message sent afterwards is never
  // delivered.
  reader.stop(stopStatus);
  ASSERT_EQ(stopStatus.code, 0);
  EXPECT_TRUE(threadCountDropsTo(before));
  ASSERT_TRUE(kxsim::sendNotification(reader.port(), 1, 1));  // nobody reads it any more
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(recorder_.count(), 0u);
}

// stop writes only one wake byte however often it is called: FIONREAD shows 1 unread byte after
// two stops. Destroying the reader still closes its netlink socket.
TEST_F(ThreadedReader, TwoStopsLeaveOneWakeByteAndTheDestructorStillCloses) {
  const size_t before = threadCount();
  tStatus status;
  auto reader = std::make_unique<Reader>(2, &onNotification, status);
  ASSERT_EQ(status.code, 0);
  tStatus stopStatus;
  reader->stop(stopStatus);
  reader->stop(stopStatus);
  ASSERT_EQ(stopStatus.code, 0);
  ASSERT_TRUE(threadCountDropsTo(before));
  int pending = 0;
  ASSERT_EQ(ioctl(reader->wakeDescriptor(), FIONREAD, &pending), 0);
  EXPECT_EQ(pending, 1);
  reader.reset();
  EXPECT_TRUE(kxsim::netlinkSockets().empty());  // socket closed
  EXPECT_EQ(recorder_.count(), 0u);
}

// The held first callback keeps the thread busy while message 200 and the stop both become
// pending. When it resumes, the message is delivered before the stop ends the thread.
TEST_F(ThreadedReader, AQueuedMessageGoesBeforeAPendingStop) {
  recorder_.holdFirst = true;
  const size_t before = threadCount();
  tStatus status;
  Reader reader(2, &onNotification, status);
  ASSERT_EQ(status.code, 0);
  ASSERT_TRUE(kxsim::sendNotification(reader.port(), 1, 100));
  ASSERT_TRUE(recorder_.waitFor(1));  // the thread is held inside the first callback
  ASSERT_TRUE(kxsim::sendNotification(reader.port(), 2, 200));
  tStatus stopStatus;
  reader.stop(stopStatus);
  recorder_.release();
  ASSERT_TRUE(recorder_.waitFor(2));
  ASSERT_TRUE(threadCountDropsTo(before));
  ASSERT_TRUE(kxsim::sendNotification(reader.port(), 1, 300));  // after the stop: never read
  std::this_thread::sleep_for(20ms);
  const auto deliveries = recorder_.copy();
  ASSERT_EQ(deliveries.size(), 2u);
  EXPECT_EQ(deliveries[0].identifier, 100u);
  EXPECT_EQ(deliveries[1].identifier, 200u);
  EXPECT_EQ(deliveries[1].kind, 1);
}

// The kind3 and payloadSize33 messages reach the callback as failures, with identifier 0 and codes
// -52002 and -52024; the latter has an empty payload. The foreign-sender message is dropped, and
// the well-formed message after them is still delivered.
TEST_F(ThreadedReader, RejectedMessagesReachTheCallbackAsFailuresAndTheLoopGoesOn) {
  tStatus status;
  Reader reader(4, &onNotification, status);
  ASSERT_EQ(status.code, 0);
  ASSERT_TRUE(kxsim::sendNotification(reader.port(), 1, 0xBAD, nullptr, 0, kxsim::Malformation::kind3));
  ASSERT_TRUE(
      kxsim::sendNotification(reader.port(), 1, 0xBAD, nullptr, 0, kxsim::Malformation::foreignSender));
  ASSERT_TRUE(
      kxsim::sendNotification(reader.port(), 1, 0xBAD, nullptr, 0, kxsim::Malformation::payloadSize33));
  ASSERT_TRUE(kxsim::sendNotification(reader.port(), 2, 0x600D));
  ASSERT_TRUE(recorder_.waitFor(3));
  const auto deliveries = recorder_.copy();
  ASSERT_EQ(deliveries.size(), 3u);  // the foreign one was skipped
  EXPECT_EQ(deliveries[0].kind, 0);
  EXPECT_EQ(deliveries[0].identifier, 0u);
  EXPECT_EQ(deliveries[0].code, -52002);
  EXPECT_EQ(deliveries[1].identifier, 0u);
  EXPECT_EQ(deliveries[1].code, -52024);
  EXPECT_TRUE(deliveries[1].payload.empty());
  EXPECT_EQ(deliveries[2].identifier, 0x600Du);
  EXPECT_EQ(deliveries[2].code, 0);
}

// A socket that only shows an error must neither look like a notification nor keep the
// thread busy; a stop still ends it.
TEST_F(ThreadedReader, ErrorOnlySocketIsReportedAndBackedOffNotSpun) {
  {
    tStatus status;
    Reader reader(2, &onNotification, status);
    ASSERT_EQ(status.code, 0);
    // Each error report reaches the callback with code -52024 and identifier 0, and the thread
    // keeps running.
    ASSERT_TRUE(kxsim::breakNetlinkSocket(reader.port(), kxsim::SocketFault::error));
    ASSERT_TRUE(recorder_.waitFor(1));
    std::this_thread::sleep_for(300ms);
    const auto deliveries = recorder_.copy();
    // Spinning would call back thousands of times in 300 ms; the back-off doubles from 1 ms.
    EXPECT_LT(deliveries.size(), 30u);
    for (const Delivery& d : deliveries) {
      EXPECT_EQ(d.code, -52024);
      EXPECT_EQ(d.identifier, 0u);
    }
    // The error alone does not end the thread. Leaving the scope stops it through the destructor.
    EXPECT_TRUE(readerThreadAlive());
  }
  EXPECT_FALSE(readerThreadAlive());
}

// A hang-up is reported once with code -52024, and then the thread ends on its own.
TEST_F(ThreadedReader, HungUpSocketIsReportedOnceAndEndsTheThread) {
  const size_t before = threadCount();
  tStatus status;
  Reader reader(2, &onNotification, status);
  ASSERT_EQ(status.code, 0);
  ASSERT_TRUE(kxsim::breakNetlinkSocket(reader.port(), kxsim::SocketFault::hangUp));
  ASSERT_TRUE(threadCountDropsTo(before));
  const auto deliveries = recorder_.copy();
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].code, -52024);
  EXPECT_EQ(deliveries[0].identifier, 0u);
}

// With bind failing with EADDRINUSE, construction reports -52013, isRunning is false and no thread
// is added.
TEST_F(ThreadedReader, FailedConstructionStartsNoThread) {
  kxsim::injectNetlinkErrno(kxsim::NetlinkCall::bind, EADDRINUSE);
  const size_t before = threadCount();
  tStatus status;
  {
    Reader reader(2, &onNotification, status);
    EXPECT_EQ(status.code, -52013);
    EXPECT_FALSE(reader.isRunning());
    EXPECT_EQ(threadCount(), before);
  }
  EXPECT_EQ(recorder_.count(), 0u);
}

}  // namespace
