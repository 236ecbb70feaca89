// Demotion notifications: delivery on the session's reader thread, dropping without a
// callback, and teardown (no callback runs once destroySession has returned, a running one
// is waited for, the registration is withdrawn and the thread is gone).
#include <dirent.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RoutingAdaptorTestSupport.h"

namespace {

using namespace ratest;
using namespace std::chrono_literals;

// The session's reader threads are counted by the thread name each one sets, "kx7402hal", read
// from every task's comm file. If /proc cannot be listed, the count is 0.
size_t readerThreads() {
  size_t count = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return 0;
  while (dirent* entry = readdir(tasks)) {
    // This skips the "." and ".." entries of the task directory.
    if (entry->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name == "kx7402hal") ++count;
  }
  closedir(tasks);
  return count;
}

// Thread start and exit are asynchronous, so the count is polled every 10 ms, up to 500 times
// (about five seconds), until it matches. The last count is returned either way.
size_t readerThreadsSettled(size_t expected) {
  size_t count = readerThreads();
  for (int i = 0; i < 500 && count != expected; ++i) {
    usleep(10000);
    count = readerThreads();
  }
  return count;
}

// The framework's demotion callback: records what it got and on which thread; the first
// call can be held until the test releases it.
struct Recorder {
  struct Demotion {
    void* context;
    int32_t reason;
    int32_t statusCode;
    bool freshText;
    std::string thread;
    std::thread::id threadId;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Demotion> demotions;
  // When holdFirst is set, the first callback sets holding and then blocks until the test sets
  // released. That keeps a callback running while destroySession is tried.
  bool holdFirst = false;
  bool holding = false;
  bool released = false;

  bool waitFor(size_t n, std::chrono::milliseconds limit = 5s) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, limit, [&] { return demotions.size() >= n; });
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex);
    return demotions.size();
  }
};

Recorder* gRecorder = nullptr;

int32_t onDemotion(void* context, int32_t reason, kxerr_Status* status) {
  // The code and whether the detail is empty are captured before kxerr_setJson writes to the
  // status, so they show what the adaptor passed in.
  Recorder::Demotion d{context, reason, status->code, status->json == nullptr, {}, std::this_thread::get_id()};
  char name[16] = {};
  // PR_GET_NAME writes up to 16 bytes, including the terminator, which fits the zeroed buffer.
  prctl(PR_GET_NAME, name, 0, 0, 0);
  d.thread = name;
  // Text left in the status: the adaptor frees it through the status's own callback.
  kxerr_setJson(status, R"({"left":"behind"})");
  std::unique_lock<std::mutex> lock(gRecorder->mutex);
  gRecorder->demotions.push_back(d);
  gRecorder->changed.notify_all();
  // The hold happens while the recorder's mutex is held through the wait, which releases it so the
  // test can set released.
  if (gRecorder->holdFirst && gRecorder->demotions.size() == 1) {
    gRecorder->holding = true;
    gRecorder->changed.notify_all();
    gRecorder->changed.wait(lock, [] { return gRecorder->released; });
  }
  return 0;
}

class Demotion : public RoutingAdaptorFixture {
 protected:
  void SetUp() override {
    // gRecorder is set before the base SetUp and cleared only after the base TearDown has
    // destroyed the session, so no callback can see it null.
    gRecorder = &recorder_;
    RoutingAdaptorFixture::SetUp();
  }
  void TearDown() override {
    RoutingAdaptorFixture::TearDown();
    gRecorder = nullptr;
  }
  kxroco_ra_Session* openWithCallback() {
    Status status;
    kxroco_ra_Session* s =
        ra_.createSessionWithDemotionFunc(path_.c_str(), &allocate, &onDemotion, &context_, &status);
    EXPECT_EQ(status.code, 0) << status.detail();
    return s;
  }

  Recorder recorder_;
  int context_ = 0;
};

