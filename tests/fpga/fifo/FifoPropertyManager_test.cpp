// FIFO properties over the simulated device: derivation of granularity, depth and mirror,
// the typed access rules, what each commit sends and allocates, the refusal of ring sizes
// that do not fit, and the state left by failures of the device and of the allocation.
#include "fpga/fifo/FifoPropertyManager.h"

#include <gtest/gtest.h>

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
using kxfifotest::detailOf;
using Zel = kxzel::AutoOpenCloseInterfaceProxy<vrkhal::tInterfaceProxy_atomiczelddkmqt>;

constexpr uint64_t kOwner = 0xABCD0000EFull;
constexpr uint32_t kChannel = 3;

class CountingStrategy : public kxzel::IFifoDataAccessStrategy {
 public:
  void init(void*, uint64_t, uint64_t) override {}
  uint64_t getElementsAcquired() const override { return acquired; }
  void read(void*, uint64_t, uint32_t, bool*, uint64_t*, nKXAPALS100::tStatus&) override {}
  void write(const void*, uint64_t, uint32_t, bool*, uint64_t*, nKXAPALS100::tStatus&) override {}
  void acquire(void**, uint64_t, uint32_t, bool*, uint64_t*, uint64_t*, nKXAPALS100::tStatus&) override {}
  void release(uint64_t, nKXAPALS100::tStatus&) override {}
  uint64_t acquired = 0;
};

class PropertiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kxsim::interposerReached());
    kxsim::registerDriverTables();
    path_ = sim_.addSimulatedInterface("dev0", "varn_atomiczelddkmqt", "0");
    proxy_ = Zel::create(path_);
  }
  // A channel of `elementSize`-byte elements whose bitfile names 1000 elements, on a machine
  // whose highest NUMA node is 1.
  std::unique_ptr<kxzel::FifoPropertyManager> make(uint32_t elementSize = 4, int32_t numaNode = -1) {
    const uint64_t twice = 2000;
    const uint32_t granularity = static_cast<uint32_t>(page_ / elementSize);
    return std::make_unique<kxzel::FifoPropertyManager>(
        proxy_, kOwner, kChannel, elementSize, granularity,
        kxzel::FifoPropertyManager::Defaults{twice > 16384 ? twice : 16384, ~uint64_t{0}, numaNode, 1, 512,
                                             &strategy_});
  }
  kxsim::SimFifoState device() const { return model_.fifo(kxsim::SimFifoKey{path_, kOwner, kChannel}); }

  const uint64_t page_ = kxzel::getPageSize();
  kxsim::SimDriver sim_;
  kxsim::SimFpgaDevice model_{sim_};
  std::string path_;
  std::shared_ptr<Zel> proxy_;
  CountingStrategy strategy_;
};

TEST_F(PropertiesTest, DefaultsDeriveAWholeMirroredRing) {
  auto p = make();
  EXPECT_EQ(p->getU32(kxzel::kElementSize), 4u);
  EXPECT_EQ(p->getU32(kxzel::kGranularity), page_ / 4);
  EXPECT_EQ(p->getU64(kxzel::kDepth), 16384u);
  EXPECT_EQ(p->getU64(kxzel::kMirrorElements), 16384u);
  EXPECT_EQ(p->getI32(kxzel::kBufferType), 1);
  EXPECT_EQ(p->getI32(kxzel::kFlowControl), 2);
  EXPECT_EQ(p->getU32(kxzel::kRegionTableSize), 512u);
  EXPECT_EQ(sim_.callCount(), 0u);  // nothing is sent before a commit
  p->commit();
  const kxsim::SimFifoState d = device();
  EXPECT_TRUE(d.configured);
  EXPECT_EQ(d.ringBytes, 65536u);
  EXPECT_EQ(d.mirrorBytes, 65536u);
  EXPECT_EQ(d.bufferType, 1u);
  EXPECT_EQ(d.flowControl, 2u);
  EXPECT_EQ(d.bufferAddress, reinterpret_cast<uintptr_t>(p->getPointer(kxzel::kBuffer)));
  EXPECT_NE(d.bufferAddress, 0u);
  // The ring is mirrored: its first byte shows again after its end.
  auto* ring = static_cast<volatile uint8_t*>(p->getPointer(kxzel::kBuffer));
  ring[0] = 0x5C;
  EXPECT_EQ(ring[65536], 0x5C);
}

