// The Ppi entry points the VISA host calls. Arguments are checked before any lock; no
// exception leaves; the driver's warnings are not passed on.
#include <algorithm>
#include <new>

#include "platform/error/Exception.h"
#include "visapxiplugin.h"
#include "visaplugin/PluginHelper.h"
#include "visaplugin/PpiCodes.h"

using namespace visapxipluginapalcodegen;

namespace {

// Runs body and turns any exception into a host code so that none crosses the C boundary:
// std::bad_alloc becomes kPpiOutOfMemory, a kxerr::ExceptionBase yields its own status code, and
// anything else becomes kPpiSystemError. When body returns normally, its result is passed through
// unchanged.
template <class Body>
int32_t guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return kPpiOutOfMemory;
  } catch (const kxerr::ExceptionBase& e) {
    return e.status.code;
  } catch (...) {
    return kPpiSystemError;  // also a mutex that cannot be locked
  }
}

// Only 0 and 0xFFFFFFFF are accepted as modes. Any other value, such as 1, counts as bad and leads
// to kPpiInvalidArgument.
bool badMode(uint32_t mode) { return mode != 0 && mode != 0xFFFFFFFFu; }

// A block transfer: the arguments checked in the host's order, then `move` on the session,
// which stays alive through the call even if another thread closes it meanwhile.
template <class Move>
int32_t transfer(void* session, const void* buffer, uint64_t count, uint32_t space, uint32_t mode,
                 Move&& move) noexcept {
  // The first failing check decides the code. A call with both a null session and a null buffer
  // gets kPpiInvalidArgument. Space 6 passes here, but space 7 gets kPpiInvalidSpace.
  if (session == nullptr) return kPpiInvalidArgument;
  if (buffer == nullptr) return kPpiNullPointer;
  if (count == 0) return kPpiInvalidCount;
  if (space > kLastTransferSpace) return kPpiInvalidSpace;
  if (badMode(mode)) return kPpiInvalidArgument;
  // Success is returned whenever move does not throw; a thrown error reaches the host through
  // guarded.
  return guarded([&] {
    move(*findSession(session));
    return kPpiSuccess;
  });
}

}  // namespace

extern "C" {

// Each call must be matched by a PpiFinalizePlugin. Sessions are only torn down when the count
// drops back to zero.
int32_t PpiInitializePlugin(void) {
  return guarded([] {
    PluginState& state = pluginState();
    std::lock_guard<std::mutex> lock(state.mutex);
    ++state.initializationCount;
    return kPpiSuccess;
  });
}

int32_t PpiFinalizePlugin(void) {
  return guarded([] {
    PluginState& state = pluginState();
    std::vector<SessionEntry> closing;
    {
      std::lock_guard<std::mutex> lock(state.mutex);
      // A finalize without a matching initialise returns kPpiNotInitialised and leaves the count
      // unchanged. After two initialise calls, the first finalize leaves the count at 1 and keeps
      // every session.
      if (state.initializationCount <= 0) return kPpiNotInitialised;
      // The swap leaves state.sessions empty. A later PpiClose of one of those handles gets
      // kPpiNotInitialised, or kPpiInvalidSession once the plugin is initialised again.
      if (--state.initializationCount == 0) closing.swap(state.sessions);
    }
    // Outside the lock: a session closes its device here unless a call still holds it.
    for (SessionEntry& entry : closing) entry.session.reset();
    return kPpiSuccess;
  });
}

int32_t PpiGetDeviceIDs(uint16_t wantFlags, int32_t capacity, uint64_t* ids, uint16_t* flags, int32_t* count) {
  if (count == nullptr) return kPpiNullPointer;
  // The arrays are only required when capacity is positive, and flags only when wantFlags is
  // nonzero. With a capacity of 0 or below, both may be null.
  if (capacity > 0 && (ids == nullptr || (wantFlags != 0 && flags == nullptr))) return kPpiNullPointer;
  return guarded([&] {
    PluginState& state = pluginState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.initializationCount <= 0) return kPpiNotInitialised;
    getDeviceIds(capacity, ids, flags, count);
    return kPpiSuccess;
  });
}

