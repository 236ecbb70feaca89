// Binding table of the routing-control library: every entry point bound by name, and
// the owner of the loaded library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kxerr_status.h"
#include "platform/base/DynLib.h"

namespace kxrocoapi {
namespace dynlib {

// Signatures of the entries the HAL calls. The library's handles (sessions, containers,
// iterators, route attributes) are opaque pointers it owns.
using createSession_t = void* (*)(kxerr_Status*);
using destroySession_t = void (*)(void* session, kxerr_Status*);
using calculateRoute_t = uint32_t (*)(void* session, const char* source, const char* destination,
                                      void* attributes, kxerr_Status*);
using routeOperation_t = void (*)(void* session, uint32_t routeId, kxerr_Status*);
using resetTerminal_t = void (*)(void* session, const char* terminal, const char* value, kxerr_Status*);
using calculateResetTerminal_t = uint32_t (*)(void* session, void* first, void* second, kxerr_Status*);
using destroyImmediateRoute_t = void (*)(void* session, void* first, void* second, kxerr_Status*);
using deviceReset_t = void (*)(void* session, const char* device, kxerr_Status*);
using getTerminalNamesAndAttributesForDevice_t = void* (*)(void* session, const char* device,
                                                           const char* const* attributeNames, kxerr_Status*);
using TerminalContainer_begin_t = void* (*)(void* container);
using TerminalIterator_next_t = void (*)(void** iterator);
using TerminalIterator_isEnd_t = bool (*)(void* container, void* iterator);
using TerminalContainer_destroy_t = void (*)(void* container);
using TerminalIterator_getStringAttribute_t = const char* (*)(void* container, void* iterator,
                                                              const char* name, kxerr_Status*);
using TerminalIterator_getBoolAttribute_t = bool (*)(void* container, void* iterator, const char* name,
                                                     kxerr_Status*);
using RouteAttributes_new_t = void* (*)(kxerr_Status*);
using RouteAttributes_destroy_t = void (*)(void* attributes);
using RouteAttributes_setCalculationTargetState_t = void (*)(void* attributes, uint32_t state, kxerr_Status*);
using validateTerminalURI_t = uint32_t (*)(void* session, const char* terminal, kxerr_Status*);
using areTerminalURIsEqual_t = uint32_t (*)(void* session, const char* first, const char* second,
                                            kxerr_Status*);
// Entries bound for completeness only; never called.
using unused_t = void (*)();

// The 57 entry points in binding order: X(name without "kxrocoapi_", type).
#define KXROCOAPI_ENTRIES(X)                                                                \
  X(createSession, createSession_t)                                                         \
  X(createRemoteSession, unused_t)                                                          \
  X(createImmediateSession, unused_t)                                                       \
  X(destroySession, destroySession_t)                                                       \
  X(calculateRoute, calculateRoute_t)                                                       \
  X(reserveRoute, routeOperation_t)                                                         \
  X(programRoute, routeOperation_t)                                                         \
  X(unprogramRoute, routeOperation_t)                                                       \
  X(unreserveRoute, routeOperation_t)                                                       \
  X(destroyRoute, routeOperation_t)                                                         \
  X(destroyImmediateRoute, destroyImmediateRoute_t)                                         \
  X(destroyAllImmediateRoutes, unused_t)                                                    \
  X(destroyImmediateRoutesOnDevice, unused_t)                                               \
  X(destroyImmediateRoutesFromSource, unused_t)                                             \
  X(destroyImmediateRoutesToDest, unused_t)                                                 \
  X(showRoute, unused_t)                                                                    \
  X(getRouteInfo, unused_t)                                                                 \
  X(DeviceContainer_begin, unused_t)                                                        \
  X(DeviceIterator_next, unused_t)                                                          \
  X(DeviceIterator_getTerminalContainer, unused_t)                                          \
  X(DeviceIterator_getDeviceName, unused_t)                                                 \
  X(DeviceIterator_isEnd, unused_t)                                                         \
  X(DeviceContainer_destroy, unused_t)                                                      \
  X(getSystemChangeNumber, unused_t)                                                        \
  X(hasTerminalInformationChanged, unused_t)                                                \
  X(getRoutableDevices, unused_t)                                                           \
  X(getTerminalNamesAndAttributesForDevice, getTerminalNamesAndAttributesForDevice_t)       \
  X(destroyStringArray, unused_t)                                                           \
  X(destroyString, unused_t)                                                                \
  X(resetTerminal, resetTerminal_t)                                                         \
  X(calculateResetTerminal, calculateResetTerminal_t)                                       \
  X(validateTerminalURI, validateTerminalURI_t)                                             \
  X(areTerminalURIsEqual, areTerminalURIsEqual_t)                                           \
  X(TerminalContainer_begin, TerminalContainer_begin_t)                                     \
  X(TerminalIterator_next, TerminalIterator_next_t)                                         \
  X(TerminalIterator_isEnd, TerminalIterator_isEnd_t)                                       \
  X(TerminalContainer_destroy, TerminalContainer_destroy_t)                                 \
  X(TerminalIterator_getStringAttribute, TerminalIterator_getStringAttribute_t)             \
  X(TerminalIterator_getBoolAttribute, TerminalIterator_getBoolAttribute_t)                 \
  X(RouteAttributes_new, RouteAttributes_new_t)                                             \
  X(RouteAttributes_destroy, RouteAttributes_destroy_t)                                     \
  X(RouteAttributes_getConstraints, unused_t)                                               \
  X(RouteAttributes_getSourceConstraints, unused_t)                                         \
  X(RouteAttributes_getDestinationConstraints, unused_t)                                    \
  X(RouteAttributes_setLifetime, unused_t)                                                  \
  X(RouteAttributes_setCalculationTargetState, RouteAttributes_setCalculationTargetState_t) \
  X(RouteAttributes_setForceMultiDeviceRoute, unused_t)                                     \
  X(RouteAttributes_setOwnerName, unused_t)                                                 \
  X(RouteConstraints_setBoolConstraint, unused_t)                                           \
  X(RouteConstraints_setStringConstraint, unused_t)                                         \
  X(RouteAttributes_getOptionalModifiers, unused_t)                                         \
  X(RouteAttributes_getRequiredModifiers, unused_t)                                         \
  X(RouteAttributes_getDestinationRequiredModifiers, unused_t)                              \
  X(RouteModifiers_setBoolModifier, unused_t)                                               \
  X(RouteModifiers_setStringModifier, unused_t)                                             \
  X(initiateDeviceReset, deviceReset_t)                                                     \
  X(completeDeviceReset, deviceReset_t)

// The X-macro turns each entry into k_<name> in list order, so every enumerator is the index of
// that entry in kEntryNames and in RoCoLib's slots, and kEntryCount lands one past the last. For
// example, k_createSession is 0 and k_destroySession is 3. Inserting an entry anywhere shifts
// every later index, so kEntryNames must be kept in the same order as KXROCOAPI_ENTRIES.
enum Entry : size_t {
#define KXROCOAPI_INDEX(name, type) k_##name,
  KXROCOAPI_ENTRIES(KXROCOAPI_INDEX)
#undef KXROCOAPI_INDEX
      kEntryCount
};
// Editing the entry list without also changing this number stops the build, which forces a
// deliberate check that the count of names still matches the table size.
static_assert(kEntryCount == 57, "the routing-control library has 57 entry points");

// Full symbol name of every entry, in binding order.
extern const char* const kEntryNames[kEntryCount];

// One address per entry; NULL while unbound.
class RoCoLib {
 public:
  // Every slot starts null, because isBound treats null as unbound and get must never hand out
  // stale addresses.
  RoCoLib() noexcept { clear(); }
  // Resets every slot, including those a previous binding filled, so only lookups made after this
  // call count as bound.
  void clear() noexcept {
    for (void*& entry : entries_) entry = nullptr;
  }
  // There is no bounds check: entry must be below kEntryCount. The same holds for get and slot.
  bool isBound(Entry entry) const noexcept { return entries_[entry] != nullptr; }
  template <class Function>
  Function get(Entry entry) const noexcept {
    // Converts the stored address to Function, which must be the type paired with that entry in
    // KXROCOAPI_ENTRIES, e.g. get<destroySession_t>(k_destroySession). An unbound slot yields a
    // null function pointer, so callers test isBound (or a clean load status) before calling the
    // result.
    return reinterpret_cast<Function>(entries_[entry]);
  }
  // Gives the binder the address of the slot itself, so a looked-up symbol is stored straight into
  // the table without a setter per entry.
  void** slot(Entry entry) noexcept { return &entries_[entry]; }

