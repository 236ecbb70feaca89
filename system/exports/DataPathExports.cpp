// The data-path family: return-code wrappers over the device's data-path object, which the
// baseband factory owns; pointer arguments are checked before the handle, and every value
// the caller gets is the operation's own.
#include "datapath.h"
#include "families/ErrorHandling.h"
#include "system/exports/SystemExportWrapper.h"
#include "system/SystemCodes.h"
#include "system/composition/SessionRegistry.h"
#include "system/proxies/DataPathHALProxy.h"

namespace datapathhal {

// The context argument is ignored: the object comes from the baseband resource factory that the
// device JSON selects. The handle is the address of whatever getDataPathHAL returns, and this
// function allocates nothing itself.
DataPathHALInterface* openSession(const char* deviceJson, void*) {
  return ZavennaV1HAL::getBasebandResourceFactory(deviceJson)->getDataPathHAL();
}
// There is nothing to release here. The factory keeps the data-path object, so closing a handle
// must not delete it.
void closeSession(void*) {}
// The exports after open and close all reach the object through this one cast, so any test of the
// handle lives in checkedHandle alone.
DataPathHALInterface& sessionFromHandle(void* handle) {
  return kxsysexport::checkedHandle<DataPathHALInterface>(handle);
}

}  // namespace datapathhal

using datapathhal::sessionFromHandle;
using kxhalutil::returnCode;
using kxsysexport::checkedReturnCode;

