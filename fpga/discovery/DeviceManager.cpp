/*
 * Lists the FPGA devices of one interface class and hands out a shared driver proxy and Fpga
 * object for each. The base template keeps a map from interface path to entry under devicesMutex_.
 * updateMap rebuilds that map from the subclass's enumerateDevices and bumps generation_, which
 * callers compare through hasChanged. refresh updates the map, then notifies listeners under
 * listenersMutex_. The PXI subclass names each device by chassis and slot through a query-library
 * session when it can, otherwise by PCI slot path, and treats an invalid session as a change. PCI
 * identities are mapped to model names by a fixed table.
 */
#include "fpga/discovery/DeviceManager.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "fpga/device/ThrowStatus.h"
#include "fpga/fifo/Fifo.h"
#include "platform/base/Immortal.h"
#include "platform/driver/DeviceInterfaceIterator.h"
#include "platform/error/Exception.h"

namespace atomiczelhal {

const char* PciModelNameIdentifierCodegen::getModelName(uint32_t vendorId, uint32_t deviceId,
                                                        uint32_t subsystemId) {
  struct Model {
    uint32_t vendor, device, subsystem;
    const char* name;
  };
  // All three of vendor, device and subsystem must match. 0x1E5B, 0xC4C4, 0x7A00 gives the second
  // entry's name.
  static constexpr Model kModels[] = {
      {0x1E5B, 0xC4C4, 0x7A37, "KX PXIe-7402"},
      {0x1E5B, 0xC4C4, 0x7A00, "KX PXIe-7419"},
      {0x1E5B, 0xC4C4, 0x7AA5, "KX PXIe-7436"},
  };
  for (const Model& model : kModels) {
    if (model.vendor == vendorId && model.device == deviceId && model.subsystem == subsystemId)
      return model.name;
  }
  // Any other identity, including a known vendor and device with another subsystem.
  return "Unknown device";
}

PciModelNameIdentifierCodegen& PciModelNameIdentifierCodegen::instance() {
  // Never destroyed: the plug-in's threads may still name devices while the process exits.
  return kxhtl::immortal<PciModelNameIdentifierCodegen>();
}

}  // namespace atomiczelhal

