// FIFOs from the factory over an open proxy on a simulated device: reads across the ring's
// end with and without a mirror, writes, acquires and releases, regions released out of
// order, restart after a lost channel, time-outs, clients detaching in turn, and the checks
// that refuse bad input before anything is sent.
#include "fpga/fifo/Fifo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fpga/fifo/FifoTestSupport.h"
#include "platform/driver/AutoOpenCloseInterfaceProxy.h"
#include "standins/driver/SimDriverTables.h"
#include "standins/driver/SimFpgaDevice.h"

namespace {

using kxfifotest::codeOf;
using kxzel::FifoImplementation;
using Zel = kxzel::AutoOpenCloseInterfaceProxy<vrkhal::tInterfaceProxy_atomiczelddkmqt>;

// Every FIFO in these tests belongs to this owner; key() pairs it with the interface path and a
// channel number to find the channel's state in the simulated device.
constexpr uint64_t kOwner = 0x7F00AA550000ull;
// configure(1000) and configure(1) both report this depth back, so the tests expect depths rounded
// up to whole pages of elements.
constexpr uint64_t kDepth = 1024;  // one page of 32-bit elements

// Each test gets a fresh simulated driver, device model, proxy and factory; make() tells the model
// the channel's direction before the factory builds the FIFO.
class FifoTest : public ::testing::Test {
 protected:
  // The ASSERT ends the test here when the interposer is not reached, so no later step runs
  // without the simulated driver.
  void SetUp() override {
    ASSERT_TRUE(kxsim::interposerReached());
    kxsim::registerDriverTables();
    // The returned path names the simulated interface; both the proxy and key() use it, so the
    // FIFO's calls and the model's records refer to the same device.
    path_ = sim_.addSimulatedInterface("dev0", "varn_atomiczelddkmqt", "0");
    proxy_ = Zel::create(path_);
    factory_ = std::make_unique<kxzel::FifoFactory>(proxy_);
  }
  // channel() gives the record 1000 elements, and the default number 2 matches the defaults of
  // key() and device(), so a FIFO made without a number is read back without one.
  std::unique_ptr<kxzel::IFifo> make(FifoImplementation implementation, const kxzel::Type& type,
                                     uint32_t number = 2) {
    // The model must know the direction before creation so that produce() and consume() act on the
    // right side of the ring.
    model_.setHostToTarget(key(number), implementation == FifoImplementation::HostToTarget);
    return factory_->create(kxfifotest::channel(implementation, type, number), kOwner, -1, 1);
  }
  kxsim::SimFifoKey key(uint32_t number = 2) const { return kxsim::SimFifoKey{path_, kOwner, number}; }
  kxsim::SimFifoState device(uint32_t number = 2) const { return model_.fifo(key(number)); }
  // A dynamic_cast to a reference throws std::bad_cast when the object is not a kxzel::Fifo, so a
  // wrong factory result ends the test.
  static bool started(kxzel::IFifo& fifo) { return dynamic_cast<kxzel::Fifo&>(fifo).isStarted(); }
  // Calls of one FIFO method in the log.
  size_t callsOf(uint8_t method) const {
    size_t n = 0;
    for (const kxsim::CallRecord& call : sim_.calls()) n += call.method == method ? 1 : 0;
    return n;
  }