// Each case starts from a fresh manager, applies its sets in order and reads back.
TEST_F(PropertiesTest, DerivationAndCommitOutcomes) {
  std::vector<uint8_t> userRing(8192);
  void* user = userRing.data();
  using Set = std::function<void(kxzel::FifoPropertyManager&)>;
  struct Case {
    const char* what;
    uint32_t elementSize;
    std::vector<Set> sets;
    uint32_t granularity;
    uint64_t depth;
    uint64_t mirror;
    int32_t commitCode;
  };
  const auto u64 = [](uint32_t id, uint64_t v) -> Set {
    return [=](kxzel::FifoPropertyManager& p) { p.setU64(id, v); };
  };
  const auto i32 = [](uint32_t id, int32_t v) -> Set {
    return [=](kxzel::FifoPropertyManager& p) { p.setI32(id, v); };
  };
  const Set userBuffer = [=](kxzel::FifoPropertyManager& p) { p.setPointer(kxzel::kBuffer, user); };
  const uint64_t perPage = page_ / 4;
  constexpr int32_t kNotTried = 1;  // a ring too large to allocate in a test
  const Case cases[] = {
      {"depth raised to the granularity", 4, {u64(3, 1000)}, uint32_t(perPage), perPage, perPage, 0},
      {"depth 0", 4, {u64(3, 0)}, uint32_t(perPage), 0, 0, -61072},
      {"no mirror", 4, {u64(4, 0)}, uint32_t(perPage), 16384, 0, 0},
      {"mirror below the depth", 4, {u64(4, 100)}, uint32_t(perPage), 16384, 100, 0},
      {"user buffer, no depth", 4, {i32(5, 2)}, 1, 0, 0, -61072},
      {"user buffer, no address", 4, {i32(5, 2), u64(3, 1000)}, 1, 1000, 0, -63081},
      {"user buffer", 4, {i32(5, 2), u64(3, 1000), userBuffer}, 1, 1000, 0, 0},
      {"bounded flow: 2^32 bytes less a granule",
       8,
       {u64(3, uint64_t{1} << 40)},
       uint32_t(page_ / 8),
       (uint64_t{1} << 29) - page_ / 8,
       (uint64_t{1} << 29) - page_ / 8,
       kNotTried},
      // The mirror asked for lies between the limit and the depth asked for: longer than the ring.
      {"bounded flow, mirror above the ring",
       8,
       {u64(3, uint64_t{1} << 30), u64(4, (uint64_t{1} << 29) + 4096)},
       uint32_t(page_ / 8),
       (uint64_t{1} << 29) - page_ / 8,
       (uint64_t{1} << 29) + 4096,
       -52005},
      {"unbounded flow, no limit",
       8,
       {i32(7, 1), u64(3, uint64_t{1} << 40), u64(4, 0)},
       uint32_t(page_ / 8),
       uint64_t{1} << 40,
       0,
       kNotTried},
      // Ring sizes that do not fit into 64 bits are refused before anything is sent.
      // (2^61 + 4096) x 8 bytes would wrap to a ring of 32 KiB.
      {"ring bytes wrap",
       8,
       {i32(7, 1), u64(3, (uint64_t{1} << 61) + 4096)},
       uint32_t(page_ / 8),
       (uint64_t{1} << 61) + 4096,
       (uint64_t{1} << 61) + 4096,
       -61072},
      {"raised depth wraps",
       1,
       {i32(7, 1), u64(3, ~uint64_t{0} - 5)},
       uint32_t(page_),
       ~uint64_t{0},
       0,
       -61072},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = make(c.elementSize);
    for (const Set& set : c.sets) set(*p);
    EXPECT_EQ(p->getU32(kxzel::kGranularity), c.granularity);
    EXPECT_EQ(p->getU64(kxzel::kDepth), c.depth);
    EXPECT_EQ(p->getU64(kxzel::kMirrorElements), c.mirror);
    if (c.commitCode == kNotTried) continue;
    sim_.clearCalls();
    EXPECT_EQ(codeOf([&] { p->commit(); }), c.commitCode);
    const kxsim::SimFifoState d = device();
    if (c.commitCode == -61072 || c.commitCode == -63081) {
      EXPECT_EQ(sim_.callCount(), 0u);
    }
    if (c.commitCode != 0) continue;
    EXPECT_EQ(d.ringBytes, c.depth * c.elementSize);
    EXPECT_EQ(d.mirrorBytes, c.mirror * c.elementSize);
    if (c.granularity == 1) {
      EXPECT_EQ(d.bufferAddress, reinterpret_cast<uintptr_t>(user));  // adopted, nothing allocated
    }
    EXPECT_EQ(d.bufferAddress, reinterpret_cast<uintptr_t>(p->getPointer(kxzel::kBuffer)));
  }
}

