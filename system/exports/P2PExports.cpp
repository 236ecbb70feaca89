// The peer-to-peer streaming family: values come back from the device's streaming object and
// are stored in the caller's variables only after it returned normally; flags cross as 1 or 0.
#include "p2p.h"
#include "system/exports/SystemExportWrapper.h"
#include "system/proxies/P2PHALProxy.h"

using p2phal::p2pHALInterface;

namespace {

// The same dispatcher shape as the other families, bound to p2pHALInterface.
constexpr kxsysexport::Operations<p2pHALInterface> streaming;

// A value the interface returns, stored once the call returned.
template <class Out, class Get>
int32_t stored(void* handle, Out* out, Get&& get) {
  // Both the handle and out are null-checked before get runs. The result is converted with
  // static_cast into the caller's type; for example, a bool mapped to 1 becomes uint8_t 1 for
  // isValid. If get throws, *out is left untouched.
  return streaming(handle, {out}, [&](p2pHALInterface& p) {
    const Out value = static_cast<Out>(get(p));
    *out = value;
  });
}

}  // namespace

extern "C" {

// The handle is the baseband factory's streaming object, so p2p_close has nothing to free.
int32_t p2p_open(const char* deviceJson, void* context, void** handleOut) {
  return kxsysexport::openFamily(deviceJson, context, handleOut,
                                 [](rfvrkresources::ResourceFactory& f) -> void* { return f.getP2PHAL(); });
}

// The object stays with the device.
void p2p_close(void*) {}

// The count is stored as uint64_t. A null numEndpoints returns kxapalerr_invalidParameter without
// querying the object.
int32_t p2p_getNumEndpointsAvailable(void* handle, uint64_t* numEndpoints) {
  return stored(handle, numEndpoints, [](p2pHALInterface& p) { return p.getNumEndpointsAvailable(); });
}
// The validity flag is written as a uint8_t 1 or 0. The overflow and status flags below use
// int32_t.
int32_t p2p_isEndpointValid(void* handle, uint32_t endpoint, uint8_t* isValid) {
  return stored(handle, isValid, [&](p2pHALInterface& p) { return p.isEndpointValid(endpoint) ? 1 : 0; });
}
int32_t p2p_getEndpointHandle(void* handle, uint32_t endpoint, uint32_t* endpointHandle) {
  return stored(handle, endpointHandle, [&](p2pHALInterface& p) { return p.getEndpointHandle(endpoint); });
}
// Any non-zero enabled, such as 2 or -1, enables the endpoint. Only 0 disables it.
int32_t p2p_setEnabled(void* handle, uint32_t endpoint, int32_t enabled) {
  return streaming(handle, [&](p2pHALInterface& p) { p.setEnabled(endpoint, enabled != 0); });
}
int32_t p2p_getEndpointSize(void* handle, uint32_t endpoint, uint64_t* endpointSize) {
  return stored(handle, endpointSize, [&](p2pHALInterface& p) { return p.getEndpointSize(endpoint); });
}
int32_t p2p_setOnboardMemoryEnabled(void* handle, int32_t enabled) {
  return streaming(handle, [&](p2pHALInterface& p) { p.setOnboardMemoryEnabled(enabled != 0); });
}
int32_t p2p_getMostSamplesInSource(void* handle, uint32_t endpoint, uint64_t* mostSamplesInSource) {
  return stored(handle, mostSamplesInSource,
                [&](p2pHALInterface& p) { return p.getMostSamplesInSource(endpoint); });
}
// true becomes 1 and false becomes 0 in the caller's int32_t.
int32_t p2p_getHasOverflowed(void* handle, uint32_t endpoint, int32_t* hasOverflowed) {
  return stored(handle, hasOverflowed,
                [&](p2pHALInterface& p) { return p.getHasOverflowed(endpoint) ? 1 : 0; });
}
int32_t p2p_getSamplesTransferred(void* handle, uint32_t endpoint, uint64_t* samplesTransferred) {
  return stored(handle, samplesTransferred,
                [&](p2pHALInterface& p) { return p.getSamplesTransferred(endpoint); });
}
int32_t p2p_getSamplesInEndpoint(void* handle, uint32_t endpoint, uint64_t* samplesInEndpoint) {
  return stored(handle, samplesInEndpoint,
                [&](p2pHALInterface& p) { return p.getSamplesInEndpoint(endpoint); });
}
// The source start and abort calls take no arguments, so only the handle is checked.
int32_t p2p_initiateSource(void* handle) {
  return streaming(handle, [](p2pHALInterface& p) { p.initiateSource(); });
}
// isDone receives 1 when the object reports the acquisition finished, otherwise 0.
int32_t p2p_checkAcquisitionStatus(void* handle, int32_t* isDone) {
  return stored(handle, isDone, [](p2pHALInterface& p) { return p.checkAcquisitionStatus() ? 1 : 0; });
}
int32_t p2p_abortSource(void* handle) {
  return streaming(handle, [](p2pHALInterface& p) { p.abortSource(); });
}
int32_t p2p_setNumberOfSamplesToWrite(void* handle, uint64_t numberOfSamples) {
  return streaming(handle, [&](p2pHALInterface& p) { p.setNumberOfSamplesToWrite(numberOfSamples); });
}
int32_t p2p_initiateSink(void* handle) {
  return streaming(handle, [](p2pHALInterface& p) { p.initiateSink(); });
}
// An object that does not report underflow leaves the temporary false: no underflow.
int32_t p2p_checkGenerationStatus(void* handle, int32_t* isDone, int32_t* underflow) {
  // isDone is checked first, then underflow; if either is null, checkGenerationStatus is never
  // called. Both flags are written only after it returns, so a throw leaves both unchanged.
  return streaming(handle, {isDone, underflow}, [&](p2pHALInterface& p) {
    bool under = false;
    const bool done = p.checkGenerationStatus(&under);
    *isDone = done ? 1 : 0;
    *underflow = under ? 1 : 0;
  });
}
int32_t p2p_abortSink(void* handle) {
  return streaming(handle, [](p2pHALInterface& p) { p.abortSink(); });
}
int32_t p2p_getSpaceAvailableInSink(void* handle, uint32_t endpoint, uint64_t* spaceAvailable) {
  return stored(handle, spaceAvailable,
                [&](p2pHALInterface& p) { return p.getSpaceAvailableInSink(endpoint); });
}
int32_t p2p_getMostSpaceAvailableInSink(void* handle, uint32_t endpoint, uint64_t* mostSpaceAvailable) {
  return stored(handle, mostSpaceAvailable,
                [&](p2pHALInterface& p) { return p.getMostSpaceAvailableInSink(endpoint); });
}
int32_t p2p_getSampleQuantum(void* handle, uint32_t endpoint, uint64_t* sampleQuantum) {
  return stored(handle, sampleQuantum, [&](p2pHALInterface& p) { return p.getSampleQuantum(endpoint); });
}
// The endpoint and sample count pass through unchanged.
int32_t p2p_setNumberOfSamplesToRead(void* handle, uint32_t endpoint, uint64_t numberOfSamples) {
  return streaming(handle,
                   [&](p2pHALInterface& p) { p.setNumberOfSamplesToRead(endpoint, numberOfSamples); });
}
// Only the null check applies to triggerInfo. Its contents go to the object uninterpreted.
int32_t p2p_programEndpointFullnessTrigger(void* handle, uint32_t endpoint, const void* triggerInfo) {
  return streaming(handle, {triggerInfo},
                   [&](p2pHALInterface& p) { p.programEndpointFullnessTrigger(endpoint, triggerInfo); });
}

}  // extern "C"
