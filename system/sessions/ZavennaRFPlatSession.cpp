/*
 * Presents two RF platform modules as one. Firmware, flash and partition calls go to the LO/IF
 * module after parseDeviceDescriptor maps the device name "if" to "". Initialization checks and
 * self tests reach both modules, baseband first. Temperature reads are routed through components_,
 * which the constructor fills from the two name lists so that each sensor name finds its owning
 * module. Subclasses may add entries to components_ and override identity calls.
 */
#include "system/sessions/ZavennaRFPlatSession.h"

#include "families/ErrorSite.h"
#include "platform/error/JsonCursor.h"
#include "system/SystemCodes.h"

namespace ZavennaV1HAL {

namespace {

// The components of each module, in the order they are registered.
constexpr const char* kBasebandComponents[] = {"iqIn", "iqOut", "bc0", "bc1", "bc2", "fpga", "S7XADC"};
constexpr const char* kLoIfComponents[] = {
    "txMod",     "txSig",     "rxDemod",   "rxSig",     "rf0",       "rf1",       "rf0switch0", "rf0switch1",
    "rf1switch0", "rf1switch1", "rf0PnC",  "rf1PnC",    "rf0Lo",     "rf1Lo",     "rf0LoTx",   "rf1LoTx",
    "rf0LoRx",   "rf1LoRx",   "rf0TxInt",  "rf1TxInt",  "rf0TxExt0", "rf1TxExt0", "rf0TxExt1", "rf1TxExt1",
    "rf0RxInt",  "rf1RxInt",  "rf0RxExt0", "rf1RxExt0", "rf0RxExt1", "rf1RxExt1", "rf0L2Int",  "rf1L2Int",
    "rf0L2Ext0", "rf1L2Ext0", "rf0L2Ext1", "rf1L2Ext1"};
// The counts pin the list sizes, so adding or removing a name without updating them fails the
// build.
static_assert(sizeof kBasebandComponents / sizeof *kBasebandComponents == 7, "seven baseband components");
static_assert(sizeof kLoIfComponents / sizeof *kLoIfComponents == 36, "36 LO/IF components");

}  // namespace

ZavennaRFPlatSession::ZavennaRFPlatSession(rfplat::RFPlatInterface* baseband, rfplat::RFPlatInterface* loIf)
    : baseband_(baseband), loIf_(loIf) {
  // Baseband names go in first, and emplace keeps the first owner of a name, so a name in both
  // lists would stay with the baseband module.
  for (const char* name : kBasebandComponents) components_.emplace(name, baseband_);
  for (const char* name : kLoIfComponents) components_.emplace(name, loIf_);
}

const char* ZavennaRFPlatSession::parseDeviceDescriptor(const char* deviceDescriptor) {
  if (deviceDescriptor == nullptr) {
    KXHAL_RAISE_WITH(nKXAPALS100_tStatus_kInvalidParameter, [](kxerr_Status& status) {
      kxerr_addStringMember(&status, kxerr_getJsonCursor(&status, 0), "parseDeviceDescriptor",
                            "deviceDescriptoris NULL!");
    });
  }
  // The checks stop at the first mismatch, so a short string is never read past its terminator. ""
  // fails at index 0 and "i" at index 1; "ifx" fails at index 2 and is returned as given.
  if (deviceDescriptor[0] == 'i' && deviceDescriptor[1] == 'f' && deviceDescriptor[2] == '\0') return "";
  return deviceDescriptor;
}

std::string ZavennaRFPlatSession::getSerialNumber(const void* descriptor, const char* component) {
  return loIf_->getSerialNumber(descriptor, parseDeviceDescriptor(component));
}

std::string ZavennaRFPlatSession::getFirmwareRev(const char* firmwareTarget, const char* component) {
  return loIf_->getFirmwareRev(firmwareTarget, parseDeviceDescriptor(component));
}

void ZavennaRFPlatSession::programFirmwareRevisions(const char* firmwareTarget, const char* component,
                                                    uint32_t first, uint32_t second) {
  loIf_->programFirmwareRevisions(firmwareTarget, parseDeviceDescriptor(component), first, second);
}

std::string ZavennaRFPlatSession::getOldestCompatibleFirmwareRev(const char* firmwareTarget, const char* component) {
  return loIf_->getOldestCompatibleFirmwareRev(firmwareTarget, parseDeviceDescriptor(component));
}

std::vector<std::string> ZavennaRFPlatSession::getFlashDevices() {
  std::vector<std::string> devices = loIf_->getFlashDevices();
  for (std::string& name : devices) {
    // Only the first empty name becomes "if". This is the reverse of parseDeviceDescriptor, so a
    // listed name can be passed back in.
    if (name.empty()) {
      name = "if";
      break;
    }
  }
  return devices;
}

void ZavennaRFPlatSession::getFlashDeviceInfo(int32_t* first, int32_t* second, int32_t* third,
                                              const char* component) {
  *first = 0;
  *second = 0;
  *third = 0;
  // The outputs are zeroed first, so any that the LO/IF module leaves unwritten read 0.
  loIf_->getFlashDeviceInfo(first, second, third, parseDeviceDescriptor(component));
}

void ZavennaRFPlatSession::getPartitionList(uint32_t* partitionIds, uint32_t* count, const char* device) {
  loIf_->getPartitionList(partitionIds, count, parseDeviceDescriptor(device));
}

void ZavennaRFPlatSession::readPartitionTable(void* buffer, uint32_t size, uint8_t option, const char* component) {
  loIf_->readPartitionTable(buffer, size, option, parseDeviceDescriptor(component));
}

void ZavennaRFPlatSession::readPartition(uint32_t partitionId, void* buffer, uint32_t* size, const char* device,
                                         uint32_t* sequenceNumber) {
  loIf_->readPartition(partitionId, buffer, size, parseDeviceDescriptor(device), sequenceNumber);
}

void ZavennaRFPlatSession::writePartition(uint32_t partitionId, const void* data, uint32_t size, uint8_t softCopy,
                                          const char* device, uint32_t* sequenceNumber) {
  loIf_->writePartition(partitionId, data, size, softCopy, parseDeviceDescriptor(device), sequenceNumber);
}

void ZavennaRFPlatSession::deletePartition(uint32_t partitionId, const char* device, uint32_t* sequenceNumber) {
  loIf_->deletePartition(partitionId, parseDeviceDescriptor(device), sequenceNumber);
}

// The component goes through as given, without the "if" mapping.
std::string ZavennaRFPlatSession::getModuleRev(const char* component) { return loIf_->getModuleRev(component); }

void ZavennaRFPlatSession::checkInitializationStatus(const char* component) {
  // The baseband module is checked first, then the LO/IF module, each with the same component
  // name.
  baseband_->checkInitializationStatus(component);
  loIf_->checkInitializationStatus(component);
}

double ZavennaRFPlatSession::getTemperature(const char* sensorName, int32_t argument) {
  // An LO sensor is an external LO's own entry where one is registered; without one it is
  // the LO/IF module's signal-path sensor.
  std::string name = sensorName;
  // Example: "rfIn" becomes "rxSig", which the LO/IF module serves. "rxLo" becomes "rxSig" only
  // when no "rxLo" entry is registered; otherwise it stays "rxLo" and reaches the module that
  // registered it.
  if (name == "rfIn" || (name == "rxLo" && components_.count(name) == 0)) {
    name = "rxSig";
  } else if (name == "rfOut" || (name == "txLo" && components_.count(name) == 0)) {
    name = "txSig";
  }
  auto it = components_.find(name);
  if (it == components_.end()) {
    KXHAL_RAISE_WITH(nKXAPALS100_tStatus_kInvalidParameter, [](kxerr_Status& status) {
      kxerr_addStringMember(&status, kxerr_getJsonCursor(&status, 0), "Component", "unregistered input");
    });
  }
  // The owner is asked with the resolved name, not the caller's.
  return it->second->getTemperature(name.c_str(), argument);
}

// Power consumption is taken from the baseband module alone.
double ZavennaRFPlatSession::getModulePowerConsumption() { return baseband_->getModulePowerConsumption(); }

int32_t ZavennaRFPlatSession::getModulePartNumber(const char* component, int32_t which) {
  return loIf_->getModulePartNumber(component, which);
}

std::string ZavennaRFPlatSession::getModuleAssemblyNumber(const char* component) {
  return loIf_->getModuleAssemblyNumber(component);
}

void ZavennaRFPlatSession::resetDevice() {}

std::vector<std::string> ZavennaRFPlatSession::getAvailablePorts() { return loIf_->getAvailablePorts(); }

std::vector<rfplat_ConnectedDeviceInfo> ZavennaRFPlatSession::getConnectedDevices() {
  return loIf_->getConnectedDevices();
}

// Passes "", which parseDeviceDescriptor returns unchanged.
void ZavennaRFPlatSession::selfTest() { selfTest(""); }

void ZavennaRFPlatSession::selfTest(const char* component) {
  // The baseband module always tests as a whole; only the LO/IF module gets the mapped component.
  baseband_->selfTest("");
  loIf_->selfTest(parseDeviceDescriptor(component));
}

int32_t ZavennaRFPlatSession::getDriverInterfaceVersion() { KXHAL_RAISE(kxapalerr_featureUnsupported); }

int32_t ZavennaRFPlatSession::getSiloVariant(const char*) { KXHAL_RAISE(kxapalerr_featureUnsupported); }

void ZavennaRFPlatSession::reserveDeviceForFirmwareUpdate() { loIf_->reserveDeviceForFirmwareUpdate(); }

void ZavennaRFPlatSession::unreserveDeviceAfterFirmwareUpdate() { loIf_->unreserveDeviceAfterFirmwareUpdate(); }

std::string ZavennaRFPlatSession::getDriverAttribute(const char* component, uint32_t attribute) {
  return loIf_->getDriverAttribute(component, attribute);
}

}  // namespace ZavennaV1HAL
