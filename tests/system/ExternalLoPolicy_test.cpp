// The external LO's driver session and policy over the driver stand-in: what the driver
// sees (read from the stand-in's log) for the open, the status check and its conversion, the
// deferred output enable, the generating rules and the recording and replay of a list compile.
#include <gtest/gtest.h>

#include "system/ExternalLoSupport.h"
#include "system/SystemTestSupport.h"

using extlotest::defaults;
using extlotest::driverLog;
using Lines = std::vector<std::string>;

namespace {

class Policy : public extlotest::PolicyFixture {};

TEST_F(Policy, OpensWithTheOptionsAndAppliesTheDefaults) {
  kxwavosim::reset();
  auto policy = makePolicy(false);
  const auto opens = kxwavosim::kit().calls("kxWAVO_InitWithOptions");
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].texts, (std::vector<std::string>{"PXI1Slot9", "DriverSetup=allowMultipleSessions:1"}));
  EXPECT_EQ(opens[0].args[0], 0u);
  EXPECT_EQ(opens[0].args[1], 0u);
  Lines expected{"InitWithOptions"};
  for (const auto& d : defaults()) expected.push_back(d);
  EXPECT_EQ(driverLog(), expected);
  EXPECT_NE(policy->getViSession(), 0u);
  policy.reset();
  EXPECT_EQ(driverLog().back(), "close");
  EXPECT_EQ(kxwavosim::openSessions(), 0u);
}

// A failing default write leaves no driver session open.
TEST_F(Policy, FailingDefaultClosesTheDriverSession) {
  kxwavosim::reset();
  kxwavosim::kit().program("kxWAVO_SetAttributeViInt32", -1074000000, 1);
  systest::thrownDetail(-1074000000, [&] { makePolicy(false); });
  EXPECT_EQ(kxwavosim::openSessions(), 0u);
  EXPECT_EQ(driverLog(), (Lines{"InitWithOptions", "set 1100016=1", "set 1100007=0", "set 1150118=1",
                                "clearError", "close"}));
}

// A warning from the open fails it too, and the session it opened is closed again.
TEST_F(Policy, WarningFromTheOpenClosesTheSession) {
  kxwavosim::reset();
  kxwavosim::kit().program("kxWAVO_InitWithOptions", 5, 1);
  systest::thrownDetail(5, [&] { makePolicy(false); });
  EXPECT_EQ(kxwavosim::openSessions(), 0u);
  EXPECT_EQ(driverLog(), (Lines{"InitWithOptions", "clearError", "close"}));
}

// Without kxWAVO_ClearError the open fails before the driver is asked.
TEST_F(Policy, TableWithoutClearErrorRefusedBeforeOpening) {
  struct WithoutClearError : kxwavodynlib::kxWAVO_API {
    bool has_kxWAVO_ClearError() const override { return false; }
  } table;
  kxerr_Status status = kxerr::freshStatus();
  table.bind(dlopen("libkxwavo.so", RTLD_NOW | RTLD_NOLOAD), status);
  ASSERT_EQ(status.code, 0);
  kxwavosim::kit().clearCalls();
  systest::thrownDetail(-52006, [&] { kxWAVOi::t18ProxyPolicy(table, "x", "", false, 1); });
  EXPECT_TRUE(driverLog().empty());
}

// Any non-zero status is thrown after the driver's error is cleared; the analyzer side sees
// four codes under its own numbers.
TEST_F(Policy, StatusCheckAndConversion) {
  struct Row {
    int32_t driver;
    bool convert;
    int32_t thrown;
  } rows[] = {
      {5, false, 5},  // a warning is thrown too
      {static_cast<int32_t>(0xBFFA43BB), true, static_cast<int32_t>(0xBFFA9022)},
      {static_cast<int32_t>(0xBFFA43BB), false, static_cast<int32_t>(0xBFFA43BB)},
      {static_cast<int32_t>(0xBFFA4241), true, static_cast<int32_t>(0xBFFA4015)},
      {static_cast<int32_t>(0xBFFA439F), true, static_cast<int32_t>(0xBFFA4014)},
      {static_cast<int32_t>(0xBFFA43FE), true, static_cast<int32_t>(0xBFFA400E)},
      {-1074000001, true, -1074000001},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.driver);
    auto policy = makePolicy(r.convert);
    kxwavosim::kit().clearCalls();
    kxwavosim::kit().program("kxWAVO_Abort", r.driver, 1);
    const std::string detail = systest::thrownDetail(r.thrown, [&] { policy->abort(); });
    EXPECT_TRUE(systest::contains(
        detail, "_convertWAVOAPIErrorsToACQO ? _convertToACQOErrorCode(errorCode) : errorCode"));
    EXPECT_EQ(driverLog(), (Lines{"abort", "clearError"}));
  }
}

TEST_F(Policy, TextReadTakesTwoCalls) {
  kxwavosim::setAttribute("", 1150001, kxwavosim::Value{4, 0, 0, "RefIn"});
  EXPECT_EQ(policy_->getAttributeViString("", 1150001), "RefIn");
  EXPECT_EQ(driverLog(), (Lines{"get 1150001", "get 1150001"}));
  kxwavosim::setAttribute("", 1150001, kxwavosim::Value{4, 0, 0, ""});
  EXPECT_EQ(policy_->getAttributeViString("", 1150001), "");
}

