// The routing session: its terminal catalogue, staging, apply and reset, over the
// routing-control library stand-in.
#include "module/routing/RoutingHALSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "RoutingTestSupport.h"

namespace {

using routingtest::catchError;
using routingtest::logOf;

// Builds a session on device "Dev1" for the given subsystem instance and hands it a new
// rocout::RoCoSession, which the session then owns through the unique_ptr.
std::unique_ptr<routinghal::RoutingHALSession> makeSession(const std::string& instance) {
  return std::make_unique<routinghal::RoutingHALSession>("Dev1", instance,
                                                         std::make_unique<rocout::RoCoSession>());
}

// Looks for the exact text "key":"value" with no spaces around the colon, so it finds a member
// only in compactly written JSON; for key "terminal" and value "invalid terminal ID" it searches
// for "terminal":"invalid terminal ID".
bool hasMember(const std::string& json, const std::string& key, const std::string& value) {
  return json.find("\"" + key + "\":\"" + value + "\"") != std::string::npos;
}

// Each test starts from a cleared kxrocosim state, with five terminals listed for Dev1 and a
// session on /ai/0.
class RoutingHALSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kxrocosim::reset();
    // The reset tests expect only "PFI0" and "PFI1 " to be gathered as PFI lines, the latter as
    // "/Dev1/PFI1" without its trailing space. "StartTrigger", lowercase "pfi2" and " PFI3" with
    // its leading space are left out.
    kxrocosim::setTerminals("Dev1", {"PFI0", "StartTrigger", "PFI1 ", "pfi2", " PFI3"});
    session_ = makeSession("/ai/0");
  }
  std::unique_ptr<routinghal::RoutingHALSession> session_;
};

// In the table, every accepted instance starts with a slash and a two-letter lowercase subsystem,
// with or without "/index". Each refused one throws kxapalerr_invalidParameter, and its JSON names
// both the check and the component.
TEST(RoutingHALSessionCatalogue, SubsystemInstanceCheck) {
  kxrocosim::reset();
  const struct {
    const char* instance;
    bool accepted;
  } cases[] = {{"/ai/0", true}, {"/ao/0", true}, {"/ai", true},   {"ai/0", false},
               {"/a", false},   {"", false},     {"/AI/0", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.instance);
    // The new session is dropped at once, so only construction is checked. catchError reports code
    // 0 when nothing is thrown.
    const auto error = catchError([&] { makeSession(c.instance); });
    if (c.accepted) {
      EXPECT_EQ(error.code, 0);
    } else {
      EXPECT_EQ(error.code, kxapalerr_invalidParameter);
      EXPECT_TRUE(hasMember(error.json, "RoutingHALSession", "invalid subsystem instance")) << error.json;
      EXPECT_TRUE(hasMember(error.json, "component", "kx7402hal")) << error.json;
    }
  }
  EXPECT_TRUE(kxrocosim::callLog().empty());  // construction makes no library call
}

// Terminal IDs run from 1 to 42 (0 and 43 are refused). getTerminalName names any ID in that range
// on either subsystem as "/<device><instance>/<terminal>". Deploying also checks that the terminal
// can be routed in that direction on that subsystem: ID 6 cannot be imported, ID 16 cannot be
// exported, and ID 2 cannot be imported on /ao.
TEST(RoutingHALSessionCatalogue, TerminalNamesAndDeployChecks) {
  kxrocosim::reset();
  auto ao = makeSession("/ao/0");
  EXPECT_STREQ(ao->getTerminalName(2),
               "/Dev1/ao/0/ReferenceTrigger");  // not routable on /ao, named all the same
  EXPECT_STREQ(ao->getTerminalName(42), "/Dev1/ao/0/TxBlank");
  auto ai = makeSession("/ai/0");
  EXPECT_STREQ(ai->getTerminalName(1), "/Dev1/ai/0/StartTrigger");

  const struct {
    const char* what;
    std::function<void()> call;
    const char* member;  // nullptr: accepted
    const char* value;
  } cases[] = {
      {"name 0", [&] { ai->getTerminalName(0); }, "terminal", "invalid terminal ID"},
      {"name 43", [&] { ai->getTerminalName(43); }, "terminal", "invalid terminal ID"},
      {"import of an export-only terminal", [&] { ai->deployImportSignal(6, "PFI0"); }, "terminal",
       "invalid terminal ID"},
      {"export of an import-only terminal", [&] { ai->deployExportSignal(16, "PFI0"); }, "terminal",
       "invalid terminal ID"},
      {"import on /ao of an /ai terminal", [&] { ao->deployImportSignal(2, "PFI0"); }, "terminal",
       "invalid terminal ID"},
      {"import 1", [&] { ai->deployImportSignal(1, "PFI0"); }, nullptr, nullptr},
      {"export 1", [&] { ai->deployExportSignal(1, "PFI1"); }, nullptr, nullptr},
      {"export on /ao", [&] { ao->deployExportSignal(42, "PFI1"); }, nullptr, nullptr},
      {"message 1", [&] { ai->sendMessage(1); }, "message", "invalid message value"},
      {"message 4", [&] { ai->sendMessage(4); }, "message", "invalid message value"},
  };
  // A null member marks a call that must not throw. Otherwise the thrown JSON must carry the
  // refused member and its reason.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto error = catchError(c.call);
    if (c.member == nullptr) {
      EXPECT_EQ(error.code, 0);
    } else {
      EXPECT_EQ(error.code, kxapalerr_invalidParameter);
      EXPECT_TRUE(hasMember(error.json, c.member, c.value)) << error.json;
    }
  }
  EXPECT_TRUE(kxrocosim::callLog().empty());  // staging reaches no library
}

