/*
 * Binds the self-calibration entry points of a loaded library, and keeps the process's calibration
 * libraries in a shared, mutex-guarded handle map tied to an outside run-time engine.
 * loadCalibrationLibrary loads each file once, then asks getCompatibleFuncPtr for the engine's
 * cleanup setter and, when cleanupWanted agrees, registers cleanupCalibrationLibraries with it.
 * That cleanup unloads every library and the engine and sets unloadedByEngine, after which loads
 * and checkCalibrationLibrariesLoaded raise a software fault. Engine symbols are looked up in the
 * default scope, with a versioned lookup tried first when the engine path holds "krrt".
 */
#include "module/selfcal/CalibrationLibrary.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "families/ErrorSite.h"
#include "module/ModuleCodes.h"
#include "platform/base/DynLib.h"
#include "platform/error/Exception.h"

namespace codegen {
namespace mqt2selfcalkrdll {

namespace {

// Looks `name` up under a fresh status; a missing entry is not an error until it is called.
template <class Fn>
void bindEntry(void* library, const char* name, Fn& slot) {
  char symbol[kxdynlib_symbolNameSize];
  // Empty prefix and suffix, so the symbol looked up is the name as given, put in the library's
  // own symbol format.
  formatSymbolName(symbol, "", name, "");
  // A separate status per lookup, released at once, so a failed lookup leaves the slot NULL and
  // never reaches the caller.
  kxerr_Status status = kxerr::freshStatus();
  slot = reinterpret_cast<Fn>(kxdynlib_getSymbol(library, symbol, status));
  kxerr::releaseStatus(status);
}

}  // namespace

SelfCalHAL::SelfCalHAL(void* library) {
  // Each slot is bound on its own; one missing entry leaves only that slot NULL.
  bindEntry(library, "kxMQT2Cal_IntermediateSelfTestDevice", intermediateSelfTestDevice_);
  bindEntry(library, "kxMQT2Cal_SelfCalibrate", selfCalibrate_);
  bindEntry(library, "kxMQT2Cal_StandaloneSelfCalibrate", standaloneSelfCalibrate_);
  bindEntry(library, "kxMQT2Cal_ACQOSelfCalibrateRange", acqoRange_);
  bindEntry(library, "kxMQT2Cal_WAVOSelfCalibrateRange", wavoRange_);
  bindEntry(library, "KRDLLStatus", dllStatus_);
}

}  // namespace mqt2selfcalkrdll
}  // namespace codegen

