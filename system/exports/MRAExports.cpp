// The multi-record acquisition family: each function checks its handle and listed pointers and
// hands its arguments to the device's acquisition object unchanged; the records behind the
// addresses are the baseband module's and are not read here.
#include "mra.h"
#include "system/exports/SystemExportWrapper.h"
#include "system/proxies/MRAHALProxy.h"

using kxsysexport::required;
using mrahal::MRAHALInterface;

namespace {

template <class Body>
int32_t acquisition(void* handle, Body&& body) {
  return kxsysexport::operation<MRAHALInterface>(handle, body);
}

}  // namespace

extern "C" {

int32_t mra_open(const char* deviceJson, void* context, void** handleOut) {
  return kxsysexport::openFamily(deviceJson, context, handleOut,
                                 [](rfvrkresources::ResourceFactory& f) -> void* { return f.getMRAHAL(); });
}

// The object stays with the device.
void mra_close(void*) {}

// ---- configuration ----
int32_t mra_getTraits(void* handle, void* traits, uint8_t flag) {
  return acquisition(handle, [&](MRAHALInterface& a) {
    required(traits);
    static_cast<kxmrecacq::HWTraitProviderInterface&>(a).getTraits(traits, flag);
  });
}
int32_t mra_deploySettings(void* handle, const void* settings) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.deploySettings(required(settings)); });
}
int32_t mra_deploySettings2(void* handle, const void* settings) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.deploySettings2(required(settings)); });
}
int32_t mra_deployAcquisitionSettings(void* handle, const void* settings) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.deployAcquisitionSettings(required(settings)); });
}
int32_t mra_deployRecordSettings(void* handle, const void* settings) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.deployRecordSettings(required(settings)); });
}
int32_t mra_deployImmediateTriggerSettings(void* handle, const void* settings) {
  return acquisition(handle,
                     [&](MRAHALInterface& a) { a.deployImmediateTriggerSettings(required(settings)); });
}
int32_t mra_deployMemoryReadGrantTime(void* handle, uint32_t grantTime) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.deployMemoryReadGrantTime(grantTime); });
}
int32_t mra_deployMemoryWriteGrantTime(void* handle, uint32_t grantTime) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.deployMemoryWriteGrantTime(grantTime); });
}
int32_t mra_deployPriorityArbiterSettings(void* handle, const void* settings) {
  return acquisition(handle,
                     [&](MRAHALInterface& a) { a.deployPriorityArbiterSettings(required(settings)); });
}
int32_t mra_deployHostDMABufferSettings(void* handle, const void* settings) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.deployHostDMABufferSettings(required(settings)); });
}
int32_t mra_deployStatusFifoSettings(void* handle, const void* settings) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.deployStatusFifoSettings(required(settings)); });
}
int32_t mra_updateInputSampleFormat(void* handle, const void* settings, uint8_t value) {
  return acquisition(handle,
                     [&](MRAHALInterface& a) { a.updateInputSampleFormat(required(settings), value); });
}
int32_t mra_updateFetchFifoFormat(void* handle, const void* settings, uint8_t value) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.updateFetchFifoFormat(required(settings), value); });
}
int32_t mra_setStatusFifoDepth(void* handle, uint64_t depth) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.setStatusFifoDepth(depth); });
}
int32_t mra_setFetchFifoDepth(void* handle, uint64_t depth) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.setFetchFifoDepth(depth); });
}
int32_t mra_setWaitMode(void* handle, uint16_t waitMode) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.setWaitMode(waitMode); });
}

