// The outside calibration libraries and the run-time engine they bring into the process:
// loading each library once per process, the table of its six entries, lookups of engine
// functions and the clean-up the engine calls when it shuts down.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// The engine's counted text; a handle points to a pointer to it and belongs to the engine.
struct KrStr {
  int32_t cnt;
  char str[1];
};

namespace codegen {
namespace mqt2selfcalkrdll {

using IntermediateSelfTestDeviceFn = int32_t (*)(const char* resource, int32_t* testResult, KrStr*** textHandle);
using SelfCalibrateFn = int32_t (*)(const char* resource, const char* argumentText);
using SelfCalibrateRangeFn = int32_t (*)(const char* resource, const char* argumentText, int64_t value, double d0,
                                         double d1, double d2, double d3);
using DLLStatusFn = int32_t (*)(char* buffer, int32_t size, void* reserved);

// The entry table: a bound test and a forwarding call per entry. Owns nothing.
class SelfCalHALInterface {
 public:
  virtual ~SelfCalHALInterface() = default;
  virtual bool isIntermediateSelfTestDeviceBound() const = 0;
  virtual int32_t intermediateSelfTestDevice(const char* resource, int32_t* testResult,
                                             KrStr*** textHandle) const = 0;
  virtual bool isSelfCalibrateBound() const = 0;
  virtual int32_t selfCalibrate(const char* resource, const char* argumentText) const = 0;
  virtual bool isStandaloneSelfCalibrateBound() const = 0;
  virtual int32_t standaloneSelfCalibrate(const char* resource, const char* argumentText) const = 0;
  virtual bool isACQOSelfCalibrateRangeBound() const = 0;
  virtual int32_t ACQOSelfCalibrateRange(const char* resource, const char* argumentText, int64_t value, double d0,
                                         double d1, double d2, double d3) const = 0;
  virtual bool isWAVOSelfCalibrateRangeBound() const = 0;
  virtual int32_t WAVOSelfCalibrateRange(const char* resource, const char* argumentText, int64_t value, double d0,
                                         double d1, double d2, double d3) const = 0;
  virtual bool isKRDLLStatusBound() const = 0;
  virtual int32_t KRDLLStatus(char* buffer, int32_t size, void* reserved) const = 0;
};

class SelfCalHAL final : public SelfCalHALInterface {
 public:
  // Looks each entry up in the library; a missing one stays NULL.
  explicit SelfCalHAL(void* library);

  bool isIntermediateSelfTestDeviceBound() const override { return intermediateSelfTestDevice_ != nullptr; }
  int32_t intermediateSelfTestDevice(const char* resource, int32_t* testResult, KrStr*** textHandle) const override {
    return intermediateSelfTestDevice_(resource, testResult, textHandle);
  }
  bool isSelfCalibrateBound() const override { return selfCalibrate_ != nullptr; }
  int32_t selfCalibrate(const char* resource, const char* argumentText) const override {
    return selfCalibrate_(resource, argumentText);
  }
  bool isStandaloneSelfCalibrateBound() const override { return standaloneSelfCalibrate_ != nullptr; }
  int32_t standaloneSelfCalibrate(const char* resource, const char* argumentText) const override {
    return standaloneSelfCalibrate_(resource, argumentText);
  }
  bool isACQOSelfCalibrateRangeBound() const override { return acqoRange_ != nullptr; }
  int32_t ACQOSelfCalibrateRange(const char* resource, const char* argumentText, int64_t value, double d0, double d1,
                                 double d2, double d3) const override {
    return acqoRange_(resource, argumentText, value, d0, d1, d2, d3);
  }
  bool isWAVOSelfCalibrateRangeBound() const override { return wavoRange_ != nullptr; }
  int32_t WAVOSelfCalibrateRange(const char* resource, const char* argumentText, int64_t value, double d0, double d1,
                                 double d2, double d3) const override {
    return wavoRange_(resource, argumentText, value, d0, d1, d2, d3);
  }
  bool isKRDLLStatusBound() const override { return dllStatus_ != nullptr; }
  int32_t KRDLLStatus(char* buffer, int32_t size, void* reserved) const override {
    return dllStatus_(buffer, size, reserved);
  }

 private:
  IntermediateSelfTestDeviceFn intermediateSelfTestDevice_ = nullptr;
  SelfCalibrateFn selfCalibrate_ = nullptr;
  SelfCalibrateFn standaloneSelfCalibrate_ = nullptr;
  SelfCalibrateRangeFn acqoRange_ = nullptr;
  SelfCalibrateRangeFn wavoRange_ = nullptr;
  DLLStatusFn dllStatus_ = nullptr;
};

}  // namespace mqt2selfcalkrdll
}  // namespace codegen

namespace selfcalhal {

// Process-wide: every calibration library loaded, by file name; they stay loaded until the
// engine's clean-up unloads them, after which no session may call into them again.
struct CalibrationLibraries {
  std::mutex mutex;
  std::map<std::string, void*> handles;
  bool unloadedByEngine = false;
};

// Process-wide: the engine found by the first lookup of an engine function.
struct RuntimeEngine {
  static constexpr size_t kPathSize = 1024;
  std::once_flag loaded;
  void* handle = nullptr;
  char path[kPathSize] = {};
};

CalibrationLibraries& calibrationLibraries();
RuntimeEngine& runtimeEngine();

using KrCleanupProc = int32_t (*)(void* context);
using KrSetCleanupProcFn = int32_t (*)(KrCleanupProc proc, void* context, int32_t mode);

// The library's handle, loaded (immediate binding, global symbols) on the first request
// for its file name; registers the engine clean-up when the engine calls for it.
void* loadCalibrationLibrary(const std::string& fileName);
// Throws -52003 once the engine's clean-up has unloaded the libraries.
void checkCalibrationLibrariesLoaded();

// An engine function from the global scope, with the engine's symbol version tag when the
// engine's path says it is versioned; -52003 with "unable to locate callback" when absent.
void* getCompatibleFuncPtr(bool* plainLookup, const char* name);
void registerCleanupProcCallback(KrSetCleanupProcFn* setCleanupProc);
// The clean-up the engine calls at shutdown: unloads every calibration library and closes
// the engine.
int32_t cleanupCalibrationLibraries(void* context);
// Frees an engine text handle; NULL is ignored.
void disposeLStrHandle(KrStr** handle);

}  // namespace selfcalhal
