// The rfplat_ family: argument checks, one interface operation, and the copies of its
// results into caller memory.
#include <string>
#include <vector>

#include "families/ErrorHandling.h"
#include "families/rfplat/RFPlatHooks.h"
#include "rfplat.h"

using kxhalutil::checkNotNull;
using kxhalutil::returnCode;
using rfplat::sessionFromHandle;

namespace {

// Size in and out: the text of `operation` copied by the sized-buffer rule.
template <class Operation>
int32_t sizedText(void* session, char* buffer, uint32_t* size, const kxerr_SourceLocation* tooSmallSite,
                  Operation&& operation) {
  // The size pointer is checked first, then the handle, then the text is fetched; only after the
  // operation returns is *size read as the capacity, and copyToSizedBuffer gets both that entry
  // value and the pointer it may rewrite.
  return returnCode([&] {
    kxhalutil::checkSizePointer(size);
    rfplat::RFPlatInterface& platform = sessionFromHandle(session);
    // operation is called once, with the platform the handle resolved to, and its result is kept
    // as an owned string for the buffer rule.
    const std::string text = operation(platform);
    const uint32_t sizeOnEntry = *size;
    kxhalutil::copyToSizedBuffer(text, buffer, size, sizeOnEntry, tooSmallSite);
  });
}

}  // namespace

