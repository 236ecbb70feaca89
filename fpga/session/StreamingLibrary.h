// The outside peer-to-peer streaming library, loaded by name on first use and kept until the
// process exits.
#pragma once

#include <cstdint>

namespace kxzel {

constexpr const char* kStreamingLibraryName = "libkxp2p.so";
constexpr const char* kRegisterEndpointSymbol = "kxstreamuRegisterEndpointInternal";
constexpr const char* kUnregisterEndpointSymbol = "kxstreamuUnregisterEndpointInternal";
// The library or one of its entry points cannot be had; the call was not made.
constexpr int32_t kErrorStreamingLibraryMissing = -308001;

// The symbol's address, loading the library first when needed; NULL when either is missing.
// A failed load is tried again by the next call. Safe for concurrent first use, lock-free.
void* loadStreamingSymbol(const char* name, const char* path = kStreamingLibraryName);
// Unloads what a load left loaded; the library also unloads it at process exit.
void unloadStreamingLibrary();

}  // namespace kxzel
