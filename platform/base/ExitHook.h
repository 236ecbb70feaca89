// Clean-ups tied to the library they are compiled into: they run at process exit or when the
// library is unloaded, whichever comes first, and only in the process that set them up. A
// child made by fork inherits the objects and the registrations, but not the threads those
// objects serve, and it shares its parent's device descriptors: there a clean-up would wait
// for threads that do not exist, or close the parent's sessions through the shared files.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <new>
#include <utility>

extern "C" {
int __cxa_atexit(void (*handler)(void*), void* argument, void* library);
extern void* __dso_handle;
}

namespace kxhtl {

// Registers `Handler` for exit or unload of this library (a bare atexit in a library is not
// tied to the library under every runtime; sanitizer runtimes honour the tie only in this
// form); true when it will run in this process. Handlers registered later run earlier, so a
// hook registered after the objects its clean-up uses were made runs while they still exist.
template <void (*Handler)()>
bool atExitOrUnload() {
  void (*const inMaker)(void*) = [](void* maker) {
    if (static_cast<intptr_t>(::getpid()) == reinterpret_cast<intptr_t>(maker)) Handler();
  };
  return __cxa_atexit(inMaker, reinterpret_cast<void*>(static_cast<intptr_t>(::getpid())), &__dso_handle) == 0;
}

// A process-wide object of static storage that only the process that built it destroys, at
// its exit or at the library's unload as any static object; in a forked child it is left as
// it is (its memory stays reachable from static storage, so nothing counts as leaked).
template <class T>
class ProcessOwned {
 public:
  template <class... Args>
  explicit ProcessOwned(Args&&... args) : maker_(::getpid()) {
    new (bytes_) T(std::forward<Args>(args)...);
  }
  ~ProcessOwned() {
    if (::getpid() == maker_) get().~T();
  }
  ProcessOwned(const ProcessOwned&) = delete;
  ProcessOwned& operator=(const ProcessOwned&) = delete;

  T& get() { return *std::launder(reinterpret_cast<T*>(bytes_)); }

 private:
  alignas(T) unsigned char bytes_[sizeof(T)];
  const pid_t maker_;
};

}  // namespace kxhtl
