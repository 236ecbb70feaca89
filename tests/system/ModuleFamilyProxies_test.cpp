// The proxies of the families both module HALs export (settings, self-calibration, routing,
// data access, the LO block) and the reservation adapter with its conflict report, over the
// module-HAL stand-ins.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BasebandProxyFixture.h"
#include "system/SystemTestSupport.h"
#include "system/proxies/DataAccessHALProxy.h"
#include "system/proxies/DeviceHALProxy.h"
#include "system/proxies/ReservationHALCppAdapter.h"
#include "system/proxies/RoutingHALProxy.h"
#include "system/proxies/SelfCalHALProxy.h"
#include "system/proxies/SettingsHALProxy.h"
#include "system/proxies/varnLoHalProxy.h"

using rfvrkresources::ResourceFactory;
using systest::contains;
using systest::thrownDetail;

namespace {

// Runs `body`, which throws a standard error of its own after setting up what unwinds.
bool unwindsWith(const std::function<void()>& body) {
  // Locals that body creates are destroyed during unwinding, before this catch runs. A destructor
  // whose throw escapes at that point ends the process, so the tests below only return here if the
  // proxies they call swallowed their failure.
  try {
    body();
  } catch (const std::runtime_error&) {
    return true;
  }
  // Reached only when body returns normally; exceptions other than std::runtime_error are not
  // caught and pass through to the test.
  return false;
}

// The rows show how the text is read: "none" alone gives 3; "ai" and "ao" give kinds 1 and 2 only
// with a slash. The digits after the slash go in the high half. "ai/" counts as index 0, a leading
// space before the digits is accepted, and trailing text, an unknown prefix or a null pointer
// gives 0. "ai/4294967297" is 2^32+1, so only the high half's 1 survives: (1 << 32) | 1.
TEST(DeviceContextText, KindInTheLowHalfIndexInTheHigh) {
  struct Row {
    const char* text;
    uint64_t value;
  } rows[] = {{"none", 3},    {"non", 0},  {"ai/", 1},   {"ao/3", (uint64_t{3} << 32) | 2},
              {"ai/0", 1},    {"ai/x", 0}, {"ab/1", 0},  {"ai", 0},
              {"nonex", 0},   {nullptr, 0}, {"ao/ 7", (uint64_t{7} << 32) | 2}, {"ao/7x", 0},
              {"ai/4294967297", (uint64_t{1} << 32) | 1}};
  for (const Row& row : rows) {
    // SCOPED_TRACE gets a substitute label because the null row has no text to print.
    SCOPED_TRACE(row.text != nullptr ? row.text : "NULL");
    EXPECT_EQ(reservationhal::parseDeviceContextString(row.text), row.value);
  }
}

// Adds nothing to the base fixture; the tests use its resources_, sim_ and context().
class ModuleFamilyProxies : public systest::BasebandProxyFixture {};

// The conflict report of a refused reservation, byte for byte, for a holder that is a
// generator on channel 2 and described at more than the first offer of room.
TEST_F(ModuleFamilyProxies, ConflictReportNamesTheResourceAndItsHolder) {
  reservationhal::ReservationHALCppAdapter adapter(&resources_->reservation.table, "{}", context(28));
  // 300 characters are more than the adapter first offers for a descriptor, which forces the
  // second ask checked further down.
  const std::string longName(300, 'n');
  // Policy 5, named "/rf0/lo", is held by client 9, whose context "ao/2" later appears in the
  // report as "Signal Generator" with channel 2.
  sim_->addPolicy("/rf0/lo", 5, nullptr, 0);
  sim_->setHolder(5, 9);
  sim_->setClientDescriptor(9, ("{\"Resource Name\":\"" + longName +
                                "\",\"Device Context\":\"ao/2\",\"Session ID\":\"S-1\",\"Session Client Name\":\"gen\"}")
                                   .c_str());
  // Reserving the held policy is refused with -52031, and the adapter replaces the bare code with
  // the conflict report below.
  const std::string detail = thrownDetail(-52031, [&] { adapter.reserve({5}); });
  // The report does not follow the descriptor's member order: failing resource, header, name,
  // client name, context text, channel, then session id.
  EXPECT_EQ(detail,
            "{\"error_constant\":\"e.status.code\",\"file\":\"ReservationHALCppAdapter\",\"line\":119,"
            "\"component\":\"internal_vrk_hal24u\",\"translator\":\"mxlator_ZavennaV1HAL\",\"translator_info\":{"
            "\"is_debug\":\"0\",\"version\":1,\"ordered_data\":["
            "{\"type\":\"usage\",\"usage\":\"Failing resource\",\"value\":\"/rf0/lo\",\"value_type\":\"string\"},"
            "{\"type\":\"header\",\"usage\":\"Previous reservation client details:\"},"
            "{\"type\":\"usage\",\"usage\":\"Resource Name\",\"value\":\"" +
                longName +
                "\",\"value_type\":\"string\"},"
                "{\"type\":\"usage\",\"usage\":\"Session Client Name\",\"value\":\"gen\",\"value_type\":\"string\"},"
                "{\"type\":\"usage\",\"usage\":\"Device Context\",\"value\":\"Signal Generator\",\"value_type\":"
                "\"string\"},"
                "{\"type\":\"usage\",\"usage\":\"kUsageTypeChannel\",\"value\":2,\"value_type\":\"uint32_t\"},"
                "{\"type\":\"usage\",\"usage\":\"Session ID\",\"value\":\"S-1\",\"value_type\":\"string\"}]}}");
  // The long descriptor was asked for again at its own size.
  auto asks = sim_->callsNamed("reservation_findReservationClientIDDescriptor");
  // One ask at the first offer, and one more at the size the library reported.
  ASSERT_EQ(asks.size(), 2u);
  // Texts exactly as long as the sizes reported.
  EXPECT_EQ(adapter.findReservationPolicyIDDescriptor(5), std::string("/rf0/lo", 8));
}

// Policy "p" (id 5) is shared by every row, and the loop sets its holder each time.
TEST_F(ModuleFamilyProxies, ConflictReportEdgeCases) {
  reservationhal::ReservationHALCppAdapter adapter(&resources_->reservation.table, "{}", context(28));
  sim_->addPolicy("p", 5, nullptr, 0);
  sim_->setHolder(5, 9);
  struct Row {
    const char* what;
    const char* holder;  // nullptr: the library knows no such client
    std::function<void()> call;
    int32_t code;
    std::vector<std::string> has, hasNot;
  } rows[] = {
      {"holder without a context", "{\"Resource Name\":\"r\",\"Device Context\":\"none\",\"Session ID\":\"s\","
                                   "\"Session Client Name\":\"c\"}",
       [&] { adapter.reserve({5}); }, -52031, {"\"value\":\"Unknown\""}, {"kUsageTypeChannel"}},
      {"cache conflict: no client name", "{\"Resource Name\":\"r\",\"Device Context\":\"ai/0\",\"Session ID\":\"s\"}",
       [&] {
         // The cache path reports from its own site, "line":190, rather than reserve's 119.
         adapter.setReservationCache({5});
         int32_t dirty = 0;
         adapter.reserveCache(&dirty);
       },
       -52031, {"\"line\":190", "\"value\":\"Signal Analyzer\""}, {"Session Client Name", "kUsageTypeChannel"}},
      {"malformed holder descriptor", "{\"Resource Name\":", [&] { adapter.reserve({5}); }, -52005, {}, {"119"}},
      {"holder descriptor lacking a member", "{\"Resource Name\":\"r\"}", [&] { adapter.reserve({5}); }, -52006, {},
       {"119"}},
      {"unknown holder", nullptr, [&] { adapter.reserve({5}); }, -52006, {}, {"119"}},
  };
  // A descriptor that is malformed gives -52005, one lacking a member gives -52006, and an unknown
  // holder gives -52006. None of the three gets a report, which is why "119" must be absent.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The library knows no client 10.
    sim_->setHolder(5, row.holder != nullptr ? 9 : 10);
    // For the unknown-holder row, client 9 still has the previous row's descriptor, but the holder
    // points at client 10.
    if (row.holder != nullptr) sim_->setClientDescriptor(9, row.holder);
    // The row's code must be the one thrown; the returned detail text is then searched for the
    // expected parts.
    const std::string detail = thrownDetail(row.code, row.call);
    for (const std::string& part : row.has) EXPECT_TRUE(contains(detail, part)) << detail;
    for (const std::string& part : row.hasNot) EXPECT_FALSE(contains(detail, part)) << detail;
  }
  // A refusal naming no policy reaches the caller unchanged, detail included.
  sim_->program("reservation_reserve", -52031, 0, 1, nullptr, nullptr);
  // The detail names the lower proxy, which shows the adapter added no conflict report when the
  // library's refusal named no policy.
  EXPECT_TRUE(contains(thrownDetail(-52031, [&] { adapter.reserve({5}); }), "ReservationHALProxy"));
}

