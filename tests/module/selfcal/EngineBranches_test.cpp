// How engine functions are found and whether the clean-up is registered, for the engine
// builds: KXSELFCAL_ENGINE 1 reports a path without "krrt", 2 is the file libkrrt.so, 0 is
// no engine in the process at all.
#include "SelfCalTestSupport.h"
#include "module/selfcal/CalibrationLibrary.h"

using namespace selfcaltest;

namespace {

using SelfCalEngine = SelfCalFixture;

#if KXSELFCAL_ENGINE == 1
TEST_F(SelfCalEngine, APathWithoutKrrtLooksUpWithoutVersionAndRegistersNoCleanup) {
  bool plain = false;
  EXPECT_NE(selfcalhal::getCompatibleFuncPtr(&plain, "KrSetCleanupProc"), nullptr);
  EXPECT_TRUE(plain);
  EXPECT_EQ(makeSession()->selfCalibrate("R"), 0);
  const std::string log = engineLog();
  EXPECT_EQ(log.find("KrSetCleanupProc"), std::string::npos) << log;
  EXPECT_EQ(kxcalsim_runEngineCleanup(), -1);
}
#elif KXSELFCAL_ENGINE == 2
TEST_F(SelfCalEngine, TheEnginesOwnFileLooksUpWithVersionAndRegistersNoCleanup) {
  bool plain = true;
  auto versioned = selfcalhal::getCompatibleFuncPtr(&plain, "KrSetCleanupProc");
  EXPECT_FALSE(plain);
  EXPECT_EQ(versioned, dlvsym(RTLD_DEFAULT, "KrSetCleanupProc", "KRRT_18.0"));
  EXPECT_NE(versioned, dlsym(RTLD_DEFAULT, "KrSetCleanupProc"));
  EXPECT_EQ(makeSession()->selfCalibrate("R"), 0);
  const std::string log = engineLog();
  EXPECT_EQ(log.find("KrSetCleanupProc"), std::string::npos) << log;
}
#else
TEST_F(SelfCalEngine, WithoutAnEngineTheLookupFailsInsteadOfCallingThroughNull) {
  bool plain = false;
  std::string json;
  EXPECT_EQ(codeOf([&] { selfcalhal::getCompatibleFuncPtr(&plain, "KrSetCleanupProc"); }, &json), -52003);
  EXPECT_NE(json.find("\"getCompatibleFuncPtr\":\"unable to locate callback\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"symbol\":\"KrLoadLatestCompatibleEngine\""), std::string::npos) << json;

  // The library is loaded and kept, the call fails; releasing a text fails cleanly too.
  auto session = makeSession();
  EXPECT_EQ(codeOf([&] { session->selfCalibrate("R"); }), -52003);
  EXPECT_EQ(kxcalsim_libraryLoads("libkxmqt7419cal.so"), 1);
  KrStr* text = nullptr;
  EXPECT_EQ(codeOf([&] { selfcalhal::disposeLStrHandle(&text); }), -52003);
  EXPECT_EQ(codeOf([] { selfcalhal::disposeLStrHandle(nullptr); }), 0);
}
#endif

}  // namespace
