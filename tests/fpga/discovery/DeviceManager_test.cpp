// The PXI device manager over the simulated driver and the query-library stand-in: tokens,
// default names and address words, the map update, bad devices, and the proxy and FPGA object
// each device shares between its sessions.
#include "fpga/discovery/DeviceManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fpga/discovery/DiscoverySupport.h"
#include "platform/error/Exception.h"

namespace {

using kxfpgatest::discoveryCodeOf;
using kxfpgatest::SimFpgaProperties;

constexpr uint32_t kNone = 0xFFFFFFFFu;

// The query library as the plug-in binds it; `available` false binds nothing.
std::unique_ptr<kxzel::QPxiLibrary> bindLibrary(bool available) {
  kxerr_Status status = kxerr::freshStatus();
  if (!available) status.code = -52005;
  auto library = std::make_unique<kxzel::QPxiLibrary>(status);
  kxerr::releaseStatus(status);
  return library;
}

std::unique_ptr<kxzel::PxiDeviceManager> makeManager(kxzel::QPxiLibrary* library) {
  auto manager = std::make_unique<kxzel::PxiDeviceManager>(kxzel::kFpgaInterfaceClass);
  manager->setPxiFields(&atomiczelhal::PciModelNameIdentifierCodegen::instance(), library);
  return manager;
}

kxzel::DeviceInfoList devicesOf(kxzel::PxiDeviceManager& manager, uint64_t* generation = nullptr) {
  kxzel::DeviceInfoList list;
  uint64_t g = 0;
  manager.getDevices(list, g);
  if (generation != nullptr) *generation = g;
  return list;
}

TEST(DeviceManagerTokens, TokensNamesAndAddressWords) {
  const std::string pci = ";PCISlotPath=0000:00:1c.0/0000:03:00.0";
  struct Case {
    const char* what;
    bool library;
    uint32_t chassis;  // kNone twice: not known to the library at all
    uint32_t slot;
    uint32_t subsystem;
    uint32_t bus, device, function;
    const char* failingEntry;  // a query-library call programmed to fail
    bool failOnce;             // else every call (a session refused every time)
    std::string token;
    std::string name;
    uint32_t addressWord;
  };
  const Case cases[] = {
      {"placed", true, 1, 2, 0x7A37, 3, 0, 0, nullptr, false, "Model=KX PXIe-7402;Chassis=1;Slot=2",
       "PXI1Slot2", 0x1003FF00},
      {"other model", true, 12, 17, 0x7AA5, 0x21, 5, 2, nullptr, false,
       "Model=KX PXIe-7436;Chassis=12;Slot=17", "PXI12Slot17", 0x1021FA02},
      {"unknown ids", true, 1, 3, 0x1234, 3, 0, 0, nullptr, false, "Model=Unknown device;Chassis=1;Slot=3",
       "PXI1Slot3", 0x1003FF00},
      {"no library", false, 1, 2, 0x7A37, 3, 0, 0, nullptr, false, "Model=KX PXIe-7402" + pci, "",
       0x1003FF00},
      {"unknown to the library", true, kNone, kNone, 0x7A00, 3, 0, 0, nullptr, false,
       "Model=KX PXIe-7419" + pci, "", 0x1003FF00},
      {"chassis unknown", true, kNone, 2, 0x7A37, 3, 0, 0, nullptr, false, "Model=KX PXIe-7402" + pci, "",
       0x1003FF00},
      {"slot unknown", true, 1, kNone, 0x7A37, 3, 0, 0, nullptr, false, "Model=KX PXIe-7402" + pci, "",
       0x1003FF00},
      {"session refused", true, 1, 2, 0x7A37, 3, 0, 0, "kxqpxi_openPXISession", false,
       "Model=KX PXIe-7402" + pci, "", 0x1003FF00},
      {"attribute fails", true, 1, 2, 0x7A37, 3, 0, 0, "kxqpxi_getU32Attribute", true,
       "Model=KX PXIe-7402" + pci, "", 0x1003FF00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kxsim::SimDriver sim;
    ASSERT_TRUE(kxsim::interposerReached());
    kxqpxisim::reset();
    SimFpgaProperties p;
    p.subsystemId = c.subsystem;
    p.bus = c.bus;
    p.device = c.device;
    p.function = c.function;
    const std::string path = kxfpgatest::addFpgaDevice(sim, "dev0", p);
    if (c.chassis != kNone || c.slot != kNone)
      kxqpxisim::addDevice(c.bus, c.device, c.function, c.chassis, c.slot);
    if (c.failingEntry != nullptr)
      kxqpxisim::kit().program(c.failingEntry, -1074, c.failOnce ? 1 : kxstandin::kEveryCall);
    auto library = bindLibrary(c.library);
    auto manager = makeManager(library.get());
    manager->refresh();
    const kxzel::DeviceInfoList list = devicesOf(*manager);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->persistentToken, c.token);
    EXPECT_EQ(list[0]->defaultName, c.name);
    EXPECT_EQ(list[0]->addressWord, c.addressWord);
    EXPECT_EQ(list[0]->interfacePath, path);
    EXPECT_STREQ(list[0]->interfaceClass, "varn_atomiczelddkmqt");
    manager.reset();
    library.reset();
    EXPECT_EQ(kxqpxisim::liveHandles(), 0u);
  }
}

class DeviceManagerTest : public kxfpgatest::DiscoveryFixture {
 protected:
  std::unique_ptr<kxzel::QPxiLibrary> library_ = bindLibrary(true);
  std::unique_ptr<kxzel::PxiDeviceManager> manager_ = makeManager(library_.get());
};

TEST_F(DeviceManagerTest, TwoDevicesOnePlacedOneNot) {
  SimFpgaProperties second;
  second.bus = 4;
  second.slotPath = "0000:00:1d.0/0000:04:00.0";
  const std::string a = kxfpgatest::addFpgaDevice(sim_, "dev0");
  const std::string b = kxfpgatest::addFpgaDevice(sim_, "dev1", second);
  kxqpxisim::addDevice(3, 0, 0, 1, 2);
  manager_->refresh();
  const kxzel::DeviceInfoList list = devicesOf(*manager_);
  ASSERT_EQ(list.size(), 2u);
  // In interface-path order.
  EXPECT_EQ(list[0]->interfacePath, a);
  EXPECT_EQ(list[0]->persistentToken, "Model=KX PXIe-7402;Chassis=1;Slot=2");
  EXPECT_EQ(list[0]->defaultName, "PXI1Slot2");
  EXPECT_EQ(list[1]->interfacePath, b);
  EXPECT_EQ(list[1]->persistentToken, "Model=KX PXIe-7402;PCISlotPath=0000:00:1d.0/0000:04:00.0");
  EXPECT_EQ(list[1]->defaultName, "");
  EXPECT_EQ(list[1]->addressWord, 0x1004FF00u);
  // One session serves the whole enumeration.
  EXPECT_EQ(kxqpxisim::openCount(), 1u);
}

TEST_F(DeviceManagerTest, BadDevicesAreLeftOutAndTheOthersStay) {
  kxfpgatest::addFpgaDevice(sim_, "dev0");
  kxfpgatest::addFpgaDevice(sim_, "dev1");
  kxfpgatest::addFpgaDevice(sim_, "dev2");
  kxfpgatest::addFpgaDevice(sim_, "dev3");
  const std::string good = kxfpgatest::addFpgaDevice(sim_, "dev4");
  // Missing, too long, a PCI slot path missing for an unplaced device, no interface path.
  ASSERT_EQ(::unlink(sim_.hostPath("/proc/driver/kx/dev0/busProperties/pciSubsystemID").c_str()), 0);
  const uint64_t tooLong = 3;
  sim_.setBusProperty("dev1", "pciBusNumber", tooLong);
  ASSERT_EQ(::unlink(sim_.hostPath("/proc/driver/kx/dev2/busProperties/pciSlotPath").c_str()), 0);
  std::filesystem::path entry;
  for (const auto& e :
       std::filesystem::directory_iterator(sim_.hostPath("/proc/driver/kx/dev3/deviceInterfaces"))) {
    entry = e.path() / "interfacePath";
  }
  ASSERT_EQ(::unlink(entry.c_str()), 0);
  manager_->refresh();
  const kxzel::DeviceInfoList list = devicesOf(*manager_);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->interfacePath, good);
}

