/*
 * Adapts the RF configuration interface to the driver proxy for one subsystem instance. The
 * constructor opens index_ in the driver. Each method then checks the caller's pointers and
 * counts, rebuilds the data in the driver's form and makes the proxy call with a fresh
 * ApalStatusThrower. Null pointers mostly raise kErrorNULLPtrForC_Api and bad counts
 * kxapalerr_invalidParameter, while the settling, power meter and sample calls use nKXAPALS100
 * codes. Calibration-synthesizer fields pass through narrowed, auxiliary pairs and context records
 * go through ScratchArray buffers, and settling waits go to the shared waitUntilSettledOver helper
 * with the owned interrupt context.
 */
#include "module/config/RFConfigSession.h"

#include <cstddef>
#include <utility>

#include "families/ErrorSite.h"
#include "module/ModuleCodes.h"
#include "module/config/SettingEntries.h"
#include "module/config/SettledInterruptWait.h"
#include "platform/error/Codes.h"
#include "platform/error/Exception.h"

namespace RFConfigV1 {

// The record must stay 24 bytes with these offsets; padding1 and padding2 are what keep p2 at 6
// and p9 at 20.
static_assert(sizeof(CalSynthDriverConfiguration) == 24, "cal synth driver record size");
static_assert(
    offsetof(CalSynthDriverConfiguration, id) == 2 && offsetof(CalSynthDriverConfiguration, zero) == 3 &&
        offsetof(CalSynthDriverConfiguration, p1) == 4 && offsetof(CalSynthDriverConfiguration, p2) == 6 &&
        offsetof(CalSynthDriverConfiguration, p3) == 8 && offsetof(CalSynthDriverConfiguration, p4) == 10 &&
        offsetof(CalSynthDriverConfiguration, p5) == 12 && offsetof(CalSynthDriverConfiguration, p6) == 14 &&
        offsetof(CalSynthDriverConfiguration, p7) == 16 && offsetof(CalSynthDriverConfiguration, p8) == 18 &&
        offsetof(CalSynthDriverConfiguration, p9) == 20 && offsetof(CalSynthDriverConfiguration, p10) == 22 &&
        offsetof(CalSynthDriverConfiguration, p11) == 23,
    "cal synth driver record layout");

namespace {

using kxconfig::DriverEntries;
using kxconfig::ScratchArray;
using kxconfig::withoutSub;
using kxerr::ApalStatusThrower;

// Checks against an explicit limit, then casts: 65535 passes for a uint16_t field, while 65536
// raises invalidParameter, reported at the site the caller passes in.
template <class Narrow>
inline Narrow narrowed(uint32_t value, uint32_t limit, const kxerr_SourceLocation* site) {
  if (value > limit) kxerr::throwAtSite(kxapalerr_invalidParameter, site);
  return static_cast<Narrow>(value);
}

}  // namespace

// Member initialization moves the proxy and context in before the body, and the driver open is the
// first proxy call this object makes.
RFConfigBaseProxyWrapper::RFConfigBaseProxyWrapper(uint32_t index,
                                                   std::shared_ptr<vrkhal::iInterfaceProxy_RFConfigV1> proxy,
                                                   std::unique_ptr<kxisl::IRQContext> irqContext)
    : index_(index), proxy_(std::move(proxy)), irqContext_(std::move(irqContext)) {
  ApalStatusThrower status;
  proxy_->RFConfigV1_open(index_, status);
}

void RFConfigBaseProxyWrapper::sendMessage(const int32_t* values, uint32_t valueCount, uint32_t messageKind) {
  // Returns silently on null values, with no driver call; valueCount is not checked.
  if (values == nullptr) return;
  // The driver knows kind 5 by the number 2.
  const uint32_t kind = messageKind == 5 ? 2 : messageKind;
  ApalStatusThrower status;
  proxy_->RFConfigV1_sendMessage(index_, values, valueCount, kind, status);
}

// Two checks with two codes: a null array raises kErrorNULLPtrForC_Api, a zero count raises
// invalidParameter; the same split holds in the filter and gain setters below.
void RFConfigBaseProxyWrapper::setSwitches(const SettingEntry* settings, uint32_t switchSettingCount) {
  if (settings == nullptr) KXHAL_RAISE(kxmxl::kErrorNULLPtrForC_Api);
  if (switchSettingCount == 0) KXHAL_RAISE(kxapalerr_invalidParameter);
  const DriverEntries<SettingEntry> entries(settings, switchSettingCount);
  ApalStatusThrower status;
  proxy_->RFConfigV1_setSwitches(entries.data(), switchSettingCount, status);
}

void RFConfigBaseProxyWrapper::setReservableSwitches(const SettingEntry* settings,
                                                     uint32_t switchSettingCount, uint32_t reservationID) {
  if (settings == nullptr) KXHAL_RAISE(kxmxl::kErrorNULLPtrForC_Api);
  if (switchSettingCount == 0) KXHAL_RAISE(kxapalerr_invalidParameter);
  const DriverEntries<SettingEntry> entries(settings, switchSettingCount);
  ApalStatusThrower status;
  proxy_->RFConfigV1_setReservableSwitches(entries.data(), switchSettingCount, reservationID, status);
}

void RFConfigBaseProxyWrapper::setFilters(const SettingEntry* settings, uint32_t filterSettingCount) {
  if (settings == nullptr) KXHAL_RAISE(kxmxl::kErrorNULLPtrForC_Api);
  if (filterSettingCount == 0) KXHAL_RAISE(kxapalerr_invalidParameter);
  // Filters go to the driver in the FilterEntry form even though the caller passes SettingEntry
  // records.
  const DriverEntries<FilterEntry> entries(settings, filterSettingCount);
  ApalStatusThrower status;
  proxy_->RFConfigV1_setFilters(entries.data(), filterSettingCount, status);
}

void RFConfigBaseProxyWrapper::setGains(const SettingEntry* settings, uint32_t gainSettingCount) {
  if (settings == nullptr) KXHAL_RAISE(kxmxl::kErrorNULLPtrForC_Api);
  if (gainSettingCount == 0) KXHAL_RAISE(kxapalerr_invalidParameter);
  const DriverEntries<SettingEntry> entries(settings, gainSettingCount);
  ApalStatusThrower status;
  proxy_->RFConfigV1_setGains(entries.data(), gainSettingCount, status);
}

// Sends one mixer setting, the caller's enable array as given, and a copied set of auxiliary pairs
// in a single driver call.
void RFConfigBaseProxyWrapper::setMixerConfiguration(const SettingEntry* setting,
                                                     const void* mixerEnableArray,
                                                     uint32_t mixerEnableArraySize,
                                                     const AuxParameter* parameters,
                                                     uint32_t parameterCount) {
  if (setting == nullptr) KXHAL_RAISE(kxmxl::kErrorNULLPtrForC_Api);
  // Only the size is checked; mixerEnableArray itself goes to the driver unchecked and uncopied.
  if (mixerEnableArraySize == 0) KXHAL_RAISE(kxapalerr_invalidParameter);
  // Pairs announced but not given would be read from address 0.
  if (parameterCount != 0 && parameters == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  // The driver gets a local copy made by withoutSub, not the caller's entry.
  const SettingEntry entry = withoutSub(*setting);
  ScratchArray<AuxParameter> pairs(parameterCount);
  for (uint32_t i = 0; i < parameterCount; ++i) pairs[i] = parameters[i];
  ApalStatusThrower status;
  proxy_->RFConfigV1_setMixerConfiguration(&entry, mixerEnableArray, mixerEnableArraySize,
                                           parameterCount != 0 ? pairs.data() : nullptr, parameterCount,
                                           status);
}

// Makes one driver call per entry, each with its own status object; a count of 0 makes no call,
// and entries before a failing one have already been sent.
void RFConfigBaseProxyWrapper::setCommonModeDACs(const SettingEntry* settings, uint32_t settingCount) {
  if (settings == nullptr) KXHAL_RAISE(kxmxl::kErrorNULLPtrForC_Api);
  SettingEntry entry{};
  for (uint32_t i = 0; i < settingCount; ++i) {
    entry = withoutSub(settings[i]);
    ApalStatusThrower status;
    proxy_->RFConfigV1_setCommonModeDACs(&entry, status);
  }
}

void RFConfigBaseProxyWrapper::setCommonModeAuxSetting(const CommonModeAuxSetting* settings,
                                                       uint32_t settingCount) {
  if (settings == nullptr) KXHAL_RAISE(kxmxl::kErrorNULLPtrForC_Api);
  // Every record is looked at before the first is sent, so a record with missing value
  // arrays refuses the whole call instead of leaving it half done.
  for (uint32_t r = 0; r < settingCount; ++r) {
    if (settings[r].count != 0 && (settings[r].firstValues == nullptr || settings[r].secondValues == nullptr))
      KXHAL_RAISE(kxapalerr_invalidParameter);
  }
  // One driver call per record, each with a scratch array rebuilt from the record's two parallel
  // value arrays.
  for (uint32_t r = 0; r < settingCount; ++r) {
    const CommonModeAuxSetting& record = settings[r];
    ScratchArray<AuxParameter> pairs(record.count);
    for (uint32_t i = 0; i < record.count; ++i) {
      pairs[i].first = record.firstValues[i];
      pairs[i].second = record.secondValues[i];
    }
    // {uint16 group, uint8 id, uint8 0} read as one word.
    const uint32_t key = static_cast<uint32_t>(record.group) | (static_cast<uint32_t>(record.id) << 16);
    ApalStatusThrower status;
    // A record with count 0 sends nullptr instead of an empty scratch array.
    proxy_->RFConfigV1_setCommonModeAuxSetting(record.count != 0 ? pairs.data() : nullptr, record.count, key,
                                               status);
  }
}

// Builds the driver record, refusing any field wider than its driver slot, then sends it with the
// auxiliary pairs in one call.
void RFConfigBaseProxyWrapper::setCalSynthConfiguration(const CalSynthConfiguration* settings,
                                                        const AuxParameter* auxParameters,
                                                        uint32_t auxParametersCount) {
  if (settings == nullptr) KXHAL_RAISE(kxmxl::kErrorNULLPtrForC_Api);
  // Value-initialized so zero and both padding bytes are 0; group, id and p10 are copied without a
  // range check.
  CalSynthDriverConfiguration config{};
  config.group = settings->group;
  config.id = settings->id;
  // Checks run in field order, and the first field that is too wide raises before the driver is
  // called: p1 = 256 fails, p1 = 255 passes.
  config.p1 = narrowed<uint8_t>(settings->p1, 0xFF, KXHAL_SITE(kxapalerr_invalidParameter));
  config.p2 = narrowed<uint16_t>(settings->p2, 0xFFFF, KXHAL_SITE(kxapalerr_invalidParameter));
  config.p3 = narrowed<uint16_t>(settings->p3, 0xFFFF, KXHAL_SITE(kxapalerr_invalidParameter));
  config.p4 = narrowed<uint16_t>(settings->p4, 0xFFFF, KXHAL_SITE(kxapalerr_invalidParameter));
  config.p5 = narrowed<uint16_t>(settings->p5, 0xFFFF, KXHAL_SITE(kxapalerr_invalidParameter));
  config.p6 = narrowed<uint16_t>(settings->p6, 0xFFFF, KXHAL_SITE(kxapalerr_invalidParameter));
  config.p7 = narrowed<uint16_t>(settings->p7, 0xFFFF, KXHAL_SITE(kxapalerr_invalidParameter));
  config.p8 = narrowed<uint8_t>(settings->p8, 0xFF, KXHAL_SITE(kxapalerr_invalidParameter));
  config.p9 = narrowed<uint16_t>(settings->p9, 0xFFFF, KXHAL_SITE(kxapalerr_invalidParameter));
  config.p10 = settings->p10;
  config.p11 = narrowed<uint8_t>(settings->p11, 0xFF, KXHAL_SITE(kxapalerr_invalidParameter));
  // A NULL pair array with a count sends that many zero pairs.
  ScratchArray<AuxParameter> pairs(auxParametersCount);
  if (auxParameters != nullptr) {
    for (uint32_t i = 0; i < auxParametersCount; ++i) pairs[i] = auxParameters[i];
  }
  ApalStatusThrower status;
  proxy_->RFConfigV1_setCalSynthConfiguration(&config, auxParametersCount != 0 ? pairs.data() : nullptr,
                                              auxParametersCount, status);
}

void RFConfigBaseProxyWrapper::setSettlingAfterIO(const SettlingEntry* settings, uint32_t settingCount) {
  // The settling setters check only the pointer; settingCount goes through as given, and unlike
  // the LO session they pass index_.
  if (settings == nullptr) KXHAL_RAISE(nKXAPALS100_tStatus_kInvalidParameter);
  ApalStatusThrower status;
  proxy_->RFConfigV1_setSettlingAfterIO(index_, settings, settingCount, status);
}

void RFConfigBaseProxyWrapper::setSettlingAfterLock(const SettlingEntry* settings, uint32_t settingCount) {
  if (settings == nullptr) KXHAL_RAISE(nKXAPALS100_tStatus_kInvalidParameter);
  ApalStatusThrower status;
  proxy_->RFConfigV1_setSettlingAfterLock(index_, settings, settingCount, status);
}

void RFConfigBaseProxyWrapper::isSettled(uint8_t which, bool* settled) {
  if (settled == nullptr) KXHAL_RAISE(nKXAPALS100_tStatus_kInvalidParameter);
  ApalStatusThrower status;
  proxy_->RFConfigV1_isSettled(index_, which, settled, status);
}

void RFConfigBaseProxyWrapper::waitUntilSettled(uint8_t which, uint32_t timeout) {
  using Proxy = vrkhal::iInterfaceProxy_RFConfigV1;
  // Same helper as the LO session, fed the RF proxy methods and two raisers that use the
  // nKXAPALS100 codes.
  kxisl::waitUntilSettledOver(
      *proxy_, irqContext_.get(), index_, which, timeout, &Proxy::RFConfigV1_queryDriverSettleWait,
      &Proxy::RFConfigV1_waitUntilSettled, &Proxy::RFConfigV1_isSettled,
      &Proxy::RFConfigV1_setSettledInterruptEnable,
      [] { KXHAL_RAISE(nKXAPALS100_tStatus_kInvalidParameter); },
      [] { KXHAL_RAISE(nKXAPALS100_tStatus_kOperationTimedOut); });
}

void RFConfigBaseProxyWrapper::checkStatus(const void* primitiveIDs, uint32_t primitiveIDCount,
                                           uint32_t checkMode, void* statusesOut) {
  // Both pointers are required and primitiveIDCount must be nonzero; checkMode goes through
  // unchanged.
  if (primitiveIDs == nullptr || statusesOut == nullptr) KXHAL_RAISE(kxmxl::kErrorNULLPtrForC_Api);
  if (primitiveIDCount == 0) KXHAL_RAISE(kxapalerr_invalidParameter);
  ApalStatusThrower status;
  proxy_->RFConfigV1_checkStatus(index_, primitiveIDs, primitiveIDCount, checkMode, statusesOut, status);
}

void RFConfigBaseProxyWrapper::checkStatusWithContext(const void* primitiveIDs, uint32_t primitiveIDCount,
                                                      int32_t checkMode, void* statusesOut,
                                                      uint32_t contextSize, CheckStatusContext* contextOut) {
  if (primitiveIDs == nullptr || statusesOut == nullptr) KXHAL_RAISE(kxmxl::kErrorNULLPtrForC_Api);
  if (primitiveIDCount == 0) KXHAL_RAISE(kxapalerr_invalidParameter);
  // Records are sized here by sizeof(CheckStatusContext), the caller's own type, where the LO
  // session uses its fixed 24-byte driver form.
  if (contextSize < sizeof(CheckStatusContext)) KXHAL_RAISE(kxapalerr_invalidParameter);
  if (contextOut == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  // Worked example: if sizeof(CheckStatusContext) is 24, a contextSize of 100 gives n = 4 and
  // announces 96 bytes, leaving the last 4 bytes of the caller's memory untouched.
  const uint32_t n = contextSize / static_cast<uint32_t>(sizeof(CheckStatusContext));
  ScratchArray<CheckStatusContext, 4> contexts(n);
  {
    ApalStatusThrower status;
    // A negative checkMode reaches the driver as its unsigned bit pattern.
    proxy_->RFConfigV1_checkStatusWithContext(
        index_, primitiveIDs, primitiveIDCount, static_cast<uint32_t>(checkMode), statusesOut,
        n * static_cast<uint32_t>(sizeof(CheckStatusContext)), contexts.data(), status);
  }
  // Field by field: the caller's padding bytes are left as they were.
  for (uint32_t i = 0; i < n; ++i) {
    contextOut[i].flag = contexts[i].flag;
    contextOut[i].first = contexts[i].first;
    contextOut[i].second = contexts[i].second;
  }
}

void RFConfigBaseProxyWrapper::setPowerProtectionConfiguration(const PowerProtectionConfiguration* settings) {
  if (settings == nullptr) KXHAL_RAISE(kxmxl::kErrorNULLPtrForC_Api);
  // Value-initialized, then the four fields copied across; the record goes to the driver by value,
  // not the caller's struct.
  vrkhal::tPowerProtectionRecord record{};
  record.first = settings->first;
  record.second = settings->second;
  record.third = settings->third;
  record.value = settings->value;
  ApalStatusThrower status;
  proxy_->RFConfigV1_setPowerProtectionConfiguration(index_, record, status);
}

void RFConfigBaseProxyWrapper::readPowerMeterValue(uint32_t powerMeterIndex, void* value) {
  // Only null is refused; the size of *value is left to the driver.
  if (value == nullptr) KXHAL_RAISE(nKXAPALS100_tStatus_kInvalidParameter);
  ApalStatusThrower status;
  proxy_->RFConfigV1_readPowerMeterValue(index_, powerMeterIndex, value, status);
}

void RFConfigBaseProxyWrapper::getSamples(uint32_t sampleSource, const SampleTarget* target,
                                          void* sampleBuffer, uint32_t sampleCount) {
  // All three inputs must be present and the count nonzero; the target's group and id are copied
  // into a zeroed record passed by value.
  if (sampleBuffer == nullptr || sampleCount == 0) KXHAL_RAISE(nKXAPALS100_tStatus_kInvalidParameter);
  if (target == nullptr) KXHAL_RAISE(nKXAPALS100_tStatus_kInvalidParameter);
  vrkhal::tSampleTargetRecord record{};
  record.group = target->group;
  record.id = target->id;
  ApalStatusThrower status;
  proxy_->RFConfigV1_getSamples(index_, sampleSource, record, sampleBuffer, sampleCount, status);
}

}  // namespace RFConfigV1
