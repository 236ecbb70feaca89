// Fixture of the RF configuration tests: the simulated driver with the module's method
// tables, the module's proxy over one simulated device file, the FPGA stand-in, and the
// deliverable loaded by name with its RFConfigV1_ functions looked up.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "RFConfigV1.h"
#include "module/sessions/IRQContextFpgaHw.h"
#include "module/sessions/KxFpgaApi.h"
#include "module/sessions/RFConfigSession.h"
#include "platform/driver/InterfaceProxy_kx7402k.h"
#include "standins/driver/SimDriver.h"
#include "standins/driver/SimDriverTables.h"
#include "standins/kxfpga/KxFpgaControl.h"

namespace rftest {

constexpr uint8_t kRF = 0x57;

// The exported functions, looked up by name in the loaded deliverable.
struct Exports {
#define RFTEST_FN(name) decltype(&::name) name = nullptr;
// clang-format off
#define RFTEST_ALL(X)                                                                              \
  X(RFConfigV1_open) X(RFConfigV1_close) X(RFConfigV1_sendMessage) X(RFConfigV1_setSwitches)     \
  X(RFConfigV1_setReservableSwitches) X(RFConfigV1_setFilters) X(RFConfigV1_setGains)            \
  X(RFConfigV1_setMixerConfiguration) X(RFConfigV1_setCommonModeDACs)                            \
  X(RFConfigV1_setCommonModeAuxSetting) X(RFConfigV1_setCalSynthConfiguration)                   \
  X(RFConfigV1_setSettlingAfterIO) X(RFConfigV1_setSettlingAfterLock) X(RFConfigV1_isSettled)    \
  X(RFConfigV1_waitUntilSettled) X(RFConfigV1_checkStatus) X(RFConfigV1_checkStatusWithContext) \
  X(RFConfigV1_setPowerProtectionConfiguration) X(RFConfigV1_readPowerMeterValue)                \
  X(RFConfigV1_getSamples)
  // clang-format on
  RFTEST_ALL(RFTEST_FN)
#undef RFTEST_FN

  bool load(void* lib) {
    bool all = true;
#define RFTEST_SYM(name)                                         \
  name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name)); \
  all = all && name != nullptr;
    RFTEST_ALL(RFTEST_SYM)
#undef RFTEST_SYM
    return all;
  }
};

class RFConfigFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kxsim::interposerReached());
    kxsim::registerDriverTables();
    kxfpgasim::reset();
    path_ = sim_.addSimulatedInterface("dev0", "varn_kx7402k", "0");
    proxy_ = std::make_shared<vrkhal::tInterfaceProxy_kx7402k>();
    nKXAPALS100::tStatus status;
    proxy_->open(path_.c_str(), status);
    ASSERT_EQ(status.code, 0);
    lib_ = dlopen("libkx7402hal.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << dlerror();
    ASSERT_TRUE(rf_.load(lib_));
  }
  void TearDown() override {
    session_.reset();
    if (lib_ != nullptr) dlclose(lib_);
  }

  // A session of instance `index`, with an interrupt context of a fresh FPGA session or without.
  RFConfigV1::RFConfigBaseProxyWrapper* makeSession(uint32_t index = 0, bool withIrq = false) {
    std::unique_ptr<kxisl::IRQContext> irq;
    if (withIrq) {
      uint32_t fpga = 0;
      EXPECT_EQ(KxFpgaDll_Open("/bitfiles/module.kxbit", nullptr, "", 0, &fpga), 0);
      nKXAPALS100::tStatus status;
      irq = std::make_unique<kxisl::IRQContextFpgaHw>(fpga, status);
      EXPECT_EQ(status.code, 0);
    }
    session_ = std::make_unique<RFConfigV1::RFConfigBaseProxyWrapper>(index, proxy_, std::move(irq));
    sim_.clearCalls();
    kxfpgasim::clearCalls();
    return session_.get();
  }
  void* handle() { return session_.get(); }

  // Calls of RF configuration methods only, in order.
  std::vector<kxsim::CallRecord> rfCalls() const {
    std::vector<kxsim::CallRecord> out;
    for (auto& c : sim_.calls())
      if (c.interfaceId == kRF) out.push_back(c);
    return out;
  }
  std::vector<uint8_t> methods() const {
    std::vector<uint8_t> out;
    for (auto& c : rfCalls()) out.push_back(c.method);
    return out;
  }

  kxsim::SimDriver sim_;
  std::string path_;
  std::shared_ptr<vrkhal::tInterfaceProxy_kx7402k> proxy_;
  std::unique_ptr<RFConfigV1::RFConfigBaseProxyWrapper> session_;
  void* lib_ = nullptr;
  Exports rf_;
};

// The block with the 8 bytes of each address field zeroed, for comparison with bytes typed
// from the method tables.
inline std::vector<uint8_t> withoutAddresses(std::vector<uint8_t> block,
                                             std::initializer_list<size_t> offsets) {
  for (size_t o : offsets)
    if (o + 8 <= block.size()) std::memset(block.data() + o, 0, 8);
  return block;
}

template <class T>
T fieldAt(const std::vector<uint8_t>& block, size_t offset) {
  T v{};
  if (offset + sizeof(T) <= block.size()) std::memcpy(&v, block.data() + offset, sizeof(T));
  return v;
}

}  // namespace rftest
