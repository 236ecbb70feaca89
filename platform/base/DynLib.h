// Run-time loading of libraries. Failures go into a boundary status as -52005 with a
// detail naming the library or symbol and the dynamic linker's own message; nothing
// throws. Every call does nothing when the status already holds an error, so a chain
// of load and lookups can run unchecked and report the first failure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kxerr_status.h"

// Flags every caller passes: bind everything at once and make the symbols available
// to libraries loaded later (RTLD_NOW | RTLD_GLOBAL).
constexpr int32_t kxdynlib_defaultFlags = 0x102;
// Size of the buffer that formatSymbolName fills (names are cut to 255 characters).
constexpr size_t kxdynlib_symbolNameSize = 256;

// dlopen(path, flags); NULL with -52005 and the detail "kxdynlib_debug" {"debug","path"}
// and "internal_error" {"api":"dlerror","string"} on failure.
void* kxdynlib_load(const char* path, int32_t flags, kxerr_Status& status);
// dlsym(handle, name); NULL with -52005 and the detail "kxdynlib_debug" {"debug",
// "kxdynlib_symbol"} and "internal_error" on failure.
void* kxdynlib_getSymbol(void* handle, const char* name, kxerr_Status& status);
// dlclose; NULL ignored.
void kxdynlib_unload(void* handle);

// prefix + name + suffix into `out` (kxdynlib_symbolNameSize bytes), cut to 255
// characters and NUL-terminated, through the trace formatter hook.
void formatSymbolName(char* out, const char* prefix, const char* name, const char* suffix);

// One entry of a binding table: the symbol's name (without prefix and suffix) and
// where its address goes.
struct kxdynlib_SymbolEntry {
  const char* name;
  void** slot;
};

// Binds a whole table: every entry is looked up, in order, under its own status
// whatever happened before (also when `overall` already holds an error), and stored
// (NULL when missing or when the handle is NULL); `overall` keeps the first failure
// with its detail.
void kxdynlib_bindSymbols(void* handle, const kxdynlib_SymbolEntry* entries, size_t count, const char* prefix,
                          const char* suffix, kxerr_Status& overall);

template <size_t N>
void kxdynlib_bindSymbols(void* handle, const kxdynlib_SymbolEntry (&entries)[N], const char* prefix,
                          const char* suffix, kxerr_Status& overall) {
  kxdynlib_bindSymbols(handle, entries, N, prefix, suffix, overall);
}
