/*
 * Wraps one device opened for the VISA host. The constructor walks the interface list to the one
 * at the requested PCI bus, device and function, opens its interface path as the device file,
 * starts a driver session and reads the identity properties once. The destructor ends that session
 * before closing the file. getAttribute answers only from the stored identity fields, while
 * getSpaceInfo, blockRead and blockWrite go straight to the driver proxy under a status guard.
 */
#include "visaplugin/PluginSession.h"

#include <cstring>

#include "families/ErrorSite.h"
#include "platform/error/Exception.h"
#include "visaplugin/PluginHelper.h"
#include "visaplugin/PpiCodes.h"

namespace visapxipluginapalcodegen {

namespace {

using vrkhal::nKXAPAL000::tDeviceInterfaceIterator;

// Reads one property into `field` only when it fits and the read succeeds.
void readInto(tDeviceInterfaceIterator& interfaces, bool busGroup, const char* name, void* field, size_t fieldSize) {
  // The property lands in this local buffer first, so a failed or oversized read never leaves a
  // partial value in the field.
  char value[256];
  size_t size = 0;
  nKXAPALS100::tStatus status;
  if (busGroup)
    interfaces.getBusProperty(name, value, fieldSize, &size, status);
  else
    interfaces.getDeviceProperty(name, value, fieldSize, &size, status);
  // A property whose reported size exceeds the field is dropped whole rather than cut, for example
  // 300 bytes for a 256-byte name.
  if (status.code < 0 || size > fieldSize) return;
  std::memcpy(field, value, size);
}

void writeName(const char (&name)[256], void* value) {
  const size_t length = strnlen(name, sizeof name);
  if (length == sizeof name) return;  // no terminator: longer than the host's 256 bytes
  std::memcpy(value, name, length + 1);
}

// Copying rather than storing through a uint16_t pointer lets the host's buffer have any
// alignment.
void writeWord(uint16_t word, void* value) { std::memcpy(value, &word, sizeof word); }

}  // namespace

PluginSession::PluginSession(int32_t, uint32_t bus, uint32_t device, uint32_t function) {
  kxerr::ApalStatusThrower found;
  tDeviceInterfaceIterator interfaces(kInterfaceClassName, found);
  if (found.code < 0) return;  // the guard throws
  // The walk stops on the matching interface and leaves the iterator there, so the path and
  // identity below come from that interface; the domain argument plays no part.
  const bool matched = forEachLocatedInterface(interfaces, [&](const PciLocation& location) {
    return location.bus == bus && location.device == device && location.function == function;
  });
  if (!matched) KXHAL_RAISE(kPpiDeviceNotFound);
  {
    kxerr::ApalStatusThrower status;
    vrkhal::nKXAPAL000::tInterfacePath path{};
    interfaces.getInterfacePath(path, status);
    if (status.code >= 0) open(path.text, status);
  }
  // From here a failure leaves through the base, which closes the device file; the driver
  // session was not started, so it is not ended either.
  {
    kxerr::ApalStatusThrower status;
    visapxipluginapalcodegen_openSession(status);
  }
  readIdentity(interfaces);
}

PluginSession::~PluginSession() {
  nKXAPALS100::tStatus ignored;
  // The status is discarded so that a failed close cannot throw out of the destructor.
  visapxipluginapalcodegen_closeSession(ignored);
  close();
}

void PluginSession::readIdentity(tDeviceInterfaceIterator& interfaces) {
  readInto(interfaces, true, "pciSubsystemVendorID", &manufacturerId, 4);
  // A nonzero subsystem vendor takes the subsystem id as its model. With 0, whether read or left
  // by a failed read, the vendor and device ids are used instead.
  if (manufacturerId != 0) {
    readInto(interfaces, true, "pciSubsystemID", &modelCode, 4);
  } else {
    readInto(interfaces, true, "pciVendorID", &manufacturerId, 4);
    readInto(interfaces, true, "pciDeviceID", &modelCode, 4);
  }
  readInto(interfaces, false, "manufacturerName", manufacturerName, sizeof manufacturerName);
  readInto(interfaces, false, "modelName", modelName, sizeof modelName);
}

void PluginSession::getAttribute(uint32_t attribute, void* value) const {
  switch (attribute) {
    case kAttrReservedA:
    case kAttrReservedB:
      writeWord(0, value);
      return;
    case kAttrManufacturerId:
      // Only the low 16 bits go out: 0x12345 is written as 0x2345.
      writeWord(static_cast<uint16_t>(manufacturerId), value);
      return;
    case kAttrModelCode:
      writeWord(static_cast<uint16_t>(modelCode), value);
      return;
    case kAttrManufacturerName:
      writeName(manufacturerName, value);
      return;
    case kAttrModelName:
      writeName(modelName, value);
      return;
    default:
      KXHAL_RAISE(kPpiAttributeUnsupported);
  }
}

void PluginSession::getSpaceInfo(uint32_t space, int16_t* kind, uint64_t* base, uint64_t* size) {
  if (space > kLastTransferSpace) KXHAL_RAISE(kPpiInvalidSpace);
  kxerr::ApalStatusThrower status;
  // The proxy writes the outputs whenever the driver answered, also with an error code.
  visapxipluginapalcodegen_getSpaceInfo(static_cast<uint8_t>(space), *reinterpret_cast<uint16_t*>(kind), *base,
                                        *size, status);
}

void PluginSession::blockRead(uint32_t space, uint64_t offset, uint32_t transferParameter, uint16_t flag,
                              void* buffer, uint64_t count, uint32_t mode) {
  kxerr::ApalStatusThrower status;
  // Any nonzero flag reaches the driver as 1.
  visapxipluginapalcodegen_blockRead(static_cast<uint8_t>(space), offset, transferParameter, flag != 0 ? 1 : 0,
                                     buffer, count, mode, status);
}

void PluginSession::blockWrite(uint32_t space, uint64_t offset, uint32_t transferParameter, uint16_t flag,
                               const void* buffer, uint64_t count, uint32_t mode) {
  kxerr::ApalStatusThrower status;
  visapxipluginapalcodegen_blockWrite(static_cast<uint8_t>(space), offset, transferParameter, flag != 0 ? 1 : 0,
                                      buffer, count, mode, status);
}

}  // namespace visapxipluginapalcodegen
