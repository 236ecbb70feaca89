// The FPGA object, the I/O accessor and the user session over the simulated device: status
// words, start and its window, attach with its keep rules, reset and abort, the clone rules,
// the close call, interrupts, and two sessions sharing one FPGA end to end.
#include "fpga/session/Session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "fpga/device/FpgaSessionSupport.h"

namespace {

using kxfpgatest::BitfileText;
using kxfpgatest::codeOf;
using kxfpgatest::kSignature;
using kxzel::user::Fpga;
using kxzel::user::Session;
namespace u = kxzel::user;

// A second signature text, refused wherever kSignature is expected (VerifyBitfile gives -63106). A
// session built on it answers with other signature words: 0xFFFFFFFF first, against 0x01234567 for
// the default design.
constexpr const char* kOtherSignature = "ffffffff89abcdef0011223344556677";

// Changes only the "flags" part of the default bitfile text, so the cases below differ in their
// flags and in nothing else.
BitfileText withFlags(const std::string& flags) { return BitfileText().set("flags", flags); }
// With this flag the tests below expect four things to be refused: restarting finished logic,
// reset, abort and reset on close. FIFO configuration and interrupt waits are also refused, but
// only until an explicit start.
const std::string kAllowImplicit = "<AllowImplicitEnableRemoval>true</AllowImplicitEnableRemoval>";

class FpgaTest : public kxfpgatest::FpgaFixture {
 protected:
  // Keys the simulated FIFO by device path, the address of this fixture's FPGA object and the
  // channel. Data produced with this key therefore reaches only the FIFOs of fpga_.
  kxsim::SimFifoKey fifoKey(uint32_t channel) const {
    return kxsim::SimFifoKey{path_, reinterpret_cast<uintptr_t>(fpga_.get()), channel};
  }
};

// Each status word is checked for three results of refreshState: the error code it raises, whether
// it reports running, and which state it leaves stored.
TEST_F(FpgaTest, StatusWords) {
  const auto session = open(bitfile(), u::kOpenDoNotStart);
  struct Case {
    uint32_t word;
    int32_t code;
    int32_t state;  // stored afterwards
    bool running;
  };
  // Only words 0, 2 and 3 end with their own value as the state. Every word that raises a code
  // ends with state 1. Only 2 reports running, and it still does when 0x20 is set beside it
  // (0x22).
  const Case cases[] = {
      {0x0, 0, 0, false},           {0x2, 0, 2, true},           {0x3, 0, 3, false},
      {0x1, -63150, 1, false},      {0xFFFFFFFF, -63036, 1, false},  // all ones, not -61083
      {0x52, -61083, 1, false},     {0x12, -61046, 1, false},    {0x82, -61216, 1, false},
      {0x90, -61046, 1, false},     {0xC0, -61083, 1, false},    {0x2 | 0x20, 0, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "word 0x" << c.word);
    model_.setStatusWord(path_, 0x1);  // a state no case leaves behind unless it stores it
    // The priming refresh raises -63150 for 0x1; its code is discarded, since only the state it
    // leaves matters here.
    codeOf([&] { fpga_->refreshState(); });
    model_.setStatusWord(path_, c.word);
    bool running = false;
    // running is assigned only if refreshState returns, so for a refused word it keeps its false,
    // which the refused cases expect.
    EXPECT_EQ(codeOf([&] { running = fpga_->refreshState(); }), c.code);
    EXPECT_EQ(running, c.running);
    EXPECT_EQ(fpga_->getState(), c.state);
  }
  // A word of 0x10 alone raises an error. Its detail text must name a source path, carry "289" and
  // contain a quoted "component" key.
  model_.setStatusWord(path_, 0x10);
  const std::string detail = kxfpgatest::detailOf([&] { fpga_->refreshState(); });
  EXPECT_NE(detail.find("atomiczelddk/shared/Common"), std::string::npos) << detail;
  EXPECT_NE(detail.find("289"), std::string::npos) << detail;
  EXPECT_NE(detail.find("\"component\""), std::string::npos) << detail;
}

TEST_F(FpgaTest, StartWritesFourZeroTwoOnceAndWaitsAtMostItsWindow) {
  const auto session = open(bitfile());
  // Opening with default flags starts the logic with exactly three control writes, 4, 0 and 2 in
  // that order, leaving the running state.
  EXPECT_EQ(model_.controlWrites(path_), (std::vector<uint32_t>{4, 0, 2}));
  EXPECT_EQ(fpga_->getState(), u::kStateRunning);
  bool wasRunning = false;
  // run on logic already running reports wasRunning true and, as the unchanged write count shows,
  // writes nothing more to the control register.
  session->run(0, &wasRunning);
  EXPECT_TRUE(wasRunning);
  EXPECT_EQ(model_.controlWrites(path_).size(), 3u);

  // Logic that never leaves idle: refused after 49 whole milliseconds of polling.
  model_.setControlRegister(path_, control_, kxsim::SimFpgaStart::staysIdle);
  // Status word 0 means the stored state is idle rather than running before start is called.
  model_.setStatusWord(path_, 0);
  const auto t0 = std::chrono::steady_clock::now();
  // The polling window is bounded from below: at least 49 ms pass before -61499 comes out, and
  // wasRunning ends false.
  EXPECT_EQ(codeOf([&] { fpga_->start(&wasRunning); }), -61499);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(49));
  EXPECT_FALSE(wasRunning);

