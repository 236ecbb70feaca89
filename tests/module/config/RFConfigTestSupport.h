// Fixture of the RF configuration tests: the simulated driver with the module's method
// tables, the module's proxy over one simulated device file, the FPGA stand-in, and the
// deliverable loaded by name with its RFConfigV1_ functions looked up.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "RFConfigV1.h"
#include "module/ModuleTestSupport.h"
#include "module/fpga/IRQContextFpgaHw.h"
#include "module/fpga/KxFpgaApi.h"
#include "module/config/RFConfigSession.h"
#include "standins/kxfpga/KxFpgaControl.h"

namespace rftest {

constexpr uint8_t kRF = 0x57;

// The exported functions, looked up by name in the loaded deliverable.
struct Exports {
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
  KXMODTEST_EXPORTS(RFTEST_ALL)
};

class RFConfigFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    kxfpgasim::reset();
    ASSERT_NO_FATAL_FAILURE(kxmodtest::openSimulatedDevice(sim_, path_, proxy_));
    ASSERT_NO_FATAL_FAILURE(kxmodtest::loadDeliverable(lib_, rf_));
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
  std::vector<kxsim::CallRecord> rfCalls() const { return kxmodtest::callsOf(sim_, kRF); }
  std::vector<uint8_t> methods() const { return kxmodtest::methodsOf(sim_, kRF); }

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

using kxmodtest::fieldAt;

}  // namespace rftest
