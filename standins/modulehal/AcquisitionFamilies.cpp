// The baseband families of acquisition and streaming only the system HAL drives (multi-record
// acquisition, peer-to-peer streaming, trigger-clock synchronization, fusion and the fetch
// FIFOs), in the library's own forms: the proxies' argument lists and widths, not the system's
// exported ones (the peer-to-peer setters take 8-bit flags here). Each journals its call,
// checks its handle and answers the programmed code: returned, or for fetchHal_ written with
// its JSON detail into the caller's status through the status's own callback. Outputs are what
// a test sets (kxmodsim_setOutput); nothing is written otherwise. Opens and closes are in
// PlainOpenClose.cpp.
#include "standins/modulehal/ModuleHalSim.h"

using namespace kxmodsim;

// ---- mra_ ----
#define KXMODSIM_MRA(name, params, ...) \
  KXMODSIM_API int32_t mra_##name params { return codeCall("mra_" #name, h, ##__VA_ARGS__); }

// Each line expands to an exported mra_<name> with the parenthesised list as its parameter list;
// the first parameter must be named h, because the body passes it. "mra_" #name joins the two
// literals into the journalled name. The trailing names go to codeCall in the order listed.
// ##__VA_ARGS__ drops the comma when there are none, so mra_initiate becomes
// codeCall("mra_initiate", h). The P2P and MESHSYNC macros below work the same way with their own
// prefixes.
KXMODSIM_MRA(getTraits, (void* h, void* traits, uint8_t flag), traits, flag)
KXMODSIM_MRA(deploySettings, (void* h, const void* settings), settings)
KXMODSIM_MRA(deploySettings2, (void* h, const void* settings), settings)
KXMODSIM_MRA(deployAcquisitionSettings, (void* h, const void* settings), settings)
KXMODSIM_MRA(deployRecordSettings, (void* h, const void* settings), settings)
KXMODSIM_MRA(deployImmediateTriggerSettings, (void* h, const void* settings), settings)
KXMODSIM_MRA(deployPriorityArbiterSettings, (void* h, const void* settings), settings)
KXMODSIM_MRA(deployMemoryReadGrantTime, (void* h, uint32_t grantTime), grantTime)
KXMODSIM_MRA(deployMemoryWriteGrantTime, (void* h, uint32_t grantTime), grantTime)
KXMODSIM_MRA(deployHostDMABufferSettings, (void* h, const void* settings), settings)
KXMODSIM_MRA(deployStatusFifoSettings, (void* h, const void* settings), settings)
KXMODSIM_MRA(elementsCurrentlyAcquired, (void* h, uint64_t* elements), elements)
KXMODSIM_MRA(updateInputSampleFormat, (void* h, const void* settings, uint8_t value), settings, value)
KXMODSIM_MRA(updateFetchFifoFormat, (void* h, const void* settings, uint8_t value), settings, value)
KXMODSIM_MRA(commit, (void* h, uint8_t flag), flag)
KXMODSIM_MRA(commitAcquisitionSettings, (void* h, uint8_t flag), flag)
KXMODSIM_MRA(commitRecordSettings, (void* h, uint8_t flag), flag)
KXMODSIM_MRA(commitImmediateTriggerSettings, (void* h, uint8_t flag), flag)
KXMODSIM_MRA(commitPriorityArbiterSettings, (void* h, uint8_t flag), flag)
KXMODSIM_MRA(commitMemoryReadGrantTime, (void* h, uint8_t flag), flag)
KXMODSIM_MRA(commitMemoryWriteGrantTime, (void* h, uint8_t flag), flag)
KXMODSIM_MRA(commitHostDMABufferSettings, (void* h))
KXMODSIM_MRA(prepareForInitiate, (void* h))
KXMODSIM_MRA(initiate, (void* h))
KXMODSIM_MRA(reset, (void* h))
KXMODSIM_MRA(abort, (void* h))
KXMODSIM_MRA(getAcquisitionStatus, (void* h, uint8_t value, void* status), value, status)
KXMODSIM_MRA(setStatusFifoDepth, (void* h, uint64_t depth), depth)
KXMODSIM_MRA(getRecordStatus, (void* h, uint64_t value, void* status), value, status)
KXMODSIM_MRA(getNumberOfTimestampsPerRecord, (void* h, uint64_t* count), count)
KXMODSIM_MRA(getTimestamps, (void* h, uint64_t value, void* buffer, uint64_t capacity, uint64_t* actual),
             value, buffer, capacity, actual)