int32_t PpiOpen(int32_t domain, uint32_t bus, uint32_t device, uint32_t function, void** session) {
  // The handle is cleared before any check, so every failure leaves the caller holding null.
  if (session == nullptr) return kPpiNullPointer;
  *session = nullptr;
  // Domain must be 0, bus 0–255, device 0–31 and function 0–7. For example, device 32 gets
  // kPpiInvalidArgument.
  if (domain != 0 || bus > 255 || device > 31 || function > 7) return kPpiInvalidArgument;
  return guarded([&] {
    PluginState& state = pluginState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.initializationCount <= 0) return kPpiNotInitialised;
    auto opened = std::make_shared<PluginSession>(domain, bus, device, function);
    PluginSession* address = opened.get();
    // The list stays sorted by raw address so that PpiClose can binary-search it. The host
    // receives the raw pointer, while the shared_ptr in the entry owns the session.
    const auto at = std::lower_bound(state.sessions.begin(), state.sessions.end(), address,
                                     [](const SessionEntry& e, PluginSession* a) { return e.address < a; });
    state.sessions.insert(at, SessionEntry{address, std::move(opened)});
    closeListedSessionsAtExit();
    *session = address;
    return kPpiSuccess;
  });
}

int32_t PpiClose(void* session) {
  // A null handle is reported as a warning rather than an error.
  if (session == nullptr) return kPpiNothingToClose;
  return guarded([&] {
    PluginState& state = pluginState();
    std::shared_ptr<PluginSession> closing;
    {
      std::lock_guard<std::mutex> lock(state.mutex);
      if (state.initializationCount <= 0) return kPpiNotInitialised;
      const auto address = static_cast<PluginSession*>(session);
      const auto found = std::lower_bound(state.sessions.begin(), state.sessions.end(), address,
                                          [](const SessionEntry& e, PluginSession* a) { return e.address < a; });
      // lower_bound gives the first entry not below the address. The handle is valid only if that
      // entry matches it exactly; otherwise the list is left untouched.
      if (found == state.sessions.end() || found->address != address) return kPpiInvalidSession;
      // The owner is moved out before the erase, so the session is destroyed only after the mutex
      // is released.
      closing = std::move(found->session);
      state.sessions.erase(found);
    }
    closing.reset();  // outside the lock; a transfer still running keeps the device open
    return kPpiSuccess;
  });
}

// Unlike open and close, there is no initialisationCount check here. Queries accept spaces up to
// 5, while transfers accept up to 6.
int32_t PpiGetSpaceInfo(void* session, uint32_t space, int16_t* kind, uint64_t* base, uint64_t* size) {
  if (session == nullptr) return kPpiInvalidArgument;
  if (space > kLastQuerySpace) return kPpiInvalidSpace;
  if (kind == nullptr || base == nullptr || size == nullptr) return kPpiNullPointer;
  return guarded([&] {
    findSession(session)->getSpaceInfo(space, kind, base, size);
    return kPpiSuccess;
  });
}

// The attribute number is not checked here; it is passed as-is to getAttribute.
int32_t PpiGetDeviceAttribute(void* session, uint32_t attribute, void* value) {
  if (session == nullptr) return kPpiInvalidArgument;
  if (value == nullptr) return kPpiNullPointer;
  return guarded([&] {
    findSession(session)->getAttribute(attribute, value);
    return kPpiSuccess;
  });
}

// The unnamed second parameter is ignored. Reads and writes share the checks in transfer.
int32_t PpiBlockRead(void* session, uint32_t, uint32_t space, uint64_t offset, uint32_t transferParameter,
                     uint16_t flag, void* buffer, uint64_t count, uint32_t mode) {
  return transfer(session, buffer, count, space, mode, [&](PluginSession& s) {
    s.blockRead(space, offset, transferParameter, flag, buffer, count, mode);
  });
}

int32_t PpiBlockWrite(void* session, uint32_t, uint32_t space, uint64_t offset, uint32_t transferParameter,
                      uint16_t flag, const void* buffer, uint64_t count, uint32_t mode) {
  return transfer(session, buffer, count, space, mode, [&](PluginSession& s) {
    s.blockWrite(space, offset, transferParameter, flag, buffer, count, mode);
  });
}

// These entry points take no arguments and always return kPpiNotSupported.
int32_t PpiMapMemory(void) { return kPpiNotSupported; }
int32_t PpiUnmapMemory(void) { return kPpiNotSupported; }
int32_t PpiEnableInterrupts(void) { return kPpiNotSupported; }
int32_t PpiWaitInterrupt(void) { return kPpiNotSupported; }
int32_t PpiDisableAndAbortWaitInterrupt(void) { return kPpiNotSupported; }
int32_t PpiTerminateIO(void) { return kPpiNotSupported; }

}  // extern "C"
