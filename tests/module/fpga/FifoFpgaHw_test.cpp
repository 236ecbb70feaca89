/*
 * Tests FifoFpgaHw<unsigned long>, which turns each FIFO operation into one KxFpgaDll_* call on a
 * fixed session and FIFO number. The tests run against the kxfpgasim library, which records every
 * call, lets a test force a result code and keeps state for each FIFO. The fixture opens a session
 * and registers two FIFOs so that the one under test gets number 1, then clears the call log so
 * each test sees only its own calls. The tests check how words flow through write, read and the
 * acquire/release pairs. They also check how library results and earlier errors pass through the
 * tStatus argument, that restart stops before it starts, and that construction and destruction
 * call nothing.
 */
#include "module/fpga/FifoFpgaHw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "module/fpga/KxFpgaApi.h"
#include "standins/kxfpga/KxFpgaControl.h"

namespace {

using kxisl::FifoFpgaHw;
using Status = nKXAPALS100::tStatus;
using Words = std::vector<uint64_t>;

class FifoFpgaHwTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kxfpgasim::reset();
    // Open must return 0 and fill session; every later call in the fixture and the tests uses this
    // session value.
    ASSERT_EQ(KxFpgaDll_Open("<bitfile/>", nullptr, "RIO0", 0xD8000000u, &session), 0);
    // The acquisition FIFO is added first, so it takes number 0 and the generation FIFO added
    // below takes number 1.
    kxfpgasim::addFifo("list mode.acq.fifo 0", kxfpgasim::Direction::TargetToHost);
    // Looking up the generation FIFO before it is registered must fail with kErrFifoNotFound, so
    // the later successful lookup depends on the registration.
    ASSERT_EQ(KxFpgaDll_FindFifoPrivate(session, "list mode.gen.fifo 0", -1, &fifoNumber),
              kxfpgasim::kErrFifoNotFound);
    kxfpgasim::addFifo("list mode.gen.fifo 0");
    ASSERT_EQ(KxFpgaDll_FindFifoPrivate(session, "list mode.gen.fifo 0", -1, &fifoNumber), 0);
    ASSERT_EQ(fifoNumber, 1u);
    // Clearing the log here keeps the Open and FindFifoPrivate calls out of the call counts, so
    // every test starts from an empty log.
    kxfpgasim::clearCalls();
  }

  // Gives a status that already holds error -1 from "Earlier.cpp", so a test can tell an untouched
  // earlier error from one the wrapper overwrote.
  static Status errorStatus() {
    Status s;
    s.setCode(-1, "earlier", "Earlier.cpp", 7);
    return s;
  }

  uint32_t session = 0;
  uint32_t fifoNumber = 0;
};

// The list-mode cycle: the words written while stopped stay in the buffer across stop and
// start, so acquiring and releasing after a restart hands the same words to the FPGA each time.
TEST_F(FifoFpgaHwTest, WordsWrittenOnceAreHandedToTheFpgaAfterEveryRestart) {
  FifoFpgaHw<unsigned long> fifo(session, fifoNumber);
  const Words words = {0x1111, 0x2222, 0x3333, 0x4444};
  Status status;
  // remaining starts at 99 so that a write that never sets it fails the zero check below.
  size_t actual = 0, remaining = 99;
  // Stopping before configure and write keeps the FPGA from taking the words, which is why nothing
  // has been received after the write.
  fifo.stop(status);
  fifo.configure(words.size(), &actual, status);
  fifo.write(words.data(), words.size(), 0, &remaining, status);
  ASSERT_EQ(status.code, 0);
  EXPECT_EQ(actual, 4u);
  EXPECT_EQ(remaining, 0u);
  EXPECT_TRUE(kxfpgasim::received(session, fifoNumber).empty()) << "a stopped FIFO hands nothing over";

  Words expected;
  // Each round appends the same four words to expected, so round one expects 4 received words and
  // round two expects 8; the first release must not use up the buffer.
  for (int round = 0; round < 2; ++round) {
    fifo.restart(status);
    unsigned long* elements = nullptr;
    size_t acquired = 0;
    // Acquiring the full count returns a pointer into the FIFO buffer, and its elements must equal
    // the words written before the first restart.
    fifo.acquireWriteElements(&elements, words.size(), 0, &acquired, &remaining, status);
    ASSERT_EQ(status.code, 0);
    ASSERT_EQ(acquired, words.size());
    ASSERT_NE(elements, nullptr);
    EXPECT_EQ(Words(elements, elements + acquired), words);
    // Only the release hands the elements to the FPGA, so received() is checked after it.
    fifo.releaseElements(acquired, status);
    ASSERT_EQ(status.code, 0);
    expected.insert(expected.end(), words.begin(), words.end());
    EXPECT_EQ(kxfpgasim::received(session, fifoNumber), expected);
  }
  // After both rounds the buffer still holds the original four words, ready to be sent again on
  // the next restart.
  EXPECT_EQ(kxfpgasim::fifoState(session, fifoNumber)->buffer, words);
}

