// The system HAL over the real LO/IF module HAL on the simulated driver, with the baseband
// stand-in: open, contexts, close, the system HAL loaded with global symbols as a driver
// would load it; and a host that forks while it holds a device and its sessions.
#include <dlfcn.h>

#include <cstdio>
#include <functional>
#include <string>

#include "LOConfigV1.h"
#include "RFConfigV1.h"
#include "families/dataaccess/DataAccessHALInterface.h"
#include "module/device/DeviceTestSupport.h"
#include "platform/base/ChildExitSupport.h"
#include "selfcal.h"
#include "standins/calibration/CalibrationControl.h"
#include "standins/kxfpga/KxFpgaControl.h"
#include "standins/modulehal/ModuleHalControl.h"
#include "system/SystemOverModule.h"

namespace {

class SystemOverModule : public systest::SystemOverModule {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(systest::SystemOverModule::SetUp());
    open_ = fn<decltype(open_)>("device_open");
    getContext_ = fn<decltype(getContext_)>("device_getContext");
    close_ = fn<decltype(close_)>("device_close");
    // The factory asks whether the daughtercard is fitted.
    rfPlatform_->setModuleRevision(2, 1);
  }

  decltype(&::device_open) open_ = nullptr;
  decltype(&::device_getContext) getContext_ = nullptr;
  decltype(&::device_close) close_ = nullptr;
};

TEST_F(SystemOverModule, OpenContextsClose) {
  const size_t descriptorsBefore = devtest::openFileDescriptors();
  baseband_->setClientID(0x1234);
  void* device = nullptr;
  ASSERT_EQ(open_(systemDescriptor().c_str(), "ai/0", &device), 0);
  // The module's reservation joined the baseband module's client.
  EXPECT_EQ(reservation_->currentClient(), 0x1234u);

  void* context = nullptr;
  ASSERT_EQ(getContext_(device, 32, 0, &context), 0);
  auto* da = static_cast<dataaccesshal::DataAccessHALInterface*>(context);
  uint64_t count = 0;
  da->getAccessors(nullptr, &count);
  EXPECT_GE(count, 3u);  // two "if" folders and the module's flash at least
  ASSERT_EQ(getContext_(device, 29, 0, &context), 0);
  EXPECT_STREQ(static_cast<const char*>(context), "ao/0");
  ASSERT_EQ(getContext_(device, 28, 0, &context), 0);
  EXPECT_NE(context, nullptr);

  close_(device);
  EXPECT_EQ(baseband_->openHandles(nullptr), 0u);
  EXPECT_EQ(devtest::openFileDescriptors(), descriptorsBefore);
  // The same UID opens again on the same libraries.
  ASSERT_EQ(open_(systemDescriptor().c_str(), "ai/0", &device), 0);
  close_(device);
  EXPECT_EQ(devtest::openFileDescriptors(), descriptorsBefore);
}

