// The simulated module of the demo, built with the simulated driver's C++ test API.
#include "kxdemo_module.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "standins/driver/SimDriver.h"
#include "standins/driver/SimDriverTables.h"
#include "standins/driver/SimReservationListMode.h"
#include "standins/driver/SimRfPlatform.h"
#include "standins/kxfpga/KxFpgaControl.h"

namespace {

constexpr uint64_t kModulePid = 0x7A37;
constexpr uint64_t kRFPartPid = 0x7A5D;
constexpr uint32_t kPolicyID = 100;

// Owns the driver and the models built on it. Members are destroyed in reverse order, so the
// models go before the driver they were given.
struct Module {
  kxsim::SimDriver driver;
  std::string path;
  std::unique_ptr<kxsim::SimRfPlatform> rfPlatform;
  std::unique_ptr<kxsim::SimReservation> reservation;
  std::unique_ptr<kxsim::SimListMode> listMode;
};

// Empty until kxdemo_setUpModule and again after kxdemo_tearDownModule. The other exported
// functions use it unchecked, so they may only be called in between.
std::unique_ptr<Module> gModule;

}  // namespace

extern "C" const char* kxdemo_setUpModule(void) {
  // Checked first, so no tables or module are created when the simulated driver is absent.
  if (!kxsim::interposerReached()) {
    fprintf(stderr, "the simulated driver is not reached; refusing to touch the real system\n");
    return nullptr;
  }
  kxsim::registerDriverTables();
  gModule = std::make_unique<Module>();
  Module& m = *gModule;
  // Kept in the Module so that the c_str returned below stays valid until teardown.
  m.path = m.driver.addSimulatedInterface("dev0", "varn_kx7402k", "0");

  // The module and its first RF part, both with flash; serial number 0x1A2B3C4D.
  m.rfPlatform = std::make_unique<kxsim::SimRfPlatform>(m.driver);
  m.rfPlatform->setParts({{kModulePid, 0, 1, kModulePid, 0, 0x1A2B3C4D, 0, 0, 0},
                          {kRFPartPid, 0, 1, kModulePid, 0, 0x00C0FFEE, 0, 0, 0}});
  m.rfPlatform->setSensor(4, 4520, 100);       // "fpga": 45.2 degrees
  m.rfPlatform->setSensor(18, 3200000, 1000);  // "rf0", converted by the module
  m.rfPlatform->setPartition(kModulePid, 0, 1, {'c', 'a', 'l', '-', 'd', 'a', 't', 'a'}, 3);

  m.reservation = std::make_unique<kxsim::SimReservation>(m.driver);
  m.reservation->addPolicy(kPolicyID, "{\"policy\":\"rf0/lo\"}");
  m.listMode = std::make_unique<kxsim::SimListMode>(m.driver);
  return m.path.c_str();
}

extern "C" uint32_t kxdemo_policyID(void) { return kPolicyID; }

extern "C" void kxdemo_fitDaughtercard(void) { gModule->rfPlatform->setModuleRevision(2, 1); }

extern "C" void kxdemo_enableListMode(void) {
  // The bitfile's list FIFO of the acquisition side, and the engine's traits.
  kxfpgasim::addFifo("list mode.acq.fifo 0");
  gModule->listMode->setTraits(0x1234, 1);
}

extern "C" void kxdemo_addPolicy(uint32_t policyID, const char* descriptor) {
  gModule->reservation->addPolicy(policyID, descriptor);
}

extern "C" uint32_t kxdemo_driverCalls(uint8_t interfaceId) {
  uint32_t count = 0;
  // Scans every call the driver has recorded since setup; callers take differences of two counts
  // to see one step's calls.
  for (const auto& call : gModule->driver.calls())
    if (call.interfaceId == interfaceId) ++count;
  return count;
}

// Destroys the models and the driver; the path returned by setup is invalid afterwards.
extern "C" void kxdemo_tearDownModule(void) { gModule.reset(); }