// The output enable waits for the next commit; commit and initiate are skipped while generating.
TEST_F(Policy, DeferredOutputEnableAndGenerating) {
  policy_->setAttributeViBoolean("", 1250004, true);
  EXPECT_TRUE(driverLog().empty());
  policy_->commit();
  policy_->initiate();
  policy_->initiate();
  policy_->commit();
  policy_->setAttributeViBoolean("", 1250004, false);  // reaches the driver while generating
  policy_->abort();
  policy_->initiate();
  EXPECT_EQ(driverLog(),
            (Lines{"set 1250004=1", "commit", "initiate", "set 1250004=0", "abort", "initiate"}));
}

TEST_F(Policy, FailingInitiateLeavesNotGenerating) {
  kxwavosim::kit().program("kxWAVO_Initiate", -1, 1);
  systest::thrownDetail(-1, [&] { policy_->initiate(); });
  EXPECT_FALSE(policy_->generating());
  policy_->initiate();
  EXPECT_TRUE(policy_->generating());
}

// 3, 0, 1, a write, 1, 2: the empty last step is completed with the remembered values and
// replayed first, then the step of the write, then the deferred enable and a commit.
TEST_F(Policy, CompileRecordsAndReplaysTheSteps) {
  policy_->setAttributeViReal64("", 1250001, 2.5e9);
  policy_->setAttributeViReal64("", 1150083, 0.001);
  kxwavosim::kit().clearCalls();
  for (int m : {3, 0, 1}) policy_->processListCompileControlMessage(m);
  policy_->setAttributeViInt32("", 7, 5);
  policy_->processListCompileControlMessage(1);
  EXPECT_TRUE(driverLog().empty());
  policy_->processListCompileControlMessage(2);
  EXPECT_EQ(
      driverLog(),
      (Lines{"set 1100007=1", "createList InternalListForAssociatedDevice [1250001 1150083]", "step",
             "set 1250001=2.5e+09", "set 1150083=0.001", "step", "set 7=5", "set 1250004=0", "commit"}));
  const auto lists = kxwavosim::lists();
  ASSERT_EQ(lists.count("InternalListForAssociatedDevice"), 1u);
  EXPECT_EQ(lists.at("InternalListForAssociatedDevice").steps.size(), 2u);
  EXPECT_TRUE(policy_->listExists());
  EXPECT_FALSE(policy_->recording());
}

// Messages without their precondition do nothing; a write before any step opens one.
TEST_F(Policy, MessageEdgeCases) {
  policy_->processListCompileControlMessage(2);
  policy_->processListCompileControlMessage(4);
  policy_->processListCompileControlMessage(0);
  EXPECT_FALSE(policy_->recording());
  policy_->processListCompileControlMessage(9);
  EXPECT_TRUE(driverLog().empty());

  policy_->processListCompileControlMessage(3);
  policy_->processListCompileControlMessage(0);
  policy_->setAttributeViInt64("", 8, -3);  // no message 1 yet
  ASSERT_EQ(policy_->recordedSteps().size(), 1u);
  EXPECT_EQ(policy_->recordedSteps()[0].size(), 1u);
  systest::thrownDetail(-52002, [&] { policy_->setAttributeViString("", 1150001, "RefIn"); });
  EXPECT_EQ(policy_->recordedSteps()[0].size(), 1u);
  EXPECT_TRUE(driverLog().empty());
  policy_->processListCompileControlMessage(2);
  EXPECT_EQ(driverLog()[3], "set 8=-3");

  kxwavosim::kit().clearCalls();
  policy_->processListCompileControlMessage(4);
  EXPECT_EQ(driverLog(),
            (Lines{"set 1150129=\"\"", "deleteList InternalListForAssociatedDevice", "set 1100007=0"}));
  EXPECT_FALSE(policy_->listExists());
  EXPECT_TRUE(kxwavosim::lists().empty());
}

// Commit at the end of a compile is skipped while generating.
TEST_F(Policy, CompileWhileGeneratingSkipsTheCommit) {
  policy_->initiate();
  for (int m : {3, 0, 1, 2}) policy_->processListCompileControlMessage(m);
  const Lines log = driverLog();
  EXPECT_EQ(log.back(), "set 1150083=0");
  EXPECT_EQ(std::count(log.begin(), log.end(), "commit"), 0);
}

// reset and selfCal re-apply the defaults; reset also forgets the deferred enable and the list.
TEST_F(Policy, ResetAndSelfCal) {
  for (int m : {3, 0, 1, 2}) policy_->processListCompileControlMessage(m);
  policy_->setAttributeViBoolean("", 1250004, true);
  policy_->initiate();
  kxwavosim::kit().clearCalls();
  policy_->reset();
  Lines expected{"reset"};
  for (const auto& d : defaults()) expected.push_back(d);
  EXPECT_EQ(driverLog(), expected);
  EXPECT_FALSE(policy_->generating());
  EXPECT_FALSE(policy_->listExists());
  kxwavosim::kit().clearCalls();
  policy_->commit();
  EXPECT_EQ(driverLog(), (Lines{"set 1250004=0", "commit"}));

  policy_->setAttributeViBoolean("", 1250004, true);
  kxwavosim::kit().clearCalls();
  policy_->selfCal();
  policy_->commit();
  expected = {"selfCal"};
  for (const auto& d : defaults()) expected.push_back(d);
  expected.push_back("set 1250004=1");  // self-calibration keeps the deferred enable
  expected.push_back("commit");
  EXPECT_EQ(driverLog(), expected);
}

}  // namespace
