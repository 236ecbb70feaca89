// Fixture of the routing adaptor tests: the simulated driver with one routing device file and
// its routing model, the simulated netlink, and the deliverable loaded by name with its
// kxroco_ra_kx7402hal_ functions. The test plays the routing-control framework: its
// allocation callback (with a failing variant) places every text the adaptor returns.
#pragma once

#include <cjson/cJSON.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

#include "kxroco_ra.h"
#include "platform/error/Status.h"
#include "standins/driver/SimDriver.h"
#include "standins/driver/SimDriverTables.h"
#include "standins/driver/SimMmHead.h"
#include "standins/driver/SimNetlink.h"
#include "standins/driver/SimRouting.h"

namespace ratest {

#define RA_FUNCTIONS(X)                                                                                    \
  X(getAPIVersion) X(createSessionWithDemotionFunc) X(createSession) X(destroySession)                     \
  X(getHandledConstraints) X(calculateRoute) X(reserveRoute) X(programRoute) X(unprogramRoute)            \
  X(unreserveRoute) X(beginExceptionalRouteDestruction) X(destroyRoute) X(getRouteTerminalPath)           \
  X(getAllTerminals) X(TerminalIterator_next) X(TerminalIterator_isEnd) X(TerminalIterator_getStringAttribute) \
  X(TerminalIterator_getBoolAttribute) X(TerminalIterator_getU32Attribute) X(TerminalIterator_resetTerminal) \
  X(TerminalIterator_calculateResetTerminal) X(TerminalIterator_destroy)

struct Api {
#define RA_MEMBER(n) decltype(&::kxroco_ra_kx7402hal_##n) n = nullptr;
  RA_FUNCTIONS(RA_MEMBER)
#undef RA_MEMBER
  bool load(void* lib) {
    bool all = true;
#define RA_LOAD(n)                                                                            \
  n = reinterpret_cast<decltype(n)>(dlsym(lib, "kxroco_ra_kx7402hal_" #n));                 \
  all = all && n != nullptr;
    RA_FUNCTIONS(RA_LOAD)
#undef RA_LOAD
    return all;
  }
};

// The framework's allocation callback; the failing variant returns NULL.
inline std::atomic<int>& allocations() {
  static std::atomic<int> n{0};
  return n;
}
inline std::atomic<uint64_t>& lastAllocationSize() {
  static std::atomic<uint64_t> n{0};
  return n;
}
inline void* allocate(void* previous, uint64_t size) {
  ++allocations();
  lastAllocationSize() = size;
  return realloc(previous, size);
}
inline void* failingAllocate(void* previous, uint64_t size) {
  ++allocations();
  lastAllocationSize() = size;
  free(previous);
  return nullptr;
}

// A status record owned by the test.
struct Status : kxerr_Status {
  Status() : kxerr_Status(kxerr::freshStatus()) {}
  explicit Status(int32_t preset) : Status() { code = preset; }
  ~Status() { kxerr::releaseStatus(*this); }
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;
  std::string detail() const { return json != nullptr ? std::string(json) : ""; }
};

struct JsonDeleter {
  void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;
inline Json parse(const std::string& text) { return Json(cJSON_Parse(text.c_str())); }

// A text block handed out by the adaptor, freed at the end of the test.
struct Text {
  char* p = nullptr;
  ~Text() { free(p); }
  std::string str() const { return p != nullptr ? p : "<null>"; }
};

class RoutingAdaptorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kxsim::interposerReached());
    kxsim::resetNetlink();
    kxsim::registerDriverTables();
    path_ = sim_.addSimulatedInterface("dev0", "kx7402k_routing", "0");
    routing_ = std::make_unique<kxsim::SimRouting>(sim_);
    lib_ = dlopen("libkx7402hal.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << dlerror();
    ASSERT_TRUE(ra_.load(lib_));
  }
  void TearDown() override {
    if (session_ != nullptr) ra_.destroySession(session_);
    session_ = nullptr;
    if (lib_ != nullptr) dlclose(lib_);
  }

  kxroco_ra_Session* open() {
    Status status;
    kxroco_ra_Session* session = ra_.createSession(path_.c_str(), &allocate, &status);
    EXPECT_EQ(status.code, 0) << status.detail();
    return session;
  }
  size_t routingCalls(uint8_t method) const {
    size_t n = 0;
    for (const kxsim::CallRecord& c : sim_.calls())
      if (c.interfaceId == 0x80 && c.method == method) ++n;
    return n;
  }

  kxsim::SimDriver sim_;
  std::unique_ptr<kxsim::SimRouting> routing_;
  std::string path_;
  void* lib_ = nullptr;
  kxroco_ra_Session* session_ = nullptr;
  Api ra_;
};

}  // namespace ratest