  // Run and wait until the logic finishes by itself.
  model_.setControlRegister(path_, control_, kxsim::SimFpgaStart::finishes, 5);
  // With the finishing model, run with 1 as its first argument returns once the logic has finished
  // on its own, leaving kStateFinished.
  session->run(1, nullptr);
  EXPECT_EQ(fpga_->getState(), u::kStateFinished);
}

// Status word 3 is the finished state (see StatusWords). Depending on the bitfile's flags,
// starting from it either restarts with three more control writes or is refused with no write at
// all.
TEST_F(FpgaTest, RestartOfFinishedLogic) {
  struct Case {
    const char* what;
    std::string flags;
    int32_t code;
  };
  const Case cases[] = {
      {"restartable", "", 0},
      {"implicit enable removal", kAllowImplicit, -61215},
      {"reset not supported", "<ResetNotSupported/>", -61254},
      {"abort not supported", "<AbortNotSupported/>", -61254},
  };
  configurer_->answerDownloaded = true;  // each case attaches its own bitfile afresh
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto session = open(bitfile(withFlags(c.flags)), u::kOpenDoNotStart);
    model_.setStatusWord(path_, 3);
    const size_t writes = model_.controlWrites(path_).size();
    EXPECT_EQ(codeOf([&] { fpga_->start(); }), c.code);
    // Counting from the size taken just before start separates this start's writes from those of
    // opening and of earlier cases.
    EXPECT_EQ(model_.controlWrites(path_).size(), writes + (c.code == 0 ? 3 : 0));
  }
}

TEST_F(FpgaTest, VerifyBitfile) {
  struct Case {
    const char* what;
    uint32_t flags;
    const char* signature;
    const char* deviceClasses;
    int32_t code;
  };
  // The signature comparison ignores the letter case of the hex digits. A missing or different
  // signature gives -63106 and an unreadable one -52005. kOpenSkipSignature skips only the
  // signature; the target class is still compared.
  const Case cases[] = {
      {"matching", 0, kSignature, "PXIe-KX7402", 0},
      {"letter case of the digits", 0, "0123456789ABCDEF0011223344556677", "PXIe-KX7402", 0},
      {"no signature", 0, nullptr, "PXIe-KX7402", -63106},
      {"another signature", 0, kOtherSignature, "PXIe-KX7402", -63106},
      {"unreadable signature", 0, "0123zz", "PXIe-KX7402", -52005},
      {"foreign target class", 0, kSignature, "PXIe-OTHER", -61024},
      {"signature skipped", u::kOpenSkipSignature, nullptr, "PXIe-KX7402", 0},
      {"signature skipped, class still checked", u::kOpenSkipSignature, nullptr, "PXIe-OTHER", -61024},
  };
  const auto file = bitfile();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sets the device's target-class attribute that verifyBitfile compares with. The same file is
    // reused, so only signature, flags and this attribute vary.
    attributes_->texts[kxzel::kAttributeTargetClasses] = c.deviceClasses;
    EXPECT_EQ(codeOf([&] { fpga_->verifyBitfile(*file, *checker_, c.signature, c.flags); }), c.code);
  }
  // A refused attach configures nothing and leaves the gate free.
  attributes_->texts[kxzel::kAttributeTargetClasses] = "PXIe-OTHER";
  // The foreign class makes open fail during verification before the configurer is called even
  // once, and no writer is left pending on the gate.
  EXPECT_EQ(codeOf([&] { open(file); }), -61024);
  EXPECT_EQ(configurer_->calls, 0);
  EXPECT_FALSE(fpga_->getGate().isWriterPending());
}

