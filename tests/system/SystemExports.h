// The system HAL loaded by name as an instrument driver loads it, its exports looked up by
// name, and the stand-ins of both module HALs it loads, reached through their control functions.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "device.h"
#include "families/dataaccess/DataAccessHALInterface.h"
#include "listmode.h"
#include "standins/modulehal/ModuleHalControl.h"

namespace systest {

// The export `name` of `lib`; a missing one fails the test.
template <class F>
F exported(void* lib, const char* name) {
  F f = reinterpret_cast<F>(dlsym(lib, name));
  EXPECT_NE(f, nullptr) << name;
  return f;
}

// A configuration list created on `list` (its ticket in *ticket), scheme 1 deployed and commit
// snooping started, through the exports of `lib`.
inline void startSchemeOneList(void* lib, void* list, uint32_t* ticket) {
  ASSERT_EQ(exported<decltype(&listmode_createConfigurationList)>(lib, "listmode_createConfigurationList")(
                list, ticket),
            0);
  const int32_t scheme = 1;
  ASSERT_EQ(exported<decltype(&listmode_deployCompositeListModeScheme)>(
                lib, "listmode_deployCompositeListModeScheme")(list, &scheme),
            0);
  ASSERT_EQ(
      exported<decltype(&listmode_startCommitSnooping)>(lib, "listmode_startCommitSnooping")(list, *ticket),
      0);
}

struct SystemExports {
  decltype(&::device_open) device_open = nullptr;
  decltype(&::device_getContext) device_getContext = nullptr;
  decltype(&::device_close) device_close = nullptr;
  void* lib = nullptr;

  void load(int mode = RTLD_NOW | RTLD_LOCAL) {
    lib = dlopen("libkx6917hal.so", mode);
    ASSERT_NE(lib, nullptr) << dlerror();
    device_open = reinterpret_cast<decltype(device_open)>(dlsym(lib, "device_open"));
    device_getContext = reinterpret_cast<decltype(device_getContext)>(dlsym(lib, "device_getContext"));
    device_close = reinterpret_cast<decltype(device_close)>(dlsym(lib, "device_close"));
    ASSERT_TRUE(device_open && device_getContext && device_close);
  }
};

// The system HAL and both module stand-ins, loaded and reset: the stand-ins are loaded first
// by the names the product uses, so the product's loads find the same copies.
class StandinSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(x_.load());
    baseband_ = std::make_unique<kxmodsim::Control>("libkx6906hal.so", true);
    loIf_ = std::make_unique<kxmodsim::Control>("libkx7402hal.so", true);
    baseband_->reset();
    loIf_->reset();
  }
  void TearDown() override {
    for (void* device : open_) x_.device_close(device);
  }

  // The baseband stand-in, like the module, wants a resource text in its family opens.
  static std::string descriptor(const std::string& uid, const std::string& more = "") {
    return "{\"sessionUID\":\"" + uid + "\",\"bb\":{\"resourceName\":\"BB1\"}" +
           (more.empty() ? "" : "," + more) + "}";
  }
  int32_t open(const std::string& json, const char* instance, void** device) {
    const int32_t code = x_.device_open(json.c_str(), instance, device);
    if (code == 0) open_.push_back(*device);
    return code;
  }
  void close(void* device) {
    x_.device_close(device);
    for (auto it = open_.begin(); it != open_.end(); ++it)
      if (*it == device) {
        open_.erase(it);
        break;
      }
  }
  uint32_t handlesOpen() const { return baseband_->openHandles(nullptr) + loIf_->openHandles(nullptr); }
  template <class F>
  F fn(const char* name) {
    return exported<F>(x_.lib, name);
  }

  SystemExports x_;
  std::unique_ptr<kxmodsim::Control> baseband_;
  std::unique_ptr<kxmodsim::Control> loIf_;
  std::vector<void*> open_;
};

// A system over the stand-ins with the exported functions of some families (`f_`, an
// Exports table with load()) looked up by name, and one device opened on demand.
template <class Exports>
class ExportedFamilies : public StandinSystem {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StandinSystem::SetUp());
    ASSERT_NO_FATAL_FAILURE(f_.load(x_.lib));
  }
  void openDevice(const std::string& more = "") {
    json_ = descriptor("u1", more);
    ASSERT_EQ(open(json_, "ai/0", &device_), 0);
  }
  template <class Open>
  void* familyHandle(Open open) {
    void* handle = nullptr;
    EXPECT_EQ(open(json_.c_str(), device_, &handle), 0);
    EXPECT_NE(handle, nullptr);
    return handle;
  }
  // The one journalled call of `function`.
  kxmodsim_Call only(const char* function) {
    auto calls = baseband_->callsNamed(function);
    EXPECT_EQ(calls.size(), 1u) << function;
    return calls.empty() ? kxmodsim_Call{} : calls[0];
  }

  Exports f_;
  std::string json_;
  void* device_ = nullptr;
};

}  // namespace systest
