/*
 * The module's RF platform session, created by createInstance from either a JSON resource or a
 * path that starts with '/'. Component names are built from a part's pid and index together with
 * its parent's. Serial numbers get the driver's short text prefix. Temperatures for "rf0" and
 * "rf1" come from a per-session map that is filled lazily from the cached parts; every other
 * sensor name falls through to the base class. selfTest runs the driver's test on one or more
 * parts and, for parts with switches, checks their switch count against the build option.
 */
#include "module/rfplat/t7402RFPlatSession.h"

#include <cjson/cJSON.h>

#include <cstring>
#include <utility>

#include "families/ErrorSite.h"
#include "module/ModuleCodes.h"
#include "platform/driver/StandaloneInterfaceProxies.h"
#include "platform/error/Codes.h"
#include "platform/error/Exception.h"
#include "platform/error/JsonCursor.h"
#include "platform/error/Trace.h"

namespace kx7402hal {

namespace {

// The code the self-test reports when the switch accessories do not match the build option.
constexpr int64_t kSwitchCountMismatch = -52018;

// The seven pids accepted as either a part or its parent when a component name is built.
bool isKnownPid(uint64_t pid) {
  switch (pid) {
    case kPidModule7402:
    case kPidModule7419:
    case kPidModule7436:
    case kPidRf:
    case kPidRfWithSwitches:
    case kPidRfPnC:
    case kPidSwitch:
      return true;
    default:
      return false;
  }
}

// Used only to name a failing part whose component name is empty; a pid not in the switch is
// reported as its decimal number.
std::string deviceTypeText(uint64_t pid) {
  switch (pid) {
    case kPidModule7402:
      return "KX PXIe-7402";
    case kPidModule7436:
      return "KX PXIe-7436";
    case kPidModule7419:
      return "KX PXIe-7419";
    default:
      return "Unknown pid: " + std::to_string(pid);
  }
}

// Deletes the parse tree when the scope ends, including when a raise leaves createInstance early.
struct JsonTree {
  cJSON* root;
  ~JsonTree() { cJSON_Delete(root); }
};

}  // namespace

// Parent and child names are joined, so a switch with index 1 under an RF part with index 0
// becomes "rf0switch1", and an RF part with index 0 under a module pid becomes plain "rf0".
std::string partName(uint64_t pid, uint8_t index) {
  if (pid == kPidRf || pid == kPidRfWithSwitches || pid == kPidRfPnC) return "rf" + std::to_string(index);
  if (pid == kPidSwitch) return "switch" + std::to_string(index);
  return std::string();
}

t7402RFPlatSession::t7402RFPlatSession(std::shared_ptr<vrkhal::iInterfaceProxy_rfplat>&& proxy)
    : rfplat::RFPlatSession(std::move(proxy), std::string()) {}

t7402RFPlatSession::~t7402RFPlatSession() { sensors_.clear(); }

std::string t7402RFPlatSession::getComponentNameForDescriptor(const rfplat::ModuleDescriptor& descriptor) {
  if (!isKnownPid(descriptor.pid) || !isKnownPid(descriptor.parentPid))
    KXHAL_RAISE(kxapalerr_invalidParameter);
  return partName(descriptor.parentPid, descriptor.parentIndex) + partName(descriptor.pid, descriptor.index);
}

// Only the module itself (null, "" or "module") and "internal8245" are valid; any other name
// raises invalid parameter.
uint32_t t7402RFPlatSession::getComponentIndex(const char* name) {
  if (name == nullptr || std::strcmp(name, "") == 0 || std::strcmp(name, "module") == 0) return 0;
  if (std::strcmp(name, "internal8245") == 0) return 1;
  KXHAL_RAISE(kxapalerr_invalidParameter);
}

std::string t7402RFPlatSession::getSerialNumberPrefix(const char* component) {
  const rfplat::ModuleDescriptor& d = findModule(component);
  uint64_t value = 0;
  {
    kxerr::ApalStatusThrower status;
    proxy().rfplat_getSerialNumberString(value, d, status);
  }
  std::string prefix;
  // Only the low 32 bits are read, highest byte first, and the loop stops at the first zero byte;
  // for example, 0x41420000 gives "AB".
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((value >> shift) & 0xFFu);
    if (c == '\0') break;
    prefix += c;
  }
  return prefix;
}