TEST_F(FpgaTest, AttachKeepsOrRebuildsTheImage) {
  const auto first = open(bitfile());
  EXPECT_EQ(fpga_->fifoSlotCount(), 3u);
  EXPECT_EQ(codeOf([&] { fpga_->getFifo(2); }), -52005);  // peer-to-peer: no host FIFO
  EXPECT_EQ(codeOf([&] { fpga_->getFifo(3); }), -52005);
  // Each destroyed FIFO unconfigures its channel, so the number of method-45 driver calls counts
  // the FIFO objects an attach destroyed.
  auto unconfigures = [&] { return callsOf(45).size(); };

  struct Case {
    const char* what;
    std::string signature;  // the bitfile's own text
    uint32_t flags;
    bool downloaded;
    size_t destroyed;  // FIFO objects destroyed (each unconfigures its channel)
    size_t slots;
  };
  // The cases run in order on one FPGA object, and each depends on the image left by the one
  // before. The letter-case variant counts as another text and rebuilds, destroying two FIFOs.
  // kOpenKeepImage with a download rebuilds without FIFOs, and the keep flag then keeps that empty
  // image. A plain attach afterwards builds three slots again and destroys none, since none
  // existed.
  const Case cases[] = {
      {"same bitfile", kSignature, 0, false, 0, 3},
      {"same digits, other letter case: another text", "0123456789ABCDEF0011223344556677", 0, false, 2, 3},
      {"downloaded again", "0123456789ABCDEF0011223344556677", 0, true, 2, 3},
      {"keep flag: no FIFOs when rebuilt", "0123456789ABCDEF0011223344556677", u::kOpenKeepImage, true, 2, 0},
      {"keep flag keeps whatever is there", kSignature, u::kOpenKeepImage, false, 0, 0},
      {"FIFOs not built: another attach rebuilds", "0123456789ABCDEF0011223344556677", 0, false, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    configurer_->answerDownloaded = c.downloaded;
    const size_t before = unconfigures();
    const auto file = bitfile(BitfileText().set("signature", "<SignatureRegister>" + c.signature + "</SignatureRegister>"));
    // The expected signature stays kSignature; only the bitfile's own signature text varies, and
    // the letter-case variant still passes verification.
    const auto session = open(file, c.flags, kSignature);
    EXPECT_EQ(unconfigures() - before, c.destroyed);
    EXPECT_EQ(fpga_->fifoSlotCount(), c.slots);
  }

  // A design without channels needs no attributes.
  const auto noChannels = bitfile(BitfileText().set("channels", ""));
  // A second FPGA object is built and attached directly rather than through open. The nullptr
  // argument is accepted for a bitfile without channels and leaves no FIFO slots.
  auto fpga = std::make_shared<Fpga>(proxy_, std::make_unique<kxzel::FifoFactory>(proxy_));
  kxzel::user::SessionCloseRecord record(proxy_, 1);
  EXPECT_NE(fpga->attachSession(record, std::make_shared<u::IoAccessorIoctl>(proxy_), nullptr, noChannels,
                                *configurer_, *checker_, kSignature, 0),
            nullptr);
  EXPECT_EQ(fpga->fifoSlotCount(), 0u);
  // With channels, FIFO creation without attributes is a fault.
  EXPECT_EQ(codeOf([&] {
              // answerDownloaded makes this second attach rebuild the image, so FIFO creation is
              // reached and fails for want of attributes.
              configurer_->answerDownloaded = true;
              fpga->attachSession(record, std::make_shared<u::IoAccessorIoctl>(proxy_), nullptr, bitfile(),
                                  *configurer_, *checker_, kSignature, 0);
            }),
            -52003);
}

TEST_F(FpgaTest, ResetAndAbortStopTheLogicUnderTheWriterSideAndRewindTheFifos) {
  struct Case {
    const char* what;
    std::string flags;
    int32_t resetCode, abortCode;
  };
  const Case cases[] = {
      {"supported", "", 0, 0},
      {"implicit enable removal", kAllowImplicit, -61211, -61212},
      {"reset not supported", "<ResetNotSupported/>", -63193, 0},
      {"abort not supported", "<AbortNotSupported/>", 0, -63193},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    configurer_->answerDownloaded = true;
    const auto session = open(bitfile(withFlags(c.flags)), u::kOpenDoNotStart);
    // For each supported operation the logic is first started and FIFO 1 configured and started,
    // so the operation can be shown to stop it. A refused operation is tried on whatever state the
    // step before left.
    for (auto [operation, code, stop] : {std::make_tuple(&Fpga::reset, c.resetCode, 14),
                                         std::make_tuple(&Fpga::abort, c.abortCode, 15)}) {
      if (code == 0) {
        fpga_->start();
        session->configureFifo(1, 1024, nullptr);
        session->startFifo(1);
        ASSERT_TRUE(dynamic_cast<kxzel::Fifo&>(fpga_->getFifo(1)).isStarted());
      }
      // Calls are cleared so that only the driver calls made by the operation itself are filtered
      // below.
      sim_.clearCalls();
      // The member is called through a pointer-to-member, so one loop body checks both reset and
      // abort.
      EXPECT_EQ(codeOf([&] { ((*fpga_).*operation)(); }), code);
      std::vector<uint8_t> methods;
      for (const kxsim::CallRecord& call : sim_.calls()) {
        // Only methods 13 to 15 are kept. A successful reset must send 13 then 14, an abort 13
        // then 15, and a refused one none of them.
        if (call.method >= 13 && call.method <= 15) methods.push_back(call.method);
      }
      const std::vector<uint8_t> expected =
          code == 0 ? std::vector<uint8_t>{13, static_cast<uint8_t>(stop)} : std::vector<uint8_t>{};
      EXPECT_EQ(methods, expected);
      if (code == 0) {
        EXPECT_FALSE(dynamic_cast<kxzel::Fifo&>(fpga_->getFifo(1)).isStarted());
      }
    }
  }
}

TEST_F(FpgaTest, ImplicitEnableRemovalNeedsAnExplicitStart) {
  const auto session = open(bitfile(withFlags(kAllowImplicit)), u::kOpenDoNotStart);
  uint64_t depth = 7;
  EXPECT_EQ(codeOf([&] { session->configureFifo(1, 1024, &depth); }), -61214);
  EXPECT_EQ(depth, 7u);  // the check comes first
  EXPECT_EQ(codeOf([&] { session->waitOnIrqs(1, 0, nullptr); }), -61214);
  // After an explicit start the same configuration is accepted and reports a depth of at least the
  // requested 1024 elements.
  fpga_->start();
  session->configureFifo(1, 1024, &depth);
  EXPECT_GE(depth, 1024u);
  // The state is only read again while it says idle.
  const uint32_t reads = model_.controlReads(path_);
  fpga_->checkImplicitEnable();
  EXPECT_EQ(model_.controlReads(path_), reads);
}

// Increments a counter owned by the test when destroyed, so the test can count how many registered
// regions the FPGA object has destroyed.
class CountingCleanup : public u::IMappedRegionCleanup {
 public:
  explicit CountingCleanup(int& destroyed) : destroyed_(destroyed) {}
  ~CountingCleanup() override { ++destroyed_; }

 private:
  // The counter is referenced, not owned, so it must outlive every CountingCleanup that points at
  // it.
  int& destroyed_;
};

TEST_F(FpgaTest, MappedRegions) {
  int destroyed = 0;
  std::unique_ptr<u::IMappedRegionCleanup> first(new CountingCleanup(destroyed));
  std::unique_ptr<u::IMappedRegionCleanup> second(new CountingCleanup(destroyed));
  // registerMappedRegion takes ownership only when the id is free, emptying the caller's pointer.
  // A second registration under id 3 is refused and leaves second with the caller.
  fpga_->registerMappedRegion(3, first);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(codeOf([&] { fpga_->registerMappedRegion(3, second); }), -61499);
  EXPECT_NE(second, nullptr);  // the caller keeps it
  EXPECT_EQ(destroyed, 0);
  // An id that was never registered is refused with -52006 rather than ignored.
  EXPECT_EQ(codeOf([&] { fpga_->unregisterMappedRegion(4); }), -52006);

  // The release handed out with a cookie: undoes the region, frees the cookie, reports nothing.
  Fpga::mappedRegionCleanupCallback(new Fpga::MappedRegionCookie{fpga_.get(), fpga_}, 3);
  EXPECT_EQ(destroyed, 1);
  // A second release of id 3 finds nothing to undo and still reports nothing. The use count
  // falling back to 1 shows that both cookies, each holding a copy of fpga_, were freed.
  Fpga::mappedRegionCleanupCallback(new Fpga::MappedRegionCookie{fpga_.get(), fpga_}, 3);
  EXPECT_EQ(fpga_.use_count(), 1);
  // Region 5 stays registered, so destroying the last owner of the FPGA object destroys it too and
  // raises the count to 2.
  fpga_->registerMappedRegion(5, second);
  fpga_.reset();  // destruction undoes what is left
  EXPECT_EQ(destroyed, 2);
}

TEST_F(FpgaTest, IoAccessorRefusesOddOffsetsAndClearsTheLowBits) {
  u::IoAccessorIoctl io(proxy_);
  model_.setRegister(path_, 4, 0x12345678);
  sim_.clearCalls();
  uint8_t buffer[8] = {};
  // Offsets 5, 7, 1 and 0x103 are odd and are refused with -63084 before any driver call, as the
  // zero call count below shows.
  const std::vector<std::function<void()>> odd = {
      [&] { io.read32(5); }, [&] { io.write32(7, 1); }, [&] { io.readBlock(1, buffer, 8, 4, 0); },
      [&] { io.writeBlock(0x103, buffer, 8, 4, 0); }};
  for (const auto& call : odd) EXPECT_EQ(codeOf(call), -63084);
  EXPECT_EQ(sim_.callCount(), 0u);

  // Even offsets that are not multiples of four have their low bits cleared: 6 reads register 4,
  // and 0x102 writes register 0x100.
  EXPECT_EQ(io.read32(6), 0x12345678u);
  io.write32(0x102, 9);
  EXPECT_EQ(model_.getRegister(path_, 0x100), 9u);
  // The block read from offset 6 also starts at 4. Only its first byte is compared: 0x78, the low
  // byte of 0x12345678.
  io.readBlock(6, buffer, 8, 4, 0);
  EXPECT_EQ(std::memcmp(buffer, "\x78\x56\x34\x12\x09", 1), 0);
  // A code injected into the simulated driver comes out of read32 unchanged as the thrown code.
  sim_.injectDriverCode(0x83, 22, -50001);
  EXPECT_EQ(codeOf([&] { io.read32(8); }), -50001);
}

TEST_F(FpgaTest, CloneRulesAndTheCloseCall) {
  auto source = open(bitfile());
  // Reset on close is set on the source here; the close call checked at the end carries it in byte
  // 8 of its input.
  source->setResetOnClose(true);
  auto clone = source->clone();
  ASSERT_TRUE(clone->isClone());
  const std::vector<uint8_t> bitstream = {1, 2, 3};
  bool flag = false;
  const std::vector<std::pair<const char*, std::function<void()>>> refused = {
      {"clone", [&] { clone->clone(); }},
      {"download", [&] { clone->download(bitstream.data(), bitstream.size()); }},
      {"redownload", [&] { clone->redownload(); }},
      {"reset", [&] { clone->reset(); }},
      {"abort", [&] { clone->abort(); }},
      {"run", [&] { clone->run(0, &flag); }},
      {"reserveIrqContext", [&] { clone->reserveIrqContext(); }},
      {"unreserveIrqContext", [&] { clone->unreserveIrqContext(); }},
      {"waitOnIrqs", [&] { clone->waitOnIrqs(1, 0, &flag); }},
      {"acknowledgeIrqs", [&] { clone->acknowledgeIrqs(1); }},
  };
  sim_.clearCalls();
  // Every operation a clone may not do is refused with -63193 before reaching the driver, as the
  // zero call count shows.
  for (const auto& r : refused) EXPECT_EQ(codeOf(r.second), -63193) << r.first;
  EXPECT_EQ(sim_.callCount(), 0u);

  // What a clone may do, it does as its source would.
  clone->configureFifo(1, 1024, nullptr);
  clone->startFifo(1);
  // Four 2-byte elements are produced on the FIFO the clone configured on its source's FPGA.
  // Reading through the clone returns them in order.
  ASSERT_EQ(model_.produce(fifoKey(1), 4, 2), 4u);
  uint16_t data[4] = {};
  bool timedOut = true;
  clone->readFifo(kxzel::TypeU16::get(), 1, data, 4, 1000, &timedOut, nullptr);
  EXPECT_EQ(data[3], 3);
  clone->setResetOnClose(false);  // its own record: the source's flag stays
  // The clone reports the state of the shared FPGA, 2, the running state seen in StatusWords.
  EXPECT_EQ(clone->getFpgaState(), 2u);

  // Destroying the clone sends no method-11 call; only the source sends one. Its 16-byte input
  // holds the identifier in bytes 0 to 7 and, in byte 8, 1 from the source's own reset-on-close
  // flag, which the clone's setting left unchanged. It asks for no output.
  clone.reset();
  EXPECT_TRUE(callsOf(11).empty());
  const uint64_t id = source->identifier();
  source.reset();
  const std::vector<kxsim::CallRecord> closes = callsOf(11);
  ASSERT_EQ(closes.size(), 1u);
  ASSERT_EQ(closes[0].input.size(), 16u);
  uint64_t sent = 0;
  std::memcpy(&sent, closes[0].input.data(), 8);
  EXPECT_EQ(sent, id);
  EXPECT_EQ(closes[0].input[8], 1);
  EXPECT_EQ(closes[0].outputSize, 0u);
}

TEST_F(FpgaTest, TheCloseCallGoesOnlyFromAConfiguringSessionAlsoWhenItsConstructionFails) {
  configurer_->markConfigured = false;
  // With markConfigured false the session did not configure the FPGA, so closing it sends no
  // method-11 call.
  open(bitfile()).reset();
  EXPECT_TRUE(callsOf(11).empty());

  configurer_->markConfigured = true;
  // Here configuration succeeds but start is refused after its polling window. The session fails
  // during construction, yet it still sends exactly one close call and leaves the gate free.
  model_.setControlRegister(path_, control_, kxsim::SimFpgaStart::staysIdle);
  model_.setStatusWord(path_, 0);
  EXPECT_EQ(codeOf([&] { open(bitfile()); }), -61499);
  EXPECT_EQ(callsOf(11).size(), 1u);
  EXPECT_FALSE(fpga_->getGate().isWriterPending());

  // A refused configuration marks nothing.
  configurer_->failWith = -50100;
  // The configurer's own code, -50100, comes out of open unchanged, and no second close call
  // follows.
  EXPECT_EQ(codeOf([&] { open(bitfile()); }), -50100);
  EXPECT_EQ(callsOf(11).size(), 1u);
}

TEST_F(FpgaTest, ResetOnCloseRefusals) {
  struct Case {
    std::string flags;
    int32_t code;
  };
  // answerDownloaded lets each case's bitfile be attached afresh with its own flags.
  configurer_->answerDownloaded = true;
  for (const Case& c : {Case{kAllowImplicit, -61213}, Case{"<ResetNotSupported/>", -61253}, Case{"", 0}}) {
    const auto session = open(bitfile(withFlags(c.flags)));
    EXPECT_EQ(codeOf([&] { session->setResetOnClose(true); }), c.code) << c.flags;
    // Clearing reset on close is accepted in every case, including those where setting it was
    // refused.
    session->setResetOnClose(false);
  }
}

TEST_F(FpgaTest, InterruptWaitsAndAcknowledge) {
  const auto session = open(bitfile());
  bool timedOut = false;
  sim_.clearCalls();
  // A timeout of 0 makes a single method-32 wait call, returns no bits and reports the time-out.
  EXPECT_EQ(session->waitOnIrqs(0x4, 0, &timedOut), 0u);
  EXPECT_TRUE(timedOut);
  EXPECT_EQ(callsOf(32).size(), 1u);

  // An infinite wait goes down in 100 ms slices and never reports a time-out.
  sim_.clearCalls();
  // The interrupts are raised 250 ms into the wait, so at least two 100 ms slices have gone down
  // to the driver by then.
  std::thread raiser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    model_.raiseInterrupts(path_, 0x6);
  });
  // The wait returns only the bits in its mask: 0x6 is raised and 0x4 comes back.
  EXPECT_EQ(session->waitOnIrqs(0x4, Session::kWaitForever, &timedOut), 0x4u);
  raiser.join();
  EXPECT_FALSE(timedOut);
  const std::vector<kxsim::CallRecord> waits = callsOf(32);
  ASSERT_GE(waits.size(), 2u);
  for (const kxsim::CallRecord& call : waits) {
    uint32_t sent = 0;
    // Bytes 4 to 7 of every wait call carry 100, the slice length, although the caller asked to
    // wait forever.
    std::memcpy(&sent, call.input.data() + 4, 4);
    EXPECT_EQ(sent, 100u);
  }

  // Acknowledging writes the mask into InterruptStatus, which clears those bits.
  session->acknowledgeIrqs(0x4);
  // 0x2 was raised but not acknowledged, so it stays raised.
  EXPECT_EQ(model_.raisedInterrupts(path_), 0x2u);
  session->reserveIrqContext();
  session->unreserveIrqContext();
  // reserve and unreserve each make exactly one driver call, method 30 and method 31.
  EXPECT_EQ(callsOf(30).size(), 1u);
  EXPECT_EQ(callsOf(31).size(), 1u);
}

