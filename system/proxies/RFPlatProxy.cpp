/*
 * Exposes one session of a loaded library's RF platform entries as RFPlatInterface: the
 * constructor opens a session handle through the binding table, the destructor closes it, and
 * every method in between passes that handle to one library entry. Each method first has
 * requireBound check that its entry is exported, then hands the entry's return code to checkCode
 * with a failure site of its own. Texts come back through a fixed zeroed buffer or the two-call
 * size query in sizedText, and name lists through the count-then-fill in nameList. The
 * connected-device list and the self-test report through a status record instead of a return code.
 */
#include "system/proxies/RFPlatProxy.h"

#include <cstring>
#include <memory>

#include "platform/error/JsonCursor.h"
#include "system/proxies/ProxyPattern.h"

// Sites name this class and the lines callers see in the error detail.
#define KXSYS_RFPLAT_SITE(line, constant) KXSYS_PROXY_SITE("RFPlatProxy", line, constant)
// Site for an entry the loaded library does not export; it always carries resource-not-found,
// whatever the call.
#define KXSYS_RFPLAT_NOT_BOUND(line) KXSYS_RFPLAT_SITE(line, kxapalerr_resourceNotFound)
#define KXSYS_RFPLAT_FAILED(line) KXSYS_RFPLAT_SITE(line, retCode)