KXMODSIM_MRA(setFetchFifoDepth, (void* h, uint64_t depth), depth)
KXMODSIM_MRA(adjustReferenceTrigger,
             (void* h, uint64_t value, const void* adjustments, uint64_t count, uint32_t flags), value,
             adjustments, count, flags)
KXMODSIM_MRA(readReferenceTriggerCorrections,
             (void* h, uint64_t value, uint32_t first, uint32_t second, void* corrections, uint64_t capacity,
              uint64_t* actual),
             value, first, second, corrections, capacity, actual)
KXMODSIM_MRA(requestRecord, (void* h, uint64_t first, uint64_t second, uint64_t samples, void* token), first,
             second, samples, token)
KXMODSIM_MRA(retrieveRecord,
             (void* h, uint64_t samples, uint8_t value, uint32_t flags, void** data, uint64_t* dataSize,
              void* info, uint8_t* done, int32_t* sampleSize),
             samples, value, flags, data, dataSize, info, done, sampleSize)
KXMODSIM_MRA(retrieveRecordHBRF,
             (void* h, uint64_t samples, uint8_t value, uint32_t flags, void* target, uint64_t* actual,
              uint64_t* remaining, void* info, int32_t* sampleSize),
             samples, value, flags, target, actual, remaining, info, sampleSize)
KXMODSIM_MRA(releaseRetrievedBytes, (void* h, uint64_t bytes), bytes)
KXMODSIM_MRA(getNumberOfOutstandingRecordRequests, (void* h, uint64_t* count), count)
KXMODSIM_MRA(waitForSamples,
             (void* h, uint64_t record, uint16_t channel, uint64_t samples, uint64_t offset, uint32_t timeout,
              uint64_t* start, uint64_t* actual),
             record, channel, samples, offset, timeout, start, actual)
KXMODSIM_MRA(waitForSamples2,
             (void* h, uint64_t record, uint16_t channel, uint64_t samples, uint64_t offset, uint64_t timeout,
              uint64_t* start, uint64_t* actual, void* info),
             record, channel, samples, offset, timeout, start, actual, info)
// Its code is its answer: positive means samples are there.
KXMODSIM_MRA(checkForSamples,
             (void* h, uint64_t record, uint16_t channel, uint64_t samples, uint64_t offset, uint64_t* start,
              uint64_t* actual, void* info),
             record, channel, samples, offset, start, actual, info)
KXMODSIM_MRA(requestFetchAbort, (void* h))
KXMODSIM_MRA(getFetchBacklog,
             (void* h, uint64_t record, uint16_t channel, uint64_t offset, uint64_t* backlog), record,
             channel, offset, backlog)
KXMODSIM_MRA(checkFetchParameters,
             (void* h, uint64_t first, uint64_t second, uint16_t channel, uint64_t third, uint64_t fourth),
             first, second, channel, third, fourth)
KXMODSIM_MRA(getFetchBufferSize1D, (void* h, uint16_t channel, uint64_t value, uint64_t* size), channel,
             value, size)
KXMODSIM_MRA(getFetchBufferSize2D,
             (void* h, uint16_t channel, uint64_t first, uint64_t second, uint64_t* dim1, uint64_t* dim2),
             channel, first, second, dim1, dim2)
KXMODSIM_MRA(getRetrieveBufferSize, (void* h, uint16_t channel, uint64_t value, uint64_t* size), channel,
             value, size)