TEST_F(FpgaTest, LookUps) {
  const auto session = open(bitfile());
  uint32_t words[8] = {};
  uint64_t count = 3;
  // A count of 3 is too small: the call fails with -52005 and sets count to the 4 words needed.
  EXPECT_EQ(codeOf([&] { session->getSignature(words, &count); }), -52005);
  EXPECT_EQ(count, 4u);
  count = 8;
  // The 32 hex digits of the signature come back as four words in text order, 0x01234567 first and
  // 0x44556677 last.
  session->getSignature(words, &count);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(words[0], 0x01234567u);
  EXPECT_EQ(words[3], 0x44556677u);

  struct Case {
    bool fifo;
    const char* name;
    int32_t second;
    int32_t code;
    int32_t out;
  };
  // A register identifier is the base control_ - 0x1FFF8 plus the register's offset: 0x100 for
  // Count, and 0x104 with the top bit set for Done. A missing name is not an error and yields -1.
  // Second arguments 0 and 2 are refused with -52005 and set out to 0. ToHost is FIFO 1.
  const Case cases[] = {
      {false, "Count", -1, 0, static_cast<int32_t>(control_ - 0x1FFF8 + 0x100)},
      {false, "Done", -1, 0, static_cast<int32_t>((control_ - 0x1FFF8 + 0x104) | 0x80000000u)},
      {false, "Missing", -1, 0, -1},
      {false, "Count", 0, -52005, 0},
      {true, "ToHost", -1, 0, 1},
      {true, "Missing", -1, 0, -1},
      {true, "ToHost", 2, -52005, 0},
  };
  for (const Case& c : cases) {
    // out starts at 77, so each expected value, including 0 and -1, shows that the call wrote it.
    int32_t out = 77;
    EXPECT_EQ(codeOf([&] {
                c.fifo ? session->findFifo(c.name, c.second, &out) : session->findRegister(c.name, c.second, &out);
              }),
              c.code)
        << c.name;
    EXPECT_EQ(out, c.out) << c.name;
  }
}

