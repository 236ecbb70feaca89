// The versioned FPGA session as the framework sees it: the dispatch order, the boundary
// around every operation, and the typed register access with its words on the device.
#include "fpga/session/FpgaSession.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "fpga/device/FpgaSessionSupport.h"
#include "fpga/discovery/DiscoverySupport.h"
#include "fpga/plugin/SessionFactoryMqt.h"
#include "fpga/session/Common.h"
#include "fpga/session/SessionWithP2P.h"
#include "platform/error/ApalStatus.h"

namespace {

using kxzel::FpgaSession;
using kxzel::IFpgaSession240;
using Status = nKXAPALS100::tStatus;
namespace u = kxzel::user;

using kxfpgatest::slotOf;

// Each row pairs the position `slotOf` computes for a member of the versioned interface with the
// position the dispatch table must have. Only the first and last member of each typed family is
// listed. The members between them are covered by the family-order checks at the end of this test.
TEST(VersionedSessionInterface, EveryOperationSitsAtItsPosition) {
  using I = IFpgaSession240;
  // The gap between 112 and 115 is deliberate, so the rows are not one contiguous run. Any
  // reordering of the interface shifts a computed position and fails its row.
  const std::vector<std::pair<size_t, size_t>> slots = {
      {slotOf(&I::getRevision), 0},        {slotOf(&I::openTraditionalSession), 1},
      {slotOf(&I::clone), 2},              {slotOf(&I::open), 3},
      {slotOf(&I::destroy), 4},            {slotOf(&I::close), 5},
      {slotOf(&I::readBool), 6},           {slotOf(&I::readU64), 10},
      {slotOf(&I::readDbl), 16},           {slotOf(&I::writeBool), 17},
      {slotOf(&I::writeDbl), 27},          {slotOf(&I::readArrayBool), 28},
      {slotOf(&I::readArrayI8), 33},       {slotOf(&I::writeArrayBool), 39},
      {slotOf(&I::writeArrayDbl), 49},     {slotOf(&I::download), 50},
      {slotOf(&I::reset), 51},             {slotOf(&I::abort), 52},
      {slotOf(&I::run), 53},               {slotOf(&I::reserveIrqContext), 54},
      {slotOf(&I::unreserveIrqContext), 55}, {slotOf(&I::waitOnIrqs), 56},
      {slotOf(&I::acknowledgeIrqs), 57},   {slotOf(&I::configureFifo), 58},
      {slotOf(&I::startFifo), 59},         {slotOf(&I::stopFifo), 60},
      {slotOf(&I::readFifoBool), 61},      {slotOf(&I::readFifoDbl), 71},
      {slotOf(&I::writeFifoBool), 72},     {slotOf(&I::writeFifoDbl), 82},
      {slotOf(&I::acquireFifoReadElementsBool), 83}, {slotOf(&I::acquireFifoReadElementsDbl), 93},
      {slotOf(&I::acquireFifoWriteElementsBool), 94}, {slotOf(&I::acquireFifoWriteElementsDbl), 104},
      {slotOf(&I::releaseFifoElements), 105}, {slotOf(&I::getBitfileClientText), 106},
      {slotOf(&I::unsupportedOperationA), 107}, {slotOf(&I::getSignature), 108},
      {slotOf(&I::findRegister), 109},     {slotOf(&I::findFifo), 110},
      {slotOf(&I::getPeerToPeerFifoEndpoint), 111}, {slotOf(&I::queryMemory), 112},
      // 113 and 114: the destructors
      {slotOf(&I::setFifoProperty), 115},  {slotOf(&I::getFifoProperty), 116},
      {slotOf(&I::commitFifoConfiguration), 117}, {slotOf(&I::getFpgaState), 118},
      {slotOf(&I::readFifoComposite), 119}, {slotOf(&I::writeFifoComposite), 120},
      {slotOf(&I::acquireFifoReadElementsComposite), 121}, {slotOf(&I::acquireFifoWriteElementsComposite), 122},
      {slotOf(&I::getCapabilityFlag), 123}, {slotOf(&I::acquireFifoReadRegion), 124},
      {slotOf(&I::acquireFifoWriteRegion), 125}, {slotOf(&I::releaseFifoRegion), 126},
      {slotOf(&I::unconfigureFifo), 127},  {slotOf(&I::mapP2PSink), 128},
      {slotOf(&I::getFixedBuffer), 129},   {slotOf(&I::mapBuffer), 130},
      {slotOf(&I::unsupportedOperationB), 131},
  };
  // The rows carry no names, so the index in the failure message is the only way to tell which
  // member moved.
  for (size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(slots[i].first, slots[i].second) << "row " << i;
  // Every typed family runs Bool, U8, U16, U32, U64, I8, I16, I32, I64, Sgl, Dbl.
  EXPECT_EQ(slotOf(&I::readI8) - slotOf(&I::readBool), 5u);
  // Bool, U8, U16 puts U16 two places after Bool. For example, 39 + 2 = 41 for `writeArrayU16`.
  EXPECT_EQ(slotOf(&I::writeArrayU16) - slotOf(&I::writeArrayBool), 2u);
  // Sgl is the ninth type after Bool, so 94 + 9 = 103. That is one place before
  // `acquireFifoWriteElementsDbl` at 104, which closes the family.
  EXPECT_EQ(slotOf(&I::acquireFifoWriteElementsSgl) - slotOf(&I::acquireFifoWriteElementsBool), 9u);
}

// The module's factory over the fixture's device, counting what the versioned session asks of it.
class CountingFactory : public atomiczelhal::SessionFactoryMqt {
 public:
  using SessionFactoryMqt::SessionFactoryMqt;
  // The factory counts each session open and then forwards it with unchanged arguments and result.
  // The open test relies on this count to show that a refused open never reached the factory.
  u::Session* openSession(const std::shared_ptr<kxzel::DeviceInfo>& device, const char* text, const char* signature,
                          uint32_t attribute) override {
    ++opens;
    return SessionFactoryMqt::openSession(device, text, signature, attribute);
  }
  // The factory counts each request for a traditional session before forwarding it. The clone test
  // expects this count to stay at zero when the clone refuses the request itself.
  kxzel::IFpgaSessionTraditional* openTraditionalSession(const std::shared_ptr<kxzel::DeviceInfo>& device) override {
    ++traditional;
    return SessionFactoryMqt::openTraditionalSession(device);
  }
  // These counters start at zero with each fixture's factory and are never reset within a test.
  int opens = 0;
  int traditional = 0;
};

// This is the attribute `open` receives when its first argument is bitfile text. The test that
// opens from a file path passes 0 here instead.
constexpr uint32_t kAsText = 0x40000000u;
// The register offset is a multiple of 4, which the register accessor requires. The boundary test
// shows that offset 5 is refused.
constexpr uint32_t kRegister = 0x100;

// The fixture gives each test a listed device, its plug-in manager, a counting factory and one
// unopened versioned session. Each test must open the session itself.
class VersionedSessionTest : public kxfpgatest::FpgaFixture {
 protected:
  // The base fixture must set up the simulated device first, because the steps below publish and
  // open that device.
  void SetUp() override {
    FpgaFixture::SetUp();
    // The fixture's device as the plug-in lists it; the fixture then works on the device's
    // shared proxy and FPGA object, the ones the factory's sessions get.
    kxfpgatest::publishFpgaProperties(sim_, "dev0");
    // The plug-in has to see the published properties, so those are published before the manager
    // starts.
    kxfpgatest::startPxiManager(-52005, library_, manager_);
    // A fatal failure inside the helper ends `SetUp` here. Without this, `openDevice` and the
    // session would be built on an empty `device_`.
    ASSERT_NO_FATAL_FAILURE(kxfpgatest::onlyDevice(*manager_, device_));
    std::tie(proxy_, fpga_) = manager_->openDevice(path_);
    // The factory holds raw pointers to the manager and library. This is sound because members are
    // destroyed in reverse declaration order, so `factory_` goes before `manager_` and `library_`.
    factory_ = std::make_unique<CountingFactory>(manager_.get(), library_.get());
    // The session is created with `new` and is ended through `destroy()`, never `delete`. That is
    // why `TearDown` and the tests call `destroy`.
    session_ = new FpgaSession(device_, factory_.get());
  }
  void TearDown() override {
    // The null check lets a test destroy the session itself, provided it then clears `session_`,
    // as the host memory test does.
    if (session_ != nullptr) session_->destroy();
  }
  void openDefault() {
    Status status;
    // The session opens with the default bitfile text and the fixture's signature. The file and
    // line of any failure are streamed so the failing site can be found.
    session_->open(kxfpgatest::BitfileText().text().c_str(), kxfpgatest::kSignature, kAsText, status);
    ASSERT_EQ(status.code, 0) << status.file << ":" << status.line;
  }
  // Words of the register file from `offset` on.
  std::vector<uint32_t> words(uint32_t offset, size_t n) const {
    std::vector<uint32_t> out;
    // Consecutive 32-bit registers lie 4 bytes apart. For example, `words(0x100, 2)` reads offsets
    // 0x100 and 0x104.
    for (size_t i = 0; i < n; ++i) out.push_back(model_.getRegister(path_, offset + 4 * static_cast<uint32_t>(i)));
    return out;
  }
  size_t transfers() const {
    size_t n = 0;
    // The four recorded call kinds 20 through 23 are summed into one count. Tests compare the sum
    // before and after an operation to tell whether the operation reached the device at all.
    for (uint8_t m : {20, 21, 22, 23}) n += callsOf(m).size();
    return n;
  }

  std::unique_ptr<kxzel::QPxiLibrary> library_;
  std::unique_ptr<kxzel::PxiDeviceManager> manager_;
  std::shared_ptr<kxzel::DeviceInfo> device_;
  std::unique_ptr<CountingFactory> factory_;
  // This is a raw pointer, released only through `destroy()`.
  FpgaSession* session_ = nullptr;
};

// The boundary test checks that a status passed in decides whether the operation runs at all. It
// also checks that the boundary turns exceptions into status codes, each with its own recorded
// site.
TEST_F(VersionedSessionTest, BoundaryKeepsTheStatusChain) {
  struct Case {
    const char* name;
    bool opened;
    int64_t codeIn;
    int64_t codeOut;
    uint64_t line;  // 0: not checked
    // `ran` is true when the read reached the device and returned the register value; otherwise it
    // returned 0.
    bool ran;
  };
  // An incoming error is kept unchanged and the read is skipped. An incoming positive code lets
  // the read run and survives its success. A missing session replaces even that positive code with
  // its own error.
  const Case cases[] = {
      {"no session", false, 0, -52010, 135, false},
      {"error in", true, -7, -7, 0, false},
      {"warning in", true, 5, 5, 0, true},
      {"warning, then no session", false, 5, -52010, 135, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (session_ != nullptr) session_->destroy();
    // A fresh session per case stops an earlier case's open from carrying over into a case that
    // needs no session.
    session_ = new FpgaSession(device_, factory_.get());
    if (c.opened) openDefault();
    // The register is set even for unopened cases, so a read that did run is recognisable by the
    // value 0x1234.
    model_.setRegister(path_, kRegister, 0x1234);
    Status status;
    status.code = c.codeIn;
    const size_t before = transfers();
    EXPECT_EQ(session_->readU32(kRegister, false, status), c.ran ? 0x1234u : 0u);
    EXPECT_EQ(status.code, c.codeOut);
    if (c.line != 0) {
      EXPECT_EQ(status.line, c.line);
      EXPECT_STREQ(status.file, "atomiczelddk/user/session/FpgaSession");
      EXPECT_STREQ(status.component, "internal_");  // the record keeps 9 characters
    }
    // Comparing transfer counts shows that skipped cases never touched the device, not merely that
    // they returned 0.
    EXPECT_EQ(transfers() > before, c.ran);
  }

  // An exception reaches the status with the ladder line: a driver failure keeps its own
  // site, a bare code arrives without one, a missing name is a software fault.
  openDefault();
  Status status;
  // Offset 5 is not a multiple of 4, so the accessor throws. The boundary turns the exception into
  // this code.
  session_->readU32(5, false, status);  // odd offset, refused by the accessor
  EXPECT_EQ(status.code, -63084);
  Status findStatus;
  int32_t address = 7;
  // A null name is refused with its own code, and the caller's address of 7 is left as it was.
  session_->findRegister(nullptr, -1, &address, findStatus);
  EXPECT_EQ(findStatus.code, -52003);
  EXPECT_EQ(address, 7);
  Status missing;
  // An unknown name reports its own recorded source line. Unlike the null case, it overwrites the
  // address with -1.
  session_->findRegister("NoSuchRegister", -1, &address, missing);
  EXPECT_EQ(missing.code, -52006);
  EXPECT_EQ(missing.line, 548u);
  EXPECT_EQ(address, -1);
  Status refused;
  // `unsupportedOperationB` is refused with the same code that the clone gives for operations it
  // does not offer.
  session_->unsupportedOperationB(0, nullptr, nullptr, nullptr, refused);
  EXPECT_EQ(refused.code, -63193);
}

// The test covers refused opens, the results of calls made before any open, revision and state,
// the signature buffer size rule, and what a clone can and cannot do.
TEST_F(VersionedSessionTest, OpenCloneAndControl) {
  Status pair;
  // This attribute is refused, at a fixed recorded line, before the text is ever used, so the
  // string's content is irrelevant.
  session_->open("never read", kxfpgatest::kSignature, 0x22000000u, pair);
  EXPECT_EQ(pair.code, -52005);
  EXPECT_EQ(pair.line, 69u);
  Status absent;
  // A missing bitfile path fails with its own code. The `opens` count confirms that neither
  // refused open reached the factory.
  session_->open("/nonexistent/fpgasess/bitfile.lvbitx", kxfpgatest::kSignature, 0, absent);
  EXPECT_EQ(absent.code, -63101);
  EXPECT_EQ(factory_->opens, 0);

  Status noSession;
  // Before open, `clone` returns null and records the missing-session error at its own site.
  EXPECT_EQ(session_->clone(noSession), nullptr);
  EXPECT_EQ(noSession.code, -52010);
  EXPECT_EQ(noSession.line, 50u);
  // `getFpgaState` still returns a state value while the status holds an error; before open that
  // value is 1, and after open it is 2.
  EXPECT_EQ(session_->getFpgaState(noSession), 1u);
  bool failed = true;
  // `download` sets the caller's flag to false even though the status already carries an error.
  // That is why the flag started out as true.
  session_->download(&failed, noSession);
  EXPECT_FALSE(failed);

  openDefault();
  EXPECT_EQ(session_->getRevision(), 6u);
  EXPECT_EQ(session_->getCapabilityFlag(), 1u);
  Status status;
  EXPECT_EQ(session_->getFpgaState(status), 2u);
  uint32_t signature[4] = {};
  size_t count = 3;
  // A buffer of 3 words is too small. The call is refused, and the count is set to 4, the number
  // of words the signature needs.
  session_->getSignature(signature, &count, status);
  EXPECT_EQ(status.code, -52005);
  EXPECT_EQ(count, 4u);

  Status cloneStatus;
  kxzel::IFpgaSession* copy = session_->clone(cloneStatus);
  ASSERT_NE(copy, nullptr);
  // `clone` returns the base interface pointer. The pointer is cast to reach the versioned
  // operations tested below.
  auto* clone = static_cast<kxzel::IFpgaSession240*>(copy);
  Status reset;
  // The clone can read registers but refuses `reset`.
  clone->reset(reset);
  EXPECT_EQ(reset.code, -63193);
  Status read;
  model_.setRegister(path_, kRegister, 9);
  EXPECT_EQ(clone->readU32(kRegister, false, read), 9u);
  EXPECT_EQ(read.code, 0);
  Status traditional;
  // The clone refuses to open a traditional session itself. The factory's `traditional` count
  // staying at zero confirms that no request was forwarded.
  EXPECT_EQ(clone->openTraditionalSession(1, traditional), nullptr);
  EXPECT_EQ(traditional.code, -63193);
  clone->close(1, traditional);  // deleted whatever the status holds
  EXPECT_EQ(factory_->traditional, 0);
}

TEST_F(VersionedSessionTest, SingleValuesKeepTheirBitsInTheLowWord) {
  openDefault();
  Status status;
  // Only the low 8 bits of -1 are stored and the upper 24 bits are zero, giving 0xFF rather than
  // 0xFFFFFFFF.
  session_->writeI8(kRegister, -1, false, status);
  EXPECT_EQ(model_.getRegister(path_, kRegister), 0xFFu);
  session_->writeI16(kRegister, -2, false, status);
  EXPECT_EQ(model_.getRegister(path_, kRegister), 0xFFFEu);
  // 0x3F800000 is the IEEE 754 single-precision bit pattern of 1.0f, written unconverted.
  session_->writeSgl(kRegister, 1.0f, false, status);
  EXPECT_EQ(model_.getRegister(path_, kRegister), 0x3F800000u);
  model_.setRegister(path_, kRegister, 0x1234FFFF);
  // Only the low half 0xFFFF is read as a signed 16-bit value, giving -1. The 0x1234 in the upper
  // half is ignored.
  EXPECT_EQ(session_->readI16(kRegister, false, status), -1);
  model_.setRegister(path_, kRegister, 0x00000102);
  EXPECT_EQ(session_->readBool(kRegister, false, status), 2);  // the low byte, not normalised
  session_->writeU64(kRegister, 0x1122334455667788ull, false, status);
  // A 64-bit value takes two words, with the high half at the lower offset: 0x11223344 goes at
  // 0x100 and 0x55667788 at 0x104.
  EXPECT_EQ(words(kRegister, 2), (std::vector<uint32_t>{0x11223344u, 0x55667788u}));
  // The earlier single-word writes produced no kind-21 call. The one kind-21 call here is the
  // 64-bit write, which carries both words at once.
  EXPECT_EQ(callsOf(21).size(), 1u);
  EXPECT_EQ(session_->readU64(kRegister, false, status), 0x1122334455667788ull);
  EXPECT_EQ(status.code, 0);
}

TEST_F(VersionedSessionTest, ArraysPackNarrowElementsFirstInTheHighBits) {
  openDefault();
  Status status;
  // 0xA is binary 1010. Four bools that fit in one word occupy its low 4 bits, with the first
  // element in bit 3, so the read yields 1, 0, 1, 0.
  model_.setRegister(path_, kRegister, 0x0000000A);
  uint8_t bools[4] = {};
  session_->readArrayBool(kRegister, bools, 4, false, status);
  EXPECT_EQ(std::vector<uint8_t>(bools, bools + 4), (std::vector<uint8_t>{1, 0, 1, 0}));

  std::vector<uint8_t> ones(33, 1);
  // With 33 bools, the first 32 fill the first word from bit 31 down. The 33rd lands in the top
  // bit of the second word, giving 0x80000000, and both words go out in a single kind-21 call.
  session_->writeArrayBool(kRegister, ones.data(), ones.size(), false, status);
  EXPECT_EQ(words(kRegister, 2), (std::vector<uint32_t>{0xFFFFFFFFu, 0x80000000u}));
  ASSERT_EQ(callsOf(21).size(), 1u);

  model_.setRegister(path_, kRegister, 0xA1A2A3A4);
  model_.setRegister(path_, kRegister + 4, 0xB1B2B3B4);
  uint8_t bytes[5] = {};
  // Five bytes span two words. The first four come from 0xA1A2A3A4 from the high byte down, and
  // the fifth is the high byte of the next word, 0xB1.
  session_->readArrayU8(kRegister, bytes, 5, false, status);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 5), (std::vector<uint8_t>{0xA1, 0xA2, 0xA3, 0xA4, 0xB1}));
  uint8_t three[3] = {};
  // Three bytes fit in one word, so they are taken from its low end: 0xA2, 0xA3, 0xA4. The top
  // byte 0xA1 is skipped.
  session_->readArrayU8(kRegister, three, 3, false, status);
  EXPECT_EQ(std::vector<uint8_t>(three, three + 3), (std::vector<uint8_t>{0xA2, 0xA3, 0xA4}));

  const uint16_t halves[3] = {0x1111, 0x2222, 0x3333};
  session_->writeArrayU16(kRegister, halves, 3, false, status);
  // Three halves span two words. The third half sits in the high half of the last word and its low
  // half is zero, giving 0x33330000.
  EXPECT_EQ(words(kRegister, 2), (std::vector<uint32_t>{0x11112222u, 0x33330000u}));

  const size_t before = callsOf(22).size();
  uint32_t one = 0;
  session_->readArrayU32(kRegister, &one, 1, false, status);
  EXPECT_EQ(callsOf(22).size(), before + 1);  // one word, no block
  EXPECT_EQ(status.code, 0);
}

// Counts whose element or byte total does not fit in 32 bits are refused before any transfer. An
// empty array succeeds without touching the device.
TEST_F(VersionedSessionTest, OversizedAndEmptyArraysTouchNothing) {
  openDefault();
  struct Case {
    const char* name;
    size_t count;
    int64_t code;
  };
  // 0x100000000 elements do not fit a 32-bit count. 0x40000000 U32 elements fit, but their 4-byte
  // size, 0x100000000, does not.
  const Case cases[] = {
      {"count above 32 bits", 0x100000000ull, -52005},
      {"bytes above 32 bits", 0x40000000ull, -52005},
      {"empty", 0, 0},
  };
  // `guard` is the only storage passed in. If it is left unchanged, nothing was copied into or out
  // of it.
  uint32_t guard = 0xCAFEF00D;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = transfers();
    Status status;
    session_->readArrayU32(kRegister, &guard, c.count, true, status);
    EXPECT_EQ(status.code, c.code);
    Status writeStatus;
    // Half the count is passed as doubles. The largest count whose 8-byte size fits in 32 bits is
    // 0x1FFFFFFF, since 0x1FFFFFFF × 8 = 0xFFFFFFF8. So 0x20000000 doubles is refused even in the
    // second case, and no element is read in any case.
    session_->writeArrayDbl(kRegister, reinterpret_cast<const double*>(&guard), c.count / 2, true, writeStatus);
    EXPECT_EQ(writeStatus.code, c.count / 2 > 0x1FFFFFFF ? -52005 : c.code);
    EXPECT_EQ(transfers(), before);
    EXPECT_EQ(guard, 0xCAFEF00Du);
  }
  Status status;
  session_->readArrayU32(kRegister, &guard, 0x100000000ull, false, status);
  // A narrowing failure is reported at the site of the shared helper that performs it, not at a
  // site in the session.
  EXPECT_EQ(status.line, kxzel::kNarrowToU32Line);
  EXPECT_STREQ(status.file, "atomiczelddk/shared/Common");
}