TEST_F(PropertiesTest, TypedAccessRules) {
  auto p = make();
  struct Case {
    const char* what;
    int32_t code;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"getI64", -63087, [&] { p->getI64(kxzel::kDepth); }},
      {"setI64", -63087, [&] { p->setI64(kxzel::kDepth, 5); }},
      {"buffer type as unsigned", -63087, [&] { p->getU32(kxzel::kBufferType); }},
      {"depth as int", -63087, [&] { p->setI32(kxzel::kDepth, 5); }},
      {"unknown id", -63196, [&] { p->getU64(11); }},
      {"id 0", -63196, [&] { p->setU32(0, 1); }},
      {"element size", -63193, [&] { p->setU32(kxzel::kElementSize, 8); }},
      {"elements acquired", -63193, [&] { p->setU64(kxzel::kElementsAcquired, 1); }},
      {"buffer type 3", -52005, [&] { p->setI32(kxzel::kBufferType, 3); }},
      {"flow control 0", -52005, [&] { p->setI32(kxzel::kFlowControl, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(codeOf(c.call), c.code);
  }
  const std::string detail = detailOf([&] { p->setI32(kxzel::kFlowControl, 9); });
  EXPECT_NE(detail.find(R"("value":9,"value_type":{"type":"enum","id":7,"value_type":"int32_t"})"),
            std::string::npos)
      << detail;
  EXPECT_NE(detail.find(R"("kUsageTypeAttributeIdentifier","value":7,)"), std::string::npos) << detail;
  EXPECT_EQ(p->getI32(kxzel::kFlowControl), 2);
  EXPECT_EQ(p->getU32(kxzel::kElementSize), 4u);

  // Property 8 reads the strategy's count as it is now.
  strategy_.acquired = 77;
  EXPECT_EQ(p->getU64(kxzel::kElementsAcquired), 77u);
  strategy_.acquired = 3;
  EXPECT_EQ(p->getU64(kxzel::kElementsAcquired), 3u);

  // A node above the machine's highest reads back as none, and nothing is bound.
  sim_.setSystemCallUnsupported(kxsim::kSysMbind, true);
  p->setI32(kxzel::kNumaNode, 7);
  EXPECT_EQ(p->getI32(kxzel::kNumaNode), -1);
  const uint64_t binds = sim_.lastMbind().calls;
  p->commit();
  EXPECT_EQ(sim_.lastMbind().calls, binds);
  p->setI32(kxzel::kNumaNode, 1);
  p->setU64(kxzel::kMirrorElements, 0);
  p->commit();
  EXPECT_EQ(sim_.lastMbind().calls, binds + 1);
  EXPECT_EQ(sim_.lastMbind().firstMaskWord, 2u);
}

TEST_F(PropertiesTest, WhatEachCommitSends) {
  auto p = make();
  p->commit();
  void* first = p->getPointer(kxzel::kBuffer);
  sim_.clearCalls();
  p->commit();
  EXPECT_EQ(sim_.callCount(), 0u);  // nothing changed

  // Only the flow control: configured again over the same ring, nothing cleared.
  p->setI32(kxzel::kFlowControl, 1);
  p->commit();
  ASSERT_EQ(sim_.callCount(), 1u);
  EXPECT_EQ(sim_.calls()[0].method, 46);
  EXPECT_EQ(p->getPointer(kxzel::kBuffer), first);
  EXPECT_EQ(device().flowControl, 1u);

  // The geometry: the old configuration is cleared and a new ring configured.
  sim_.clearCalls();
  p->setU64(kxzel::kDepth, 2 * 16384);
  p->commit();
  const std::vector<kxsim::CallRecord> calls = sim_.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].method, 40);
  EXPECT_EQ(calls[1].method, 46);
  EXPECT_EQ(device().ringBytes, 2 * 65536u);

  // A refused size sends nothing and keeps the committed ring usable.
  void* committed = p->getPointer(kxzel::kBuffer);
  sim_.clearCalls();
  p->setI32(kxzel::kFlowControl, 1);
  p->setU64(kxzel::kDepth, (uint64_t{1} << 62) + 1024);
  EXPECT_EQ(codeOf([&] { p->commit(); }), -61072);
  EXPECT_EQ(sim_.callCount(), 0u);
  EXPECT_EQ(device().bufferAddress, reinterpret_cast<uintptr_t>(committed));
  static_cast<volatile uint8_t*>(committed)[0] = 1;

  // resetAll: defaults, the device configuration cleared, the ring freed.
  sim_.clearCalls();
  p->resetAll();
  EXPECT_EQ(p->getU64(kxzel::kDepth), 16384u);
  EXPECT_EQ(p->getI32(kxzel::kFlowControl), 2);
  EXPECT_EQ(p->getPointer(kxzel::kBuffer), nullptr);
  ASSERT_EQ(sim_.callCount(), 1u);
  EXPECT_EQ(sim_.calls()[0].method, 40);
  p->commit();
  EXPECT_NE(p->getPointer(kxzel::kBuffer), nullptr);
  EXPECT_EQ(device().ringBytes, 65536u);
}