extern "C" {

// createInstance's RFPlatInterface pointer is cast straight to void*, so the handle is the
// interface object itself; sessionFromHandle reads it back as that same type, and any other
// conversion here would break that round trip.
int32_t rfplat_open(const char* resource, const char* options, void** sessionOut) {
  return kxhalutil::openFamily(sessionOut, KXHAL_SITE(kxapalerr_invalidParameter), [&]() -> void* {
    return static_cast<void*>(rfplat::createInstance(resource, options));
  });
}

// closeSession deletes the object createInstance made and does nothing for NULL, so a NULL handle
// simply passes through.
void rfplat_close(void* session) {
  kxhalutil::closing([&] { rfplat::closeSession(session); });
}

int32_t rfplat_resetDevice(void* session) {
  return returnCode([&] { sessionFromHandle(session).resetDevice(); });
}

int32_t rfplat_checkInitializationStatus(void* session, const char* component) {
  return returnCode([&] { sessionFromHandle(session).checkInitializationStatus(component); });
}

int32_t rfplat_reserveDeviceForFirmwareUpdate(void* session) {
  return returnCode([&] { sessionFromHandle(session).reserveDeviceForFirmwareUpdate(); });
}

int32_t rfplat_unreserveDeviceAfterFirmwareUpdate(void* session) {
  return returnCode([&] { sessionFromHandle(session).unreserveDeviceAfterFirmwareUpdate(); });
}

int32_t rfplat_programFirmwareRevisions(void* session, const char* firmwareTarget, const char* component,
                                        uint32_t first, uint32_t second) {
  return returnCode(
      [&] { sessionFromHandle(session).programFirmwareRevisions(firmwareTarget, component, first, second); });
}

// Status-pointer style, unlike its return-code neighbours; component is checked before the handle
// is looked up, and the call goes to the selfTest overload that takes a component, never the one
// without.
void rfplat_selfTest(void* session, const char* component, kxerr_Status* status) {
  kxhalutil::withStatus(status, [&] {
    checkNotNull(component);
    sessionFromHandle(session).selfTest(component);
  });
}

// Fixed-size buffer with a signed size: the buffer and size are checked first with the
// invalidParameter site, while the copy of the serial number gets the bufferTooSmall site.
// descriptor is forwarded as given, and the interface expects it to be NULL.
int32_t rfplat_getSerialNumber2(void* session, const void* descriptor, char* buffer, int32_t size,
                                const char* component) {
  return returnCode([&] {
    kxhalutil::checkFixedBuffer(buffer, size, KXHAL_SITE(kxapalerr_invalidParameter));
    const std::string text = sessionFromHandle(session).getSerialNumber(descriptor, component);
    kxhalutil::copyToFixedBuffer(text, buffer, size, KXHAL_SITE(kxapalerr_bufferTooSmall));
  });
}

// Shares every check with the 2 variant by forwarding with an empty component text.
int32_t rfplat_getSerialNumber(void* session, const void* descriptor, char* buffer, int32_t size) {
  return rfplat_getSerialNumber2(session, descriptor, buffer, size, "");
}

// Size in and out through sizedText, so the size pointer is checked before the handle, and the
// bufferTooSmall site is what sizedText hands on as tooSmallSite.
int32_t rfplat_getFirmwareRev2(void* session, const char* firmwareTarget, const char* component, char* buffer,
                               uint32_t* size) {
  // The lambda captures by reference; sizedText calls it before returning, so firmwareTarget and
  // component are still the caller's live arguments.
  return sizedText(session, buffer, size, KXHAL_SITE(kxapalerr_bufferTooSmall),
                   [&](rfplat::RFPlatInterface& p) { return p.getFirmwareRev(firmwareTarget, component); });
}

int32_t rfplat_getFirmwareRev(void* session, const char* component, char* buffer, uint32_t* size) {
  // Forwards with an empty firmwareTarget text, so both entry points share one path.
  return rfplat_getFirmwareRev2(session, "", component, buffer, size);
}

int32_t rfplat_getOldestCompatibleFirmwareRev(void* session, const char* firmwareTarget,
                                              const char* component, char* buffer, uint32_t* size) {
  return sizedText(session, buffer, size, KXHAL_SITE(kxapalerr_bufferTooSmall),
                   [&](rfplat::RFPlatInterface& p) {
                     return p.getOldestCompatibleFirmwareRev(firmwareTarget, component);
                   });
}

int32_t rfplat_getModuleRev(void* session, const char* component, char* buffer, uint32_t* size) {
  return sizedText(session, buffer, size, KXHAL_SITE(kxapalerr_bufferTooSmall),
                   [&](rfplat::RFPlatInterface& p) { return p.getModuleRev(component); });
}

int32_t rfplat_getModuleAssemblyNumber(void* session, const char* component, char* buffer, uint32_t* size) {
  return sizedText(session, buffer, size, KXHAL_SITE(kxapalerr_bufferTooSmall),
                   [&](rfplat::RFPlatInterface& p) { return p.getModuleAssemblyNumber(component); });
}

int32_t rfplat_getDriverAttribute(void* session, const char* component, uint32_t attribute, char* buffer,
                                  uint32_t* size) {
  // attribute is passed through unchanged alongside component.
  return sizedText(session, buffer, size, KXHAL_SITE(kxapalerr_bufferTooSmall),
                   [&](rfplat::RFPlatInterface& p) { return p.getDriverAttribute(component, attribute); });
}

// value is checked before the query, and the result goes to a local first: if getModulePartNumber
// throws, the assignment never runs and *value keeps what the caller had.
int32_t rfplat_getModulePartNumber(void* session, const char* component, int32_t which, int32_t* value) {
  return returnCode([&] {
    checkNotNull(value);
    const int32_t result = sessionFromHandle(session).getModulePartNumber(component, which);
    *value = result;
  });
}

// Same order as the part number query: check the output, query, then write it only after the query
// returns.
int32_t rfplat_getSiloVariant(void* session, const char* component, int32_t* value) {
  return returnCode([&] {
    checkNotNull(value);
    const int32_t result = sessionFromHandle(session).getSiloVariant(component);
    *value = result;
  });
}

int32_t rfplat_getDriverInterfaceVersion(void* session, int32_t* value) {
  return returnCode([&] {
    checkNotNull(value);
    const int32_t result = sessionFromHandle(session).getDriverInterfaceVersion();
    *value = result;
  });
}

int32_t rfplat_getModulePowerConsumption(void* session, double* value) {
  return returnCode([&] {
    checkNotNull(value);
    const double result = sessionFromHandle(session).getModulePowerConsumption();
    *value = result;
  });
}

// Both sensorName and value are checked before the handle lookup, and the temperature is written
// only after getTemperature returns.
int32_t rfplat_getTemperature(void* session, const char* sensorName, int32_t argument, double* value) {
  return returnCode([&] {
    checkNotNull(sensorName);
    checkNotNull(value);
    const double result = sessionFromHandle(session).getTemperature(sensorName, argument);
    *value = result;
  });
}

// Only count is checked here; names and maxLength go with the full port list to
// copyStringListToCaller.
int32_t rfplat_getAvailablePorts(void* session, char** names, int32_t* count, uint32_t maxLength) {
  return returnCode([&] {
    checkNotNull(count);
    const std::vector<std::string> list = sessionFromHandle(session).getAvailablePorts();
    kxhalutil::copyStringListToCaller(list, names, count, maxLength);
  });
}

// Same shape as the port list, with the flash device names.
int32_t rfplat_getFlashDevices(void* session, char** names, int32_t* count, uint32_t maxLength) {
  return returnCode([&] {
    checkNotNull(count);
    const std::vector<std::string> list = sessionFromHandle(session).getFlashDevices();
    kxhalutil::copyStringListToCaller(list, names, count, maxLength);
  });
}

// Status-pointer style with a record list; count is unsigned here, unlike the signed counts of the
// name lists, and copyRecordList gets the invalidParameter site.
void rfplat_getConnectedDevices(void* session, rfplat_ConnectedDeviceInfo* devices, uint32_t* count,
                                kxerr_Status* status) {
  kxhalutil::withStatus(status, [&] {
    checkNotNull(count);
    const std::vector<rfplat_ConnectedDeviceInfo> list = sessionFromHandle(session).getConnectedDevices();
    kxhalutil::copyRecordList(list, devices, count, KXHAL_SITE(kxapalerr_invalidParameter));
  });
}

// All four pointers are checked before the handle lookup; the call returns nothing, so the three
// numbers come back only through first, second and third.
int32_t rfplat_getFlashDeviceInfo2(void* session, int32_t* first, int32_t* second, int32_t* third,
                                   const char* component) {
  return returnCode([&] {
    checkNotNull(first);
    checkNotNull(second);
    checkNotNull(third);
    checkNotNull(component);
    sessionFromHandle(session).getFlashDeviceInfo(first, second, third, component);
  });
}

int32_t rfplat_getFlashDeviceInfo(void* session, int32_t* first, int32_t* second, int32_t* third) {
  return rfplat_getFlashDeviceInfo2(session, first, second, third, "");
}

// list is not checked, only count and component; at most *count ids are filled and *count then
// becomes the device's partition count, so with *count 4 on a device of 6 partitions, 4 ids are
// written and *count reads 6 afterwards.
int32_t rfplat_getPartitionList(void* session, uint32_t* list, uint32_t* count, const char* component) {
  return returnCode([&] {
    checkNotNull(count);
    checkNotNull(component);
    sessionFromHandle(session).getPartitionList(list, count, component);
  });
}

// size is a plain capacity passed by value, so this entry point reports nothing back about how
// much was read.
int32_t rfplat_readPartitionTable2(void* session, void* buffer, uint32_t size, uint8_t option,
                                   const char* component) {
  return returnCode([&] {
    checkNotNull(buffer);
    checkNotNull(component);
    sessionFromHandle(session).readPartitionTable(buffer, size, option, component);
  });
}

// size, component and sequenceNumber are checked, buffer is not; *size goes in as the buffer's
// capacity and comes back as the partition's size, so with a 256-byte buffer and a 1000-byte
// partition *size reads 1000 afterwards.
int32_t rfplat_readPartition2(void* session, uint32_t partition, void* buffer, uint32_t* size,
                              const char* component, uint32_t* sequenceNumber) {
  return returnCode([&] {
    checkNotNull(size);
    checkNotNull(component);
    checkNotNull(sequenceNumber);
    sessionFromHandle(session).readPartition(partition, buffer, size, component, sequenceNumber);
  });
}

// *sequenceNumber must hold the current number for the write to go ahead; it is then replaced by
// the new number, which the next write must pass in turn.
int32_t rfplat_writePartition2(void* session, uint32_t partition, const void* buffer, uint32_t size,
                               uint8_t softCopy, const char* component, uint32_t* sequenceNumber) {
  return returnCode([&] {
    checkNotNull(buffer);
    checkNotNull(component);
    checkNotNull(sequenceNumber);
    sessionFromHandle(session).writePartition(partition, buffer, size, softCopy, component, sequenceNumber);
  });
}

// Takes the sequence number by pointer like the write, so it is checked along with component
// before the handle lookup.
int32_t rfplat_deletePartition2(void* session, uint32_t partition, const char* component,
                                uint32_t* sequenceNumber) {
  return returnCode([&] {
    checkNotNull(component);
    checkNotNull(sequenceNumber);
    sessionFromHandle(session).deletePartition(partition, component, sequenceNumber);
  });
}

}  // extern "C"
