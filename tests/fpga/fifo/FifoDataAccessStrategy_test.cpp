// The host's position in a DMA ring: regions and copies across the ring's end with and
// without a mirror, the limits of acquire, release, read and write with their error sites,
// when the device is asked, and what a time-out or a device behind the host leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

#include "fpga/fifo/FifoDataAccessStrategyPivar.h"

namespace {

using nKXAPALS100::tStatus;

// The device side: answers a fixed total of available bytes.
class FakeDevice : public kxzel::IFifoAcquirerReleaser {
 public:
  uint64_t acquire(uint64_t byteCount, uint32_t timeoutMs, bool* timedOut, tStatus& status) override {
    ++acquires;
    asked = byteCount;
    lastTimeout = timeoutMs;
    if (code != 0) {
      status.setCode(code, "device", "fake", 1);
      return 0;
    }
    *timedOut = available < byteCount;
    return available;
  }
  void release(uint64_t byteCount, tStatus& status) override {
    if (status.isFatal()) return;
    released += byteCount;
  }
  uint64_t available = ~uint64_t{0} / 2;
  int32_t code = 0;
  int acquires = 0;
  uint64_t asked = 0;
  uint32_t lastTimeout = 0;
  uint64_t released = 0;
};

constexpr uint64_t kDepth = 1024;

class StrategyTest : public ::testing::Test {
 protected:
  // A ring of 32-bit elements; element i holds i.
  void initAt(uint64_t mirror, uint64_t position) {
    ring_.assign(kDepth + mirror, 0);
    std::iota(ring_.begin(), ring_.begin() + kDepth, 0u);
    for (uint64_t i = 0; i < mirror; ++i) ring_[kDepth + i] = ring_[i];
    strategy_.init(ring_.data(), kDepth, mirror);
    std::vector<uint32_t> sink(position);
    tStatus status;
    bool timedOut = true;
    strategy_.read(sink.data(), position, 0, &timedOut, nullptr, status);
    ASSERT_TRUE(status.isNotFatal());
    device_->released = 0;
    device_->acquires = 0;
  }
  uint64_t indexOf(const void* region) const {
    return static_cast<uint64_t>(static_cast<const uint32_t*>(region) - ring_.data());
  }

