// The routing adaptor's exports over the simulated driver: sessions, the reference
// topography and its iterator, reservations with conflicts, terminal paths, terminal resets,
// hand-out failures and status chaining.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "RoutingAdaptorTestSupport.h"
#include "module/routing/TopographyInfo.h"
#include "platform/error/Exception.h"

namespace {

using namespace ratest;

// Each test in this fixture starts with one session already open on the simulated routing device.
// The base TearDown destroys session_, so tests that replace it either leave it set or null it
// after destroying it themselves.
class RoutingAdaptor : public RoutingAdaptorFixture {
 protected:
  void SetUp() override {
    RoutingAdaptorFixture::SetUp();
    // The base SetUp asserts the interposer, the loaded library and every resolved export; if any
    // of those failed, opening a session would call through null function pointers.
    if (HasFatalFailure()) return;
    session_ = open();
    ASSERT_NE(session_, nullptr);
  }
};

TEST(Topography, RegistryFindsTheReferenceDesignByExactName) {
  // The registry lookup is by exact, case-sensitive name; the lowercase spelling below must fail.
  const kxark::TopographyInfo* reference = kxark::findTopography("topQD4ReferenceFpga");
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(reference->terminalCount, 282u);
  // Entry 264 of the terminal table is an alias whose id is 2, while entry 263 carries id 264.
  // Table position and terminal id are therefore unrelated, and nothing here may index the table
  // by id.
  const kxark::TerminalInfo& alias = reference->terminals[264];
  EXPECT_STREQ(alias.name, "ai/0/PXI_Trig0");
  EXPECT_EQ(alias.id, 2u);
  EXPECT_TRUE(alias.isAlias);
  EXPECT_STREQ(alias.canonicalName, "PXI_Trig0");
  EXPECT_STREQ(alias.busType, "PXI_Trig");
  EXPECT_EQ(alias.busLine, 0u);
  EXPECT_STREQ(reference->terminals[263].name, "ao/0/TimerEvent");
  EXPECT_EQ(reference->terminals[263].id, 264u);

  try {
    // A failed lookup throws instead of returning null; the status carries -50003 and a JSON
    // detail whose kxark_debug text names the requested spelling as given.
    kxark::findTopography("topqd4referencefpga");
    FAIL() << "found";
  } catch (kxerr::Exception& e) {
    EXPECT_EQ(e.status.code, -50003);
    Json detail = parse(e.status.json);
    EXPECT_STREQ(cJSON_GetObjectItem(detail.get(), "kxark_debug")->valuestring,
                 "Topography not found: topqd4referencefpga");
  }
}

TEST_F(RoutingAdaptor, ApiVersionAndNullHandles) {
  EXPECT_EQ(ra_.getAPIVersion(), 3);
  // Every null handle below must be tolerated: destroy calls do nothing, isEnd reports true, and a
  // status-taking export reports -52005.
  ra_.destroySession(nullptr);
  ra_.TerminalIterator_destroy(nullptr);
  EXPECT_TRUE(ra_.TerminalIterator_isEnd(nullptr));
  Status status;
  ra_.programRoute(nullptr, 1, &status);
  EXPECT_EQ(status.code, -52005);
}

TEST_F(RoutingAdaptor, IteratorWalksTheReferenceTopography) {
  Status status;
  // The iterator starts on record 0, so attributes can be read before any call to next.
  kxroco_ra_TerminalIterator* it = ra_.getAllTerminals(session_, &status);
  ASSERT_NE(it, nullptr);
  // Record 0, "FLOAT": no bus; an attribute of no table is refused.
  EXPECT_STREQ(ra_.TerminalIterator_getStringAttribute(it, "name", &status), "FLOAT");
  EXPECT_EQ(ra_.TerminalIterator_getStringAttribute(it, "busType", &status), nullptr);
  // A terminal with no bus reports busLine as 0xFFFFFFFF rather than 0, so 0 remains a valid line
  // number.
  EXPECT_EQ(ra_.TerminalIterator_getU32Attribute(it, "busLine", &status), 0xFFFFFFFFu);
  EXPECT_STREQ(ra_.TerminalIterator_getStringAttribute(it, "visibility", &status), "private");
  EXPECT_EQ(status.code, 0);
  {
    Status unknown;
    // Attribute names are matched exactly: "Name" is not "name" and fails with -50003 and a null
    // result.
    EXPECT_EQ(ra_.TerminalIterator_getStringAttribute(it, "Name", &unknown), nullptr);
    EXPECT_EQ(unknown.code, -50003);
  }
  int steps = 0, aliases = 0, publics = 0, external = 0;
  // The loop reads three attributes per record before advancing, so all 282 records are visited
  // once. The totals are 50 aliases, 15 public and 45 external terminals, each counted
  // independently.
  while (!ra_.TerminalIterator_isEnd(it)) {
    aliases += ra_.TerminalIterator_getBoolAttribute(it, "isAlias", &status);
    external += ra_.TerminalIterator_getBoolAttribute(it, "isExternal", &status);
    publics += std::strcmp(ra_.TerminalIterator_getStringAttribute(it, "visibility", &status), "public") == 0;
    ra_.TerminalIterator_next(it, &status);
    ++steps;
  }
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(steps, 282);
  EXPECT_EQ(aliases, 50);
  EXPECT_EQ(publics, 15);
  EXPECT_EQ(external, 45);

  // Past the end the getters never read: -52005 and NULL, false or 0.
  ra_.TerminalIterator_next(it, &status);
  // Each getter is paired with what it returns when it reads nothing, so one loop checks the
  // string, bool and u32 forms alike.
  struct Getter {
    const char* name;
    std::function<bool(kxerr_Status*)> returnsNothing;
  } getters[] = {
      {"string", [&](kxerr_Status* s) { return ra_.TerminalIterator_getStringAttribute(it, "name", s) == nullptr; }},
      {"bool", [&](kxerr_Status* s) { return !ra_.TerminalIterator_getBoolAttribute(it, "isOwned", s); }},
      {"u32", [&](kxerr_Status* s) { return ra_.TerminalIterator_getU32Attribute(it, "id", s) == 0; }},
  };
  for (const Getter& g : getters) {
    // A fresh status per getter keeps one getter's -52005 from masking whether the next one sets
    // it too.
    Status past;
    EXPECT_TRUE(g.returnsNothing(&past)) << g.name;
    EXPECT_EQ(past.code, -52005) << g.name;
  }
  Status reset;
  // Reset and reset calculation are also refused at the end with -52005, and the empty resets()
  // list proves no reset reached the driver.
  ra_.TerminalIterator_resetTerminal(it, "default", &reset);
  EXPECT_EQ(reset.code, -52005);
  Status calc;
  EXPECT_EQ(ra_.TerminalIterator_calculateResetTerminal(session_, it, "default", &calc), 0u);
  EXPECT_EQ(calc.code, -52005);
  EXPECT_TRUE(routing_->resets().empty());
  ra_.TerminalIterator_destroy(it);
}

TEST_F(RoutingAdaptor, ResetModesAreExact) {
  // The simulated routing model answers a reset calculation with this offset added to the terminal
  // id, which gives the 102 expected below for id 2.
  routing_->setResetTerminalOffset(100);
  Status status;
  kxroco_ra_TerminalIterator* it = ra_.getAllTerminals(session_, &status);
  ra_.TerminalIterator_next(it, &status);  // "PXI_Trig0", id 2

  Status badReset;
  // Mode names are case-sensitive: "Default" fails with -50003 in both calls, and no call of
  // method 11 on interface 0x80 reaches the driver.
  ra_.TerminalIterator_resetTerminal(it, "Default", &badReset);
  EXPECT_EQ(badReset.code, -50003);
  Status badCalc;
  EXPECT_EQ(ra_.TerminalIterator_calculateResetTerminal(session_, it, "Default", &badCalc), 0u);
  EXPECT_EQ(badCalc.code, -50003);
  EXPECT_TRUE(routing_->resets().empty());
  EXPECT_EQ(routingCalls(11), 0u);

  ra_.TerminalIterator_resetTerminal(it, "floating", &status);
  // calculateResetTerminal returns 102, which is the offset of 100 plus id 2. It records no reset,
  // so resets() holds only the pair {2, 1} left by the "floating" reset above.
  EXPECT_EQ(ra_.TerminalIterator_calculateResetTerminal(session_, it, "default", &status), 102u);
  EXPECT_EQ(status.code, 0) << status.detail();
  EXPECT_EQ(routing_->resets(), (std::vector<std::pair<uint32_t, uint32_t>>{{2, 1}}));

  // A warning already in the caller's status travels to the driver call and stays; a
  // driver error replaces it.
  sim_.injectDriverCode(0x80, 10, -50200);
  // A positive code is a warning. It must not stop the export, and the driver's -50200 must
  // replace it, along with a detail that has a "component" key.
  Status warned(7);
  ra_.TerminalIterator_resetTerminal(it, "default", &warned);
  EXPECT_EQ(warned.code, -50200);
  EXPECT_NE(warned.detail().find("\"component\""), std::string::npos) << warned.detail();
  ra_.TerminalIterator_destroy(it);
}

TEST_F(RoutingAdaptor, ReservationConflictsAreHandedOutBeforeTheError) {
  Status ok;
  Text none;
  // No ticket exists yet, so the simulated driver's unknown-ticket code comes back and no text is
  // handed out.
  ra_.reserveRoute(session_, 1, &none.p, &ok);  // ticket 1 unknown yet
  EXPECT_EQ(ok.code, kxsim::kSimRouteUnknownTicket);
  EXPECT_EQ(none.p, nullptr);

  // These three conflicts come back as JSON objects in the order given, with sessionId in decimal:
  // 0x1111 is 4369, 0x2222 is 8738 and 0x3333 is 13107.
  routing_->setConflicts({{0x1111, 4}, {0x2222, 5}, {0x3333, 6}});
  Status status;
  Text out;
  ra_.reserveRoute(session_, 9, &out.p, &status);
  // The conflict list is handed out through the out pointer even though the call itself fails with
  // -89137.
  EXPECT_EQ(status.code, -89137);
  EXPECT_EQ(out.str(),
            R"([{"sessionId":4369,"ticket":4},{"sessionId":8738,"ticket":5},{"sessionId":13107,"ticket":6}])");

  std::vector<kxsim::SimRouteConflict> twelve;
  // Conflict i has sessionId i and ticket i, for i from 1 to 12.
  for (uint32_t i = 1; i <= 12; ++i) twelve.push_back({i, i});
  routing_->setConflicts(twelve);
  Status again;
  Text list;
  ra_.reserveRoute(session_, 9, &list.p, &again);
  EXPECT_EQ(again.code, -89137);
  Json parsed = parse(list.str());
  // All twelve entries come back, but only the first eight carry values. Entry 7 has ticket 8, and
  // entries 8 to 11 are zero in both fields.
  ASSERT_EQ(cJSON_GetArraySize(parsed.get()), 12);
  EXPECT_EQ(cJSON_GetObjectItem(cJSON_GetArrayItem(parsed.get(), 7), "ticket")->valuedouble, 8);
  for (int i = 8; i < 12; ++i) {
    EXPECT_EQ(cJSON_GetObjectItem(cJSON_GetArrayItem(parsed.get(), i), "sessionId")->valuedouble, 0);
    EXPECT_EQ(cJSON_GetObjectItem(cJSON_GetArrayItem(parsed.get(), i), "ticket")->valuedouble, 0);
  }
}

TEST_F(RoutingAdaptor, LongTerminalPathIsAskedAgainAndRaisesTheSharedCapacity) {
  std::vector<uint32_t> ids;
  // Even positions hold id 2, which is named "PXI_Trig0". Odd positions hold 9999, which matches
  // no terminal and comes out as an empty string.
  for (uint32_t i = 0; i < 40; ++i) ids.push_back(i % 2 == 0 ? 2 : 9999);
  routing_->setPath(77, ids);
  routing_->setPath(78, {11, 20});
  // Each path request records the capacity it asked the driver for. Counting from here isolates
  // this test's requests.
  const size_t before = routing_->pathCapacities().size();
  Status status;
  Text out;
  ra_.getRouteTerminalPath(session_, 77, &out.p, &status);
  ASSERT_EQ(status.code, 0) << status.detail();
  Json parsed = parse(out.str());
  ASSERT_EQ(cJSON_GetArraySize(parsed.get()), 40);
  EXPECT_STREQ(cJSON_GetArrayItem(parsed.get(), 0)->valuestring, "PXI_Trig0");
  EXPECT_STREQ(cJSON_GetArrayItem(parsed.get(), 1)->valuestring, "");
  std::vector<uint32_t> capacities = routing_->pathCapacities();
  // A path of 40 ids takes two requests: the first with a capacity below 40, then a repeat with
  // exactly 40.
  ASSERT_EQ(capacities.size(), before + 2);
  EXPECT_LT(capacities[before], 40u);
  EXPECT_EQ(capacities[before + 1], 40u);

  Text shortPath;
  ra_.getRouteTerminalPath(session_, 78, &shortPath.p, &status);
  EXPECT_EQ(shortPath.str(), R"(["RegisterTriggerEvent","GpioSrc7"])");
  // The shorter path is still asked for with capacity 40, so the raised capacity is kept for the
  // session's later requests.
  EXPECT_EQ(routing_->pathCapacities().back(), 40u);
}

TEST_F(RoutingAdaptor, HandOutFailureIsMemoryFull) {
  Status status;
  // The session opens even with an allocator that always fails, because allocation happens only
  // when text is handed out.
  kxroco_ra_Session* starved = ra_.createSession(path_.c_str(), &failingAllocate, &status);
  ASSERT_NE(starved, nullptr);
  Text out;
  // failingAllocate frees the block it is offered and returns NULL, so out.p must come back null
  // and Text's destructor has nothing left to free.
  out.p = static_cast<char*>(malloc(4));  // offered for reuse, released by the callback
  ra_.getHandledConstraints(starved, &out.p, &status);
  // A failed hand-out is reported as -52000 and leaves the out pointer null rather than dangling.
  EXPECT_EQ(status.code, -52000);
  EXPECT_EQ(out.p, nullptr);
  ra_.destroySession(starved);

  Status fine;
  Text constraints;
  ra_.getHandledConstraints(session_, &constraints.p, &fine);
  EXPECT_EQ(constraints.str(), R"(["inversionNeeded"])");
  // The constraints text is placed in a single allocation of 256 bytes, even though the JSON
  // itself is shorter.
  EXPECT_EQ(lastAllocationSize().load(), 256u);
}

TEST_F(RoutingAdaptor, CreationFailures) {
  // A path of exactly 256 characters opens; one more is refused before anything is opened.
  std::string name(256 - std::strlen("/dev/kx/"), 'p');
  const std::string longest = sim_.createDeviceFile("/dev/kx/" + name);
  ASSERT_EQ(longest.size(), 256u);
  Status status;
  kxroco_ra_Session* session = ra_.createSession(longest.c_str(), &allocate, &status);
  EXPECT_EQ(status.code, 0) << status.detail();
  ra_.destroySession(session);
  Status tooLong;
  EXPECT_EQ(ra_.createSession((longest + "p").c_str(), &allocate, &tooLong), nullptr);
  EXPECT_EQ(tooLong.code, -52005);

  // When the device reports a design name that the registry lacks, creation fails with the
  // registry's -50003 and its kxark_debug detail.
  routing_->setTopographyName("otherDesign");
  Status unknown;
  EXPECT_EQ(ra_.createSession(path_.c_str(), &allocate, &unknown), nullptr);
  EXPECT_EQ(unknown.code, -50003);
  Json detail = parse(unknown.detail());
  ASSERT_NE(cJSON_GetObjectItem(detail.get(), "kxark_debug"), nullptr) << unknown.detail();
  EXPECT_STREQ(cJSON_GetObjectItem(detail.get(), "kxark_debug")->valuestring, "Topography not found: otherDesign");

  // A name filling the whole buffer is read no further than the buffer.
  routing_->setTopographyName(std::string(200, 'n'));
  Status full;
  EXPECT_EQ(ra_.createSession(path_.c_str(), &allocate, &full), nullptr);
  EXPECT_EQ(full.code, -50003);
  // Only 128 'n' characters, followed directly by the closing quote, may appear in the detail.
  // That shows the 200-character name is cut at the 128-byte buffer.
  EXPECT_NE(full.detail().find("Topography not found: " + std::string(128, 'n') + "\""), std::string::npos);
}

TEST_F(RoutingAdaptor, RouteOperationsWithoutStatusDropFailures) {
  Status status;
  // Ticket 12345 was never reserved, so with a status the failure is visible.
  ra_.programRoute(session_, 12345, &status);
  EXPECT_EQ(status.code, kxsim::kSimRouteUnknownTicket);
  // These three exports take no status, so their failures are dropped without a trace. The driver
  // call counts below show that each one still reached the driver.
  ra_.unprogramRoute(session_, 12345);
  ra_.unreserveRoute(session_, 12345);
  ra_.destroyRoute(session_, 12345);
  ra_.beginExceptionalRouteDestruction(session_);
  // Methods 6, 5 and 2 of interface 0x80 are each called exactly once.
  EXPECT_EQ(routingCalls(6), 1u);
  EXPECT_EQ(routingCalls(5), 1u);
  EXPECT_EQ(routingCalls(2), 1u);
}

// Every export with a status: an error already there makes it do nothing; a warning does
// not stop it, and its failure replaces the warning.
TEST_F(RoutingAdaptor, StatusChaining) {
  // The iterator is created in its own scope so its status is released at once; every case then
  // gets fresh statuses of its own.
  kxroco_ra_TerminalIterator* it = nullptr;
  {
    Status status;
    it = ra_.getAllTerminals(session_, &status);
  }
  Text out;
  struct Case {
    const char* name;
    // An export that returns nothing still answers true here. For it, only the status, driver-call
    // and allocation checks in the loop count.
    std::function<bool(kxerr_Status*)> returnsNothing;  // with a status holding -1
    std::function<void(kxerr_Status*)> failing;          // fails with `failure` when run
    // A zero failure accepts any negative code, because a missing device file may fail in more
    // than one way.
    int32_t failure;                                     // 0: any error
  } cases[] = {
      {"createSession", [&](kxerr_Status* s) { return ra_.createSession(path_.c_str(), &allocate, s) == nullptr; },
       [&](kxerr_Status* s) { ra_.createSession("/dev/kx/none", &allocate, s); }, 0},
      {"createSessionWithDemotionFunc",
       [&](kxerr_Status* s) {
         return ra_.createSessionWithDemotionFunc(path_.c_str(), &allocate, nullptr, nullptr, s) == nullptr;
       },
       [&](kxerr_Status* s) { ra_.createSessionWithDemotionFunc(nullptr, &allocate, nullptr, nullptr, s); }, -52005},
      {"getHandledConstraints",
       [&](kxerr_Status* s) {
         // out.p is reused by several cases without being freed in between. That is safe only
         // because a call with an error status hands out nothing.
         ra_.getHandledConstraints(session_, &out.p, s);
         return true;
       },
       [&](kxerr_Status* s) { ra_.getHandledConstraints(session_, nullptr, s); }, -52005},
      {"calculateRoute",
       [&](kxerr_Status* s) {
         // A well-formed request with one source, one destination and empty options keeps the
         // preset error as the only reason for calculateRoute to do nothing.
         return ra_.calculateRoute(session_, R"([{"terminal":"High","cost":1,"constraints":{}}])", R"(["Low"])", "{}",
                                   &out.p, s) == 0;
       },
       [&](kxerr_Status* s) { ra_.calculateRoute(session_, "[1]", "[]", "{}", &out.p, s); }, -52005},
      {"reserveRoute",
       [&](kxerr_Status* s) {
         ra_.reserveRoute(session_, 1, &out.p, s);
         return true;
       },
       [&](kxerr_Status* s) { ra_.reserveRoute(session_, 999, &out.p, s); }, kxsim::kSimRouteUnknownTicket},
      {"programRoute",
       [&](kxerr_Status* s) {
         ra_.programRoute(session_, 1, s);
         return true;
       },
       [&](kxerr_Status* s) { ra_.programRoute(session_, 999, s); }, kxsim::kSimRouteUnknownTicket},
      {"getRouteTerminalPath",
       [&](kxerr_Status* s) {
         ra_.getRouteTerminalPath(session_, 1, &out.p, s);
         return true;
       },
       [&](kxerr_Status* s) { ra_.getRouteTerminalPath(session_, 999, &out.p, s); }, kxsim::kSimRouteUnknownTicket},
      {"getAllTerminals", [&](kxerr_Status* s) { return ra_.getAllTerminals(session_, s) == nullptr; },
       [&](kxerr_Status* s) { ra_.getAllTerminals(nullptr, s); }, -52005},
      {"TerminalIterator_next",
       [&](kxerr_Status* s) {
         ra_.TerminalIterator_next(it, s);
         return true;
       },
       [&](kxerr_Status* s) { ra_.TerminalIterator_next(nullptr, s); }, -52005},
      {"TerminalIterator_getStringAttribute",
       [&](kxerr_Status* s) { return ra_.TerminalIterator_getStringAttribute(it, "name", s) == nullptr; },
       [&](kxerr_Status* s) { ra_.TerminalIterator_getStringAttribute(it, "nope", s); }, -50003},
      {"TerminalIterator_getBoolAttribute",
       [&](kxerr_Status* s) { return !ra_.TerminalIterator_getBoolAttribute(it, "isOwned", s); },
       [&](kxerr_Status* s) { ra_.TerminalIterator_getBoolAttribute(it, "nope", s); }, -50003},
      {"TerminalIterator_getU32Attribute",
       [&](kxerr_Status* s) { return ra_.TerminalIterator_getU32Attribute(it, "id", s) == 0; },
       [&](kxerr_Status* s) { ra_.TerminalIterator_getU32Attribute(it, "nope", s); }, -50003},
      {"TerminalIterator_resetTerminal",
       [&](kxerr_Status* s) {
         ra_.TerminalIterator_resetTerminal(it, "default", s);
         return true;
       },
       [&](kxerr_Status* s) { ra_.TerminalIterator_resetTerminal(it, "none", s); }, -50003},
      {"TerminalIterator_calculateResetTerminal",
       [&](kxerr_Status* s) { return ra_.TerminalIterator_calculateResetTerminal(session_, it, "default", s) == 0; },
       [&](kxerr_Status* s) { ra_.TerminalIterator_calculateResetTerminal(session_, it, "none", s); }, -50003},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counters are taken per case so that any driver call or allocation made under a preset error
    // shows up as a difference.
    const size_t callsBefore = sim_.callCount();
    const int allocationsBefore = allocations();
    // A preset of -1 is an error. The export must return its empty value and leave both code and
    // detail untouched.
    Status failed(-1);
    EXPECT_TRUE(c.returnsNothing(&failed));
    EXPECT_EQ(failed.code, -1);
    EXPECT_EQ(failed.json, nullptr);
    EXPECT_EQ(sim_.callCount(), callsBefore);
    EXPECT_EQ(allocations(), allocationsBefore);

    // A preset of 3 is a warning. The export must still run, and its failure must overwrite the
    // warning's code.
    Status warned(3);
    c.failing(&warned);
    if (c.failure == 0)
      EXPECT_LT(warned.code, 0) << warned.detail();
    else
      EXPECT_EQ(warned.code, c.failure) << warned.detail();
  }
  ra_.TerminalIterator_destroy(it);
}

}  // namespace
