// A proxy test over the baseband stand-in: its binding, its control reset to the state at load,
// and a device proxy whose contexts the family proxies open on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "standins/modulehal/ModuleHalControl.h"
#include "system/binding/HALResources.h"
#include "system/composition/ResourceFactory.h"
#include "system/proxies/DeviceHALProxy.h"

namespace systest {

class BasebandProxyFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    resources_ = rfvrkresources::ResourceFactory::getHALResources("libkx6906hal.so");
    sim_ = std::make_unique<kxmodsim::Control>();
    sim_->reset();
    device_ = std::make_unique<devicehal::DeviceHALProxy>(&resources_->device.table, "{}", "ai/0");
  }
  void* context(uint32_t kind, uint8_t index = 0) { return device_->getContext(kind, index); }
  // What the stand-in writes to pointer argument `arg` of `function` after each successful call.
  template <class T>
  void output(const char* function, uint32_t arg, const T& value) {
    sim_->setOutput(function, arg, &value, sizeof value);
  }

  std::shared_ptr<rfvrkresources::ResourceFactory::HALResources> resources_;
  std::unique_ptr<kxmodsim::Control> sim_;
  std::unique_ptr<devicehal::DeviceHALProxy> device_;
};

}  // namespace systest
