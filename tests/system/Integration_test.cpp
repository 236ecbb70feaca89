// The system HAL over the real LO/IF module HAL on the simulated driver, with the baseband
// stand-in: open, contexts, close, the system HAL loaded with global symbols as a driver
// would load it.
#include <dlfcn.h>

#include "families/dataaccess/DataAccessHALInterface.h"
#include "module/device/DeviceTestSupport.h"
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

}  // namespace
