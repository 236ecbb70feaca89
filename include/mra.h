/* Multi-record acquisition family of the system HAL: configure, commit and start the baseband
   module's acquisition engine, request records and retrieve them by reference or into the
   caller's own data reference, wait or poll for samples, read status and timestamps and size
   fetch buffers. Every function returns 0 or a negative code and writes its outputs only on
   success. Records passed by address (settings, traits, status, token, record information,
   reference-sample information, trigger corrections and timestamps) have the baseband module's
   layouts; the system hands their addresses through without reading them. The handle is the
   device's acquisition object: every mra_open on one device gives the same handle, mra_close
   changes nothing, and it works until device_close. */
#ifndef KXHAL_MRA_H
#define KXHAL_MRA_H

#include <stdint.h>

#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

/* deviceJson and context (from device_getContext) must not be NULL; nor handleOut. */
KXHAL_EXPORT int32_t mra_open(const char* deviceJson, void* context, void** handleOut);
KXHAL_EXPORT void mra_close(void* handle);

/* Configuration. */
KXHAL_EXPORT int32_t mra_getTraits(void* handle, void* traits, uint8_t flag);
KXHAL_EXPORT int32_t mra_deploySettings(void* handle, const void* settings);
KXHAL_EXPORT int32_t mra_deploySettings2(void* handle, const void* settings);
KXHAL_EXPORT int32_t mra_deployAcquisitionSettings(void* handle, const void* settings);
KXHAL_EXPORT int32_t mra_deployRecordSettings(void* handle, const void* settings);
KXHAL_EXPORT int32_t mra_deployImmediateTriggerSettings(void* handle, const void* settings);
KXHAL_EXPORT int32_t mra_deployMemoryReadGrantTime(void* handle, uint32_t grantTime);
KXHAL_EXPORT int32_t mra_deployMemoryWriteGrantTime(void* handle, uint32_t grantTime);
KXHAL_EXPORT int32_t mra_deployPriorityArbiterSettings(void* handle, const void* settings);
KXHAL_EXPORT int32_t mra_deployHostDMABufferSettings(void* handle, const void* settings);
KXHAL_EXPORT int32_t mra_deployStatusFifoSettings(void* handle, const void* settings);
KXHAL_EXPORT int32_t mra_updateInputSampleFormat(void* handle, const void* settings, uint8_t value);
KXHAL_EXPORT int32_t mra_updateFetchFifoFormat(void* handle, const void* settings, uint8_t value);
KXHAL_EXPORT int32_t mra_setStatusFifoDepth(void* handle, uint64_t depth);
KXHAL_EXPORT int32_t mra_setFetchFifoDepth(void* handle, uint64_t depth);
KXHAL_EXPORT int32_t mra_setWaitMode(void* handle, uint16_t waitMode);

/* Commit and control. */
KXHAL_EXPORT int32_t mra_commit(void* handle, uint8_t flag);
KXHAL_EXPORT int32_t mra_commitAcquisitionSettings(void* handle, uint8_t flag);
KXHAL_EXPORT int32_t mra_commitRecordSettings(void* handle, uint8_t flag);
KXHAL_EXPORT int32_t mra_commitImmediateTriggerSettings(void* handle, uint8_t flag);
KXHAL_EXPORT int32_t mra_commitPriorityArbiterSettings(void* handle, uint8_t flag);
KXHAL_EXPORT int32_t mra_commitMemoryReadGrantTime(void* handle, uint8_t flag);
KXHAL_EXPORT int32_t mra_commitMemoryWriteGrantTime(void* handle, uint8_t flag);
KXHAL_EXPORT int32_t mra_commitHostDMABufferSettings(void* handle);
KXHAL_EXPORT int32_t mra_prepareForInitiate(void* handle);
KXHAL_EXPORT int32_t mra_initiate(void* handle);
KXHAL_EXPORT int32_t mra_reset(void* handle);
KXHAL_EXPORT int32_t mra_abort(void* handle);
KXHAL_EXPORT int32_t mra_requestFetchAbort(void* handle);

/* Status. */
KXHAL_EXPORT int32_t mra_elementsCurrentlyAcquired(void* handle, uint64_t* elementsCurrentlyAcquired);
KXHAL_EXPORT int32_t mra_getAcquisitionStatus(void* handle, uint8_t value, void* acquisitionStatus);
KXHAL_EXPORT int32_t mra_getRecordStatus(void* handle, uint64_t value, void* recordStatus);
KXHAL_EXPORT int32_t mra_getNumberOfTimestampsPerRecord(void* handle, uint64_t* timestampsPerRecord);
KXHAL_EXPORT int32_t mra_getTimestamps(void* handle, uint64_t value, void* timestampsBuf, uint64_t capacity,
                                       uint64_t* actualNumTimestamps);
