// Interrupt waits released from another thread; also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "module/fpga/IRQContextFpgaHw.h"
#include "module/fpga/KxFpgaApi.h"
#include "standins/kxfpga/KxFpgaControl.h"

namespace {

using Status = nKXAPALS100::tStatus;

class IRQContextThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kxfpgasim::reset();
    ASSERT_EQ(KxFpgaDll_Open("<bitfile/>", nullptr, "RIO0", 0xD8000000u, &session), 0);
  }
  // Asserts `mask` from another thread once the waiter is blocked in the library.
  std::thread releaser(uint32_t mask) {
    // The spin on blockedWaiters makes the assertion come only after the wait has blocked, so the
    // test releases a blocked wait rather than finding an interrupt already pending.
    return std::thread([this, mask] {
      while (kxfpgasim::blockedWaiters() == 0) std::this_thread::yield();
      kxfpgasim::assertIrq(session, mask);
    });
  }
  uint32_t session = 0;
};

TEST_F(IRQContextThreadsTest, WaitIsReleasedByAnInterruptFromAnotherThread) {
  Status status;
  kxisl::IRQContextFpgaHw context(session, status);
  std::thread other = releaser(2);
  uint32_t asserted = 0;
  bool timedOut = true;
  // The 60000 timeout only limits how long a broken wait could hang; the releaser asserts 2 as
  // soon as this call blocks.
  context.wait(2, 60000, &asserted, &timedOut, status);
  other.join();
  EXPECT_EQ(status.code, 0);
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(asserted, 2u);
}

TEST_F(IRQContextThreadsTest, AnotherInterruptDoesNotReleaseTheWait) {
  Status status;
  kxisl::IRQContextFpgaHw context(session, status);
  std::thread other = releaser(1);
  bool timedOut = false;
  // Asserting 1 does not match mask 2, so the wait times out after 100 and interrupt 1 stays
  // asserted.
  context.wait(2, 100, nullptr, &timedOut, status);
  other.join();
  EXPECT_EQ(status.code, 0);
  EXPECT_TRUE(timedOut);
  EXPECT_EQ(kxfpgasim::assertedIrqs(session), 1u);
}

TEST_F(IRQContextThreadsTest, TwoContextsWaitSideBySide) {
  Status first, second;
  kxisl::IRQContextFpgaHw a(session, first), b(session, second);
  // Atomics carry each waiter's timedOut result back to the main thread without a data race.
  std::atomic<bool> aTimedOut{true}, bTimedOut{true};
  std::thread waiterA([&] {
    bool t = true;
    a.wait(1, 60000, nullptr, &t, first);
    aTimedOut = t;
  });
  std::thread waiterB([&] {
    bool t = true;
    b.wait(2, 60000, nullptr, &t, second);
    bTimedOut = t;
  });
  while (kxfpgasim::blockedWaiters() < 2) std::this_thread::yield();
  // The main thread waits until both contexts are blocked; mask 3 holds bits 1 and 2, so this one
  // assertion releases both waits.
  kxfpgasim::assertIrq(session, 3);
  waiterA.join();
  waiterB.join();
  EXPECT_EQ(first.code, 0);
  EXPECT_EQ(second.code, 0);
  EXPECT_FALSE(aTimedOut);
  EXPECT_FALSE(bTimedOut);
}

}  // namespace
