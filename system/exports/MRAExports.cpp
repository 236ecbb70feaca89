// The multi-record acquisition family: each function checks its handle and listed pointers and
// hands its arguments to the device's acquisition object unchanged; the records behind the
// addresses are the baseband module's and are not read here.
#include "mra.h"
#include "system/exports/SystemExportWrapper.h"
#include "system/proxies/MRAHALProxy.h"

using mrahal::MRAHALInterface;

namespace {

// Each export calls this object with the handle, an optional list of pointers that must be
// non-null, and a lambda given the interface.
constexpr kxsysexport::Operations<MRAHALInterface> acquisition;

}  // namespace

extern "C" {

// This openFamily overload gets the resource factory from the device JSON, and the lambda picks
// the acquisition object from it.
int32_t mra_open(const char* deviceJson, void* context, void** handleOut) {
  return kxsysexport::openFamily(deviceJson, context, handleOut,
                                 [](rfvrkresources::ResourceFactory& f) -> void* { return f.getMRAHAL(); });
}

// The object stays with the device.
void mra_close(void*) {}

// ---- configuration ----
int32_t mra_getTraits(void* handle, void* traits, uint8_t flag) {
  // The upcast names the trait-provider base, so the call goes to that base's getTraits whatever
  // else MRAHALInterface declares under that name. flag passes as a byte.
  return acquisition(handle, {traits}, [&](MRAHALInterface& a) {
    static_cast<kxmrecacq::HWTraitProviderInterface&>(a).getTraits(traits, flag);
  });
}
// The settings block is opaque here: it must be non-null, and its contents are not read.
int32_t mra_deploySettings(void* handle, const void* settings) {
  return acquisition(handle, {settings}, [&](MRAHALInterface& a) { a.deploySettings(settings); });
}
// This is the same as the plain deploy, but it goes to the interface's second deploy method.
int32_t mra_deploySettings2(void* handle, const void* settings) {
  return acquisition(handle, {settings}, [&](MRAHALInterface& a) { a.deploySettings2(settings); });
}
int32_t mra_deployAcquisitionSettings(void* handle, const void* settings) {
  return acquisition(handle, {settings}, [&](MRAHALInterface& a) { a.deployAcquisitionSettings(settings); });
}
int32_t mra_deployRecordSettings(void* handle, const void* settings) {
  return acquisition(handle, {settings}, [&](MRAHALInterface& a) { a.deployRecordSettings(settings); });
}
int32_t mra_deployImmediateTriggerSettings(void* handle, const void* settings) {
  return acquisition(handle, {settings},
                     [&](MRAHALInterface& a) { a.deployImmediateTriggerSettings(settings); });
}
// No pointer is involved, so the form without a list is used and only the handle is checked.
int32_t mra_deployMemoryReadGrantTime(void* handle, uint32_t grantTime) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.deployMemoryReadGrantTime(grantTime); });
}
int32_t mra_deployMemoryWriteGrantTime(void* handle, uint32_t grantTime) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.deployMemoryWriteGrantTime(grantTime); });
}
int32_t mra_deployPriorityArbiterSettings(void* handle, const void* settings) {
  return acquisition(handle, {settings},
                     [&](MRAHALInterface& a) { a.deployPriorityArbiterSettings(settings); });
}
int32_t mra_deployHostDMABufferSettings(void* handle, const void* settings) {
  return acquisition(handle, {settings},
                     [&](MRAHALInterface& a) { a.deployHostDMABufferSettings(settings); });
}
int32_t mra_deployStatusFifoSettings(void* handle, const void* settings) {
  return acquisition(handle, {settings}, [&](MRAHALInterface& a) { a.deployStatusFifoSettings(settings); });
}
// The byte value is passed as is, not reduced to bool.
int32_t mra_updateInputSampleFormat(void* handle, const void* settings, uint8_t value) {
  return acquisition(handle, {settings},
                     [&](MRAHALInterface& a) { a.updateInputSampleFormat(settings, value); });
}
int32_t mra_updateFetchFifoFormat(void* handle, const void* settings, uint8_t value) {
  return acquisition(handle, {settings},
                     [&](MRAHALInterface& a) { a.updateFetchFifoFormat(settings, value); });
}
// The 64-bit depth passes through unchanged, with no range test here.
int32_t mra_setStatusFifoDepth(void* handle, uint64_t depth) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.setStatusFifoDepth(depth); });
}
int32_t mra_setFetchFifoDepth(void* handle, uint64_t depth) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.setFetchFifoDepth(depth); });
}
// The 16-bit wait mode is passed unchanged.
int32_t mra_setWaitMode(void* handle, uint16_t waitMode) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.setWaitMode(waitMode); });
}