  std::shared_ptr<FakeDevice> device_ = std::make_shared<FakeDevice>();
  kxzel::FifoDataAccessStrategyPivar strategy_{device_, 4};
  std::vector<uint32_t> ring_;
};

TEST_F(StrategyTest, AcquireAcrossTheEndIsOneRegionWithAMirrorAndIsCutWithout) {
  struct Case {
    uint64_t mirror;
    uint64_t granted;
  };
  for (const Case c : {Case{1024, 100}, Case{0, 24}}) {
    SCOPED_TRACE(c.mirror);
    initAt(c.mirror, 1000);
    void* region = nullptr;
    bool timedOut = true;
    uint64_t acquired = 0, remaining = 0;
    tStatus status;
    strategy_.acquire(&region, 100, 500, &timedOut, &acquired, &remaining, status);
    ASSERT_TRUE(status.isNotFatal());
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(indexOf(region), 1000u);
    EXPECT_EQ(acquired, c.granted);
    EXPECT_EQ(strategy_.getElementsAcquired(), c.granted);
    EXPECT_EQ(device_->asked, (1000 + c.granted) * 4);  // counted from the start, in bytes
    EXPECT_EQ(device_->lastTimeout, 500u);
    strategy_.release(acquired, status);
    EXPECT_EQ(device_->released, c.granted * 4);
    EXPECT_EQ(strategy_.getElementsAcquired(), 0u);
  }
}

TEST_F(StrategyTest, ReadAndWriteAcrossTheEndWithoutAMirrorSplitTheCopy) {
  initAt(0, 1000);
  std::vector<uint32_t> out(100, 0xFFFFFFFF);
  bool timedOut = true;
  uint64_t remaining = 7;
  tStatus status;
  device_->available = (1000 + 150) * 4;
  strategy_.read(out.data(), 100, 0, &timedOut, &remaining, status);
  ASSERT_TRUE(status.isNotFatal());
  for (uint32_t i = 0; i < 100; ++i) EXPECT_EQ(out[i], (1000 + i) % kDepth) << i;
  EXPECT_EQ(remaining, 50u);
  EXPECT_EQ(device_->released, 400u);
  EXPECT_EQ(strategy_.getElementsAcquired(), 0u);

  // Now at 1100 = index 76: writing 1000 runs to the end (948) and on from index 0 (52).
  std::vector<uint32_t> in(1000);
  std::iota(in.begin(), in.end(), 5000u);
  device_->available = ~uint64_t{0} / 2;
  strategy_.write(in.data(), 1000, 0, &timedOut, nullptr, status);
  ASSERT_TRUE(status.isNotFatal());
  EXPECT_EQ(ring_[76], 5000u);
  EXPECT_EQ(ring_[1023], 5000u + 947);
  EXPECT_EQ(ring_[0], 5000u + 948);
  EXPECT_EQ(ring_[51], 5000u + 999);
  EXPECT_EQ(ring_[52], 52u);
}

TEST_F(StrategyTest, RefusalsLeaveEverythingAsItWasAtTheirSites) {
  initAt(1024, 0);
  void* held = nullptr;
  bool timedOut = false;
  uint64_t acquired = 0;
  tStatus ok;
  strategy_.acquire(&held, 500, 0, &timedOut, &acquired, nullptr, ok);
  ASSERT_EQ(acquired, 500u);
  device_->acquires = 0;

  struct Case {
    const char* what;
    int64_t code;
    uint64_t line;
    std::function<void(tStatus&)> call;
  };
  std::vector<uint32_t> buffer(2000);
  void* region = &buffer;
  uint64_t count = 99;
  const Case cases[] = {
      {"acquire above the depth", -61073, 214,
       [&](tStatus& s) { strategy_.acquire(&region, 2000, 0, &timedOut, &count, nullptr, s); }},
      {"acquire beyond what the ring holds", -61219, 217,
       [&](tStatus& s) { strategy_.acquire(&region, 600, 0, &timedOut, &count, nullptr, s); }},
      {"release above the acquired", -61073, 297, [&](tStatus& s) { strategy_.release(501, s); }},
      {"read while acquired", -63083, 136,
       [&](tStatus& s) { strategy_.read(buffer.data(), 1, 0, &timedOut, nullptr, s); }},
      {"write while acquired", -63083, 136,
       [&](tStatus& s) { strategy_.write(buffer.data(), 1, 0, &timedOut, nullptr, s); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tStatus status;
    c.call(status);
    EXPECT_EQ(status.code, c.code);
    EXPECT_EQ(status.line, c.line);
    EXPECT_STREQ(status.file, "FifoDataAccessStrategyPivar.cpp");
    EXPECT_STREQ(status.component, "internal_");  // what the record's ten bytes keep
    if (c.line == 214 || c.line == 217) {
      EXPECT_EQ(region, nullptr);
    }
    region = &buffer;
    EXPECT_EQ(strategy_.getElementsAcquired(), 500u);
  }
  EXPECT_EQ(device_->acquires, 0);
  EXPECT_EQ(device_->released, 0u);

  // Read and write above the depth, with nothing acquired.
  strategy_.release(500, ok);
  for (const bool isRead : {true, false}) {
    tStatus status;
    if (isRead) strategy_.read(buffer.data(), 1025, 0, &timedOut, nullptr, status);
    if (!isRead) strategy_.write(buffer.data(), 1025, 0, &timedOut, nullptr, status);
    EXPECT_EQ(status.code, -61073);
    EXPECT_EQ(status.line, 139u);
  }
}

TEST_F(StrategyTest, TheDeviceIsAskedOnlyWhenItsKnownPositionFallsShort) {
  initAt(1024, 0);
  device_->available = 300 * 4;
  void* region = nullptr;
  bool timedOut = false;
  uint64_t acquired = 0;
  tStatus status;
  strategy_.acquire(&region, 100, 0, &timedOut, &acquired, nullptr, status);
  EXPECT_EQ(device_->acquires, 1);
  strategy_.acquire(&region, 100, 0, &timedOut, &acquired, nullptr, status);
  strategy_.acquire(&region, 100, 0, &timedOut, &acquired, nullptr, status);
  EXPECT_EQ(device_->acquires, 1);  // 300 elements were reported the first time
  uint64_t remaining = 0;
  strategy_.acquire(&region, 0, 0, &timedOut, &acquired, &remaining, status);
  EXPECT_EQ(device_->acquires, 2);  // a remaining count is always asked for
  EXPECT_EQ(remaining, 0u);
  EXPECT_TRUE(status.isNotFatal());
}

TEST_F(StrategyTest, ATimeOutGrantsNothingButLearnsTheDevicePosition) {
  initAt(1024, 10);
  device_->available = 50 * 4;
  void* region = &device_;
  bool timedOut = false;
  uint64_t acquired = 9, remaining = 9;
  tStatus status;
  strategy_.acquire(&region, 100, 20, &timedOut, &acquired, &remaining, status);
  EXPECT_TRUE(status.isNotFatal());
  EXPECT_TRUE(timedOut);
  EXPECT_EQ(region, nullptr);
  EXPECT_EQ(acquired, 0u);
  EXPECT_EQ(remaining, 40u);
  EXPECT_EQ(strategy_.getElementsAcquired(), 0u);
  // The next request within what the device reported needs no call and starts at index 10.
  strategy_.acquire(&region, 40, 0, &timedOut, &acquired, nullptr, status);
  EXPECT_EQ(indexOf(region), 10u);
  EXPECT_EQ(device_->acquires, 1);

  // A device reporting less than the host has passed leaves nothing remaining, not a wrap.
  strategy_.release(40, status);
  device_->available = 20 * 4;
  std::vector<uint32_t> out(5);
  strategy_.read(out.data(), 5, 0, &timedOut, &remaining, status);
  EXPECT_TRUE(timedOut);
  EXPECT_EQ(remaining, 0u);

  // A device error stays in the status with its code; the counters do not move.
  device_->code = -52010;
  tStatus failed;
  strategy_.acquire(&region, 1, 0, &timedOut, &acquired, &remaining, failed);
  EXPECT_EQ(failed.code, -52010);
  EXPECT_EQ(acquired, 0u);
  EXPECT_EQ(strategy_.getElementsAcquired(), 0u);
}

}  // namespace
