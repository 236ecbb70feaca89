// The self-calibration session over the calibration stand-ins and the default engine
// build (versioned engine path, clean-up registered). The engine load, the library loads
// and the clean-up registration happen once per process: the tests that watch them need a
// process of their own, as ctest gives each test.
#include "SelfCalTestSupport.h"

using namespace selfcaltest;
using selfcalhal::SelfCalHALSession;

namespace {

using SelfCalSession = SelfCalFixture;

// The text is "bitfileName:<bitfile>," and then "LO:<lo>," and "BB:<bb>," only when those are
// non-empty. After that comes "refClock:<clock>," always, even when the clock is empty, and
// "iqRate:<rate>," when requested. The cases fix the rate format: 12 gives "12", 250e6 gives
// "250000000", 1e20 gives "1e+20", and 1/3 gives sixteen 3s.
TEST(SelfCalArgumentText, IsBuiltFromTheSessionNamesAndTheReferenceClock) {
  const struct {
    const char* lo;
    const char* bb;
    const char* clock;
    bool includeIqRate;
    double iqRate;
    const char* expected;
  } cases[] = {
      {"L", "", "R", false, 0, "bitfileName:B,LO:L,refClock:R,"},
      {"", "", "R", false, 0, "bitfileName:B,refClock:R,"},
      {"L", "BB1", "R", false, 0, "bitfileName:B,LO:L,BB:BB1,refClock:R,"},
      {"", "X", "", false, 0, "bitfileName:B,BB:X,refClock:,"},
      {"L", "", "R", true, 0.5, "bitfileName:B,LO:L,refClock:R,iqRate:0.5,"},
      {"", "", "R", true, 12, "bitfileName:B,refClock:R,iqRate:12,"},
      {"", "", "R", true, 1e20, "bitfileName:B,refClock:R,iqRate:1e+20,"},
      {"", "", "R", true, 1.0 / 3, "bitfileName:B,refClock:R,iqRate:0.3333333333333333,"},
      {"", "", "R", true, 250e6, "bitfileName:B,refClock:R,iqRate:250000000,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // The constructor takes the device, bitfile, LO, library file and BB, in that order.
    SelfCalHALSession session("dev", "B", c.lo, "libkxmqt7419cal.so", c.bb);
    EXPECT_EQ(session.buildRangeArgumentText(c.clock, c.includeIqRate, c.iqRate), c.expected);
    if (!c.includeIqRate) {
      EXPECT_EQ(session.buildArgumentText(c.clock), c.expected);
    }
  }
}

// A comma or colon in the bitfile, LO, BB or clock value is refused with -52005, and the JSON
// names the argument it came from. Both calls check before reaching the library, so no entry is
// called and no library file is loaded.
TEST_F(SelfCalSession, AValueThatWouldInjectKeysIsRefusedBeforeAnyLibraryCall) {
  const struct {
    const char* bitfile;
    const char* lo;
    const char* bb;
    const char* clock;
    const char* argument;
  } cases[] = {
      {"a,b", "", "", "R", "bitfileName"},
      {"B", "x:y", "", "R", "LO"},
      {"B", "", "p,", "R", "BB"},
      {"B", "", "", "Onboard,LO:evil", "refClock"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    SelfCalHALSession session("dev", c.bitfile, c.lo, "libkxmqt7419cal.so", c.bb);
    std::string json;
    EXPECT_EQ(codeOf([&] { session.selfCalibrate(c.clock); }, &json), -52005);
    EXPECT_NE(json.find(std::string("\"argument\":\"") + c.argument + "\""), std::string::npos) << json;
    EXPECT_EQ(codeOf([&] { session.ACQO_SelfCalibrateRange(c.clock, 1, true, 0, 0, 0, 0, 1); }), -52005);
  }
  EXPECT_EQ(kxcalsim_callCount(KXCALSIM_SELF_CALIBRATE), 0);
  EXPECT_EQ(kxcalsim_callCount(KXCALSIM_ACQO_RANGE), 0);
  EXPECT_EQ(kxcalsim_libraryLoads("libkxmqt7419cal.so"), 0) << "nothing is loaded before it is needed";
}

// The expected texts and calls show the defaults of makeSession: resource PXI1Slot2, bitfile
// kx7402.lvbitx, LO PXI1Slot3 and library libkxmqt7419cal.so. Here the session returns the
// positive result 3 unchanged.
TEST_F(SelfCalSession, CalibrationsPassTheirArgumentsAndResults) {
  auto session = makeSession();
  kxcalsim_setResult(KXCALSIM_SELF_CALIBRATE, 3);
  EXPECT_EQ(session->selfCalibrate("PXI_Clk"), 3);
  kxcalsim_Call call{};
  ASSERT_TRUE(kxcalsim_lastCall(KXCALSIM_SELF_CALIBRATE, &call));
  EXPECT_STREQ(call.resource, "PXI1Slot2");
  EXPECT_STREQ(call.text, "bitfileName:kx7402.lvbitx,LO:PXI1Slot3,refClock:PXI_Clk,");
  EXPECT_STREQ(call.library, "libkxmqt7419cal.so");

  // The standalone calibration takes no clock, so its text carries an empty refClock.
  EXPECT_EQ(session->standaloneSelfCalibrate(), 0);
  EXPECT_EQ(lastText(KXCALSIM_STANDALONE), "bitfileName:kx7402.lvbitx,LO:PXI1Slot3,refClock:,");

  EXPECT_EQ(session->ACQO_SelfCalibrateRange("Onboard", 42, true, 1.5, 2.5, 3.5, 4.5, 0.5), 0);
  ASSERT_TRUE(kxcalsim_lastCall(KXCALSIM_ACQO_RANGE, &call));
  EXPECT_STREQ(call.text, "bitfileName:kx7402.lvbitx,LO:PXI1Slot3,refClock:Onboard,iqRate:0.5,");
  EXPECT_EQ(call.value, 42);
  EXPECT_EQ(call.d[0], 1.5);
  EXPECT_EQ(call.d[3], 4.5);

  // With the flag false, WAVO leaves out the rate even though 0.5 is passed.
  EXPECT_EQ(session->WAVO_SelfCalibrateRange("Onboard", -1, false, 0, 0, 0, 0, 0.5), 0);
  EXPECT_EQ(lastText(KXCALSIM_WAVO_RANGE), "bitfileName:kx7402.lvbitx,LO:PXI1Slot3,refClock:Onboard,");

  // A negative result is thrown with its own code at the "retCode" site.
  const struct {
    int entry;
    std::function<void()> call;
  } failing[] = {
      {KXCALSIM_SELF_CALIBRATE, [&] { session->selfCalibrate("R"); }},
      {KXCALSIM_STANDALONE, [&] { session->standaloneSelfCalibrate(); }},
      {KXCALSIM_ACQO_RANGE, [&] { session->ACQO_SelfCalibrateRange("R", 0, false, 0, 0, 0, 0, 0); }},
      {KXCALSIM_WAVO_RANGE, [&] { session->WAVO_SelfCalibrateRange("R", 0, false, 0, 0, 0, 0, 0); }},
  };
  // Each entry in turn is made to return -200123, and the session throws that code with "retCode"
  // as the error constant.
  for (const auto& f : failing) {
    SCOPED_TRACE(f.entry);
    kxcalsim_setResult(f.entry, -200123);
    std::string json;
    EXPECT_EQ(codeOf(f.call, &json), -200123);
    EXPECT_NE(json.find("\"error_constant\":\"retCode\""), std::string::npos) << json;
  }
  // All the calls above went through one session, and its library status was checked only on the
  // first one.
  EXPECT_EQ(kxcalsim_callCount(KXCALSIM_DLL_STATUS), 1) << "the library status is checked once per session";
}

// Once the entry stops throwing, the same session calibrates again with result 0, so the earlier
// fault left no lasting state in it.
TEST_F(SelfCalSession, AThrowingEntryFailsWithSoftwareFaultInsteadOfSucceeding) {
  auto session = makeSession();
  kxcalsim_setThrows(KXCALSIM_SELF_CALIBRATE, 1);
  EXPECT_EQ(codeOf([&] { session->selfCalibrate("R"); }), -52003);
  kxcalsim_setThrows(KXCALSIM_SELF_CALIBRATE, 0);
  EXPECT_EQ(session->selfCalibrate("R"), 0);
}

// A library file is loaded on the first call that needs it, and sessions naming the same file
// share that one load. The last call went to C's library with C's resource. The engine load
// appears in the log exactly once, and the clean-up is registered only through the versioned
// symbol.
TEST_F(SelfCalSession, SessionsShareOneLoadPerLibraryFile) {
  auto a = makeSession("libkxmqt7419cal.so", "A");
  auto b = makeSession("libkxmqt7419cal.so", "B");
  auto c = makeSession("libkxmqt7419_8281cal.so", "C");
  a->selfCalibrate("R");
  b->selfCalibrate("R");
  EXPECT_EQ(kxcalsim_libraryLoads("libkxmqt7419cal.so"), 1);
  EXPECT_EQ(kxcalsim_libraryLoads("libkxmqt7419_8281cal.so"), 0);
  c->selfCalibrate("R");
  EXPECT_EQ(kxcalsim_libraryLoads("libkxmqt7419_8281cal.so"), 1);
  kxcalsim_Call call{};
  ASSERT_TRUE(kxcalsim_lastCall(KXCALSIM_SELF_CALIBRATE, &call));
  EXPECT_STREQ(call.library, "libkxmqt7419_8281cal.so");
  EXPECT_STREQ(call.resource, "C");
  // The engine is loaded once; the versioned clean-up registration comes with each library.
  const std::string log = engineLog();
  const std::string load = "KrLoadLatestCompatibleEngine(18.0)";
  EXPECT_NE(log.find(load), std::string::npos) << log;
  EXPECT_EQ(log.find(load), log.rfind(load)) << log;
  EXPECT_NE(log.find("KrSetCleanupProc@KRRT_18.0(proc,0,1)"), std::string::npos) << log;
  EXPECT_EQ(log.find("KrSetCleanupProc("), std::string::npos) << log;
}

// With kxcalsim_setThreadId set, the registration goes through the unversioned KrSetCleanupProc
// and never through the versioned one.
TEST_F(SelfCalSession, AnEngineThreadUsesTheProcessOwnCleanupRegistration) {
  kxcalsim_setThreadId(77);
  makeSession()->selfCalibrate("R");
  const std::string log = engineLog();
  EXPECT_NE(log.find("KrSetCleanupProc(proc,0,1)"), std::string::npos) << log;
  EXPECT_EQ(log.find("KrSetCleanupProc@KRRT_18.0"), std::string::npos) << log;
}

// When registration is refused, the first call throws -52003 and its JSON names the registration.
// The second call succeeds, and the library is still loaded only once.
TEST_F(SelfCalSession, ARefusedCleanupRegistrationFailsTheFirstCallOnly) {
  kxcalsim_setCleanupResult(0);
  auto session = makeSession();
  std::string json;
  EXPECT_EQ(codeOf([&] { session->selfCalibrate("R"); }, &json), -52003);
  EXPECT_NE(json.find("\"registerCleanupProcCallback\":\"callback registration failed\""), std::string::npos)
      << json;
  EXPECT_EQ(session->selfCalibrate("R"), 0);
  EXPECT_EQ(kxcalsim_libraryLoads("libkxmqt7419cal.so"), 1);
}

// A library status of 1 fails the first call before the calibration entry is reached. The second
// call goes ahead without checking the status again.
TEST_F(SelfCalSession, AFailingLibraryStatusFailsTheFirstCallAndTheNextProceeds) {
  kxcalsim_setResult(KXCALSIM_DLL_STATUS, 1);
  auto session = makeSession();
  EXPECT_EQ(codeOf([&] { session->selfCalibrate("R"); }), -52003);
  EXPECT_EQ(kxcalsim_callCount(KXCALSIM_SELF_CALIBRATE), 0);
  EXPECT_EQ(session->selfCalibrate("R"), 0);
  EXPECT_EQ(kxcalsim_callCount(KXCALSIM_DLL_STATUS), 1);
}

// An unknown library file gives -52005 with kxdynlib_debug in the JSON. A library without the
// standalone entry fails only that call, with -52002, while selfCalibrate on the same session
// still works.
TEST_F(SelfCalSession, AMissingLibraryOrEntryFailsOnlyWhereItIsNeeded) {
  std::string json;
  EXPECT_EQ(codeOf([&] { makeSession("libkxnosuchcal.so")->selfCalibrate("R"); }, &json), -52005);
  EXPECT_NE(json.find("kxdynlib_debug"), std::string::npos) << json;

  auto session = makeSession(KXSELFCAL_NOSTANDALONE_LIBRARY);
  EXPECT_EQ(codeOf([&] { session->standaloneSelfCalibrate(); }), -52002);
  EXPECT_EQ(kxcalsim_callCount(KXCALSIM_STANDALONE), 0);
  EXPECT_EQ(session->selfCalibrate("R"), 0);
}

// The test result 5 becomes the status code. Each step, given as an array or as an object with
// name and result, adds name, ": ", result and an empty item. The step [1,"skipped"], whose first
// member is a number, adds nothing.
TEST_F(SelfCalSession, TheSelfTestWritesItsOutcomeIntoTheCallersStatus) {
  auto session = makeSession();
  kxcalsim_setSelfTest(5, R"({"steps":[["Gain","passed"],{"name":"LO lock","result":"failed"},[1,"skipped"]]})");
  kxerr_Status status = kxerr::freshStatus();
  session->intermediateSelfTestDevice(&status);
  EXPECT_EQ(status.code, 5);
  ASSERT_NE(status.json, nullptr);
  const std::string json = status.json;
  EXPECT_NE(json.find("\"translator\":\"mxlator_kx7402HAL\""), std::string::npos) << json;
  EXPECT_NE(json.find(R"({"type":"elaboration","usage":"Gain"},{"type":"elaboration","usage":": "},)"
                      R"({"type":"elaboration","usage":"passed"},{"type":"empty"},)"
                      R"({"type":"elaboration","usage":"LO lock"},{"type":"elaboration","usage":": "},)"
                      R"({"type":"elaboration","usage":"failed"},{"type":"empty"}])"),
            std::string::npos)
      << json;
  kxerr::releaseStatus(status);
  // The text handle from the library is released before the call returns. A null status is refused
  // with -52003.
  EXPECT_EQ(kxcalsim_outstandingHandles(), 0) << "the text handle is released";
  EXPECT_EQ(codeOf([&] { session->intermediateSelfTestDevice(nullptr); }), -52003);
}

// The self-test entry itself returns -7. When there is a text, the status holds the test result if
// that is negative, and -7 otherwise. Plain text becomes one whole elaboration, while JSON text is
// split into its steps. Without any text, the -7 is thrown instead.
TEST_F(SelfCalSession, AFailingSelfTestKeepsItsFailureWithOrWithoutText) {
  const struct {
    const char* what;
    int32_t testResult;
    const char* text;
    int32_t expectedStatus;
    bool expectWholeText;
  } cases[] = {
      {"plain text, passing test result", 0, "calibration EEPROM unreadable", -7, true},
      {"plain text, warning test result", 3, "calibration EEPROM unreadable", -7, true},
      {"plain text, failing test result", -9, "calibration EEPROM unreadable", -9, true},
      {"JSON text", 0, R"({"steps":[["Gain","failed"]]})", -7, false},
  };
  auto session = makeSession();
  kxcalsim_setResult(KXCALSIM_SELF_TEST, -7);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kxcalsim_setSelfTest(c.testResult, c.text);
    kxerr_Status status = kxerr::freshStatus();
    EXPECT_EQ(codeOf([&] { session->intermediateSelfTestDevice(&status); }), 0) << "a test with a text is not thrown";
    EXPECT_EQ(status.code, c.expectedStatus);
    const std::string json = status.json != nullptr ? status.json : "";
    const char* item = c.expectWholeText ? R"({"type":"elaboration","usage":"calibration EEPROM unreadable"})"
                                         : R"({"type":"elaboration","usage":"Gain"})";
    EXPECT_NE(json.find(item), std::string::npos) << json;
    kxerr::releaseStatus(status);
  }
  kxcalsim_setSelfTest(0, nullptr);
  kxerr_Status status = kxerr::freshStatus();
  EXPECT_EQ(codeOf([&] { session->intermediateSelfTestDevice(&status); }), -7) << "without a text it is thrown";
  kxerr::releaseStatus(status);
  EXPECT_EQ(kxcalsim_outstandingHandles(), 0);
}

// Running the engine clean-up unloads the library. After that, both the old session and a new one
// fail with -52003, and the entry's call count stays at 1.
TEST_F(SelfCalSession, AfterTheEngineCleanupNoCallReachesTheUnloadedLibrary) {
  auto session = makeSession();
  EXPECT_EQ(session->selfCalibrate("R"), 0);
  ASSERT_EQ(kxcalsim_runEngineCleanup(), 0);
  EXPECT_EQ(dlopen("libkxmqt7419cal.so", RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library was unloaded";
  EXPECT_EQ(codeOf([&] { session->selfCalibrate("R"); }), -52003);
  EXPECT_EQ(codeOf([&] { makeSession()->standaloneSelfCalibrate(); }), -52003);
  EXPECT_EQ(kxcalsim_callCount(KXCALSIM_SELF_CALIBRATE), 1);
}

}  // namespace