TEST_F(DeviceManagerTest, OpenDeviceSharesOneProxyAndOneFpga) {
  const std::string path = kxfpgatest::addFpgaDevice(sim_, "dev0");
  manager_->refresh();
  auto first = manager_->openDevice(path);
  auto second = manager_->openDevice(path);
  EXPECT_EQ(first.first, second.first);
  EXPECT_EQ(first.second, second.second);

  // The proxy alone kept: the next open keeps it and builds a new FPGA object.
  std::weak_ptr<kxzel::user::Fpga> oldFpga = first.second;
  auto proxyOnly = manager_->openInterfaceProxy(path);
  first = {};
  second = {};
  EXPECT_TRUE(oldFpga.expired());
  auto third = manager_->openDevice(path);
  EXPECT_EQ(third.first, proxyOnly);

  // A proxy the driver reports unusable is replaced, and so is the FPGA object.
  model_.setFlag(0);
  auto fourth = manager_->openDevice(path);
  EXPECT_NE(fourth.first, third.first);
  EXPECT_NE(fourth.second, third.second);
  model_.setFlag(1);

  // Once every holder let go, the next open builds both anew.
  std::weak_ptr<kxzel::AutoOpenCloseInterfaceProxy<vrkhal::tInterfaceProxy_atomiczelddkmqt>> oldProxy =
      fourth.first;
  oldFpga = fourth.second;
  proxyOnly.reset();
  third = {};
  fourth = {};
  EXPECT_TRUE(oldProxy.expired());
  EXPECT_TRUE(oldFpga.expired());
  auto fifth = manager_->openDevice(path);
  EXPECT_NE(fifth.first, nullptr);
  EXPECT_NE(fifth.second, nullptr);
}

