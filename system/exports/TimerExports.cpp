// The timer family: return-code wrappers over the device's timer object, which the baseband
// factory owns; pointer arguments are checked before the handle.
#include "families/ErrorHandling.h"
#include "system/exports/SystemExportWrapper.h"
#include "system/SystemCodes.h"
#include "system/composition/SessionRegistry.h"
#include "system/proxies/TimerHALProxy.h"
#include "timer.h"

namespace timerhal {

// The context is ignored. The handle is the baseband factory's timer object, which is returned,
// not created.
TimerHALInterface* openSession(const char* deviceJson, void*) {
  return ZavennaV1HAL::getBasebandResourceFactory(deviceJson)->getTimerHAL();
}
void closeSession(void*) {}
TimerHALInterface& sessionFromHandle(void* handle) { return kxsysexport::checkedHandle<TimerHALInterface>(handle); }

}  // namespace timerhal

using kxhalutil::returnCode;
using kxsysexport::checkedReturnCode;
using timerhal::sessionFromHandle;

extern "C" {

// The site built here names "TimerHALImpl" with this line and the invalid-parameter code. The
// session comes from timerhal::openSession.
int32_t timer_open(const char* deviceJson, void* context, void** handleOut) {
  return kxhalutil::openFamily(handleOut, KXSYS_SITE_AT("TimerHALImpl", __LINE__, KXHAL_COMPONENT, kxapalerr_invalidParameter),
                               [&]() -> void* { return timerhal::openSession(deviceJson, context); });
}

// closeSession does nothing, so closing leaves the timer object with the factory.
void timer_close(void* handle) {
  kxhalutil::closing([&] { timerhal::closeSession(handle); });
}

// getTraits returns a bool, which is stored as 1 or 0 in the caller's byte only after the call
// returns.
int32_t timer_getTraits(void* handle, uint8_t* traitsOut) {
  return checkedReturnCode({traitsOut}, [&] {
    const bool traits = sessionFromHandle(handle).getTraits();
    *traitsOut = traits ? 1 : 0;
  });
}

// settings is not null-checked here. Only the handle is checked, and the pointer reaches
// deployTimerSettings as given.
int32_t timer_deployTimerSettings(void* handle, const void* settings) {
  return returnCode([&] { sessionFromHandle(handle).deployTimerSettings(settings); });
}

// The message value passes through unchanged after the handle check.
int32_t timer_sendMessage(void* handle, uint32_t message) {
  return returnCode([&] { sessionFromHandle(handle).sendMessage(message); });
}

}  // extern "C"