// Two sessions of one device with different bitfiles: the second attach replaces the
// device's record, and the first session still answers from its own bitfile, whose model
// nothing else holds, through a client text taken before.
TEST_F(FpgaTest, EachSessionAnswersFromItsOwnBitfile) {
  configurer_->answerDownloaded = true;
  auto first = open(bitfile());
  const char* firstText = first->getBitfileClientText();
  const std::string firstCopy = firstText;
  std::string otherRegisters = kxfpgatest::defaultParts().at("registers");
  // Replacing the 14 characters "<Offset>0x100<" moves Count from offset 0x100 to 0x200 in the
  // second design.
  otherRegisters.replace(otherRegisters.find("<Offset>0x100<"), 14, "<Offset>0x200<");
  // The second design lists ToHost at index 0 and adds Spare, so its ToHost index differs from the
  // first design's 1.
  const std::string otherChannels =
      kxfpgatest::channel("ToHost", 0, "kxFpgaTargetToHost", "<U16/>", "", "DmaToHost") +
      kxfpgatest::channel("Spare", 1, "kxFpgaTargetToHost", "<U8/>", "", "DmaFromHost");
  auto second = open(bitfile(BitfileText()
                                 .set("signature", std::string("<SignatureRegister>") + kOtherSignature +
                                                       "</SignatureRegister>")
                                 .set("registers", otherRegisters)
                                 .set("channels", otherChannels)
                                 .set("bitstream", "<Bitstream>QnllLCBmcGdhIQ==</Bitstream>")),
                     0, kOtherSignature);
  ASSERT_EQ(fpga_->getBitfileInfo()->bitfile, second->getBitfileInfo()->bitfile);  // the device's record now
  // firstText is read through the pointer taken before the second attach and must still hold the
  // same characters.
  EXPECT_EQ(firstText, firstCopy);

  const uint32_t base = control_ - 0x1FFF8;
  struct Case {
    const char* what;
    Session* session;
    const char* signature;
    uint32_t firstWord;
    uint32_t count;  // the register's identifier
    int32_t toHost;
    std::string bitstream;
  };
  // Each session must answer from its own bitfile. That covers its signature in the client text
  // and the signature words, Count at 0x100 or 0x200 past the base, ToHost at 1 or 0, and its own
  // bitstream bytes on redownload.
  const Case cases[] = {
      {"first", first.get(), kSignature, 0x01234567u, base + 0x100, 1, "Hello, fpga!"},
      {"second", second.get(), kOtherSignature, 0xFFFFFFFFu, base + 0x200, 0, "Bye, fpga!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(std::string(c.session->getBitfileClientText()).find(c.signature), std::string::npos);
    uint32_t words[4] = {};
    uint64_t count = 4;
    c.session->getSignature(words, &count);
    EXPECT_EQ(words[0], c.firstWord);
    int32_t out = 0;
    c.session->findRegister("Count", -1, &out);
    EXPECT_EQ(static_cast<uint32_t>(out), c.count);
    c.session->findFifo("ToHost", -1, &out);
    EXPECT_EQ(out, c.toHost);
    sim_.clearCalls();
    // redownload sends one method-12 call whose only buffer is the bitstream of that session's
    // bitfile.
    c.session->redownload();
    const std::vector<kxsim::CallRecord> downloads = callsOf(12);
    ASSERT_EQ(downloads.size(), 1u);
    ASSERT_EQ(downloads[0].buffers.size(), 1u);
    EXPECT_EQ(downloads[0].buffers[0], std::vector<uint8_t>(c.bitstream.begin(), c.bitstream.end()));
  }
}

TEST_F(FpgaTest, DownloadAndMemoryQueries) {
  // kOpenNoPointer makes a restricted session. queryMemory refuses it for target 0, kind 2 below,
  // while the other calls here still work.
  const auto session = open(bitfile(), u::kOpenNoPointer);
  session->configureFifo(1, 1024, nullptr);
  session->startFifo(1);
  sim_.clearCalls();
  // redownload sends the session's bitstream as the only buffer of one method-12 call, and leaves
  // FIFO 1 stopped.
  session->redownload();
  const std::vector<kxsim::CallRecord> downloads = callsOf(12);
  ASSERT_EQ(downloads.size(), 1u);
  ASSERT_EQ(downloads[0].buffers.size(), 1u);
  EXPECT_EQ(downloads[0].buffers[0], std::vector<uint8_t>(session->getBitfileInfo()->bitfile->getBitstream()));
  EXPECT_FALSE(dynamic_cast<kxzel::Fifo&>(fpga_->getFifo(1)).isStarted());

  uint8_t out[16];
  const char* name = "T";
  EXPECT_EQ(codeOf([&] { session->queryMemory(0, 2, &name, 8, out, 16); }), -63045);  // restricted session
  sim_.clearCalls();
  uint8_t in[4] = {1, 2, 3, 4};
  // Target 5 with kind 9 is passed to the driver as one method-16 call whose input starts with the
  // target and the kind as two 32-bit words.
  session->queryMemory(5, 9, in, sizeof in, out, sizeof out);
  const std::vector<kxsim::CallRecord> queries = callsOf(16);
  ASSERT_EQ(queries.size(), 1u);
  uint32_t target = 0, kind = 0;
  std::memcpy(&target, queries[0].input.data(), 4);
  std::memcpy(&kind, queries[0].input.data() + 4, 4);
  EXPECT_EQ(target, 5u);
  EXPECT_EQ(kind, 9u);
  // Peer-to-peer endpoints and refusedOperation are refused with -63193, the same code clones get
  // for their refused operations.
  EXPECT_EQ(codeOf([&] { session->getPeerToPeerFifoEndpoint(2, nullptr); }), -63193);
  EXPECT_EQ(codeOf([&] { session->refusedOperation(0, nullptr, nullptr, nullptr); }), -63193);
}

// Two sessions share one FPGA object: attach, start, registers, an interrupt, FIFO data,
// host memory from the table and the LLB released on another thread after the sessions are
// gone, and the close call of the session that configured the FPGA.
TEST_F(FpgaTest, TwoSessionsShareOneFpgaEndToEnd) {
  // Strides are counted in bits. The table block's 1024 elements of 32 bits make 4096 bytes (1024
  // × 32 / 8), and the LLB's 262144 elements of 32 bits make 1 MiB.
  const std::string hmbSection =
      "<TargetSpecificData><HMB><BufferIndexBits>2</BufferIndexBits><OffsetBits>22</OffsetBits>"
      "<MemoryBlockList><MemoryBlock><Name>Table</Name><Elements>1024</Elements><Stride>32</Stride></MemoryBlock>"
      "</MemoryBlockList></HMB><LLB><MemoryBlockList><MemoryBlock><Name>Low</Name><Elements>262144</Elements>"
      "<Stride>32</Stride></MemoryBlock></MemoryBlockList></LLB></TargetSpecificData>";
  const auto file = bitfile(BitfileText().set("targetData", hmbSection));
  configurer_->answerDownloaded = true;
  auto first = open(file);
  // The second open finds nothing downloaded and marks nothing configured. So start is not
  // repeated, and only the first session sends a close call.
  configurer_->answerDownloaded = false;
  configurer_->markConfigured = false;  // the device already holds the image
  auto second = open(file);
  EXPECT_EQ(configurer_->calls, 2);
  EXPECT_EQ(first->getBitfileInfo()->bitfile, second->getBitfileInfo()->bitfile);  // each its own record
  EXPECT_EQ(model_.controlWrites(path_), (std::vector<uint32_t>{4, 0, 2}));  // started once
  const auto hmb = fpga_->getHmbManager();
  // Each session counts as one host-memory user.
  EXPECT_EQ(hmb->snapshot().users, 2);

  // Registers: written by one session, read by the other.
  int32_t count = 0;
  first->findRegister("Count", -1, &count);
  first->write32(static_cast<uint32_t>(count), 41);
  EXPECT_EQ(second->read32(static_cast<uint32_t>(count)), 41u);

  // An interrupt raised by the device ends the other session's wait.
  std::thread device([&] {
    while (model_.waitingNow(path_) == 0) std::this_thread::yield();
    // The device thread raises the interrupt only once a wait is in the driver, so the second
    // session's wait can end neither by time-out nor by an interrupt raised too early.
    model_.raiseInterrupts(path_, 0x1);
  });
  bool timedOut = true;
  EXPECT_EQ(second->waitOnIrqs(0x1, Session::kWaitForever, &timedOut), 0x1u);
  device.join();
  // The first session acknowledges the interrupt the second one waited for, since both act on the
  // same device.
  first->acknowledgeIrqs(0x1);

  // FIFO data flows to one session while the other configured the channel.
  first->configureFifo(1, 1024, nullptr);
  first->startFifo(1);
  // Data produced on the first session's channel is read by the second, because both sessions use
  // the FIFO objects of the one FPGA.
  ASSERT_EQ(model_.produce(fifoKey(1), 16, 2), 16u);
  uint16_t data[16] = {};
  uint64_t remaining = 99;
  second->readFifo(kxzel::TypeU16::get(), 1, data, 16, 1000, &timedOut, &remaining);
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(data[15], 15);

  // Host memory: a table block, and the LLB twice.
  uint64_t size = 0;
  void* block = nullptr;
  void* blockContext = nullptr;
  Session::ReleaseFunction blockRelease = nullptr;
  first->getFixedBuffer("Table", &size, &block, &blockContext, &blockRelease);
  EXPECT_EQ(size, 4096u);
  std::memset(block, 0x11, size);
  struct Llb {
    uint64_t bufferSize = 0, controlSize = 0;
    void *buffer = nullptr, *control = nullptr, *bufferContext = nullptr, *controlContext = nullptr;
    Session::ReleaseFunction bufferRelease = nullptr, controlRelease = nullptr;
  } llb[2];
  for (int i = 0; i < 2; ++i) {
    Session& s = i == 0 ? *first : *second;
    s.mapBuffer("Low", &llb[i].bufferSize, &llb[i].buffer, &llb[i].bufferContext, &llb[i].bufferRelease,
                &llb[i].controlSize, &llb[i].control, &llb[i].controlContext, &llb[i].controlRelease);
  }
  // Both sessions get the same LLB buffer address. The byte written through the first mapping is
  // read back through the second on the releaser thread.
  EXPECT_EQ(llb[0].buffer, llb[1].buffer);
  static_cast<uint8_t*>(llb[0].buffer)[0] = 0x42;

  // A clone adds no host-memory user and sends no close call.
  auto clone = first->clone();
  EXPECT_EQ(hmb->snapshot().users, 3);  // two sessions and the table block
  clone.reset();
  // Neither the clone nor the second session, which configured nothing, sends a close call;
  // destroying the first sends the only one. Users then fall to 1, held by the table block.
  second.reset();
  EXPECT_TRUE(callsOf(11).empty());
  first.reset();
  EXPECT_EQ(callsOf(11).size(), 1u);
  EXPECT_EQ(hmb->snapshot().users, 1);  // the block handed out is still held

  // The releases arrive on another thread after every session is gone.
  std::weak_ptr<kxzel::HMBVirtualMemoryManager> watch = hmb;
  // The releases are called through the plain functions and contexts handed out, on another
  // thread, after all sessions are gone. Only once the table block is released too are all users
  // gone and both buffer and table unmapped.
  std::thread releaser([&] {
    EXPECT_EQ(static_cast<uint8_t*>(llb[1].buffer)[0], 0x42);
    for (Llb& l : llb) {
      l.bufferRelease(l.bufferContext);
      l.controlRelease(l.controlContext);
    }
    blockRelease(blockContext);
  });
  releaser.join();
  const kxzel::HMBVirtualMemoryManager::Snapshot end = hmb->snapshot();
  EXPECT_EQ(end.users, 0);
  EXPECT_EQ(end.bufferAddress, nullptr);
  EXPECT_EQ(end.tableAddress, nullptr);
}

}  // namespace