// ---- commit and control ----
int32_t mra_commit(void* handle, uint8_t flag) {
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
int32_t mra_commitHostDMABufferSettings(void* handle) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.commitHostDMABufferSettings(); });
}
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
  return acquisition(handle, [&](MRAHALInterface& a) {
    required(elementsCurrentlyAcquired);
    const uint64_t elements = a.elementsCurrentlyAcquired();
    *elementsCurrentlyAcquired = elements;
  });
}
int32_t mra_getAcquisitionStatus(void* handle, uint8_t value, void* acquisitionStatus) {
  return acquisition(handle,
                     [&](MRAHALInterface& a) { a.getAcquisitionStatus(value, required(acquisitionStatus)); });
}
int32_t mra_getRecordStatus(void* handle, uint64_t value, void* recordStatus) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.getRecordStatus(value, required(recordStatus)); });
}
int32_t mra_getNumberOfTimestampsPerRecord(void* handle, uint64_t* timestampsPerRecord) {
  return acquisition(
      handle, [&](MRAHALInterface& a) { a.getNumberOfTimestampsPerRecord(required(timestampsPerRecord)); });
}
int32_t mra_getTimestamps(void* handle, uint64_t value, void* timestampsBuf, uint64_t capacity,
                          uint64_t* actualNumTimestamps) {
  return acquisition(handle, [&](MRAHALInterface& a) {
    required(timestampsBuf);
    required(actualNumTimestamps);
    a.getTimestamps(value, timestampsBuf, capacity, actualNumTimestamps);
  });
}
int32_t mra_adjustReferenceTrigger(void* handle, uint64_t value, const void* triggerAdjustmentsInSamples,
                                   uint64_t count, uint32_t flags) {
  return acquisition(handle, [&](MRAHALInterface& a) {
    a.adjustReferenceTrigger(value, required(triggerAdjustmentsInSamples), count, flags);
  });
}
int32_t mra_readReferenceTriggerCorrections(void* handle, uint64_t value, uint32_t first, uint32_t second,
                                            void* referenceTriggerCorrectionsInClocks, uint64_t capacity,
                                            uint64_t* actualNumReferenceTriggerCorrections) {
  return acquisition(handle, [&](MRAHALInterface& a) {
    required(referenceTriggerCorrectionsInClocks);
    required(actualNumReferenceTriggerCorrections);
    a.readReferenceTriggerCorrections(value, first, second, referenceTriggerCorrectionsInClocks, capacity,
                                      actualNumReferenceTriggerCorrections);
  });
}
int32_t mra_getNumberOfOutstandingRecordRequests(void* handle, uint64_t* outstandingRecordRequests) {
  return acquisition(handle, [&](MRAHALInterface& a) {
    a.getNumberOfOutstandingRecordRequests(required(outstandingRecordRequests));
  });
}
int32_t mra_checkWriteOverflow(void* handle, uint8_t* overflowOccurred) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.checkWriteOverflow(required(overflowOccurred)); });
}

