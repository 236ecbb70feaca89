// Fixture of the list-mode tests: the simulated driver with the module's method tables and
// its list-mode model, the module's proxy over one simulated device file, the FPGA stand-in
// with the list FIFO, and the deliverable loaded by name with its listmode_ functions.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "listmode.h"
#include "module/listmode/ListModeHALSession.h"
#include "module/sessions/FifoFpgaHw.h"
#include "module/sessions/KxFpgaApi.h"
#include "platform/driver/InterfaceProxy_kx7402k.h"
#include "platform/error/Exception.h"
#include "standins/driver/SimDriver.h"
#include "standins/driver/SimDriverTables.h"
#include "standins/driver/SimReservationListMode.h"
#include "standins/kxfpga/KxFpgaControl.h"

namespace lmtest {

constexpr uint8_t kListMode = 0x52;
constexpr int32_t kNotPresent = -1074100464;
constexpr int32_t kEmptyList = -1074097818;

struct Exports {
#define LMTEST_ALL(X)                                                                                       \
  X(listmode_open) X(listmode_close) X(listmode_initiate) X(listmode_abort) X(listmode_readStepInProgress)  \
  X(listmode_readIterationInProgress) X(listmode_readListIsDone) X(listmode_readIsFifoUnderflow)            \
  X(listmode_readDeviceStatus) X(listmode_getTraits) X(listmode_createConfigurationList)                    \
  X(listmode_startCommitSnooping) X(listmode_generateListEvent) X(listmode_waitForListTrigger)              \
  X(listmode_readyForListTrigger) X(listmode_setListStepUnderCompile) X(listmode_stopCommitSnooping)        \
  X(listmode_deployList) X(listmode_commit) X(listmode_deployListSettings)                                  \
  X(listmode_deleteConfigurationList) X(listmode_debugGetConfigurationList)                                 \
  X(listmode_debugSetConfigurationList) X(listmode_deployCompositeListModeScheme) X(listmode_sendMessage)   \
  X(listmode_sendExternalDeviceListCompileControlMessage)
#define LMTEST_FN(name) decltype(&::name) name = nullptr;
  LMTEST_ALL(LMTEST_FN)
#undef LMTEST_FN

  bool load(void* lib) {
    bool all = true;
#define LMTEST_SYM(name)                                         \
  name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name)); \
  all = all && name != nullptr;
    LMTEST_ALL(LMTEST_SYM)
#undef LMTEST_SYM
    return all;
  }
};

// The code of what `body` throws, 0 when it returns; `detail` receives the JSON detail.
template <class Body>
int32_t codeOf(Body&& body, std::string* detail = nullptr) {
  try {
    body();
    return 0;
  } catch (const kxerr::Exception& e) {
    if (detail != nullptr) *detail = e.what();
    return e.status.code;
  }
}

class ListModeFixture : public ::testing::Test {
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
    kxfpgasim::addFifo("list mode.gen.fifo 0");
    ASSERT_EQ(KxFpgaDll_Open("/bitfiles/module.kxbit", nullptr, "", 0, &fpga_), 0);
    ASSERT_EQ(KxFpgaDll_FindFifoPrivate(fpga_, "list mode.gen.fifo 0", 0, &fifo_), 0);
  }

  void TearDown() override {
    session_.reset();
    if (lib_ != nullptr) dlclose(lib_);
  }

  std::shared_ptr<vrkhal::iInterfaceProxy_listmode> face() { return proxy_; }
  std::unique_ptr<kxisl::Fifo<unsigned long>> fifo() {
    return std::make_unique<kxisl::FifoFpgaHw<unsigned long>>(fpga_, fifo_);
  }

  // A session with list mode (the logs start empty afterwards).
  listmodehal::ListModeHALSession* makeSession() {
    session_ = std::make_unique<listmodehal::ListModeHALSession>(face(), fifo());
    sim_.clearCalls();
    kxfpgasim::clearCalls();
    return session_.get();
  }

  void loadLibrary() {
    lib_ = dlopen("libkx7402hal.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << dlerror();
    ASSERT_TRUE(x_.load(lib_));
  }

  std::vector<uint8_t> methods() const {
    std::vector<uint8_t> out;
    for (auto& c : sim_.calls())
      if (c.interfaceId == kListMode) out.push_back(c.method);
    return out;
  }
  std::vector<uint64_t> received() const { return kxfpgasim::received(fpga_, fifo_); }

  kxsim::SimDriver sim_;
  kxsim::SimListMode model_{sim_};
  std::string path_;
  std::shared_ptr<vrkhal::tInterfaceProxy_kx7402k> proxy_;
  uint32_t fpga_ = 0;
  uint32_t fifo_ = 0;
  std::unique_ptr<listmodehal::ListModeHALSession> session_;
  void* lib_ = nullptr;
  Exports x_;
};

template <class T>
T fieldAt(const std::vector<uint8_t>& block, size_t offset) {
  T v{};
  if (offset + sizeof(T) <= block.size()) std::memcpy(&v, block.data() + offset, sizeof(T));
  return v;
}

}  // namespace lmtest
