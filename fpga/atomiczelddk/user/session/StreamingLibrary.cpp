#include "fpga/atomiczelddk/user/session/StreamingLibrary.h"

#include <sched.h>

#include <atomic>

#include "platform/base/DynLib.h"
#include "platform/error/Status.h"

namespace kxzel {
namespace {

// Unloads at process exit, or when this library is unloaded, whatever is still loaded: a static
// destructor is tied to this library, which a bare atexit under some runtimes is not.
struct LibraryHandle {
  std::atomic<void*> handle{nullptr};
  ~LibraryHandle() {
    void* h = handle.exchange(nullptr);
    if (h != nullptr) kxdynlib_unload(h);
  }
};

std::atomic<int32_t> entries{0};
std::atomic<bool> loaded{false};
LibraryHandle library;

}  // namespace

void unloadStreamingLibrary() {
  if (!loaded.load()) return;
  void* h = library.handle.exchange(nullptr);
  if (h != nullptr) kxdynlib_unload(h);
  loaded.store(false);
}

void* loadStreamingSymbol(const char* name, const char* path) {
  kxerr_Status status = kxerr::freshStatus();
  // One thread at a time loads; the others yield until it is done, without a lock.
  for (;;) {
    if (entries.fetch_add(1) == 0) {
      if (!loaded.load() && status.code >= 0) {
        void* h = kxdynlib_load(path, kxdynlib_defaultFlags, status);
        if (status.code >= 0) {
          library.handle.store(h);
          loaded.store(true);
        }
      }
      entries.fetch_sub(1);
      break;
    }
    entries.fetch_sub(1);
    sched_yield();
    if (loaded.load()) break;
  }
  void* address = nullptr;
  if (loaded.load() && status.code >= 0) {
    address = kxdynlib_getSymbol(library.handle.load(), name, status);
    if (status.code < 0) address = nullptr;
  }
  kxerr::releaseStatus(status);
  return address;
}

}  // namespace kxzel
