/*
 * Tests IRQContextFpgaHw, which reserves an interrupt context on a session when it is constructed,
 * uses it for wait and acknowledge, and unreserves it when destroyed. The fixture opens a session
 * and clears the call log. The tests cover a reservation made even when the status already holds
 * an error, and a failed reservation that turns later calls into -52010 without calling the
 * library. They also cover waits that return at once or time out, and library errors that reach
 * the status.
 */
#include "module/fpga/IRQContextFpgaHw.h"

#include <gtest/gtest.h>

#include <memory>

#include "module/fpga/KxFpgaApi.h"
#include "standins/kxfpga/KxFpgaControl.h"

namespace {

using kxisl::IRQContextFpgaHw;
using Status = nKXAPALS100::tStatus;

class IRQContextFpgaHwTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kxfpgasim::reset();
    ASSERT_EQ(KxFpgaDll_Open("/bitfiles/module.kxbit", nullptr, "", 0x98000000u, &session), 0);
    kxfpgasim::clearCalls();
  }
  static Status errorStatus() {
    Status s;
    s.setCode(-1, "earlier", "Earlier.cpp", 7);
    return s;
  }
  uint32_t session = 0;
};

TEST_F(IRQContextFpgaHwTest, HoldsItsReservationForItsLifetimeEvenOverAnEarlierError) {
  Status status = errorStatus();
  {
    // The status already holds -1, yet the context is still reserved, and the earlier error stays
    // in the status.
    std::unique_ptr<kxisl::IRQContext> context = std::make_unique<IRQContextFpgaHw>(session, status);
    EXPECT_EQ(kxfpgasim::reservedContexts(), 1u);
    EXPECT_EQ(status.code, -1);
  }
  // Destroying the context at the end of the scope unreserves it with a single call on the same
  // session, and that call returns 0.
  EXPECT_EQ(kxfpgasim::reservedContexts(), 0u);
  const auto unreserve = kxfpgasim::calls("KxFpgaDll_UnreserveIrqContext");
  ASSERT_EQ(unreserve.size(), 1u);
  EXPECT_EQ(unreserve[0].result, 0);
  EXPECT_EQ(unreserve[0].args[0], session);
}

TEST_F(IRQContextFpgaHwTest, FailedReservationReports52010WithoutCallingTheLibrary) {
  // Forces ReserveIrqContext to fail, so the context below never holds a reservation.
  kxfpgasim::setResult("KxFpgaDll_ReserveIrqContext", -61099);
  Status status;
  {
    IRQContextFpgaHw context(session, status);
    EXPECT_EQ(status.code, -61099);
    EXPECT_STREQ(status.component, "internal_");
    EXPECT_STREQ(status.file, "IRQContextFpgaHw.cpp");

    uint32_t asserted = 0xABCD;
    bool timedOut = true;
    Status waited;
    // A wait after a failed reservation sets -52010 and leaves asserted and timedOut at their
    // starting values, 0xABCD and true.
    context.wait(1, 10, &asserted, &timedOut, waited);
    EXPECT_EQ(waited.code, -52010);
    EXPECT_STREQ(waited.file, "IRQContextFpgaHw.cpp");
    EXPECT_EQ(asserted, 0xABCDu);
    EXPECT_TRUE(timedOut);

    Status warned;
    warned.setCode(4, "w", "W.cpp", 1);
    // A warning of 4 is overwritten by -52010, set from a different site than the one wait uses.
    context.acknowledge(1, warned);
    EXPECT_EQ(warned.code, -52010);
    EXPECT_NE(warned.line, waited.line);
  }
  // None of wait, acknowledge or unreserve reached the library, including during destruction.
  EXPECT_EQ(kxfpgasim::callCount("KxFpgaDll_WaitOnIrqs"), 0u);
  EXPECT_EQ(kxfpgasim::callCount("KxFpgaDll_AcknowledgeIrqs"), 0u);
  EXPECT_EQ(kxfpgasim::callCount("KxFpgaDll_UnreserveIrqContext"), 0u);
}

TEST_F(IRQContextFpgaHwTest, WaitReturnsAtOnceForAPendingInterruptUntilAcknowledged) {
  Status status;
  IRQContextFpgaHw context(session, status);
  // Interrupt 2 is asserted before the wait, so a wait on mask 3 returns at once with asserted 2
  // and no timeout.
  kxfpgasim::assertIrq(session, 2);
  uint32_t asserted = 0;
  bool timedOut = true;
  context.wait(3, kxfpgasim::kInfinite, &asserted, &timedOut, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(asserted, 2u);
  const auto waits = kxfpgasim::calls("KxFpgaDll_WaitOnIrqs");
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_EQ(waits[0].args[2], 3u);  // mask
  EXPECT_EQ(waits[0].args[3], kxfpgasim::kInfinite);

  // Acknowledging 2 clears it, so the next wait on mask 2 with timeout 1 times out with code 0.
  context.acknowledge(2, status);
  EXPECT_EQ(kxfpgasim::assertedIrqs(session), 0u);
  context.wait(2, 1, &asserted, &timedOut, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_TRUE(timedOut);
}

TEST_F(IRQContextFpgaHwTest, WaitTimesOutWithoutAnError) {
  Status status;
  IRQContextFpgaHw context(session, status);
  kxfpgasim::assertIrq(session, 2);  // another interrupt than the one waited for
  bool timedOut = false;
  // A null asserted pointer is accepted, and the timeout is reported only through timedOut.
  context.wait(1, 20, nullptr, &timedOut, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_TRUE(timedOut);
}

TEST_F(IRQContextFpgaHwTest, LibraryErrorsReachTheStatusAndAnErrorStatusSkipsTheCalls) {
  Status status;
  IRQContextFpgaHw context(session, status);
  // The forced result applies to one WaitOnIrqs call, and the resulting error reaches the status
  // with component "internal_".
  kxfpgasim::setResult("KxFpgaDll_WaitOnIrqs", -61500, 1);
  bool timedOut = true;
  context.wait(1, 0, nullptr, &timedOut, status);
  EXPECT_EQ(status.code, -61500);
  EXPECT_STREQ(status.component, "internal_");
  EXPECT_FALSE(timedOut);  // the flag the library left untouched

  kxfpgasim::setResult("KxFpgaDll_AcknowledgeIrqs", -61501, 1);
  Status acknowledged;
  context.acknowledge(1, acknowledged);
  EXPECT_EQ(acknowledged.code, -61501);

  // After the log is cleared, a status holding -1 must keep both wait and acknowledge from
  // reaching the library.
  kxfpgasim::clearCalls();
  Status failed = errorStatus();
  context.wait(1, 0, nullptr, &timedOut, failed);
  context.acknowledge(1, failed);
  EXPECT_EQ(failed.code, -1);
  EXPECT_TRUE(kxfpgasim::calls().empty());
}

}  // namespace
