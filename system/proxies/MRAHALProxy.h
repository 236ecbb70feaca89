// The multi-record acquisition family of the baseband library (return-code style): its
// interface with its two bases, the proxy, and the null acquisition of a calibration session,
// a simulated factory or a module that reports none, which always delivers a test tone.
#pragma once

#include <cstdint>
#include <vector>

#include "system/binding/BindingTables.h"

namespace kxmrecacq {

// The control operations come first; the destructor follows them.
class HWControlInterface {
 public:
  // Each pure method is implemented by MRAHALProxy, which forwards it to the library function of
  // the same name, and by MRAHALNull, which answers locally.
  virtual void deploySettings(const void* settings) = 0;
  virtual void deploySettings2(const void* settings) = 0;
  virtual void deployAcquisitionSettings(const void* settings) = 0;
  virtual void deployRecordSettings(const void* settings) = 0;
  virtual void deployImmediateTriggerSettings(const void* settings) = 0;
  virtual void deployPriorityArbiterSettings(const void* settings) = 0;
  virtual void deployMemoryReadGrantTime(uint32_t grantTime) = 0;
  virtual void deployMemoryWriteGrantTime(uint32_t grantTime) = 0;
  virtual void deployHostDMABufferSettings(const void* settings) = 0;
  virtual void deployStatusFifoSettings(const void* settings) = 0;
  virtual uint64_t elementsCurrentlyAcquired() = 0;
  virtual void updateInputSampleFormat(const void* settings, uint8_t value) = 0;
  virtual void updateFetchFifoFormat(const void* settings, uint8_t value) = 0;
  // In the proxy every commit variant forwards its flag unchanged; the interface itself imposes no
  // order relative to the deploys.
  virtual void commit(uint8_t flag) = 0;
  virtual void commitAcquisitionSettings(uint8_t flag) = 0;
  virtual void commitRecordSettings(uint8_t flag) = 0;
  virtual void commitImmediateTriggerSettings(uint8_t flag) = 0;
  virtual void commitPriorityArbiterSettings(uint8_t flag) = 0;
  virtual void commitMemoryReadGrantTime(uint8_t flag) = 0;
  virtual void commitMemoryWriteGrantTime(uint8_t flag) = 0;
  virtual void commitHostDMABufferSettings() = 0;
  virtual void prepareForInitiate() = 0;
  // The proxy passes initiate, reset and abort to the library with only the session handle; the
  // null versions do nothing.
  virtual void initiate() = 0;
  virtual void reset() = 0;
  virtual void abort() = 0;
  // No exported function serves this one.
  virtual void unboundOperation() = 0;
  virtual void getAcquisitionStatus(uint8_t value, void* acquisitionStatus) = 0;
  virtual void setStatusFifoDepth(uint64_t depth) = 0;
  virtual void getRecordStatus(uint64_t value, void* recordStatus) = 0;
  virtual void getNumberOfTimestampsPerRecord(uint64_t* timestampsPerRecord) = 0;
  virtual void getTimestamps(uint64_t value, void* timestampsBuf, uint64_t capacity,
                             uint64_t* actualNumTimestamps) = 0;
  virtual void setFetchFifoDepth(uint64_t depth) = 0;
  virtual void adjustReferenceTrigger(uint64_t value, const void* triggerAdjustmentsInSamples, uint64_t count,
                                      uint32_t flags) = 0;
  virtual void readReferenceTriggerCorrections(uint64_t value, uint32_t first, uint32_t second,
                                               void* referenceTriggerCorrectionsInClocks, uint64_t capacity,
                                               uint64_t* actualNumReferenceTriggerCorrections) = 0;
  virtual void requestRecord(uint64_t first, uint64_t second, uint64_t numberOfSamples, void* token) = 0;
  // numberOfSamples equal to UINT64_MAX means the count from the last requestRecord in MRAHALNull;
  // the proxy passes it through unchanged.
  virtual void retrieveRecord(uint64_t numberOfSamples, uint8_t value, uint32_t flags, void** data,
                              uint64_t* dataSize, void* requestedRecordInfo, uint8_t* doneWithCurrentRetrieve,
                              int32_t* dataSampleSizeInBytes) = 0;
  virtual void retrieveRecordHBRF(uint64_t numberOfSamples, uint8_t value, uint32_t flags, void* targetHBRF,
                                  uint64_t* actualNumberOfElements, uint64_t* elementsRemaining,
                                  void* requestedRecordInfo, int32_t* dataSampleSizeInBytes) = 0;
  virtual void releaseRetrievedBytes(uint64_t bytes) = 0;
  virtual void getNumberOfOutstandingRecordRequests(uint64_t* outstandingRecordRequests) = 0;
  // waitForSamples takes a 32-bit timeout, while waitForSamples2 takes a 64-bit one and an extra
  // info pointer; otherwise their parameters match.
  virtual void waitForSamples(uint64_t record, uint16_t channel, uint64_t numberOfSamples, uint64_t offset,
                              uint32_t timeout, uint64_t* startingSampleNumber,
                              uint64_t* actualNumberOfSamples) = 0;
  virtual void waitForSamples2(uint64_t record, uint16_t channel, uint64_t numberOfSamples, uint64_t offset,
                               uint64_t timeout, uint64_t* startingSampleNumber,
                               uint64_t* actualNumberOfSamples, void* referenceSampleInfo) = 0;
  // True when samples are available.
  virtual bool checkForSamples(uint64_t record, uint16_t channel, uint64_t numberOfSamples, uint64_t offset,
                               uint64_t* startingSampleNumber, uint64_t* actualNumberOfSamples,
                               void* referenceSampleInfo) = 0;
  virtual void requestFetchAbort() = 0;
  virtual void getFetchBacklog(uint64_t record, uint16_t channel, uint64_t offset,
                               uint64_t* fetchBacklog) = 0;
  virtual void checkFetchParameters(uint64_t first, uint64_t second, uint16_t channel, uint64_t third,
                                    uint64_t fourth) = 0;
  virtual void getFetchBufferSize1D(uint16_t channel, uint64_t value, uint64_t* fetchBufferSizeInSamples) = 0;
  virtual void getFetchBufferSize2D(uint16_t channel, uint64_t first, uint64_t second,
                                    uint64_t* fetchBufferSizeInSamplesDim1,
                                    uint64_t* fetchBufferSizeInSamplesDim2) = 0;
  virtual void getRetrieveBufferSize(uint16_t channel, uint64_t value,
                                     uint64_t* retrieveBufferSizeInSamples) = 0;
  virtual void checkWriteOverflow(uint8_t* overflowOccurred) = 0;
  virtual void setWaitMode(uint16_t waitMode) = 0;
  // Virtual so that deleting through the control base runs the derived destructor, which in the
  // proxy closes the library session.
  virtual ~HWControlInterface() = default;
};

// Holds getTraits alone, as the second base of MRAHALInterface, so traits can be asked for through
// a pointer to this base.
class HWTraitProviderInterface {
 public:
  virtual void getTraits(void* traits, uint8_t flag) = 0;
  // Virtual for the same reason as the control base: deletion through this pointer must reach the
  // derived destructor.
  virtual ~HWTraitProviderInterface() = default;
};

}  // namespace kxmrecacq

