// The trigger family: return-code wrappers over the device's trigger object, which the
// baseband factory owns; pointer arguments are checked before the handle.
#include "families/ErrorHandling.h"
#include "system/exports/SystemExportWrapper.h"
#include "system/SystemCodes.h"
#include "system/composition/SessionRegistry.h"
#include "system/proxies/TrigHALProxy.h"
#include "trig.h"

namespace trighal {

// The context argument is ignored. The object comes from the baseband factory found for
// deviceJson, and that pointer is what the lambda in trig_open yields.
TrigHALInterface* openSession(const char* deviceJson, void*) {
  return ZavennaV1HAL::getBasebandResourceFactory(deviceJson)->getTrigHAL();
}
// The object stays with the device.
void closeSession(void*) {}
// Every wrapper below reaches the trigger object only through this call, so turning a handle into
// the object happens in checkedHandle alone.
TrigHALInterface& sessionFromHandle(void* handle) { return kxsysexport::checkedHandle<TrigHALInterface>(handle); }

}  // namespace trighal

using kxhalutil::returnCode;
using kxsysexport::checkedReturnCode;
using trighal::sessionFromHandle;

extern "C" {

int32_t trig_open(const char* deviceJson, void* context, void** handleOut) {
  // The error site names TrigHALImpl, records this source line through __LINE__ and carries
  // invalidParameter as its code. The session itself is fetched inside the lambda.
  return kxhalutil::openFamily(handleOut, KXSYS_SITE_AT("TrigHALImpl", __LINE__, KXHAL_COMPONENT, kxapalerr_invalidParameter),
                               [&]() -> void* { return trighal::openSession(deviceJson, context); });
}

void trig_close(void* handle) {
  // closeSession has an empty body, so closing only wraps an empty call, and the trigger object is
  // left with the factory.
  kxhalutil::closing([&] { trighal::closeSession(handle); });
}

// The trigger here is 64 bits wide, while the programming calls below take a 32-bit trigger.
int32_t trig_getTriggerID(void* handle, uint64_t trigger, int32_t* triggerIDOut) {
  return checkedReturnCode({triggerIDOut}, [&] {
    // The ID is stored only after getTriggerID returns, so a throwing call leaves the caller's
    // variable as it was.
    const int32_t id = sessionFromHandle(handle).getTriggerID(trigger);
    *triggerIDOut = id;
  });
}

int32_t trig_programTrigger(void* handle, uint32_t trigger, const void* settings) {
  // Only settings is in the checked list. Its contents are passed on as an opaque pointer and are
  // not read here.
  return checkedReturnCode({settings}, [&] { sessionFromHandle(handle).programTrigger(trigger, settings); });
}

int32_t trig_programExportPulseWidth(void* handle, uint32_t trigger, uint16_t width) {
  // There are no pointer arguments to check, so plain returnCode is used instead of
  // checkedReturnCode.
  return returnCode([&] { sessionFromHandle(handle).programExportPulseWidth(trigger, width); });
}

int32_t trig_programMarkerBehavior(void* handle, uint32_t marker, const void* settings) {
  return checkedReturnCode({settings},
                           [&] { sessionFromHandle(handle).programMarkerBehavior(marker, settings); });
}

int32_t trig_programRFBlankingMarkerMask(void* handle, uint8_t mask) {
  return returnCode([&] { sessionFromHandle(handle).programRFBlankingMarkerMask(mask); });
}

int32_t trig_programRFBlankingMarkerOffsetInDACSamples(void* handle, double offset) {
  return returnCode([&] { sessionFromHandle(handle).programRFBlankingMarkerOffsetInDACSamples(offset); });
}

int32_t trig_programRFUnblankingMarkerOffsetInDACSamples(void* handle, double offset) {
  return returnCode([&] { sessionFromHandle(handle).programRFUnblankingMarkerOffsetInDACSamples(offset); });
}

int32_t trig_programRFBlankingDelayInDataClockTicks(void* handle, uint16_t delay) {
  return returnCode([&] { sessionFromHandle(handle).programRFBlankingDelayInDataClockTicks(delay); });
}

int32_t trig_programTriggerDelay(void* handle, uint32_t trigger, uint64_t delay) {
  return returnCode([&] { sessionFromHandle(handle).programTriggerDelay(trigger, delay); });
}

int32_t trig_sendSoftwareTrigger(void* handle, uint32_t trigger) {
  return returnCode([&] { sessionFromHandle(handle).sendSoftwareTrigger(trigger); });
}

int32_t trig_programAdditionalGroupDelay(void* handle, uint32_t trigger, uint8_t delay) {
  return returnCode([&] { sessionFromHandle(handle).programAdditionalGroupDelay(trigger, delay); });
}

int32_t trig_programBypassTriggerTimestampRecovery(void* handle, uint32_t trigger, uint8_t bypass) {
  return returnCode([&] { sessionFromHandle(handle).programBypassTriggerTimestampRecovery(trigger, bypass); });
}

int32_t trig_programSettledGatesReadyForAdvance(void* handle, int32_t ready) {
  // Any nonzero ready becomes true: 1 and 2 both program true, and only 0 programs false.
  return returnCode([&] { sessionFromHandle(handle).programSettledGatesReadyForAdvance(ready != 0); });
}

int32_t trig_computeHoldoffSettings(void* handle, const void* first, const void* second, void** holdoffOut) {
  // All three pointers are checked, holdoffOut included, because the result is written through it.
  return checkedReturnCode({first, second, holdoffOut}, [&] {
    // *holdoffOut is set only after the compute returns, so on failure it keeps whatever the
    // caller put there.
    void* holdoff = sessionFromHandle(handle).computeHoldoffSettings(first, second);
    *holdoffOut = holdoff;
  });
}

int32_t trig_destroyHoldoffSettings(void* handle, void* holdoff) {
  // Only the holdoff pointer is checked, and it is passed on unchanged, here and in the apply
  // wrapper below.
  return checkedReturnCode({holdoff}, [&] { sessionFromHandle(handle).destroyHoldoffSettings(holdoff); });
}

int32_t trig_applyHoldoffSettings(void* handle, void* holdoff) {
  return checkedReturnCode({holdoff}, [&] { sessionFromHandle(handle).applyHoldoffSettings(holdoff); });
}

}  // extern "C"
