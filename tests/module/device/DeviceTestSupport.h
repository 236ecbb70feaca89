// Fixture of the device-family tests: the simulated driver with the module's method tables
// and its reservation and list-mode models, the FPGA and bitfile-contents stand-ins, and
// the deliverable loaded by name with the functions the tests call looked up.
#pragma once

#include <dirent.h>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dataaccess.h"
#include "device.h"
#include "listmode.h"
#include "module/ModuleTestSupport.h"
#include "reservation.h"
#include "standins/bitfilecontents/BitfileContentsControl.h"
#include "standins/driver/SimReservationListMode.h"
#include "standins/driver/SimRfPlatform.h"
#include "standins/kxfpga/KxFpgaControl.h"

namespace devtest {

constexpr uint8_t kRFPlat = 0x42;
constexpr uint8_t kRF = 0x57;
constexpr uint8_t kLO = 0x56;
constexpr uint8_t kListMode = 0x52;
constexpr uint8_t kReservation = 0x55;
constexpr uint8_t kRFOpen = 15;
constexpr uint8_t kLOOpen = 17;
constexpr uint8_t kSetParticipants = 3;
constexpr uint8_t kGetTraits = 0;
constexpr uint8_t kRegisterClient = 10;
constexpr uint8_t kRegisterExistingClient = 15;
constexpr uint8_t kGetClientID = 4;

constexpr uint64_t kModulePid = 0x7A37;
constexpr uint64_t kRFPartPid = 0x7A5D;
constexpr int32_t kFpgaResourceNotFound = -1074100464;

// The exported functions, looked up by name in the loaded deliverable.
struct Exports {
// clang-format off
#define DEVTEST_ALL(X)                                                                          \
  X(device_open) X(device_getContext) X(device_close) X(listmode_open) X(listmode_initiate)     \
  X(reservation_open) X(reservation_getReservationClientID) X(da_open) X(da_getAccessors)        \
  X(da_getAccessorDescriptor) X(da_getPartitionPath)
  // clang-format on
  KXMODTEST_EXPORTS(DEVTEST_ALL)
};

// Open file descriptors of this process (/proc is not redirected).
inline size_t openFileDescriptors() {
  size_t count = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return 0;
  while (readdir(dir) != nullptr) ++count;
  closedir(dir);
  return count;
}

// Shared objects mapped into this process, by path.
inline std::set<std::string> mappedLibraries() {
  std::set<std::string> out;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    const size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    if (path.find(".so") != std::string::npos || path.find(".dll") != std::string::npos) out.insert(path);
  }
  return out;
}

// A descriptor's members as raw JSON values, written in key order.
using Members = std::map<std::string, std::string>;

// A JSON string of the text (device file paths hold backslashes).
inline std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  return out + "\"";
}

inline std::string toJson(const Members& members) {
  std::string out = "{";
  for (const auto& [key, value] : members) {
    if (out.size() > 1) out += ",";
    out += quoted(key) + ":" + value;
  }
  return out + "}";
}

class DeviceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kxsim::interposerReached());
    kxsim::registerDriverTables();
    kxfpgasim::reset();
    kxbfcsim::reset();
    path_ = sim_.addSimulatedInterface("dev0", "varn_kx7402k", "0");
    reservation_ = std::make_unique<kxsim::SimReservation>(sim_);
    listMode_ = std::make_unique<kxsim::SimListMode>(sim_);
    listMode_->setTraits(0x1234, 1);
    // The module with one RF part; both have flash.
    rfPlatform_ = std::make_unique<kxsim::SimRfPlatform>(sim_);
    rfPlatform_->setParts({{kModulePid, 0, 1, kModulePid, 0, 0x1234, 0, 0, 0},
                           {kRFPartPid, 0, 1, kModulePid, 0, 0xABCDE, 0, 0, 0}});
    ASSERT_NO_FATAL_FAILURE(kxmodtest::loadDeliverable(lib_, x_));
  }
  void TearDown() override {
    for (void* device : devices_) x_.device_close(device);
    if (lib_ != nullptr) dlclose(lib_);
  }

  // A complete descriptor of the simulated module, opened from a bitfile path.
  Members members() const {
    return {{"resourceName", quoted("KX1")},
            {"deviceInterfacePath", quoted(path_)},
            {"bitfilePath", quoted("/bitfiles/module.kxbit")},
            {"sessionUID", quoted("uid-1")},
            {"sessionClientName", quoted("client")},
            {"bitfileName", quoted("module.kxbit")}};
  }

  // Opens and remembers the device for the tear-down; nullptr on failure.
  void* open(const std::string& instance, const Members& m, int32_t* code = nullptr) {
    void* device = nullptr;
    const int32_t result = x_.device_open(toJson(m).c_str(), instance.c_str(), &device);
    if (code != nullptr) {
      *code = result;
    } else {
      EXPECT_EQ(result, 0);
    }
    if (device != nullptr) devices_.push_back(device);
    return device;
  }
  void* open(const std::string& instance = "ai/0") { return open(instance, members()); }
  void close(void* device) {
    x_.device_close(device);
    for (auto it = devices_.begin(); it != devices_.end(); ++it)
      if (*it == device) {
        devices_.erase(it);
        break;
      }
  }

  // The context, or nullptr with the failing code in *code.
  void* context(void* device, uint32_t kind, uint8_t index = 0, int32_t* code = nullptr) {
    void* out = nullptr;
    const int32_t result = x_.device_getContext(device, kind, index, &out);
    if (code != nullptr) {
      *code = result;
    } else {
      EXPECT_EQ(result, 0) << "kind " << kind;
    }
    return out;
  }

  std::vector<std::pair<uint8_t, uint8_t>> driverMethods() const {
    std::vector<std::pair<uint8_t, uint8_t>> out;
    for (const auto& c : sim_.calls()) out.emplace_back(c.interfaceId, c.method);
    return out;
  }
  // The first uint32 of the input block of the first call of that method.
  uint32_t firstArgument(uint8_t interfaceId, uint8_t method) const {
    for (const auto& c : sim_.calls()) {
      if (c.interfaceId != interfaceId || c.method != method || c.input.size() < 4) continue;
      uint32_t value = 0;
      memcpy(&value, c.input.data(), 4);
      return value;
    }
    ADD_FAILURE() << "no call of " << int(interfaceId) << "/" << int(method);
    return 0xFFFFFFFFu;
  }

  kxsim::SimDriver sim_;
  std::string path_;
  std::unique_ptr<kxsim::SimReservation> reservation_;
  std::unique_ptr<kxsim::SimListMode> listMode_;
  std::unique_ptr<kxsim::SimRfPlatform> rfPlatform_;
  void* lib_ = nullptr;
  Exports x_;
  std::vector<void*> devices_;
};

}  // namespace devtest