// ---- records and samples ----
int32_t mra_requestRecord(void* handle, uint64_t first, uint64_t second, uint64_t numberOfSamples,
                          void* token) {
  return acquisition(
      handle, [&](MRAHALInterface& a) { a.requestRecord(first, second, numberOfSamples, required(token)); });
}
int32_t mra_retrieveRecord(void* handle, uint64_t numberOfSamples, uint8_t value, uint32_t flags, void** data,
                           uint64_t* dataSize, void* requestedRecordInfo, uint8_t* doneWithCurrentRetrieve,
                           int32_t* dataSampleSizeInBytes) {
  return acquisition(handle, [&](MRAHALInterface& a) {
    required(data);
    required(dataSize);
    required(requestedRecordInfo);
    required(doneWithCurrentRetrieve);
    required(dataSampleSizeInBytes);
    a.retrieveRecord(numberOfSamples, value, flags, data, dataSize, requestedRecordInfo,
                     doneWithCurrentRetrieve, dataSampleSizeInBytes);
  });
}
int32_t mra_retrieveRecordHBRF(void* handle, uint64_t numberOfSamples, uint8_t value, uint32_t flags,
                               void* targetHBRF, uint64_t* actualNumberOfElements,
                               uint64_t* elementsRemaining, void* requestedRecordInfo,
                               int32_t* dataSampleSizeInBytes) {
  return acquisition(handle, [&](MRAHALInterface& a) {
    required(targetHBRF);
    required(actualNumberOfElements);
    required(elementsRemaining);
    required(requestedRecordInfo);
    required(dataSampleSizeInBytes);
    a.retrieveRecordHBRF(numberOfSamples, value, flags, targetHBRF, actualNumberOfElements, elementsRemaining,
                         requestedRecordInfo, dataSampleSizeInBytes);
  });
}
int32_t mra_releaseRetrievedBytes(void* handle, uint64_t bytes) {
  return acquisition(handle, [&](MRAHALInterface& a) { a.releaseRetrievedBytes(bytes); });
}
int32_t mra_waitForSamples(void* handle, uint64_t record, uint16_t channel, uint64_t numberOfSamples,
                           uint64_t offset, uint32_t timeout, uint64_t* startingSampleNumber,
                           uint64_t* actualNumberOfSamples) {
  return acquisition(handle, [&](MRAHALInterface& a) {
    required(startingSampleNumber);
    required(actualNumberOfSamples);
    a.waitForSamples(record, channel, numberOfSamples, offset, timeout, startingSampleNumber,
                     actualNumberOfSamples);
  });
}
int32_t mra_waitForSamples2(void* handle, uint64_t record, uint16_t channel, uint64_t numberOfSamples,
                            uint64_t offset, uint64_t timeout, uint64_t* startingSampleNumber,
                            uint64_t* actualNumberOfSamples, void* referenceSampleInfo) {
  return acquisition(handle, [&](MRAHALInterface& a) {
    required(startingSampleNumber);
    required(actualNumberOfSamples);
    required(referenceSampleInfo);
    a.waitForSamples2(record, channel, numberOfSamples, offset, timeout, startingSampleNumber,
                      actualNumberOfSamples, referenceSampleInfo);
  });
}
// Whether samples are there shows only in the outputs.
int32_t mra_checkForSamples(void* handle, uint64_t record, uint16_t channel, uint64_t numberOfSamples,
                            uint64_t offset, uint64_t* startingSampleNumber, uint64_t* actualNumberOfSamples,
                            void* referenceSampleInfo) {
  return acquisition(handle, [&](MRAHALInterface& a) {
    required(startingSampleNumber);
    required(actualNumberOfSamples);
    required(referenceSampleInfo);
    a.checkForSamples(record, channel, numberOfSamples, offset, startingSampleNumber, actualNumberOfSamples,
                      referenceSampleInfo);
  });
}

// ---- fetch sizing ----
int32_t mra_getFetchBacklog(void* handle, uint64_t record, uint16_t channel, uint64_t offset,
                            uint64_t* fetchBacklog) {
  return acquisition(handle, [&](MRAHALInterface& a) {
    a.getFetchBacklog(record, channel, offset, required(fetchBacklog));
  });
}
int32_t mra_checkFetchParameters(void* handle, uint64_t first, uint64_t second, uint16_t channel,
                                 uint64_t third, uint64_t fourth) {
  return acquisition(
      handle, [&](MRAHALInterface& a) { a.checkFetchParameters(first, second, channel, third, fourth); });
}
int32_t mra_getFetchBufferSize1D(void* handle, uint16_t channel, uint64_t value,
                                 uint64_t* fetchBufferSizeInSamples) {
  return acquisition(handle, [&](MRAHALInterface& a) {
    a.getFetchBufferSize1D(channel, value, required(fetchBufferSizeInSamples));
  });
}
int32_t mra_getFetchBufferSize2D(void* handle, uint16_t channel, uint64_t first, uint64_t second,
                                 uint64_t* fetchBufferSizeInSamplesDim1,
                                 uint64_t* fetchBufferSizeInSamplesDim2) {
  return acquisition(handle, [&](MRAHALInterface& a) {
    required(fetchBufferSizeInSamplesDim1);
    required(fetchBufferSizeInSamplesDim2);
    a.getFetchBufferSize2D(channel, first, second, fetchBufferSizeInSamplesDim1,
                           fetchBufferSizeInSamplesDim2);
  });
}
int32_t mra_getRetrieveBufferSize(void* handle, uint16_t channel, uint64_t value,
                                  uint64_t* retrieveBufferSizeInSamples) {
  return acquisition(handle, [&](MRAHALInterface& a) {
    a.getRetrieveBufferSize(channel, value, required(retrieveBufferSizeInSamples));
  });
}

}  // extern "C"