  const kxzel::Type& u32_ = kxzel::TypeU32::get();
  kxsim::SimDriver sim_;
  kxsim::SimFpgaDevice model_{sim_};
  std::string path_;
  std::shared_ptr<Zel> proxy_;
  std::unique_ptr<kxzel::FifoFactory> factory_;
};

// Each round builds its own FIFO on channel 2; the previous one is destroyed at the end of the
// round.
TEST_F(FifoTest, ReadAcrossTheRingEndWithAndWithoutAMirror) {
  for (const bool mirrored : {true, false}) {
    SCOPED_TRACE(mirrored);
    auto fifo = make(FifoImplementation::TargetToHost, u32_);
    // Set before configure, which commits, so the ring is built without a mirror and the device
    // reports 0 mirror bytes.
    if (!mirrored) fifo->setPropertyU64(kxzel::kMirrorElements, 0);
    uint64_t depth = 0;
    fifo->configure(1000, &depth, 0);
    EXPECT_EQ(depth, kDepth);  // raised to whole pages
    EXPECT_EQ(device().mirrorBytes, mirrored ? kDepth * 4 : 0u);
    fifo->start(1);
    EXPECT_TRUE(started(*fifo));

    // Nothing there yet: a zero time-out reports it through the flag.
    std::vector<uint32_t> out(kDepth);
    bool timedOut = false;
    uint64_t remaining = 9;
    // Reads 10 elements when none have been produced: with a zero time-out the call returns with
    // the flag set instead of throwing.
    fifo->read(u32_, out.data(), 10, 0, &timedOut, &remaining, 1);
    EXPECT_TRUE(timedOut);
    EXPECT_EQ(remaining, 0u);

    uint64_t next = 0;
    // Positions run 0→1000→1100→2124→2131: the 100 cross the end at index 1000, the 1024 fill the
    // whole ring starting from index 76, and the 7 start at index 52.
    for (const uint64_t n : {uint64_t{1000}, uint64_t{100}, uint64_t{1024}, uint64_t{7}}) {
      ASSERT_EQ(model_.produce(key(), n, 4), n);
      fifo->read(u32_, out.data(), n, 1000, &timedOut, &remaining, 1);
      EXPECT_FALSE(timedOut);
      EXPECT_EQ(remaining, 0u);
      // The model fills elements with a running count, so each element read must equal its
      // position in the whole stream.
      for (uint64_t i = 0; i < n; ++i) ASSERT_EQ(out[i], next + i) << i;
      next += n;
    }
    // All 2131 elements read were released, which is 8524 bytes.
    EXPECT_EQ(device().released, next * 4);

    // A count above the depth is refused and reads nothing.
    EXPECT_EQ(codeOf([&] { fifo->read(u32_, out.data(), kDepth + 1, 0, &timedOut, nullptr, 1); }), -61073);
  }
}

// Channel 5 keeps this host-to-target FIFO apart from the default channel.
TEST_F(FifoTest, WriteReachesTheDeviceAcrossTheRingEnd) {
  auto fifo = make(FifoImplementation::HostToTarget, u32_, 5);
  fifo->configure(kDepth, nullptr, 0);
  std::vector<uint32_t> in(kDepth);
  bool timedOut = true;
  uint64_t empty = 0;
  uint64_t next = 0;
  // The 1000 leave the write position at index 1000, so the 100 wrap after 24 elements, and the
  // 1024 fill the ring once more from index 76.
  for (const uint64_t n : {uint64_t{1000}, uint64_t{100}, uint64_t{1024}}) {
    for (uint64_t i = 0; i < n; ++i) in[i] = static_cast<uint32_t>(0xC0DE0000 + next + i);
    fifo->write(u32_, in.data(), n, 1000, &timedOut, &empty, 1);  // starts the FIFO
    EXPECT_FALSE(timedOut);
    // consume() returns raw bytes, so each value is copied out with memcpy rather than read
    // through a cast pointer.
    const std::vector<uint8_t> seen = model_.consume(key(5), n, 4);
    ASSERT_EQ(seen.size(), n * 4);
    for (uint64_t i = 0; i < n; ++i) {
      uint32_t v;
      memcpy(&v, seen.data() + i * 4, 4);
      ASSERT_EQ(v, 0xC0DE0000 + next + i) << i;
    }
    next += n;
  }
  // The ring is full now: room for nothing until the device consumes.
  fifo->write(u32_, in.data(), 1, 0, &timedOut, &empty, 1);
  EXPECT_FALSE(timedOut);
  // After the one element only kDepth - 1 slots are free, so asking for kDepth with a zero
  // time-out sets the flag and reports 1023 empty.
  fifo->write(u32_, in.data(), kDepth, 0, &timedOut, &empty, 1);
  EXPECT_TRUE(timedOut);
  EXPECT_EQ(empty, kDepth - 1);
}

TEST_F(FifoTest, AcquiredElementsHoldStopAndConfigureUntilReleased) {
  auto fifo = make(FifoImplementation::TargetToHost, u32_);
  fifo->configure(kDepth, nullptr, 0);
  fifo->start(0);
  model_.produce(key(), 300, 4);
  void* elements = nullptr;
  bool timedOut = true;
  uint64_t acquired = 0, remaining = 0;
  // Of 300 produced, 200 are held and 100 are left, and element 199 holds 199 because the count
  // starts at 0.
  fifo->acquireReadElements(u32_, &elements, 200, 0, &timedOut, &acquired, &remaining, 1);
  ASSERT_EQ(acquired, 200u);
  EXPECT_EQ(remaining, 100u);
  EXPECT_EQ(static_cast<uint32_t*>(elements)[199], 199u);
  EXPECT_EQ(fifo->getPropertyU64(kxzel::kElementsAcquired), 200u);
  // While elements are held, stop, configure, read and a region acquire each throw -63083;
  // releasing all 200 afterwards still succeeds.
  EXPECT_EQ(codeOf([&] { fifo->stop(); }), -63083);
  EXPECT_EQ(codeOf([&] { fifo->configure(2048, nullptr, 0); }), -63083);
  EXPECT_EQ(codeOf([&] { fifo->read(u32_, elements, 1, 0, &timedOut, nullptr, 0); }), -63083);
  void* region = nullptr;
  EXPECT_EQ(codeOf([&] {
              fifo->acquireReadRegion(u32_, &region, &elements, 1, 0, &timedOut, &acquired, nullptr, 0);
            }),
            -63083);
  fifo->releaseElements(200);
  // 200 elements of 4 bytes each come to 800 released bytes.
  EXPECT_EQ(device().released, 800u);
  fifo->stop();
  EXPECT_FALSE(started(*fifo));
}

TEST_F(FifoTest, RegionsReleasedOutOfOrderGoBackInAcquisitionOrder) {
  auto fifo = make(FifoImplementation::TargetToHost, u32_);
  fifo->configure(kDepth, nullptr, 0);
  fifo->start(0);
  model_.produce(key(), 100, 4);
  void* regions[3] = {};
  void* elements[3] = {};
  bool timedOut = true;
  uint64_t acquired = 0;
  for (int i = 0; i < 3; ++i) {
    // Each region of 10 starts where the previous one ended, so its first element is 0, 10 or 20.
    fifo->acquireReadRegion(u32_, &regions[i], &elements[i], 10, 0, &timedOut, &acquired, nullptr, 1);
    ASSERT_EQ(acquired, 10u);
    EXPECT_EQ(static_cast<uint32_t*>(elements[i])[0], 10u * i);
  }
  void* elementsOut = nullptr;
  // Element acquires are refused with -63083 while regions are held.
  EXPECT_EQ(
      codeOf([&] { fifo->acquireReadElements(u32_, &elementsOut, 1, 0, &timedOut, &acquired, nullptr, 0); }),
      -63083);
  sim_.clearCalls();
  // Releasing the two later regions first sends nothing: the log has no call of method 44 until
  // the oldest region goes.
  fifo->releaseRegion(regions[2]);
  fifo->releaseRegion(regions[1]);
  EXPECT_EQ(callsOf(44), 0u);
  // A handle already released, a foreign address, an address one byte inside a region and nullptr
  // are all refused with -52005.
  EXPECT_EQ(codeOf([&] { fifo->releaseRegion(regions[1]); }), -52005);  // already released
  uint64_t foreign = 0;
  EXPECT_EQ(codeOf([&] { fifo->releaseRegion(&foreign); }), -52005);
  EXPECT_EQ(codeOf([&] { fifo->releaseRegion(static_cast<char*>(regions[0]) + 1); }), -52005);
  EXPECT_EQ(codeOf([&] { fifo->releaseRegion(nullptr); }), -52005);
  // Releasing the oldest region returns all three, 30 elements or 120 bytes, in a single device
  // call.
  fifo->releaseRegion(regions[0]);
  const std::vector<kxsim::CallRecord> calls = sim_.calls();
  ASSERT_EQ(callsOf(44), 1u);  // all three in one release
  EXPECT_EQ(device().released, 30u * 4);
  EXPECT_EQ(fifo->getPropertyU64(kxzel::kElementsAcquired), 0u);
  // With nothing outstanding, the same handle gets -61073 rather than -52005.
  EXPECT_EQ(codeOf([&] { fifo->releaseRegion(regions[0]); }), -61073);  // none outstanding
}

// A restart makes a new region table, which may take the memory of an earlier one: a handle
// from before it designates no region, whatever the new table holds.
TEST_F(FifoTest, ARegionHandleFromBeforeARestartIsRefusedAndChangesNothing) {
  auto fifo = make(FifoImplementation::TargetToHost, u32_);
  fifo->configure(kDepth, nullptr, 0);
  model_.setFreeRunning(key(), true);
  void* current = nullptr;
  void* elements = nullptr;
  bool timedOut = true;
  uint64_t acquired = 0;
  std::vector<void*> stale;
  // Rounds of one region, then the rewind a reset of the FPGA logic gives: the next acquire
  // starts the FIFO again with a new table.
  for (int round = 0; round < 3; ++round) {
    // Free-running means one element is always there, so each round holds exactly one region
    // before resetState.
    fifo->acquireReadRegion(u32_, &current, &elements, 1, 0, &timedOut, &acquired, nullptr, 0);
    ASSERT_EQ(acquired, 1u);
    stale.push_back(current);
    fifo->resetState();
  }
  fifo->acquireReadRegion(u32_, &current, &elements, 2, 0, &timedOut, &acquired, nullptr, 0);
  ASSERT_EQ(acquired, 2u);
  sim_.clearCalls();
  // Each stale handle gets -61073, sends nothing and leaves the two current elements held.
  for (void* handle : stale) EXPECT_EQ(codeOf([&] { fifo->releaseRegion(handle); }), -61073);
  EXPECT_EQ(callsOf(44), 0u);
  EXPECT_EQ(fifo->getPropertyU64(kxzel::kElementsAcquired), 2u);
  // The current table's handle works as ever.
  fifo->releaseRegion(current);
  EXPECT_EQ(callsOf(44), 1u);
  EXPECT_EQ(fifo->getPropertyU64(kxzel::kElementsAcquired), 0u);
}

// A table of capacity n holds n - 1 regions: 512 holds 511 and 4 holds 3, while 1 and 0 hold none.
TEST_F(FifoTest, RegionTableCapacity) {
  struct Case {
    uint32_t capacity;
    uint32_t holds;
  };
  for (const Case c : {Case{512, 511}, Case{4, 3}, Case{1, 0}, Case{0, 0}}) {
    SCOPED_TRACE(c.capacity);
    auto fifo = make(FifoImplementation::TargetToHost, u32_);
    fifo->setPropertyU32(kxzel::kRegionTableSize, c.capacity);
    fifo->configure(kDepth, nullptr, 0);
    model_.setFreeRunning(key(), true);
    void* region = nullptr;
    void* elements = nullptr;
    bool timedOut = true;
    uint64_t acquired = 0;
    for (uint32_t i = 0; i < c.holds; ++i) {
      fifo->acquireReadRegion(u32_, &region, &elements, 1, 0, &timedOut, &acquired, nullptr, 0);
    }
    const uint64_t before = fifo->getPropertyU64(kxzel::kElementsAcquired);
    EXPECT_EQ(before, c.holds);
    // The region beyond capacity gets -63088 and adds nothing to the held count.
    EXPECT_EQ(codeOf([&] {
                fifo->acquireReadRegion(u32_, &region, &elements, 1, 0, &timedOut, &acquired, nullptr, 0);
              }),
              -63088);
    EXPECT_EQ(fifo->getPropertyU64(kxzel::kElementsAcquired), before);  // nothing more held
    // A count of 0 asks for no record.
    fifo->acquireReadRegion(u32_, &region, &elements, 0, 0, &timedOut, &acquired, nullptr, 0);
    // The next round reuses the same key(), so free-running is turned off before its FIFO is
    // built.
    model_.setFreeRunning(key(), false);
  }
}

TEST_F(FifoTest, ALostChannelIsRestartedOnceThenGivenUp) {
  struct Case {
    int32_t code;
    int times;
    int32_t thrown;
    bool startedAfter;
    uint32_t starts;
  };
  // A single -52010 is survived by one restart (2 starts, no throw); a second -52010 ends in
  // -50405 with the FIFO stopped; -50405 itself is thrown at once with no restart (1 start).
  const Case cases[] = {
      {-52010, 1, 0, true, 2}, {-52010, 2, -50405, false, 2}, {-50405, 1, -50405, false, 1}};
  uint32_t number = 10;  // a channel of its own for each case
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " x" + std::to_string(c.times));
    ++number;
    auto fifo = make(FifoImplementation::TargetToHost, u32_, number);
    fifo->configure(kDepth, nullptr, 0);
    fifo->start(0);
    // The model fails the next c.times acquires on this channel with c.code.
    model_.failAcquire(key(number), c.code, c.times);
    std::vector<uint32_t> out(4);
    bool timedOut = true;
    const int32_t code = codeOf([&] { fifo->read(u32_, out.data(), 4, 0, &timedOut, nullptr, 0); });
    EXPECT_EQ(code, c.thrown);
    EXPECT_EQ(started(*fifo), c.startedAfter);
    EXPECT_EQ(device(number).starts, c.starts);
    if (c.thrown == 0) {
      EXPECT_TRUE(timedOut);  // restarted empty
    }
    // Destroying the FIFO within the round removes its channel configuration before the next case
    // starts.
    fifo.reset();
  }
}