TEST_F(PropertiesTest, DeviceAndAllocationFailuresDuringCommit) {
  auto p = make();
  p->commit();
  void* first = p->getPointer(kxzel::kBuffer);

  // The device refuses to clear: the ring and the configuration stay as they were.
  p->setU64(kxzel::kDepth, 2 * 16384);
  sim_.injectDriverCode(0x83, 40, -63100);
  EXPECT_EQ(codeOf([&] { p->commit(); }), -63100);
  EXPECT_EQ(p->committedConfiguration().bufferAddress, reinterpret_cast<uintptr_t>(first));
  static_cast<volatile uint8_t*>(first)[0] = 1;

  // The device refuses the configuration: the ring is freed and the next commit starts over.
  sim_.injectDriverCode(0x83, 46, -63101);
  EXPECT_EQ(codeOf([&] { p->commit(); }), -63101);
  EXPECT_EQ(p->getPointer(kxzel::kBuffer), nullptr);
  sim_.clearCalls();
  p->commit();
  ASSERT_EQ(sim_.callCount(), 2u);
  EXPECT_EQ(sim_.calls()[0].method, 40);
  EXPECT_NE(p->getPointer(kxzel::kBuffer), nullptr);
  EXPECT_EQ(device().bufferAddress, reinterpret_cast<uintptr_t>(p->getPointer(kxzel::kBuffer)));

  // The allocation fails after the old ring went: no later commit configures freed memory.
  p->setI32(kxzel::kFlowControl, 2);
  p->setU64(kxzel::kDepth, uint64_t{1} << 32);
  p->setU64(kxzel::kMirrorElements, (uint64_t{1} << 30) + 4096);
  EXPECT_EQ(codeOf([&] { p->commit(); }), -52005);
  EXPECT_EQ(p->getPointer(kxzel::kBuffer), nullptr);
  EXPECT_EQ(p->committedConfiguration().bufferAddress, 0u);
  sim_.clearCalls();
  EXPECT_EQ(codeOf([&] { p->commit(); }), -52005);
  for (const kxsim::CallRecord& call : sim_.calls()) EXPECT_NE(call.method, 46);
  p->setU64(kxzel::kMirrorElements, 0);
  p->setU64(kxzel::kDepth, 16384);
  p->commit();
  EXPECT_NE(p->getPointer(kxzel::kBuffer), nullptr);
  EXPECT_EQ(device().bufferAddress, reinterpret_cast<uintptr_t>(p->getPointer(kxzel::kBuffer)));
}

}  // namespace
