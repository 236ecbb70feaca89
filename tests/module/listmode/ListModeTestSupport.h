// Fixture of the list-mode tests: the simulated driver with the module's method tables and
// its list-mode model, the module's proxy over one simulated device file, the FPGA stand-in
// with the list FIFO, and the deliverable loaded by name with its listmode_ functions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "listmode.h"
#include "module/ModuleTestSupport.h"
#include "module/listmode/ListModeHALSession.h"
#include "module/fpga/FifoFpgaHw.h"
#include "module/fpga/KxFpgaApi.h"
#include "standins/driver/SimReservationListMode.h"
#include "standins/kxfpga/KxFpgaControl.h"

namespace lmtest {

// Table identifier that methods() passes to kxmodtest::methodsOf, so that only the list-mode
// entries of the simulated driver's call log are returned.
constexpr uint8_t kListMode = 0x52;
constexpr int32_t kNotPresent = -1074100464;
constexpr int32_t kEmptyList = -1074097818;

// The function names are held in one X-macro list that KXMODTEST_EXPORTS applies to each entry, so
// a new listmode_ function becomes a member of Exports by being added to this list.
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
  KXMODTEST_EXPORTS(LMTEST_ALL)
};

using kxmodtest::codeOf;
using kxmodtest::fieldAt;

class ListModeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    kxfpgasim::reset();
    ASSERT_NO_FATAL_FAILURE(kxmodtest::openSimulatedDevice(sim_, path_, proxy_));
    kxfpgasim::addFifo("list mode.gen.fifo 0");
    ASSERT_EQ(KxFpgaDll_Open("/bitfiles/module.kxbit", nullptr, "", 0, &fpga_), 0);
    ASSERT_EQ(KxFpgaDll_FindFifoPrivate(fpga_, "list mode.gen.fifo 0", 0, &fifo_), 0);
  }

  // The session is destroyed before anything else. The library is closed only if loadLibrary ran,
  // because lib_ stays null otherwise.
  void TearDown() override {
    session_.reset();
    if (lib_ != nullptr) dlclose(lib_);
  }

  std::shared_ptr<vrkhal::iInterfaceProxy_listmode> face() { return proxy_; }
  // Each call makes a new FIFO object over the same fpga_ and fifo_ handles, so every session gets
  // a FIFO of its own that reads the same list FIFO.
  std::unique_ptr<kxisl::Fifo<unsigned long>> fifo() {
    return std::make_unique<kxisl::FifoFpgaHw<unsigned long>>(fpga_, fifo_);
  }

  // A session with list mode (the logs start empty afterwards).
  listmodehal::ListModeHALSession* makeSession() {
    // Both logs are cleared after the session is built, so that calls made while the session is
    // constructed do not show up in methods() or received().
    session_ = std::make_unique<listmodehal::ListModeHALSession>(face(), fifo());
    sim_.clearCalls();
    kxfpgasim::clearCalls();
    return session_.get();
  }

  void loadLibrary() { kxmodtest::loadDeliverable(lib_, x_); }

  std::vector<uint8_t> methods() const { return kxmodtest::methodsOf(sim_, kListMode); }
  std::vector<uint64_t> received() const { return kxfpgasim::received(fpga_, fifo_); }

  kxsim::SimDriver sim_;
  // Declared after sim_ because members are built in declaration order, and the model needs the
  // driver to exist when it is constructed.
  kxsim::SimListMode model_{sim_};
  std::string path_;
  std::shared_ptr<vrkhal::tInterfaceProxy_kx7402k> proxy_;
  uint32_t fpga_ = 0;
  uint32_t fifo_ = 0;
  std::unique_ptr<listmodehal::ListModeHALSession> session_;
  void* lib_ = nullptr;
  Exports x_;
};

}  // namespace lmtest