namespace kxzel {

using vrkhal::nKXAPAL000::tDeviceInterfaceIterator;
using Lock = std::lock_guard<kxapal::Mutex>;

namespace {

// The code a sizing call with a null buffer gets back.
constexpr int64_t kBufferTooSmall = -52019;
// A chassis or slot number of all ones means the device is not placed.
constexpr uint32_t kNotPlaced = 0xFFFFFFFFu;

uint32_t readBusU32(tDeviceInterfaceIterator& match, const char* name) {
  uint32_t value = 0;
  nKXAPALS100::tStatus status;
  match.getBusProperty(name, &value, sizeof value, nullptr, status);
  throwIfFatal(status);
  return value;
}

// The PCI slot path text as the driver stores it, up to its first NUL.
std::string readSlotPath(tDeviceInterfaceIterator& match) {
  size_t size = 0;
  {
    nKXAPALS100::tStatus sizing;
    match.getBusProperty("pciSlotPath", nullptr, 0, &size, sizing);
    // The too-small code is the expected answer of the sizing call; any other fatal status throws.
    if (sizing.getCode() != kBufferTooSmall) throwIfFatal(sizing);
  }
  std::string path(size, '\0');
  nKXAPALS100::tStatus status;
  match.getBusProperty("pciSlotPath", size != 0 ? &path[0] : nullptr, size, nullptr, status);
  // An empty path reads as a too small buffer of size 0: nothing to read.
  if (size != 0 || status.getCode() != kBufferTooSmall) throwIfFatal(status);
  // Cuts at the first NUL so the stored terminator is not part of the path.
  path.resize(strnlen(path.c_str(), size));
  return path;
}

void initializeMutex(kxapal::Mutex& mutex) {
  nKXAPALS100::tStatus status;
  mutex.initialize(status, KXHAL_COMPONENT);
  throwIfFatal(status);
}

}  // namespace

// ---- base manager ----

template <class Proxy>
DeviceManagerTemplate<Proxy>::DeviceManagerTemplate(const char* name) : name_(name) {
  initializeMutex(devicesMutex_);
  observer_ = std::make_unique<DeviceNotificationObserver>(name);
  initializeMutex(listenersMutex_);
}

template <class Proxy>
DeviceManagerTemplate<Proxy>::~DeviceManagerTemplate() {
  // Stops the observer before members go, so no refresh runs on a half-destroyed manager.
  stopObserver();
}

template <class Proxy>
bool DeviceManagerTemplate<Proxy>::hasChanged(uint64_t generation) {
  Lock lock(devicesMutex_);
  // Any value other than the current generation counts as a change, whether older or newer.
  return generation != generation_;
}

template <class Proxy>
void DeviceManagerTemplate<Proxy>::getDevices(DeviceInfoList& devices, uint64_t& generation) {
  Lock lock(devicesMutex_);
  DeviceInfoList out;
  out.reserve(devices_.size());
  // Copies only the DeviceInfo part, so callers get snapshots without the cached proxy and Fpga.
  for (const auto& entry : devices_) out.push_back(std::make_shared<DeviceInfo>(*entry.second));
  // The result is built aside and moved in, so the caller's list is replaced only once every copy
  // succeeded.
  devices = std::move(out);
  generation = generation_;
}

template <class Proxy>
void DeviceManagerTemplate<Proxy>::addChangeListener(IChangeNotificationHandler* listener) {
  if (listener == nullptr) return;
  Lock lock(listenersMutex_);
  // No duplicate check is made, so adding a listener twice keeps two entries.
  listeners_.append(listener);
}

template <class Proxy>
void DeviceManagerTemplate<Proxy>::removeChangeListener(IChangeNotificationHandler* listener) {
  Lock lock(listenersMutex_);
  auto& entries = listeners_.entries();
  // Removes every entry for this listener, including duplicates.
  entries.erase(
      std::remove_if(entries.begin(), entries.end(),
                     [listener](const ListenerList::Entry& entry) { return entry.listener == listener; }),
      entries.end());
}

template <class Proxy>
void DeviceManagerTemplate<Proxy>::updateMap() {
  Lock lock(devicesMutex_);
  // Enumeration runs under devicesMutex_, so getDevices and openDevice wait for it to finish.
  const EntryList listed = enumerateDevices();
  for (auto it = devices_.begin(); it != devices_.end();) {
    bool kept = false;
    // Entries are kept or dropped by persistent token, although the map is keyed by path. A device
    // whose token changed is dropped here and re-added below as a fresh entry, without its cached
    // proxy or Fpga.
    for (const auto& entry : listed) kept = kept || entry->persistentToken == it->second->persistentToken;
    it = kept ? std::next(it) : devices_.erase(it);
  }
  for (const auto& entry : listed) {
    const auto found = devices_.find(entry->interfacePath);
    if (found == devices_.end()) {
      auto copy = std::make_shared<DeviceEntry>();
      // Assigns only the DeviceInfo part, so an existing entry keeps its weak proxy and Fpga.
      static_cast<DeviceInfo&>(*copy) = *entry;
      devices_.emplace(entry->interfacePath, std::move(copy));
    } else {
      static_cast<DeviceInfo&>(*found->second) = *entry;
    }
  }
  // Bumped on every update, even when nothing changed, so every earlier generation reads as
  // changed afterwards.
  ++generation_;
}

template <class Proxy>
void DeviceManagerTemplate<Proxy>::refresh() {
  // updateMap releases devicesMutex_ before the listener lock is taken, so the two are never held
  // together here.
  updateMap();
  Lock lock(listenersMutex_);
  listeners_.notifyEach();
}

template <class Proxy>
typename DeviceManagerTemplate<Proxy>::OpenDevice DeviceManagerTemplate<Proxy>::openDevice(
    const std::string& interfacePath) {
  // The whole open runs under devicesMutex_, so concurrent openers of one path share one proxy.
  Lock lock(devicesMutex_);
  const auto found = devices_.find(interfacePath);
  if (found == devices_.end()) throwError(kUnknownDevice);
  DeviceEntry& entry = *found->second;
  OpenProxy proxy = entry.proxy.lock();
  std::shared_ptr<user::Fpga> fpga = entry.fpga.lock();
  if (proxy) {
    nKXAPALS100::tStatus status;
    // A live proxy is reused only if the driver flag is nonzero and the read succeeded. A flag of
    // 0 drops the proxy, and both proxy and Fpga are made anew.
    const bool usable = proxy->attribute_readFlag(status) != 0 && !status.isFatal();
    // Both proxy and Fpga are still alive and usable, so both are shared.
    if (usable && fpga) return {proxy, fpga};
    if (!usable) proxy.reset();
  }
  if (!proxy) {
    // The entry holds only weak references. Once every caller lets go, the next open makes a new
    // proxy.
    proxy = AutoOpenCloseInterfaceProxy<Proxy>::create(interfacePath);
    entry.proxy = proxy;
  }
  // A usable proxy whose Fpga has expired keeps the proxy and gets a new Fpga with a FIFO factory
  // on that proxy.
  fpga = std::make_shared<user::Fpga>(proxy, std::make_unique<FifoFactory>(proxy));
  entry.fpga = fpga;
  return {proxy, fpga};
}

template <class Proxy>
typename DeviceManagerTemplate<Proxy>::OpenProxy DeviceManagerTemplate<Proxy>::openInterfaceProxy(
    const std::string& interfacePath) {
  return openDevice(interfacePath).first;
}

// ---- PXI manager ----

template <class Proxy>
DeviceManagerPxiTemplate<Proxy>::~DeviceManagerPxiTemplate() {
  {
    // The observer may be refreshing right now, with the session in use.
    Lock lock(this->devicesMutex_);
    // The reset happens under the lock, so it cannot run in the middle of an enumeration by the
    // observer.
    pxiSession_.reset();
  }
  // Stopped here, while enumerateDevices is still this class's: a refresh in progress ends first.
  this->stopObserver();
  // A refresh that ran between the unlock and stopObserver can have opened a new session through
  // pxiIdentity; this reset releases it.
  pxiSession_.reset();
}

template <class Proxy>
bool DeviceManagerPxiTemplate<Proxy>::sessionInvalid() {
  // A session counts as invalid when there is none or the library reports it no longer valid.
  return !pxiSession_ || pxiSession_->getU32Attribute(kxqpxi::kSessionValid) == 0;
}

template <class Proxy>
bool DeviceManagerPxiTemplate<Proxy>::hasChanged(uint64_t generation) {
  Lock lock(this->devicesMutex_);
  if (generation != this->generation_) return true;
  // An invalid session reads as a change even at the current generation, so callers re-list and
  // get fresh chassis and slot numbers.
  return libraryAvailable() && sessionInvalid();
}

template <class Proxy>
void DeviceManagerPxiTemplate<Proxy>::getDevices(DeviceInfoList& devices, uint64_t& generation) {
  Lock lock(this->devicesMutex_);
  // Re-enumerates first, so pxiIdentity opens a fresh session and the list returned carries the
  // resulting generation.
  if (libraryAvailable() && sessionInvalid()) this->updateMap();
  DeviceManagerTemplate<Proxy>::getDevices(devices, generation);
}

template <class Proxy>
bool DeviceManagerPxiTemplate<Proxy>::pxiIdentity(uint32_t bus, uint32_t device, uint32_t function,
                                                  const std::string& model, std::string& token,
                                                  std::string& defaultName) {
  // Without the library every device falls back to its PCI slot token and has no default name.
  if (!libraryAvailable()) return false;
  uint32_t chassis = 0;
  uint32_t slot = 0;
  try {
    if (sessionInvalid()) {
      auto fresh = std::make_unique<kxqpxi::Session>(0, qpxiLibrary_);
      pxiSession_ = std::move(fresh);
    }
    kxqpxi::Device item = pxiSession_->openDeviceByAddr(kxqpxi::PciAddress{0, bus, device, function});
    chassis = item.getU32Attribute(kxqpxi::kDeviceChassisNumber);
    slot = item.getU32Attribute(kxqpxi::kDeviceSlotNumber);
  } catch (...) {
    // Not placed: the caller falls back to the PCI token.
    return false;
  }
  // The library answered but reports no chassis or slot, so the PCI token is used.
  if (chassis == kNotPlaced || slot == kNotPlaced) return false;
  try {
    const std::string c = std::to_string(chassis);
    const std::string s = std::to_string(slot);
    token = pxiToken(model, c, s);
    // Chassis 1 and slot 4 give the token "Model=<model>;Chassis=1;Slot=4" and the default name
    // "PXI1Slot4".
    defaultName = "PXI" + c + "Slot" + s;
  } catch (...) {
    return false;
  }
  return true;
}

template <class Proxy>
typename DeviceManagerTemplate<Proxy>::EntryList DeviceManagerPxiTemplate<Proxy>::enumerateDevices() {
  using Entry = typename DeviceManagerTemplate<Proxy>::DeviceEntry;
  nKXAPALS100::tStatus status;
  // Walks every interface of the class this manager was named after.
  tDeviceInterfaceIterator match(this->name_, status);
  throwIfFatal(status);
  typename DeviceManagerTemplate<Proxy>::EntryList list;
  for (; !match.isEnd(); match.next()) {
    try {
      const uint32_t bus = readBusU32(match, "pciBusNumber");
      const uint32_t device = readBusU32(match, "pciDeviceNumber");
      const uint32_t function = readBusU32(match, "pciFunctionNumber");
      const uint32_t vendorId = readBusU32(match, "pciVendorID");
      const uint32_t deviceId = readBusU32(match, "pciDeviceID");
      const uint32_t subsystemId = readBusU32(match, "pciSubsystemID");
      const std::string model = pciModelNameIdentifier_->getModelName(vendorId, deviceId, subsystemId);
      auto entry = std::make_shared<Entry>();
      // pxiIdentity may already have written the token when it fails. The fallback overwrites the
      // token and clears the name, so no partial PXI identity remains.
      if (!pxiIdentity(bus, device, function, model, entry->persistentToken, entry->defaultName)) {
        entry->persistentToken = pciToken(model, readSlotPath(match));
        entry->defaultName.clear();
      }
      // Bus 3, device 0, function 0 give 0x10000000 | 0x30000 | 0xFF00 | 0 = 0x1003FF00.
      entry->addressWord = makeAddressWord(bus, device, function);
      vrkhal::nKXAPAL000::tInterfacePath path;
      nKXAPALS100::tStatus pathStatus;
      match.getInterfacePath(path, pathStatus);
      throwIfFatal(pathStatus);
      entry->interfacePath = path.text;
      entry->interfaceClass = this->name_;
      list.push_back(std::move(entry));
    } catch (...) {
      // A device whose properties cannot be read is left out; the others stay listed.
    }
  }
  return list;
}

// The members are defined in this file, so the one proxy type in use is instantiated explicitly
// here.
template class DeviceManagerTemplate<vrkhal::tInterfaceProxy_atomiczelddkmqt>;
template class DeviceManagerPxiTemplate<vrkhal::tInterfaceProxy_atomiczelddkmqt>;

}  // namespace kxzel
