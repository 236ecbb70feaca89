// The shared families of the system HAL over the real LO/IF module HAL on the simulated
// driver, with the baseband stand-in; and the symbol binding of the two deliverables loaded
// into one global scope.
#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "dataaccess.h"
#include "module/device/DeviceTestSupport.h"
#include "reservation.h"
#include "rfplat.h"
#include "settingsHal.h"
#include "standins/modulehal/ModuleHalControl.h"
#include "system/SystemOverModule.h"
#include "varnLo.h"

namespace {

class SystemFamiliesOverModule : public systest::SystemOverModule {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SystemOverModule::SetUp());
    rfPlatform_->setModuleRevision(2, 1);
  }
  void* systemContext(uint32_t kind) {
    void* c = nullptr;
    EXPECT_EQ(fn<decltype(&device_getContext)>("device_getContext")(systemDevice_, kind, 0, &c), 0);
    return c;
  }
};

// The module's older serial-number function reaches the module's own newer one, which asks
// the driver; in the global scope the system HAL defines the same name over its own sessions.
TEST_F(SystemFamiliesOverModule, ModuleCallsBindWithinTheModule) {
  auto open = reinterpret_cast<decltype(&rfplat_open)>(dlsym(lib_, "rfplat_open"));
  auto serial = reinterpret_cast<decltype(&rfplat_getSerialNumber)>(dlsym(lib_, "rfplat_getSerialNumber"));
  auto close = reinterpret_cast<decltype(&rfplat_close)>(dlsym(lib_, "rfplat_close"));
  ASSERT_TRUE(open && serial && close);
  ASSERT_NE(reinterpret_cast<void*>(serial), dlsym(system_, "rfplat_getSerialNumber"));
  void* handle = nullptr;
  ASSERT_EQ(open(path_.c_str(), nullptr, &handle), 0);
  const size_t before = sim_.calls().size();
  char text[64] = {};
  EXPECT_EQ(serial(handle, nullptr, text, sizeof text), 0);
  const auto calls = sim_.calls();
  ASSERT_GT(calls.size(), before);
  EXPECT_EQ(calls.back().interfaceId, 0x42);
  EXPECT_STRNE(text, "");
  close(handle);
}

// One pass over every shared family the system HAL serves.
TEST_F(SystemFamiliesOverModule, EndToEnd) {
  reservation_->addPolicy(21, "/rf0/lo");
  baseband_->addPolicy("/rf0/lo", 11, nullptr, 0);
  ASSERT_EQ(fn<decltype(&device_open)>("device_open")(systemDescriptor().c_str(), "ai/0", &systemDevice_), 0);

  // Reservation: both modules, then a conflict on the LO/IF module that loses nothing.
  void* reservation = nullptr;
  ASSERT_EQ(fn<decltype(&reservation_open)>("reservation_open")(systemDescriptor().c_str(), systemContext(28),
                                                                 &reservation),
            0);
  uint32_t policy = 0;
  ASSERT_EQ(fn<decltype(&reservation_findReservationPolicyID)>("reservation_findReservationPolicyID")(
                reservation, "/rf0/lo", 7, &policy),
            0);
  auto reserve = fn<decltype(&reservation_reserve)>("reservation_reserve");
  auto release = fn<decltype(&reservation_release)>("reservation_release");
  uint32_t dirty = 0;
  uint64_t errorInfo = 0;
  ASSERT_EQ(reserve(reservation, 1, &policy, &dirty, &errorInfo), 0);
  EXPECT_EQ(reservation_->holder(21), reservation_->currentClient());
  EXPECT_EQ(baseband_->held(), std::vector<uint32_t>{11});
  ASSERT_EQ(release(reservation, 1, &policy), 0);
  reservation_->setHolder(21, 0x99);
  EXPECT_EQ(reserve(reservation, 1, &policy, &dirty, &errorInfo), -52031);
  EXPECT_EQ(errorInfo, (uint64_t{0x99} << 32) | policy);
  EXPECT_TRUE(baseband_->held().empty());

  // RF platform: the LO/IF module's serial number, temperatures by component.
  void* rfplat = nullptr;
  ASSERT_EQ(fn<decltype(&rfplat_open)>("rfplat_open")(systemDescriptor().c_str(), nullptr, &rfplat), 0);
  char serial[64] = {};
  EXPECT_EQ(fn<decltype(&rfplat_getSerialNumber)>("rfplat_getSerialNumber")(rfplat, nullptr, serial, 64), 0);
  EXPECT_STRNE(serial, "");
  auto flash = fn<decltype(&rfplat_getFlashDevices)>("rfplat_getFlashDevices");
  int32_t count = 0;
  ASSERT_EQ(flash(rfplat, nullptr, &count, 0), 0);
  std::vector<std::vector<char>> names(count, std::vector<char>(64));
  std::vector<char*> list;
  for (auto& n : names) list.push_back(n.data());
  ASSERT_EQ(flash(rfplat, list.data(), &count, 64), 0);
  EXPECT_STREQ(list.at(0), "if");
  fn<decltype(&rfplat_close)>("rfplat_close")(rfplat);

  // Data access: the flash accessor "if" lists the module's partitions.
  void* da = nullptr;
  kxerr_Status status{0, 0, nullptr, nullptr};
  fn<decltype(&da_open)>("da_open")(systemDescriptor().c_str(), systemContext(32), &da, &status);
  ASSERT_EQ(status.code, 0);
  uint64_t accessors = 0;
  fn<decltype(&da_getAccessors)>("da_getAccessors")(da, nullptr, &accessors, &status);
  ASSERT_EQ(status.code, 0);
  bool flashSeen = false;
  for (uint64_t i = 0; i < accessors; ++i) {
    int32_t type = -1;
    char name[64];
    uint64_t size = sizeof name;
    fn<decltype(&da_getAccessorDescriptor)>("da_getAccessorDescriptor")(da, i, &type, name, &size, &status);
    if (type == 0 && strcmp(name, "if") == 0) {
      flashSeen = true;
      uint64_t partitions = 0;
      fn<decltype(&da_getPartitionList)>("da_getPartitionList")(da, i, nullptr, &partitions, &status);
    }
  }
  EXPECT_TRUE(flashSeen);
  EXPECT_EQ(status.code, 0);

  // Settings and the LO block: the LO/IF module's sessions.
  void* settings = nullptr;
  fn<decltype(&settingsHal_open)>("settingsHal_open")(systemDescriptor().c_str(), systemContext(30), &settings,
                                                       &status);
  ASSERT_EQ(status.code, 0);
  ASSERT_NE(settings, nullptr);
  void* lo = fn<decltype(&varnLo_open)>("varnLo_open")(systemDescriptor().c_str(), systemContext(31), &status);
  ASSERT_EQ(status.code, 0);
  ASSERT_NE(lo, nullptr);
  const size_t before = sim_.calls().size();
  fn<decltype(&varnLo_deploy)>("varnLo_deploy")(lo, 0, &status);
  EXPECT_EQ(status.code, 0);
  EXPECT_GT(sim_.calls().size(), before);
}

}  // namespace