TEST_F(ModuleFamilyProxies, AdapterForwardsValues) {
  reservationhal::ReservationHALCppAdapter adapter(&resources_->reservation.table, "{}", context(28));
  const uint32_t children[] = {7, 8, 9};
  // Parent 5 lists children 7, 8 and 9, and each child is added as a policy of its own so it can
  // be reserved.
  sim_->addPolicy("parent", 5, children, 3);
  for (uint32_t id : children) sim_->addPolicy(("c" + std::to_string(id)).c_str(), id, nullptr, 0);
  EXPECT_EQ(adapter.findReservationPolicyID("parent"), 5u);
  EXPECT_EQ(adapter.findReservableChildIDs(5), (std::vector<uint32_t>{7, 8, 9}));
  EXPECT_EQ(adapter.reserve({7, 8}), (std::vector<int32_t>{1, 1}));
  // 8 is still held from the previous call, so it reports 0 while 9 is granted with 1.
  EXPECT_EQ(adapter.reserve({8, 9}), (std::vector<int32_t>{0, 1}));
  adapter.release({7, 8, 9});
  EXPECT_TRUE(sim_->held().empty());
  // The null adapter grants one 1 per requested id and answers an empty request with an empty
  // vector.
  reservationhal::ReservationHALCppNull null;
  EXPECT_EQ(null.reserve({1, 2, 3}), (std::vector<int32_t>{1, 1, 1}));
  EXPECT_TRUE(null.reserve({}).empty());
}