// ---- commit and control ----
int32_t mra_commit(void* handle, uint8_t flag) {
  // flag passes as a byte, as in the other commits that take one.
  return acquisition(handle, [&](MRAHALInterface& a) { a.commit(flag); });
}
int32_t mra_commitAcquisitionSettings(void* handle, uint8_t flag) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.commitAcquisitionSettings(flag); });
}
int32_t mra_commitRecordSettings(void* handle, uint8_t flag) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.commitRecordSettings(flag); });
}
int32_t mra_commitImmediateTriggerSettings(void* handle, uint8_t flag) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.commitImmediateTriggerSettings(flag); });
}
int32_t mra_commitPriorityArbiterSettings(void* handle, uint8_t flag) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.commitPriorityArbiterSettings(flag); });
}
int32_t mra_commitMemoryReadGrantTime(void* handle, uint8_t flag) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.commitMemoryReadGrantTime(flag); });
}
int32_t mra_commitMemoryWriteGrantTime(void* handle, uint8_t flag) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.commitMemoryWriteGrantTime(flag); });
}
// Unlike the other commits, this one takes no flag.
int32_t mra_commitHostDMABufferSettings(void* handle) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.commitHostDMABufferSettings(); });
}
// This and the control calls below take no arguments beyond the handle.
int32_t mra_prepareForInitiate(void* handle) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.prepareForInitiate(); });
}
int32_t mra_initiate(void* handle) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.initiate(); });
}
int32_t mra_reset(void* handle) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.reset(); });
}
int32_t mra_abort(void* handle) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.abort(); });
}
int32_t mra_requestFetchAbort(void* handle) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.requestFetchAbort(); });
}

// ---- status ----
int32_t mra_elementsCurrentlyAcquired(void* handle, uint64_t* elementsCurrentlyAcquired) {
  // The count goes into a local first, so the caller's variable is written only if the call
  // returns without throwing.
  return acquisition(handle, {elementsCurrentlyAcquired}, [&](MRAHALInterface& a) {
    const uint64_t elements = a.elementsCurrentlyAcquired();
    *elementsCurrentlyAcquired = elements;
  });
}
// The status block must be non-null and is filled by the interface. value goes first.
int32_t mra_getAcquisitionStatus(void* handle, uint8_t value, void* acquisitionStatus) {
  return acquisition(handle, {acquisitionStatus},
                     [&](MRAHALInterface& a) { a.getAcquisitionStatus(value, acquisitionStatus); });
}
// The 64-bit value comes before the output block.
int32_t mra_getRecordStatus(void* handle, uint64_t value, void* recordStatus) {
  return acquisition(handle, {recordStatus},
                     [&](MRAHALInterface& a) { a.getRecordStatus(value, recordStatus); });
}
// The interface writes the count through the caller's pointer.
int32_t mra_getNumberOfTimestampsPerRecord(void* handle, uint64_t* timestampsPerRecord) {
  return acquisition(handle, {timestampsPerRecord},
                     [&](MRAHALInterface& a) { a.getNumberOfTimestampsPerRecord(timestampsPerRecord); });
}
// capacity is not compared with anything here, so a capacity of 0 still passes as long as both
// pointers are non-null.
int32_t mra_getTimestamps(void* handle, uint64_t value, void* timestampsBuf, uint64_t capacity,
                          uint64_t* actualNumTimestamps) {
  return acquisition(handle, {timestampsBuf, actualNumTimestamps}, [&](MRAHALInterface& a) {
    a.getTimestamps(value, timestampsBuf, capacity, actualNumTimestamps);
  });
}
// Only the adjustments pointer is checked. count and flags pass through untested.
int32_t mra_adjustReferenceTrigger(void* handle, uint64_t value, const void* triggerAdjustmentsInSamples,
                                   uint64_t count, uint32_t flags) {
  return acquisition(handle, {triggerAdjustmentsInSamples}, [&](MRAHALInterface& a) {
    a.adjustReferenceTrigger(value, triggerAdjustmentsInSamples, count, flags);
  });
}
// Both outputs must be non-null. first and second are 32-bit and go in order ahead of the buffer.
int32_t mra_readReferenceTriggerCorrections(void* handle, uint64_t value, uint32_t first, uint32_t second,
                                            void* referenceTriggerCorrectionsInClocks, uint64_t capacity,
                                            uint64_t* actualNumReferenceTriggerCorrections) {
  return acquisition(handle, {referenceTriggerCorrectionsInClocks, actualNumReferenceTriggerCorrections},
                     [&](MRAHALInterface& a) {
                       a.readReferenceTriggerCorrections(value, first, second,
                                                         referenceTriggerCorrectionsInClocks, capacity,
                                                         actualNumReferenceTriggerCorrections);
                     });
}
// The pointer is checked before the handle and then written by the interface.
int32_t mra_getNumberOfOutstandingRecordRequests(void* handle, uint64_t* outstandingRecordRequests) {
  return acquisition(handle, {outstandingRecordRequests}, [&](MRAHALInterface& a) {
    a.getNumberOfOutstandingRecordRequests(outstandingRecordRequests);
  });
}
// The overflow byte is filled by the interface.
int32_t mra_checkWriteOverflow(void* handle, uint8_t* overflowOccurred) {
  return acquisition(handle, {overflowOccurred},
                     [&](MRAHALInterface& a) { a.checkWriteOverflow(overflowOccurred); });
}

