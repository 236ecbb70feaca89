// The session registry's lookups: which session a descriptor names, and the errors of a
// descriptor that names none.
#include <gtest/gtest.h>

#include "system/SystemTestSupport.h"
#include "system/composition/SessionRegistry.h"

using systest::contains;
using systest::thrownDetail;

namespace {

// The session registry is shared by the whole process, so TearDown empties it under its mutex;
// otherwise sessions added by one test would still be found by the next.
class Registry : public ::testing::Test {
 protected:
  void TearDown() override {
    std::lock_guard<std::mutex> lock(ZavennaV1HAL::sessionRegistryMutex);
    ZavennaV1HAL::sessionRegistry.clear();
  }
  // Builds an ai session, instance 0, whose system config carries the given uid, and files it
  // under that uid. The registry keeps ownership, so the returned pointer stays valid only until
  // TearDown clears the registry.
  static ZavennaV1HAL::ZavennaDeviceSession* add(const std::string& uid) {
    ZavennaV1HAL::ModuleConfig bb{"{\"resourceName\":\"BB\"}", "ai/0", false, false};
    ZavennaV1HAL::ModuleConfig system{"{\"sessionUID\":\"" + uid + "\"}", "ai/0", false, false};
    auto session = std::make_unique<ZavennaV1HAL::ZavennaDeviceSession>(
        ZavennaV1HAL::SubsystemInstance{ZavennaV1HAL::kSubsystemAi, 0}, bb, system, "", 0);
    auto* raw = session.get();
    ZavennaV1HAL::sessionRegistry.emplace(uid, std::move(session));
    return raw;
  }
};

TEST_F(Registry, AccessorsFindTheSessionOfTheUid) {
  // "AB" is registered beside "A" so that a lookup which matched only a prefix of the uid would
  // return the wrong session.
  auto* ab = add("AB");
  auto* a = add("A");
  EXPECT_EQ(ZavennaV1HAL::getBasebandResourceFactory("{\"sessionUID\":\"A\"}"), a->basebandFactory());
  EXPECT_EQ(ZavennaV1HAL::getLoIfResourceFactory("{\"sessionUID\":\"AB\"}"), ab->loIfFactory());
  // A key spelled "SessionUid" still finds "AB". The uid value itself must match exactly: "a" does
  // not find "A" in the next test.
  EXPECT_EQ(ZavennaV1HAL::getLoIfResourceFactory("{\"SessionUid\":\"AB\"}"), ab->loIfFactory());
  // Without an external LO its objects are absent, which is no error.
  EXPECT_EQ(ZavennaV1HAL::get4418LOSession("{\"sessionUID\":\"A\"}"), nullptr);
  EXPECT_EQ(ZavennaV1HAL::get4418BaseCardSession("{\"sessionUID\":\"A\"}"), nullptr);
  EXPECT_EQ(ZavennaV1HAL::get4418SelfCalSession("{\"sessionUID\":\"A\"}"), nullptr);
  EXPECT_EQ(ZavennaV1HAL::get4418RFPlatSession("{\"sessionUID\":\"A\"}"), nullptr);
  EXPECT_EQ(ZavennaV1HAL::get18ProxyPolicy("{\"sessionUID\":\"A\"}"), nullptr);
}

TEST_F(Registry, DescriptorsNamingNoSession) {
  add("A");
  const char* const descriptors[] = {nullptr, "not json", "{}", "{\"sessionUID\":7}", "{\"sessionUID\":\"B\"}",
                                     "{\"sessionUID\":\"a\"}"};
  for (const char* descriptor : descriptors) {
    SCOPED_TRACE(descriptor ? descriptor : "NULL");
    const std::string detail =
        thrownDetail(-52005, [&] { ZavennaV1HAL::getBasebandResourceFactory(descriptor); });
    EXPECT_EQ(detail,
              "{\"error_constant\":\"kxapalerr_invalidParameter\",\"file\":\"ZavennaResourceFactory\","
              "\"line\":29,\"component\":\"kx6917hal\",\"SessionUID\":\"invalid SessionUID\"}");
  }
}

// An entry without a session: each accessor names itself at its own line.
TEST_F(Registry, EntryWithoutSessionNamesTheAccessor) {
  // The uid is registered but holds no session. This is a different failure from an unknown uid:
  // each accessor checks the null itself and reports its own name at its own line, ten lines
  // apart.
  ZavennaV1HAL::sessionRegistry.emplace("E", nullptr);
  const std::string d = "{\"sessionUID\":\"E\"}";
  struct Row {
    const char* name;
    int line;
    std::function<void()> call;
  } rows[] = {
      {"getBasebandResourceFactory", 39, [&] { ZavennaV1HAL::getBasebandResourceFactory(d.c_str()); }},
      {"getLoIfResourceFactory", 49, [&] { ZavennaV1HAL::getLoIfResourceFactory(d.c_str()); }},
      {"get4418LOSession", 59, [&] { ZavennaV1HAL::get4418LOSession(d.c_str()); }},
      {"get4418BaseCardSession", 69, [&] { ZavennaV1HAL::get4418BaseCardSession(d.c_str()); }},
      {"get4418SelfCalSession", 79, [&] { ZavennaV1HAL::get4418SelfCalSession(d.c_str()); }},
      {"get4418RFPlatSession", 89, [&] { ZavennaV1HAL::get4418RFPlatSession(d.c_str()); }},
      {"get18ProxyPolicy", 99, [&] { ZavennaV1HAL::get18ProxyPolicy(d.c_str()); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string detail = thrownDetail(-52005, row.call);
    EXPECT_EQ(detail, "{\"error_constant\":\"nKXAPALS100_tStatus_kInvalidParameter\",\"file\":"
                      "\"ZavennaResourceFactory\",\"line\":" +
                          std::to_string(row.line) + ",\"component\":\"kx6917hal\",\"" + row.name +
                          "\":\"zavennaSessionis NULL!\"}");
  }
}

// The subsystem name comes first: an instance of neither side builds nothing.
TEST_F(Registry, SessionOfNeitherSideBuildsNothing) {
  // The simulator is created and reset so that a call count of 0 afterwards shows the constructor
  // rejected kSubsystemNone before any library entry was called.
  auto sim = std::make_unique<kxmodsim::Control>("libkx6906hal.so", true);
  sim->reset();
  ZavennaV1HAL::ModuleConfig config{"{}", "none", false, false};
  try {
    ZavennaV1HAL::ZavennaDeviceSession session({ZavennaV1HAL::kSubsystemNone, 0}, config, config, "", 0);
    // This is reached only if the constructor returns instead of throwing.
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "invalid SubsystemInstance type!");
  }
  EXPECT_EQ(sim->callCount(), 0u);
}

}  // namespace
