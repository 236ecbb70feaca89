// Acquires that wait for room: the FIFO's lock is dropped while they wait, a release from
// another thread wakes them, and every waiter that wakes passes the wake-up on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fpga/fifo/Fifo.h"
#include "fpga/fifo/FifoTestSupport.h"
#include "platform/driver/AutoOpenCloseInterfaceProxy.h"
#include "standins/driver/SimDriverTables.h"
#include "standins/driver/SimFpgaDevice.h"

namespace {

using kxfifotest::codeOf;
using Zel = kxzel::AutoOpenCloseInterfaceProxy<vrkhal::tInterfaceProxy_atomiczelddkmqt>;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kOwner = 0x5150;
constexpr uint32_t kChannel = 1;
constexpr int32_t kLongWaitMs = 20000;  // only reached when nobody wakes the waiter

class FifoThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kxsim::interposerReached());
    kxsim::registerDriverTables();
    const std::string path = sim_.addSimulatedInterface("dev0", "varn_atomiczelddkmqt", "0");
    proxy_ = Zel::create(path);
    kxzel::FifoFactory factory(proxy_);
    fifo_ = factory.create(
        kxfifotest::channel(kxzel::FifoImplementation::TargetToHost, kxzel::TypeU32::get(), kChannel), kOwner,
        -1, 1);
    fifo_->configure(1024, nullptr, 0);
    // The device has filled the ring whenever asked: only the host's own holding limits.
    model_.setFreeRunning(kxsim::SimFifoKey{path, kOwner, kChannel}, true);
    hold(1000);
  }
  void TearDown() override {
    // Joined here too, so that a failed assertion never leaves a thread running.
    for (std::thread& t : waiters_) {
      if (t.joinable()) t.join();
    }
  }
  uint64_t hold(uint64_t count, int32_t timeout = 0) {
    void* elements = nullptr;
    bool timedOut = true;
    uint64_t acquired = 0;
    fifo_->acquireReadElements(kxzel::TypeU32::get(), &elements, count, timeout, &timedOut, &acquired,
                               nullptr, 0);
    return acquired;
  }
  uint64_t held() { return fifo_->getPropertyU64(kxzel::kElementsAcquired); }
  // A waiter for `count` elements; its result lands in `outcome` (acquired count, or the code).
  void startWaiter(uint64_t count, std::atomic<int64_t>& outcome) {
    waiters_.emplace_back([this, count, &outcome] {
      uint64_t got = 0;
      const int32_t code = codeOf([&] { got = hold(count, kLongWaitMs); });
      outcome.store(code != 0 ? code : static_cast<int64_t>(got));
    });
  }
  // Until `n` threads are waiting: the lock is free and the room has not grown.
  void waitUntilBlocked(const std::vector<std::atomic<int64_t>*>& outcomes) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      bool anyDone = false;
      for (auto* o : outcomes) anyDone = anyDone || o->load() != kPending;
      ASSERT_FALSE(anyDone) << "a waiter returned before any release";
      // Reading a property takes the FIFO's lock: it is not held across the wait.
      if (held() == 1000) return;
    }
  }

  static constexpr int64_t kPending = -1;
  kxsim::SimDriver sim_;
  kxsim::SimFpgaDevice model_{sim_};
  std::shared_ptr<Zel> proxy_;
  std::unique_ptr<kxzel::IFifo> fifo_;
  std::vector<std::thread> waiters_;
};

TEST_F(FifoThreadsTest, AReleaseFromAnotherThreadWakesAWaitingAcquire) {
  std::atomic<int64_t> outcome{kPending};
  startWaiter(100, outcome);
  waitUntilBlocked({&outcome});
  const auto released = Clock::now();
  fifo_->releaseElements(500);
  waiters_[0].join();
  EXPECT_EQ(outcome.load(), 100);
  EXPECT_LT(Clock::now() - released, std::chrono::milliseconds(kLongWaitMs / 2));
  EXPECT_EQ(held(), 600u);
}

TEST_F(FifoThreadsTest, TwoWaitersAreWokenInTurnByOneRelease) {
  std::atomic<int64_t> first{kPending};
  std::atomic<int64_t> second{kPending};
  startWaiter(100, first);
  startWaiter(200, second);
  waitUntilBlocked({&first, &second});
  // One release sets the auto-reset event once; the waiter it wakes passes it on.
  fifo_->releaseElements(1000);
  for (std::thread& t : waiters_) t.join();
  EXPECT_EQ(first.load(), 100);
  EXPECT_EQ(second.load(), 200);
  EXPECT_EQ(held(), 300u);
}

}  // namespace
