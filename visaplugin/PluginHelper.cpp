#include "visaplugin/PluginHelper.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "families/ErrorSite.h"
#include "platform/base/ExitHook.h"
#include "platform/base/Immortal.h"
#include "platform/error/Exception.h"
#include "visaplugin/PpiCodes.h"

namespace visapxipluginapalcodegen {

namespace {

// How long the exit waits for a thread inside an entry point to leave the mutex: lookups hold
// it for microseconds, while an open stuck in the driver must not hold up the exit.
constexpr std::chrono::milliseconds kExitLockWait{100};
constexpr std::chrono::microseconds kExitLockRetry{100};

// Tries again and again rather than blocking: a host thread that looks its session up in a
// loop takes the mutex back before a blocked waiter wakes, but leaves it free most of the time.
bool lockWithin(std::mutex& mutex, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!mutex.try_lock()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kExitLockRetry);
  }
  return true;
}

// At exit or unload the sessions still listed are dropped, the state itself stays: each sends
// closeSession and closes its device file when its last reference goes, a call still in
// flight keeping its own. A thread that keeps the mutex past the wait keeps them.
void closeListedSessions() {
  PluginState& state = pluginState();
  std::vector<SessionEntry> closing;
  {
    if (!lockWithin(state.mutex, kExitLockWait)) return;
    std::lock_guard<std::mutex> lock(state.mutex, std::adopt_lock);
    closing.swap(state.sessions);  // the list keeps no memory behind
  }
  for (SessionEntry& entry : closing) entry.session.reset();
}

}  // namespace

const char* const kInterfaceClassName = "varn_kx7402k";

PluginState& pluginState() {
  // Never destroyed: a host thread may still be inside an entry point while the process
  // exits. The sessions still listed are closed then (closeListedSessionsAtExit).
  return kxhtl::immortal<PluginState>();
}

void closeListedSessionsAtExit() {
  // The caller holds the state's mutex, so the flag needs no lock of its own.
  static bool registered = false;
  if (registered) return;
  // Made after a session opened, so what a close uses was made before and is still there
  // when it runs.
  registered = kxhtl::atExitOrUnload<closeListedSessions>();
}

std::shared_ptr<PluginSession> findSession(void* handle) {
  PluginState& state = pluginState();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.initializationCount <= 0) KXHAL_RAISE(kPpiNotInitialised);
  const auto address = static_cast<PluginSession*>(handle);
  const auto found = std::lower_bound(state.sessions.begin(), state.sessions.end(), address,
                                      [](const SessionEntry& e, PluginSession* a) { return e.address < a; });
  if (found == state.sessions.end() || found->address != address) KXHAL_RAISE(kPpiInvalidSession);
  return found->session;
}

PciLocation readPciLocation(vrkhal::nKXAPAL000::tDeviceInterfaceIterator& interfaces) {
  PciLocation location;
  kxerr::ApalStatusThrower status;
  interfaces.getBusProperty("pciBusNumber", &location.bus, 4, nullptr, status);
  interfaces.getBusProperty("pciDeviceNumber", &location.device, 4, nullptr, status);
  interfaces.getBusProperty("pciFunctionNumber", &location.function, 4, nullptr, status);
  return location;
}

void getDeviceIds(int32_t capacity, uint64_t* ids, uint16_t* flags, int32_t* count) {
  std::vector<uint64_t> found;
  {
    kxerr::ApalStatusThrower status;
    vrkhal::nKXAPAL000::tDeviceInterfaceIterator interfaces(kInterfaceClassName, status);
    if (status.code >= 0) {
      forEachLocatedInterface(interfaces, [&](const PciLocation& location) {
        found.push_back(makeDeviceId(0, location.bus, location.device, location.function));
        return false;
      });
    }
  }
  *count = static_cast<int32_t>(found.size());
  if (static_cast<int64_t>(found.size()) > capacity) KXHAL_RAISE(kPpiInvalidCount);
  for (size_t i = 0; i < found.size(); ++i) ids[i] = found[i];
  if (flags != nullptr)
    for (size_t i = 0; i < found.size(); ++i) flags[i] = 1;
}

}  // namespace visapxipluginapalcodegen