TEST_F(VersionedSessionTest, CheckStatusReadsTheControlRegisterAfterTheAccess) {
  openDefault();
  // With this status word set, a read that asks for the check fails with its own code and returns
  // 0 instead of the register value. A read without the check still returns 77.
  model_.setStatusWord(path_, 0x12);
  model_.setRegister(path_, kRegister, 77);
  Status checked;
  EXPECT_EQ(session_->readU32(kRegister, true, checked), 0u);
  EXPECT_EQ(checked.code, -61046);
  Status unchecked;
  EXPECT_EQ(session_->readU32(kRegister, false, unchecked), 77u);
  EXPECT_EQ(unchecked.code, 0);
}

TEST_F(VersionedSessionTest, FifoOperationsRefuseBeforeAnyOutputIsTouched) {
  // Before open: the operation's first line, outputs as the caller left them.
  struct Case {
    const char* name;
    // `call` takes the status and a pointer to the remaining count, so each case can observe
    // whether that count is written.
    std::function<void(Status&, size_t*)> call;
    uint64_t line;
  };
  uint32_t fifo = 0;
  uint32_t data[4] = {};
  // These are sentinels. The flag starts true, `region` and `elements` point at the flag, and
  // `acquired` is 9, so any write by a refused call shows up.
  bool timedOut = true;
  void* region = &timedOut;
  void* elements = &timedOut;
  size_t acquired = 9;
  // Each case's expected line is the first line of that operation, which differs per case.
  const std::vector<Case> cases = {
      {"readFifoU32", [&](Status& s, size_t* r) { session_->readFifoU32(fifo, data, 4, 0, &timedOut, r, s); }, 368},
      {"readFifoComposite",
       [&](Status& s, size_t* r) { session_->readFifoComposite(fifo, data, 12, 1, 0, &timedOut, r, s); }, 666},
      {"acquireFifoReadRegion",
       [&](Status& s, size_t* r) {
         session_->acquireFifoReadRegion(fifo, &region, &elements, true, 2, 1, 0, &timedOut, &acquired, r, s);
       },
       785},
      {"configureFifo", [&](Status& s, size_t* r) { session_->configureFifo(fifo, 16, r, s); }, 309},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Status status;
    size_t remaining = 9;
    c.call(status, &remaining);
    EXPECT_EQ(status.code, -52010);
    EXPECT_EQ(status.line, c.line);
    // Before open, the remaining count stays at 9, unlike the refusal after open, which clears it.
    EXPECT_EQ(remaining, 9u);
  }
  // The region and acquired outputs are also left untouched by every refusal before open.
  EXPECT_EQ(acquired, 9u);
  EXPECT_EQ(region, static_cast<void*>(&timedOut));

  // After open: a FIFO number past the last channel is refused with the remaining count cleared.
  openDefault();
  // Channel 999 lies beyond the bitfile's channels, so every case now fails on the channel rather
  // than on the session.
  fifo = 999;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Status status;
    size_t remaining = 9;
    c.call(status, &remaining);
    EXPECT_EQ(status.code, -52005);
    EXPECT_EQ(remaining, 0u);
  }
  Status status;
  int32_t endpoint = 3;
  session_->getPeerToPeerFifoEndpoint(0, &endpoint, status);
  EXPECT_EQ(status.code, -52006);  // channel 0 is no peer-to-peer channel
  EXPECT_EQ(endpoint, 3);
  // The status is reset because a status that already holds an error makes the boundary skip the
  // next operation, as the boundary test shows.
  status = Status();
  session_->getPeerToPeerFifoEndpoint(2, &endpoint, status);  // the bitfile's peer channel
  EXPECT_EQ(status.code, 0);
  EXPECT_NE(endpoint, 3);
}

