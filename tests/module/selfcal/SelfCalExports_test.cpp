// The selfcal_ exports of the loaded deliverable over a session built here and passed as
// the handle (the module's hooks are the identity).
#include "SelfCalTestSupport.h"
#include "selfcal.h"

using namespace selfcaltest;

namespace {

// SELFCAL_ALL lists the seven exports once. SELFCAL_FN gives each one a pointer field typed by
// decltype of its declaration in selfcal.h, so a changed signature carries over to this struct.
struct Exports {
#define SELFCAL_ALL(X)                                                                                       \
  X(selfcal_open) X(selfcal_close) X(selfcal_intermediateSelfTestDevice) X(selfcal_selfCalibrate)         \
      X(selfcal_standaloneSelfCalibrate) X(selfcal_ACQO_SelfCalibrateRange) X(selfcal_WAVO_SelfCalibrateRange)
#define SELFCAL_FN(name) decltype(&::name) name = nullptr;
  SELFCAL_ALL(SELFCAL_FN)
#undef SELFCAL_FN
  bool load(void* lib) {
    bool all = true;
// Each export is looked up by its own name as a string. load returns false if any one lookup
// failed, but it still tries them all.
#define SELFCAL_SYM(name)                                        \
  name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name)); \
  all = all && name != nullptr;
    SELFCAL_ALL(SELFCAL_SYM)
#undef SELFCAL_SYM
    return all;
  }
};

// The exports of the loaded deliverable are called with the raw pointer of a session built here as
// their handle. gtest constructs the fixture, and with it this session, before SetUp runs.
class SelfCalExports : public SelfCalFixture {
 protected:
  void SetUp() override {
    SelfCalFixture::SetUp();
    lib_ = dlopen("libkx7402hal.so", RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(lib_, nullptr) << dlerror();
    ASSERT_TRUE(x.load(lib_));
  }
  // SetUp may stop after dlopen fails, so the library is closed only if it was opened. The session
  // member is destroyed after this, when the fixture is destroyed.
  void TearDown() override {
    if (lib_ != nullptr) dlclose(lib_);
  }

  Exports x;
  std::unique_ptr<selfcalhal::SelfCalHALSession> session = makeSession();
  void* handle() { return session.get(); }

 private:
  void* lib_ = nullptr;
};

// open copies the given context into *out. It refuses with -52005 an out pointer that is null or
// that points to a non-null value. close also accepts null.
TEST_F(SelfCalExports, OpenHandsBackTheContextAndRefusesABadOutPointer) {
  void* out = nullptr;
  EXPECT_EQ(x.selfcal_open("PXI1Slot2", handle(), &out), 0);
  EXPECT_EQ(out, handle());
  EXPECT_EQ(x.selfcal_open("PXI1Slot2", handle(), &out), -52005) << "*sessionOut must be NULL";
  EXPECT_EQ(x.selfcal_open("PXI1Slot2", handle(), nullptr), -52005);
  x.selfcal_close(out);
  x.selfcal_close(nullptr);
}

// A null handle gives -52005 whatever the text is. With a handle, a null text or status gives
// -52003. The library load count stays 0, so these checks come before anything is loaded.
TEST_F(SelfCalExports, ANullHandleIsRefusedBeforeTheText) {
  kxerr_Status status = kxerr::freshStatus();
  EXPECT_EQ(x.selfcal_intermediateSelfTestDevice(nullptr, &status), -52005);
  EXPECT_EQ(x.selfcal_selfCalibrate(nullptr, nullptr), -52005);
  EXPECT_EQ(x.selfcal_standaloneSelfCalibrate(nullptr), -52005);
  EXPECT_EQ(x.selfcal_ACQO_SelfCalibrateRange(nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0), -52005);
  EXPECT_EQ(x.selfcal_WAVO_SelfCalibrateRange(nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0), -52005);
  // With a session, a NULL text is a fault of its own kind; nothing reaches the library.
  EXPECT_EQ(x.selfcal_selfCalibrate(handle(), nullptr), -52003);
  EXPECT_EQ(x.selfcal_ACQO_SelfCalibrateRange(handle(), nullptr, 0, 0, 0, 0, 0, 0, 0), -52003);
  EXPECT_EQ(x.selfcal_WAVO_SelfCalibrateRange(handle(), nullptr, 0, 0, 0, 0, 0, 0, 0), -52003);
  EXPECT_EQ(x.selfcal_intermediateSelfTestDevice(handle(), nullptr), -52003);
  EXPECT_EQ(kxcalsim_libraryLoads("libkxmqt7419cal.so"), 0);
}

// The library result 4 comes back from the export as 0. The ACQO call passes value 9, flag 2, the
// four doubles 1 to 4 and rate 0.5, so d[1] holds 2.0. A negative result such as -300001 is passed
// through, and a throwing entry gives -52003. The self-test call returns 0 and leaves the test's
// -12 in the status.
TEST_F(SelfCalExports, CallsReachTheLibraryAndReturnItsFailures) {
  kxcalsim_setResult(KXCALSIM_SELF_CALIBRATE, 4);
  EXPECT_EQ(x.selfcal_selfCalibrate(handle(), "PXI_Clk"), 0) << "a non-negative result is dropped";
  EXPECT_EQ(lastText(KXCALSIM_SELF_CALIBRATE), "bitfileName:kx7402.lvbitx,LO:PXI1Slot3,refClock:PXI_Clk,");

  // Any non-zero flag adds the IQ rate (the last number) to the text.
  EXPECT_EQ(x.selfcal_ACQO_SelfCalibrateRange(handle(), "R", 9, 2, 1, 2, 3, 4, 0.5), 0);
  kxcalsim_Call call{};
  ASSERT_TRUE(kxcalsim_lastCall(KXCALSIM_ACQO_RANGE, &call));
  EXPECT_STREQ(call.text, "bitfileName:kx7402.lvbitx,LO:PXI1Slot3,refClock:R,iqRate:0.5,");
  EXPECT_EQ(call.value, 9);
  EXPECT_EQ(call.d[1], 2.0);
  EXPECT_EQ(x.selfcal_WAVO_SelfCalibrateRange(handle(), "R", 9, 0, 1, 2, 3, 4, 0.5), 0);
  EXPECT_EQ(lastText(KXCALSIM_WAVO_RANGE), "bitfileName:kx7402.lvbitx,LO:PXI1Slot3,refClock:R,");

  kxcalsim_setResult(KXCALSIM_STANDALONE, -300001);
  EXPECT_EQ(x.selfcal_standaloneSelfCalibrate(handle()), -300001);
  kxcalsim_setThrows(KXCALSIM_SELF_CALIBRATE, 1);
  EXPECT_EQ(x.selfcal_selfCalibrate(handle(), "R"), -52003);

  kxcalsim_setSelfTest(-12, nullptr);
  kxerr_Status status = kxerr::freshStatus();
  EXPECT_EQ(x.selfcal_intermediateSelfTestDevice(handle(), &status), 0);
  EXPECT_EQ(status.code, -12) << "the test's own outcome goes into its status";
  kxerr::releaseStatus(status);
}

}  // namespace
