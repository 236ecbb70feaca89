// Settle waits through RFConfigV1_waitUntilSettled: in the driver, or on the FPGA interrupt
// that the simulated driver raises through the FPGA stand-in when the event is armed.
#include "RFConfigTestSupport.h"

namespace {

using rftest::fieldAt;
using rftest::kRF;
using Bytes = std::vector<uint8_t>;

// Injected as the driver's own result code; the tests expect it back from
// RFConfigV1_waitUntilSettled unchanged.
constexpr int32_t kDriverError = -1074097800;

class RFConfigSettle : public rftest::RFConfigFixture {
 protected:
  // The driver's answers: whether it waits itself, whether the event is settled, and
  // whether arming the interrupt raises it at once.
  void driverModel(uint8_t driverWaits, bool settled, bool raiseWhenArmed) {
    // Method 16 answers through output offset 0; a nonzero value makes the module hand the wait to
    // the driver's method 17 instead of arming the interrupt.
    sim_.setHandler(kRF, 16, [driverWaits](kxsim::Call& c) {
      c.out<uint8_t>(0, driverWaits);
      return 0;
    });
    // Method 11 reports through a pointer the module passes at input offset 8, so the handler
    // writes the bool into the caller's memory.
    sim_.setHandler(kRF, 11, [settled](kxsim::Call& c) {
      *reinterpret_cast<bool*>(c.in<uint64_t>(8)) = settled;
      return 0;
    });
    sim_.setHandler(kRF, 12, [raiseWhenArmed](kxsim::Call& c) {
      // Only an arming call (enable byte 1) raises the interrupt, with the mask taken from offset
      // 8; the disarming call with enable 0 raises nothing.
      if (raiseWhenArmed && c.in<uint8_t>(5) == 1) kxfpgasim::assertIrq(c.in<uint32_t>(8));
      return 0;
    });
  }
  // (index, which, enable, mask) of a method-12 call.
  static std::vector<uint32_t> armFields(const kxsim::CallRecord& c) {
    // Offsets 0, 4, 5 and 8 of the method-12 input; the bytes between them are not compared.
    return {fieldAt<uint32_t>(c.input, 0), fieldAt<uint8_t>(c.input, 4), fieldAt<uint8_t>(c.input, 5),
            fieldAt<uint32_t>(c.input, 8)};
  }
};

TEST_F(RFConfigSettle, WithoutInterruptContextTheDriverWaits) {
  // Without an interrupt context the module makes no query and sends exactly one call, the
  // driver-side wait.
  makeSession(1, false);
  ASSERT_EQ(rf_.RFConfigV1_waitUntilSettled(handle(), 3, 250), 0);
  const auto calls = rfCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].request, 0xC0205711u);
  Bytes block(calls[0].input.begin(), calls[0].input.begin() + 20);
  // Padding bytes carry no defined value, so they are zeroed before comparing.
  block[5] = block[6] = block[7] = 0;  // padding
  EXPECT_EQ(block, (Bytes{1, 0, 0, 0, 3, 0, 0, 0, 0xFA, 0, 0, 0, 0xD9, 0x34, 0xFF, 0xFF, 0, 0, 0, 0}));

  // The driver's time-out code comes back as it is.
  sim_.setHandler(kRF, 17, [](kxsim::Call& c) { return c.in<int32_t>(12); });
  // The handler returns the int32 at input offset 12 as its code, and the module passes that code
  // through untouched.
  EXPECT_EQ(rf_.RFConfigV1_waitUntilSettled(handle(), 3, 250), -52007);
}

// A nonzero answer from method 16 skips method 11 and the FPGA entirely.
TEST_F(RFConfigSettle, DriverMayTakeTheWaitOverFromTheInterrupt) {
  makeSession(0, true);
  driverModel(1, false, false);
  ASSERT_EQ(rf_.RFConfigV1_waitUntilSettled(handle(), 2, 40), 0);
  EXPECT_EQ(methods(), (std::vector<uint8_t>{16, 17}));
  EXPECT_EQ(fieldAt<uint8_t>(rfCalls()[0].input, 4), 2u);
  EXPECT_EQ(kxfpgasim::callCount("KxFpgaDll_AcknowledgeIrqs"), 0u);
  EXPECT_EQ(kxfpgasim::callCount("KxFpgaDll_WaitOnIrqs"), 0u);
}

// Method 11 reporting settled ends the sequence before any acknowledge, arm or FPGA wait.
TEST_F(RFConfigSettle, AlreadySettledNeitherAcknowledgesNorWaits) {
  makeSession(0, true);
  driverModel(0, true, false);
  ASSERT_EQ(rf_.RFConfigV1_waitUntilSettled(handle(), 1, 40), 0);
  EXPECT_EQ(methods(), (std::vector<uint8_t>{16, 11}));
  EXPECT_EQ(kxfpgasim::callCount("KxFpgaDll_AcknowledgeIrqs"), 0u);
  EXPECT_EQ(kxfpgasim::callCount("KxFpgaDll_WaitOnIrqs"), 0u);
}