TEST_F(FifoFpgaHwTest, ConfigureReportsTheLibrarysActualDepth) {
  // Forcing an actual depth of 6 against a request of 4 lets the test tell which of the two values
  // configure reports through actual.
  kxfpgasim::setActualDepth(fifoNumber, 6);
  FifoFpgaHw<unsigned long> fifo(session, fifoNumber);
  Status status;
  size_t actual = 0;
  fifo.configure(4, &actual, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(actual, 6u);
  EXPECT_EQ(kxfpgasim::fifoState(session, fifoNumber)->depth, 6u);
  // There is exactly one ConfigureFifo2 call, and its third argument is the requested 4, not the
  // granted 6.
  ASSERT_EQ(kxfpgasim::calls("KxFpgaDll_ConfigureFifo2").size(), 1u);
  EXPECT_EQ(kxfpgasim::calls("KxFpgaDll_ConfigureFifo2")[0].args[2], 4u);  // the request as asked

  // The FIFO holds the depth it got, not the one asked for.
  const Words words(6, 5);
  // Six words fit only because the FIFO took depth 6; remaining starts at 9 so that an output left
  // untouched would show.
  size_t remaining = 9;
  fifo.write(words.data(), words.size(), 0, &remaining, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(remaining, 0u);
}

TEST_F(FifoFpgaHwTest, ReadsWhatTheFpgaSentAndTimesOutWithoutData) {
  // This test uses FIFO 0, registered as target-to-host, because read needs words coming from the
  // FPGA.
  FifoFpgaHw<unsigned long> fifo(session, 0);
  Status status;
  size_t actual = 0, remaining = 0;
  fifo.configure(4, &actual, status);
  fifo.start(status);
  // The FPGA sends three words and the read takes two, so remaining reports the one word left
  // behind.
  ASSERT_TRUE(kxfpgasim::fpgaSend(session, 0, {7, 8, 9}));
  unsigned long data[2] = {};
  fifo.read(data, 2, 0, &remaining, status);
  ASSERT_EQ(status.code, 0);
  EXPECT_EQ(data[0], 7u);
  EXPECT_EQ(data[1], 8u);
  EXPECT_EQ(remaining, 1u);

  unsigned long* elements = nullptr;
  size_t acquired = 0;
  // The third word, 9, is taken through acquire and release instead of read, so both paths draw
  // from the same queue.
  fifo.acquireReadElements(&elements, 1, 0, &acquired, &remaining, status);
  ASSERT_EQ(status.code, 0);
  ASSERT_EQ(acquired, 1u);
  EXPECT_EQ(*elements, 9u);
  fifo.releaseElements(1, status);

  // The queue is now empty, so reading one word with timeout 5 ends with kErrFifoTimeout in the
  // status.
  fifo.read(data, 1, 5, &remaining, status);
  EXPECT_EQ(status.code, kxfpgasim::kErrFifoTimeout);
}

// Every operation: one library call with (session, FIFO) first; an error result lands
// in the status with the platform component and this file's own site; a status that already holds
// an error makes no call and keeps its error.
TEST_F(FifoFpgaHwTest, EachOperationPassesTheLibraryResultThroughItsGuard) {
  FifoFpgaHw<unsigned long> fifo(session, fifoNumber);
  unsigned long word = 0, *elements = nullptr;
  size_t n = 0, m = 0;
  // Pairs the library function that an operation must reach with a lambda that performs the
  // operation on a given status.
  struct Case {
    const char* function;
    std::function<void(Status&)> op;
  };
  const std::vector<Case> cases = {
      {"KxFpgaDll_ReadFifoU64", [&](Status& s) { fifo.read(&word, 1, 0, &n, s); }},
      {"KxFpgaDll_WriteFifoU64", [&](Status& s) { fifo.write(&word, 1, 0, &n, s); }},
      {"KxFpgaDll_ConfigureFifo2", [&](Status& s) { fifo.configure(8, &n, s); }},
      {"KxFpgaDll_StartFifo", [&](Status& s) { fifo.start(s); }},
      {"KxFpgaDll_StopFifo", [&](Status& s) { fifo.stop(s); }},
      {"KxFpgaDll_AcquireFifoReadElementsU64",
       [&](Status& s) { fifo.acquireReadElements(&elements, 1, 0, &n, &m, s); }},
      {"KxFpgaDll_AcquireFifoWriteElementsU64",
       [&](Status& s) { fifo.acquireWriteElements(&elements, 1, 0, &n, &m, s); }},
      {"KxFpgaDll_ReleaseFifoElements", [&](Status& s) { fifo.releaseElements(1, s); }},
      {"KxFpgaDll_GetPeerToPeerFifoEndpoint", [&](Status& s) { (void)fifo.getPeerToPeerEndpoint(s); }},
      {"KxFpgaDll_SetFifoPropertyI32", [&](Status& s) { fifo.setPropertyI32(7, 1, s); }},
      {"KxFpgaDll_SetFifoPropertyU32", [&](Status& s) { fifo.setPropertyU32(2, 1, s); }},
      {"KxFpgaDll_SetFifoPropertyI64", [&](Status& s) { fifo.setPropertyI64(3, -2, s); }},
      {"KxFpgaDll_SetFifoPropertyU64", [&](Status& s) { fifo.setPropertyU64(4, 2, s); }},
      {"KxFpgaDll_SetFifoPropertyPtr", [&](Status& s) { fifo.setPropertyPtr(5, &word, s); }},
      {"KxFpgaDll_GetFifoPropertyI32", [&](Status& s) { (void)fifo.getPropertyI32(7, s); }},
      {"KxFpgaDll_GetFifoPropertyU32", [&](Status& s) { (void)fifo.getPropertyU32(2, s); }},
      {"KxFpgaDll_GetFifoPropertyI64", [&](Status& s) { (void)fifo.getPropertyI64(3, s); }},
      {"KxFpgaDll_GetFifoPropertyU64", [&](Status& s) { (void)fifo.getPropertyU64(4, s); }},
      {"KxFpgaDll_GetFifoPropertyPtr", [&](Status& s) { (void)fifo.getPropertyPtr(5, s); }},
      {"KxFpgaDll_CommitFifoConfiguration", [&](Status& s) { fifo.commitConfiguration(s); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    kxfpgasim::clearCalls();
    // Forcing -61234 from this one function makes the operation fail; the status must then carry
    // that code with component "internal_" and file "FifoFpgaHw.cpp".
    kxfpgasim::setResult(c.function, -61234);
    Status failed;
    c.op(failed);
    EXPECT_EQ(failed.code, -61234);
    EXPECT_STREQ(failed.component, "internal_");
    EXPECT_STREQ(failed.file, "FifoFpgaHw.cpp");
    // Only a positive line is required, since the exact value depends on where the wrapper sets
    // the status.
    EXPECT_GT(failed.line, 0u);
    const auto log = kxfpgasim::calls();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].function, c.function);
    // For every function in the table, the first two arguments must be the session and the FIFO
    // number given to the constructor.
    EXPECT_EQ(log[0].args[0], session);
    EXPECT_EQ(log[0].args[1], fifoNumber);

    // The second run uses a status that already holds an error, so the log must still hold only
    // the one entry from the first run.
    Status guarded = errorStatus();
    c.op(guarded);
    EXPECT_EQ(guarded.code, -1);
    EXPECT_STREQ(guarded.file, "Earlier.cpp");
    EXPECT_EQ(kxfpgasim::calls().size(), 1u) << "no call on a status that holds an error";
  }
}

TEST_F(FifoFpgaHwTest, RestartStartsOnlyWhenTheStopLeftNoError) {
  FifoFpgaHw<unsigned long> fifo(session, fifoNumber);
  Status status;
  size_t actual = 0;
  // The FIFO is configured first so that restart has a configured FIFO to stop and start.
  fifo.configure(2, &actual, status);

  // The trailing 1 limits the forced result to a single call; the later restart that expects
  // StartFifo to fail depends on StopFifo succeeding again.
  kxfpgasim::setResult("KxFpgaDll_StopFifo", -61001, 1);
  fifo.restart(status);
  // A negative stop result is an error, so restart never calls StartFifo.
  EXPECT_EQ(status.code, -61001);
  EXPECT_EQ(kxfpgasim::callCount("KxFpgaDll_StartFifo"), 0u);

  // A positive result of 9 counts as a warning: it stays in the status, yet StartFifo still runs
  // and the FIFO ends up started.
  kxfpgasim::setResult("KxFpgaDll_StopFifo", 9, 1);
  Status warned;
  fifo.restart(warned);
  EXPECT_EQ(warned.code, 9);
  EXPECT_EQ(kxfpgasim::callCount("KxFpgaDll_StartFifo"), 1u);
  EXPECT_TRUE(kxfpgasim::fifoState(session, fifoNumber)->started);

  // Stop and start report from sites of their own.
  kxfpgasim::setResult("KxFpgaDll_StopFifo", -5, 1);
  Status stopFailed;
  fifo.restart(stopFailed);
  kxfpgasim::setResult("KxFpgaDll_StartFifo", -6, 1);
  Status startFailed;
  fifo.restart(startFailed);
  EXPECT_EQ(startFailed.code, -6);
  // The two line values differ, so stop and start each set the status from a site of their own.
  EXPECT_NE(stopFailed.line, startFailed.line);
}

// A release before the FIFO was configured is refused rather than advancing an empty ring.
TEST_F(FifoFpgaHwTest, ReleaseOnAnUnconfiguredFifoFailsCleanly) {
  // FIFO 0 is never configured in this test, so even a release of zero elements is refused with
  // kErrFifoState.
  FifoFpgaHw<unsigned long> fifo(session, 0);
  Status status;
  fifo.releaseElements(0, status);
  EXPECT_EQ(status.code, kxfpgasim::kErrFifoState);
}

TEST_F(FifoFpgaHwTest, UnsupportedOperationsOverrideAWarningButNotAnError) {
  FifoFpgaHw<unsigned long> fifo(session, fifoNumber);
  // The same checks run for both unsupported operations, with which choosing one of them on each
  // pass.
  for (int which = 1; which <= 2; ++which) {
    SCOPED_TRACE(which);
    auto call = [&](Status& s) {
      if (which == 1) {
        fifo.unsupportedOperation1(nullptr, 0, 0, nullptr, nullptr, s);
      } else {
        fifo.unsupportedOperation2(nullptr, 0, 0, nullptr, nullptr, s);
      }
    };
    Status warned;
    warned.setCode(12, "w", "W.cpp", 1);
    call(warned);
    // The warning 12 is replaced by -52002 set from FifoFpgaHw.cpp, while an error status keeps
    // its -1.
    EXPECT_EQ(warned.code, -52002);
    EXPECT_STREQ(warned.file, "FifoFpgaHw.cpp");
    Status failed = errorStatus();
    call(failed);
    EXPECT_EQ(failed.code, -1);
  }
  // Neither unsupported operation reaches the library, whatever the status holds.
  EXPECT_TRUE(kxfpgasim::calls().empty());
}

TEST_F(FifoFpgaHwTest, GettersReturnTheLibrarysValuesAndZeroWhenGuardedOut) {
  FifoFpgaHw<unsigned long> fifo(session, fifoNumber);
  int marker = 0;
  Status status;
  // Each setter uses its own property id so that each getter below reads back its own value; all
  // calls share one status, so a single check covers them.
  fifo.setPropertyI32(7, -3, status);
  fifo.setPropertyU32(2, 0xFFFFFFF0u, status);
  fifo.setPropertyI64(3, -5, status);
  fifo.setPropertyU64(4, 0x1234567890ull, status);
  fifo.setPropertyPtr(5, &marker, status);
  ASSERT_EQ(status.code, 0);
  EXPECT_EQ(fifo.getPropertyI32(7, status), -3);
  EXPECT_EQ(fifo.getPropertyU32(2, status), 0xFFFFFFF0u);
  EXPECT_EQ(fifo.getPropertyI64(3, status), -5);
  EXPECT_EQ(fifo.getPropertyU64(4, status), 0x1234567890ull);
  EXPECT_EQ(fifo.getPropertyPtr(5, status), &marker);
  // kxfpgasim returns 0x100 plus the FIFO number as the endpoint, here 0x101.
  EXPECT_EQ(fifo.getPeerToPeerEndpoint(status), 0x100u + fifoNumber);
  EXPECT_EQ(status.code, 0);
  // The stored record is 64 bits wide, so property 7 holds -3 as static_cast<uint64_t>(-3).
  EXPECT_EQ(kxfpgasim::fifoProperty(session, fifoNumber, 7), static_cast<uint64_t>(-3));

  // With an earlier error, each getter skips the library and returns zero or a null pointer.
  Status failed = errorStatus();
  EXPECT_EQ(fifo.getPropertyI32(7, failed), 0);
  EXPECT_EQ(fifo.getPropertyU64(4, failed), 0u);
  EXPECT_EQ(fifo.getPropertyPtr(5, failed), nullptr);
  EXPECT_EQ(fifo.getPeerToPeerEndpoint(failed), 0u);
}

TEST_F(FifoFpgaHwTest, ConstructionAndDestructionCallNothing) {
  { FifoFpgaHw<unsigned long> fifo(session, fifoNumber); }
  // Destroys the object once through scope exit and once through a Fifo<unsigned long> pointer;
  // neither path may call the library.
  auto* viaBase =
      static_cast<kxisl::Fifo<unsigned long>*>(new FifoFpgaHw<unsigned long>(session, fifoNumber));
  delete viaBase;
  EXPECT_TRUE(kxfpgasim::calls().empty());
}

}  // namespace