// Nothing is staged, so apply has nothing to commit and makes no call.
TEST_F(RoutingHALSessionTest, ApplyOnAFreshSessionCallsNothing) {
  session_->sendMessage(routinghal::kMessageApply);
  EXPECT_TRUE(kxrocosim::callLog().empty());
}

// The four settings are staged as internal, export, import 2, import 1, but apply calculates
// import 1, then import 2, then the export, then the internal route. The handles a1 to a4 and
// results 1 to 4 follow that order. A bare name such as "PFI1" is prefixed with "/Dev1/ai/0/",
// while "/Dev2/PFI0" is used as given. An import routes from the signal to the terminal, and an
// export from the terminal to the signal.
TEST_F(RoutingHALSessionTest, ApplyCommitsImportsThenExportsThenInternalRoutes) {
  session_->deployInternalSignal("PFI3", "PFI4");
  session_->deployExportSignal(1, "PFI2");
  session_->deployImportSignal(2, "PFI1");
  session_->deployImportSignal(1, "/Dev2/PFI0");
  session_->sendMessage(routinghal::kMessageApply);
  EXPECT_EQ(logOf({"calculateRoute"}),
            (std::vector<std::string>{
                "calculateRoute s1 /Dev2/PFI0 /Dev1/ai/0/StartTrigger a1 -> 1",
                "calculateRoute s1 /Dev1/ai/0/PFI1 /Dev1/ai/0/ReferenceTrigger a2 -> 2",
                "calculateRoute s1 /Dev1/ai/0/StartTrigger /Dev1/ai/0/PFI2 a3 -> 3",
                "calculateRoute s1 /Dev1/ai/0/PFI3 /Dev1/ai/0/PFI4 a4 -> 4",
            }));
  // Disconnecting an import tears its route down at the next apply.
  kxrocosim::clearLog();
  // Setting import 2 to a blank text disconnects it. The next apply unprograms only route 2 and
  // calculates nothing, so the other three routes stay as they were.
  session_->deployImportSignal(2, " ");
  session_->sendMessage(routinghal::kMessageApply);
  EXPECT_EQ(logOf({"unprogramRoute", "calculateRoute"}), (std::vector<std::string>{"unprogramRoute s1 2"}));
}

// Internal settings are keyed by the exact source and destination texts. Staging the same pair
// twice keeps one setting, but " a" with a leading space is a second key.
TEST_F(RoutingHALSessionTest, InternalSignalsAreKeyedByTheirExactTexts) {
  session_->deployInternalSignal("a", "b");
  session_->deployInternalSignal("a", "b");
  EXPECT_EQ(session_->internalSettingCount(), 1u);
  session_->deployInternalSignal(" a", "b");
  EXPECT_EQ(session_->internalSettingCount(), 2u);
}

