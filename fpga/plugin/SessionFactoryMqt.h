// Turns a device and a bitfile into a working session of the module: the device's shared
// proxy and FPGA object, its attribute handler, the module's bitfile and the configurer that
// downloads it.
#pragma once

#include <cstdint>
#include <memory>

#include "fpga/discovery/DeviceManager.h"
#include "fpga/discovery/QPxiLibrary.h"
#include "fpga/session/SessionFactory.h"

namespace atomiczelhal {

class SessionFactoryMqt : public kxzel::ISessionFactory {
 public:
  using DeviceManager = kxzel::IDeviceManager<vrkhal::tInterfaceProxy_atomiczelddkmqt>;

  // Neither is owned: both belong to the plug-in and outlive the factory.
  SessionFactoryMqt(DeviceManager* deviceManager, kxzel::QPxiLibrary* library)
      : deviceManager_(deviceManager), library_(library) {}
  SessionFactoryMqt(const SessionFactoryMqt&) = delete;
  SessionFactoryMqt& operator=(const SessionFactoryMqt&) = delete;

  // A user session with the bitfile's peer-to-peer endpoints, attached (and downloaded);
  // a failure releases what was built and leaves the device's shared objects for the next open.
  kxzel::user::Session* openSession(const std::shared_ptr<kxzel::DeviceInfo>& device, const char* bitfileText,
                                    const char* signature, uint32_t attribute) override;
  kxzel::IFpgaSessionTraditional* openTraditionalSession(
      const std::shared_ptr<kxzel::DeviceInfo>& device) override;

 private:
  DeviceManager* deviceManager_;
  kxzel::QPxiLibrary* library_;
};

}  // namespace atomiczelhal
