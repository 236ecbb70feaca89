/*
 * Tests the platform synchronisation helpers: a recursive mutex made and freed through free
 * functions, events with auto- or manual-reset modes and optional timeouts, a monotonic nanosecond
 * clock, and a lazily built time base that racing threads must see consistently. createMutex does
 * nothing but null its output when the status already holds an error. A timed-out wait records its
 * code in the status, with a shortened component and a bare file name.
 */
#include "platform/base/Sync.h"

#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using nKXAPALS100::tStatus;

TEST(Mutex, CreateWithErrorInStatusYieldsNullAndKeepsTheStatus) {
  tStatus status;
  status.setCode(-50, "abc", "f.cpp", 3);
  // A non-null sentinel shows that the call actively writes nullptr rather than leaving the output
  // as it was.
  kxapal::Mutex* mutex = reinterpret_cast<kxapal::Mutex*>(0x1);
  // The status already holds code -50, so creation is skipped and the earlier error, component
  // text included, must survive.
  kxapal::createMutex(&mutex, status);
  EXPECT_EQ(mutex, nullptr);
  EXPECT_EQ(status.code, -50);
  EXPECT_STREQ(status.component, "abc");
}

TEST(Mutex, CreatedMutexIsRecursiveAndExcludesOtherThreads) {
  tStatus status;
  kxapal::Mutex* mutex = nullptr;
  kxapal::createMutex(&mutex, status);
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(status.code, 0);

  kxapal::lockMutex(mutex);
  kxapal::lockMutex(mutex);  // recursive: the owner may take it again
  bool otherGotIt = true;
  // Trylock from a second thread tests ownership without blocking; a trylock by the owner would
  // succeed on a recursive mutex and prove nothing.
  std::thread([&] {
    otherGotIt = pthread_mutex_trylock(mutex->native()) == 0;
    if (otherGotIt) pthread_mutex_unlock(mutex->native());
  }).join();
  EXPECT_FALSE(otherGotIt);
  // The two unlocks match the two locks; after only one, the other thread would still be refused.
  kxapal::unlockMutex(mutex);
  kxapal::unlockMutex(mutex);
  std::thread([&] {
    otherGotIt = pthread_mutex_trylock(mutex->native()) == 0;
    if (otherGotIt) pthread_mutex_unlock(mutex->native());
  }).join();
  EXPECT_TRUE(otherGotIt);

  kxapal::destroyMutex(mutex);
  // A null mutex must be accepted by destroyMutex.
  kxapal::destroyMutex(nullptr);
}

// Elapsed milliseconds of `f` on the monotonic clock.
template <class F>
int64_t elapsedMs(F&& f) {
  const int64_t start = kxapal::getMonotonicTimeNs();
  f();
  // The nanosecond difference divided by 1,000,000 truncates to whole milliseconds, so a 60 ms
  // wait reads as at least 60.
  return (kxapal::getMonotonicTimeNs() - start) / 1000000;
}

TEST(Event, TimedWaitWithoutSignalTimesOut) {
  tStatus status;
  // As the tests below show, the first argument selects auto-reset and the second the initial
  // signalled state.
  kxapal::Event event(true, false, status);
  ASSERT_EQ(status.code, 0);
  ASSERT_TRUE(event.isValid());

  bool result = true;
  const int64_t ms = elapsedMs([&] { result = event.wait(60, status); });
  EXPECT_FALSE(result);
  EXPECT_EQ(status.code, kxapalerr_operationTimedOut);
  EXPECT_STREQ(status.component, "internal_");  // cut to 9 characters
  // Only the bare file name is kept, with no directory part.
  EXPECT_STREQ(status.file, "Sync.cpp");
  // Only a lower bound is checked; scheduling can make the wait longer but never shorter.
  EXPECT_GE(ms, 60);
}

TEST(Event, ZeroTimeoutOnlyLooks) {
  tStatus status;
  kxapal::Event autoEvent(true, false, status);
  kxapal::Event manualEvent(false, true, status);
  ASSERT_EQ(status.code, 0);

  tStatus unset;
  // Not signalled: -52007 at once, even though a long wait would also fail.
  EXPECT_FALSE(autoEvent.wait(0, unset));
  EXPECT_EQ(unset.code, kxapalerr_operationTimedOut);

  tStatus ok;
  autoEvent.set();
  EXPECT_TRUE(autoEvent.wait(0, ok));
  EXPECT_EQ(ok.code, 0);
  EXPECT_FALSE(autoEvent.wait(0, ok)) << "an auto-reset event clears itself";

  tStatus manual;
  EXPECT_TRUE(manualEvent.wait(0, manual));
  EXPECT_TRUE(manualEvent.wait(0, manual)) << "a manual-reset event stays set";
  manualEvent.reset();
  EXPECT_FALSE(manualEvent.wait(0, manual));
  EXPECT_EQ(manual.code, kxapalerr_operationTimedOut);
}

TEST(Event, SetFromAnotherThreadEndsATimedWait) {
  tStatus status;
  kxapal::Event ready(true, false, status);
  kxapal::Event go(true, false, status);
  ASSERT_EQ(status.code, 0);
  std::thread setter([&] {
    // If go.set runs before the main thread starts waiting, the set stays pending on the
    // auto-reset event until the wait consumes it, so both orders must return true.
    ready.wait();
    go.set();
  });
  ready.set();
  tStatus waitStatus;
  // The 20-second limit only guards against a hang; success must come from the set.
  EXPECT_TRUE(go.wait(20000, waitStatus));
  EXPECT_EQ(waitStatus.code, 0);
  setter.join();
}

TEST(Event, ManualResetWakesEveryWaiter) {
  tStatus status;
  // Manual reset and not initially set: one set must release all three waiters, whether they began
  // waiting before or after it.
  kxapal::Event gate(false, false, status);
  ASSERT_EQ(status.code, 0);
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      gate.wait();
      ++woken;
    });
  }
  gate.set();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(woken.load(), 3);
}

TEST(MonotonicTime, MatchesTheMonotonicClockInNanoseconds) {
  timespec before{};
  clock_gettime(CLOCK_MONOTONIC, &before);
  const int64_t ns = kxapal::getMonotonicTimeNs();
  timespec after{};
  clock_gettime(CLOCK_MONOTONIC, &after);
  // Bracketing the call between two clock_gettime reads on the same clock shows the value is
  // CLOCK_MONOTONIC in nanoseconds, seconds × 1,000,000,000 plus tv_nsec.
  EXPECT_GE(ns, static_cast<int64_t>(before.tv_sec) * 1000000000 + before.tv_nsec);
  EXPECT_LE(ns, static_cast<int64_t>(after.tv_sec) * 1000000000 + after.tv_nsec);
}

TEST(TimeBase, FirstUsersRacingSeeTheSameConstants) {
  std::vector<std::thread> users;
  std::atomic<int> good{0};
  for (int i = 0; i < 4; ++i) {
    // All four threads may reach getTimeBase before it has been built, so the first build can
    // race; each thread must still see the complete expected values, never a partly written table.
    users.emplace_back([&] {
      const kxapal::TimeBase& base = kxapal::getTimeBase();
      if (base.first[0] == 1 && base.first[1] == 0 && base.second[0] == 1 && base.second[1] == 1000) ++good;
    });
  }
  for (auto& t : users) t.join();
  EXPECT_EQ(good.load(), 4);
  // Once the time base has been used, the ready flag must report it as built.
  EXPECT_TRUE(kxapal::isTimeBaseReady());
}

}  // namespace