TEST_F(DeviceManagerTest, ARemovedDeviceIsErasedAndCannotBeOpened) {
  const std::string path = kxfpgatest::addFpgaDevice(sim_, "dev0");
  manager_->refresh();
  auto held = manager_->openDevice(path);
  std::filesystem::remove_all(sim_.hostPath("/proc/driver/kx/dev0"));
  manager_->refresh();
  EXPECT_TRUE(devicesOf(*manager_).empty());
  EXPECT_EQ(discoveryCodeOf([&] { manager_->openDevice(path); }), -52006);
  EXPECT_EQ(discoveryCodeOf([&] { manager_->openInterfaceProxy("/dev/kx/never"); }), -52006);
  // What was handed out lives on with its holder.
  nKXAPALS100::tStatus status;
  EXPECT_EQ(held.first->attribute_readFlag(status), 1u);
  EXPECT_FALSE(status.isFatal());
}

TEST_F(DeviceManagerTest, ATokenThatChangesOnTheSamePathStartsAfresh) {
  const std::string path = kxfpgatest::addFpgaDevice(sim_, "dev0");
  manager_->refresh();
  uint64_t generation = 0;
  EXPECT_EQ(devicesOf(*manager_, &generation)[0]->defaultName, "");
  EXPECT_FALSE(manager_->hasChanged(generation));
  auto held = manager_->openDevice(path);

  // The library now places the device and reports the old session invalid.
  kxqpxisim::addDevice(3, 0, 0, 1, 2);
  kxqpxisim::invalidateSessions();
  EXPECT_TRUE(manager_->hasChanged(generation));
  const kxzel::DeviceInfoList list = devicesOf(*manager_, &generation);  // updates the map itself
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->persistentToken, "Model=KX PXIe-7402;Chassis=1;Slot=2");
  EXPECT_FALSE(manager_->hasChanged(generation));
  // The entry was replaced: its weak references start empty.
  auto reopened = manager_->openDevice(path);
  EXPECT_NE(reopened.first, held.first);
  EXPECT_NE(reopened.second, held.second);
}

TEST_F(DeviceManagerTest, GenerationsAndListeners) {
  struct Recorder : kxzel::IChangeNotificationHandler {
    explicit Recorder(std::vector<int>& log, int id) : log(log), id(id) {}
    void notify() override { log.push_back(id); }
    std::vector<int>& log;
    int id;
  };
  // Without the library, only map updates move the generation (with it, a missing or invalid
  // query session makes every getDevices update the map).
  auto library = bindLibrary(false);
  manager_ = makeManager(library.get());
  std::vector<int> log;
  Recorder a(log, 1);
  Recorder b(log, 2);
  manager_->addChangeListener(&a);
  manager_->addChangeListener(nullptr);
  manager_->addChangeListener(&b);
  manager_->addChangeListener(&a);

  // No device at all: the map stays empty, the generation still moves.
  uint64_t before = 0;
  EXPECT_TRUE(devicesOf(*manager_, &before).empty());
  manager_->refresh();
  EXPECT_TRUE(manager_->hasChanged(before));
  uint64_t after = 0;
  EXPECT_TRUE(devicesOf(*manager_, &after).empty());
  EXPECT_EQ(after, before + 1);
  EXPECT_EQ(log, (std::vector<int>{1, 2, 1}));

  manager_->removeChangeListener(&a);
  log.clear();
  manager_->refresh();
  EXPECT_EQ(log, (std::vector<int>{2}));
}

TEST_F(DeviceManagerTest, WithoutTheLibraryOnlyTheGenerationCounts) {
  auto library = bindLibrary(false);
  auto manager = makeManager(library.get());
  kxfpgatest::addFpgaDevice(sim_, "dev0");
  manager->refresh();
  uint64_t generation = 0;
  devicesOf(*manager, &generation);
  kxqpxisim::invalidateSessions();
  EXPECT_FALSE(manager->hasChanged(generation));
  EXPECT_EQ(kxqpxisim::openCount(), 0u);
}

}  // namespace
