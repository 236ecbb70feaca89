/*
 * Implements the multi-record acquisition interface twice. MRAHALProxy turns each call into the
 * library function of the same name, reached through the binding table. It refuses with
 * resourceNotFound when that function is not exported, passes the session handle opened in the
 * constructor as the first argument, and gives the return code to checkCode; the destructor closes
 * the session. MRAHALNull needs no library. It keeps the settings it is given in fixed arrays,
 * answers status, size and trait queries from them and from a trait block built in its
 * constructor, and on retrieve writes interleaved sine and cosine pairs into its own buffer.
 */
#include "system/proxies/MRAHALProxy.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "system/proxies/ProxyPattern.h"

// The not-bound site always reports kxapalerr_resourceNotFound, whatever the function or the
// arguments.
#define KXSYS_MRA_NOT_BOUND(line) KXSYS_PROXY_SITE("MRAHALProxy", line, kxapalerr_resourceNotFound)
#define KXSYS_MRA_FAILED(line) KXSYS_PROXY_SITE("MRAHALProxy", line, retCode)
// Bound test on the first line, call with the session handle first, the code judged on the second.
#define KXSYS_MRA_FORWARD(name, notBound, failed, ...)                                      \
  kxsysproxy::requireBound(bindingTable_->has_mra_##name(), KXSYS_MRA_NOT_BOUND(notBound)); \
  kxsysproxy::checkCode(bindingTable_->mra_##name(sessionHandle_, ##__VA_ARGS__), KXSYS_MRA_FAILED(failed))

namespace mrahal {

// Construction succeeds only with a live session: if the open fails, checkCode throws out of the
// constructor, so the destructor never runs and no close is attempted.
MRAHALProxy::MRAHALProxy(mrahaldynlib::MRAHALInterface* table, const char* resourceName, void* context)
    : bindingTable_(table) {
  // Both open and close are checked here, before anything is opened, because the destructor calls
  // mra_close with no bound check of its own.
  kxsysproxy::requireBound(bindingTable_->has_mra_open() && bindingTable_->has_mra_close(),
                           KXSYS_MRA_NOT_BOUND(19));
  // mra_open writes the session handle through the third argument; sessionHandle_ stays null until
  // it does.
  kxsysproxy::checkCode(bindingTable_->mra_open(resourceName, context, &sessionHandle_),
                        KXSYS_MRA_FAILED(23));
}

// The return code of the close is discarded, and no bound check is made here because the
// constructor has already required mra_close.
MRAHALProxy::~MRAHALProxy() { bindingTable_->mra_close(sessionHandle_); }

// Settings pointers pass through untouched; the proxy never reads the block, so its size and
// layout are the library's concern.
void MRAHALProxy::deploySettings(const void* s) { KXSYS_MRA_FORWARD(deploySettings, 50, 54, s); }
void MRAHALProxy::deploySettings2(const void* s) { KXSYS_MRA_FORWARD(deploySettings2, 62, 66, s); }
void MRAHALProxy::deployAcquisitionSettings(const void* s) {
  KXSYS_MRA_FORWARD(deployAcquisitionSettings, 74, 78, s);
}
void MRAHALProxy::deployRecordSettings(const void* s) { KXSYS_MRA_FORWARD(deployRecordSettings, 86, 90, s); }
void MRAHALProxy::deployImmediateTriggerSettings(const void* s) {
  KXSYS_MRA_FORWARD(deployImmediateTriggerSettings, 98, 102, s);
}
void MRAHALProxy::deployPriorityArbiterSettings(const void* s) {
  KXSYS_MRA_FORWARD(deployPriorityArbiterSettings, 134, 138, s);
}
// The grant time goes by value, as the macro's trailing argument, after the session handle.
void MRAHALProxy::deployMemoryReadGrantTime(uint32_t t) {
  KXSYS_MRA_FORWARD(deployMemoryReadGrantTime, 110, 114, t);
}
void MRAHALProxy::deployMemoryWriteGrantTime(uint32_t t) {
  KXSYS_MRA_FORWARD(deployMemoryWriteGrantTime, 122, 126, t);
}
void MRAHALProxy::deployHostDMABufferSettings(const void* s) {
  KXSYS_MRA_FORWARD(deployHostDMABufferSettings, 146, 150, s);
}
void MRAHALProxy::deployStatusFifoSettings(const void* s) {
  KXSYS_MRA_FORWARD(deployStatusFifoSettings, 158, 162, s);
}

// The count starts at 0 and is returned as the library leaves it once the code has been accepted;
// if checkCode throws, nothing is returned.
uint64_t MRAHALProxy::elementsCurrentlyAcquired() {
  uint64_t elements = 0;
  KXSYS_MRA_FORWARD(elementsCurrentlyAcquired, 170, 177, &elements);
  return elements;
}

void MRAHALProxy::updateInputSampleFormat(const void* s, uint8_t v) {
  KXSYS_MRA_FORWARD(updateInputSampleFormat, 187, 191, s, v);
}
void MRAHALProxy::updateFetchFifoFormat(const void* s, uint8_t v) {
  KXSYS_MRA_FORWARD(updateFetchFifoFormat, 199, 203, s, v);
}
// Each commit forwards its single flag byte as given; the proxy enforces no order between deploys
// and commits.
void MRAHALProxy::commit(uint8_t f) { KXSYS_MRA_FORWARD(commit, 211, 215, f); }
void MRAHALProxy::commitAcquisitionSettings(uint8_t f) {
  KXSYS_MRA_FORWARD(commitAcquisitionSettings, 223, 227, f);
}
void MRAHALProxy::commitRecordSettings(uint8_t f) { KXSYS_MRA_FORWARD(commitRecordSettings, 235, 239, f); }
void MRAHALProxy::commitImmediateTriggerSettings(uint8_t f) {
  KXSYS_MRA_FORWARD(commitImmediateTriggerSettings, 247, 251, f);
}
void MRAHALProxy::commitPriorityArbiterSettings(uint8_t f) {
  KXSYS_MRA_FORWARD(commitPriorityArbiterSettings, 283, 287, f);
}
void MRAHALProxy::commitMemoryReadGrantTime(uint8_t f) {
  KXSYS_MRA_FORWARD(commitMemoryReadGrantTime, 259, 263, f);
}
void MRAHALProxy::commitMemoryWriteGrantTime(uint8_t f) {
  KXSYS_MRA_FORWARD(commitMemoryWriteGrantTime, 271, 275, f);
}
// The forwards without arguments depend on ##__VA_ARGS__ dropping the trailing comma, so the call
// becomes mra_name(sessionHandle_).
void MRAHALProxy::commitHostDMABufferSettings() { KXSYS_MRA_FORWARD(commitHostDMABufferSettings, 295, 299); }
void MRAHALProxy::prepareForInitiate() { KXSYS_MRA_FORWARD(prepareForInitiate, 307, 311); }
void MRAHALProxy::initiate() { KXSYS_MRA_FORWARD(initiate, 319, 323); }
void MRAHALProxy::reset() { KXSYS_MRA_FORWARD(reset, 331, 335); }
void MRAHALProxy::abort() { KXSYS_MRA_FORWARD(abort, 343, 347); }

// No exported function of the family serves this slot: it fails without asking the library.
void MRAHALProxy::unboundOperation() {
  kxerr::throwAtSite(kxapalerr_resourceNotFound, KXSYS_MRA_NOT_BOUND(356));
}

void MRAHALProxy::getAcquisitionStatus(uint8_t v, void* status) {
  KXSYS_MRA_FORWARD(getAcquisitionStatus, 363, 367, v, status);
}
void MRAHALProxy::setStatusFifoDepth(uint64_t d) { KXSYS_MRA_FORWARD(setStatusFifoDepth, 525, 529, d); }
void MRAHALProxy::getRecordStatus(uint64_t v, void* status) {
  KXSYS_MRA_FORWARD(getRecordStatus, 377, 381, v, status);
}
void MRAHALProxy::getNumberOfTimestampsPerRecord(uint64_t* n) {
  KXSYS_MRA_FORWARD(getNumberOfTimestampsPerRecord, 390, 394, n);
}
// Capacity and the count written back are the library's to respect; the proxy does no bounds
// handling on timestampsBuf.
void MRAHALProxy::getTimestamps(uint64_t v, void* buf, uint64_t capacity, uint64_t* actual) {
  KXSYS_MRA_FORWARD(getTimestamps, 406, 410, v, buf, capacity, actual);
}
void MRAHALProxy::setFetchFifoDepth(uint64_t d) { KXSYS_MRA_FORWARD(setFetchFifoDepth, 537, 541, d); }
void MRAHALProxy::adjustReferenceTrigger(uint64_t v, const void* adjustments, uint64_t count,
                                         uint32_t flags) {
  KXSYS_MRA_FORWARD(adjustReferenceTrigger, 553, 557, v, adjustments, count, flags);
}
void MRAHALProxy::readReferenceTriggerCorrections(uint64_t v, uint32_t a, uint32_t b, void* corrections,
                                                  uint64_t capacity, uint64_t* actual) {
  KXSYS_MRA_FORWARD(readReferenceTriggerCorrections, 571, 582, v, a, b, corrections, capacity, actual);
}
void MRAHALProxy::requestRecord(uint64_t a, uint64_t b, uint64_t n, void* token) {
  KXSYS_MRA_FORWARD(requestRecord, 594, 598, a, b, n, token);
}
// The data pointer and sizes come back straight from the library; nothing is copied here, so the
// buffer belongs to whatever the library hands out.
void MRAHALProxy::retrieveRecord(uint64_t n, uint8_t v, uint32_t flags, void** data, uint64_t* dataSize,
                                 void* info, uint8_t* done, int32_t* sampleSize) {
  KXSYS_MRA_FORWARD(retrieveRecord, 614, 627, n, v, flags, data, dataSize, info, done, sampleSize);
}
void MRAHALProxy::retrieveRecordHBRF(uint64_t n, uint8_t v, uint32_t flags, void* target, uint64_t* actual,
                                     uint64_t* remaining, void* info, int32_t* sampleSize) {
  KXSYS_MRA_FORWARD(retrieveRecordHBRF, 643, 656, n, v, flags, target, actual, remaining, info, sampleSize);
}
void MRAHALProxy::releaseRetrievedBytes(uint64_t b) { KXSYS_MRA_FORWARD(releaseRetrievedBytes, 664, 668, b); }
void MRAHALProxy::getNumberOfOutstandingRecordRequests(uint64_t* n) {
  KXSYS_MRA_FORWARD(getNumberOfOutstandingRecordRequests, 676, 680, n);
}
void MRAHALProxy::waitForSamples(uint64_t r, uint16_t c, uint64_t n, uint64_t o, uint32_t timeout,
                                 uint64_t* start, uint64_t* actual) {
  KXSYS_MRA_FORWARD(waitForSamples, 695, 708, r, c, n, o, timeout, start, actual);
}
void MRAHALProxy::waitForSamples2(uint64_t r, uint16_t c, uint64_t n, uint64_t o, uint64_t timeout,
                                  uint64_t* start, uint64_t* actual, void* info) {
  KXSYS_MRA_FORWARD(waitForSamples2, 724, 743, r, c, n, o, timeout, start, actual, info);
}

// The library's code is the answer: positive means available, and is no warning.
bool MRAHALProxy::checkForSamples(uint64_t r, uint16_t c, uint64_t n, uint64_t o, uint64_t* start,
                                  uint64_t* actual, void* info) {
  // The bound check matches the macro's, but the call is written out because the return code has
  // to be kept.
  kxsysproxy::requireBound(bindingTable_->has_mra_checkForSamples(), KXSYS_MRA_NOT_BOUND(758));
  const int32_t code = bindingTable_->mra_checkForSamples(sessionHandle_, r, c, n, o, start, actual, info);
  // Only negative codes reach checkCode. Zero returns false without error. A positive code such as
  // 1 returns true and skips checkCode entirely.
  if (code < 0) kxsysproxy::checkCode(code, KXSYS_MRA_FAILED(773));
  return code > 0;
}

void MRAHALProxy::requestFetchAbort() { KXSYS_MRA_FORWARD(requestFetchAbort, 783, 787); }
void MRAHALProxy::getFetchBacklog(uint64_t r, uint16_t c, uint64_t o, uint64_t* backlog) {
  KXSYS_MRA_FORWARD(getFetchBacklog, 422, 426, r, c, o, backlog);
}
void MRAHALProxy::checkFetchParameters(uint64_t a, uint64_t b, uint16_t c, uint64_t d, uint64_t e) {
  KXSYS_MRA_FORWARD(checkFetchParameters, 439, 443, a, b, c, d, e);
}
void MRAHALProxy::getFetchBufferSize1D(uint16_t c, uint64_t v, uint64_t* size) {
  KXSYS_MRA_FORWARD(getFetchBufferSize1D, 454, 458, c, v, size);
}
void MRAHALProxy::getFetchBufferSize2D(uint16_t c, uint64_t a, uint64_t b, uint64_t* dim1, uint64_t* dim2) {
  KXSYS_MRA_FORWARD(getFetchBufferSize2D, 471, 475, c, a, b, dim1, dim2);
}
void MRAHALProxy::getRetrieveBufferSize(uint16_t c, uint64_t v, uint64_t* size) {
  KXSYS_MRA_FORWARD(getRetrieveBufferSize, 486, 490, c, v, size);
}
void MRAHALProxy::checkWriteOverflow(uint8_t* overflow) {
  KXSYS_MRA_FORWARD(checkWriteOverflow, 499, 503, overflow);
}
void MRAHALProxy::setWaitMode(uint16_t m) { KXSYS_MRA_FORWARD(setWaitMode, 512, 516, m); }
// Reached through the HWTraitProviderInterface base; traits and flag pass through to
// mra_getTraits.
void MRAHALProxy::getTraits(void* traits, uint8_t flag) {
  KXSYS_MRA_FORWARD(getTraits, 38, 42, traits, flag);
}

// ---- the null acquisition ----

namespace {

constexpr double kPi = 3.14159265358979323846;

// Writes sizeof(T) bytes at the offset in host byte order; memcpy lets the odd offsets below be
// written without alignment or aliasing trouble.
template <class T>
void put(unsigned char* record, size_t offset, T value) {
  memcpy(record + offset, &value, sizeof value);
}

}  // namespace

// The block starts zeroed, so every byte not written below reads 0, including bytes 28..31.
MRAHALNull::MRAHALNull() {
  memset(traits_, 0, sizeof traits_);
  put<uint32_t>(traits_, 0, 32);
  put<uint32_t>(traits_, 4, 1);
  put<uint32_t>(traits_, 8, 1);
  put<uint32_t>(traits_, 12, 4);
  put<uint32_t>(traits_, 16, 32);
  put<uint32_t>(traits_, 20, 1);
  put<uint32_t>(traits_, 24, 1);
  put<uint32_t>(traits_, 32, 32);
  put<uint32_t>(traits_, 36, 128);
  // The only 64-bit field in the block, at offset 40, fills bytes 40..47 and leaves the next
  // 32-bit field to start at 48.
  put<uint64_t>(traits_, 40, 0x10000000);
  put<uint32_t>(traits_, 48, 32);
  put<uint32_t>(traits_, 52, 32);
  // Sets the five bytes 56..60 to 1; byte 60 is the last one, kTraitsSize - 1.
  for (size_t i = 56; i <= 60; ++i) traits_[i] = 1;
}

// Reads 52 bytes from the caller: the first 32 as acquisition settings, then 20 starting at offset
// 32 as record settings.
void MRAHALNull::deploySettings(const void* settings) {
  deployAcquisitionSettings(settings);
  deployRecordSettings(static_cast<const unsigned char*>(settings) + 32);
}

// 32 bytes fill the four 64-bit words of acquisition_ exactly.
void MRAHALNull::deployAcquisitionSettings(const void* settings) { memcpy(acquisition_, settings, 32); }

// Takes 20 bytes in total: 16 into the two words of record_, then 4 from offset 16 into
// recordWord_.
void MRAHALNull::deployRecordSettings(const void* settings) {
  memcpy(record_, settings, 16);
  memcpy(&recordWord_, static_cast<const unsigned char*>(settings) + 16, 4);
}

// Writes only bytes 1, 8..15, 16 and 17, and leaves the rest of the caller's buffer as it was. The
// buffer must therefore hold at least 18 bytes. The first argument is ignored.
void MRAHALNull::getAcquisitionStatus(uint8_t, void* acquisitionStatus) {
  auto* status = static_cast<unsigned char*>(acquisitionStatus);
  status[1] = 1;
  // acquisition_[2] is the third 64-bit word of the acquisition settings, bytes 16..23 of that
  // block.
  put<uint64_t>(status, 8, acquisition_[2]);
  status[16] = 1;
  status[17] = 1;
}

// Writes bytes 0..4 and 8..15, so the caller's buffer needs at least 16 bytes; the record argument
// is ignored.
void MRAHALNull::getRecordStatus(uint64_t, void* recordStatus) {
  auto* status = static_cast<unsigned char*>(recordStatus);
  put<uint32_t>(status, 0, 2);
  status[4] = 1;
  put<uint64_t>(status, 8, record_[0]);
}

// The returned data pointer points into samples_, so it is meaningful only until the next
// retrieve, where resize may move the storage, or until releaseRetrievedBytes empties the buffer.
void MRAHALNull::retrieveRecord(uint64_t numberOfSamples, uint8_t, uint32_t, void** data, uint64_t* dataSize,
                                void*, uint8_t* doneWithCurrentRetrieve, int32_t* dataSampleSizeInBytes) {
  // UINT64_MAX asks for the count stored by the last requestRecord; that count is 0 if none has
  // been made.
  const uint64_t n = numberOfSamples == UINT64_MAX ? requestedSamples_ : numberOfSamples;
  // A count the buffer cannot hold, or whose byte size cannot be told, is refused before the
  // buffer changes.
  if (n > UINT64_MAX / 4 || n > samples_.max_size() / 2) throw std::length_error("record too long");
  // Each sample is a pair of int16 values, so n samples need 2n elements and 4n bytes. A count of
  // 0 gives an empty buffer and a dataSize of 0.
  samples_.resize(static_cast<size_t>(2 * n));
  // The period is capped at 2000 values. With n = 100 the period is 200 and the angle advances
  // π/100 per pair, one full cycle over the record. With n = 5000 the period is 2000 and the cycle
  // repeats every 500 pairs.
  const double period = static_cast<double>(std::min<uint64_t>(2 * n, 2000));
  const double step = 2.0 * kPi / period;
  for (uint64_t k = 0; k < n; ++k) {
    // The angle advances by two steps per pair. With n = 0 the loop never runs, so the infinite
    // step from a zero period is never used.
    const double angle = step * static_cast<double>(2 * k);
    // Scaling by 16383 keeps every value within [-16383, 16383], inside the int16 range, so the
    // cast cannot overflow.
    samples_[2 * k] = static_cast<int16_t>(std::sin(angle) * 16383.0);
    // The second value of each pair is a quarter turn ahead of the first, a cosine beside the
    // sine.
    samples_[2 * k + 1] = static_cast<int16_t>(std::sin(angle + kPi / 2) * 16383.0);
  }
  *data = samples_.data();
  *dataSize = 4 * n;
  *doneWithCurrentRetrieve = 1;
  *dataSampleSizeInBytes = 4;
}

// Never blocks: it reports the full requested count starting at sample 0, whatever the record,
// channel, offset or timeout.
void MRAHALNull::waitForSamples(uint64_t, uint16_t, uint64_t numberOfSamples, uint64_t, uint32_t,
                                uint64_t* startingSampleNumber, uint64_t* actualNumberOfSamples) {
  *startingSampleNumber = 0;
  *actualNumberOfSamples = numberOfSamples;
}

// Same answer as waitForSamples; the wider timeout and the info pointer are ignored.
void MRAHALNull::waitForSamples2(uint64_t, uint16_t, uint64_t numberOfSamples, uint64_t, uint64_t,
                                 uint64_t* startingSampleNumber, uint64_t* actualNumberOfSamples, void*) {
  *startingSampleNumber = 0;
  *actualNumberOfSamples = numberOfSamples;
}

// Fills the outputs like the waits do.
bool MRAHALNull::checkForSamples(uint64_t, uint16_t, uint64_t numberOfSamples, uint64_t,
                                 uint64_t* startingSampleNumber, uint64_t* actualNumberOfSamples, void*) {
  *startingSampleNumber = 0;
  *actualNumberOfSamples = numberOfSamples;
  // Samples are always available here, so callers that poll finish on their first call.
  return true;
}

// Copies all kTraitsSize bytes whatever the flag, so the caller's buffer must hold at least 61
// bytes.
void MRAHALNull::getTraits(void* traits, uint8_t) { memcpy(traits, traits_, sizeof traits_); }

}  // namespace mrahal
