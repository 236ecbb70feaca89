/*
 * Adapts the LO configuration interface to the driver proxy for one LO. The constructor opens
 * index_ in the driver. Each method then checks the caller's pointers and counts, rebuilds the
 * data where the driver's form differs, and makes one proxy call with a fresh status object. The
 * synthesizer record and the status-check context records are rebuilt in layouts that
 * static_asserts pin down, and switch, filter and gain entries pass through
 * kxconfig::DriverEntries. Beyond the three members set at construction, the wrapper keeps no
 * state between calls.
 */
#include "module/config/LOConfigBaseProxyWrapper.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "families/ErrorSite.h"
#include "module/ModuleCodes.h"
#include "module/config/SettingEntries.h"
#include "module/config/SettledInterruptWait.h"
#include "platform/error/Exception.h"

namespace LOConfigV1 {

// Compile-time guard on the driver record: it must stay 20 bytes, 18 of fields plus 2 of tail
// padding, so adding, reordering or widening a field stops the build instead of sending a
// misshapen record.
static_assert(sizeof(LOSynthDriverConfiguration) == 20, "driver synthesizer record size");
static_assert(offsetof(LOSynthDriverConfiguration, p7) == 4 &&
                  offsetof(LOSynthDriverConfiguration, p5) == 8 &&
                  offsetof(LOSynthDriverConfiguration, divisor) == 10 &&
                  offsetof(LOSynthDriverConfiguration, p1) == 12 &&
                  offsetof(LOSynthDriverConfiguration, durationSteps) == 15 &&
                  offsetof(LOSynthDriverConfiguration, divisorSteps) == 16 &&
                  offsetof(LOSynthDriverConfiguration, p6) == 17,
              "driver synthesizer record layout");

namespace {

// Bytes per context record on the driver side; checkStatusWithContext divides the caller's byte
// count by it and refuses counts below it.
constexpr uint32_t kContextRecordSize = 24;

// The driver's form of a status-check context record.
struct DriverCheckStatusContext {
  // Only flag, first and second are copied back to the caller; the seven padding bytes put first
  // at offset 8.
  uint8_t flag;
  uint8_t padding[7];
  uint64_t first;
  uint64_t second;
};
static_assert(sizeof(DriverCheckStatusContext) == kContextRecordSize, "context record size");

// A double bound for a 32-bit integer: NaN, infinities and values outside int32 are refused
// instead of reaching an undefined conversion.
int32_t toInt32Checked(double value) {
  // The test is written negated so that a value failing either comparison raises; for example 3e9
  // raises, while -12.7 passes and the cast truncates it toward zero to -12.
  if (!(value >= -2147483648.0 && value <= 2147483647.0)) KXHAL_RAISE(kxapalerr_invalidParameter);
  return static_cast<int32_t>(value);
}

}  // namespace

// The members take ownership before the body runs, so the null check comes before the proxy is
// used, and the driver open is the first proxy call this object makes.
LOConfigBaseProxyWrapper::LOConfigBaseProxyWrapper(uint32_t index,
                                                   std::shared_ptr<vrkhal::iInterfaceProxy_LOConfigV1> proxy,
                                                   std::unique_ptr<kxisl::IRQContext> irqContext)
    : index_(index), proxy_(std::move(proxy)), irqContext_(std::move(irqContext)) {
  if (!proxy_) KXHAL_RAISE(kxapalerr_invalidParameter);
  kxerr::ApalStatusThrower status;
  proxy_->LOConfigV1_open(index_, status);
}

LOConfigBaseProxyWrapper::~LOConfigBaseProxyWrapper() = default;

// Builds the driver's 20-byte record from the caller's settings, derives the two step bytes from
// duration and divisor, copies any auxiliary pairs, and sends everything in one driver call;
// nothing reaches the driver if a check fails.
void LOConfigBaseProxyWrapper::setSynthConfiguration(uint32_t synth, const LOSynthConfiguration* settings,
                                                     const AuxParameter* auxParameters,
                                                     uint32_t auxParametersCount) {
  if (settings == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  // Pairs announced by the count must be there to copy.
  if (auxParametersCount != 0 && auxParameters == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);

  LOSynthDriverConfiguration record;
  // Zeroes every byte, the two tail padding bytes included, so the driver never sees leftover
  // stack contents there.
  std::memset(&record, 0, sizeof record);
  // The casts cut without a range check: p1 = 300 reaches the driver as 44 (300 - 256).
  record.p1 = static_cast<uint8_t>(settings->p1);
  record.p2 = static_cast<uint8_t>(settings->p2);
  record.p3 = static_cast<uint8_t>(settings->p3);
  record.p4 = settings->p4;
  record.p5 = static_cast<uint16_t>(settings->p5);
  record.p6 = static_cast<uint8_t>(settings->p6);
  record.p7 = settings->p7;
  record.divisor = static_cast<uint16_t>(settings->divisor);

  const double duration = settings->duration;
  // Computed in 64 bits so that the step below the smallest int32 wraps like the driver's byte.
  const int64_t durationSteps = static_cast<int64_t>(toInt32Checked(std::floor(duration / 0.00031))) - 1;
  record.durationSteps = static_cast<uint8_t>(durationSteps & 0xFF);
  // The divisor check follows the duration step, and it comes before the division below; either
  // failure raises before the driver call.
  if (settings->divisor == 0) KXHAL_RAISE(kxapalerr_invalidParameter);
  const double divisor = static_cast<double>(settings->divisor);
  // The sum reduces to 7 / divisor: with divisor 2 and duration 0.001, 3.5 * 0.001 / 0.00000375 =
  // 933.3, rounded up to 934; the mask then keeps 934 - 3 * 256 = 166.
  const double divisorSteps = std::ceil(((4.0 / divisor) + (10.0 / divisor)) * 0.5 * duration / 0.00000375);
  record.divisorSteps = static_cast<uint8_t>(toInt32Checked(divisorSteps) & 0xFF);

  // The pairs go through a local copy; an empty vector hands the driver nullptr instead of a
  // pointer to no elements.
  std::vector<AuxParameter> pairs;
  if (auxParametersCount != 0) pairs.assign(auxParameters, auxParameters + auxParametersCount);
  kxerr::ApalStatusThrower status;
  proxy_->LOConfigV1_setSynthConfiguration(index_, synth, &record, pairs.empty() ? nullptr : pairs.data(),
                                           auxParametersCount, status);
}

void LOConfigBaseProxyWrapper::setSynthOutputEnable(uint32_t synth, uint8_t enable) {
  kxerr::ApalStatusThrower status;
  proxy_->LOConfigV1_setSynthOutputEnable(index_, synth, enable, status);
}

// A null values array returns without a driver call and without an error; valueCount is passed
// unchecked, and every messageKind other than 5 goes through unchanged.
void LOConfigBaseProxyWrapper::sendMessage(const int32_t* values, uint32_t valueCount, uint32_t messageKind) {
  if (values == nullptr) return;
  kxerr::ApalStatusThrower status;
  proxy_->LOConfigV1_sendMessage(index_, values, valueCount, messageKind == 5 ? 2 : messageKind, status);
}

// Switch, filter and gain calls carry no index_: only the entries built by kxconfig::DriverEntries
// and their count reach the driver.
void LOConfigBaseProxyWrapper::setSwitches(const SettingEntry* settings, uint32_t switchSettingCount) {
  if (settings == nullptr || switchSettingCount == 0) KXHAL_RAISE(kxapalerr_invalidParameter);
  const kxconfig::DriverEntries<SettingEntry> entries(settings, switchSettingCount);
  kxerr::ApalStatusThrower status;
  proxy_->LOConfigV1_setSwitches(entries.data(), switchSettingCount, status);
}

void LOConfigBaseProxyWrapper::setReservableSwitches(const SettingEntry* settings,
                                                     uint32_t switchSettingCount, uint32_t reservationID) {
  if (settings == nullptr || switchSettingCount == 0) KXHAL_RAISE(kxapalerr_invalidParameter);
  const kxconfig::DriverEntries<SettingEntry> entries(settings, switchSettingCount);
  kxerr::ApalStatusThrower status;
  proxy_->LOConfigV1_setReservableSwitches(entries.data(), switchSettingCount, reservationID, status);
}

void LOConfigBaseProxyWrapper::setFilters(const SettingEntry* settings, uint32_t filterSettingCount) {
  if (filterSettingCount == 0 || settings == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  // Filters use the FilterEntry form of DriverEntries although the caller passes SettingEntry
  // records.
  const kxconfig::DriverEntries<FilterEntry> entries(settings, filterSettingCount);
  kxerr::ApalStatusThrower status;
  proxy_->LOConfigV1_setFilters(entries.data(), filterSettingCount, status);
}

void LOConfigBaseProxyWrapper::setReservableFilters(const SettingEntry* settings, uint32_t filterSettingCount,
                                                    uint32_t reservationID) {
  if (filterSettingCount == 0 || settings == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  const kxconfig::DriverEntries<FilterEntry> entries(settings, filterSettingCount);
  kxerr::ApalStatusThrower status;
  proxy_->LOConfigV1_setReservableFilters(entries.data(), filterSettingCount, reservationID, status);
}

void LOConfigBaseProxyWrapper::setGains(const SettingEntry* settings, uint32_t gainSettingCount) {
  if (settings == nullptr || gainSettingCount == 0) KXHAL_RAISE(kxapalerr_invalidParameter);
  const kxconfig::DriverEntries<SettingEntry> entries(settings, gainSettingCount);
  kxerr::ApalStatusThrower status;
  proxy_->LOConfigV1_setGains(entries.data(), gainSettingCount, status);
}

// Only the pointer is checked; settingCount, zero included, reaches the driver as given.
void LOConfigBaseProxyWrapper::setSettlingAfterIO(const SettlingEntry* settings, uint32_t settingCount) {
  if (settings == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  kxerr::ApalStatusThrower status;
  proxy_->LOConfigV1_setSettlingAfterIO(settings, settingCount, status);
}

void LOConfigBaseProxyWrapper::setSettlingAfterLock(const SettlingEntry* settings, uint32_t settingCount) {
  if (settings == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  kxerr::ApalStatusThrower status;
  proxy_->LOConfigV1_setSettlingAfterLock(settings, settingCount, status);
}

// Always raises featureUnsupported; both arguments are ignored.
void LOConfigBaseProxyWrapper::setSettling(uint32_t, double) { KXHAL_RAISE(kxapalerr_featureUnsupported); }

void LOConfigBaseProxyWrapper::isSettled(uint8_t which, bool* settled) {
  if (settled == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  kxerr::ApalStatusThrower status;
  proxy_->LOConfigV1_isSettled(index_, which, settled, status);
}

void LOConfigBaseProxyWrapper::waitUntilSettled(uint8_t which, uint32_t timeout) {
  using Proxy = vrkhal::iInterfaceProxy_LOConfigV1;
  // Hands the shared helper the four proxy methods it may use plus two raisers, one for an invalid
  // parameter and one for a timeout; the interrupt context is lent as a raw pointer and stays
  // owned here.
  kxisl::waitUntilSettledOver(
      *proxy_, irqContext_.get(), index_, which, timeout, &Proxy::LOConfigV1_queryDriverSettleWait,
      &Proxy::LOConfigV1_waitUntilSettled, &Proxy::LOConfigV1_isSettled,
      &Proxy::LOConfigV1_setSettledInterruptEnable, [] { KXHAL_RAISE(kxapalerr_invalidParameter); },
      [] { KXHAL_RAISE(kxapalerr_operationTimedOut); });
}

void LOConfigBaseProxyWrapper::readSynthSelfCalResult(uint32_t synth, SynthSelfCalResult* result) {
  if (result == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  // Zero-initialized and filled first, so *result is written only after the driver call's block
  // has closed and the status object is gone.
  SynthSelfCalResult words{};
  {
    kxerr::ApalStatusThrower status;
    proxy_->LOConfigV1_readSynthSelfCalResult(index_, synth, &words, status);
  }
  *result = words;
}

// The third field of the UID is always 0; the UID lives on this stack frame for the driver call
// only.
void LOConfigBaseProxyWrapper::setEnable(SampleTarget target, uint8_t enable) {
  const SettingUID uid{target.group, target.id, 0};
  kxerr::ApalStatusThrower status;
  proxy_->LOConfigV1_setEnable(&uid, enable, status);
}

void LOConfigBaseProxyWrapper::readPowerMeterValue(uint32_t powerMeterIndex, void* value) {
  if (value == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  kxerr::ApalStatusThrower status;
  proxy_->LOConfigV1_readPowerMeterValue(index_, powerMeterIndex, value, status);
}

void LOConfigBaseProxyWrapper::checkStatus(const void* primitiveIDs, uint32_t primitiveIDCount,
                                           uint32_t checkMode, void* statusesOut) {
  if (primitiveIDs == nullptr || statusesOut == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  if (primitiveIDCount == 0) KXHAL_RAISE(kxapalerr_invalidParameter);
  kxerr::ApalStatusThrower status;
  proxy_->LOConfigV1_checkStatus(index_, primitiveIDs, primitiveIDCount, checkMode, statusesOut, status);
}

// Fills the caller's context records through a local array in the driver's 24-byte form and copies
// back the three data fields of each.
void LOConfigBaseProxyWrapper::checkStatusWithContext(const void* primitiveIDs, uint32_t primitiveIDCount,
                                                      int32_t checkMode, void* statusesOut,
                                                      uint32_t contextSize, CheckStatusContext* contextOut) {
  if (primitiveIDs == nullptr || statusesOut == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  if (primitiveIDCount == 0) KXHAL_RAISE(kxapalerr_invalidParameter);
  if (contextSize < kContextRecordSize) KXHAL_RAISE(kxapalerr_invalidParameter);
  // The records are copied back into the caller's memory: it must be there.
  if (contextOut == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);

  // contextSize counts bytes: 60 gives 2 records and 48 bytes announced to the driver, and the
  // remaining 12 bytes of the caller's memory are left alone; contextOut must hold at least that
  // many records.
  const uint32_t count = contextSize / kContextRecordSize;
  std::vector<DriverCheckStatusContext> records(count);
  kxerr::ApalStatusThrower status;
  // A negative checkMode reaches the driver as its unsigned bit pattern, so -1 becomes 4294967295.
  proxy_->LOConfigV1_checkStatusWithContext(index_, primitiveIDs, primitiveIDCount,
                                            static_cast<uint32_t>(checkMode), statusesOut,
                                            count * kContextRecordSize, records.data(), status);
  // Field by field, so the caller's padding bytes stay as they were.
  for (uint32_t i = 0; i < count; ++i) {
    contextOut[i].flag = records[i].flag;
    contextOut[i].first = records[i].first;
    contextOut[i].second = records[i].second;
  }
}

// Returns the driver's byte as a bool, any nonzero value being true; the status block closes
// before the conversion.
bool LOConfigBaseProxyWrapper::reserveSwitch(uint32_t switchID, uint8_t switchSelector) {
  uint8_t answer = 0;
  {
    kxerr::ApalStatusThrower status;
    answer = proxy_->LOConfigV1_reserveSwitch(index_, switchID, switchSelector, status);
  }
  return answer != 0;
}

bool LOConfigBaseProxyWrapper::releaseSwitch(uint32_t switchID, uint8_t switchSelector) {
  uint8_t answer = 0;
  {
    kxerr::ApalStatusThrower status;
    answer = proxy_->LOConfigV1_releaseSwitch(index_, switchID, switchSelector, status);
  }
  return answer != 0;
}

// This session has no instrument-control session of its own.
int32_t LOConfigBaseProxyWrapper::getLOControlViSession() { return 0; }

}  // namespace LOConfigV1