TEST_F(FifoTest, AnAcquireBeyondTheRingWaitsForAReleaseUntilItsTimeOut) {
  auto fifo = make(FifoImplementation::TargetToHost, u32_);
  fifo->configure(kDepth, nullptr, 0);
  model_.setFreeRunning(key(), true);
  void* elements = nullptr;
  bool timedOut = true;
  uint64_t acquired = 0;
  // 1000 of the 1024 elements are held; asking for 100 more would exceed the ring.
  fifo->acquireReadElements(u32_, &elements, 1000, 0, &timedOut, &acquired, nullptr, 0);
  // Refused with -61219 both at once and after a 50 ms wait, since no release comes; the held 1000
  // stay as they were.
  for (const int32_t timeout : {0, 50}) {
    EXPECT_EQ(codeOf([&] {
                fifo->acquireReadElements(u32_, &elements, 100, timeout, &timedOut, &acquired, nullptr, 0);
              }),
              -61219);
  }
  EXPECT_EQ(fifo->getPropertyU64(kxzel::kElementsAcquired), 1000u);
}

TEST_F(FifoTest, ClientsDetachInTurn) {
  auto fifo = make(FifoImplementation::TargetToHost, u32_);
  fifo->configure(kDepth, nullptr, 11);
  // No elements are produced: the read below only has to start the FIFO for client 22.
  model_.produce(key(), 0, 4);
  std::vector<uint32_t> out(1);
  bool timedOut = false;
  fifo->read(u32_, out.data(), 1, 0, &timedOut, nullptr, 22);
  fifo->detachClient(33);  // not a user: nothing
  // Client 22 still uses the FIFO, so detaching 11 leaves it started and configured.
  fifo->detachClient(11);
  EXPECT_TRUE(started(*fifo));
  EXPECT_EQ(device().unconfigures, 0u);
  // The last client leaving stops the FIFO, clears the device configuration and frees the ring.
  fifo->detachClient(22);
  EXPECT_FALSE(started(*fifo));
  EXPECT_EQ(device().unconfigures, 1u);
  EXPECT_FALSE(device().configured);
  EXPECT_EQ(fifo->getPropertyPointer(kxzel::kBuffer), nullptr);
  fifo->detachClient(22);  // nobody left: nothing
  EXPECT_EQ(device().unconfigures, 1u);
  fifo.reset();
  EXPECT_EQ(device().unconfigures, 2u);  // the destructor removes the configuration
}