namespace mrahal {

// The family handle is the address of the first base; getTraits is reached through the second.
class MRAHALInterface : public kxmrecacq::HWControlInterface, public kxmrecacq::HWTraitProviderInterface {};

// Owns one library session for its whole lifetime: it is opened in the constructor and closed in
// the destructor.
class MRAHALProxy final : public MRAHALInterface {
 public:
  // mra_open(resourceName, context); throws what the open reports.
  MRAHALProxy(mrahaldynlib::MRAHALInterface* table, const char* resourceName, void* context);
  ~MRAHALProxy() override;
  // Copying is deleted because a copy would share sessionHandle_, and both destructors would close
  // the same session.
  MRAHALProxy(const MRAHALProxy&) = delete;
  MRAHALProxy& operator=(const MRAHALProxy&) = delete;

  void deploySettings(const void* settings) override;
  void deploySettings2(const void* settings) override;
  void deployAcquisitionSettings(const void* settings) override;
  void deployRecordSettings(const void* settings) override;
  void deployImmediateTriggerSettings(const void* settings) override;
  void deployPriorityArbiterSettings(const void* settings) override;
  void deployMemoryReadGrantTime(uint32_t grantTime) override;
  void deployMemoryWriteGrantTime(uint32_t grantTime) override;
  void deployHostDMABufferSettings(const void* settings) override;
  void deployStatusFifoSettings(const void* settings) override;
  uint64_t elementsCurrentlyAcquired() override;
  void updateInputSampleFormat(const void* settings, uint8_t value) override;
  void updateFetchFifoFormat(const void* settings, uint8_t value) override;
  void commit(uint8_t flag) override;
  void commitAcquisitionSettings(uint8_t flag) override;
  void commitRecordSettings(uint8_t flag) override;
  void commitImmediateTriggerSettings(uint8_t flag) override;
  void commitPriorityArbiterSettings(uint8_t flag) override;
  void commitMemoryReadGrantTime(uint8_t flag) override;
  void commitMemoryWriteGrantTime(uint8_t flag) override;
  void commitHostDMABufferSettings() override;
  void prepareForInitiate() override;
  void initiate() override;
  void reset() override;
  void abort() override;
  // Throws in the proxy without looking up any library function.
  void unboundOperation() override;
  void getAcquisitionStatus(uint8_t value, void* acquisitionStatus) override;
  void setStatusFifoDepth(uint64_t depth) override;
  void getRecordStatus(uint64_t value, void* recordStatus) override;
  void getNumberOfTimestampsPerRecord(uint64_t* timestampsPerRecord) override;
  void getTimestamps(uint64_t value, void* timestampsBuf, uint64_t capacity,
                     uint64_t* actualNumTimestamps) override;
  void setFetchFifoDepth(uint64_t depth) override;
  void adjustReferenceTrigger(uint64_t value, const void* triggerAdjustmentsInSamples, uint64_t count,
                              uint32_t flags) override;
  void readReferenceTriggerCorrections(uint64_t value, uint32_t first, uint32_t second,
                                       void* referenceTriggerCorrectionsInClocks, uint64_t capacity,
                                       uint64_t* actualNumReferenceTriggerCorrections) override;
  void requestRecord(uint64_t first, uint64_t second, uint64_t numberOfSamples, void* token) override;
  void retrieveRecord(uint64_t numberOfSamples, uint8_t value, uint32_t flags, void** data,
                      uint64_t* dataSize, void* requestedRecordInfo, uint8_t* doneWithCurrentRetrieve,
                      int32_t* dataSampleSizeInBytes) override;
  void retrieveRecordHBRF(uint64_t numberOfSamples, uint8_t value, uint32_t flags, void* targetHBRF,
                          uint64_t* actualNumberOfElements, uint64_t* elementsRemaining,
                          void* requestedRecordInfo, int32_t* dataSampleSizeInBytes) override;
  void releaseRetrievedBytes(uint64_t bytes) override;
  void getNumberOfOutstandingRecordRequests(uint64_t* outstandingRecordRequests) override;
  void waitForSamples(uint64_t record, uint16_t channel, uint64_t numberOfSamples, uint64_t offset,
                      uint32_t timeout, uint64_t* startingSampleNumber,
                      uint64_t* actualNumberOfSamples) override;
  void waitForSamples2(uint64_t record, uint16_t channel, uint64_t numberOfSamples, uint64_t offset,
                       uint64_t timeout, uint64_t* startingSampleNumber, uint64_t* actualNumberOfSamples,
                       void* referenceSampleInfo) override;
  // Returns true for a positive library code and false for zero; negative codes go to checkCode.
  bool checkForSamples(uint64_t record, uint16_t channel, uint64_t numberOfSamples, uint64_t offset,
                       uint64_t* startingSampleNumber, uint64_t* actualNumberOfSamples,
                       void* referenceSampleInfo) override;
  void requestFetchAbort() override;
  void getFetchBacklog(uint64_t record, uint16_t channel, uint64_t offset, uint64_t* fetchBacklog) override;
  void checkFetchParameters(uint64_t first, uint64_t second, uint16_t channel, uint64_t third,
                            uint64_t fourth) override;
  void getFetchBufferSize1D(uint16_t channel, uint64_t value, uint64_t* fetchBufferSizeInSamples) override;
  void getFetchBufferSize2D(uint16_t channel, uint64_t first, uint64_t second,
                            uint64_t* fetchBufferSizeInSamplesDim1,
                            uint64_t* fetchBufferSizeInSamplesDim2) override;
  void getRetrieveBufferSize(uint16_t channel, uint64_t value,
                             uint64_t* retrieveBufferSizeInSamples) override;
  void checkWriteOverflow(uint8_t* overflowOccurred) override;
  void setWaitMode(uint16_t waitMode) override;
  // Forwarded through the HWTraitProviderInterface base.
  void getTraits(void* traits, uint8_t flag) override;

