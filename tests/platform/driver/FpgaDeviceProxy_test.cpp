// The FPGA-device driver proxy: whole input blocks of the methods with padding and split
// words, the session release that ignores the caller's status, the slot order callers
// depend on, the proxy that is open for its whole life, and the simulated device behind it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ProxyTestSupport.h"
#include "platform/driver/AutoOpenCloseInterfaceProxy.h"
#include "standins/driver/SimDriverTables.h"
#include "standins/driver/SimFpgaDevice.h"

namespace {

using kxtest::putU32;
using kxtest::putU64;
using kxtest::RecordingProxy;
using nKXAPALS100::tStatus;
using Bytes = std::vector<uint8_t>;
using Zel = vrkhal::tInterfaceProxy_atomiczelddkmqt;
using AutoZel = kxzel::AutoOpenCloseInterfaceProxy<Zel>;

// Turns the plain numbers of the expected blocks into pointer arguments, which the proxy packs
// back into 64-bit fields.
void* addr(uint64_t a) { return reinterpret_cast<void*>(static_cast<uintptr_t>(a)); }

TEST(FpgaDeviceBlocks, TransferBuffersSplitsTheRevisionWordsAndStoresTheDownloadedByte) {
  RecordingProxy<Zel> p;
  // The reply's first word is what ends up in the downloaded byte.
  putU32(p.reply, 0, 0x5A);
  putU32(p.reply, 4, 0);
  tStatus status;
  status.code = 2;
  uint8_t downloaded = 0;
  // {desired, minimum}: the desired value in the low half.
  p.attribute_transferBuffers(addr(0x1000), 0x20, addr(0x2000), 0x30, addr(0x3000), 0x40,
                              0x0000000700000009ull, 0x0000000300000005ull, 1, &downloaded, status);
  // The 72-byte block puts the pointers as u64 at 0, 16 and 32, each followed by its u32 length,
  // then splits each 64-bit word low half first: 0x0000000700000009 gives 9 at 44 and 7 at 48,
  // 0x0000000300000005 gives 5 at 52 and 3 at 56; the next argument sits at 60 and the caller's
  // status code 2 at 64.
  Bytes in(72, 0);
  putU64(in, 0, 0x1000);
  putU32(in, 8, 0x20);
  putU64(in, 16, 0x2000);
  putU32(in, 24, 0x30);
  putU64(in, 32, 0x3000);
  putU32(in, 40, 0x40);
  putU32(in, 44, 9);
  putU32(in, 48, 7);
  putU32(in, 52, 5);
  putU32(in, 56, 3);
  putU32(in, 60, 1);
  putU32(in, 64, 2);
  ASSERT_EQ(p.sent.size(), 1u);
  EXPECT_EQ(p.sent[0].input, in);
  EXPECT_EQ(downloaded, 0x5A);
  // The warning code is sent in the block but not replaced by the call.
  EXPECT_EQ(status.code, 2);
  // No pointer, no store.
  p.attribute_transferBuffers(nullptr, 0, nullptr, 0, addr(0x3000), 1, 0, 0, 0, nullptr, status);
  EXPECT_EQ(p.sent.size(), 2u);
}

TEST(FpgaDeviceBlocks, SessionReleaseMapBufferAcquireAndConfigure) {
  RecordingProxy<Zel> p;
  tStatus status;
  status.code = 6;

  // The release takes no status: its 16-byte block holds the session as a u64 and the flag as a
  // single byte at 8, and it expects no output.
  p.configuration_releaseSession(0x1122334455667788ull, 1);
  Bytes release(16, 0);
  putU64(release, 0, 0x1122334455667788ull);
  release[8] = 1;
  ASSERT_EQ(p.sent.size(), 1u);
  EXPECT_EQ(p.sent[0].input, release);
  EXPECT_EQ(p.sent[0].outputSize, 0u);

  // The first two arguments fill offsets 0 and 4, the address and size pairs go as u64 from 8, and
  // the status code 6 follows at 40.
  p.configuration_mapBuffer(0, 3, addr(0x4000), 0x18, addr(0x5000), 0x28, status);
  Bytes map(48, 0);
  putU32(map, 4, 3);
  putU64(map, 8, 0x4000);
  putU64(map, 16, 0x18);
  putU64(map, 24, 0x5000);
  putU64(map, 32, 0x28);
  putU32(map, 40, 6);
  EXPECT_EQ(p.sent[1].input, map);

  // An amount above 32 bits travels whole; the answer comes back with the timed-out byte.
  putU64(p.reply, 0, 0x1234567890ull);
  putU32(p.reply, 8, 1);
  putU32(p.reply, 12, 0);
  uint8_t timedOut = 0;
  EXPECT_EQ(p.fifo_acquireElements(0xDEAD0000BEEFull, 2, 0x100000000ull, 500, &timedOut, status),
            0x1234567890ull);
  EXPECT_EQ(timedOut, 1);
  Bytes acquire(32, 0);
  putU64(acquire, 0, 0xDEAD0000BEEFull);
  putU32(acquire, 8, 2);
  putU64(acquire, 16, 0x100000000ull);
  putU32(acquire, 24, 500);
  putU32(acquire, 28, 6);
  EXPECT_EQ(p.sent[2].input, acquire);

  p.reply.clear();
  // The record's three 64-bit fields go to 16, 24 and 32 and its two 32-bit fields to 40 and 44,
  // with the status code after them at 48.
  p.fifo_configure(0xDEAD0000BEEFull, 3, vrkhal::tFifoConfigurationRecord{0x7000, 0x10000, 0x1000, 2, 1},
                   status);
  Bytes configure(56, 0);
  putU64(configure, 0, 0xDEAD0000BEEFull);
  putU32(configure, 8, 3);
  putU64(configure, 16, 0x7000);
  putU64(configure, 24, 0x10000);
  putU64(configure, 32, 0x1000);
  putU32(configure, 40, 2);
  putU32(configure, 44, 1);
  putU32(configure, 48, 6);
  EXPECT_EQ(p.sent[3].input, configure);
}

// Every method of every sub-interface, called with an error already in the status: only the
// session release goes out, and the status stays as it was.
TEST(FpgaDeviceStatus, AnErrorInTheStatusSendsNothingButTheSessionRelease) {
  std::vector<kxtest::Invoker<Zel>> all;
// Collects the invokers of every sub-interface family the interface macro lists; thirty methods in
// all.
#define KXTEST_APPEND(family) \
  for (auto& inv : kxtest::invokers_##family<Zel>()) all.push_back(inv);
  KXDRV_ATOMICZELDDK_INTERFACES(KXTEST_APPEND)
#undef KXTEST_APPEND
  ASSERT_EQ(all.size(), 30u);
  for (const auto& inv : all) {
    SCOPED_TRACE(inv.name);
    RecordingProxy<Zel> p;
    putU32(p.reply, 0, 0x77);
    tStatus status;
    // setCode fills code, component, file and line, so the check on file below shows that the
    // whole record was left alone.
    status.setCode(-1, "caller", "site", 12);
    inv.invoke(p, status);
    // The session release takes no status, so it is the one call that goes out despite the error.
    const bool release = std::string(inv.name) == "configuration_releaseSession";
    EXPECT_EQ(p.sent.size(), release ? 1u : 0u);
    EXPECT_EQ(status.code, -1);
    EXPECT_STREQ(status.file, "site");
  }
  // Results stay untouched.
  RecordingProxy<Zel> p;
  putU32(p.reply, 0, 0x77);
  tStatus status;
  status.code = -1;
  uint8_t downloaded = 9, timedOut = 9;
  EXPECT_EQ(p.irq_waitOnIrqs(1, 100, &timedOut, status), 0u);
  p.attribute_transferBuffers(nullptr, 0, nullptr, 0, nullptr, 0, 0, 0, 0, &downloaded, status);
  EXPECT_EQ(p.attribute_getAttribute(1, status), 0u);
  EXPECT_EQ(downloaded, 9);
  EXPECT_EQ(timedOut, 9);
}

// Slots as pointers to virtual members give them: 1 + the byte offset in the class's table.
template <class F>
size_t slotOf(F pmf) {
  struct {
    uintptr_t ptr;
    ptrdiff_t adjustment;
  } raw;
  // The copy below only means something when the pointer is exactly this two-word pair.
  static_assert(sizeof pmf == sizeof raw, "pointer to member layout");
  // Under the Itanium C++ ABI, with 8-byte pointers, a ptr of 0x11 gives slot (0x11 - 1) / 8 = 2.
  std::memcpy(&raw, &pmf, sizeof raw);
  // An even ptr would be a plain function address, not a table offset.
  EXPECT_EQ(raw.ptr & 1u, 1u) << "not virtual";
  return (raw.ptr - 1) / sizeof(void*);
}

// The names in slot order, from the first slot after `first`; every slot taken.
std::vector<std::string> namesBySlot(const std::map<size_t, std::string>& slots, size_t first) {
  std::vector<std::string> names;
  size_t expected = first;
  // std::map yields slots in ascending order, so each key must equal the running count from first;
  // a gap, a wrong start or an extra entry fails, naming the entry.
  for (const auto& entry : slots) {
    EXPECT_EQ(entry.first, expected) << entry.second;
    ++expected;
    names.push_back(entry.second);
  }
  return names;
}

TEST(FpgaDeviceSlots, ProxyTableAndSubInterfaceTables) {
  // The device part's eleven operations come first.
  EXPECT_EQ(slotOf(&Zel::close), 2u);
  EXPECT_EQ(slotOf(&Zel::call), 3u);
  EXPECT_EQ(slotOf(&Zel::unmapMemory), 7u);
  EXPECT_EQ(slotOf(&Zel::isOpen), 8u);
  EXPECT_EQ(slotOf(&Zel::openInterface), 9u);
  EXPECT_EQ(slotOf(&Zel::open), 10u);

  std::map<size_t, std::string> proxy;
// Each method of each family records its slot under its name, and the LOCAL form is recorded the
// same way, so the thirty names must fill slots 11 to 40 without a gap.
#define KXTEST_SLOT(IFACE, no, name, ...) proxy[slotOf(&Zel::name)] = #name;
#define KXTEST_SLOT_LOCAL KXTEST_SLOT
#define KXTEST_FAMILY(family) KXDRV_METHODS_##family(KXTEST_SLOT)
  KXDRV_ATOMICZELDDK_INTERFACES(KXTEST_FAMILY)
#undef KXTEST_FAMILY
  // clang-format off
  const std::vector<std::string> expected = {
      "attribute_transferBuffers", "attribute_getAttribute", "attribute_setAttribute",
      "attribute_readFlag", "configuration_releaseSession", "configuration_download",
      "configuration_prepareControl", "configuration_reset", "configuration_abort",
      "configuration_mapBuffer", "io_readBlock", "io_writeBlock", "io_read32", "io_write32",
      "io_readValue", "irq_reserveIrqContext", "irq_unreserveIrqContext", "irq_waitOnIrqs",
      "fifo_clearConfiguration", "fifo_start", "fifo_stop", "fifo_acquireElements",
      "fifo_releaseElements", "fifo_unconfigure", "fifo_configure", "flash_sendBuffer",
      "flash_sendValue", "flash_readValue", "flash_trigger", "p2p_queryValue"};
  // clang-format on
  EXPECT_EQ(namesBySlot(proxy, 11), expected);

  // Each sub-interface: the eight operations of the driver interface, then its methods in
  // method order (the buffer transfer last among the attribute methods).
  std::map<size_t, std::string> attribute;
  // The labels are method numbers: methods 0 to 2 take slots 8 to 10, and the transfer, method 10,
  // comes right after at 11.
  attribute[slotOf(&vrkhal::iInterfaceProxy_atomiczelddk_attribute::attribute_getAttribute)] = "0";
  attribute[slotOf(&vrkhal::iInterfaceProxy_atomiczelddk_attribute::attribute_setAttribute)] = "1";
  attribute[slotOf(&vrkhal::iInterfaceProxy_atomiczelddk_attribute::attribute_readFlag)] = "2";
  attribute[slotOf(&vrkhal::iInterfaceProxy_atomiczelddk_attribute::attribute_transferBuffers)] = "10";
  EXPECT_EQ(namesBySlot(attribute, 8), (std::vector<std::string>{"0", "1", "2", "10"}));
  // A family's first method sits at slot 8, right after the eight driver operations;
  // configuration_mapBuffer at 13 is its sixth method and fifo_configure at 14 its seventh.
  EXPECT_EQ(slotOf(&vrkhal::iInterfaceProxy_atomiczelddk_configuration::configuration_releaseSession), 8u);
  EXPECT_EQ(slotOf(&vrkhal::iInterfaceProxy_atomiczelddk_configuration::configuration_mapBuffer), 13u);
  EXPECT_EQ(slotOf(&vrkhal::iInterfaceProxy_atomiczelddk_fifo::fifo_configure), 14u);
  EXPECT_EQ(slotOf(&vrkhal::iInterfaceProxy_atomiczelddk_p2p::p2p_queryValue), 8u);
}

// Over the simulated driver, as the plug-in holds the proxy.
class FpgaDeviceOverSimDriver : public ::testing::Test {
 protected:
  // Registers the driver tables before adding the interface; model_ is declared after sim_, so the
  // simulator it is built on already exists.
  void SetUp() override {
    ASSERT_TRUE(kxsim::interposerReached());
    kxsim::registerDriverTables();
    path_ = sim_.addSimulatedInterface("dev0", "varn_atomiczelddkmqt", "0");
  }

  // Descriptors of this process open on the device file.
  int openDescriptors() const { return sim_.descriptorsOpenOn(path_); }

  kxsim::SimDriver sim_;
  kxsim::SimFpgaDevice model_{sim_};
  std::string path_;
};

// The failed create throws with the transport's status and must leave no descriptor open on the
// device file.
TEST_F(FpgaDeviceOverSimDriver, FailedOpenThrowsAndLeavesNothingOpen) {
  try {
    AutoZel::create("/dev/kx/dev0\\varn_atomiczelddkmqt\\missing");
    FAIL() << "no exception";
  } catch (const kxerr::Exception& e) {
    EXPECT_EQ(e.status.code, -52006);
    // The transport's own report, its component cut to the record's nine characters.
    EXPECT_NE(std::string(e.what()).find("\"component\":\"internal_\""), std::string::npos) << e.what();
  }
  EXPECT_EQ(openDescriptors(), 0);
}

TEST_F(FpgaDeviceOverSimDriver, SubInterfaceReferenceKeepsTheDeviceFileOpen) {
  std::shared_ptr<vrkhal::iInterfaceProxy_atomiczelddk_fifo> fifo;
  {
    std::shared_ptr<AutoZel> proxy = AutoZel::create(path_);
    EXPECT_TRUE(proxy->isOpen());
    EXPECT_EQ(openDescriptors(), 1);
    // Converting to the sub-interface's shared_ptr shares ownership, so leaving the scope does not
    // close the device file.
    fifo = proxy;
  }
  tStatus status;
  fifo->fifo_start(0x10, 1, status);
  EXPECT_EQ(status.code, 0);
  ASSERT_EQ(sim_.callCount(), 1u);
  EXPECT_EQ(sim_.calls()[0].devicePath, path_);
  EXPECT_EQ(openDescriptors(), 1);
  // Once the last reference is gone, the descriptor is closed.
  fifo.reset();
  EXPECT_EQ(openDescriptors(), 0);
}

// Attribute 48 is preset in the model, 1 and 84 accept writes, and 7 is unknown, which fails both
// set and get with the model's code at the lines checked.
TEST_F(FpgaDeviceOverSimDriver, ModelAttributesFlagAndReports) {
  auto proxy = AutoZel::create(path_);
  model_.setAttribute(48, 0x4800);
  struct Case {
    uint32_t id;
    uint32_t write;  // 0: read only
    int32_t code;
    uint32_t read;
  };
  // clang-format off
  const Case cases[] = {
    {1,  0x11, 0, 0x11},
    {48, 0,    0, 0x4800},
    {84, 0x84, 0, 0x84},
    {7,  0,    kxsim::kSimFpgaNoAttribute, 0},
    {7,  5,    kxsim::kSimFpgaNoAttribute, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    tStatus status;
    if (c.write != 0) {
      proxy->attribute_setAttribute(c.id, c.write, status);
      EXPECT_EQ(status.code, c.code);
      if (c.code != 0) {
        EXPECT_EQ(status.line, 125u);
      }
      // Cleared because an error left in the status would stop the following get from being sent.
      status = tStatus();
    }
    EXPECT_EQ(proxy->attribute_getAttribute(c.id, status), c.read);
    EXPECT_EQ(status.code, c.code);
    if (c.code != 0) {
      EXPECT_STREQ(status.component, "kx7402hal");
      EXPECT_STREQ(status.file, "tInterfaceProxy_atomiczelddkmqt");
      EXPECT_EQ(status.line, 96u);
    }
  }
  EXPECT_EQ(model_.attribute(84), 0x84u);

  // The flag byte comes back exactly as the model holds it, 0xFE included.
  for (uint8_t flag : {uint8_t{0}, uint8_t{1}, uint8_t{0xFE}}) {
    model_.setFlag(flag);
    tStatus status;
    EXPECT_EQ(proxy->attribute_readFlag(status), flag);
  }
}

TEST_F(FpgaDeviceOverSimDriver, DownloadLogsItsThreeBuffersAndAnswersTheChosenByte) {
  auto proxy = AutoZel::create(path_);
  const Bytes common = {1, 2, 3, 4, 5};
  const Bytes fifo = {0xF0, 0xF1};
  const Bytes bitstream = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6};
  model_.setDownloadAnswer(0x2A);
  tStatus status;
  uint8_t downloaded = 0;
  // The simulator records the three buffers in argument order, with lengths 5, 2 and 7.
  proxy->attribute_transferBuffers(common.data(), 5, fifo.data(), 2, bitstream.data(), 7, 0x100000002ull,
                                   0x300000004ull, 1, &downloaded, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(downloaded, 0x2A);
  ASSERT_EQ(sim_.callCount(), 1u);
  const kxsim::CallRecord record = sim_.calls()[0];
  EXPECT_EQ(record.request, 0x4020830Au);
  ASSERT_EQ(record.buffers.size(), 3u);
  EXPECT_EQ(record.buffers[0], common);
  EXPECT_EQ(record.buffers[1], fifo);
  EXPECT_EQ(record.buffers[2], bitstream);

  // A refused download still hands its byte back, and its code reaches the caller.
  model_.setDownloadAnswer(0, -61024);
  downloaded = 7;
  proxy->attribute_transferBuffers(nullptr, 0, nullptr, 0, bitstream.data(), 7, 0, 0, 0, &downloaded, status);
  EXPECT_EQ(downloaded, 0);
  EXPECT_EQ(status.code, -61024);
  EXPECT_EQ(status.line, 68u);
}

TEST_F(FpgaDeviceOverSimDriver, SessionReleaseGoesOutWithoutOutputAndReportsNothing) {
  auto proxy = AutoZel::create(path_);
  proxy->configuration_releaseSession(0xABCD, 1);
  // EIO is injected for the release's interface 0x83 and method 11; the simulator records the
  // failed call, and the release, having no status, reports nothing.
  sim_.injectErrno(0x83, 11, EIO);
  proxy->configuration_releaseSession(0xABCD, 0);
  const auto calls = sim_.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].error, 0);
  EXPECT_EQ(calls[0].inputSize, 16u);
  EXPECT_EQ(calls[0].outputSize, 0u);
  EXPECT_EQ(calls[1].error, EIO);
  // The proxy stays usable.
  tStatus status;
  // A further call succeeds, so the failed release left the proxy open.
  proxy->configuration_reset(status);
  EXPECT_EQ(status.code, 0);
}

}  // namespace
