/*
 * Builds the persistent tokens under which devices are kept in the alias file. The PCI generator
 * combines the model name looked up from the PCI IDs with the slot path. The PXI generator first
 * asks a PXI session for the chassis and slot and falls back to the PCI form on any failure. The
 * custom iterator answers getPersistentToken by running its generator over itself, and the factory
 * hands out such iterators.
 */
#include "fpga/aliases/PersistentTokenGenerator.h"

#include <cstring>

#include "fpga/discovery/QPxiLibrary.h"

namespace kxzel {

namespace {

uint32_t readU32(kxjsonconfig::DeviceIteratorInterface& iterator, const char* name) {
  uint32_t value = 0;
  // The bool result is not checked; the value starts at 0.
  iterator.getBusPropertyU32(name, &value);
  return value;
}

// All bits set. When either the chassis or the slot has this value, tryPxiToken makes no PXI
// token.
constexpr uint32_t kNotPlaced = 0xFFFFFFFFu;

}  // namespace

std::string PersistentTokenGeneratorPci::generateToken(kxjsonconfig::DeviceIteratorInterface& iterator) {
  std::string path;
  // Read before the IDs, because pciToken needs both the model name and this path.
  iterator.getBusPropertyString("pciSlotPath", path);
  const uint32_t vendor = readU32(iterator, "pciVendorID");
  const uint32_t device = readU32(iterator, "pciDeviceID");
  const uint32_t subsystem = readU32(iterator, "pciSubsystemID");
  const std::string model = identifier_->getModelName(vendor, device, subsystem);
  // Cuts the path at its first NUL, so an embedded NUL ends the text, for example "a\0b" becomes
  // "a".
  path.resize(strnlen(path.c_str(), path.size()));
  return pciToken(model, path);
}

bool PersistentTokenGeneratorPxi::tryPxiToken(kxjsonconfig::DeviceIteratorInterface& iterator,
                                              std::string& token) {
  // Without a library, or when it reports itself unavailable, the caller goes straight to the PCI
  // form.
  if (library_ == nullptr || !library_->isAvailable()) return false;
  // A failed attempt is silent: the caller falls back to the PCI form.
  try {
    const uint32_t bus = readU32(iterator, "pciBusNumber");
    const uint32_t device = readU32(iterator, "pciDeviceNumber");
    const uint32_t function = readU32(iterator, "pciFunctionNumber");
    uint32_t chassis = 0;
    uint32_t slot = 0;
    try {
      // A session of its own: loads on other threads must not share one.
      kxqpxi::Session session(0, library_);
      kxqpxi::Device item = session.openDeviceByAddr(kxqpxi::PciAddress{0, bus, device, function});
      chassis = item.getU32Attribute(kxqpxi::kDeviceChassisNumber);
      slot = item.getU32Attribute(kxqpxi::kDeviceSlotNumber);
    } catch (...) {
      return false;
    }
    if (chassis == kNotPlaced || slot == kNotPlaced) return false;
    const uint32_t vendor = readU32(iterator, "pciVendorID");
    const uint32_t deviceId = readU32(iterator, "pciDeviceID");
    const uint32_t subsystem = readU32(iterator, "pciSubsystemID");
    const std::string model = identifier_->getModelName(vendor, deviceId, subsystem);
    // For example, chassis 3 and slot 5 pass "3" and "5" as decimal text.
    token = pxiToken(model, std::to_string(chassis), std::to_string(slot));
    return true;
  } catch (...) {
    return false;
  }
}

std::string PersistentTokenGeneratorPxi::generateToken(kxjsonconfig::DeviceIteratorInterface& iterator) {
  std::string token;
  if (tryPxiToken(iterator, token)) return token;
  // A temporary PCI generator shares the same identifier and reads the same current device.
  return PersistentTokenGeneratorPci(identifier_).generateToken(iterator);
}

std::string DeviceIteratorCustomPersistentToken::getPersistentToken() {
  // Passes this iterator, so the generator reads the properties of the device the iterator
  // currently points at.
  return generator_->generateToken(*this);
}

kxjsonconfig::DeviceIteratorInterface* DeviceIteratorFactoryCustomPersistentToken::createIterator() {
  // The caller owns the new iterator. Every iterator shares this factory's generator.
  return new DeviceIteratorCustomPersistentToken(interfaceClass_, generator_);
}

}  // namespace kxzel