// ---- records and samples ----
int32_t mra_requestRecord(void* handle, uint64_t first, uint64_t second, uint64_t numberOfSamples,
                          void* token) {
  // token must be non-null. The three numbers pass in order.
  return acquisition(handle, {token},
                     [&](MRAHALInterface& a) { a.requestRecord(first, second, numberOfSamples, token); });
}
// All five output pointers are checked before the handle. data is a void** so the interface can
// hand back an address rather than copy into a caller buffer.
int32_t mra_retrieveRecord(void* handle, uint64_t numberOfSamples, uint8_t value, uint32_t flags, void** data,
                           uint64_t* dataSize, void* requestedRecordInfo, uint8_t* doneWithCurrentRetrieve,
                           int32_t* dataSampleSizeInBytes) {
  return acquisition(handle,
                     {data, dataSize, requestedRecordInfo, doneWithCurrentRetrieve, dataSampleSizeInBytes},
                     [&](MRAHALInterface& a) {
                       a.retrieveRecord(numberOfSamples, value, flags, data, dataSize, requestedRecordInfo,
                                        doneWithCurrentRetrieve, dataSampleSizeInBytes);
                     });
}
// This form fills the caller's target and reports element counts instead of a data address.
int32_t mra_retrieveRecordHBRF(void* handle, uint64_t numberOfSamples, uint8_t value, uint32_t flags,
                               void* targetHBRF, uint64_t* actualNumberOfElements,
                               uint64_t* elementsRemaining, void* requestedRecordInfo,
                               int32_t* dataSampleSizeInBytes) {
  return acquisition(
      handle,
      {targetHBRF, actualNumberOfElements, elementsRemaining, requestedRecordInfo, dataSampleSizeInBytes},
      [&](MRAHALInterface& a) {
        a.retrieveRecordHBRF(numberOfSamples, value, flags, targetHBRF, actualNumberOfElements,
                             elementsRemaining, requestedRecordInfo, dataSampleSizeInBytes);
      });
}
// The byte count passes through with no check against earlier retrieves.
int32_t mra_releaseRetrievedBytes(void* handle, uint64_t bytes) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.releaseRetrievedBytes(bytes); });
}
// timeout is 32-bit here and 64-bit in the second form. Each goes to its own interface method.
int32_t mra_waitForSamples(void* handle, uint64_t record, uint16_t channel, uint64_t numberOfSamples,
                           uint64_t offset, uint32_t timeout, uint64_t* startingSampleNumber,
                           uint64_t* actualNumberOfSamples) {
  return acquisition(handle, {startingSampleNumber, actualNumberOfSamples}, [&](MRAHALInterface& a) {
    a.waitForSamples(record, channel, numberOfSamples, offset, timeout, startingSampleNumber,
                     actualNumberOfSamples);
  });
}
// referenceSampleInfo joins the required outputs.
int32_t mra_waitForSamples2(void* handle, uint64_t record, uint16_t channel, uint64_t numberOfSamples,
                            uint64_t offset, uint64_t timeout, uint64_t* startingSampleNumber,
                            uint64_t* actualNumberOfSamples, void* referenceSampleInfo) {
  return acquisition(handle, {startingSampleNumber, actualNumberOfSamples, referenceSampleInfo},
                     [&](MRAHALInterface& a) {
                       a.waitForSamples2(record, channel, numberOfSamples, offset, timeout,
                                         startingSampleNumber, actualNumberOfSamples, referenceSampleInfo);
                     });
}
// Whether samples are there shows only in the outputs.
int32_t mra_checkForSamples(void* handle, uint64_t record, uint16_t channel, uint64_t numberOfSamples,
                            uint64_t offset, uint64_t* startingSampleNumber, uint64_t* actualNumberOfSamples,
                            void* referenceSampleInfo) {
  // This takes no timeout argument. All three outputs must still be non-null.
  return acquisition(handle, {startingSampleNumber, actualNumberOfSamples, referenceSampleInfo},
                     [&](MRAHALInterface& a) {
                       a.checkForSamples(record, channel, numberOfSamples, offset, startingSampleNumber,
                                         actualNumberOfSamples, referenceSampleInfo);
                     });
}

