// Notifications of the mm-wave head session: delivery on the reader's thread, which
// messages are passed on, replacing the callback, teardown order, and the reader's failure.
#include <errno.h>
#include <sys/prctl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MmHeadTestSupport.h"
#include "platform/base/ChildExitSupport.h"

namespace {

using mmheadtest::MmHeadFixture;
using namespace std::chrono_literals;

struct Delivery {
  void* userData;
  uint32_t code;
  uint8_t statusByte;
  std::string thread;
  std::thread::id threadId;
};

// What the callbacks saw; the first delivery can be held until the test releases it.
struct Recorder {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Delivery> deliveries;
  bool holdFirst = false;
  bool holding = false;
  bool released = false;

  void record(void* userData, uint32_t code, uint8_t statusByte) {
    Delivery d{userData, code, statusByte, {}, std::this_thread::get_id()};
    char name[16] = {};
    prctl(PR_GET_NAME, name, 0, 0, 0);
    d.thread = name;
    std::unique_lock<std::mutex> lock(mutex);
    deliveries.push_back(d);
    changed.notify_all();
    if (holdFirst && deliveries.size() == 1) {
      holding = true;
      changed.notify_all();
      changed.wait(lock, [this] { return released; });
    }
  }
  // Each test starts with nothing seen (the recorder outlives the tests of the process).
  void reset() {
    std::lock_guard<std::mutex> lock(mutex);
    deliveries.clear();
    holdFirst = holding = released = false;
  }
  bool waitFor(size_t n, std::chrono::milliseconds limit = 5s) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, limit, [&] { return deliveries.size() >= n; });
  }
  std::vector<Delivery> copy() {
    std::lock_guard<std::mutex> lock(mutex);
    return deliveries;
  }
};

// Never destroyed: a child forked while a callback waits on it must not wait at its exit.
Recorder& gRecorder = *new Recorder;
int gFirstData = 1;
int gSecondData = 2;

void first(void* userData, uint32_t code, uint8_t statusByte) {
  gRecorder.record(userData, code, statusByte);
}
// Marks its deliveries so that the test sees which callback ran.
void second(void* userData, uint32_t code, uint8_t statusByte) {
  gRecorder.record(userData, code + 100, statusByte);
}

class MmHeadNotify : public MmHeadFixture {
 protected:
  void SetUp() override {
    MmHeadFixture::SetUp();
    if (HasFatalFailure()) return;
    gRecorder.reset();
    session_ = openSession();
    ASSERT_NE(session_, nullptr);
  }
  kxsim::NotificationRegistration registration() {
    kxsim::NotificationRegistration r;
    EXPECT_TRUE(kxsim::latestLiveRegistration(kxsim::kMmHeadCookie, &r));
    return r;
  }
  // `first` registered, and its first delivery held on the reader thread.
  void holdFirstDelivery(kxsim::NotificationRegistration* own) {
    gRecorder.holdFirst = true;
    ASSERT_EQ(x_.registerCallback(session_, &first, &gFirstData), 0);
    *own = registration();
    ASSERT_TRUE(kxsim::sendMmHeadNotification(*own, kxsim::kMmHeadFirstEvent, 1));
    std::unique_lock<std::mutex> lock(gRecorder.mutex);
    ASSERT_TRUE(gRecorder.changed.wait_for(lock, 5s, [] { return gRecorder.holding; }));
  }
  // The session closed on another thread, which waits for the held delivery; `closed` is set
  // when the close returns.
  std::thread closeOnAnotherThread(std::atomic<bool>& closed) {
    void* session = session_;
    session_ = nullptr;
    return std::thread([this, session, &closed] {
      x_.close(session);
      closed = true;
    });
  }
  static void releaseHeldDelivery() {
    std::lock_guard<std::mutex> lock(gRecorder.mutex);
    gRecorder.released = true;
    gRecorder.changed.notify_all();
  }
};

