// Self-calibration calls on the process-wide pool: calls of two devices run side by side,
// and a call that outlives its time-out neither writes into its caller nor completes a
// later call.
#include <thread>

#include "SelfCalTestSupport.h"
#include "module/selfcal/TaskQueue.h"

using namespace selfcaltest;

namespace {

using SelfCalThreads = SelfCalFixture;

TEST_F(SelfCalThreads, TwoDevicesCalibrateInParallelOnTwoWorkers) {
  auto a = makeSession("libkxmqt7419cal.so", "A");
  // Same library, different resources: two devices whose calls may run at once.
  auto b = makeSession("libkxmqt7419cal.so", "B");
  // Each call returns -1 unless the other is inside the library at the same time.
  kxcalsim_setRendezvous(KXCALSIM_SELF_CALIBRATE, 2, 5000);
  // -100 is neither 0 nor a code these calls return, so a thread that never stored its result
  // shows up.
  int32_t resultA = -100;
  int32_t resultB = -100;
  std::thread first([&] { resultA = static_cast<int32_t>(codeOf([&] { a->selfCalibrate("R"); })); });
  std::thread second([&] { resultB = static_cast<int32_t>(codeOf([&] { b->selfCalibrate("R"); })); });
  first.join();
  second.join();
  EXPECT_EQ(resultA, 0);
  EXPECT_EQ(resultB, 0);
  // Two calls inside the library at once proves they ran side by side and not one after the other.
  EXPECT_EQ(kxcalsim_maxConcurrent(), 2);
  // The process-wide pool grew to at least two workers to carry both calls.
  EXPECT_GE(selfcalhal::processTaskQueue().workerCount(), 2u);
}

TEST_F(SelfCalThreads, ACallThatOutlivesItsTimeoutDoesNotCompleteTheNextOne) {
  auto session = makeSession("libkxmqt7419cal.so", "PXI1Slot2", {100000, 100000});
  session->selfCalibrate("R");  // load and check the library first
  kxcalsim_setResult(KXCALSIM_SELF_CALIBRATE, 111);
  kxcalsim_setDelayMs(KXCALSIM_SELF_CALIBRATE, 600);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(codeOf([&] { session->selfCalibrate("R"); }), -52007);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  // One finished call, the warm-up, means the slow call is still running when the next one starts.
  ASSERT_EQ(kxcalsim_finishedCount(KXCALSIM_SELF_CALIBRATE), 1) << "the slow call is still running";

  kxcalsim_setResult(KXCALSIM_SELF_CALIBRATE, 222);
  kxcalsim_setDelayMs(KXCALSIM_SELF_CALIBRATE, 0);
  // The late call finishes with 111 while this one runs; the caller must get its own 222.
  EXPECT_EQ(session->selfCalibrate("R"), 222) << "the late call's result was taken";
  // Three finished calls: the warm-up, the slow one and this one.
  EXPECT_TRUE(eventually([] { return kxcalsim_finishedCount(KXCALSIM_SELF_CALIBRATE) == 3; }));
}

TEST_F(SelfCalThreads, ASelfTestThatEndsAfterItsCallerLeftReleasesItsText) {
  auto session = makeSession("libkxmqt7419cal.so", "PXI1Slot2", {100000, 100000});
  kxcalsim_setSelfTest(4, "late text");
  kxcalsim_setDelayMs(KXCALSIM_SELF_TEST, 400);
  kxerr_Status status = kxerr::freshStatus();
  // The 400 ms self-test outlives the time-out, so the caller leaves with -52007 before the text
  // exists.
  EXPECT_EQ(codeOf([&] { session->intermediateSelfTestDevice(&status); }), -52007);
  EXPECT_EQ(status.code, 0) << "the caller's status is not written after the time-out";
  EXPECT_TRUE(eventually([] { return kxcalsim_finishedCount(KXCALSIM_SELF_TEST) == 1; }));
  // The late result's handle is disposed once the task ends, so no handle stays outstanding.
  EXPECT_TRUE(eventually([] { return engineLog().find("KrDisposeHandle") != std::string::npos; }));
  EXPECT_EQ(kxcalsim_outstandingHandles(), 0);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(status.json, nullptr);
}

TEST_F(SelfCalThreads, AThrowingCallReleasesItsCallerWithAFailure) {
  auto session = makeSession();
  kxcalsim_setThrows(KXCALSIM_WAVO_RANGE, 1);
  kxcalsim_setDelayMs(KXCALSIM_WAVO_RANGE, 50);
  // A call that throws after 50 ms must end with the failure code -52003, neither hanging nor
  // reported as a time-out.
  EXPECT_EQ(codeOf([&] { session->WAVO_SelfCalibrateRange("R", 1, false, 0, 0, 0, 0, 0); }), -52003);
}

}  // namespace