TEST_F(RFConfigSettle, InterruptWaitOnTheInstancesMask) {
  for (uint32_t index : {0u, 1u}) {
    SCOPED_TRACE(index);
    makeSession(index, true);
    const uint32_t fpga = kxfpgasim::lastSession();
    // Each instance owns one interrupt bit: index 0 uses mask 1 and index 1 uses mask 2.
    const uint32_t mask = index == 0 ? 1 : 2;
    kxfpgasim::assertIrq(fpga, mask);  // stale: must be acknowledged before arming
    driverModel(0, false, true);
    // Arming raises the interrupt at once, so the FPGA wait returns without waiting out the 500 ms
    // time-out.
    ASSERT_EQ(rf_.RFConfigV1_waitUntilSettled(handle(), 4, 500), 0);

    const auto calls = rfCalls();
    ASSERT_EQ(methods(), (std::vector<uint8_t>{16, 11, 12, 12}));
    EXPECT_EQ(armFields(calls[2]), (std::vector<uint32_t>{index, 4, 1, mask}));
    // The disarming call repeats index and event but clears both enable and mask.
    EXPECT_EQ(armFields(calls[3]), (std::vector<uint32_t>{index, 4, 0, 0}));
    const auto fpgaCalls = kxfpgasim::calls();
    std::vector<std::string> order;
    for (const auto& c : fpgaCalls) order.push_back(c.function);
    EXPECT_EQ(order, (std::vector<std::string>{"KxFpgaDll_AcknowledgeIrqs", "KxFpgaDll_WaitOnIrqs"}));
    ASSERT_EQ(fpgaCalls.size(), 2u);
    // The acknowledge gets the FPGA session and the instance's mask; the wait gets the same mask
    // and the caller's time-out unchanged.
    EXPECT_EQ(fpgaCalls[0].args, (std::vector<uint64_t>{fpga, mask}));
    ASSERT_GE(fpgaCalls[1].args.size(), 4u);
    EXPECT_EQ(fpgaCalls[1].args[2], mask);
    EXPECT_EQ(fpgaCalls[1].args[3], 500u);
    // Dropped so the next iteration's makeSession builds a new session over a fresh FPGA session.
    session_.reset();
  }
}

// In each case arming has already happened, so the closing method-12 call with enable 0 must still
// be sent.
TEST_F(RFConfigSettle, EveryFailureInsideTheGuardedPartDisarmsTheInterrupt) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    int32_t code;
  };
  const Case cases[] = {
      {"interrupt wait times out", [] {}, -52007},
      {"arming fails in the driver", [this] { sim_.injectDriverCode(kRF, 12, kDriverError); }, kDriverError},
      {"arming fails in the transport", [this] { sim_.injectErrno(kRF, 12, EBUSY); }, -52031},
      {"interrupt wait fails", [] { kxfpgasim::setResult("KxFpgaDll_WaitOnIrqs", -61099, 1); }, -61099},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeSession(1, true);
    driverModel(0, false, false);
    c.arrange();
    EXPECT_EQ(rf_.RFConfigV1_waitUntilSettled(handle(), 6, 20), c.code);
    const auto calls = rfCalls();
    ASSERT_EQ(methods(), (std::vector<uint8_t>{16, 11, 12, 12}));
    EXPECT_EQ(armFields(calls.back()), (std::vector<uint32_t>{1, 6, 0, 0}));
    session_.reset();
    sim_.clearInjections();
    // Injected codes and FPGA results are cleared so they cannot leak into the next case.
    kxfpgasim::clearResults();
  }
}

// Each failure comes before method 12, so neither arming, disarming nor the FPGA wait may follow.
TEST_F(RFConfigSettle, FailuresBeforeArmingSendNothingFurther) {
  struct Case {
    const char* what;
    uint32_t index;
    std::function<void()> arrange;
    int32_t code;
    std::vector<uint8_t> methods;
  };
  const Case cases[] = {
      {"query fails", 0, [this] { sim_.injectDriverCode(kRF, 16, kDriverError); }, kDriverError, {16}},
      {"isSettled fails", 0, [this] { sim_.injectErrno(kRF, 11, EBUSY); }, -52031, {16, 11}},
      {"acknowledge fails",
       0,
       [] { kxfpgasim::setResult("KxFpgaDll_AcknowledgeIrqs", -61098, 1); },
       -61098,
       {16, 11}},
      {"instance without an interrupt bit", 2, [] {}, -52005, {16, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeSession(c.index, true);
    // Arming would raise the interrupt, so a missing FPGA wait shows that the module stopped early
    // and not that it had nothing to wait for.
    driverModel(0, false, true);
    c.arrange();
    EXPECT_EQ(rf_.RFConfigV1_waitUntilSettled(handle(), 0, 20), c.code);
    EXPECT_EQ(methods(), c.methods);
    EXPECT_EQ(kxfpgasim::callCount("KxFpgaDll_WaitOnIrqs"), 0u);
    session_.reset();
    sim_.clearInjections();
    kxfpgasim::clearResults();
  }
}

}  // namespace