KXMODSIM_MRA(checkWriteOverflow, (void* h, uint8_t* overflow), overflow)
KXMODSIM_MRA(setWaitMode, (void* h, uint16_t mode), mode)

// ---- p2p_ ----
#define KXMODSIM_P2P(name, params, ...) \
  KXMODSIM_API int32_t p2p_##name params { return codeCall("p2p_" #name, h, ##__VA_ARGS__); }

KXMODSIM_P2P(getNumEndpointsAvailable, (void* h, uint64_t* count), count)
KXMODSIM_P2P(isEndpointValid, (void* h, uint32_t endpoint, uint8_t* valid), endpoint, valid)
KXMODSIM_P2P(getEndpointHandle, (void* h, uint32_t endpoint, uint32_t* handle), endpoint, handle)
KXMODSIM_P2P(setEnabled, (void* h, uint32_t endpoint, uint8_t enabled), endpoint, enabled)
KXMODSIM_P2P(getEndpointSize, (void* h, uint32_t endpoint, uint64_t* size), endpoint, size)
KXMODSIM_P2P(setOnboardMemoryEnabled, (void* h, uint8_t enabled), enabled)
KXMODSIM_P2P(getMostSamplesInSource, (void* h, uint32_t endpoint, uint64_t* samples), endpoint, samples)
KXMODSIM_P2P(getHasOverflowed, (void* h, uint32_t endpoint, uint32_t* overflowed), endpoint, overflowed)
KXMODSIM_P2P(getSamplesTransferred, (void* h, uint32_t endpoint, uint64_t* samples), endpoint, samples)
KXMODSIM_P2P(getSamplesInEndpoint, (void* h, uint32_t endpoint, uint64_t* samples), endpoint, samples)
KXMODSIM_P2P(initiateSource, (void* h))
KXMODSIM_P2P(checkAcquisitionStatus, (void* h, uint32_t* done), done)
KXMODSIM_P2P(abortSource, (void* h))
KXMODSIM_P2P(setNumberOfSamplesToWrite, (void* h, uint64_t samples), samples)
KXMODSIM_P2P(initiateSink, (void* h))
KXMODSIM_P2P(checkGenerationStatus, (void* h, uint32_t* done, uint32_t* underflow), done, underflow)
KXMODSIM_P2P(abortSink, (void* h))
KXMODSIM_P2P(getSpaceAvailableInSink, (void* h, uint32_t endpoint, uint64_t* space), endpoint, space)
KXMODSIM_P2P(getMostSpaceAvailableInSink, (void* h, uint32_t endpoint, uint64_t* space), endpoint, space)
KXMODSIM_P2P(getSampleQuantum, (void* h, uint32_t endpoint, uint64_t* quantum), endpoint, quantum)
KXMODSIM_P2P(setNumberOfSamplesToRead, (void* h, uint32_t endpoint, uint64_t samples), endpoint, samples)
KXMODSIM_P2P(programEndpointFullnessTrigger, (void* h, uint32_t endpoint, const void* triggerInfo), endpoint,
             triggerInfo)

// ---- meshsync_ ----
#define KXMODSIM_MESHSYNC(name, params, ...) \
  KXMODSIM_API int32_t meshsync_##name params { return codeCall("meshsync_" #name, h, ##__VA_ARGS__); }

KXMODSIM_MESHSYNC(configureMesh, (void* h, uint32_t first, uint32_t second), first, second)
KXMODSIM_MESHSYNC(configureTriggerSynchronization, (void* h, uint64_t count, const void* configurations),
                  count, configurations)
KXMODSIM_MESHSYNC(enableMeshMeasurement, (void* h))
KXMODSIM_MESHSYNC(disableMeshMeasurement, (void* h))
KXMODSIM_MESHSYNC(sendSyncPulse, (void* h))
KXMODSIM_MESHSYNC(readMeshMeasurement, (void* h, uint32_t first, double second, double* seconds), first,
                  second, seconds)