 private:
  // Indexed by Entry; null means the lookup never ran or failed.
  void* entries_[kEntryCount];
};

// Looks every name up in order, each under its own status; the first failure stays in
// `status`. Does nothing when `status` already holds an error.
void bindRoCoLib(void* library, RoCoLib& table, kxerr_Status& status);

}  // namespace dynlib
}  // namespace kxrocoapi

namespace kxdynlib {

// A loaded library, unloaded by the destructor.
class AutoLib {
 public:
  // A default-constructed owner holds a null handle.
  AutoLib() noexcept = default;
  // Takes ownership of handle; the destructor unloads it.
  explicit AutoLib(void* handle) noexcept : handle_(handle) {}
  // Passes whatever handle is held to kxdynlib_unload, including the null of a default-constructed
  // or never-reset object.
  ~AutoLib() { kxdynlib_unload(handle_); }
  // Copying is deleted so that two owners can never unload the same handle.
  AutoLib(const AutoLib&) = delete;
  AutoLib& operator=(const AutoLib&) = delete;
  void* handle() const noexcept { return handle_; }
  // Unloads the current handle before storing the new one, so the new handle must not be the one
  // already held. The binding table of AutoLibWithInterface is not touched here, so its slots must
  // be cleared and rebound by the caller after a reset.
  void reset(void* handle) noexcept {
    kxdynlib_unload(handle_);
    handle_ = handle;
  }

 private:
  // Null until a handle is given.
  void* handle_ = nullptr;
};

// A loaded library together with its binding table.
template <class Table>
class AutoLibWithInterface : private AutoLib {
 public:
  using AutoLib::handle;
  using AutoLib::reset;
  // Mutable access lets the owner clear and bind the table in place.
  Table& table() noexcept { return table_; }

 private:
  // The base AutoLib is destroyed after this member, so the library is unloaded only once the
  // table is gone.
  Table table_;
};

}  // namespace kxdynlib
