// The session-registration client over our libkxajel.so, built once per library set: the
// library present, absent, or without a middle name (KXTEST_AJEL). What reaches the library,
// what the caller's status holds afterwards, and one unload per client that loaded it.
#include "system/composition/AJELClient.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/error/Status.h"
#include "standins/ajel/AjelControl.h"
#include "standins/modulehal/ModuleHalControl.h"
#include "system/composition/ResourceFactory.h"
#include "system/proxies/MeshSyncHALProxy.h"

namespace {

const std::string kVariant = KXTEST_AJEL;
const bool kPresent = kVariant == "present";

bool libraryLoaded() {
  void* handle = dlopen("libkxajel.so", RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

class AjelClient : public ::testing::Test {
 protected:
  void SetUp() override { kxajelsim_reset(); }
};

// Per starting status of the caller: what it holds after an operation and whether the
// library was called. A load failure replaces anything but an error; an error stops all.
TEST_F(AjelClient, CallerStatusAfterEachOperation) {
  struct Row {
    const char* what;
    int32_t before;
    int32_t afterPresent;  // with the whole library
    int32_t afterFailed;   // absent, or a name missing
    bool calledWhenPresent;
  } rows[] = {
      {"fresh status", 0, 0, -52005, true},
      {"earlier error kept", -52003, -52003, -52003, false},
      {"warning", 5, 5, -52005, true},
  };
  ajel_wrapper::AJELClientInterfaceWrapperImpl client;
  using Op = std::function<uintptr_t(kxerr_Status*)>;
  const Op ops[] = {
      [&](kxerr_Status* s) {
        client.unregisterSession(7, s);
        return uintptr_t{0};
      },
      [&](kxerr_Status* s) { return client.registerSessionGetKey(1, 2, 3, 4, 5, s); },
      [&](kxerr_Status* s) { return client.getRefTimestamp(1, 2, 3, 4, s); },
      [&](kxerr_Status* s) {
        client.registerSession(1, 2, 3, 4, 5, 6, s);
        return uintptr_t{0};
      },
  };
  kxajelsim_setResult("kxajel_registerSessionGetKey", 41);
  kxajelsim_setResult("kxajel_getRefTimestamp", 42);
  for (const Row& row : rows) {
    for (size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(std::string(row.what) + " op " + std::to_string(i));
      kxajelsim_reset();
      kxajelsim_setResult("kxajel_registerSessionGetKey", 41);
      kxajelsim_setResult("kxajel_getRefTimestamp", 42);
      kxerr_Status status = kxerr::freshStatus();
      status.code = row.before;
      const uintptr_t result = ops[i](&status);
      const bool called = kPresent && row.calledWhenPresent;
      EXPECT_EQ(status.code, kPresent ? row.afterPresent : row.afterFailed);
      EXPECT_EQ(kxajelsim_callCount(), called ? 1u : 0u);
      if (i == 1 || i == 2) {
        EXPECT_EQ(result, called ? (i == 1 ? 41u : 42u) : 0u);
      }
      if (!kPresent && row.before >= 0) {
        const std::string detail = status.json != nullptr ? status.json : "";
        EXPECT_NE(detail.find(kVariant == "absent" ? "libkxajel.so" : "kxajel_registerRemoteSession"),
                  std::string::npos)
            << detail;
      }
      kxerr::releaseStatus(status);
    }
  }
  if (kPresent) {
    // The library's own error arrives through the caller's status, with its detail.
    kxajelsim_reset();
    kxajelsim_program("kxajel_unregisterRemoteSession", -7, "{\"ajel\":1}");
    kxerr_Status status = kxerr::freshStatus();
    client.unregisterRemoteSession(3, &status);
    EXPECT_EQ(status.code, -7);
    EXPECT_STREQ(status.json, "{\"ajel\":1}");
    kxerr::releaseStatus(status);
    kxajelsim_Call call{};
    ASSERT_EQ(kxajelsim_call(0, &call), 0);
    EXPECT_STREQ(call.function, "kxajel_unregisterRemoteSession");
    EXPECT_EQ(call.args[0], 3u);
  }
}

// Each client loads the library and each unloads it; the do-nothing client loads nothing.
TEST_F(AjelClient, OneUnloadPerClient) {
  const int32_t loads = kxajelsim_loads();
  const int32_t unloads = kxajelsim_unloads();
  const bool loadable = kVariant != "absent";
  {
    rfvrkresources::AJELClientInterfaceWrapperNull nothing;
    kxerr_Status status = kxerr::freshStatus();
    EXPECT_EQ(nothing.getRefTimestamp(1, 2, 3, 4, &status), 0u);
    EXPECT_EQ(status.code, 0);
    EXPECT_FALSE(libraryLoaded());
  }
  {
    auto first = std::make_unique<ajel_wrapper::AJELClientInterfaceWrapperImpl>();
    auto second = std::make_unique<ajel_wrapper::AJELClientInterfaceWrapperImpl>();
    EXPECT_EQ(libraryLoaded(), loadable);
    first.reset();
    EXPECT_EQ(libraryLoaded(), loadable) << "the other client still holds it";
  }
  EXPECT_FALSE(libraryLoaded());
  EXPECT_EQ(kxajelsim_loads() - loads, loadable ? 1 : 0);
  EXPECT_EQ(kxajelsim_unloads() - unloads, loadable ? 1 : 0);

  // The factory's client comes with its synchronization object and goes with the factory.
  kxmodsim::Control baseband("libkx6906hal.so", true);
  baseband.reset();
  rfvrkresources::ResourceFactory::Config config;
  config.libraryFileName = "libkx6906hal.so";
  config.resourceName = "{\"r\":1}";
  config.deviceContext = "ai/0";
  {
    rfvrkresources::ResourceFactory factory(config);
    EXPECT_FALSE(libraryLoaded());
    EXPECT_NE(dynamic_cast<meshsynchal::MeshSyncHALProxy*>(factory.getMeshSyncHAL()), nullptr);
    EXPECT_EQ(typeid(*factory.getAJELClient()), typeid(ajel_wrapper::AJELClientInterfaceWrapperImpl));
    EXPECT_EQ(libraryLoaded(), loadable);
  }
  EXPECT_FALSE(libraryLoaded());
}

}  // namespace
