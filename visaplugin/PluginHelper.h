// The plug-in's process-wide state, session lookup and the enumeration of the devices it
// serves.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/driver/DeviceInterfaceIterator.h"
#include "platform/error/Exception.h"
#include "visaplugin/PluginSession.h"

namespace visapxipluginapalcodegen {

// The kernel interface class of the devices the plug-in serves.
extern const char* const kInterfaceClassName;

struct SessionEntry {
  PluginSession* address;
  std::shared_ptr<PluginSession> session;
};

struct PluginState {
  std::mutex mutex;  // plain: no call made under it comes back into the plug-in
  int32_t initializationCount = 0;
  std::vector<SessionEntry> sessions;  // ascending by address, no duplicates
};

// Created on first use and kept until the process ends.
PluginState& pluginState();

// Has the sessions still listed at process exit or library unload closed; called under the
// state's mutex once a session is listed.
void closeListedSessionsAtExit();

// The listed session behind a host handle, with a reference that keeps it alive for the
// caller's operation even if it is closed meanwhile. Throws not initialised / invalid session.
std::shared_ptr<PluginSession> findSession(void* handle);

constexpr uint64_t makeDeviceId(uint64_t domain, uint64_t bus, uint64_t device, uint64_t function) {
  return domain << 48 | bus << 32 | device << 16 | function;
}

struct PciLocation {
  uint32_t bus = 0;
  uint32_t device = 0;
  uint32_t function = 0;
};

// The current interface's bus, device and function; throws kxerr::Exception.
PciLocation readPciLocation(vrkhal::nKXAPAL000::tDeviceInterfaceIterator& interfaces);

// From the iterator's position on, calls `visit(location)` for each interface whose location
// can be read (the others are skipped) until `visit` returns true, leaving the iterator on
// that interface. True when `visit` stopped the walk.
template <class Visit>
bool forEachLocatedInterface(vrkhal::nKXAPAL000::tDeviceInterfaceIterator& interfaces, Visit&& visit) {
  for (; !interfaces.isEnd(); interfaces.next()) {
    PciLocation location;
    try {
      location = readPciLocation(interfaces);
    } catch (const kxerr::Exception&) {
      continue;
    }
    if (visit(location)) return true;
  }
  return false;
}

// Lists the ids of the served devices (run under the state's mutex). *count is always
// written; a list longer than the capacity throws and leaves ids untouched.
void getDeviceIds(int32_t capacity, uint64_t* ids, uint16_t* flags, int32_t* count);

}  // namespace visapxipluginapalcodegen