KXMODSIM_MESHSYNC(applyFineAdjustment, (void* h, double adjustment), adjustment)
KXMODSIM_MESHSYNC(applyMediumAdjustment, (void* h, uint32_t adjustment), adjustment)
KXMODSIM_MESHSYNC(applyCoarseAdjustment, (void* h, uint32_t first, uint32_t second), first, second)
KXMODSIM_MESHSYNC(calibrateTDC, (void* h))
KXMODSIM_MESHSYNC(setConverterDelayInSeconds, (void* h, double seconds), seconds)

// ---- fusion_ ----
KXMODSIM_API int32_t fusion_sendFusionMessage(void* h, uint16_t w1, uint16_t w2, uint8_t b1, uint8_t b2,
                                              uint8_t b3, uint64_t q1, uint64_t q2) {
  // Written out instead of through a macro, but the same shape: the journalled name is the
  // function's own, and the arguments follow in declared order after h.
  return codeCall("fusion_sendFusionMessage", h, w1, w2, b1, b2, b3, q1, q2);
}
KXMODSIM_API int32_t fusion_configurePortSwitch(void* h, uint32_t u1, uint32_t u2) {
  // The two 32-bit values are passed through in order after h.
  return codeCall("fusion_configurePortSwitch", h, u1, u2);
}
KXMODSIM_API int32_t fusion_connectAndReadPowerMeterSum(void* h, uint32_t u1, uint16_t w1, void* result) {
  // result is passed through as an address; it is written only if a test set an output for it.
  return codeCall("fusion_connectAndReadPowerMeterSum", h, u1, w1, result);
}
KXMODSIM_API int32_t fusion_readFlashBlock(void* h, uint32_t u1, uint32_t u2, uint32_t u3, void* buffer) {
  // buffer is passed last, after the three 32-bit values, matching the parameter order.
  return codeCall("fusion_readFlashBlock", h, u1, u2, u3, buffer);
}
KXMODSIM_API int32_t fusion_writeFlashBlock(void* h, uint32_t u1, uint32_t u2, uint32_t u3, const void* data,
                                            uint8_t b1) {
  // data comes before the 8-bit flag, matching the parameter order; the call is journalled under
  // its own name like the rest.
  return codeCall("fusion_writeFlashBlock", h, u1, u2, u3, data, b1);
}
KXMODSIM_API int32_t fusion_getSectorSize(void* h, uint32_t u1, void* result) {
  // result is passed as the last argument, after the 32-bit value.
  return codeCall("fusion_getSectorSize", h, u1, result);
}

// ---- fetchHal_ ----
// The samples written are what a test set as the output of argument 3 (any shorter run leaves
// the rest of the caller's buffer as it was).
KXMODSIM_API void fetchHal_fetchU64(void* h, uint64_t samples, uint32_t value, uint64_t* buffer,
                                    kxerr_Status* status) {
  // Returns nothing. The programmed code reaches the caller only through status, via statusCall.
  // buffer is argument 3 after h, samples and value, counting from 0.
  statusCall("fetchHal_fetchU64", status, h, samples, value, buffer);
}
KXMODSIM_API void fetchHal_getAvailableSamples(void* h, uint64_t* available, kxerr_Status* status) {
  // The count goes out through available only when a test set it; the code and its detail go into
  // status.
  statusCall("fetchHal_getAvailableSamples", status, h, available);
}
KXMODSIM_API void fetchHal_configureFifoDepth(void* h, uint64_t depth, kxerr_Status* status) {
  // The depth is journalled and passed on unchanged; the result goes into status.
  statusCall("fetchHal_configureFifoDepth", status, h, depth);
}
// Nothing to report: whatever a test programs is journalled and lost.
KXMODSIM_API void fetchHal_resetFifo(void* h) { codeCall("fetchHal_resetFifo", h); }