TEST_F(FifoTest, StateRulesOfConfigurationAndProperties) {
  auto fifo = make(FifoImplementation::TargetToHost, u32_);
  EXPECT_EQ(codeOf([&] { fifo->configure(0, nullptr, 0); }), -61072);
  uint64_t depth = 0;
  fifo->configure(1, &depth, 0);
  EXPECT_EQ(depth, kDepth);
  fifo->start(0);
  // Once started, both setting the depth and committing are refused with -63086, and the depth
  // stays at 1024.
  EXPECT_EQ(codeOf([&] { fifo->setPropertyU64(kxzel::kDepth, 2048); }), -63086);
  EXPECT_EQ(codeOf([&] { fifo->commit(0); }), -63086);
  EXPECT_EQ(fifo->getPropertyU64(kxzel::kDepth), kDepth);
  // configure stops a started FIFO and commits the new depth.
  fifo->configure(2048, &depth, 0);
  EXPECT_EQ(depth, 2048u);
  EXPECT_FALSE(started(*fifo));
  EXPECT_EQ(device().ringBytes, 2048u * 4);
  fifo->unconfigure();
  EXPECT_FALSE(device().configured);
  // unconfigure also restores the default depth of 16384.
  EXPECT_EQ(fifo->getPropertyU64(kxzel::kDepth), 16384u);
}