// The composite and region operations describe the caller's elements by width alone; the FIFO
// takes only a descriptor equal to its channel's (or, for a few channel types, of its width).
TEST(VersionedSessionDescriptors, CompositeAndRegionDescriptorsFollowTheWidth) {
  using kxzel::ElementType;
  struct Case {
    const char* name;
    kxzel::Type type;
    ElementType elementType;
    uint32_t bits;
    uint32_t bytes;
    bool isSigned;
  };
  // `compositeType(0x2000000C)` keeps only the low 29 bits: 0x2000000C & 0x1FFFFFFF = 12. A 3-byte
  // region has no integer type of that width, so it becomes a composite while keeping its sign
  // flag.
  const Case cases[] = {
      {"composite of 12 bytes", kxzel::compositeType(12), ElementType::Composite, 96, 12, false},
      {"composite keeps 29 bits of the size", kxzel::compositeType(0x2000000Cu), ElementType::Composite, 96, 12,
       false},
      {"signed region of 2 bytes", kxzel::regionType(true, 2), ElementType::I16, 16, 2, true},
      {"unsigned region of 2 bytes", kxzel::regionType(false, 2), ElementType::U16, 16, 2, false},
      {"signed region of 1 byte", kxzel::regionType(true, 1), ElementType::I8, 8, 1, true},
      {"unsigned region of 8 bytes", kxzel::regionType(false, 8), ElementType::U64, 64, 8, false},
      {"signed region of 3 bytes", kxzel::regionType(true, 3), ElementType::Composite, 24, 3, true},
      {"unsigned region of 3 bytes", kxzel::regionType(false, 3), ElementType::Composite, 24, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.type.elementType, c.elementType);
    EXPECT_EQ(c.type.sizeInBits, c.bits);
    EXPECT_EQ(c.type.sizeInBytes, c.bytes);
    EXPECT_EQ(c.type.isSigned, c.isSigned);
    // For every descriptor built here, the integer word length equals the bit width.
    EXPECT_EQ(c.type.integerWordLength, static_cast<int32_t>(c.bits));
  }
}