namespace rfplat {

namespace {

// Null and "" both count as empty, so either means no part is named.
bool isEmpty(const char* text) { return text == nullptr || text[0] == '\0'; }

// -52005 with one further member after the site's own.
[[noreturn]] void refuse(const kxerr_SourceLocation* site, const char* key, const char* value) {
  // The status is built from the site and the invalid-parameter code, then the lambda adds key and
  // value as a string member at cursor 0 of its JSON detail before it is thrown.
  kxerr::throwAtSite(kxapalerr_invalidParameter, site, [&](kxerr_Status& status) {
    kxerr_addStringMember(&status, kxerr_getJsonCursor(&status, 0), key, value);
  });
}

// Size query: the first call learns the size, the second fills that many bytes; the text
// is always the first size less its terminator, whatever the second call reports.
template <class Call>
std::string sizedText(Call&& call, const kxerr_SourceLocation* querySite, const kxerr_SourceLocation* fetchSite) {
  uint32_t size = 0;
  kxsysproxy::checkCode(call(nullptr, &size), querySite);
  // A reported size of 0 means no text, and the fetch is skipped so no zero-length buffer is
  // passed.
  if (size == 0) return std::string();
  // The size counts the terminator: a reported 6 gives a 6-byte zeroed buffer for five characters
  // and the NUL.
  std::string text(size, '\0');
  kxsysproxy::checkCode(call(text.data(), &size), fetchSite);
  // Drops only the last byte, the terminator's slot: a size of 6 always yields a 5-character
  // string.
  text.pop_back();
  return text;
}

// Name list: count query, then count buffers of 129 zero bytes with 128 stated as their
// length, so each still ends in a NUL whatever the library writes.
template <class Call>
std::vector<std::string> nameList(Call&& call, bool emptyAllowed, const kxerr_SourceLocation* countSite,
                                  const kxerr_SourceLocation* emptySite, const kxerr_SourceLocation* fillSite) {
  int32_t count = 0;
  // A null array and a length of 0 make this first call a count query only.
  kxsysproxy::checkCode(call(nullptr, &count, 0u), countSite);
  // Zero or negative counts stop here: an empty list when emptyAllowed, otherwise an
  // internal-fault error at emptySite.
  if (count <= 0) {
    if (emptyAllowed) return {};
    kxerr::throwAtSite(kxapalerr_softwareFaultAPALInternalUseOnly, emptySite);
  }
  const size_t n = static_cast<size_t>(count);
  // One zeroed block of n slices, owned here and freed if the fill throws; 3 names take 3 × 129 =
  // 387 bytes.
  std::unique_ptr<char[]> storage(new char[n * RFPlatProxy::kNameBufferSize]());
  std::unique_ptr<char*[]> names(new char*[n]);
  for (size_t i = 0; i < n; ++i) names[i] = storage.get() + i * RFPlatProxy::kNameBufferSize;
  kxsysproxy::checkCode(call(names.get(), &count, RFPlatProxy::kNameMaxLength), fillSite);
  std::vector<std::string> out;
  out.reserve(n);
  // strnlen bounds each copy to its slice; n from the count query is used even if the fill
  // rewrites count.
  for (size_t i = 0; i < n; ++i) out.emplace_back(names[i], strnlen(names[i], RFPlatProxy::kNameBufferSize));
  return out;
}

}  // namespace

// Both open and close must be bound before anything is opened, since the destructor calls close
// without a check.
RFPlatProxy::RFPlatProxy(rfplatdynlib::RFPlatInterface* table, const char* resourceName, void* context)
    : bindingTable_(table) {
  kxsysproxy::requireBound(bindingTable_->has_rfplat_open() && bindingTable_->has_rfplat_close(),
                           KXSYS_RFPLAT_NOT_BOUND(18));
  // The context is what the library's device handed out for this family; the family open
  // takes it in its options place.
  kxsysproxy::checkCode(
      bindingTable_->rfplat_open(resourceName, static_cast<const char*>(context), &sessionHandle_),
      KXSYS_RFPLAT_FAILED(22));
}

// If the open throws, the object never exists, so this close runs only for a session the open
// accepted; the return code of close is not checked.
RFPlatProxy::~RFPlatProxy() { bindingTable_->rfplat_close(sessionHandle_); }

// Prefers the "2" entry, which takes a component; the older entry must still be bound, because it
// is checked first. The result is cut at its first NUL within the zeroed 128-byte buffer.
std::string RFPlatProxy::getSerialNumber(const void* descriptor, const char* component) {
  kxsysproxy::requireBound(bindingTable_->has_rfplat_getSerialNumber(), KXSYS_RFPLAT_NOT_BOUND(38));
  std::string text(kFixedBufferSize, '\0');
  int32_t code;
  if (bindingTable_->has_rfplat_getSerialNumber2()) {
    code = bindingTable_->rfplat_getSerialNumber2(sessionHandle_, descriptor, text.data(), kFixedBufferSize,
                                                  component);
  } else {
    // The older entry cannot name a part: only the module itself.
    if (!isEmpty(component)) {
      refuse(KXSYS_RFPLAT_SITE(54, kxapalerr_invalidParameter), "deviceDescriptor", "invalid device descriptor");
    }
    code = bindingTable_->rfplat_getSerialNumber(sessionHandle_, descriptor, text.data(), kFixedBufferSize);
  }
  kxsysproxy::checkCode(code, KXSYS_RFPLAT_FAILED(63));
  // strnlen stops at 128, so a buffer filled to the end with no NUL still gives a 128-character
  // text.
  text.resize(strnlen(text.data(), kFixedBufferSize));
  return text;
}

std::string RFPlatProxy::getFirmwareRev(const char* firmwareTarget, const char* component) {
  kxsysproxy::requireBound(bindingTable_->has_rfplat_getFirmwareRev(), KXSYS_RFPLAT_NOT_BOUND(78));
  // With the "2" entry both target and component pass through; the older entry takes no target, so
  // a non-empty target is refused before it is called.
  if (bindingTable_->has_rfplat_getFirmwareRev2()) {
    return sizedText(
        [&](char* buffer, uint32_t* size) {
          return bindingTable_->rfplat_getFirmwareRev2(sessionHandle_, firmwareTarget, component, buffer, size);
        },
        KXSYS_RFPLAT_FAILED(108), KXSYS_RFPLAT_FAILED(126));
  }
  if (!isEmpty(firmwareTarget)) {
    refuse(KXSYS_RFPLAT_SITE(93, kxapalerr_invalidParameter), "component", "invalid component");
  }
  // Both paths report size-query and fetch failures at the same two sites.
  return sizedText(
      [&](char* buffer, uint32_t* size) {
        return bindingTable_->rfplat_getFirmwareRev(sessionHandle_, component, buffer, size);
      },
      KXSYS_RFPLAT_FAILED(108), KXSYS_RFPLAT_FAILED(126));
}

// first and second go to the library as given; nothing here checks their values.
void RFPlatProxy::programFirmwareRevisions(const char* firmwareTarget, const char* component, uint32_t first,
                                           uint32_t second) {
  kxsysproxy::requireBound(bindingTable_->has_rfplat_programFirmwareRevisions(), KXSYS_RFPLAT_NOT_BOUND(616));
  kxsysproxy::checkCode(
      bindingTable_->rfplat_programFirmwareRevisions(sessionHandle_, firmwareTarget, component, first, second),
      KXSYS_RFPLAT_FAILED(621));
}

std::string RFPlatProxy::getOldestCompatibleFirmwareRev(const char* firmwareTarget, const char* component) {
  kxsysproxy::requireBound(bindingTable_->has_rfplat_getOldestCompatibleFirmwareRev(), KXSYS_RFPLAT_NOT_BOUND(583));
  return sizedText(
      [&](char* buffer, uint32_t* size) {
        return bindingTable_->rfplat_getOldestCompatibleFirmwareRev(sessionHandle_, firmwareTarget, component,
                                                                   buffer, size);
      },
      KXSYS_RFPLAT_FAILED(592), KXSYS_RFPLAT_FAILED(604));
}

// Unlike getAvailablePorts, an empty flash list is an error, raised at its own internal-fault
// site.
std::vector<std::string> RFPlatProxy::getFlashDevices() {
  kxsysproxy::requireBound(bindingTable_->has_rfplat_getFlashDevices(), KXSYS_RFPLAT_NOT_BOUND(400));
  return nameList(
      [&](char** names, int32_t* count, uint32_t maxLength) {
        return bindingTable_->rfplat_getFlashDevices(sessionHandle_, names, count, maxLength);
      },
      false, KXSYS_RFPLAT_FAILED(407), KXSYS_RFPLAT_SITE(412, kxapalerr_softwareFaultAPALInternalUseOnly),
      KXSYS_RFPLAT_FAILED(428));
}

void RFPlatProxy::getFlashDeviceInfo(int32_t* first, int32_t* second, int32_t* third, const char* component) {
  // Only the "2" entry is used, as in the partition calls below; a library exporting just the
  // older one fails as not bound.
  kxsysproxy::requireBound(bindingTable_->has_rfplat_getFlashDeviceInfo2(), KXSYS_RFPLAT_NOT_BOUND(440));
  kxsysproxy::checkCode(bindingTable_->rfplat_getFlashDeviceInfo2(sessionHandle_, first, second, third, component),
                        KXSYS_RFPLAT_FAILED(444));
}

void RFPlatProxy::getPartitionList(uint32_t* partitionIds, uint32_t* count, const char* device) {
  kxsysproxy::requireBound(bindingTable_->has_rfplat_getPartitionList(), KXSYS_RFPLAT_NOT_BOUND(452));
  kxsysproxy::checkCode(bindingTable_->rfplat_getPartitionList(sessionHandle_, partitionIds, count, device),
                        KXSYS_RFPLAT_FAILED(456));
}

void RFPlatProxy::readPartitionTable(void* buffer, uint32_t size, uint8_t option, const char* component) {
  kxsysproxy::requireBound(bindingTable_->has_rfplat_readPartitionTable2(), KXSYS_RFPLAT_NOT_BOUND(464));
  kxsysproxy::checkCode(bindingTable_->rfplat_readPartitionTable2(sessionHandle_, buffer, size, option, component),
                        KXSYS_RFPLAT_FAILED(468));
}

// size and sequenceNumber are passed on as the caller's pointers; nothing here reads or sets them.
void RFPlatProxy::readPartition(uint32_t partitionId, void* buffer, uint32_t* size, const char* device,
                                uint32_t* sequenceNumber) {
  kxsysproxy::requireBound(bindingTable_->has_rfplat_readPartition2(), KXSYS_RFPLAT_NOT_BOUND(476));
  kxsysproxy::checkCode(
      bindingTable_->rfplat_readPartition2(sessionHandle_, partitionId, buffer, size, device, sequenceNumber),
      KXSYS_RFPLAT_FAILED(480));
}

void RFPlatProxy::writePartition(uint32_t partitionId, const void* data, uint32_t size, uint8_t softCopy,
                                 const char* device, uint32_t* sequenceNumber) {
  kxsysproxy::requireBound(bindingTable_->has_rfplat_writePartition2(), KXSYS_RFPLAT_NOT_BOUND(488));
  kxsysproxy::checkCode(bindingTable_->rfplat_writePartition2(sessionHandle_, partitionId, data, size, softCopy,
                                                              device, sequenceNumber),
                        KXSYS_RFPLAT_FAILED(492));
}

void RFPlatProxy::deletePartition(uint32_t partitionId, const char* device, uint32_t* sequenceNumber) {
  kxsysproxy::requireBound(bindingTable_->has_rfplat_deletePartition2(), KXSYS_RFPLAT_NOT_BOUND(500));
  kxsysproxy::checkCode(
      bindingTable_->rfplat_deletePartition2(sessionHandle_, partitionId, device, sequenceNumber),
      KXSYS_RFPLAT_FAILED(504));
}

std::string RFPlatProxy::getModuleRev(const char* component) {
  kxsysproxy::requireBound(bindingTable_->has_rfplat_getModuleRev(), KXSYS_RFPLAT_NOT_BOUND(138));
  return sizedText(
      [&](char* buffer, uint32_t* size) {
        return bindingTable_->rfplat_getModuleRev(sessionHandle_, component, buffer, size);
      },
      KXSYS_RFPLAT_FAILED(145), KXSYS_RFPLAT_FAILED(156));
}

void RFPlatProxy::checkInitializationStatus(const char* component) {
  kxsysproxy::requireBound(bindingTable_->has_rfplat_checkInitializationStatus(), KXSYS_RFPLAT_NOT_BOUND(168));
  kxsysproxy::checkCode(bindingTable_->rfplat_checkInitializationStatus(sessionHandle_, component),
                        KXSYS_RFPLAT_FAILED(174));
}

double RFPlatProxy::getTemperature(const char* sensorName, int32_t argument) {
  kxsysproxy::requireBound(bindingTable_->has_rfplat_getTemperature(), KXSYS_RFPLAT_NOT_BOUND(182));
  // value is seeded with 0.0 before the call so it is defined even if the library leaves it
  // unwritten.
  double value = 0.0;
  kxsysproxy::checkCode(bindingTable_->rfplat_getTemperature(sessionHandle_, sensorName, argument, &value),
                        KXSYS_RFPLAT_FAILED(187));
  return value;
}

double RFPlatProxy::getModulePowerConsumption() {
  kxsysproxy::requireBound(bindingTable_->has_rfplat_getModulePowerConsumption(), KXSYS_RFPLAT_NOT_BOUND(196));
  double value = 0.0;
  kxsysproxy::checkCode(bindingTable_->rfplat_getModulePowerConsumption(sessionHandle_, &value),
                        KXSYS_RFPLAT_FAILED(201));
  return value;
}

int32_t RFPlatProxy::getModulePartNumber(const char* component, int32_t which) {
  kxsysproxy::requireBound(bindingTable_->has_rfplat_getModulePartNumber(), KXSYS_RFPLAT_NOT_BOUND(210));
  int32_t value = 0;
  kxsysproxy::checkCode(bindingTable_->rfplat_getModulePartNumber(sessionHandle_, component, which, &value),
                        KXSYS_RFPLAT_FAILED(217));
  return value;
}

std::string RFPlatProxy::getModuleAssemblyNumber(const char* component) {
  kxsysproxy::requireBound(bindingTable_->has_rfplat_getModuleAssemblyNumber(), KXSYS_RFPLAT_NOT_BOUND(227));
  return sizedText(
      [&](char* buffer, uint32_t* size) {
        return bindingTable_->rfplat_getModuleAssemblyNumber(sessionHandle_, component, buffer, size);
      },
      KXSYS_RFPLAT_FAILED(234), KXSYS_RFPLAT_FAILED(245));
}

void RFPlatProxy::resetDevice() {
  kxsysproxy::requireBound(bindingTable_->has_rfplat_resetDevice(), KXSYS_RFPLAT_NOT_BOUND(257));
  kxsysproxy::checkCode(bindingTable_->rfplat_resetDevice(sessionHandle_), KXSYS_RFPLAT_FAILED(261));
}

std::vector<std::string> RFPlatProxy::getAvailablePorts() {
  kxsysproxy::requireBound(bindingTable_->has_rfplat_getAvailablePorts(), KXSYS_RFPLAT_NOT_BOUND(269));
  // An empty port list is allowed, so no empty-list site is given.
  return nameList(
      [&](char** names, int32_t* count, uint32_t maxLength) {
        return bindingTable_->rfplat_getAvailablePorts(sessionHandle_, names, count, maxLength);
      },
      true, KXSYS_RFPLAT_FAILED(276), nullptr, KXSYS_RFPLAT_FAILED(299));
}

// The library reports through a status record, not a return code. Each attempt counts and then
// fills; a failing fill starts a new attempt with a fresh count.
std::vector<rfplat_ConnectedDeviceInfo> RFPlatProxy::getConnectedDevices() {
  kxsysproxy::requireBound(bindingTable_->has_rfplat_getConnectedDevices(), KXSYS_RFPLAT_NOT_BOUND(311));
  // The list may change between the count and the fill; a failed fill starts over.
  kxerr_Status status = kxsysproxy::freshStatus();
  for (int attempt = 1;; ++attempt) {
    uint32_t count = 0;
    // The previous attempt's status, or the first fresh one, is released before being replaced, so
    // only the current attempt's status is live.
    kxerr::releaseStatus(status);
    status = kxsysproxy::freshStatus();
    kxerr_setJson(&status, nullptr);
    bindingTable_->rfplat_getConnectedDevices(sessionHandle_, nullptr, &count, &status);
    // A failing count query throws at once; only a failing fill is retried.
    if (status.code < 0) kxerr::throwStatus(status);
    // With no devices the status is released and an empty list returned without a fill call.
    if (count == 0) {
      kxerr::releaseStatus(status);
      return {};
    }
    std::vector<rfplat_ConnectedDeviceInfo> records(count);  // value-initialised: zero-filled
    bindingTable_->rfplat_getConnectedDevices(sessionHandle_, records.data(), &count, &status);
    // The vector keeps the size from the count query; the count the fill writes is not used to
    // trim it.
    if (status.code >= 0) {
      kxerr::releaseStatus(status);
      return records;
    }
    // With kConnectedDeviceAttempts at 100, failing fills 1 through 99 loop back and the 100th
    // throws its status.
    if (attempt == kConnectedDeviceAttempts) kxerr::throwStatus(status);
  }
}

// The same as naming an empty component.
void RFPlatProxy::selfTest() { selfTest(""); }

void RFPlatProxy::selfTest(const char* component) {
  kxsysproxy::requireBound(bindingTable_->has_rfplat_selfTest(), KXSYS_RFPLAT_NOT_BOUND(355));
  kxerr_Status status = kxsysproxy::freshStatus();
  // Like getConnectedDevices, this entry reports through a status, checked after the call rather
  // than by checkCode.
  bindingTable_->rfplat_selfTest(sessionHandle_, component, &status);
  kxsysproxy::checkStatus(status);
}

int32_t RFPlatProxy::getDriverInterfaceVersion() {
  kxsysproxy::requireBound(bindingTable_->has_rfplat_getDriverInterfaceVersion(), KXSYS_RFPLAT_NOT_BOUND(366));
  int32_t value = 0;
  kxsysproxy::checkCode(bindingTable_->rfplat_getDriverInterfaceVersion(sessionHandle_, &value),
                        KXSYS_RFPLAT_FAILED(373));
  return value;
}

int32_t RFPlatProxy::getSiloVariant(const char* component) {
  kxsysproxy::requireBound(bindingTable_->has_rfplat_getSiloVariant(), KXSYS_RFPLAT_NOT_BOUND(383));
  int32_t value = 0;
  kxsysproxy::checkCode(bindingTable_->rfplat_getSiloVariant(sessionHandle_, component, &value),
                        KXSYS_RFPLAT_FAILED(390));
  return value;
}

// Reserve and unreserve are checked for binding separately, so a library exporting only one fails
// on the other alone.
void RFPlatProxy::reserveDeviceForFirmwareUpdate() {
  kxsysproxy::requireBound(bindingTable_->has_rfplat_reserveDeviceForFirmwareUpdate(), KXSYS_RFPLAT_NOT_BOUND(559));
  kxsysproxy::checkCode(bindingTable_->rfplat_reserveDeviceForFirmwareUpdate(sessionHandle_),
                        KXSYS_RFPLAT_FAILED(563));
}

void RFPlatProxy::unreserveDeviceAfterFirmwareUpdate() {
  kxsysproxy::requireBound(bindingTable_->has_rfplat_unreserveDeviceAfterFirmwareUpdate(),
                           KXSYS_RFPLAT_NOT_BOUND(571));
  kxsysproxy::checkCode(bindingTable_->rfplat_unreserveDeviceAfterFirmwareUpdate(sessionHandle_),
                        KXSYS_RFPLAT_FAILED(575));
}

std::string RFPlatProxy::getDriverAttribute(const char* component, uint32_t attribute) {
  kxsysproxy::requireBound(bindingTable_->has_rfplat_getDriverAttribute(), KXSYS_RFPLAT_NOT_BOUND(629));
  // attribute passes through as a number; the text comes through the same size query and fetch as
  // the revision texts.
  return sizedText(
      [&](char* buffer, uint32_t* size) {
        return bindingTable_->rfplat_getDriverAttribute(sessionHandle_, component, attribute, buffer, size);
      },
      KXSYS_RFPLAT_FAILED(638), KXSYS_RFPLAT_FAILED(650));
}

}  // namespace rfplat
