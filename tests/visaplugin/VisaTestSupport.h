// The VISA host's view for the plug-in tests: libkx7402hal loaded by name with its Ppi
// entry points, over the simulated driver with its interface-0x85 model, and devices of the
// plug-in's interface class with their PCI location and identity.
#pragma once

#include <memory>
#include <string>

#include "module/ModuleTestSupport.h"
#include "standins/driver/SimVisaPxi.h"
#include "visapxiplugin.h"

#define KXVISATEST_EXPORTS(X)         \
  X(PpiInitializePlugin)              \
  X(PpiFinalizePlugin)                \
  X(PpiGetDeviceIDs)                  \
  X(PpiOpen)                          \
  X(PpiClose)                         \
  X(PpiGetSpaceInfo)                  \
  X(PpiGetDeviceAttribute)            \
  X(PpiBlockRead)                     \
  X(PpiBlockWrite)                    \
  X(PpiMapMemory)                     \
  X(PpiUnmapMemory)                   \
  X(PpiEnableInterrupts)              \
  X(PpiWaitInterrupt)                 \
  X(PpiDisableAndAbortWaitInterrupt)  \
  X(PpiTerminateIO)

namespace kxvisatest {

struct PpiExports {
  KXMODTEST_EXPORTS(KXVISATEST_EXPORTS)
};

// Host codes as the host reads them.
constexpr int32_t code(uint32_t bits) { return static_cast<int32_t>(bits); }

struct Identity {
  uint32_t subsystemVendor = 0x1A2B;
  uint32_t subsystemId = 0x7402;
  uint32_t vendor = 0x10EE;
  uint32_t deviceId = 0x9031;
  std::string manufacturer = "Quorvex";
  std::string model = "KX-7402";
};

class VisaFixture : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kxsim::interposerReached());
    kxsim::registerDriverTables();
    model = std::make_unique<kxsim::SimVisaPxi>(sim);
    kxmodtest::loadDeliverable(lib, ppi);
  }
  void TearDown() override {
    if (ppi.PpiFinalizePlugin == nullptr) return;
    for (int i = 0; i < 100 && ppi.PpiFinalizePlugin() == 0; ++i) {
    }
  }

  // A device of the plug-in's class at that PCI location; returns its device file's path.
  std::string addDevice(const std::string& dev, uint32_t bus, uint32_t device, uint32_t function,
                        const Identity& id = Identity()) {
    const std::string path = sim.addSimulatedInterface(dev, "varn_kx7402k", "0");
    sim.setBusProperty(dev, "pciBusNumber", bus);
    sim.setBusProperty(dev, "pciDeviceNumber", device);
    sim.setBusProperty(dev, "pciFunctionNumber", function);
    sim.setBusProperty(dev, "pciSubsystemVendorID", id.subsystemVendor);
    sim.setBusProperty(dev, "pciSubsystemID", id.subsystemId);
    sim.setBusProperty(dev, "pciVendorID", id.vendor);
    sim.setBusProperty(dev, "pciDeviceID", id.deviceId);
    sim.setDeviceProperty(dev, "manufacturerName", id.manufacturer.c_str(), id.manufacturer.size() + 1);
    sim.setDeviceProperty(dev, "modelName", id.model.c_str(), id.model.size() + 1);
    return path;
  }

  // Methods of interface 0x85 the driver saw on one device file, in order.
  std::vector<uint8_t> methodsOn(const std::string& path) const {
    std::vector<uint8_t> out;
    for (const auto& c : sim.calls())
      if (c.interfaceId == 0x85 && c.devicePath == path) out.push_back(c.method);
    return out;
  }

  void* open(uint32_t bus, uint32_t device, uint32_t function) {
    void* session = nullptr;
    EXPECT_EQ(ppi.PpiOpen(0, bus, device, function, &session), 0);
    return session;
  }

  // A one-byte read that shows the session still answers.
  int32_t probe(void* session) {
    uint8_t byte = 0;
    return ppi.PpiBlockRead(session, 0, 0, 0, 0, 0, &byte, 1, 0);
  }

  kxsim::SimDriver sim;
  std::unique_ptr<kxsim::SimVisaPxi> model;
  void* lib = nullptr;
  PpiExports ppi;
};

}  // namespace kxvisatest