 private:
  // Not owned and never deleted here. It must outlive the proxy, because the destructor calls
  // mra_close through it.
  mrahaldynlib::MRAHALInterface* bindingTable_;
  // Written by mra_open in the constructor and passed as the first argument of every library call,
  // including the close.
  void* sessionHandle_ = nullptr;
};

// An acquisition that is always complete: it keeps what it is given and answers from that and
// from fixed traits; a retrieve hands out a tone from its own buffer.
class MRAHALNull final : public MRAHALInterface {
 public:
  // Matches the highest trait byte the constructor writes, offset 60; getTraits copies exactly
  // this many bytes.
  static constexpr size_t kTraitsSize = 61;

  MRAHALNull();

  void deploySettings(const void* settings) override;
  // Reads the same 52-byte layout as deploySettings.
  void deploySettings2(const void* settings) override { deploySettings(settings); }
  void deployAcquisitionSettings(const void* settings) override;
  void deployRecordSettings(const void* settings) override;
  void deployImmediateTriggerSettings(const void*) override {}
  void deployPriorityArbiterSettings(const void*) override {}
  void deployMemoryReadGrantTime(uint32_t) override {}
  void deployMemoryWriteGrantTime(uint32_t) override {}
  void deployHostDMABufferSettings(const void*) override {}
  void deployStatusFifoSettings(const void*) override {}
  // Always reports nothing acquired, whatever has been deployed or initiated.
  uint64_t elementsCurrentlyAcquired() override { return 0; }
  void updateInputSampleFormat(const void*, uint8_t) override {}
  void updateFetchFifoFormat(const void*, uint8_t) override {}
  void commit(uint8_t) override {}
  void commitAcquisitionSettings(uint8_t) override {}
  void commitRecordSettings(uint8_t) override {}
  void commitImmediateTriggerSettings(uint8_t) override {}
  void commitPriorityArbiterSettings(uint8_t) override {}
  void commitMemoryReadGrantTime(uint8_t) override {}
  void commitMemoryWriteGrantTime(uint8_t) override {}
  void commitHostDMABufferSettings() override {}
  void prepareForInitiate() override {}
  void initiate() override {}
  void reset() override {}
  void abort() override {}
  void unboundOperation() override {}
  void getAcquisitionStatus(uint8_t, void* acquisitionStatus) override;
  void setStatusFifoDepth(uint64_t) override {}
  void getRecordStatus(uint64_t, void* recordStatus) override;
  // This getter and the other empty ones with output parameters write nothing, so callers keep
  // whatever their variables held before the call.
  void getNumberOfTimestampsPerRecord(uint64_t*) override {}
  void getTimestamps(uint64_t, void*, uint64_t, uint64_t*) override {}
  void setFetchFifoDepth(uint64_t) override {}
  void adjustReferenceTrigger(uint64_t, const void*, uint64_t, uint32_t) override {}
  void readReferenceTriggerCorrections(uint64_t, uint32_t, uint32_t, void*, uint64_t, uint64_t*) override {}
  // Only the sample count is kept; a later retrieve with UINT64_MAX uses it. A second request
  // overwrites the first.
  void requestRecord(uint64_t, uint64_t, uint64_t numberOfSamples, void*) override {
    requestedSamples_ = numberOfSamples;
  }
  void retrieveRecord(uint64_t numberOfSamples, uint8_t value, uint32_t flags, void** data,
                      uint64_t* dataSize, void* requestedRecordInfo, uint8_t* doneWithCurrentRetrieve,
                      int32_t* dataSampleSizeInBytes) override;
  // Writes none of its outputs; only retrieveRecord produces data in this class.
  void retrieveRecordHBRF(uint64_t, uint8_t, uint32_t, void*, uint64_t*, uint64_t*, void*,
                          int32_t*) override {}
  // Empties the buffer; its storage stays for the next retrieve.
  void releaseRetrievedBytes(uint64_t) override { samples_.clear(); }
  void getNumberOfOutstandingRecordRequests(uint64_t*) override {}
  void waitForSamples(uint64_t, uint16_t, uint64_t numberOfSamples, uint64_t, uint32_t,
                      uint64_t* startingSampleNumber, uint64_t* actualNumberOfSamples) override;
  void waitForSamples2(uint64_t, uint16_t, uint64_t numberOfSamples, uint64_t, uint64_t,
                       uint64_t* startingSampleNumber, uint64_t* actualNumberOfSamples, void*) override;
  bool checkForSamples(uint64_t, uint16_t, uint64_t numberOfSamples, uint64_t, uint64_t* startingSampleNumber,
                       uint64_t* actualNumberOfSamples, void*) override;
  void requestFetchAbort() override {}
  // A fixed backlog of 1000, whatever the record, channel or offset.
  void getFetchBacklog(uint64_t, uint16_t, uint64_t, uint64_t* fetchBacklog) override {
    *fetchBacklog = 1000;
  }
  void checkFetchParameters(uint64_t, uint64_t, uint16_t, uint64_t, uint64_t) override {}
  // Derived from the deployed record settings. For example, record_ = {100, 20} gives 120; it is 0
  // until deployRecordSettings has run.
  void getFetchBufferSize1D(uint16_t, uint64_t, uint64_t* fetchBufferSizeInSamples) override {
    *fetchBufferSizeInSamples = recordSum();
  }
  // The first dimension is the third acquisition word, bytes 16..23 of the acquisition settings;
  // the second dimension is the record sum.
  void getFetchBufferSize2D(uint16_t, uint64_t, uint64_t, uint64_t* fetchBufferSizeInSamplesDim1,
                            uint64_t* fetchBufferSizeInSamplesDim2) override {
    *fetchBufferSizeInSamplesDim1 = acquisition_[2];
    *fetchBufferSizeInSamplesDim2 = recordSum();
  }
  void getRetrieveBufferSize(uint16_t, uint64_t, uint64_t* retrieveBufferSizeInSamples) override {
    *retrieveBufferSizeInSamples = recordSum();
  }
  // Never reports an overflow.
  void checkWriteOverflow(uint8_t* overflowOccurred) override { *overflowOccurred = 0; }
  void setWaitMode(uint16_t) override {}
  void getTraits(void* traits, uint8_t flag) override;

 private:
  // Unsigned addition, so two very large words wrap around instead of failing.
  uint64_t recordSum() const { return record_[0] + record_[1]; }

  // Filled once by the constructor and never changed afterwards.
  unsigned char traits_[kTraitsSize];
  // Zero until settings are deployed; only index 2 is read back, by the acquisition status and the
  // 2D size.
  uint64_t acquisition_[4] = {};  // A0..A3
  // Index 0 is reported by getRecordStatus; both words are added by recordSum for the buffer
  // sizes.
  uint64_t record_[2] = {};       // R0, R1
  uint32_t recordWord_ = 0;       // R2
  // 0 until requestRecord runs, so a UINT64_MAX retrieve before any request produces an empty
  // record.
  uint64_t requestedSamples_ = 0;
  // Holds the last retrieved record as interleaved pairs, two values per sample; retrieveRecord
  // resizes it and releaseRetrievedBytes clears it.
  std::vector<int16_t> samples_;
};

}  // namespace mrahal