std::string t7402RFPlatSession::getSerialNumber(const void* descriptor, const char* component) {
  // Only a null descriptor is accepted; the part is always chosen by component name.
  if (descriptor != nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  // "if" is treated as the module itself, so it returns bare hex with no prefix lookup.
  if (component != nullptr && std::strcmp(component, "if") == 0) component = "";
  const rfplat::ModuleDescriptor& d = findModule(component);
  uint64_t serial = 0;
  {
    kxerr::ApalStatusThrower status;
    proxy().rfplat_getSerialNumber(serial, d, status);
  }
  std::string hex = rfplat::serialNumberToString(serial);
  if (component == nullptr || component[0] == '\0') return hex;
  const std::string prefix = getSerialNumberPrefix(component);
  if (prefix.empty()) return hex;
  // When a prefix exists, the hex part is padded to at least four digits; for example, prefix "AB"
  // with serial 0x1A gives "AB001A".
  if (hex.size() < 4) hex.insert(0, 4 - hex.size(), '0');
  return prefix + hex;
}

void t7402RFPlatSession::programFirmwareRevisions(const char* firmwareTarget, const char* component,
                                                  uint32_t first, uint32_t second) {
  // The same "if" to module mapping as getSerialNumber, applied before the base class resolves the
  // part.
  if (component != nullptr && std::strcmp(component, "if") == 0) component = "";
  rfplat::RFPlatSession::programFirmwareRevisions(firmwareTarget, component, first, second);
}

// Parts with an index above 1 and pids other than the three RF kinds get no entry. emplace keeps
// the first part found for an index. If nothing qualifies the map stays empty, so the build runs
// again on the next call.
void t7402RFPlatSession::buildSensorMap() {
  for (const auto& entry : getModules()) {
    const rfplat::ModuleDescriptor& d = entry.second;
    if (d.index > 1) continue;
    const char* name = d.index == 0 ? "rf0" : "rf1";
    if (d.pid == kPidRf || d.pid == kPidRfWithSwitches)
      sensors_.emplace(name, SensorEntry{&convertScaledOffset, d.index == 0 ? 18 : 19});
    else if (d.pid == kPidRfPnC)
      sensors_.emplace(name, SensorEntry{&convertQuotient, d.index == 0 ? 46 : 47});
  }
}

double t7402RFPlatSession::getTemperature(const char* sensorName, int32_t argument) {
  // The map is checked before the name, so even a call that later raises fills it.
  if (sensors_.empty()) buildSensorMap();
  // No text can be made of a missing name: refused as a software fault, not dereferenced.
  if (sensorName == nullptr) KXHAL_RAISE(kxapalerr_softwareFaultAPALInternalUseOnly);
  const auto it = sensors_.find(sensorName);
  // Names not in this map, including every row of the shared sensor table, are read by the base
  // class.
  if (it == sensors_.end()) return rfplat::RFPlatSession::getTemperature(sensorName, argument);
  // The divisor starts at 1, matching what readSensor presets.
  int32_t raw = 0, divisor = 1;
  readSensor(static_cast<uint32_t>(it->second.sensorId), argument, raw, divisor);
  return it->second.convert(raw, divisor, static_cast<uint32_t>(argument));
}

void t7402RFPlatSession::collectComponentsContaining(const std::string& text,
                                                     std::vector<std::string>& list) {
  for (const auto& entry : getModules())
    if (entry.first.find(text) != std::string::npos) list.push_back(entry.first);
}

uint32_t t7402RFPlatSession::countSwitches(const char* component) {
  // A null component makes the needle plain "switch", so every cached name containing it is
  // counted. "rf0" counts "rf0switch0" and "rf0switch1".
  const std::string needle = std::string(component != nullptr ? component : "") + "switch";
  uint32_t found = 0;
  for (const auto& entry : getModules())
    if (entry.first.find(needle) != std::string::npos) ++found;
  return found;
}

int32_t t7402RFPlatSession::switchAccessoryCount(int32_t buildOption) {
  // C++ keeps the sign of the dividend, so a negative build option gives a negative remainder and
  // raises. For example, 8262 gives 2 and 8265 raises.
  const int32_t count = buildOption % 10;
  if (count >= 0 && count <= 2) return count;
  KXHAL_RAISE_WITH(kxapalerr_softwareFaultAPALInternalUseOnly, [&](kxerr_Status& status) {
    kxmxl::openTranslatorOrderedData(status, kxmxl::kTranslatorKx7402Hal)
        .addElaboration("Unexpected build option. Could not determine switch accessory count")
        .addUsageInt32("BuildOption", buildOption);
  });
}

void t7402RFPlatSession::selfTest(const char* component) {
  const std::string requested = component != nullptr ? component : sessionName();
  std::vector<std::string> names;
  // "if" gives one empty name, meaning the module itself. An empty request tests every cached
  // part. A part with switches also tests every component whose name contains its own.
  if (requested == "if") {
    names.emplace_back();
  } else if (requested.empty()) {
    for (const auto& entry : getModules()) names.push_back(entry.first);
  } else if (findModule(requested.c_str()).pid == kPidRfWithSwitches) {
    collectComponentsContaining(requested, names);
  } else {
    names.push_back(requested);
  }

  nKXAPALS100::tStatus proxyStatus;
  for (const std::string& name : names) {
    const rfplat::ModuleDescriptor& d = findModule(name.c_str());
    proxy().rfplat_selfTest(d, proxyStatus);
    // The switch check runs only when the driver test passed, and a mismatch replaces the passing
    // code with kSwitchCountMismatch.
    if (d.pid == kPidRfWithSwitches && proxyStatus.code >= 0) {
      const int32_t build = getModulePartNumber(name.c_str(), 1);
      const uint32_t found = countSwitches(name.c_str());
      const int32_t expected = switchAccessoryCount(build);
      if (static_cast<int64_t>(found) != expected) {
        proxyStatus.setCode(kSwitchCountMismatch, KXHAL_COMPONENT, __FILE_NAME__, __LINE__);
        kxapal_trace(0x4000, KXAPAL_TRACE_SITE(), "3904 count not equal to 8263 Build Option Number");
      }
    }
    if (proxyStatus.code < 0) {
      // An empty name, meaning the module itself, is reported by its device type text.
      const std::string text = name.empty() ? deviceTypeText(d.pid) : name;
      kxerr::throwAtSite(static_cast<int32_t>(proxyStatus.code), KXHAL_SITE(proxyStatus.getCode()),
                         [&](kxerr_Status& status) {
                           kxmxl::openTranslatorOrderedData(status, kxmxl::kTranslatorKx7402Hal)
                               .addUsageString("kUsageTypeDeviceType", text.c_str());
                         });
    }
  }
}

}  // namespace kx7402hal

namespace rfplat {

RFPlatInterface* createInstance(const char* resource, const char* options) {
  // Any non-empty options string is refused.
  if (options != nullptr && options[0] != '\0') KXHAL_RAISE(kxapalerr_invalidParameter);
  if (resource == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  std::string path;
  {
    const kx7402hal::JsonTree tree{cJSON_Parse(resource)};
    const cJSON* member =
        cJSON_IsObject(tree.root) ? cJSON_GetObjectItem(tree.root, "deviceInterfacePath") : nullptr;
    if (cJSON_IsString(member) && member->valuestring != nullptr)
      path = member->valuestring;
    else if (resource[0] == '/')
      path = resource;
    else
      KXHAL_RAISE(kxapalerr_invalidParameter);
  }
  auto proxy = std::make_shared<vrkhal::tInterfaceProxy_rfplat>();
  {
    kxerr::ApalStatusThrower status;
    proxy->open(path.c_str(), status);
  }
  // The proxy is opened before the session is created, so a failed open raises and no session is
  // allocated.
  return new kx7402hal::t7402RFPlatSession(std::shared_ptr<vrkhal::iInterfaceProxy_rfplat>(std::move(proxy)));
}

}  // namespace rfplat
