/*
 * Implements the RF platform session over the driver's rfplat proxy, along with free helpers that
 * turn driver numbers into texts. Most methods resolve a component name to a ModuleDescriptor
 * through findModule. findModule reads the driver's module list once through getModules and caches
 * it in modules_. Each method then makes one proxy call under an ApalStatusThrower, which raises
 * the driver's failure when its scope closes. Methods that address a module by index go through
 * moduleIndexFromName instead and do not use the cache. The only other state is
 * reservedForFirmwareUpdate_, which pairs the firmware-update reserve and unreserve calls.
 */
#include "module/rfplat/RFPlatSession.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <utility>

#include "families/ErrorSite.h"
#include "module/ModuleCodes.h"
#include "module/rfplat/TemperatureSensors.h"
#include "platform/error/Codes.h"
#include "platform/error/Exception.h"

namespace kxmxl {
// A second firmware-update reservation, and a release without one.
constexpr int32_t kErrorResourceAlreadyReserved = -1074097852;                                 // 0xBFFA9144
constexpr int32_t kErrorCannotGetPropertyWhenTaskNotReservedCommittedOrRunning = -1074098122;  // 0xBFFA9036
}  // namespace kxmxl

namespace rfplat {

// The record's size and field offsets are pinned, so any change to its layout fails the build.
static_assert(sizeof(rfplat_ConnectedDeviceInfo) == 152, "connected device record size");
static_assert(offsetof(rfplat_ConnectedDeviceInfo, parentPid) == 8 &&
                  offsetof(rfplat_ConnectedDeviceInfo, index) == 16 &&
                  offsetof(rfplat_ConnectedDeviceInfo, parentIndex) == 17 &&
                  offsetof(rfplat_ConnectedDeviceInfo, hasFlash) == 18 &&
                  offsetof(rfplat_ConnectedDeviceInfo, name) == 24,
              "connected device record layout");

namespace {

using kxerr::ApalStatusThrower;

// A root module names itself as its parent, and getModules skips the parent check for it.
bool isRoot(const ModuleDescriptor& d) { return d.pid == d.parentPid && d.index == d.parentIndex; }

}  // namespace

// Every field is zero except hasFlash, which is 1. getModules prefills its list with this
// descriptor and uses it alone when the driver reports no modules.
ModuleDescriptor defaultDescriptor() {
  ModuleDescriptor d;
  std::memset(&d, 0, sizeof d);
  d.hasFlash = 1;
  return d;
}

// Only these five fields are compared, so padding bytes play no part.
bool isDefaultDescriptor(const ModuleDescriptor& d) {
  const ModuleDescriptor def = defaultDescriptor();
  return d.pid == def.pid && d.index == def.index && d.hasFlash == def.hasFlash &&
         d.parentPid == def.parentPid && d.parentIndex == def.parentIndex;
}

// A linear lookup by exact text. NULL and "" both give 0, "rf0"/"rmm0" and "rf1"/"rmm1" share an
// index, and any other name throws invalidParameter.
uint32_t moduleIndexFromName(const char* name) {
  static const struct {
    const char* name;
    uint32_t index;
  } kIndexes[] = {
      {"", 0},
      {"module", 0},
      {"basecard", 1},
      {"daughtercard", 2},
      {"rf0", 3},
      {"rmm0", 3},
      {"rf1", 4},
      {"rmm1", 4},
      {"rf0switch0", 5},
      {"rf0switch1", 6},
      {"rf1switch0", 7},
      {"rf1switch1", 8},
      {"dotRevision", 9},
      {"auxSwitch_daughtercard", 10},
  };
  if (name == nullptr) return 0;
  for (const auto& row : kIndexes)
    if (std::strcmp(row.name, name) == 0) return row.index;
  KXHAL_RAISE(kxapalerr_invalidParameter);
}

// Worked: 0xFFFFFFFF gives "", 7 gives "7", 11 gives "B", and 36 gives "AA" (b = 26). 711 gives
// "ZZ" (b = 701 = 26*26+25). Above 711 there is no two-letter text, so it throws.
std::string moduleRevisionToString(uint32_t code) {
  if (code == 0xFFFFFFFFu) return std::string();
  if (code <= 9) return std::string(1, static_cast<char>('0' + code));
  if (code <= 35) return std::string(1, static_cast<char>('A' + code - 10));
  if (code <= 711) {
    const uint32_t b = code - 10;
    std::string text;
    text += static_cast<char>('A' + b / 26 - 1);
    text += static_cast<char>('A' + b % 26);
    return text;
  }
  KXHAL_RAISE(kxapalerr_softwareFaultAPALInternalUseOnly);
}

// 0 gives "". Otherwise the text is the top byte, two nibbles, a phase letter from two bits and a
// 14-bit count: 0x0120C003 gives "1.2.0f3".
std::string versionToString(uint32_t version) {
  if (version == 0) return std::string();
  static const char kPhases[] = {'d', 'a', 'b', 'f'};
  char text[48];
  std::snprintf(text, sizeof text, "%" PRIu32 ".%" PRIu32 ".%" PRIu32 "%c%" PRIu32, version >> 24,
                (version >> 20) & 0xFu, (version >> 16) & 0xFu, kPhases[(version >> 14) & 0x3u],
                version & 0x3FFFu);
  return text;
}

// Upper-case hex with no padding or prefix: 0x1A2B gives "1A2B".
std::string serialNumberToString(uint64_t serial) {
  std::ostringstream out;
  out << std::hex << std::uppercase << serial;
  return out.str();
}

// The module list is not read here; getModules reads it on first use.
RFPlatSession::RFPlatSession(std::shared_ptr<vrkhal::iInterfaceProxy_rfplat>&& proxy,
                             const std::string& sessionName)
    : proxy_(std::move(proxy)), sessionName_(sessionName) {
  modules_.max_load_factor(1.0f);
}

RFPlatSession::~RFPlatSession() { modules_.clear(); }

// The first call asks the driver for the count with a null buffer, then for the descriptors, and
// caches the result. Even a zero count stores one entry, so the map is not empty again. Later
// calls therefore return at once, and references handed out by findModule stay valid.
const RFPlatSession::ModuleMap& RFPlatSession::getModules() {
  if (!modules_.empty()) return modules_;
  uint32_t count = 0;
  {
    ApalStatusThrower status;
    count = proxy_->rfplat_getModuleList(nullptr, 0, status);
  }
  // When no modules are reported, the session stands alone as one default descriptor named after
  // the session.
  if (count == 0) {
    const ModuleDescriptor def = defaultDescriptor();
    std::string name = getComponentNameForDescriptor(def);
    modules_.emplace(std::move(name), def);
    return modules_;
  }
  // The driver's count decides an allocation and a byte size: an absurd one is refused.
  if (count > kMaxModuleCount) KXHAL_RAISE(kxapalerr_bufferTooSmall);
  // The list is prefilled with default descriptors, so any entry the driver leaves unwritten holds
  // known values.
  std::vector<ModuleDescriptor> list(count, defaultDescriptor());
  uint32_t listed = 0;
  {
    ApalStatusThrower status;
    listed = proxy_->rfplat_getModuleList(list.data(),
                                          count * static_cast<uint32_t>(sizeof(ModuleDescriptor)), status);
  }
  // The second call must list exactly as many modules as the first one reported.
  if (listed != count) KXHAL_RAISE(kxapalerr_softwareFaultAPALInternalUseOnly);
  // Every non-root module needs another listed module as its parent. A dangling parent throws
  // resourceNotFound before anything is cached.
  for (const ModuleDescriptor& d : list) {
    if (isRoot(d)) continue;
    const bool parentListed = std::any_of(list.begin(), list.end(), [&](const ModuleDescriptor& p) {
      return &p != &d && p.pid == d.parentPid && p.index == d.parentIndex;
    });
    if (!parentListed) KXHAL_RAISE(kxapalerr_resourceNotFound);
  }
  // Named into a local map first: a naming failure part-way must not leave a partial
  // list cached as if it were the whole one.
  ModuleMap named;
  named.max_load_factor(1.0f);
  for (const ModuleDescriptor& d : list) {
    std::string name = getComponentNameForDescriptor(d);
    // When two descriptors get the same name, emplace keeps the first.
    named.emplace(std::move(name), d);
  }
  modules_.swap(named);
  return modules_;
}

const ModuleDescriptor& RFPlatSession::findModule(const char* component) {
  // NULL means the session's own component.
  const std::string name = component != nullptr ? std::string(component) : sessionName_;
  const ModuleMap& modules = getModules();
  auto it = modules.find(name);
  if (it != modules.end()) return it->second;
  // Fallback for names containing "rf0": a name such as "rf0switch1" that is not found as such
  // resolves to the "rmm0" module. Any other unknown name throws.
  if (name.find("rf0") != std::string::npos) {
    it = modules.find("rmm0");
    if (it != modules.end()) return it->second;
  }
  KXHAL_RAISE(kxapalerr_invalidParameter);
}

const ModuleDescriptor& RFPlatSession::findFlashModule(const char* component,
                                                       const kxerr_SourceLocation* noFlashSite) {
  const ModuleDescriptor& d = findModule(component);
  // The error carries the site the caller passed, not a location in this helper.
  if (d.hasFlash == 0) kxerr::throwAtSite(kxapalerr_invalidParameter, noFlashSite);
  return d;
}

std::string RFPlatSession::getSerialNumber(const void* descriptor, const char* component) {
  // Only a NULL descriptor is accepted; the module comes from the component name.
  if (descriptor != nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  const ModuleDescriptor& d = findModule(component);
  uint64_t serial = 0;
  {
    ApalStatusThrower status;
    proxy_->rfplat_getSerialNumber(serial, d, status);
  }
  return serialNumberToString(serial);
}

void RFPlatSession::firmwareRevisions(const char* firmwareTarget, const char* component, uint32_t& current,
                                      uint32_t& oldest) {
  const ModuleDescriptor& d = findModule(component);
  // getComponentIndex accepts only NULL, "" or the session name, so the target index passed on is
  // always 0.
  const uint32_t target = getComponentIndex(firmwareTarget);
  ApalStatusThrower status;
  proxy_->rfplat_getFirmwareRevision(target, d, current, oldest, status);
}

std::string RFPlatSession::getFirmwareRev(const char* firmwareTarget, const char* component) {
  uint32_t current = 0, oldest = 0;
  firmwareRevisions(firmwareTarget, component, current, oldest);
  // Both getters read both revisions with one driver call and keep one of them.
  return versionToString(current);
}

std::string RFPlatSession::getOldestCompatibleFirmwareRev(const char* firmwareTarget, const char* component) {
  uint32_t current = 0, oldest = 0;
  firmwareRevisions(firmwareTarget, component, current, oldest);
  return versionToString(oldest);
}

void RFPlatSession::programFirmwareRevisions(const char* firmwareTarget, const char* component,
                                             uint32_t first, uint32_t second) {
  // Unlike firmwareRevisions, this checks the target before the module lookup.
  const uint32_t target = getComponentIndex(firmwareTarget);
  const ModuleDescriptor& d = findModule(component);
  ApalStatusThrower status;
  proxy_->rfplat_programFirmwareRevisions(target, d, first, second, status);
}

// Names of the cached modules that have flash, sorted because the map's order is unspecified.
std::vector<std::string> RFPlatSession::getFlashDevices() {
  std::vector<std::string> names;
  for (const auto& entry : getModules())
    if (entry.second.hasFlash != 0) names.push_back(entry.first);
  std::sort(names.begin(), names.end());
  return names;
}

void RFPlatSession::getFlashDeviceInfo(int32_t* first, int32_t* second, int32_t* third,
                                       const char* component) {
  if (first == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  if (second == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  if (third == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  *first = 0;
  *second = 0;
  *third = 0;
  // The outputs are already zero here, so a failed lookup or a module without flash leaves 0 in
  // all three.
  const ModuleDescriptor& d = findFlashModule(component, KXHAL_SITE(kxapalerr_invalidParameter));
  ApalStatusThrower status;
  proxy_->rfplat_getFlashDeviceInfo(*first, *second, *third, d, status);
}

// *count is the array's capacity on entry and the driver's partition count on return. With a NULL
// array, the count is returned without the capacity check.
void RFPlatSession::getPartitionList(uint32_t* partitionIds, uint32_t* count, const char* component) {
  if (count == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  const ModuleDescriptor& d = findFlashModule(component, KXHAL_SITE(kxapalerr_invalidParameter));
  // The byte size is 32 bits wide: a larger capacity is clamped, never wrapped.
  const uint32_t capacity = std::min<uint32_t>(*count, UINT32_MAX / 4);
  {
    // Example: a *count of 0x50000000 is clamped to 0x3FFFFFFF, which gives a byte size of
    // 0xFFFFFFFC.
    ApalStatusThrower status;
    *count = proxy_->rfplat_getPartitionList(partitionIds, capacity * 4, d, status);
  }
  // More partitions than the array holds were not all written: not reported as a full list.
  if (partitionIds != nullptr && *count > capacity) KXHAL_RAISE(kxapalerr_bufferTooSmall);
}

void RFPlatSession::readPartitionTable(void* buffer, uint32_t size, uint8_t option, const char* component) {
  const ModuleDescriptor& d = findFlashModule(component, KXHAL_SITE(kxapalerr_invalidParameter));
  ApalStatusThrower status;
  proxy_->rfplat_readPartitionTable(buffer, size, option, d, status);
}

// *size holds the buffer's capacity in bytes on entry and the length the driver reports on return.
// *sequenceNumber is handed to the driver by reference.
void RFPlatSession::readPartition(uint32_t partitionId, void* buffer, uint32_t* size, const char* component,
                                  uint32_t* sequenceNumber) {
  if (size == nullptr || sequenceNumber == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  const ModuleDescriptor& d = findFlashModule(component, KXHAL_SITE(kxapalerr_invalidParameter));
  const uint32_t capacity = *size;
  {
    ApalStatusThrower status;
    proxy_->rfplat_readPartition(partitionId, buffer, *size, d, *sequenceNumber, status);
  }
  // A length beyond the buffer cannot all have been read: the caller gets the length it
  // needs, never a success that claims more bytes than it gave room for.
  if (buffer != nullptr && *size > capacity) KXHAL_RAISE(kxapalerr_bufferTooSmall);
}

void RFPlatSession::writePartition(uint32_t partitionId, const void* data, uint32_t size, uint8_t softCopy,
                                   const char* component, uint32_t* sequenceNumber) {
  if (sequenceNumber == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  const ModuleDescriptor& d = findFlashModule(component, KXHAL_SITE(kxapalerr_invalidParameter));
  ApalStatusThrower status;
  proxy_->rfplat_writePartition(partitionId, data, size, softCopy, d, *sequenceNumber, status);
}

void RFPlatSession::deletePartition(uint32_t partitionId, const char* component, uint32_t* sequenceNumber) {
  if (sequenceNumber == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  const ModuleDescriptor& d = findFlashModule(component, KXHAL_SITE(kxapalerr_invalidParameter));
  ApalStatusThrower status;
  proxy_->rfplat_deletePartition(partitionId, d, *sequenceNumber, status);
}

// For index 0 (NULL, "" or "module"), this also reads the dot revision at index 9 and appends it
// only when it is at least 100. Code 1 with dot 123 gives "1.123"; with dot 42 it gives just "1".
std::string RFPlatSession::getModuleRev(const char* component) {
  const uint32_t index = moduleIndexFromName(component);
  uint32_t code = 0;
  {
    ApalStatusThrower status;
    proxy_->rfplat_getModuleRevision(index, code, status);
  }
  std::string text = moduleRevisionToString(code);
  if (index == 0) {
    // The dot revision is optional: whatever this read reports is ignored.
    nKXAPALS100::tStatus quiet;
    uint32_t dot = 0;
    // A plain status, not a thrower, so a failure of this read raises nothing.
    proxy_->rfplat_getModuleRevision(9, dot, quiet);
    if (quiet.code == 0 && dot >= 100) text += "." + std::to_string(dot);
  }
  return text;
}

void RFPlatSession::checkInitializationStatus(const char* component) {
  const uint32_t index = moduleIndexFromName(component);
  ApalStatusThrower status;
  proxy_->rfplat_checkInitializationStatus(index, status);
}

// raw and divisor are preset to 0 and 1. The signed argument reaches the driver as its unsigned
// bit pattern.
void RFPlatSession::readSensor(uint32_t sensorId, int32_t argument, int32_t& raw, int32_t& divisor) {
  raw = 0;
  divisor = 1;
  ApalStatusThrower status;
  proxy_->rfplat_getTemperature(sensorId, static_cast<uint32_t>(argument), raw, divisor, status);
}

double RFPlatSession::getTemperature(const char* sensorName, int32_t argument) {
  // No text can be made of a missing name: refused as a software fault, not dereferenced.
  if (sensorName == nullptr) KXHAL_RAISE(kxapalerr_softwareFaultAPALInternalUseOnly);
  // Sensor names map to driver ids through sensorIdTable. An unknown name throws invalidParameter
  // before any driver call.
  const auto& table = sensorIdTable();
  const auto it = table.find(sensorName);
  if (it == table.end()) KXHAL_RAISE(kxapalerr_invalidParameter);
  int32_t raw = 0, divisor = 1;
  readSensor(static_cast<uint32_t>(it->second), argument, raw, divisor);
  // The same argument, as unsigned, goes to convertQuotient together with the raw value and
  // divisor.
  return kx7402hal::convertQuotient(raw, divisor, static_cast<uint32_t>(argument));
}

double RFPlatSession::getModulePowerConsumption() {
  int32_t value = 0;
  {
    ApalStatusThrower status;
    proxy_->rfplat_getModulePowerConsumption(value, status);
  }
  // The driver's integer is divided by 1000: 12500 gives 12.5.
  return static_cast<double>(value) / 1000.0;
}

int32_t RFPlatSession::getModulePartNumber(const char* component, int32_t which) {
  const uint32_t index = moduleIndexFromName(component);
  // which must be 0 or 1. The unsigned result is returned as its signed bit pattern.
  if (which != 0 && which != 1) KXHAL_RAISE(kxapalerr_invalidParameter);
  uint32_t value = 0;
  {
    ApalStatusThrower status;
    value = proxy_->rfplat_getModuleInfoValue(index, static_cast<uint32_t>(which), status);
  }
  return static_cast<int32_t>(value);
}

// Three separate thrower scopes, so a failed read throws before the next one is made. The text is
// the base, the revision letters, the dash value padded to two digits and "L": base 12345, code 11
// and dash 3 give "12345B-03L".
std::string RFPlatSession::getModuleAssemblyNumber(const char* component) {
  const uint32_t index = moduleIndexFromName(component);
  uint32_t base = 0, dash = 0, code = 0;
  {
    ApalStatusThrower status;
    base = proxy_->rfplat_getModuleInfoValue(index, 0, status);
  }
  {
    ApalStatusThrower status;
    dash = proxy_->rfplat_getModuleInfoValue(index, 1, status);
  }
  {
    ApalStatusThrower status;
    proxy_->rfplat_getModuleRevision(index, code, status);
  }
  const std::string letters = moduleRevisionToString(code);
  char text[384];
  const int written =
      std::snprintf(text, sizeof text, "%" PRIu32 "%s-%02" PRIu32 "L", base, letters.c_str(), dash);
  // A negative result, or a text longer than 383 characters that snprintf truncated, is refused
  // rather than returned cut.
  if (written < 0 || written > 383) KXHAL_RAISE(kxapalerr_softwareFaultAPALInternalUseOnly);
  return std::string(text, static_cast<size_t>(written));
}

void RFPlatSession::resetDevice() {
  ApalStatusThrower status;
  proxy_->rfplat_resetDevice(status);
}

// Always empty.
std::vector<std::string> RFPlatSession::getAvailablePorts() { return {}; }

// Each cached module gets one zeroed record, so padding and the unused tail of the name are zero.
// A name over 127 characters is refused, so the copy with its NUL writes at most 128 bytes.
std::vector<rfplat_ConnectedDeviceInfo> RFPlatSession::getConnectedDevices() {
  const ModuleMap& modules = getModules();
  std::vector<rfplat_ConnectedDeviceInfo> records;
  records.reserve(modules.size());
  for (const auto& entry : modules) {
    if (entry.first.size() > 127) KXHAL_RAISE(kxapalerr_invalidParameter);
    rfplat_ConnectedDeviceInfo r;
    std::memset(&r, 0, sizeof r);
    r.pid = entry.second.pid;
    r.parentPid = entry.second.parentPid;
    r.index = entry.second.index;
    r.parentIndex = entry.second.parentIndex;
    r.hasFlash = entry.second.hasFlash;
    std::memcpy(r.name, entry.first.c_str(), entry.first.size() + 1);
    records.push_back(r);
  }
  // Sorted by name because the map's order is unspecified. The comparison is bounded by the name
  // array's size.
  std::sort(records.begin(), records.end(),
            [](const rfplat_ConnectedDeviceInfo& a, const rfplat_ConnectedDeviceInfo& b) {
              return std::strncmp(a.name, b.name, sizeof a.name) < 0;
            });
  return records;
}

// The no-argument form tests the session's own component.
void RFPlatSession::selfTest() { selfTest(sessionName_.c_str()); }

void RFPlatSession::selfTest(const char* component) {
  const ModuleDescriptor& d = findModule(component);
  ApalStatusThrower status;
  proxy_->rfplat_selfTest(d, status);
}

int32_t RFPlatSession::getDriverInterfaceVersion() {
  uint32_t version = 0;
  {
    ApalStatusThrower status;
    version = proxy_->rfplat_getDriverInterfaceVersion(status);
  }
  return static_cast<int32_t>(version);
}

int32_t RFPlatSession::getSiloVariant(const char* component) {
  const ModuleDescriptor& d = findModule(component);
  uint32_t variant = 0;
  {
    ApalStatusThrower status;
    variant = proxy_->rfplat_getSiloVariant(d, status);
  }
  return static_cast<int32_t>(variant);
}

// A second reservation throws kErrorResourceAlreadyReserved without reaching the driver. The flag
// is set only after the driver accepts, so a failed call leaves the session unreserved.
void RFPlatSession::reserveDeviceForFirmwareUpdate() {
  if (reservedForFirmwareUpdate_.load()) KXHAL_RAISE(kxmxl::kErrorResourceAlreadyReserved);
  {
    ApalStatusThrower status;
    proxy_->rfplat_reserveDeviceForFirmwareUpdate(status);
  }
  reservedForFirmwareUpdate_.store(true);
}

// A release without a reservation throws before reaching the driver. The flag clears only after
// the driver call succeeds, so a failed release leaves the session reserved and can be retried.
void RFPlatSession::unreserveDeviceAfterFirmwareUpdate() {
  if (!reservedForFirmwareUpdate_.load())
    KXHAL_RAISE(kxmxl::kErrorCannotGetPropertyWhenTaskNotReservedCommittedOrRunning);
  {
    ApalStatusThrower status;
    proxy_->rfplat_unreserveDeviceAfterFirmwareUpdate(status);
  }
  reservedForFirmwareUpdate_.store(false);
}

// attribute must be 0 or 1. The driver's value is formatted as a version, so 0 gives "".
std::string RFPlatSession::getDriverAttribute(const char* component, uint32_t attribute) {
  if (attribute > 1) KXHAL_RAISE(kxapalerr_invalidParameter);
  const uint32_t index = moduleIndexFromName(component);
  uint32_t value = 0;
  {
    ApalStatusThrower status;
    proxy_->rfplat_getDriverAttribute(index, attribute, value, status);
  }
  return versionToString(value);
}

// Only the default descriptor has a name, the session's; any other descriptor throws
// invalidParameter.
std::string RFPlatSession::getComponentNameForDescriptor(const ModuleDescriptor& descriptor) {
  if (!isDefaultDescriptor(descriptor)) KXHAL_RAISE(kxapalerr_invalidParameter);
  return sessionName_;
}

// NULL, "" or the session name give index 0; every other name throws.
uint32_t RFPlatSession::getComponentIndex(const char* name) {
  if (name == nullptr || name[0] == '\0' || sessionName_ == name) return 0;
  KXHAL_RAISE(kxapalerr_invalidParameter);
}

}  // namespace rfplat
