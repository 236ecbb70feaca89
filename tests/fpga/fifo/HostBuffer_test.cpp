// Host rings: the mirror aliases the ring's first bytes, the geometry rules, the temporary
// file fallback that leaves no name behind, NUMA binding through mbind, and the highest node
// read from the (redirected) node folder.
#include "fpga/fifo/HostBuffer.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fpga/fifo/FifoTestSupport.h"
#include "standins/driver/SimDriver.h"

namespace {

using kxfifotest::codeOf;

class HostBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(kxsim::interposerReached()); }
  const size_t page_ = kxzel::getPageSize();
  kxsim::SimDriver sim_;
};

// The line of /proc/self/maps whose range starts at the address.
std::string mappingOf(const void* address) {
  char start[32];
  snprintf(start, sizeof start, "%lx-", reinterpret_cast<unsigned long>(address));
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.compare(0, strlen(start), start) == 0) return line;
  }
  return "";
}

TEST_F(HostBufferTest, RingGeometryAndMirrorAlias) {
  struct Case {
    size_t length;  // bytes
    size_t mirror;
    int32_t code;
  };
  const Case cases[] = {
      {page_, page_, 0},               // one page mirrored once
      {4 * page_, 4 * page_, 0},       // the whole ring twice, back to back
      {4 * page_, 1, 0},               // a mirror of part of a page
      {3 * page_, 4 * page_, -52005},  // mirror longer than the ring
      {page_ + 8, 8, -52005},          // not whole pages
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + "/" + std::to_string(c.mirror));
    kxzel::HostBuffer buffer;
    ASSERT_EQ(codeOf([&] { buffer.allocate(c.length, c.mirror, -1); }), c.code);
    if (c.code != 0) {
      EXPECT_EQ(buffer.address(), nullptr);
      continue;
    }
    const kxzel::MirroredRing* ring = buffer.mirroredRing();
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(buffer.plainBuffer(), nullptr);
    auto* base = static_cast<volatile uint8_t*>(ring->base);
    EXPECT_EQ(ring->mirror, ring->base == nullptr ? nullptr : static_cast<uint8_t*>(ring->base) + c.length);
    // Written through the ring, read in the mirror; and the other way round.
    for (size_t i = 0; i < c.mirror; i += (c.mirror > 64 ? c.mirror / 7 : 1)) {
      base[i] = static_cast<uint8_t>(i * 3 + 1);
      EXPECT_EQ(base[c.length + i], static_cast<uint8_t>(i * 3 + 1));
      base[c.length + i] = static_cast<uint8_t>(i + 0x55);
      EXPECT_EQ(base[i], static_cast<uint8_t>(i + 0x55));
    }
    EXPECT_NE(mappingOf(ring->base).find("memfd:mirroredBuffer"), std::string::npos) << mappingOf(ring->base);
  }
}

TEST_F(HostBufferTest, NoMirrorGivesAPlainPageAlignedBlockOfAnyLength) {
  kxzel::HostBuffer buffer;
  buffer.allocate(page_ + 100, 0, -1);
  ASSERT_NE(buffer.plainBuffer(), nullptr);
  EXPECT_EQ(buffer.mirroredRing(), nullptr);
  EXPECT_EQ(buffer.address(), buffer.plainBuffer());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.address()) % page_, 0u);
  memset(buffer.address(), 0xA5, page_ + 100);

  // A failed allocation leaves the holder empty; the old block was already given back.
  EXPECT_EQ(codeOf([&] { buffer.allocate(3 * page_, 4 * page_, -1); }), -52005);
  EXPECT_EQ(buffer.address(), nullptr);
  buffer.release();
  buffer.release();
}

TEST_F(HostBufferTest, WithoutAnonymousFilesTheTemporaryFileIsGoneBeforeTheCallReturns) {
  sim_.setSystemCallUnsupported(kxsim::kSysMemfdCreate, true);
  kxzel::HostBuffer buffer;
  buffer.allocate(2 * page_, page_, -1);
  const kxzel::MirroredRing* ring = buffer.mirroredRing();
  ASSERT_NE(ring, nullptr);
  auto* base = static_cast<volatile uint8_t*>(ring->base);
  base[5] = 42;
  EXPECT_EQ(base[2 * page_ + 5], 42);

  const std::string mapping = mappingOf(ring->base);
  const size_t at = mapping.find("/tmp/mirrorAllocation");
  ASSERT_NE(at, std::string::npos) << mapping;
  EXPECT_NE(mapping.find("(deleted)"), std::string::npos) << mapping;
  const std::string name = mapping.substr(at, strlen("/tmp/mirrorAllocation") + 6);
  EXPECT_EQ(::syscall(SYS_faccessat, AT_FDCWD, name.c_str(), F_OK, 0), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(HostBufferTest, NumaBindingAsksForThePreferredNodeAndIgnoresAKernelWithoutNuma) {
  // Refused as by a kernel without NUMA, which must be accepted; the arguments are recorded.
  sim_.setSystemCallUnsupported(kxsim::kSysMbind, true);
  struct Case {
    int32_t node;
    unsigned long firstWord;
    unsigned long maxnode;
  };
  const Case cases[] = {
      {0, 1ul, 32}, {30, 1ul << 30, 32}, {31, 1ul << 31, 64}, {63, 1ul << 63, 96}, {70, 0, 96}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    for (const size_t mirror : {size_t{0}, page_}) {
      const uint64_t before = sim_.lastMbind().calls;
      kxzel::HostBuffer buffer;
      buffer.allocate(page_, mirror, c.node);
      const kxsim::MbindRecord seen = sim_.lastMbind();
      EXPECT_EQ(seen.calls, before + 1);
      EXPECT_EQ(seen.mode, 1);  // preferred
      EXPECT_EQ(seen.firstMaskWord, c.firstWord);
      EXPECT_EQ(seen.maxnode, c.maxnode);
    }
  }
  const uint64_t before = sim_.lastMbind().calls;
  kxzel::HostBuffer unbound;
  unbound.allocate(page_, page_, -1);
  unbound.allocate(page_, 0, -1);
  EXPECT_EQ(sim_.lastMbind().calls, before);
}

TEST_F(HostBufferTest, HighestNumaNodeFromTheNodeFolder) {
  EXPECT_EQ(kxzel::getHighestNumaNode(), -1);  // no folder at all
  sim_.makeDirectories("/sys/devices/system/node/power");
  sim_.writeFile("/sys/devices/system/node/possible", "0-1\n");
  EXPECT_EQ(kxzel::getHighestNumaNode(), -1);  // nothing named node
  sim_.makeDirectories("/sys/devices/system/node/node0");
  EXPECT_EQ(kxzel::getHighestNumaNode(), 0);
  sim_.makeDirectories("/sys/devices/system/node/node10");
  sim_.makeDirectories("/sys/devices/system/node/node2");
  sim_.makeDirectories("/sys/devices/system/node/nodeX");  // reads as 0
  EXPECT_EQ(kxzel::getHighestNumaNode(), 10);
}

}  // namespace
