/*
 * Binds the `kxqpxi_`-prefixed entry points of the shared library in the order of
 * `KXQPXI_ENTRY_POINTS`, and forwards each virtual method to its bound pointer. `Item` and its
 * subclasses hold one library handle each and make every call through `checked`, which throws on a
 * negative status. Containers are walked by `listOf`, which turns each contained handle into an
 * owning object and destroys the container afterwards.
 */
#include "fpga/discovery/QPxiLibrary.h"

#include "platform/base/DynLib.h"
#include "platform/error/Exception.h"

namespace kxqpxi {

// Each name is the entry's identifier with the prefix, e.g. `openPXISession` becomes
// "kxqpxi_openPXISession".
const char* const kEntryPointNames[kEntryPointCount] = {
#define KXQPXI_NAME(name, result, params, args) "kxqpxi_" #name,
    KXQPXI_ENTRY_POINTS(KXQPXI_NAME)
#undef KXQPXI_NAME
};

DynamicQPXILibrary::DynamicQPXILibrary(kxerr_Status& status) {
  if (status.code < 0) return;
  handle_ = kxdynlib_load(kLibraryName, kxdynlib_defaultFlags, status);
  if (status.code < 0) return;
  // After a failing name the look-ups do nothing: what was bound before stays, the rest is NULL.
  size_t index = 0;
#define KXQPXI_BIND(name, result, params, args) \
  name##_ =                                     \
      reinterpret_cast<result(*) params>(kxdynlib_getSymbol(handle_, kEntryPointNames[index++], status));
  KXQPXI_ENTRY_POINTS(KXQPXI_BIND)
#undef KXQPXI_BIND
}

DynamicQPXILibrary::~DynamicQPXILibrary() { kxdynlib_unload(handle_); }

void* DynamicQPXILibrary::entryPoint(size_t index) const {
  // Built from the same list as the names, so `index` matches `kEntryPointNames[index]`.
  void* const pointers[kEntryPointCount] = {
#define KXQPXI_ADDRESS(name, result, params, args) reinterpret_cast<void*>(name##_),
      KXQPXI_ENTRY_POINTS(KXQPXI_ADDRESS)
#undef KXQPXI_ADDRESS
  };
  // An index past the list returns NULL rather than reading out of bounds.
  return index < kEntryPointCount ? pointers[index] : nullptr;
}

#define KXQPXI_FORWARD(name, result, params, args) \
  result DynamicQPXILibrary::name params { return name##_ args; }
KXQPXI_ENTRY_POINTS(KXQPXI_FORWARD)
#undef KXQPXI_FORWARD

namespace {

// Runs one entry point with a fresh status; a negative status throws with the library's
// code and detail (a handle returned with it is dropped).
template <class Call>
auto checked(Call&& call) -> decltype(call(static_cast<kxerr_Status*>(nullptr))) {
  kxerr::StatusThrower status;
  return call(&status);
}

// Wraps the items of a container in `T` and destroys the container, also on a throw.
template <class T>
std::list<T> listOf(QPXILibrary* library, uint64_t container) {
  struct Guard {
    QPXILibrary* library;
    uint64_t container;
    ~Guard() { library->destroyItemContainer(container); }
  } guard{library, container};
  std::list<T> items;
  uint64_t iterator = checked([&](kxerr_Status* s) { return library->ItemIterator_begin(container, s); });
  for (;;) {
    // The end is read again on every pass rather than kept from before the loop.
    const uint64_t end = checked([&](kxerr_Status* s) { return library->ItemIterator_end(container, s); });
    if (iterator == end) break;
    const uint64_t handle =
        checked([&](kxerr_Status* s) { return library->ItemIterator_nextItem(container, &iterator, s); });
    const T item(library, handle);
    // The list holds a copy, which duplicates the handle; the local closes the original at the end
    // of the pass, so each element owns its own handle.
    items.push_back(item);
  }
  return items;
}

uint64_t containerOf(QPXILibrary* library, uint64_t handle, uint32_t kind) {
  return checked([&](kxerr_Status* s) { return library->getItemContainer(handle, kind, s); });
}

uint64_t containing(QPXILibrary* library, uint64_t handle, uint32_t kind) {
  return checked([&](kxerr_Status* s) { return library->openContainingItem(handle, kind, s); });
}

constexpr uint32_t kContainerDefault = 0;
constexpr uint32_t kContainerSlots = 0x1000;
constexpr uint32_t kContainerTriggerBridges = 0x1001;
constexpr uint32_t kContainerDevices = 0x2000;
constexpr uint32_t kAddressBus = 0x3000;
constexpr uint32_t kAddressDevice = 0x3001;
constexpr uint32_t kAddressFunction = 0x3002;

}  // namespace

Item::~Item() { library_->close(handle_); }

// Copying an empty item (handle 0) calls nothing and stays empty.
Item::Item(const Item& other) : library_(other.library_), handle_(0) {
  if (other.handle_ != 0) {
    // A failed duplicate throws out of the copy; inside `listOf`, the guard still destroys the
    // container.
    handle_ = checked([&](kxerr_Status* s) { return library_->duplicate(other.handle_, s); });
  }
}

uint32_t Item::getU32Attribute(uint32_t attribute) {
  return checked([&](kxerr_Status* s) { return library_->getU32Attribute(handle_, attribute, s); });
}

const char* Item::getStringAttribute(uint32_t attribute) {
  return checked([&](kxerr_Status* s) { return library_->getStringAttribute(handle_, attribute, s); });
}

std::list<Item> Item::getContainedItems(uint32_t kind) {
  return listOf<Item>(library_, containerOf(library_, handle_, kind));
}

Session::Session(uint32_t option, QPXILibrary* library)
    : Item(library, checked([&](kxerr_Status* s) { return library->openPXISession(option, s); })) {}

Device Session::openDeviceByAddr(const PciAddress& address) {
  return Device(library_,
                checked([&](kxerr_Status* s) { return library_->openDeviceByAddr(handle_, &address, s); }));
}

Chassis Session::openChassisByNumber(uint32_t number) {
  return Chassis(library_,
                 checked([&](kxerr_Status* s) { return library_->openChassisByNumber(handle_, number, s); }));
}

std::list<Chassis> Session::getChassis() {
  // The session's chassis are read from container kind 0.
  return listOf<Chassis>(library_, containerOf(library_, handle_, kContainerDefault));
}

uint32_t Session::waitForSessionInvalidation(uint32_t timeout) {
  return checked([&](kxerr_Status* s) { return library_->waitForSessionInvalidation(handle_, timeout, s); });
}

// No status is passed, so nothing is checked or thrown.
void Session::cancelWaitForInvalidation() { library_->cancelWaitForInvalidation(handle_); }

// Uses the header's `kContainerSlot` for the one containing slot, not `kContainerSlots`, which
// lists a chassis's slots.
Slot Device::openContainingSlot() { return Slot(library_, containing(library_, handle_, kContainerSlot)); }

Chassis Device::openContainingChassis() {
  return Chassis(library_, containing(library_, handle_, kContainerChassis));
}

PciAddress Device::getAddress() {
  const uint32_t function = getU32Attribute(kAddressFunction);
  const uint32_t device = getU32Attribute(kAddressDevice);
  const uint32_t bus = getU32Attribute(kAddressBus);
  return PciAddress{0, bus, device, function};
}

std::list<Device> Slot::getDevices() {
  return listOf<Device>(library_, containerOf(library_, handle_, kContainerDevices));
}

Chassis Slot::openContainingChassis() {
  return Chassis(library_, containing(library_, handle_, kContainerChassis));
}

Chassis TriggerBridge::openContainingChassis() {
  return Chassis(library_, containing(library_, handle_, kContainerChassis));
}

std::list<Slot> Chassis::getSlots() {
  return listOf<Slot>(library_, containerOf(library_, handle_, kContainerSlots));
}

std::list<TriggerBridge> Chassis::getTriggerBridges() {
  return listOf<TriggerBridge>(library_, containerOf(library_, handle_, kContainerTriggerBridges));
}

}  // namespace kxqpxi