// The expected log fixes the reset order. Each applied route is unprogrammed and unreserved, and
// its destination terminal is reset to default. The import's route 1 is not destroyed, while the
// internal route 2 is. Next the device is reset through a second library session, s2. The terminal
// list is then read and its container destroyed, and finally each gathered PFI line is reset.
TEST_F(RoutingHALSessionTest, ResetClearsRoutesResetsTheDeviceAndThePfiLines) {
  session_->deployImportSignal(1, "PFI0");
  session_->deployInternalSignal("PFI3", "PFI4");
  session_->sendMessage(routinghal::kMessageApply);
  kxrocosim::clearLog();

  session_->sendMessage(routinghal::kMessageReset);
  EXPECT_EQ(
      logOf({"unprogramRoute", "unreserveRoute", "resetTerminal", "destroyRoute", "initiateDeviceReset",
             "completeDeviceReset", "getTerminalNamesAndAttributesForDevice", "TerminalContainer_destroy"}),
      (std::vector<std::string>{
          "unprogramRoute s1 1",
          "unreserveRoute s1 1",
          "resetTerminal s1 /Dev1/ai/0/StartTrigger default",
          "unprogramRoute s1 2",
          "unreserveRoute s1 2",
          "resetTerminal s1 /Dev1/ai/0/PFI4 default",
          "destroyRoute s1 2",  // the internal setting goes with its routes
          "initiateDeviceReset s2 Dev1",
          "completeDeviceReset s2 Dev1",
          "getTerminalNamesAndAttributesForDevice s1 Dev1",
          "TerminalContainer_destroy",
          "resetTerminal s1 /Dev1/PFI0 default",
          "resetTerminal s1 /Dev1/PFI1 default",
      }));
  // Reset discards internal settings, so a later apply does not bring back the PFI3 to PFI4 route.
  EXPECT_EQ(session_->internalSettingCount(), 0u);

  // The PFI lines are gathered once; the next apply brings back only the import.
  kxrocosim::clearLog();
  // The PFI list is kept from the first reset, so the terminal list is not read again. The two
  // resetTerminal calls are for the two PFI lines only, since no route is programmed any more.
  session_->sendMessage(routinghal::kMessageReset);
  EXPECT_EQ(kxrocosim::callCount("getTerminalNamesAndAttributesForDevice"), 0u);
  EXPECT_EQ(kxrocosim::callCount("resetTerminal"), 2u);
  kxrocosim::clearLog();
  // The import keeps its calculated route 1, so apply only reserves and programs it again without
  // calculating anything.
  session_->sendMessage(routinghal::kMessageApply);
  EXPECT_EQ(logOf({"reserveRoute", "programRoute", "calculateRoute"}),
            (std::vector<std::string>{"reserveRoute s1 1", "programRoute s1 1"}));
}

// When initiateDeviceReset returns kBenignResetCode, the reset ends without throwing. It then
// skips completing the device reset, gathering the PFI lines and resetting terminals, which leaves
// pfiTerminals empty. The second reset reaches completeDeviceReset and throws its -89140, so the
// earlier injected failure did not carry over. The same benign code from calculateRoute during
// apply is thrown unchanged.
TEST_F(RoutingHALSessionTest, CodeMinus89130EndsAResetQuietlyButFailsAnApply) {
  kxrocosim::failCall("initiateDeviceReset", routinghal::kBenignResetCode);
  EXPECT_NO_THROW(session_->sendMessage(routinghal::kMessageReset));
  EXPECT_EQ(kxrocosim::callCount("completeDeviceReset"), 0u);
  EXPECT_EQ(kxrocosim::callCount("resetTerminal"), 0u);
  EXPECT_TRUE(session_->pfiTerminals().empty());

  kxrocosim::failCall("completeDeviceReset", -89140);
  EXPECT_EQ(catchError([&] { session_->sendMessage(routinghal::kMessageReset); }).code, -89140);

  session_->deployImportSignal(1, "PFI0");
  kxrocosim::failCall("calculateRoute", routinghal::kBenignResetCode);
  EXPECT_EQ(catchError([&] { session_->sendMessage(routinghal::kMessageApply); }).code,
            routinghal::kBenignResetCode);
}

// The attribute read fails on "PFI1 ", after "PFI0" was already seen. Gathering then throws
// -89150, keeps none of the partial list, leaves no container open and resets no terminal. The
// next reset gathers both lines in full.
TEST_F(RoutingHALSessionTest, InterruptedPfiGatheringLeavesNoPartialList) {
  kxrocosim::failCall("TerminalIterator_getStringAttribute", -89150, "PFI1 ");
  EXPECT_EQ(catchError([&] { session_->sendMessage(routinghal::kMessageReset); }).code, -89150);
  EXPECT_TRUE(session_->pfiTerminals().empty());
  EXPECT_EQ(kxrocosim::openContainers(), 0u);
  EXPECT_EQ(kxrocosim::callCount("resetTerminal"), 0u);

  session_->sendMessage(routinghal::kMessageReset);
  EXPECT_EQ(session_->pfiTerminals(), (std::vector<std::string>{"/Dev1/PFI0", "/Dev1/PFI1"}));
  EXPECT_EQ(kxrocosim::callCount("resetTerminal"), 2u);
}

// The three destroyRoute calls come from the import and the two targets of "PFI1,PFI2". The routes
// are destroyed without being unprogrammed, all before the last call, destroySession s1, and
// kxrocosim is left holding no route.
TEST_F(RoutingHALSessionTest, DestructionReleasesRoutesBeforeTheLibrarySession) {
  session_->deployImportSignal(1, "PFI0");
  session_->deployExportSignal(3, "PFI1,PFI2");
  session_->sendMessage(routinghal::kMessageApply);
  kxrocosim::clearLog();
  session_.reset();
  const auto log = kxrocosim::callLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "destroySession s1");
  EXPECT_EQ(kxrocosim::callCount("destroyRoute"), 3u);
  EXPECT_EQ(kxrocosim::callCount("unprogramRoute"), 0u);
  EXPECT_TRUE(kxrocosim::routes().empty());
}

}  // namespace
