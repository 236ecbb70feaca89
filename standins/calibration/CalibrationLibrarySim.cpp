// A calibration library: its six entries log their calls and return what the test
// programmed (standins/calibration/CalibrationControl.h). KXCALSIM_LIBRARY is the file name
// the build gets; a variant hides "kxMQT2Cal_StandaloneSelfCalibrate" by its version script.
#include <cstdio>
#include <cstring>

#include "standins/calibration/CalibrationControl.h"

#ifndef KXCALSIM_LIBRARY
#error "KXCALSIM_LIBRARY names the library file"
#endif

#define KXCAL_API extern "C" __attribute__((visibility("default")))

// A constructor function runs each time the loader maps this library, so kxcalsim_libraryLoads
// counts loads per file name; being static, it adds no exported symbol.
__attribute__((constructor)) static void noteLoad() { kxcalsim_noteLibraryLoad(KXCALSIM_LIBRARY); }

KXCAL_API int32_t kxMQT2Cal_IntermediateSelfTestDevice(const char* resource, int32_t* testResult,
                                                       KrStr*** textHandle) {
  // The shared entry runs first (logging, rendezvous, delay and a possible programmed throw), and
  // only then are the outputs filled, so a throwing self test leaves testResult and textHandle
  // untouched.
  const int32_t result = kxcalsim_enterEntry(KXCALSIM_LIBRARY, KXCALSIM_SELF_TEST, resource, "", 0, nullptr);
  // A text handle handed out here is malloc'd and counted as outstanding until it comes back
  // through KrDisposeHandle.
  kxcalsim_selfTestOutputs(testResult, textHandle);
  return result;
}

KXCAL_API int32_t kxMQT2Cal_SelfCalibrate(const char* resource, const char* text) {
  return kxcalsim_enterEntry(KXCALSIM_LIBRARY, KXCALSIM_SELF_CALIBRATE, resource, text, 0, nullptr);
}

KXCAL_API int32_t kxMQT2Cal_StandaloneSelfCalibrate(const char* resource, const char* text) {
  return kxcalsim_enterEntry(KXCALSIM_LIBRARY, KXCALSIM_STANDALONE, resource, text, 0, nullptr);
}

KXCAL_API int32_t kxMQT2Cal_ACQOSelfCalibrateRange(const char* resource, const char* text, int64_t value,
                                                   double d0, double d1, double d2, double d3) {
  // The four reals are gathered into an array because kxcalsim_enterEntry takes them by pointer;
  // entries without reals pass nullptr and are logged as four 0.0 values.
  const double d[4] = {d0, d1, d2, d3};
  return kxcalsim_enterEntry(KXCALSIM_LIBRARY, KXCALSIM_ACQO_RANGE, resource, text, value, d);
}

KXCAL_API int32_t kxMQT2Cal_WAVOSelfCalibrateRange(const char* resource, const char* text, int64_t value,
                                                   double d0, double d1, double d2, double d3) {
  const double d[4] = {d0, d1, d2, d3};
  return kxcalsim_enterEntry(KXCALSIM_LIBRARY, KXCALSIM_WAVO_RANGE, resource, text, value, d);
}

KXCAL_API int32_t KRDLLStatus(char* buffer, int32_t size, void* /*reserved*/) {
  // The status text is written whatever result is programmed; snprintf cuts it to size - 1
  // characters and still terminates it, e.g. size 3 gives "re".
  if (buffer != nullptr && size > 0) snprintf(buffer, static_cast<size_t>(size), "%s", "ready");
  return kxcalsim_enterEntry(KXCALSIM_LIBRARY, KXCALSIM_DLL_STATUS, "", "", 0, nullptr);
}