KXHAL_EXPORT int32_t mra_adjustReferenceTrigger(void* handle, uint64_t value,
                                                const void* triggerAdjustmentsInSamples, uint64_t count,
                                                uint32_t flags);
KXHAL_EXPORT int32_t mra_readReferenceTriggerCorrections(void* handle, uint64_t value, uint32_t first,
                                                         uint32_t second,
                                                         void* referenceTriggerCorrectionsInClocks,
                                                         uint64_t capacity,
                                                         uint64_t* actualNumReferenceTriggerCorrections);
KXHAL_EXPORT int32_t mra_getNumberOfOutstandingRecordRequests(void* handle,
                                                              uint64_t* outstandingRecordRequests);
/* *overflowOccurred receives 1 or 0. */
KXHAL_EXPORT int32_t mra_checkWriteOverflow(void* handle, uint8_t* overflowOccurred);

/* Records and samples. *data receives the address of the record's bytes, which stay the
   acquisition object's until the next retrieve or mra_releaseRetrievedBytes. */
KXHAL_EXPORT int32_t mra_requestRecord(void* handle, uint64_t first, uint64_t second,
                                       uint64_t numberOfSamples, void* token);
KXHAL_EXPORT int32_t mra_retrieveRecord(void* handle, uint64_t numberOfSamples, uint8_t value, uint32_t flags,
                                        void** data, uint64_t* dataSize, void* requestedRecordInfo,
                                        uint8_t* doneWithCurrentRetrieve, int32_t* dataSampleSizeInBytes);
KXHAL_EXPORT int32_t mra_retrieveRecordHBRF(void* handle, uint64_t numberOfSamples, uint8_t value,
                                            uint32_t flags, void* targetHBRF,
                                            uint64_t* actualNumberOfElements, uint64_t* elementsRemaining,
                                            void* requestedRecordInfo, int32_t* dataSampleSizeInBytes);
KXHAL_EXPORT int32_t mra_releaseRetrievedBytes(void* handle, uint64_t bytes);
KXHAL_EXPORT int32_t mra_waitForSamples(void* handle, uint64_t record, uint16_t channel,
                                        uint64_t numberOfSamples, uint64_t offset, uint32_t timeout,
                                        uint64_t* startingSampleNumber, uint64_t* actualNumberOfSamples);
KXHAL_EXPORT int32_t mra_waitForSamples2(void* handle, uint64_t record, uint16_t channel,
                                         uint64_t numberOfSamples, uint64_t offset, uint64_t timeout,
                                         uint64_t* startingSampleNumber, uint64_t* actualNumberOfSamples,
                                         void* referenceSampleInfo);
/* Availability shows only in the outputs: 0 whether or not samples are there. */
KXHAL_EXPORT int32_t mra_checkForSamples(void* handle, uint64_t record, uint16_t channel,
                                         uint64_t numberOfSamples, uint64_t offset,
                                         uint64_t* startingSampleNumber, uint64_t* actualNumberOfSamples,
                                         void* referenceSampleInfo);

/* Fetch sizing. */
KXHAL_EXPORT int32_t mra_getFetchBacklog(void* handle, uint64_t record, uint16_t channel, uint64_t offset,
                                         uint64_t* fetchBacklog);
KXHAL_EXPORT int32_t mra_checkFetchParameters(void* handle, uint64_t first, uint64_t second, uint16_t channel,
                                              uint64_t third, uint64_t fourth);
KXHAL_EXPORT int32_t mra_getFetchBufferSize1D(void* handle, uint16_t channel, uint64_t value,
                                              uint64_t* fetchBufferSizeInSamples);
KXHAL_EXPORT int32_t mra_getFetchBufferSize2D(void* handle, uint16_t channel, uint64_t first, uint64_t second,
                                              uint64_t* fetchBufferSizeInSamplesDim1,
                                              uint64_t* fetchBufferSizeInSamplesDim2);
KXHAL_EXPORT int32_t mra_getRetrieveBufferSize(void* handle, uint16_t channel, uint64_t value,
                                               uint64_t* retrieveBufferSizeInSamples);

KXHAL_EXTERN_C_END

#endif