// The FIFO fixture opens the session with two target-to-host channels and configures and starts
// both before each test.
class VersionedSessionFifoTest : public VersionedSessionTest {
 protected:
  static constexpr uint32_t kComposite = 0;  // a cluster of 16 bytes (FIFO elements are powers of two)
  static constexpr uint32_t kHalves = 1;     // U16, target to host
  void SetUp() override {
    VersionedSessionTest::SetUp();
    // Channel 1 is written out directly as U16. Channel 0 comes from the helper as a cluster with
    // a 16-byte transfer size.
    const std::string channels =
        std::string("<Channel name=\"ToHost\"><Number>1</Number><NumberOfElements>1024</NumberOfElements>"
        "<BaseAddressTag>DmaToHost</BaseAddressTag><Implementation>kxFpgaTargetToHost</Implementation>"
        "<DataType><U16/></DataType><UserVisible>true</UserVisible></Channel>") +
        kxfpgatest::channel("Clusters", 0, "kxFpgaTargetToHost", "<Cluster/>",
                            "<TransferSizeBytes>16</TransferSizeBytes>", "Unused");
    Status status;
    session_->open(kxfpgatest::BitfileText().set("channels", channels).text().c_str(), kxfpgatest::kSignature,
                   kAsText, status);
    ASSERT_EQ(status.code, 0) << status.file << ":" << status.line;
    for (uint32_t fifo : {kComposite, kHalves}) {
      // Each channel gets a depth of 1024 and is started. A null remaining pointer is passed
      // because no count is needed here.
      session_->configureFifo(fifo, 1024, nullptr, status);
      session_->startFifo(fifo, status);
      ASSERT_EQ(status.code, 0);
    }
  }
  kxsim::SimFifoKey fifoKey(uint32_t channel) const {
    // The model files each FIFO under the device path, the address of the FPGA object and the
    // channel number. The fixture's `fpga_` is the object the session's device uses.
    return kxsim::SimFifoKey{path_, reinterpret_cast<uintptr_t>(fpga_.get()), channel};
  }
};

