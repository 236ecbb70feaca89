/*
 * Implements the framework's device list and its devices. refresh rebuilds the list from the
 * device manager's snapshot and stores the generation that hasChanged compares against. Each
 * Device borrows the session factory, the alias manager and the list's resolver. Device numbers
 * are read and written through a traditional session opened for the one call, and are cached once
 * known. Alias calls go through the alias manager, and a conflicting token is turned back into one
 * of the list's own devices by the resolver. Exceptions caught here become status codes tagged
 * with a source name and site line.
 */
#include "fpga/plugin/DeviceList.h"

#include "fpga/session/CatchLadder.h"
#include "fpga/session/FpgaSession.h"
#include "kxzel/FpgaSessionTraditional.h"
#include "platform/base/Sync.h"
#include "platform/error/ApalStatus.h"
#include "platform/error/Codes.h"

namespace kxzel {

namespace {

// Where the codes of these objects report, as the framework's tools know them: source name
// and line of each site.
constexpr const char* kListSource = "DeviceList";
constexpr const char* kDeviceSource = "Device";
enum Line : uint32_t {
  kRefreshLadder = 42, kIndexOutOfRange = 62, kFlagNotZero = 64, kNullListener = 84, kListenerLadder = 93,
  kDeviceNumberLadder = 45, kAliasLadder = 88, kNullAlias = 105, kAliasConflict = 121, kSetAliasLadder = 126,
  kSessionLadder = 152,
};

// Given for a nonzero flag and for a revision past kLastRevision; getAlias answers NULL only for
// this code.
constexpr int64_t kUnsupported = -63193;
// Highest revision createFpgaSession accepts, so 0 through 6 pass.
constexpr uint32_t kLastRevision = 6;

void setCode(nKXAPALS100::tStatus& status, int64_t code, const char* source, uint32_t line) {
  status.setCode(code, KXAPAL_COMPONENT, source, line);
}

// The exception being handled, as a code in `status`; the first matching kind wins.
void catchLadder(nKXAPALS100::tStatus& status, const char* source, uint32_t line) {
  catchToStatus(status, KXAPAL_COMPONENT, source, line);
}

// A traditional session that is destroyed whatever happens.
struct TraditionalSession {
  explicit TraditionalSession(IFpgaSessionTraditional* session) : session(session) {}
  ~TraditionalSession() {
    // A null session from the factory is skipped rather than destroyed.
    if (session != nullptr) session->destroy();
  }
  TraditionalSession(const TraditionalSession&) = delete;
  TraditionalSession& operator=(const TraditionalSession&) = delete;
  IFpgaSessionTraditional* session;
};

}  // namespace

bool tokensMatch(const std::string& a, const char* b) { return equalsIgnoringAsciiCase(a, b); }

// ---- device ----

Device::Device(std::shared_ptr<DeviceInfo> info, ISessionFactory* sessionFactory, IAliasManager* aliasManager,
               IDeviceResolver* resolver)
    : info_(std::move(info)), sessionFactory_(sessionFactory), aliasManager_(aliasManager), resolver_(resolver) {}

// A status that is already fatal skips the write. The cache takes the number only when the
// attribute write left the status not fatal, so a refused number is never returned by
// getDeviceNumber.
void Device::setDeviceNumber(uint32_t number, nKXAPALS100::tStatus& status) {
  if (status.isFatal()) return;
  try {
    TraditionalSession session(sessionFactory_->openTraditionalSession(info_));
    session.session->setU32Attribute(kDeviceNumberAttribute, number, status);
    if (status.isNotFatal()) deviceNumber_ = number;
  } catch (...) {
    catchLadder(status, kDeviceSource, kDeviceNumberLadder);
  }
}

// The sentinel 0xFFFFFFFF also means "not read yet", so a device that really reports that value is
// asked again on every call.
uint32_t Device::getDeviceNumber() {
  if (deviceNumber_ != kUnknownNumber) return deviceNumber_;
  try {
    TraditionalSession session(sessionFactory_->openTraditionalSession(info_));
    nKXAPALS100::tStatus local;
    const uint32_t number = session.session->getU32Attribute(kDeviceNumberAttribute, local);
    // A failed read is not cached: the next call asks the device again.
    deviceNumber_ = local.isFatal() ? kUnknownNumber : number;
  } catch (...) {
    // A factory or read exception also gives kUnknownNumber, leaving nothing cached.
    deviceNumber_ = kUnknownNumber;
  }
  return deviceNumber_;
}

// Each call asks the alias manager again. On any failure other than kUnsupported, the alias last
// read or set is returned and the code is dropped with the local status. The pointer stays valid
// until the next alias call.
const char* Device::getAlias() {
  nKXAPALS100::tStatus local;
  try {
    alias_ = aliasManager_->getAlias(*info_);
  } catch (...) {
    catchLadder(local, kDeviceSource, kAliasLadder);
    if (local.code == kUnsupported) return nullptr;
  }
  return alias_.c_str();
}

void Device::setAlias(const char* alias, uint32_t mode, IDevice** conflicting, nKXAPALS100::tStatus& status) {
  // Cleared first, so that every return, including the null-alias refusal, leaves the
  // out-parameter defined.
  if (conflicting != nullptr) *conflicting = nullptr;
  if (alias == nullptr) {
    setCode(status, kxapalerr_invalidParameter, kDeviceSource, kNullAlias);
    return;
  }
  if (status.isFatal()) return;
  try {
    std::string conflictingToken;
    aliasManager_->setAlias(*info_, alias, static_cast<int32_t>(mode), conflictingToken);
    if (!conflictingToken.empty()) {
      if (conflicting != nullptr) *conflicting = resolver_->resolve(conflictingToken.c_str());
      // With mode 1 the alias manager has already taken the alias from the other device.
      if (mode != 1) setCode(status, kxapalerr_objectNameCollision, kDeviceSource, kAliasConflict);
    }
    // The cached alias follows the request only when no fatal code was set, either by the manager
    // or by the collision check above.
    if (status.isNotFatal()) alias_ = alias;
  } catch (...) {
    catchLadder(status, kDeviceSource, kSetAliasLadder);
  }
}

// Every accepted revision builds the same FpgaSession over this device's info and the session
// factory.
IFpgaSession240* Device::createFpgaSession(uint32_t revision, nKXAPALS100::tStatus& status) {
  if (status.isFatal()) return nullptr;
  if (revision > kLastRevision) {
    KXAPAL_SET_STATUS(status, KXAPAL_COMPONENT, kUnsupported);
    return nullptr;
  }
  try {
    return new FpgaSession(info_, sessionFactory_);
  } catch (...) {
    catchLadder(status, kDeviceSource, kSessionLadder);
  }
  return nullptr;
}

// ---- list ----

IDevice* DeviceList::DeviceResolver::resolve(const char* token) {
  // Linear scan in list order; the first case-insensitive match wins.
  if (token == nullptr) return nullptr;
  for (auto& device : devices_) {
    if (tokensMatch(device->info().persistentToken, token)) return device.get();
  }
  return nullptr;
}

DeviceList::DeviceList(FpgaDeviceManager* deviceManager, ISessionFactory* sessionFactory,
                       IAliasManager* aliasManager)
    : deviceManager_(deviceManager), sessionFactory_(sessionFactory), aliasManager_(aliasManager) {}

// The clear destroys every Device handed out before, so earlier getDevice pointers must not be
// used after this call. The resolver holds devices_ by reference and sees the rebuilt entries.
void DeviceList::refresh(nKXAPALS100::tStatus& status) {
  devices_.clear();
  try {
    DeviceInfoList infos;
    uint64_t generation = 0;
    deviceManager_->getDevices(infos, generation);
    for (auto& info : infos) {
      devices_.push_back(std::make_unique<Device>(info, sessionFactory_, aliasManager_, &resolver_));
    }
    // Stored only once every device is appended.
    generation_ = generation;
  } catch (...) {
    // The devices appended so far stay; the old generation keeps hasChanged true.
    catchLadder(status, kListSource, kRefreshLadder);
  }
}

// With three devices, index 3 is refused as invalid; flag must be 0.
IDevice* DeviceList::getDevice(uint32_t index, int32_t flag, nKXAPALS100::tStatus& status) {
  if (flag != 0) {
    setCode(status, kUnsupported, kListSource, kFlagNotZero);
    return nullptr;
  }
  if (index >= devices_.size()) {
    setCode(status, kxapalerr_invalidParameter, kListSource, kIndexOutOfRange);
    return nullptr;
  }
  return devices_[index].get();
}

void DeviceList::addChangeListener(IChangeNotificationHandler* listener, nKXAPALS100::tStatus& status) {
  if (listener == nullptr) {
    setCode(status, kxapalerr_invalidParameter, kListSource, kNullListener);
    return;
  }
  if (status.isFatal()) return;
  // Records the device-manager registration so that a failure at the alias manager undoes it.
  // Failures of that undo are ignored, so the listener is normally in both managers or in neither.
  bool registered = false;
  try {
    deviceManager_->addChangeListener(listener);
    registered = true;
    aliasManager_->addChangeListener(listener);
  } catch (...) {
    catchLadder(status, kListSource, kListenerLadder);
  }
  if (registered && status.isFatal()) {
    try {
      deviceManager_->removeChangeListener(listener);
    } catch (...) {
    }
  }
}

// Each removal is tried on its own, so a failure at the device manager still lets the alias
// manager drop the listener.
void DeviceList::removeChangeListener(IChangeNotificationHandler* listener) {
  if (listener == nullptr) return;
  // Failures stay here: the framework's removal has no status.
  nKXAPALS100::tStatus local;
  try {
    deviceManager_->removeChangeListener(listener);
  } catch (...) {
    catchLadder(local, kListSource, kListenerLadder);
  }
  try {
    aliasManager_->removeChangeListener(listener);
  } catch (...) {
    catchLadder(local, kListSource, kListenerLadder);
  }
}

}  // namespace kxzel
