#include "fpga/session/StreamingLibrary.h"

#include <sched.h>

#include <atomic>

#include "platform/base/DynLib.h"
#include "platform/error/Status.h"

namespace kxzel {
namespace {

// Unloads at process exit, or when this library is unloaded, whatever is still loaded: a static
// destructor is tied to this library, which a bare atexit under some runtimes is not.
// A handle that is not NULL means loaded.
struct LibraryHandle {
  std::atomic<void*> handle{nullptr};
  bool loaded() const { return handle.load() != nullptr; }
  void unload() {
    void* h = handle.exchange(nullptr);
    if (h != nullptr) kxdynlib_unload(h);
  }
  ~LibraryHandle() { unload(); }
};

std::atomic<int32_t> entries{0};
LibraryHandle library;

}  // namespace

void unloadStreamingLibrary() { library.unload(); }

void* loadStreamingSymbol(const char* name, const char* path) {
  kxerr_Status status = kxerr::freshStatus();
  // One thread at a time loads; the others yield until it is done, without a lock.
  for (;;) {
    if (entries.fetch_add(1) == 0) {
      if (!library.loaded() && status.code >= 0) {
        void* h = kxdynlib_load(path, kxdynlib_defaultFlags, status);
        if (status.code >= 0) library.handle.store(h);
      }
      entries.fetch_sub(1);
      break;
    }
    entries.fetch_sub(1);
    sched_yield();
    if (library.loaded()) break;
  }
  void* address = nullptr;
  if (library.loaded() && status.code >= 0) {
    address = kxdynlib_getSymbol(library.handle.load(), name, status);
    if (status.code < 0) address = nullptr;
  }
  kxerr::releaseStatus(status);
  return address;
}

}  // namespace kxzel
