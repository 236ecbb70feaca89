// Client of the outside PXI system query library "libkxqpxi.so.1": its entry points bound at
// run time, and the session and items it hands out as small owning classes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>

#include "kxerr_status.h"

namespace kxqpxi {

struct PciAddress {
  uint32_t domain;
  uint32_t bus;
  uint32_t device;
  uint32_t function;
};

// The entry points in binding order: X(name, result, (parameters...), (arguments...)).
// Every one that can fail reports through the status record it is given last.
// clang-format off
#define KXQPXI_ENTRY_POINTS(X)                                                                               \
  X(openPXISession, uint64_t, (uint32_t option, kxerr_Status* status), (option, status))                    \
  X(openChassisByNumber, uint64_t, (uint64_t session, uint32_t number, kxerr_Status* status),               \
    (session, number, status))                                                                               \
  X(openSlotByNumber, uint64_t, (uint64_t handle, uint32_t number, kxerr_Status* status),                   \
    (handle, number, status))                                                                                \
  X(openDeviceByAddr, uint64_t, (uint64_t session, const PciAddress* address, kxerr_Status* status),         \
    (session, address, status))                                                                              \
  X(openContainingItem, uint64_t, (uint64_t item, uint32_t kind, kxerr_Status* status),                     \
    (item, kind, status))                                                                                    \
  X(getU32Attribute, uint32_t, (uint64_t item, uint32_t attribute, kxerr_Status* status),                   \
    (item, attribute, status))                                                                               \
  X(getStringAttribute, const char*, (uint64_t item, uint32_t attribute, kxerr_Status* status),             \
    (item, attribute, status))                                                                               \
  X(getItemContainer, uint64_t, (uint64_t item, uint32_t kind, kxerr_Status* status), (item, kind, status)) \
  X(duplicateItemContainer, uint64_t, (uint64_t container, kxerr_Status* status), (container, status))      \
  X(ItemIterator_begin, uint64_t, (uint64_t container, kxerr_Status* status), (container, status))          \
  X(ItemIterator_nextItem, uint64_t, (uint64_t container, uint64_t* iterator, kxerr_Status* status),       \
    (container, iterator, status))                                                                           \
  X(ItemIterator_end, uint64_t, (uint64_t container, kxerr_Status* status), (container, status))            \
  X(destroyItemContainer, void, (uint64_t container), (container))                                           \
  X(duplicate, uint64_t, (uint64_t item, kxerr_Status* status), (item, status))                             \
  X(close, void, (uint64_t handle), (handle))                                                                \
  X(waitForSessionInvalidation, uint32_t, (uint64_t session, uint32_t timeout, kxerr_Status* status),       \
    (session, timeout, status))                                                                              \
  X(cancelWaitForInvalidation, void, (uint64_t session), (session))
// clang-format on

constexpr const char* kLibraryName = "libkxqpxi.so.1";
#define KXQPXI_COUNT(name, result, params, args) +1
constexpr size_t kEntryPointCount = 0 KXQPXI_ENTRY_POINTS(KXQPXI_COUNT);
#undef KXQPXI_COUNT
// Bound names in binding order.
extern const char* const kEntryPointNames[kEntryPointCount];

class QPXILibrary {
 public:
  virtual ~QPXILibrary() = default;
#define KXQPXI_DECLARE(name, result, params, args) virtual result name params = 0;
  KXQPXI_ENTRY_POINTS(KXQPXI_DECLARE)
#undef KXQPXI_DECLARE
};

// Binds the library by name. A caller's status that already holds an error binds nothing; a
// missing library leaves every entry NULL; a missing name leaves it and the later ones NULL.
// The caller's status tells whether the binding may be used; the entries are not checked.
class DynamicQPXILibrary : public QPXILibrary {
 public:
  explicit DynamicQPXILibrary(kxerr_Status& status);
  ~DynamicQPXILibrary() override;
  DynamicQPXILibrary(const DynamicQPXILibrary&) = delete;
  DynamicQPXILibrary& operator=(const DynamicQPXILibrary&) = delete;

#define KXQPXI_OVERRIDE(name, result, params, args) result name params override;
  KXQPXI_ENTRY_POINTS(KXQPXI_OVERRIDE)
#undef KXQPXI_OVERRIDE

  bool isLoaded() const { return handle_ != nullptr; }
  // The bound address of entry `index` (binding order); NULL when not bound.
  void* entryPoint(size_t index) const;

 private:
  void* handle_ = nullptr;
#define KXQPXI_POINTER(name, result, params, args) result(*name##_) params = nullptr;
  KXQPXI_ENTRY_POINTS(KXQPXI_POINTER)
#undef KXQPXI_POINTER
};

// One handle of the library; the destructor closes it, a copy duplicates it.
class Item {
 public:
  Item(QPXILibrary* library, uint64_t handle) : library_(library), handle_(handle) {}
  virtual ~Item();
  Item(const Item& other);
  Item& operator=(const Item&) = delete;

  virtual uint32_t getU32Attribute(uint32_t attribute);
  virtual const char* getStringAttribute(uint32_t attribute);
  virtual std::list<Item> getContainedItems(uint32_t kind);

  uint64_t handle() const { return handle_; }
  QPXILibrary* library() const { return library_; }

 protected:
  QPXILibrary* library_;
  uint64_t handle_;
};

class Chassis;
class Slot;
class Device;
class TriggerBridge;

class Session : public Item {
 public:
  // Opens a session (the users pass option 0); a failure throws and leaves no session.
  Session(uint32_t option, QPXILibrary* library);
  Device openDeviceByAddr(const PciAddress& address);
  Chassis openChassisByNumber(uint32_t number);
  std::list<Chassis> getChassis();
  uint32_t waitForSessionInvalidation(uint32_t timeout);
  void cancelWaitForInvalidation();
};

class Device : public Item {
 public:
  using Item::Item;
  Slot openContainingSlot();
  Chassis openContainingChassis();
  // {0, bus, device, function}; the attributes are read function first.
  PciAddress getAddress();
};

class Slot : public Item {
 public:
  using Item::Item;
  std::list<Device> getDevices();
  Chassis openContainingChassis();
};

class TriggerBridge : public Item {
 public:
  using Item::Item;
  Chassis openContainingChassis();
};

class Chassis : public Item {
 public:
  using Item::Item;
  std::list<Slot> getSlots();
  std::list<TriggerBridge> getTriggerBridges();
};

// Attributes and container kinds the users pass.
constexpr uint32_t kSessionValid = 0;
constexpr uint32_t kDeviceChassisNumber = 4096;
constexpr uint32_t kDeviceSlotNumber = 8200;
constexpr uint32_t kSlotAttribute8197 = 0x2005;
constexpr uint32_t kContainerChassis = 1;
constexpr uint32_t kContainerSlot = 2;

}  // namespace kxqpxi

namespace kxzel {

// The plug-in's binding; available when the load and every name succeeded.
class QPxiLibrary : public kxqpxi::DynamicQPXILibrary {
 public:
  explicit QPxiLibrary(kxerr_Status& status) : DynamicQPXILibrary(status), available_(status.code >= 0) {}
  bool isAvailable() const { return available_; }

 private:
  bool available_;
};

}  // namespace kxzel