namespace selfcalhal {

namespace {

// The platform's software-fault status as a plain code, the form the raise macros take.
constexpr int32_t nKXAPALS100_tStatus_kSoftwareFault = static_cast<int32_t>(nKXAPALS100::tStatus::kSoftwareFault);

using KrLoadLatestCompatibleEngineFn = void* (*)(const char* version, char* path);
using GetKRVersionFn = const char* (*)(void* engine);
using KrThreadGetIdFn = uint32_t (*)();
using KrDisposeHandleFn = int32_t (*)(KrStr** handle);

// Never returns, which lets getCompatibleFuncPtr end on this call with no return value after it.
[[noreturn]] void unableToLocate(const char* name) {
  KXHAL_RAISE_WITH(nKXAPALS100_tStatus_kSoftwareFault, [name](kxerr_Status& status) {
    char* cursor = kxerr_getJsonCursor(&status, 2);
    cursor = kxerr_addStringMember(&status, cursor, "getCompatibleFuncPtr", "unable to locate callback");
    kxerr_addStringMember(&status, cursor, "symbol", name);
  });
}

// Whether the engine's clean-up belongs to us: only an engine that reports a versioned
// ("krrt") path and whose version symbol comes from a file other than the engine's own
// run-time library expects its clients to register it.
bool cleanupWanted(bool plainLookup) {
  bool wanted = false;
  // dlopen(nullptr) gives a handle to the program itself, so dlsym below searches the global
  // symbol scope.
  void* self = dlopen(nullptr, RTLD_NOW);
  if (self == nullptr) return false;
  void* version = dlsym(self, "gKRRTVersion");
  Dl_info info{};
  if (version != nullptr && dladdr(version, &info) != 0 && info.dli_fname != nullptr) {
    const char* slash = strrchr(info.dli_fname, '/');
    const std::string base = slash != nullptr ? slash + 1 : info.dli_fname;
    // Compares the base name only. For example, "/lib/libkrrt.so" gives "libkrrt.so", which
    // matches, so no cleanup is wanted. A plain lookup also means none.
    wanted = base.find("libkrrt.so") == std::string::npos && base.find("libkrrtdark.so") == std::string::npos &&
             !plainLookup;
  }
  // Closes the program handle on every path past the failed open.
  dlclose(self);
  return wanted;
}

}  // namespace

void* loadCalibrationLibrary(const std::string& fileName) {
  CalibrationLibraries& libraries = calibrationLibraries();
  // Held through loading and registration, so two threads loading the same file get one handle.
  std::lock_guard<std::mutex> lock(libraries.mutex);
  if (libraries.unloadedByEngine) {
    // The engine has shut down: its libraries' code is gone.
    KXHAL_RAISE(nKXAPALS100_tStatus_kSoftwareFault);
  }
  auto found = libraries.handles.find(fileName);
  // A cached handle is returned without registering the cleanup again.
  if (found != libraries.handles.end()) return found->second;

  kxerr::StatusThrower status;
  void* handle = kxdynlib_load(fileName.c_str(), kxdynlib_defaultFlags, status);
  if (handle == nullptr) return nullptr;  // the thrower raises the loader's failure
  libraries.handles.emplace(fileName, handle);

  // From here the library stays in the map whatever fails.
  bool plainLookup = true;
  // Beyond the pointer, the call writes plainLookup to tell which kind of lookup it made. It
  // raises when the setter cannot be found, leaving the library already in the map.
  auto setCleanupProc = reinterpret_cast<KrSetCleanupProcFn>(getCompatibleFuncPtr(&plainLookup, "KrSetCleanupProc"));
  if (cleanupWanted(plainLookup)) registerCleanupProcCallback(&setCleanupProc);
  return handle;
}

void checkCalibrationLibrariesLoaded() {
  CalibrationLibraries& libraries = calibrationLibraries();
  std::lock_guard<std::mutex> lock(libraries.mutex);
  if (libraries.unloadedByEngine) KXHAL_RAISE(nKXAPALS100_tStatus_kSoftwareFault);
}

void* getCompatibleFuncPtr(bool* plainLookup, const char* name) {
  // Looked up on every call; only the engine load below happens once.
  auto loadEngine = reinterpret_cast<KrLoadLatestCompatibleEngineFn>(dlsym(RTLD_DEFAULT, "KrLoadLatestCompatibleEngine"));
  auto getVersion = reinterpret_cast<GetKRVersionFn>(dlsym(RTLD_DEFAULT, "GetKRVersion"));
  // Without the engine there is nothing to call: report it rather than call through NULL.
  if (loadEngine == nullptr) unableToLocate("KrLoadLatestCompatibleEngine");
  if (getVersion == nullptr) unableToLocate("GetKRVersion");

  RuntimeEngine& engine = runtimeEngine();
  // The engine is loaded once per process; later calls reuse its handle and path as first set,
  // even a NULL handle.
  std::call_once(engine.loaded, [&] {
    engine.handle = loadEngine("18.0", engine.path);
    // Forces a terminator even when the loader filled the whole buffer.
    engine.path[RuntimeEngine::kPathSize - 1] = '\0';
  });
  const char* version = getVersion(engine.handle);

  if (strstr(engine.path, "krrt") != nullptr) {
    *plainLookup = false;
    // The version tag is "KRRT_" followed by the engine's version text, or just "KRRT_" when it
    // reports none.
    const std::string tag = std::string("KRRT_") + (version != nullptr ? version : "");
    // A symbol carrying that version is preferred; otherwise the plain lookup below is used.
    if (void* versioned = dlvsym(RTLD_DEFAULT, name, tag.c_str())) return versioned;
  } else {
    *plainLookup = true;
  }
  if (void* plain = dlsym(RTLD_DEFAULT, name)) return plain;
  unableToLocate(name);
}

void registerCleanupProcCallback(KrSetCleanupProcFn* setCleanupProc) {
  auto threadGetId = reinterpret_cast<KrThreadGetIdFn>(dlsym(RTLD_DEFAULT, "KrThreadGetId"));
  // When the engine reports a nonzero thread id, the setter found in the default scope replaces
  // the one passed in.
  if (threadGetId != nullptr && threadGetId() != 0) {
    if (auto own = reinterpret_cast<KrSetCleanupProcFn>(dlsym(RTLD_DEFAULT, "KrSetCleanupProc"))) *setCleanupProc = own;
  }
  // Both a missing setter and a zero result from it are reported as a failed registration.
  if (*setCleanupProc == nullptr || (*setCleanupProc)(&cleanupCalibrationLibraries, nullptr, 1) == 0) {
    KXHAL_RAISE_WITH(nKXAPALS100_tStatus_kSoftwareFault, [](kxerr_Status& status) {
      kxerr_addStringMember(&status, kxerr_getJsonCursor(&status, 2), "registerCleanupProcCallback",
                            "callback registration failed");
    });
  }
}

int32_t cleanupCalibrationLibraries(void* /*context*/) {
  CalibrationLibraries& libraries = calibrationLibraries();
  {
    std::lock_guard<std::mutex> lock(libraries.mutex);
    // Unloads under the same lock that loadCalibrationLibrary holds, so no load can interleave
    // with it.
    for (auto& entry : libraries.handles) kxdynlib_unload(entry.second);
    // The closed handles must never be handed out again.
    libraries.handles.clear();
    // From here, every load and check raises instead of handing out code that is gone.
    libraries.unloadedByEngine = true;
  }
  RuntimeEngine& engine = runtimeEngine();
  // The engine handle is unloaded once and cleared, so a second cleanup skips it.
  if (engine.handle != nullptr) {
    kxdynlib_unload(engine.handle);
    engine.handle = nullptr;
  }
  return 0;
}

void disposeLStrHandle(KrStr** handle) {
  // A NULL handle is ignored without looking the dispose function up.
  if (handle == nullptr) return;
  auto dispose = reinterpret_cast<KrDisposeHandleFn>(dlsym(RTLD_DEFAULT, "KrDisposeHandle"));
  // Raises rather than calling through a NULL dispose function.
  if (dispose == nullptr) KXHAL_RAISE(kxapalerr_softwareFaultAPALInternalUseOnly);
  dispose(handle);
}

}  // namespace selfcalhal
