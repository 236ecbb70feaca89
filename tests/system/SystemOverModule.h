// The system HAL loaded into the global scope over the real LO/IF module HAL on the simulated
// driver, with the baseband stand-in: its exports looked up by name, a descriptor naming the
// baseband module, and the system device a test opened, closed in the tear-down.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "module/device/DeviceTestSupport.h"
#include "standins/modulehal/ModuleHalControl.h"
#include "system/SystemExports.h"

namespace systest {

class SystemOverModule : public devtest::DeviceFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DeviceFixture::SetUp());
    system_ = dlopen("libkx6917hal.so", RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(system_, nullptr) << dlerror();
    baseband_ = std::make_unique<kxmodsim::Control>("libkx6906hal.so", true);
    baseband_->reset();
  }
  void TearDown() override {
    if (systemDevice_ != nullptr) fn<decltype(&device_close)>("device_close")(systemDevice_);
    DeviceFixture::TearDown();
  }
  template <class F>
  F fn(const char* name) {
    return exported<F>(system_, name);
  }
  std::string systemDescriptor() const {
    devtest::Members m = members();
    m["bb"] = "{\"resourceName\":\"BB1\"}";
    return devtest::toJson(m);
  }

  void* system_ = nullptr;
  void* systemDevice_ = nullptr;
  std::unique_ptr<kxmodsim::Control> baseband_;
};

}  // namespace systest