// ---- fetch sizing ----
int32_t mra_getFetchBacklog(void* handle, uint64_t record, uint16_t channel, uint64_t offset,
                            uint64_t* fetchBacklog) {
  // record, channel and offset pass through, and the backlog is written to the checked pointer.
  return acquisition(handle, {fetchBacklog},
                     [&](MRAHALInterface& a) { a.getFetchBacklog(record, channel, offset, fetchBacklog); });
}
int32_t mra_checkFetchParameters(void* handle, uint64_t first, uint64_t second, uint16_t channel,
                                 uint64_t third, uint64_t fourth) {
  // There are no pointers: the four numbers and the channel pass through in the same order.
  return acquisition(
      handle, [&](MRAHALInterface& a) { a.checkFetchParameters(first, second, channel, third, fourth); });
}
int32_t mra_getFetchBufferSize1D(void* handle, uint16_t channel, uint64_t value,
                                 uint64_t* fetchBufferSizeInSamples) {
  // The size in samples is written through the checked pointer.
  return acquisition(handle, {fetchBufferSizeInSamples}, [&](MRAHALInterface& a) {
    a.getFetchBufferSize1D(channel, value, fetchBufferSizeInSamples);
  });
}
int32_t mra_getFetchBufferSize2D(void* handle, uint16_t channel, uint64_t first, uint64_t second,
                                 uint64_t* fetchBufferSizeInSamplesDim1,
                                 uint64_t* fetchBufferSizeInSamplesDim2) {
  // Both dimension outputs must be non-null, even if a caller needs only one.
  return acquisition(handle, {fetchBufferSizeInSamplesDim1, fetchBufferSizeInSamplesDim2},
                     [&](MRAHALInterface& a) {
                       a.getFetchBufferSize2D(channel, first, second, fetchBufferSizeInSamplesDim1,
                                              fetchBufferSizeInSamplesDim2);
                     });
}
int32_t mra_getRetrieveBufferSize(void* handle, uint16_t channel, uint64_t value,
                                  uint64_t* retrieveBufferSizeInSamples) {
  // The channel and value pass through unchanged.
  return acquisition(handle, {retrieveBufferSizeInSamples}, [&](MRAHALInterface& a) {
    a.getRetrieveBufferSize(channel, value, retrieveBufferSizeInSamples);
  });
}

}  // extern "C"