// A host that forks while it holds a device. The stand-ins' state is made before the child's
// exit check is armed and the HALs are loaded after it: at a child's exit the HALs' exit work
// runs first, then the check, while what it reads still exists.
class ForkingHost : public SystemOverModule {
 protected:
  void SetUp() override {
    // Armed after the HALs, the check would run before their exit work and see nothing.
    if (dlopen("libkx6917hal.so", RTLD_NOW | RTLD_NOLOAD) != nullptr ||
        dlopen("libkx7402hal.so", RTLD_NOW | RTLD_NOLOAD) != nullptr)
      GTEST_SKIP() << "needs a process of its own, as ctest gives it";
    // Loaded locally: it enters the global scope where the base fixture loads it, after the HALs.
    earlyBaseband_ = dlopen("libkx6906hal.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(earlyBaseband_, nullptr) << dlerror();
    auto reset = reinterpret_cast<kxmodsim_reset_fn>(dlsym(earlyBaseband_, "kxmodsim_reset"));
    ASSERT_NE(reset, nullptr);
    reset();
    kxfpgasim::reset();
    kxcalsim_reset();
    kxtest::armChildExitCheck();
    ASSERT_NO_FATAL_FAILURE(SystemOverModule::SetUp());
  }
  void TearDown() override {
    SystemOverModule::TearDown();
    if (earlyBaseband_ != nullptr) dlclose(earlyBaseband_);
  }

  void* earlyBaseband_ = nullptr;
};

// The child of a host holding a device with LO, RF and self-calibration sessions exits at once
// (nothing waits for the parent's calibration workers) and sends nothing to either module on
// its way out: its descriptors are the parent's, so a real driver would end the parent's
// sessions. The parent's sessions answer afterwards and close as usual.
TEST_F(ForkingHost, ChildExitLeavesTheParentsSessionsAlone) {
  ASSERT_EQ(open_(systemDescriptor().c_str(), "ai/0", &systemDevice_), 0);
  struct Family {
    const char* name;
    uint32_t kind;
    std::function<int32_t(void*)> answer;
    void* handle;
  };
  Family families[] = {
      {"LOConfigV1", 1,
       [&](void* h) {
         bool settled = false;
         return fn<decltype(&LOConfigV1_isSettled)>("LOConfigV1_isSettled")(h, 0, &settled);
       },
       nullptr},
      {"RFConfigV1", 8,
       [&](void* h) {
         bool settled = false;
         return fn<decltype(&RFConfigV1_isSettled)>("RFConfigV1_isSettled")(h, 0, &settled);
       },
       nullptr},
      // Runs on the module's calibration workers.
      {"selfcal", 24,
       [&](void* h) { return fn<decltype(&selfcal_selfCalibrate)>("selfcal_selfCalibrate")(h, "PXI_Clk"); },
       nullptr},
  };
  using Open = int32_t (*)(const char*, void*, void**);
  for (Family& f : families) {
    SCOPED_TRACE(f.name);
    void* context = nullptr;
    ASSERT_EQ(getContext_(systemDevice_, f.kind, 0, &context), 0);
    ASSERT_EQ(fn<Open>((std::string(f.name) + "_open").c_str())(systemDescriptor().c_str(), context, &f.handle), 0);
    ASSERT_EQ(f.answer(f.handle), 0);
  }

  kxtest::expectForkedChildExitsCleanly([&] {
    const size_t driverCalls = sim_.callCount();
    const int deviceFiles = sim_.descriptorsOpenOn(path_);
    const uint32_t basebandCalls = baseband_->callCount();
    const uint32_t basebandHandles = baseband_->openHandles(nullptr);
    const size_t fpgaCalls = kxfpgasim::calls().size();
    kxtest::childExitCheck() = [this, driverCalls, deviceFiles, basebandCalls, basebandHandles, fpgaCalls] {
      auto fail = [](int code, const char* what) {
        fprintf(stderr, "the child's exit %s\n", what);
        return code;
      };
      if (sim_.callCount() != driverCalls) return fail(10, "called the driver");
      if (sim_.descriptorsOpenOn(path_) != deviceFiles) return fail(11, "closed the device file");
      if (baseband_->callCount() != basebandCalls) return fail(12, "called the baseband module");
      if (baseband_->openHandles(nullptr) != basebandHandles) return fail(13, "closed baseband handles");
      if (kxfpgasim::calls().size() != fpgaCalls) return fail(14, "called the FPGA library");
      return 0;
    };
    return 0;
  });

  for (Family& f : families) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.answer(f.handle), 0);
    fn<void (*)(void*)>((std::string(f.name) + "_close").c_str())(f.handle);
  }
  close_(systemDevice_);
  systemDevice_ = nullptr;
  EXPECT_EQ(baseband_->openHandles(nullptr), 0u);
  EXPECT_EQ(sim_.descriptorsOpenOn(path_), 0);
}

}  // namespace