TEST_F(MmHeadNotify, EventsReachTheCallbackOnTheReaderThread) {
  ASSERT_EQ(x_.registerCallback(session_, &first, &gFirstData), 0);
  const auto registrations = kxsim::notificationRegistrations();
  ASSERT_EQ(registrations.size(), 1u);
  EXPECT_EQ(registrations[0].cookie, 144u);
  const auto sockets = kxsim::netlinkSockets();
  ASSERT_EQ(sockets.size(), 1u);
  EXPECT_EQ(registrations[0].port, sockets[0].port);
  EXPECT_EQ(mmheadtest::readerThreadsSettled(1), 1u);

  ASSERT_TRUE(kxsim::sendMmHeadNotification(kxsim::kMmHeadFirstEvent, 0x5A));
  ASSERT_TRUE(kxsim::sendMmHeadNotification(kxsim::kMmHeadSecondEvent, 0xA5));
  ASSERT_TRUE(gRecorder.waitFor(2));
  const auto seen = gRecorder.copy();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].userData, &gFirstData);
  EXPECT_EQ(seen[0].code, 0u);
  EXPECT_EQ(seen[0].statusByte, 0x5A);
  EXPECT_EQ(seen[1].code, 1u);
  EXPECT_EQ(seen[1].statusByte, 0xA5);
  for (const Delivery& d : seen) {
    EXPECT_EQ(d.thread, "kx7402hal");
    EXPECT_NE(d.threadId, std::this_thread::get_id());
  }
}

// Only messages naming this session's notification object reach the callback; a valid
// message sent after the others proves that they were read and dropped.
TEST_F(MmHeadNotify, OnlyItsOwnNotificationIsPassedOn) {
  ASSERT_EQ(x_.registerCallback(session_, &first, &gFirstData), 0);
  const kxsim::NotificationRegistration own = registration();
  const uint8_t byte = 0x11;
  struct Case {
    const char* name;
    uint64_t identifier;
    kxsim::Malformation malformation;
  };
  const std::vector<Case> dropped = {
      {"identifier 0", 0, kxsim::Malformation::none},
      {"another object", own.identifier + 8, kxsim::Malformation::none},
      {"stale address", 0xDEADBEEF000ull, kxsim::Malformation::none},
      {"failed wait (kind 3)", own.identifier, kxsim::Malformation::kind3},
      {"failed wait (payload 33)", own.identifier, kxsim::Malformation::payloadSize33},
  };
  for (const Case& c : dropped) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(kxsim::sendNotification(own.port, 1, c.identifier, &byte, 1, c.malformation));
  }
  ASSERT_TRUE(kxsim::sendMmHeadNotification(own, kxsim::kMmHeadSecondEvent, 0x22));
  ASSERT_TRUE(gRecorder.waitFor(1));
  std::this_thread::sleep_for(50ms);
  const auto seen = gRecorder.copy();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].code, 1u);
  EXPECT_EQ(seen[0].statusByte, 0x22);
}

TEST_F(MmHeadNotify, ReplacingTheCallbackRegistersAgainOnTheSameReader) {
  ASSERT_EQ(x_.registerCallback(session_, &first, &gFirstData), 0);
  ASSERT_EQ(x_.registerCallback(session_, &second, &gSecondData), 0);
  EXPECT_EQ(kxsim::notificationUnregistrations(), std::vector<uint32_t>{144});
  const auto registrations = kxsim::notificationRegistrations();
  ASSERT_EQ(registrations.size(), 2u);
  EXPECT_EQ(registrations[1].cookie, 144u);
  EXPECT_EQ(registrations[1].identifier, registrations[0].identifier);
  EXPECT_EQ(registrations[1].port, registrations[0].port);
  EXPECT_EQ(kxsim::netlinkSockets().size(), 1u);
  EXPECT_EQ(mmheadtest::readerThreadsSettled(1), 1u);

  ASSERT_TRUE(kxsim::sendMmHeadNotification(kxsim::kMmHeadFirstEvent, 3));
  ASSERT_TRUE(gRecorder.waitFor(1));
  const auto seen = gRecorder.copy();
  EXPECT_EQ(seen[0].userData, &gSecondData);
  EXPECT_EQ(seen[0].code, 100u);
}

// A callback is running when the session is closed on another thread: the close waits for
// it, unregisters, ends the thread and releases the socket; nothing runs afterwards.
TEST_F(MmHeadNotify, CloseWaitsForARunningCallbackAndNoneRunsAfterIt) {
  kxsim::NotificationRegistration own;
  ASSERT_NO_FATAL_FAILURE(holdFirstDelivery(&own));
  // Queued behind the held one; the close must drop it.
  ASSERT_TRUE(kxsim::sendMmHeadNotification(own, kxsim::kMmHeadFirstEvent, 2));

  std::atomic<bool> closed{false};
  std::thread closer = closeOnAnotherThread(closed);
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(closed.load());
  releaseHeldDelivery();
  closer.join();

  EXPECT_EQ(gRecorder.copy().size(), 1u);
  EXPECT_EQ(kxsim::notificationUnregistrations(), std::vector<uint32_t>{144});
  EXPECT_TRUE(kxsim::netlinkSockets().empty());
  EXPECT_EQ(mmheadtest::readerThreads(), 0u);
  EXPECT_FALSE(kxsim::sendMmHeadNotification(own, kxsim::kMmHeadFirstEvent, 3));
}

