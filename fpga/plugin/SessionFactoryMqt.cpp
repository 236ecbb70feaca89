/*
 * Builds sessions for one device from the plug-in's device manager and library, neither of which
 * the factory owns. openSession opens the device by interface path and puts every helper on the
 * proxy from that open: an attribute handler, an ioctl accessor, a configurer and a target-class
 * checker. It also parses the bitfile text and hands all of these, with the other half of the open
 * result, to a SessionWithP2P. openTraditionalSession opens only the proxy and pairs it with a
 * flash manager. Both refuse a null device with the invalid-parameter code before the device
 * manager is reached.
 */
#include "fpga/plugin/SessionFactoryMqt.h"

#include "fpga/device/FlashManager.h"
#include "fpga/device/IoAccessor.h"
#include "fpga/device/TargetClassChecker.h"
#include "fpga/discovery/AttributeHandlers.h"
#include "fpga/plugin/BitfileMqt.h"
#include "fpga/plugin/PersonalityConfigurerMqt.h"
#include "fpga/session/FpgaSessionTraditional.h"
#include "fpga/session/SessionWithP2P.h"
#include "platform/error/Codes.h"
#include "platform/error/Exception.h"

namespace atomiczelhal {

kxzel::user::Session* SessionFactoryMqt::openSession(const std::shared_ptr<kxzel::DeviceInfo>& device,
                                                     const char* bitfileText, const char* signature,
                                                     uint32_t attribute) {
  // Checked first, so neither the device manager nor the bitfile parser ever receives a null.
  if (device == nullptr || bitfileText == nullptr) kxzel::throwError(kxapalerr_invalidParameter);
  // openDevice returns a pair: first is the proxy that every helper below shares, and second goes
  // straight to the session unchanged.
  const DeviceManager::OpenDevice opened = deviceManager_->openDevice(device->interfacePath);
  const DeviceManager::OpenProxy& proxy = opened.first;
  std::shared_ptr<kxzel::IAttributeHandler> attributes =
      kxzel::makeAttributeHandler(*device, proxy, library_);
  auto ioAccessor = std::make_shared<kxzel::user::IoAccessorIoctl>(proxy);
  auto bitfile = std::make_shared<BitfileMqt>(bitfileText);
  // The configurer receives the bitfile by reference. The same shared bitfile object is also
  // handed to the session below.
  auto configurer = std::make_shared<PersonalityConfigurerMqt>(proxy, *bitfile, attribute);
  auto checker = std::make_shared<kxzel::TargetClassCheckerDefault>(attributes);
  // Returned as a raw pointer that the caller then owns. FpgaSession::open wraps it in a
  // unique_ptr at once.
  return new kxzel::user::SessionWithP2P(opened.second, proxy, std::move(configurer), std::move(checker),
                                         std::move(attributes), std::move(ioAccessor), std::move(bitfile),
                                         signature, attribute);
}

kxzel::IFpgaSessionTraditional* SessionFactoryMqt::openTraditionalSession(
    const std::shared_ptr<kxzel::DeviceInfo>& device) {
  if (device == nullptr) kxzel::throwError(kxapalerr_invalidParameter);
  // Only the proxy: a traditional session never attaches a bitfile to the FPGA object.
  const DeviceManager::OpenProxy proxy = deviceManager_->openDevice(device->interfacePath).first;
  std::shared_ptr<kxzel::IAttributeHandler> attributes =
      kxzel::makeAttributeHandler(*device, proxy, library_);
  auto flash = std::make_shared<kxzel::FlashManager>(proxy);
  // The factory passes itself as the session's factory, along with the device and the freshly
  // built helpers.
  return kxzel::FpgaSessionTraditional::create(device, this, std::move(attributes), std::move(flash));
}

}  // namespace atomiczelhal
