// Fixture of the RF platform tests: the simulated driver with the module's method tables and
// its RF platform model on one device file, a typical module's part list, and the session
// opened on that file (or the deliverable loaded by name).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "module/ModuleTestSupport.h"
#include "module/rfplat/t7402RFPlatSession.h"
#include "platform/driver/StandaloneInterfaceProxies.h"
#include "rfplat.h"
#include "standins/driver/SimRfPlatform.h"

namespace rfptest {

constexpr uint8_t kRfPlatform = 0x42;

using kxmodtest::codeOf;
using kxmodtest::fieldAt;

// The device file's path as a JSON string body (its backslashes escaped).
inline std::string jsonEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

inline kxsim::SimRfPart part(uint64_t pid, uint8_t index, uint8_t hasFlash, uint64_t parentPid,
                             uint8_t parentIndex, uint64_t serial = 0, uint32_t prefix = 0) {
  kxsim::SimRfPart p;
  p.pid = pid;
  p.index = index;
  p.hasFlash = hasFlash;
  p.parentPid = parentPid;
  p.parentIndex = parentIndex;
  p.serialNumber = serial;
  p.serialPrefix = prefix;
  return p;
}

// The module (with flash), an RF part with two switch accessories as "rf0" (flash), and a
// plain RF part "rf1" without flash.
inline std::vector<kxsim::SimRfPart> typicalModule() {
  return {
      part(0x7A37, 0, 1, 0x7A37, 0, 0x1A2B), part(0x7A5D, 0, 1, 0x7A37, 0, 0x1A, 0x52460000u),
      part(0x7A53, 0, 0, 0x7A5D, 0),         part(0x7A53, 1, 0, 0x7A5D, 0),
      part(0x7A52, 1, 0, 0x7A37, 0),
  };
}

class RFPlatFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kxsim::interposerReached());
    kxsim::registerDriverTables();
    path_ = sim_.addSimulatedInterface("dev0", "rfplat", "0");
    model_.setParts(typicalModule());
  }

  void TearDown() override {
    session_.reset();
    if (lib_ != nullptr) dlclose(lib_);
  }

  // A module session on the device file; the call log starts empty afterwards.
  kx7402hal::t7402RFPlatSession& open() {
    session_.reset(rfplat::createInstance(path_.c_str(), nullptr));
    sim_.clearCalls();
    return static_cast<kx7402hal::t7402RFPlatSession&>(*session_);
  }

  void* loadLibrary() {
    lib_ = kxmodtest::openDeliverable();
    EXPECT_NE(lib_, nullptr) << dlerror();
    return lib_;
  }

  template <class F>
  F symbol(const char* name) {
    void* s = dlsym(lib_, name);
    EXPECT_NE(s, nullptr) << name;
    return reinterpret_cast<F>(s);
  }

  // The methods of interface 0x42 the driver saw, in order.
  std::vector<uint8_t> methods() const { return kxmodtest::methodsOf(sim_, kRfPlatform); }
  size_t countOf(uint8_t method) const {
    size_t n = 0;
    for (uint8_t m : methods()) n += m == method;
    return n;
  }

  kxsim::SimDriver sim_;
  kxsim::SimRfPlatform model_{sim_};
  std::string path_;
  std::unique_ptr<rfplat::RFPlatInterface> session_;
  void* lib_ = nullptr;
};

}  // namespace rfptest
