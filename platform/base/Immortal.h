// Process-wide objects that entry points reach: built once on first use and never destroyed,
// since another thread may still be inside an entry point while the process exits and runs
// the static destructors. They live in the library's own static storage, so unloading the
// library leaves nothing allocated behind.
#pragma once

#include <new>

namespace kxhtl {

// The one instance of T in this library, default-constructed on the first call (thread-safe)
// and never destroyed. T's own members should hold no memory at the end, or an unload
// leaks it.
template <class T>
T& immortal() {
  struct Storage {
    Storage() : object(new (bytes) T()) {}  // no destructor: the object is never destroyed
    alignas(T) unsigned char bytes[sizeof(T)];
    T* object;
  };
  static Storage storage;
  return *storage.object;
}

}  // namespace kxhtl
