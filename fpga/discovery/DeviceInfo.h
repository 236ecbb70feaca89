// What the device manager hands out about one FPGA device, and the small interfaces around it.
#pragma once

#include <cstdint>
#include <string>

#include "kxzel/DeviceList.h"

namespace kxzel {

struct DeviceInfo {
  std::string persistentToken;
  std::string defaultName;  // empty when the device was not placed in a chassis
  uint32_t addressWord = 0;
  std::string interfacePath;  // the device's key
  const char* interfaceClass = nullptr;
};

// The two forms of a persistent token, written once: the alias file's loads must key each
// device exactly as the device manager lists it.
inline std::string pxiToken(const std::string& model, const std::string& chassis, const std::string& slot) {
  return "Model=" + model + ";Chassis=" + chassis + ";Slot=" + slot;
}
inline std::string pciToken(const std::string& model, const std::string& slotPath) {
  return "Model=" + model + ";PCISlotPath=" + slotPath;
}

// 0x10000000 | bus << 16 | (255 - device) << 8 | function.
constexpr uint32_t makeAddressWord(uint32_t bus, uint32_t device, uint32_t function) {
  return 0x10000000u | (bus << 16) | ((255u - device) << 8) | function;
}

class ICallbackVoid {
 public:
  virtual ~ICallbackVoid() = default;
  virtual void call() = 0;
};

class IPciModelNameIdentifier {
 public:
  virtual ~IPciModelNameIdentifier() = default;
  virtual const char* getModelName(uint32_t vendorId, uint32_t deviceId, uint32_t subsystemId) = 0;
};

}  // namespace kxzel

namespace atomiczelhal {

// The module's models by PCI identity; anything else is "Unknown device".
class PciModelNameIdentifierCodegen : public kxzel::IPciModelNameIdentifier {
 public:
  const char* getModelName(uint32_t vendorId, uint32_t deviceId, uint32_t subsystemId) override;
  static PciModelNameIdentifierCodegen& instance();
};

}  // namespace atomiczelhal
