// The equalizer family: return-code wrappers whose handle is one of the device's three
// equalizer objects, handed out by device_getContext; pointer arguments are checked before
// the handle.
#include "equalizer.h"
#include "families/ErrorHandling.h"
#include "system/SystemCodes.h"
#include "system/exports/SystemExportWrapper.h"
#include "system/proxies/EqualizerHALProxy.h"

namespace equalizerhal {

// The context is the object: nothing to look up.
void* openSession(const char*, void* context) { return context; }
void closeSession(void*) {}
EqualizerHALInterface& sessionFromHandle(void* handle) {
  return kxsysexport::checkedHandle<EqualizerHALInterface>(handle);
}

}  // namespace equalizerhal

using equalizerhal::sessionFromHandle;
using kxhalutil::returnCode;
using kxsysexport::checkedReturnCode;

extern "C" {

int32_t equalizer_open(const char* deviceJson, void* context, void** handleOut) {
  return kxhalutil::openFamily(
      handleOut, KXSYS_SITE_AT("EqualizerHALImpl", __LINE__, KXHAL_COMPONENT, kxapalerr_invalidParameter),
      [&]() -> void* { return equalizerhal::openSession(deviceJson, context); });
}

void equalizer_close(void* handle) {
  kxhalutil::closing([&] { equalizerhal::closeSession(handle); });
}

int32_t equalizer_getTraits(void* handle, EqualizerTraits* traits) {
  return checkedReturnCode({traits}, [&] { sessionFromHandle(handle).getTraits(traits); });
}

// The library's argument order here; the interface takes the settings first.
int32_t equalizer_deploySettings(void* handle, uint32_t count, const void* settings, double value) {
  return checkedReturnCode({settings},
                           [&] { sessionFromHandle(handle).deploySettings(settings, count, value); });
}

int32_t equalizer_sendMessage(void* handle, uint32_t message) {
  return returnCode([&] { sessionFromHandle(handle).sendMessage(message); });
}

}  // extern "C"
