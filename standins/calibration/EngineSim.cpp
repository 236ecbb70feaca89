// The graphical-language run-time engine the calibration libraries need. One source, three
// builds that differ in the path the engine reports (with or without "krrt") and in the
// file name that defines its version symbol (with or without "libkrrt.so").
// KrSetCleanupProc exists twice: under the engine's version tag KRRT_18.0 and as the
// default version, so a test can tell which lookup found it.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "standins/calibration/CalibrationControl.h"

#ifndef KXCALRT_ENGINE_PATH
#error "KXCALRT_ENGINE_PATH names the path the engine reports"
#endif

#define KXCALRT_API extern "C" __attribute__((visibility("default")))

extern "C" {
__attribute__((visibility("default"))) int gKRRTVersion = 18;
}

KXCALRT_API void* KrLoadLatestCompatibleEngine(const char* version, char* path) {
  char line[128];
  snprintf(line, sizeof line, "KrLoadLatestCompatibleEngine(%s)", version != nullptr ? version : "NULL");
  kxcalsim_engineCall(line);
  if (path != nullptr) strcpy(path, KXCALRT_ENGINE_PATH);
  // The engine handle is a reference to this very library, as loading the engine gives.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&KrLoadLatestCompatibleEngine), &info) == 0) return nullptr;
  return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

KXCALRT_API const char* GetKRVersion(void* /*engine*/) {
  kxcalsim_engineCall("GetKRVersion");
  return "18.0";
}

KXCALRT_API uint32_t KrThreadGetId(void) { return kxcalsim_threadId(); }

KXCALRT_API int32_t KrDisposeHandle(KrStr** handle) { return kxcalsim_disposeText(handle); }

KXCALRT_API int32_t kxcalrt_setCleanupProcVersioned(int32_t (*proc)(void*), void* context, int32_t mode) {
  return kxcalsim_registerCleanup("KrSetCleanupProc@KRRT_18.0", proc, context, mode);
}

KXCALRT_API int32_t kxcalrt_setCleanupProcDefault(int32_t (*proc)(void*), void* context, int32_t mode) {
  return kxcalsim_registerCleanup("KrSetCleanupProc", proc, context, mode);
}

__asm__(".symver kxcalrt_setCleanupProcVersioned,KrSetCleanupProc@KRRT_18.0");
__asm__(".symver kxcalrt_setCleanupProcDefault,KrSetCleanupProc@@KRRT_BASE");
