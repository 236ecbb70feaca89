/*
 * Answers a device's numbered attributes through a chain of handlers. makeAttributeHandler walks
 * the interfaces of the device's class to the one with the wanted path. Each handler constructor
 * reads what it needs from that iterator position once. The composite asks its handlers in the
 * order they were added and stops at the first that sets *handled. The device and PCI handlers
 * answer from values cached at construction. The PXI handler queries the library on each call
 * under its mutex. The traditional handler builds texts by asking the composite again, and the
 * interface-proxy handler calls the driver every time.
 */
#include "fpga/discovery/AttributeHandlers.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "fpga/bitfile/OwnerCodes.h"
#include "fpga/device/ThrowStatus.h"
#include "platform/base/ZelText.h"
#include "platform/error/Exception.h"

namespace kxzel {

using vrkhal::nKXAPAL000::tDeviceInterfaceIterator;

namespace {

// Returned whenever a read goes unanswered. It is also the numaNode fallback, which the int32_t
// cast turns into -1.
constexpr uint32_t kUnanswered = 0xFFFFFFFFu;
// Thrown by locate when the query library is absent or unavailable.
constexpr int32_t kQueryLibraryMissing = -52010;

enum class Group { Bus, Device };

// Sends one property read to the bus or the device group of the iterator's current interface.
void readProperty(tDeviceInterfaceIterator& match, Group group, const char* name, void* buffer, size_t size,
                  size_t* sizeOut, nKXAPALS100::tStatus& status) {
  if (group == Group::Bus) {
    match.getBusProperty(name, buffer, size, sizeOut, status);
  } else {
    match.getDeviceProperty(name, buffer, size, sizeOut, status);
  }
}

// A 4-byte property; failures throw.
uint32_t readU32(tDeviceInterfaceIterator& match, Group group, const char* name) {
  uint32_t value = 0;
  nKXAPALS100::tStatus status;
  // The size out-pointer is null; exactly 4 bytes are asked for.
  readProperty(match, group, name, &value, sizeof value, nullptr, status);
  throwIfFatal(status);
  return value;
}

// A 4-byte property whose absence (or any failure) leaves `fallback`.
uint32_t readU32Or(tDeviceInterfaceIterator& match, Group group, const char* name, uint32_t fallback) {
  uint32_t value = 0;
  nKXAPALS100::tStatus status;
  readProperty(match, group, name, &value, sizeof value, nullptr, status);
  // Any fatal status yields the fallback, not only a missing property.
  return status.isFatal() ? fallback : value;
}

// A text property as the driver stores it, up to its NUL. Size 0 (also a missing property)
// throws -63196 unless `emptyAllowed`.
std::string readText(tDeviceInterfaceIterator& match, const char* name, bool emptyAllowed) {
  // The status of the sizing call is never checked; the reported size alone decides, and a missing
  // property leaves it at 0.
  size_t size = 0;
  {
    nKXAPALS100::tStatus sizing;
    match.getDeviceProperty(name, nullptr, 0, &size, sizing);
  }
  if (size == 0) {
    if (emptyAllowed) return std::string();
    throwError(kAttributeNotFound);
  }
  std::string text(size, '\0');
  nKXAPALS100::tStatus status;
  match.getDeviceProperty(name, &text[0], size, nullptr, status);
  throwIfFatal(status);
  // Cuts at the first NUL so the stored terminator is dropped. A 6-byte property holding "ABCDE"
  // and a NUL gives a 5-character string.
  text.resize(strnlen(text.c_str(), size));
  return text;
}

void copyOut(const std::string& text, char* buffer, uint32_t size, int32_t* length, bool* handled) {
  // *handled is set whatever buffer and size are. A caller's sizing call with a null buffer
  // therefore counts as answered.
  copyStringToBuffer(text.c_str(), buffer, size, length);
  *handled = true;
}

}  // namespace

// ---- composite ----

uint32_t AttributeHandlerComposite::getU32Attribute(uint32_t id, bool* handled) {
  *handled = false;
  // All handlers share one handled flag, and each handler shown writes it first. For an id that
  // several handlers know, the one added earliest wins.
  for (const auto& handler : handlers_) {
    const uint32_t value = handler->getU32Attribute(id, handled);
    if (*handled) return value;
  }
  // No handler answered, so *handled is still false.
  return kUnanswered;
}

void AttributeHandlerComposite::getStringAttribute(uint32_t id, char* buffer, uint32_t size, int32_t* length,
                                                   bool* handled) {
  *handled = false;
  for (const auto& handler : handlers_) {
    handler->getStringAttribute(id, buffer, size, length, handled);
    if (*handled) return;
  }
}

void AttributeHandlerComposite::setU32Attribute(uint32_t id, uint32_t value, bool* handled) {
  *handled = false;
  for (const auto& handler : handlers_) {
    handler->setU32Attribute(id, value, handled);
    if (*handled) return;
  }
}

void AttributeHandlerComposite::setStringAttribute(uint32_t id, const char* value, bool* handled) {
  *handled = false;
  for (const auto& handler : handlers_) {
    handler->setStringAttribute(id, value, handled);
    if (*handled) return;
  }
}

// ---- device properties ----

AttributeHandlerDevice::AttributeHandlerDevice(tDeviceInterfaceIterator& match) {
  // Missing serialNumber, zelProductName or zelFpgaTargetClass throws -63196 from readText, which
  // aborts the whole composite in makeAttributeHandler. The slot count and NUMA node fall back
  // instead of throwing.
  serialNumber_ = readText(match, "serialNumber", false);
  numberOfSlots_ = readU32Or(match, Group::Device, "zelNumberOfSlots", 0);
  const uint32_t bus = readU32(match, Group::Bus, "busType");
  // PCI maps to 1, USB to 3, and any other bus type to 0.
  busType_ = bus == 0x20706369u ? 1u : bus == 0x20757362u ? 3u : 0u;  // "pci ", "usb "
  productName_ = readText(match, "zelProductName", false);
  targetClass_ = readText(match, "zelFpgaTargetClass", false);
  // A missing numaNode gives 0xFFFFFFFF, stored as -1.
  numaNode_ = static_cast<int32_t>(readU32Or(match, Group::Bus, "numaNode", kUnanswered));
  hardwareRevision_ = readText(match, "zelHardwareRevision", true);
}

uint32_t AttributeHandlerDevice::getU32Attribute(uint32_t id, bool* handled) {
  *handled = true;
  switch (id) {
    case 4:
      // Read as strtoul reads base 16; no digits and overflow throw the standard errors.
      return static_cast<uint32_t>(std::stoull(serialNumber_, nullptr, 16));
    case 73:
      return numberOfSlots_;
    case 74:
      return busType_;
    case 91:
      return 0;
    case 92:
      // A node of -1 is returned as 0xFFFFFFFF, the same value as an unanswered read.
      return static_cast<uint32_t>(numaNode_);
    default:
      *handled = false;
      return kUnanswered;
  }
}

void AttributeHandlerDevice::getStringAttribute(uint32_t id, char* buffer, uint32_t size, int32_t* length,
                                                bool* handled) {
  *handled = false;
  // Any other id leaves *handled false, so the composite asks the next handler.
  switch (id) {
    case 0:
      return copyOut(productName_, buffer, size, length, handled);
    case 6:
      return copyOut(targetClass_, buffer, size, length, handled);
    case 18:
      return copyOut(serialNumber_, buffer, size, length, handled);
    case 19:
      return copyOut(hardwareRevision_, buffer, size, length, handled);
    default:
      return;
  }
}

// ---- PCI configuration ----

AttributeHandlerPci::AttributeHandlerPci(tDeviceInterfaceIterator& match) {
  vendorId_ = readU32(match, Group::Bus, "pciVendorID");
  readU32(match, Group::Bus, "pciDeviceID");
  subsystemId_ = readU32(match, Group::Bus, "pciSubsystemID");
  busNumber_ = readU32(match, Group::Bus, "pciBusNumber");
  deviceNumber_ = readU32(match, Group::Bus, "pciDeviceNumber");
  functionNumber_ = readU32(match, Group::Bus, "pciFunctionNumber");
}

uint32_t AttributeHandlerPci::getU32Attribute(uint32_t id, bool* handled) {
  *handled = true;
  switch (id) {
    case 2:
      return subsystemId_;
    case 3:
      return vendorId_;
    case 10:
      return busNumber_;
    case 11:
      return deviceNumber_;
    case 12:
      return functionNumber_;
    default:
      *handled = false;
      return kUnanswered;
  }
}

void AttributeHandlerPci::getStringAttribute(uint32_t id, char* buffer, uint32_t size, int32_t* length,
                                             bool* handled) {
  *handled = false;
  // Attribute 9 is answered, always with an empty text; every other id goes to the next handler.
  if (id == 9) copyOut(std::string(), buffer, size, length, handled);
}

// ---- PXI placement ----

AttributeHandlerPxi::AttributeHandlerPxi(QPxiLibrary* library, tDeviceInterfaceIterator& match)
    : library_(library) {
  // Without a usable library no session is made here; locate either makes one later or throws.
  if (library_ != nullptr && library_->isAvailable())
    session_ = std::make_unique<kxqpxi::Session>(0, library_);
  nKXAPALS100::tStatus status;
  // The mutex must be initialized before any query can lock it, and a failure aborts construction.
  mutex_.initialize(status, KXAPAL_COMPONENT);
  throwIfFatal(status);
  busNumber_ = readU32(match, Group::Bus, "pciBusNumber");
  deviceNumber_ = readU32(match, Group::Bus, "pciDeviceNumber");
  functionNumber_ = readU32(match, Group::Bus, "pciFunctionNumber");
}

// Releases the session in the destructor body, before any member destructor runs.
AttributeHandlerPxi::~AttributeHandlerPxi() { session_.reset(); }

// Called under the mutex.
kxqpxi::Device AttributeHandlerPxi::locate() {
  if (library_ == nullptr || !library_->isAvailable()) throwError(kQueryLibraryMissing);
  // Replaces the session when none exists yet or the library reports it no longer valid.
  if (!session_ || session_->getU32Attribute(kxqpxi::kSessionValid) == 0) {
    auto fresh = std::make_unique<kxqpxi::Session>(0, library_);
    session_ = std::move(fresh);
  }
  // PCI domain 0, with the bus, device and function read at construction.
  return session_->openDeviceByAddr(kxqpxi::PciAddress{0, busNumber_, deviceNumber_, functionNumber_});
}

uint32_t AttributeHandlerPxi::getU32Attribute(uint32_t id, bool* handled) {
  *handled = false;
  // Only 27 (chassis), 28 (slot) and 30 are taken; other ids go to the next handler.
  if (id != 27 && id != 28 && id != 30) return kUnanswered;
  *handled = true;
  // Serializes use and replacement of session_ across threads.
  std::lock_guard<kxapal::Mutex> lock(mutex_);
  try {
    kxqpxi::Device device = locate();
    if (id == 27) return device.getU32Attribute(kxqpxi::kDeviceChassisNumber);
    if (id == 28) return device.getU32Attribute(kxqpxi::kDeviceSlotNumber);
    return device.openContainingSlot().getU32Attribute(kxqpxi::kSlotAttribute8197);
  } catch (const kxerr::Exception&) {
    return kUnanswered;
  }
}

void AttributeHandlerPxi::getStringAttribute(uint32_t id, char* buffer, uint32_t size, int32_t* length,
                                             bool* handled) {
  *handled = false;
  if (id != 5) return;
  std::string text;
  {
    std::lock_guard<kxapal::Mutex> lock(mutex_);
    try {
      char formatted[24];
      // Chassis 2 gives "PXI2". A failed query leaves an empty text, which is still answered.
      snprintf(formatted, sizeof formatted, "PXI%d",
               static_cast<int>(locate().getU32Attribute(kxqpxi::kDeviceChassisNumber)));
      text = formatted;
    } catch (const kxerr::Exception&) {
      text.clear();
    }
  }
  // The copy happens after the lock is released; only the query needs it.
  copyOut(text, buffer, size, length, handled);
}

// ---- the rest ----

uint32_t AttributeHandlerNoBrq::getU32Attribute(uint32_t id, bool* handled) {
  *handled = id == 80;
  // Id 80 is answered with 0xFFFFFFFF, so no later handler ever sees it.
  return kUnanswered;
}

uint32_t AttributeHandlerTraditionalZel::getU32Attribute(uint32_t id, bool* handled) {
  *handled = true;
  switch (id) {
    case 6:
    case 75:
    case 81:
      return 0;
    case 14:
      return 0x1800E70Fu;
    case 15:
      return 0x0200C000u;
    case 16:
      return flag16_ ? 1u : 0u;
    case 36:
    case 58:
    case 79:
    case 82:
      return 1;
    default:
      *handled = false;
      return kUnanswered;
  }
}

void AttributeHandlerTraditionalZel::getStringAttribute(uint32_t id, char* buffer, uint32_t size,
                                                        int32_t* length, bool* handled) {
  *handled = false;
  bool answered = false;
  char text[32];
  switch (id) {
    case 2: {
      // Asks the whole composite again. Id 1 reaches the interface-proxy handler, so device number
      // 3 gives "ZEL3". If the driver does not know id 1, the text stays unanswered.
      const uint32_t number = composite_.getU32Attribute(1, &answered);
      if (!answered) return;
      snprintf(text, sizeof text, "ZEL%llu", static_cast<unsigned long long>(number));
      return copyOut(text, buffer, size, length, handled);
    }
    case 4: {
      // Comes from the PCI handler's subsystem id, padded to four hex digits: 0x12 gives "0x0012".
      const uint32_t subsystem = composite_.getU32Attribute(2, &answered);
      if (!answered) return;
      snprintf(text, sizeof text, "0x%04X", subsystem);
      return copyOut(text, buffer, size, length, handled);
    }
    case 1: {
      const uint32_t code = composite_.getU32Attribute(84, &answered);
      if (!answered) return;
      // The owner code lives in the driver as attribute 84 and is turned into its text here.
      return copyOut(ownerTextFromCode(static_cast<int32_t>(code)), buffer, size, length, handled);
    }
    default:
      return;
  }
}

void AttributeHandlerTraditionalZel::setU32Attribute(uint32_t id, uint32_t value, bool* handled) {
  *handled = false;
  switch (id) {
    // These ids are accepted and their values dropped.
    case 17:
    case 23:
    case 35:
    case 37:
    case 38:
    case 39:
    case 45:
      *handled = true;
      return;
    case 16:
      // Only 0 and 1 are taken; 2 or above throws -63197 and leaves the flag as it was.
      if (value > 1) throwError(kAttributeValueRefused);
      flag16_ = value == 1;
      *handled = true;
      return;
    default:
      return;
  }
}

void AttributeHandlerTraditionalZel::setStringAttribute(uint32_t id, const char* value, bool* handled) {
  *handled = false;
  if (id == 1) {
    // Writes the owner code through the composite, which reaches the interface-proxy handler.
    // *handled mirrors whether the driver took it.
    composite_.setU32Attribute(84, static_cast<uint32_t>(ownerCodeFromText(value)), handled);
  } else if (id == 3) {
    *handled = true;
  }
}

uint32_t AttributeHandlerInterfaceProxy::getU32Attribute(uint32_t id, bool* handled) {
  *handled = false;
  // Only these three ids go to the driver.
  if (id != 48 && id != 84 && id != 1) return kUnanswered;
  nKXAPALS100::tStatus status;
  const uint32_t value = proxy_->attribute_getAttribute(id, status);
  // The driver's not-found code means unanswered, not an error; any other failure is thrown with
  // the driver's code.
  if (status.getCode() == kAttributeNotFound) return kUnanswered;
  if (status.isFatal()) throwError(static_cast<int32_t>(status.getCode()));
  *handled = true;
  return value;
}

void AttributeHandlerInterfaceProxy::setU32Attribute(uint32_t id, uint32_t value, bool* handled) {
  *handled = false;
  if (id != 84 && id != 1) return;
  nKXAPALS100::tStatus status;
  proxy_->attribute_setAttribute(id, value, status);
  // A not-found code from the driver leaves *handled false, so the composite reports the write as
  // unhandled.
  if (status.getCode() == kAttributeNotFound) return;
  if (status.isFatal()) throwError(static_cast<int32_t>(status.getCode()));
  *handled = true;
}

// ---- building ----

std::shared_ptr<IAttributeHandler> makeAttributeHandler(
    const DeviceInfo& device, std::shared_ptr<vrkhal::iInterfaceProxy_atomiczelddk_attribute> proxy,
    QPxiLibrary* library) {
  nKXAPALS100::tStatus status;
  auto match = std::make_shared<tDeviceInterfaceIterator>(device.interfaceClass, status);
  throwIfFatal(status);
  // isEnd is checked before each path read. Running out of interfaces means the device has gone,
  // and -63036 is thrown.
  for (;; match->next()) {
    if (match->isEnd()) throwError(kDeviceGone);
    vrkhal::nKXAPAL000::tInterfacePath path;
    nKXAPALS100::tStatus pathStatus;
    match->getInterfacePath(path, pathStatus);
    throwIfFatal(pathStatus);
    if (device.interfacePath == path.text) break;
  }
  auto composite = std::make_shared<AttributeHandlerComposite>();
  // The order of these calls sets priority for ids that several handlers know. The constructors
  // read from the iterator while it still sits on the matching interface.
  composite->add(std::make_unique<AttributeHandlerDevice>(*match));
  composite->add(std::make_unique<AttributeHandlerPci>(*match));
  composite->add(std::make_unique<AttributeHandlerPxi>(library, *match));
  composite->add(std::make_unique<AttributeHandlerNoBrq>());
  // Holds a reference to the composite that owns it. The reference stays valid as long as the
  // composite lives, and it allows the handler to be asked again from inside its own call.
  composite->add(std::make_unique<AttributeHandlerTraditionalZel>(*composite));
  composite->add(std::make_unique<AttributeHandlerInterfaceProxy>(std::move(proxy)));
  return composite;
}

}  // namespace kxzel