TEST_F(Demotion, DeliveredOnTheReaderThreadWithAFreshStatus) {
  session_ = openWithCallback();
  ASSERT_NE(session_, nullptr);
  ASSERT_TRUE(kxsim::sendDemotionNotification());
  ASSERT_TRUE(kxsim::sendDemotionNotification());
  ASSERT_TRUE(recorder_.waitFor(2));
  std::lock_guard<std::mutex> lock(recorder_.mutex);
  for (const Recorder::Demotion& d : recorder_.demotions) {
    EXPECT_EQ(d.context, &context_);
    EXPECT_EQ(d.reason, 101);
    EXPECT_EQ(d.statusCode, 0);
    EXPECT_TRUE(d.freshText);
    EXPECT_EQ(d.thread, "kx7402hal");
    // The callback must run on a thread other than the test's own thread.
    EXPECT_NE(d.threadId, std::this_thread::get_id());
  }
}

TEST_F(Demotion, OtherMessagesAndForeignIdentifiersAreNotPassedOn) {
  session_ = openWithCallback();
  kxsim::NotificationRegistration registration;
  ASSERT_TRUE(kxsim::latestLiveRegistration(kxsim::kDemotionCookie, &registration));
  // A message of kind 2 and a kind-1 message with a shifted identifier must both be ignored. Only
  // the third message reaches the callback.
  ASSERT_TRUE(kxsim::sendNotification(registration.port, 2, registration.identifier));  // second kind
  ASSERT_TRUE(kxsim::sendNotification(registration.port, 1, registration.identifier + 8));
  ASSERT_TRUE(kxsim::sendNotification(registration.port, 1, registration.identifier));
  ASSERT_TRUE(recorder_.waitFor(1));
  // The wait lets any wrongly forwarded message arrive before the count is checked.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(recorder_.count(), 1u);
}

TEST_F(Demotion, WithoutCallbackTheReaderRunsAndMessagesAreDropped) {
  session_ = open();
  ASSERT_NE(session_, nullptr);
  // Even without a callback the session starts exactly one reader thread and registers for
  // demotions. Messages are then read and dropped.
  EXPECT_EQ(readerThreadsSettled(1), 1u);
  kxsim::NotificationRegistration registration;
  ASSERT_TRUE(kxsim::latestLiveRegistration(kxsim::kDemotionCookie, &registration));
  EXPECT_TRUE(kxsim::sendDemotionNotification());
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(recorder_.count(), 0u);
}

TEST_F(Demotion, DestroyWaitsForARunningCallbackAndStopsEverything) {
  recorder_.holdFirst = true;
  session_ = openWithCallback();
  ASSERT_TRUE(kxsim::sendDemotionNotification());
  {
    std::unique_lock<std::mutex> lock(recorder_.mutex);
    ASSERT_TRUE(recorder_.changed.wait_for(lock, 5s, [&] { return recorder_.holding; }));
  }
  std::atomic<bool> destroyed{false};
  // destroySession runs on its own thread because it must block while the held callback runs.
  // Calling it here would deadlock the test.
  std::thread closer([&] {
    ra_.destroySession(session_);
    destroyed = true;
  });
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(destroyed.load());  // the callback is still running
  {
    std::lock_guard<std::mutex> lock(recorder_.mutex);
    recorder_.released = true;
  }
  recorder_.changed.notify_all();
  closer.join();
  // session_ is cleared so the fixture's TearDown does not destroy it a second time.
  session_ = nullptr;
  EXPECT_TRUE(destroyed.load());

  // After destruction the demotion registration has been withdrawn and is no longer live. No
  // reader thread remains, and a new notification cannot be sent.
  const std::vector<uint32_t> withdrawn = kxsim::notificationUnregistrations();
  EXPECT_NE(std::find(withdrawn.begin(), withdrawn.end(), kxsim::kDemotionCookie), withdrawn.end());
  EXPECT_FALSE(kxsim::latestLiveRegistration(kxsim::kDemotionCookie, nullptr));
  EXPECT_EQ(readerThreadsSettled(0), 0u);
  EXPECT_FALSE(kxsim::sendDemotionNotification());
  EXPECT_EQ(recorder_.count(), 1u);
}

TEST_F(Demotion, FailedCreationLeavesNoThreadBehind) {
  routing_->setTopographyName("otherDesign");
  Status status;
  // Creation fails after the reader would have started, because the design name is checked against
  // the device, and it still must leave no thread running.
  EXPECT_EQ(ra_.createSessionWithDemotionFunc(path_.c_str(), &allocate, &onDemotion, &context_, &status), nullptr);
  EXPECT_EQ(status.code, -50003);
  EXPECT_EQ(readerThreadsSettled(0), 0u);
}

}  // namespace
