// The device family of a loaded HAL library: opens the library's device on construction,
// hands out its per-kind contexts, closes it on destruction.
#pragma once

#include <cstdint>

#include "system/binding/BindingTables.h"

namespace devicehal {

class DeviceHALInterface {
 public:
  virtual ~DeviceHALInterface() = default;
  // The context the library hands out for the kind; what a family open takes.
  virtual void* getContext(uint32_t kind, uint8_t index) = 0;
};

class DeviceHALProxy final : public DeviceHALInterface {
 public:
  // device_open(descriptor, subsystemInstance); throws what the open reports.
  DeviceHALProxy(devicehaldynlib::DeviceHALInterface* table, const char* descriptor,
                 const char* subsystemInstance);
  ~DeviceHALProxy() override;
  DeviceHALProxy(const DeviceHALProxy&) = delete;
  DeviceHALProxy& operator=(const DeviceHALProxy&) = delete;

  void* getContext(uint32_t kind, uint8_t index) override;

 private:
  devicehaldynlib::DeviceHALInterface* bindingTable_;
  void* sessionHandle_ = nullptr;
};

// The device of a factory that loads nothing: every context is 0.
class DeviceHALNull final : public DeviceHALInterface {
 public:
  void* getContext(uint32_t, uint8_t) override { return nullptr; }
};

}  // namespace devicehal