extern "C" {

// openFamily gets the handle out-parameter, a site for an invalid-parameter report, and a lambda.
// The address the lambda yields is the one handed back as the handle.
int32_t datapath_open(const char* deviceJson, void* context, void** handleOut) {
  return kxhalutil::openFamily(handleOut,
                               KXSYS_SITE_AT("DataPathHALImpl", __LINE__, KXHAL_COMPONENT, kxapalerr_invalidParameter),
                               [&]() -> void* { return datapathhal::openSession(deviceJson, context); });
}

// datapath_close returns void, so closing gives the caller no code for anything that fails inside
// it.
void datapath_close(void* handle) {
  kxhalutil::closing([&] { datapathhal::closeSession(handle); });
}

// The 32-bit count widens to 64 bits for the interface. messages is not in a checked list the way
// the outputs further down are, so what happens with a null pointer is up to sendMessages.
int32_t datapath_sendMessages(void* handle, const void* messages, uint32_t messageCount) {
  return returnCode([&] { sessionFromHandle(handle).sendMessages(messages, uint64_t{messageCount}); });
}

// The value reaches the interface unchanged. The same holds for the context and clear variants
// below.
int32_t datapath_checkStatus(void* handle, uint64_t value) {
  return returnCode([&] { sessionFromHandle(handle).checkStatus(value); });
}

int32_t datapath_checkStatusWithContext(void* handle, uint64_t value) {
  return returnCode([&] { sessionFromHandle(handle).checkStatusWithContext(value); });
}

int32_t datapath_clearStatus(void* handle, uint64_t value) {
  return returnCode([&] { sessionFromHandle(handle).clearStatus(value); });
}

// This read and the others below that use returnCode rather than checkedReturnCode do not test
// their output pointer here. Only the handle is checked before the interface gets the pointer.
int32_t datapath_readDSPGroupDelay(void* handle, uint32_t* delay) {
  return returnCode([&] { sessionFromHandle(handle).readDSPGroupDelay(delay); });
}

int32_t datapath_readDSPPipelineDelay(void* handle, uint32_t* delay) {
  return returnCode([&] { sessionFromHandle(handle).readDSPPipelineDelay(delay); });
}

int32_t datapath_readDataDelayRange(void* handle, uint32_t* minimum, uint32_t* maximum) {
  return returnCode([&] { sessionFromHandle(handle).readDataDelayRange(minimum, maximum); });
}

int32_t datapath_programDataDelay(void* handle, uint32_t delay) {
  return returnCode([&] { sessionFromHandle(handle).programDataDelay(delay); });
}

// The byte becomes a bool by a non-zero test: 0 is false, and both 1 and 255 are true.
// programEqBypass works the same way.
int32_t datapath_programDSPIgnoreOverflow(void* handle, uint8_t ignore) {
  return returnCode([&] { sessionFromHandle(handle).programDSPIgnoreOverflow(ignore != 0); });
}

int32_t datapath_getPFI0FpgaDelay(void* handle, double* delay) {
  return returnCode([&] { sessionFromHandle(handle).getPFI0FpgaDelay(delay); });
}

int32_t datapath_getRoutingDelay(void* handle, double* delay) {
  return returnCode([&] { sessionFromHandle(handle).getRoutingDelay(delay); });
}

int32_t datapath_getAuroraDelay(void* handle, double* delay) {
  return returnCode([&] { sessionFromHandle(handle).getAuroraDelay(delay); });
}

int32_t datapath_programAnalogFrontEndDelay(void* handle, double delay) {
  return returnCode([&] { sessionFromHandle(handle).programAnalogFrontEndDelay(delay); });
}

int32_t datapath_programMarkerDelay(void* handle, double delay) {
  return returnCode([&] { sessionFromHandle(handle).programMarkerDelay(delay); });
}

int32_t datapath_programPostRouteEventDelay(void* handle, double delay) {
  return returnCode([&] { sessionFromHandle(handle).programPostRouteEventDelay(delay); });
}

int32_t datapath_programPreRouteTriggerDelay(void* handle, double delay) {
  return returnCode([&] { sessionFromHandle(handle).programPreRouteTriggerDelay(delay); });
}

int32_t datapath_programEqBypass(void* handle, uint8_t bypass) {
  return returnCode([&] { sessionFromHandle(handle).programEqBypass(bypass != 0); });
}

// isDoneOut is checked before the handle, so a null out-pointer fails without touching the object.
// The stored byte is only ever 1 or 0.
int32_t datapath_isDone(void* handle, uint8_t* isDoneOut) {
  return checkedReturnCode({isDoneOut}, [&] {
    const bool done = sessionFromHandle(handle).isDone();
    *isDoneOut = done ? 1 : 0;
  });
}

int32_t datapath_waitForDone(void* handle) {
  return returnCode([&] { sessionFromHandle(handle).waitForDone(); });
}

// All three pointers must be non-null. The object the interface returns reaches the caller as an
// opaque pointer, which the apply and destroy exports below take back.
int32_t datapath_computeTriggerTimestampsSettings(void* handle, const void* first, const void* second,
                                                  void** settingsOut) {
  return checkedReturnCode({first, second, settingsOut}, [&] {
    void* settings = sessionFromHandle(handle).computeTriggerTimestampsSettings(first, second);
    *settingsOut = settings;
  });
}

int32_t datapath_destroyTriggerTimestampsSettings(void* handle, void* settings) {
  return checkedReturnCode({settings},
                           [&] { sessionFromHandle(handle).destroyTriggerTimestampsSettings(settings); });
}

int32_t datapath_applyTriggerTimestampsSettings(void* handle, void* settings) {
  return checkedReturnCode({settings},
                           [&] { sessionFromHandle(handle).applyTriggerTimestampsSettings(settings); });
}

// In the C signature result comes before value, but value is the third argument to the interface.
// *result is assigned only after the call returns, so a thrown error leaves its earlier contents
// in place.
int32_t datapath_computeReferenceSampleTimestamp(void* handle, uint64_t first, uint64_t second, double* result,
                                                 double value) {
  return checkedReturnCode({result}, [&] {
    const double computed = sessionFromHandle(handle).computeReferenceSampleTimestamp(first, second, value);
    *result = computed;
  });
}

// flag goes to the interface as a byte, not reduced to bool. The interface takes the arguments in
// the order flag, first, second, value, firstValue, secondValue, while the C order puts result
// between value and the doubles.
int32_t datapath_computeRelativeToFirstRecordT0(void* handle, uint8_t flag, const void* first, const void* second,
                                                uint64_t value, double* result, double firstValue,
                                                double secondValue) {
  return checkedReturnCode({first, second, result}, [&] {
    const double computed = sessionFromHandle(handle).computeRelativeToFirstRecordT0(flag, first, second, value,
                                                                                     firstValue, secondValue);
    *result = computed;
  });
}

// flag is passed third, as a byte. result is written only when the computation returns.
int32_t datapath_computeReferenceTriggerCorrection(void* handle, uint64_t first, uint64_t second, uint8_t flag,
                                                   double* result, double firstValue, double secondValue) {
  return checkedReturnCode({result}, [&] {
    const double computed =
        sessionFromHandle(handle).computeReferenceTriggerCorrection(first, second, flag, firstValue, secondValue);
    *result = computed;
  });
}

}  // extern "C"
