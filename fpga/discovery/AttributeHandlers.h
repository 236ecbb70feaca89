// The handlers that answer a device's numbered attributes, from the driver's published
// properties, the PCI configuration, the PXI query library and the driver's own attribute calls,
// and the composite that asks them in turn.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fpga/device/AttributeHandler.h"
#include "fpga/discovery/DeviceInfo.h"
#include "fpga/discovery/QPxiLibrary.h"
#include "platform/base/Sync.h"
#include "platform/driver/DeviceInterfaceIterator.h"
#include "platform/driver/InterfaceProxy_atomiczelddkmqt.h"

namespace kxzel {

// Asks its handlers in order; the first that answers wins.
class AttributeHandlerComposite : public IAttributeHandler {
 public:
  void add(std::unique_ptr<IAttributeHandler> handler) { handlers_.push_back(std::move(handler)); }
  uint32_t getU32Attribute(uint32_t id, bool* handled) override;
  void getStringAttribute(uint32_t id, char* buffer, uint32_t size, int32_t* length, bool* handled) override;
  void setU32Attribute(uint32_t id, uint32_t value, bool* handled) override;
  void setStringAttribute(uint32_t id, const char* value, bool* handled) override;

 private:
  std::vector<std::unique_ptr<IAttributeHandler>> handlers_;
};

// Handlers that answer from fixed values only answer reads.
class AttributeHandlerReadOnly : public IAttributeHandler {
 public:
  void setU32Attribute(uint32_t, uint32_t, bool* handled) override { *handled = false; }
  void setStringAttribute(uint32_t, const char*, bool* handled) override { *handled = false; }
};

// The driver's published properties of the iterator's current match.
class AttributeHandlerDevice : public AttributeHandlerReadOnly {
 public:
  explicit AttributeHandlerDevice(vrkhal::nKXAPAL000::tDeviceInterfaceIterator& match);
  uint32_t getU32Attribute(uint32_t id, bool* handled) override;
  void getStringAttribute(uint32_t id, char* buffer, uint32_t size, int32_t* length, bool* handled) override;

 private:
  std::string serialNumber_;
  uint32_t numberOfSlots_ = 0;
  uint32_t busType_ = 0;
  std::string productName_;
  std::string targetClass_;
  int32_t numaNode_ = -1;
  std::string hardwareRevision_;
};

class AttributeHandlerPci : public AttributeHandlerReadOnly {
 public:
  explicit AttributeHandlerPci(vrkhal::nKXAPAL000::tDeviceInterfaceIterator& match);
  uint32_t getU32Attribute(uint32_t id, bool* handled) override;
  void getStringAttribute(uint32_t id, char* buffer, uint32_t size, int32_t* length, bool* handled) override;

 private:
  uint32_t subsystemId_ = 0;
  uint32_t vendorId_ = 0;
  uint32_t busNumber_ = 0;
  uint32_t deviceNumber_ = 0;
  uint32_t functionNumber_ = 0;
};

// Chassis and slot through the query library; one query at a time, on a session kept while
// the library reports it valid.
class AttributeHandlerPxi : public AttributeHandlerReadOnly {
 public:
  AttributeHandlerPxi(QPxiLibrary* library, vrkhal::nKXAPAL000::tDeviceInterfaceIterator& match);
  ~AttributeHandlerPxi() override;
  uint32_t getU32Attribute(uint32_t id, bool* handled) override;
  void getStringAttribute(uint32_t id, char* buffer, uint32_t size, int32_t* length, bool* handled) override;

 private:
  kxqpxi::Device locate();

  QPxiLibrary* library_;
  std::unique_ptr<kxqpxi::Session> session_;
  uint32_t busNumber_ = 0;
  uint32_t deviceNumber_ = 0;
  uint32_t functionNumber_ = 0;
  kxapal::Mutex mutex_;
};

class AttributeHandlerNoBrq : public AttributeHandlerReadOnly {
 public:
  uint32_t getU32Attribute(uint32_t id, bool* handled) override;
  void getStringAttribute(uint32_t, char*, uint32_t, int32_t*, bool* handled) override { *handled = false; }
};

// The legacy numbering; texts built from the composite it belongs to.
class AttributeHandlerTraditionalZel : public IAttributeHandler {
 public:
  explicit AttributeHandlerTraditionalZel(IAttributeHandler& composite) : composite_(composite) {}
  AttributeHandlerTraditionalZel(const AttributeHandlerTraditionalZel&) = delete;
  AttributeHandlerTraditionalZel& operator=(const AttributeHandlerTraditionalZel&) = delete;
  uint32_t getU32Attribute(uint32_t id, bool* handled) override;
  void getStringAttribute(uint32_t id, char* buffer, uint32_t size, int32_t* length, bool* handled) override;
  void setU32Attribute(uint32_t id, uint32_t value, bool* handled) override;
  void setStringAttribute(uint32_t id, const char* value, bool* handled) override;

 private:
  IAttributeHandler& composite_;
  bool flag16_ = false;
};

// The device number (1), owner code (84) and attribute 48 live in the driver.
class AttributeHandlerInterfaceProxy : public IAttributeHandler {
 public:
  explicit AttributeHandlerInterfaceProxy(
      std::shared_ptr<vrkhal::iInterfaceProxy_atomiczelddk_attribute> proxy)
      : proxy_(std::move(proxy)) {}
  uint32_t getU32Attribute(uint32_t id, bool* handled) override;
  void getStringAttribute(uint32_t, char*, uint32_t, int32_t*, bool* handled) override { *handled = false; }
  void setU32Attribute(uint32_t id, uint32_t value, bool* handled) override;
  void setStringAttribute(uint32_t, const char*, bool* handled) override { *handled = false; }

 private:
  std::shared_ptr<vrkhal::iInterfaceProxy_atomiczelddk_attribute> proxy_;
};

// The composite of the six handlers for the device whose interface path `device` names
// (-63036 when no interface of its class has that path).
std::shared_ptr<IAttributeHandler> makeAttributeHandler(
    const DeviceInfo& device, std::shared_ptr<vrkhal::iInterfaceProxy_atomiczelddk_attribute> proxy,
    QPxiLibrary* library);

// Device attribute codes of this layer.
constexpr int32_t kAttributeNotFound = -63196;
constexpr int32_t kAttributeValueRefused = -63197;
constexpr int32_t kDeviceGone = -63036;

}  // namespace kxzel