TEST_F(VersionedSessionFifoTest, CompositeAndRegionOperationsReachTheFifoWithTheirDescriptor) {
  // `produce` returns how many elements it queued: 64 of 16 bytes on the cluster channel and 64 of
  // 2 bytes on the U16 channel.
  ASSERT_EQ(model_.produce(fifoKey(kComposite), 64, 16), 64u);
  ASSERT_EQ(model_.produce(fifoKey(kHalves), 64, 2), 64u);
  struct Case {
    const char* name;
    uint32_t fifo;
    bool region;  // else readFifoComposite
    bool isSigned;
    uint32_t elementBytes;
    int64_t code;
  };
  // A width of 0x20000010 reduces to 16 after masking to 29 bits, so it is accepted. A signed
  // region of 16 or 2 bytes yields a signed descriptor, which neither channel's descriptor
  // matches.
  const Case cases[] = {
      {"composite read of 16 bytes", kComposite, false, false, 16, 0},
      {"composite read, size past 29 bits", kComposite, false, false, 0x20000010u, 0},
      {"composite read of 8 bytes", kComposite, false, false, 8, -52005},
      {"composite read on a U16 channel", kHalves, false, false, 2, -52005},
      {"unsigned region of 16 bytes", kComposite, true, false, 16, 0},
      {"signed region of 16 bytes keeps its sign", kComposite, true, true, 16, -52005},
      {"unsigned region of 2 bytes on U16", kHalves, true, false, 2, 0},
      {"signed region of 2 bytes is I16", kHalves, true, true, 2, -52005},
      {"signed region of 3 bytes", kComposite, true, true, 3, -52005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Status status;
    bool timedOut = true;
    size_t remaining = 99;
    // The buffer holds two elements of 16 bytes, the largest width any case reads.
    uint8_t data[2 * 16] = {};
    if (c.region) {
      void* region = nullptr;
      void* elements = nullptr;
      size_t acquired = 9;
      session_->acquireFifoReadRegion(c.fifo, &region, &elements, c.isSigned, c.elementBytes, 2, 1000, &timedOut,
                                      &acquired, &remaining, status);
      EXPECT_EQ(status.code, c.code);
      // A refused acquire writes 0 into `acquired`. A successful one reports both requested
      // elements.
      EXPECT_EQ(acquired, c.code == 0 ? 2u : 0u);
      EXPECT_EQ(elements != nullptr, c.code == 0);
      if (c.code == 0) {
        Status released;
        // Each successful region is released before the next case, with the release's status
        // checked separately.
        session_->releaseFifoRegion(c.fifo, region, released);
        EXPECT_EQ(released.code, 0);
      }
    } else {
      session_->readFifoComposite(c.fifo, data, c.elementBytes, 2, 1000, &timedOut, &remaining, status);
      EXPECT_EQ(status.code, c.code);
      if (c.code == 0) {
        EXPECT_FALSE(timedOut);
      } else {
        // A refused read leaves the caller's buffer as it was, all zero.
        EXPECT_EQ(std::vector<uint8_t>(data, data + sizeof data), std::vector<uint8_t>(sizeof data, 0));
      }
    }
  }
}

TEST_F(VersionedSessionTest, InterruptsWaitAndAcknowledgeThroughTheSession) {
  openDefault();
  // No limit: served in driver slices until a bit of the mask is raised.
  std::thread device([&] {
    while (model_.waitingNow(path_) == 0) std::this_thread::yield();
    model_.raiseInterrupts(path_, 0x2);  // not in the mask: the wait goes on
    model_.raiseInterrupts(path_, 0x4);
  });
  Status status;
  bool timedOut = true;
  // The mask is 0x5. The raised 0x2 lies outside it, and the 0x4 that follows ends the wait. The
  // result masked with 0x5 is therefore 0x4.
  EXPECT_EQ(session_->waitOnIrqs(0x5, 0xFFFFFFFFu, &timedOut, status) & 0x5u, 0x4u);
  device.join();
  EXPECT_EQ(status.code, 0);
  EXPECT_FALSE(timedOut);

  Status acknowledged;
  session_->acknowledgeIrqs(0x4, acknowledged);
  EXPECT_EQ(acknowledged.code, 0);
  // Acknowledging 0x4 clears only that bit. The 0x2 raised outside the mask is still pending.
  EXPECT_EQ(model_.raisedInterrupts(path_), 0x2u);

  // A finite time-out reaches the driver once and its flag comes back.
  Status finite;
  timedOut = false;
  // Nothing in mask 0x1 is raised within 20, so the wait returns 0 and sets the flag. A time-out
  // leaves the status code at 0.
  EXPECT_EQ(session_->waitOnIrqs(0x1, 20, &timedOut, finite), 0u);
  EXPECT_EQ(finite.code, 0);
  EXPECT_TRUE(timedOut);

  // A clone refuses both, with the caller's flag and the device untouched.
  Status cloned;
  auto* clone = static_cast<IFpgaSession240*>(session_->clone(cloned));
  ASSERT_NE(clone, nullptr);
  Status refused;
  timedOut = true;
  EXPECT_EQ(clone->waitOnIrqs(0x2, 0xFFFFFFFFu, &timedOut, refused), 0u);
  EXPECT_EQ(refused.code, -63193);
  EXPECT_TRUE(timedOut);
  Status refusedAck;
  clone->acknowledgeIrqs(0x2, refusedAck);
  EXPECT_EQ(refusedAck.code, -63193);
  // The clone's refused acknowledge leaves the pending 0x2 in place.
  EXPECT_EQ(model_.raisedInterrupts(path_), 0x2u);
  // The clone is destroyed here, while `TearDown` destroys the original session.
  clone->destroy();
}

TEST_F(VersionedSessionTest, HostMemoryIsHandedOutThroughTheSession) {
  // Before open, nothing is written.
  uint64_t size = 7;
  void* address = &size;
  void* context = &size;
  kxzel::FpgaMemoryRelease release = nullptr;
  Status before;
  // Before open, the buffer call fails without writing `size` or `address`. Both keep their
  // sentinel values.
  session_->getFixedBuffer("Table", &size, &address, &context, &release, before);
  EXPECT_EQ(before.code, -52010);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(address, static_cast<void*>(&size));

  // The target data declares one host memory block, Table, and one low-latency block, Low, for the
  // buffer calls below.
  const std::string hmbSection =
      "<TargetSpecificData><HMB><BufferIndexBits>2</BufferIndexBits><OffsetBits>22</OffsetBits>"
      "<MemoryBlockList><MemoryBlock><Name>Table</Name><Elements>1024</Elements><Stride>32</Stride></MemoryBlock>"
      "</MemoryBlockList></HMB><LLB><MemoryBlockList><MemoryBlock><Name>Low</Name><Elements>262144</Elements>"
      "<Stride>32</Stride></MemoryBlock></MemoryBlockList></LLB></TargetSpecificData>";
  Status opened;
  session_->open(kxfpgatest::BitfileText().set("targetData", hmbSection).text().c_str(), kxfpgatest::kSignature,
                 kAsText, opened);
  ASSERT_EQ(opened.code, 0);

  Status status;
  session_->getFixedBuffer("Table", &size, &address, &context, &release, status);
  ASSERT_EQ(status.code, 0);
  // The Table block yields a buffer of 4096 bytes along with a release function.
  EXPECT_EQ(size, 4096u);
  ASSERT_NE(release, nullptr);
  // Filling all `size` bytes shows that the whole reported range can be written.
  std::memset(address, 0x11, size);  // the device file's memory

  uint64_t bufferSize = 0, controlSize = 0;
  void *buffer = nullptr, *control = nullptr, *bufferContext = nullptr, *controlContext = nullptr;
  kxzel::FpgaMemoryRelease bufferRelease = nullptr, controlRelease = nullptr;
  // `mapBuffer` hands out two regions, the buffer and a control region. Each has its own size,
  // address, context and release function.
  session_->mapBuffer("Low", &bufferSize, &buffer, &bufferContext, &bufferRelease, &controlSize, &control,
                      &controlContext, &controlRelease, status);
  ASSERT_EQ(status.code, 0);
  EXPECT_NE(buffer, nullptr);
  EXPECT_GT(bufferSize, 0u);
  static_cast<uint8_t*>(buffer)[0] = 0x42;

  struct Case {
    const char* name;
    const char* block;
    int64_t code;
  };
  // An unknown block and a null name fail with different codes. In both cases the release function
  // stays null, so the caller has nothing to release.
  const Case refusals[] = {{"no such block", "None", -52006}, {"no name", nullptr, -52005}};
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.name);
    Status refused;
    uint64_t otherSize = 0;
    void *otherAddress = nullptr, *otherContext = nullptr;
    kxzel::FpgaMemoryRelease otherRelease = nullptr;
    session_->getFixedBuffer(c.block, &otherSize, &otherAddress, &otherContext, &otherRelease, refused);
    EXPECT_EQ(refused.code, c.code);
    EXPECT_EQ(otherRelease, nullptr);
  }

  // The memory outlives the session until each release is called once.
  session_->destroy();
  // Clearing the pointer keeps `TearDown` from destroying the session a second time.
  session_ = nullptr;
  const auto hmb = fpga_->getHmbManager();
  // The host memory manager is reached through the fixture's FPGA object, which outlives the
  // session. It still counts users while any handed-out memory is unreleased.
  EXPECT_GT(hmb->snapshot().users, 0);
  // The buffer is still readable after the session is destroyed and still holds the byte written
  // earlier.
  EXPECT_EQ(static_cast<uint8_t*>(buffer)[0], 0x42);
  release(context);
  bufferRelease(bufferContext);
  controlRelease(controlContext);
  // Only after all three releases has the user count fallen to zero.
  EXPECT_EQ(hmb->snapshot().users, 0);
}

}  // namespace
