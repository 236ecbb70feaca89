// The session-registration library libkxajel.so: its eight functions, the caller's status
// last. Each logs its arguments in the control library, reports a programmed error through the
// status's own callback and returns the programmed result. Loads and unloads are counted there.
#include <cstdint>

#include "standins/ajel/AjelSim.h"

// C linkage and default visibility export each of the eight functions under its plain name, even
// when the rest of the library is built with hidden visibility.
#define KXAJEL_API extern "C" __attribute__((visibility("default")))

namespace {

// These run when the library is mapped and unmapped, so each load and unload is counted in the
// control library's state, which outlives this library.
__attribute__((constructor)) void loaded() { kxajelsim_libraryLoaded(); }
__attribute__((destructor)) void unloaded() { kxajelsim_libraryUnloaded(); }

template <class... A>
uint64_t enter(const char* function, kxerr_Status* status, A... args) {
  // Every argument is widened to uint64_t. The trailing 0 keeps the array from being empty, and
  // because the count passed is sizeof...(A), that 0 is never logged.
  const uint64_t values[] = {static_cast<uint64_t>(args)..., 0};
  return kxajelsim_enter(function, values, sizeof...(A), status);
}

}  // namespace

KXAJEL_API void kxajel_registerSession(uint32_t a, uint32_t b, uint32_t c, uintptr_t d, uintptr_t e,
                                       uintptr_t f, kxerr_Status* status) {
  enter("kxajel_registerSession", status, a, b, c, d, e, f);
}
// Returns what kxajelsim_enter gives: 0 after a programmed error, otherwise the value set with
// kxajelsim_setResult, or 0 if none was set.
KXAJEL_API uintptr_t kxajel_registerSessionGetKey(uint32_t a, uint32_t b, uintptr_t c, uintptr_t d,
                                                  uintptr_t e, kxerr_Status* status) {
  return static_cast<uintptr_t>(enter("kxajel_registerSessionGetKey", status, a, b, c, d, e));
}
KXAJEL_API void kxajel_unregisterSession(uint32_t a, kxerr_Status* status) {
  enter("kxajel_unregisterSession", status, a);
}
KXAJEL_API uintptr_t kxajel_getRefTimestamp(uint32_t a, uint32_t b, uintptr_t c, uintptr_t d,
                                            kxerr_Status* status) {
  return static_cast<uintptr_t>(enter("kxajel_getRefTimestamp", status, a, b, c, d));
}
KXAJEL_API void kxajel_registerRemoteSession(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uintptr_t e,
                                             uintptr_t f, kxerr_Status* status) {
  enter("kxajel_registerRemoteSession", status, a, b, c, d, e, f);
}
KXAJEL_API void kxajel_unregisterRemoteSession(uint32_t a, kxerr_Status* status) {
  enter("kxajel_unregisterRemoteSession", status, a);
}
// The second argument is only logged as a number; nothing is written through it.
KXAJEL_API void kxajel_getServerSessionFromRemoteClientSession(uint32_t a, uintptr_t b,
                                                               kxerr_Status* status) {
  enter("kxajel_getServerSessionFromRemoteClientSession", status, a, b);
}
KXAJEL_API void kxajel_getRemoteClientSessionFromServerSession(uint32_t a, uintptr_t b,
                                                               kxerr_Status* status) {
  enter("kxajel_getRemoteClientSessionFromServerSession", status, a, b);
}