// One row per style: what each proxy makes of the library's report.
TEST_F(ModuleFamilyProxies, StylesOfTheSharedFamilies) {
  settingshal::SettingsHALProxy settings(&resources_->settingsHal.table, "{}", context(30));
  selfcalhal::SelfCalHALProxy selfcal(&resources_->selfcal.table, "{}", context(24));
  routinghal::RoutingHALProxy routing(&resources_->routinghal.table, "{}", context(25));
  dataaccesshal::DataAccessHALProxy dataAccess(&resources_->da.table, "{}", context(32));
  // Out-value for deletePartition, declared outside the rows so the lambda can capture it.
  uint32_t sequence = 0;
  struct Row {
    const char* what;
    const char* function;
    int32_t code;
    std::function<void()> call;
    std::vector<std::string> detailHas;  // empty: nothing thrown
  } rows[] = {
      {"settings error: the library's detail", "settingsHal_deploy", -52008, [&] { settings.deploy("s", 1); },
       {"\"from\":\"library\""}},
      {"self-calibration error: our site", "selfcal_standaloneSelfCalibrate", -52007,
       [&] { selfcal.standaloneSelfCalibrate(); },
       {"\"error_constant\":\"retCode\"", "\"file\":\"SelfCalHALProxy\"", "\"line\":62"}},
      {"self-calibration warning", "selfcal_selfCalibrate", 5, [&] { EXPECT_EQ(selfcal.selfCalibrate("ref"), 5); },
       {}},
      {"routing error", "routinghal_deployInternalSignal", -52005, [&] { routing.deployInternalSignal("a", "b"); },
       {"\"from\":\"library\""}},
      {"routing name refused: no text", "routinghal_getTerminalName", -52006,
       [&] { routing.getTerminalName(3); }, {"\"from\":\"library\""}},
      {"data access error", "da_deletePartition", -1074098144, [&] { dataAccess.deletePartition(1, 2, &sequence); },
       {"\"from\":\"library\""}},
      {"data access warning", "da_flushPartition", 3, [&] { dataAccess.flushPartition(1, 2); }, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Clearing the journal first makes the later count of 1 mean exactly one library call for this
    // row.
    sim_->clearJournal();
    sim_->program(row.function, row.code, 0, 1, nullptr, "{\"from\":\"library\"}");
    // Warnings return normally; the self-calibration row also checks that its warning code comes
    // back as the result.
    if (row.detailHas.empty()) {
      EXPECT_NO_THROW(row.call());
    } else {
      const std::string detail = thrownDetail(row.code, row.call);
      for (const std::string& part : row.detailHas) EXPECT_TRUE(contains(detail, part)) << detail;
    }
    EXPECT_EQ(sim_->callsOf(row.function), 1u);
  }
  EXPECT_STREQ(routing.getTerminalName(3), "terminal");
  // The 8-bit flag reaches the library widened to 32 bits; the text as its characters.
  sim_->clearJournal();
  selfcal.ACQO_SelfCalibrateRange("ref", 12, true, 1, 2, 3, 4, 5);
  kxmodsim_Call call = sim_->callsNamed("selfcal_ACQO_SelfCalibrateRange").at(0);
  EXPECT_EQ(call.args[3].width, 4);
  EXPECT_EQ(call.args[3].value, 1u);
  EXPECT_STREQ(call.args[1].text, "ref");
}

// A settings call that fails while another exception unwinds returns normally; an open that
// fails then gives a proxy that says so and closes nothing.
TEST_F(ModuleFamilyProxies, SettingsFailuresWhileUnwindingAreDropped) {
  // Its destructor calls deploy while the runtime_error unwinds, and the programmed failure must
  // not escape from there.
  struct Deploys {
    settingshal::SettingsHALProxy* settings;
    ~Deploys() { settings->deploy(nullptr, 0); }
  };
  settingshal::SettingsHALProxy settings(&resources_->settingsHal.table, "{}", context(30));
  sim_->program("settingsHal_deploy", -52008, 0, 1, nullptr, nullptr);
  EXPECT_TRUE(unwindsWith([&] {
    Deploys deploys{&settings};
    throw std::runtime_error("first");
  }));
  // The failing deploy still reached the library once, and its error was only dropped afterwards.
  EXPECT_EQ(sim_->callsOf("settingsHal_deploy"), 1u);

  struct Opens {
    std::unique_ptr<settingshal::SettingsHALProxy>* out;
    ResourceFactory::HALResources* resources;
    void* context;
    // The proxy is built inside a destructor during unwinding, with the library's open programmed
    // to fail.
    ~Opens() { *out = std::make_unique<settingshal::SettingsHALProxy>(&resources->settingsHal.table, "{}", context); }
  };
  std::unique_ptr<settingshal::SettingsHALProxy> failed;
  sim_->program("settingsHal_open", -52031, 0, 1, nullptr, nullptr);
  EXPECT_TRUE(unwindsWith([&] {
    Opens opens{&failed, resources_.get(), context(30)};
    throw std::runtime_error("first");
  }));
  // The constructor did not throw at that point, so an object exists even though its open failed.
  ASSERT_NE(failed, nullptr);
  // A later operation raises the open's code, -52031, without calling the library.
  thrownDetail(-52031, [&] { failed->sendMessage(nullptr, 0, 0, 0, 0, 0, 0); });
  EXPECT_EQ(sim_->callsOf("settingsHal_sendMessage"), 0u);
  const uint32_t handlesBefore = sim_->openHandles("settingsHal_");
  // Destroying a proxy whose open failed neither calls close nor changes the open-handle count.
  failed.reset();
  EXPECT_EQ(sim_->callsOf("settingsHal_close"), 0u);
  EXPECT_EQ(sim_->openHandles("settingsHal_"), handlesBefore);
}

// The library's two-call name protocol: the size, then the name at that size.
TEST_F(ModuleFamilyProxies, AccessorDescriptorTakesTheNameAtItsReportedSize) {
  dataaccesshal::DataAccessHALProxy dataAccess(&resources_->da.table, "{}", context(32));
  struct Row {
    const char* what;
    const char* query;  // nullptr: the size query reports 0
    const char* fill;
    int32_t code;       // 0: succeeds
    std::string name;
  } rows[] = {
      {"a name", "rf0", "rf0", 0, "rf0"},
      {"an empty name", "", "", 0, ""},
      {"a size of 0: the empty name", nullptr, "", 0, ""},
      {"a name that grew between the calls", "if", "if0", -1074097935, "kept"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    sim_->setAccessorDescriptor(1, row.query, row.fill);
    // Seeded with type 7 and "kept" so that a failed call can be seen to leave both fields
    // untouched.
    dataaccesshal::AccessorDescriptor descriptor{7, "kept"};
    if (row.code == 0) {
      dataAccess.getAccessorDescriptor(0, &descriptor);
      // Type 1 is the value given to setAccessorDescriptor, which shows it came from the library.
      EXPECT_EQ(descriptor.type, 1);
    } else {
      // When the name grows between the size query and the fill, the call throws and the
      // descriptor is left as it was.
      thrownDetail(row.code, [&] { dataAccess.getAccessorDescriptor(0, &descriptor); });
      EXPECT_EQ(descriptor.type, 7);
    }
    EXPECT_EQ(descriptor.name, row.name);
  }
}

// The LO block proxy over builds of the LO/IF stub with names taken out.
class LOBlockProxy : public ::testing::Test {
 protected:
  void load(const char* folder) {
    const std::string path = std::string(KXTEST_STANDIN_ROOT) + "/" + folder + "/libkx7402hal.so";
    // RTLD_NOW resolves every symbol at load, so a stub build missing a name still loads; the
    // proxy is left to notice the missing entry itself.
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // A failed assertion only returns from load, so callers wrap load in ASSERT_NO_FATAL_FAILURE
    // to stop the test.
    ASSERT_NE(library_, nullptr) << dlerror();
    sim_ = std::make_unique<kxmodsim::Control>(path.c_str());
    sim_->reset();
  }
  void TearDown() override {
    // The control object goes before the library handle is closed.
    sim_.reset();
    if (library_ != nullptr) dlclose(library_);
  }
  void* library_ = nullptr;
  std::unique_ptr<kxmodsim::Control> sim_;
};

TEST_F(LOBlockProxy, MissingOperationFailsAloneAndWarningsKeepTheAnswer) {
  ASSERT_NO_FATAL_FAILURE(load("modulehal-stub-no-varnlo_deploy"));
  // The proxy is still built even though varnLo_deploy is missing from this build.
  varnLo::varnLoHalProxy proxy(library_, "{}", reinterpret_cast<void*>(0x31));
  EXPECT_TRUE(contains(thrownDetail(-52006, [&] { proxy.deploy(1); }), "kxapalerr_resourceNotFound"));
  proxy.sendMessage(0xFFFFFFFFFFull, 1, 2, 3);
  kxmodsim_Call call = sim_->callsNamed("varnLo_sendMessage").at(0);
  // The value is more than 32 bits wide and arrives whole, as an 8-byte argument.
  EXPECT_EQ(call.args[1].value, 0xFFFFFFFFFFull);
  EXPECT_EQ(call.args[1].width, 8);
  sim_->program("varnLo_waitUntilSettled", 4, 0, 1, nullptr, nullptr);
  // The warning code 4 is not what comes back; the call returns 1.
  EXPECT_EQ(proxy.waitUntilSettled(1, 2, 3), 1);
  sim_->program("varnLo_checkStatus", -52007, 0, 1, nullptr, "{\"from\":\"library\"}");
  EXPECT_TRUE(contains(thrownDetail(-52007, [&] { proxy.checkStatus(1, 2, 3, 4, 5); }), "\"from\":\"library\""));
}

TEST_F(LOBlockProxy, WithoutCloseNothingIsOpened) {
  ASSERT_NO_FATAL_FAILURE(load("modulehal-stub-no-varnlo_close"));
  // Without varnLo_close the constructor fails with -52005 naming that symbol, and it does so
  // before asking the library to open.
  const std::string detail = thrownDetail(-52005, [&] { varnLo::varnLoHalProxy proxy(library_, "{}", nullptr); });
  EXPECT_TRUE(contains(detail, "\"kxdynlib_symbol\":\"varnLo_close\"")) << detail;
  EXPECT_EQ(sim_->callsOf("varnLo_open"), 0u);
}

// Operations from a destructor while an exception unwinds never throw; an open failing then
// leaves a proxy that raises the open's code and closes nothing.
TEST_F(LOBlockProxy, FailuresWhileUnwindingAreDropped) {
  ASSERT_NO_FATAL_FAILURE(load("modulehal-stub"));
  struct Unwinding {
    std::function<void()> body;
    ~Unwinding() { body(); }
  };
  varnLo::varnLoHalProxy proxy(library_, "{}", nullptr);
  sim_->program("varnLo_deploy", -52008, 0, 1, nullptr, nullptr);
  std::unique_ptr<varnLo::varnLoHalProxy> failed;
  // Locals are destroyed in reverse order, so open's body runs before the deploy, both while the
  // runtime_error unwinds.
  EXPECT_TRUE(unwindsWith([&] {
    Unwinding deploy{[&] { proxy.deploy(5); }};
    Unwinding open{[&] {
      sim_->program("varnLo_open", -52031, 0, 1, nullptr, nullptr);
      failed = std::make_unique<varnLo::varnLoHalProxy>(library_, "{}", nullptr);
    }};
    throw std::runtime_error("first");
  }));
  EXPECT_EQ(sim_->callsOf("varnLo_deploy"), 1u);
  ASSERT_NE(failed, nullptr);
  // As with the settings proxy, the failed open's -52031 comes back on every later operation.
  thrownDetail(-52031, [&] { failed->deploy(1); });
  failed.reset();
  EXPECT_EQ(sim_->callsOf("varnLo_close"), 0u);
}

}  // namespace