// A child forked while a close waits for a running callback: the wait exists only in the
// parent, so the child's exit must not wait for it (destroying a condition that has a waiter
// blocks for good), and the parent's close still completes.
TEST_F(MmHeadNotify, AChildForkedWhileACloseWaitsForACallbackExitsAtOnce) {
  kxsim::NotificationRegistration own;
  ASSERT_NO_FATAL_FAILURE(holdFirstDelivery(&own));
  std::atomic<bool> closed{false};
  std::thread closer = closeOnAnotherThread(closed);
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(closed.load());

  kxtest::expectForkedChildExitsCleanly([] { return 0; });

  releaseHeldDelivery();
  closer.join();
  EXPECT_EQ(kxsim::notificationUnregistrations(), std::vector<uint32_t>{144});
  EXPECT_EQ(mmheadtest::readerThreads(), 0u);
}

TEST_F(MmHeadNotify, ClosingASessionThatNeverRegisteredUnregistersNothing) {
  x_.close(session_);
  session_ = nullptr;
  EXPECT_TRUE(kxsim::notificationUnregistrations().empty());
  EXPECT_TRUE(kxsim::netlinkSockets().empty());
  EXPECT_EQ(mmheadtest::readerThreads(), 0u);
}

// Once the reader failed to start, every later registration fails with the same code and
// makes no second reader; nothing is registered with the driver.
TEST_F(MmHeadNotify, RegistrationAfterAFailedReaderStartFailsWithItsCode) {
  kxsim::injectNetlinkErrno(kxsim::NetlinkCall::bind, EADDRINUSE, 1);
  const int32_t code = x_.registerCallback(session_, &first, &gFirstData);
  EXPECT_LT(code, 0);
  EXPECT_EQ(x_.registerCallback(session_, &second, &gSecondData), code);
  EXPECT_EQ(x_.registerCallback(session_, &first, &gFirstData), code);
  EXPECT_TRUE(kxsim::netlinkSockets().empty());
  EXPECT_TRUE(kxsim::notificationRegistrations().empty());
  EXPECT_EQ(mmheadtest::readerThreads(), 0u);
}

// A registration the driver refuses leaves the reader; the next one uses it.
TEST_F(MmHeadNotify, RefusedRegistrationIsReportedAndTheNextOneWorks) {
  kxsim::injectRegistrationErrno(EIO, 1);
  EXPECT_EQ(x_.registerCallback(session_, &first, &gFirstData), -52008);
  EXPECT_TRUE(kxsim::notificationRegistrations().empty());
  ASSERT_EQ(x_.registerCallback(session_, &second, &gSecondData), 0);
  // Never registered before: nothing to unregister.
  EXPECT_TRUE(kxsim::notificationUnregistrations().empty());
  EXPECT_EQ(kxsim::netlinkSockets().size(), 1u);
  ASSERT_TRUE(kxsim::sendMmHeadNotification(kxsim::kMmHeadSecondEvent, 9));
  ASSERT_TRUE(gRecorder.waitFor(1));
  EXPECT_EQ(gRecorder.copy()[0].userData, &gSecondData);
}

// Callback and user data are replaced while messages flow: every delivery sees a matching
// pair (and ThreadSanitizer sees no race between the caller and the reader's thread).
TEST_F(MmHeadNotify, ReplacementWhileMessagesFlowKeepsCallbackAndUserDataTogether) {
  ASSERT_EQ(x_.registerCallback(session_, &first, &gFirstData), 0);
  const kxsim::NotificationRegistration own = registration();
  std::atomic<bool> done{false};
  std::thread sender([&] {
    while (!done.load()) {
      kxsim::sendMmHeadNotification(own, kxsim::kMmHeadFirstEvent, 7);
      std::this_thread::sleep_for(200us);
    }
  });
  for (int i = 0; i < 200; ++i) {
    const bool odd = (i % 2) != 0;
    ASSERT_EQ(x_.registerCallback(session_, odd ? &second : &first, odd ? &gSecondData : &gFirstData), 0);
  }
  done = true;
  sender.join();
  ASSERT_TRUE(kxsim::sendMmHeadNotification(own, kxsim::kMmHeadSecondEvent, 8));
  ASSERT_TRUE(gRecorder.waitFor(1));
  x_.close(session_);
  session_ = nullptr;
  for (const Delivery& d : gRecorder.copy()) {
    EXPECT_EQ(d.userData, d.code == 0 ? &gFirstData : &gSecondData);
  }
}

}  // namespace
