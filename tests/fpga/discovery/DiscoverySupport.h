// What the device-discovery suites share: FPGA devices in the simulated driver's tree with every
// property the discovery and the attribute handlers read, stored as the driver stores them
// (texts with their NUL), and a fixture with the simulated driver and the query library.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "fpga/discovery/DeviceManager.h"
#include "platform/error/Exception.h"
#include "standins/driver/SimDriver.h"
#include "standins/driver/SimDriverTables.h"
#include "standins/driver/SimFpgaDevice.h"
#include "standins/qpxi/QPxiControl.h"

namespace kxfpgatest {

struct SimFpgaProperties {
  uint32_t bus = 3;
  uint32_t device = 0;
  uint32_t function = 0;
  uint32_t vendorId = 0x1E5B;
  uint32_t deviceId = 0xC4C4;
  uint32_t subsystemId = 0x7A37;
  std::string slotPath = "0000:00:1c.0/0000:03:00.0";
  std::string serialNumber = "01A2B3C4";
  std::string productName = "KX PXIe-7402";
  std::string targetClass = "PXIe-KX7402";
  std::string hardwareRevision = "B";  // empty: not published
  uint32_t numberOfSlots = 1;
  uint32_t busType = 0x20706369;  // PCI
  int32_t numaNode = 0;
};

// Publishes a text property with its NUL, as the driver does.
inline void setTextProperty(kxsim::SimDriver& sim, const std::string& dev, const char* name,
                            const std::string& text, bool bus = false) {
  if (bus) {
    sim.setBusProperty(dev, name, text.c_str(), text.size() + 1);
  } else {
    sim.setDeviceProperty(dev, name, text.c_str(), text.size() + 1);
  }
}

// The properties of "<dev>" that discovery and the attribute handlers read.
inline void publishFpgaProperties(kxsim::SimDriver& sim, const std::string& dev,
                                  const SimFpgaProperties& p = SimFpgaProperties()) {
  sim.setBusProperty(dev, "pciBusNumber", p.bus);
  sim.setBusProperty(dev, "pciDeviceNumber", p.device);
  sim.setBusProperty(dev, "pciFunctionNumber", p.function);
  sim.setBusProperty(dev, "pciVendorID", p.vendorId);
  sim.setBusProperty(dev, "pciDeviceID", p.deviceId);
  sim.setBusProperty(dev, "pciSubsystemID", p.subsystemId);
  sim.setBusProperty(dev, "busType", p.busType);
  sim.setBusProperty(dev, "numaNode", p.numaNode);
  setTextProperty(sim, dev, "pciSlotPath", p.slotPath, true);
  setTextProperty(sim, dev, "serialNumber", p.serialNumber);
  setTextProperty(sim, dev, "zelProductName", p.productName);
  setTextProperty(sim, dev, "zelFpgaTargetClass", p.targetClass);
  if (!p.hardwareRevision.empty()) setTextProperty(sim, dev, "zelHardwareRevision", p.hardwareRevision);
  sim.setDeviceProperty(dev, "zelNumberOfSlots", p.numberOfSlots);
}

// An FPGA device "<dev>" with one interface of the FPGA class; returns its interface path.
inline std::string addFpgaDevice(kxsim::SimDriver& sim, const std::string& dev,
                                 const SimFpgaProperties& p = SimFpgaProperties()) {
  const std::string path =
      sim.addSimulatedInterface(dev, "varn_atomiczelddkmqt", "0", kxsim::kSimFpgaDeviceFileSize);
  publishFpgaProperties(sim, dev, p);
  return path;
}

class DiscoveryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kxsim::interposerReached());
    kxsim::registerDriverTables();
    kxqpxisim::reset();
  }
  void TearDown() override { kxqpxisim::reset(); }

  kxsim::SimDriver sim_;
  kxsim::SimFpgaDevice model_{sim_};
};

// The query library bound with `code` (0: bound; -52005: bound to nothing) and the PXI device
// manager of the FPGA class over it, refreshed.
inline void startPxiManager(int32_t code, std::unique_ptr<kxzel::QPxiLibrary>& library,
                            std::unique_ptr<kxzel::PxiDeviceManager>& manager) {
  kxerr_Status bound = kxerr::freshStatus();
  bound.code = code;
  library = std::make_unique<kxzel::QPxiLibrary>(bound);
  kxerr::releaseStatus(bound);
  manager = std::make_unique<kxzel::PxiDeviceManager>(kxzel::kFpgaInterfaceClass);
  manager->setPxiFields(&atomiczelhal::PciModelNameIdentifierCodegen::instance(), library.get());
  manager->refresh();
}

// The manager's one device.
inline void onlyDevice(kxzel::PxiDeviceManager& manager, std::shared_ptr<kxzel::DeviceInfo>& device) {
  kxzel::DeviceInfoList devices;
  uint64_t generation = 0;
  manager.getDevices(devices, generation);
  ASSERT_EQ(devices.size(), 1u);
  device = devices[0];
}

// The code of the kxerr::Exception a call throws; 0 when it returns.
template <class F>
int32_t discoveryCodeOf(F&& call) {
  try {
    call();
  } catch (const kxerr::ExceptionBase& error) {
    return error.status.code;
  }
  return 0;
}

}  // namespace kxfpgatest