TEST_F(FifoTest, BadTypeDirectionOrTimeOutIsRefusedBeforeAnythingIsSent) {
  const kxzel::Type fxp(kxzel::ElementType::FixedPoint, 24, 4, true, 8);
  struct Case {
    const char* what;
    FifoImplementation implementation;
    kxzel::Type channelType;
    kxzel::Type asked;
    bool isWrite;
    int32_t timeout;
    int32_t code;
  };
  // The table lists which pairs of channel type and asked type pass (code 0); only refusals are
  // then checked for sent calls and untouched memory.
  const Case cases[] = {
      {"write on target-to-host", FifoImplementation::TargetToHost, u32_, u32_, true, 0, -52005},
      {"read on host-to-target", FifoImplementation::HostToTarget, u32_, u32_, false, 0, -52005},
      {"U32 on U16", FifoImplementation::TargetToHost, kxzel::TypeU16::get(), u32_, false, 0, -52005},
      {"I32 on U32", FifoImplementation::TargetToHost, u32_, kxzel::TypeI32::get(), false, 0, -52005},
      {"U32 on Dbl would overrun", FifoImplementation::TargetToHost, kxzel::TypeDbl::get(), u32_, false, 0,
       -52005},
      {"U64 on Dbl", FifoImplementation::TargetToHost, kxzel::TypeDbl::get(), kxzel::TypeU64::get(), false, 0,
       0},
      {"I64 on Dbl", FifoImplementation::TargetToHost, kxzel::TypeDbl::get(), kxzel::TypeI64::get(), false, 0,
       0},
      {"I32 on Sgl", FifoImplementation::HostToTarget, kxzel::TypeSgl::get(), kxzel::TypeI32::get(), true, 0,
       0},
      {"U8 on Bool", FifoImplementation::TargetToHost, kxzel::TypeBool::get(), kxzel::TypeU8::get(), false, 0,
       0},
      {"U32 on fixed point (8 bytes)", FifoImplementation::TargetToHost, fxp, u32_, false, 0, -52005},
      {"U64 on fixed point", FifoImplementation::TargetToHost, fxp, kxzel::TypeU64::get(), false, 0, 0},
      {"time-out below -1", FifoImplementation::TargetToHost, u32_, u32_, false, -2, -52005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto fifo = make(c.implementation, c.channelType);
    fifo->configure(kDepth, nullptr, 0);
    sim_.clearCalls();
    // Four 8-byte words with a set pattern: a refused call that copied anything would change the
    // first word.
    std::vector<uint64_t> buffer(4, 0x1111111111111111ull);
    bool timedOut = false;
    const int32_t code = codeOf([&] {
      if (c.isWrite) fifo->write(c.asked, buffer.data(), 1, c.timeout, &timedOut, nullptr, 0);
      if (!c.isWrite) fifo->read(c.asked, buffer.data(), 1, c.timeout, &timedOut, nullptr, 0);
    });
    EXPECT_EQ(code, c.code);
    if (code != 0) {
      EXPECT_EQ(sim_.callCount(), 0u);
      EXPECT_EQ(buffer[0], 0x1111111111111111ull);
    }
  }
}

TEST_F(FifoTest, OnlyHostDmaChannelsBecomeFifos) {
  for (const FifoImplementation other :
       {FifoImplementation::PeerToPeerReader, FifoImplementation::PeerToPeerWriter,
        FifoImplementation::MemoryBufferReader}) {
    // Peer-to-peer and memory-buffer channels are refused by the factory with -52005.
    EXPECT_EQ(codeOf([&] { make(other, u32_); }), -52005);
  }
  EXPECT_EQ(sim_.callCount(), 0u);  // the half-built object sends nothing

  // No buffer to copy into or out of.
  auto in = make(FifoImplementation::TargetToHost, u32_);
  // Channel 3 keeps the host-to-target FIFO apart from the target-to-host one on channel 2.
  auto out = make(FifoImplementation::HostToTarget, u32_, 3);
  bool timedOut = false;
  // A nullptr buffer is refused with -52005 in both directions before any call is sent.
  EXPECT_EQ(codeOf([&] { in->read(u32_, nullptr, 1, 0, &timedOut, nullptr, 0); }), -52005);
  EXPECT_EQ(codeOf([&] { out->write(u32_, nullptr, 1, 0, &timedOut, nullptr, 0); }), -52005);
  EXPECT_EQ(sim_.callCount(), 0u);
}

}  // namespace
