// The calibration DSP families. Only a calibration session's factory has the blocks; elsewhere
// the open stores NULL, and every operation on that handle is refused like any NULL handle.
#include "calindsp.h"
#include "caloutdsp.h"
#include "system/exports/SystemExportWrapper.h"
#include "system/proxies/CalDSPHALProxy.h"

using caldsphal::CalInDSPHALInterface;
using caldsphal::CalOutDSPHALInterface;
using kxsysexport::operation;

extern "C" {

// ---- calindsp_ ----
int32_t calindsp_open(const char* deviceJson, void* context, void** handleOut) {
  // The factory's calibration-input object becomes the handle as is; nothing is allocated here.
  return kxsysexport::openFamily(deviceJson, context, handleOut,
                                 [](rfvrkresources::ResourceFactory& f) -> void* { return f.getCalInDSPHAL(); });
}

// Closing releases nothing, since the handle is an object the factory holds.
void calindsp_close(void*) {}

// The braces list the caller's pointers for operation; calls taking only scalars, such as
// sendMessage, use the form without a list.
int32_t calindsp_setMeasurementSettings(void* handle, const void* settings) {
  return operation<CalInDSPHALInterface>(
      handle, {settings}, [&](CalInDSPHALInterface& c) { c.setMeasurementSettings(settings); });
}

int32_t calindsp_sendMessage(void* handle, uint32_t message) {
  return operation<CalInDSPHALInterface>(handle, [&](CalInDSPHALInterface& c) { c.sendMessage(message); });
}

// The object writes measurements and errors through the caller's own pointers.
int32_t calindsp_readMeasurements(void* handle, void* measurements, void* errors) {
  return operation<CalInDSPHALInterface>(handle, {measurements, errors}, [&](CalInDSPHALInterface& c) {
    c.readMeasurements(measurements, errors);
  });
}

int32_t calindsp_clearErrors(void* handle) {
  return operation<CalInDSPHALInterface>(handle, [&](CalInDSPHALInterface& c) { c.clearErrors(); });
}

// value goes through unchanged, and iData, qData and errors reach the object as the caller's
// pointers, not copies.
int32_t calindsp_readRawIQData(void* handle, void* iData, void* qData, uint64_t value, void* errors) {
  return operation<CalInDSPHALInterface>(handle, {iData, qData, errors}, [&](CalInDSPHALInterface& c) {
    c.readRawIQData(iData, qData, value, errors);
  });
}

// ---- caloutdsp_ ----
int32_t caloutdsp_open(const char* deviceJson, void* context, void** handleOut) {
  // As for calindsp_open, but with the factory's calibration-output object.
  return kxsysexport::openFamily(deviceJson, context, handleOut,
                                 [](rfvrkresources::ResourceFactory& f) -> void* { return f.getCalOutDSPHAL(); });
}

void caloutdsp_close(void*) {}

int32_t caloutdsp_setStaticIValue(void* handle, double value) {
  return operation<CalOutDSPHALInterface>(handle, [&](CalOutDSPHALInterface& c) { c.setStaticIValue(value); });
}

int32_t caloutdsp_setStaticQValue(void* handle, double value) {
  return operation<CalOutDSPHALInterface>(handle, [&](CalOutDSPHALInterface& c) { c.setStaticQValue(value); });
}

// Any nonzero byte enables: 1 and 255 both give true.
int32_t caloutdsp_setStaticIQEnable(void* handle, uint8_t enable) {
  return operation<CalOutDSPHALInterface>(handle, [&](CalOutDSPHALInterface& c) { c.setStaticIQEnable(enable != 0); });
}

// The number is forwarded without the single-value check the DSP-block families apply.
int32_t caloutdsp_sendMessage(void* handle, uint32_t message) {
  return operation<CalOutDSPHALInterface>(handle, [&](CalOutDSPHALInterface& c) { c.sendMessage(message); });
}

}  // extern "C"
