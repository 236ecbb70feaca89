/*
 * Checks the caller's base-card records, converts some of them into the driver's fixed-layout
 * records and forwards each call through the proxy, with a fresh ApalStatusThrower for every
 * driver call. The session keeps the lock-settle time itself: setSettlingAfterLock replaces it,
 * and querySettle hands it to pollMessageState. After certain messages, sendMessage runs
 * settlePoll. settlePoll repeatedly queries the driver and sleeps on the SettleClock until the
 * card reports being locked for the settle time. If that has not happened by the end of the
 * 10-second limit, it raises kErrorPLLLock.
 */
#include "module/config/BasecardConfigSession.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <utility>

#include "families/ErrorSite.h"
#include "module/ModuleCodes.h"
#include "module/config/SettingEntries.h"
#include "platform/error/Exception.h"

namespace BasecardConfigV1 {

namespace {

// The driver's forms of the caller's records.
struct ReferenceClockDriverSetting {
  uint32_t source;
  uint32_t sourceOption;
  uint32_t rateHz;
};
// The sizes and offsets asserted here pin each driver record's layout, so a field or padding
// change fails to compile.
static_assert(sizeof(ReferenceClockDriverSetting) == 12, "driver reference clock record");

struct AdcFullScaleDriverSetting {
  uint16_t group;
  uint8_t id;
  uint8_t zero;
  // fullScale times 1000, rounded half up (see setAdcFullScale).
  uint32_t thousandths;
};
static_assert(sizeof(AdcFullScaleDriverSetting) == 8 && offsetof(AdcFullScaleDriverSetting, thousandths) == 4,
              "driver full-scale record");

struct AdcInputBufferCurrentsDriverSetting {
  uint16_t group;
  uint8_t id;
  uint8_t zero;
  // One code per current, each current divided by 20 and rounded half up: 0 to 1260 gives 0 to 63.
  uint8_t codes[4];
};
static_assert(sizeof(AdcInputBufferCurrentsDriverSetting) == 8 &&
                  offsetof(AdcInputBufferCurrentsDriverSetting, codes) == 4,
              "driver input-buffer currents record");

// The only settle-after-lock setting the base card knows.
constexpr uint16_t kLockSettleGroup = 4096;
// Together with kLockSettleGroup and sub 0, the only uid setSettlingAfterLock accepts.
constexpr uint8_t kLockSettleId = 22;

// Floor for the unlocked poll interval: with a settle time of 2000, settle/4 is 500, so 1000 is
// used.
constexpr uint32_t kMinimumPollInterval = 1000;  // microseconds

class MonotonicSettleClock : public SettleClock {
 public:
  uint64_t nowMicroseconds() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // For example, 3 s and 250000000 ns give 3250000.
    return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
  }
  void sleepMilliseconds(uint32_t milliseconds) override {
    // For example, 1500 ms splits into 1 s and 500000000 ns.
    timespec request{static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
    timespec remaining{};
    // A sleep that a signal cut short goes on with what is left.
    while (nanosleep(&request, &remaining) == -1 && errno == EINTR) request = remaining;
  }
};

// Sleeps in whole milliseconds until the clock has advanced by `microseconds`.
void waitMicroseconds(SettleClock& clock, uint64_t microseconds) {
  const uint64_t until = clock.nowMicroseconds() + microseconds;
  for (uint64_t now = clock.nowMicroseconds(); now < until; now = clock.nowMicroseconds()) {
    // Rounded up, so 1500 µs left sleeps 2 ms; an early return just loops and sleeps again on what
    // is left.
    const uint64_t milliseconds = (until - now + 999) / 1000;
    clock.sleepMilliseconds(static_cast<uint32_t>(std::min<uint64_t>(milliseconds, UINT32_MAX)));
  }
}

}  // namespace

std::shared_ptr<SettleClock> monotonicSettleClock() { return std::make_shared<MonotonicSettleClock>(); }

BasecardConfigSession::BasecardConfigSession(uint32_t index,
                                             std::shared_ptr<vrkhal::iInterfaceProxy_BasecardConfigV1> proxy,
                                             std::shared_ptr<SettleClock> clock)
    : index_(index), proxy_(std::move(proxy)), clock_(std::move(clock)) {
  if (!proxy_) KXHAL_RAISE(kxapalerr_invalidParameter);
  // A null clock falls back to the monotonic clock; only a null proxy is refused.
  if (!clock_) clock_ = monotonicSettleClock();
}

BasecardConfigSession::~BasecardConfigSession() = default;

void BasecardConfigSession::setReferenceClockSource(uint32_t option, uint32_t port,
                                                    const ReferenceClockSetting* settings) {
  if (settings == nullptr) KXHAL_RAISE(kxmxl::kErrorNULLPtrForC_Api);
  // rateHz stays 0 until the switch chooses it from the source.
  ReferenceClockDriverSetting record{settings->source, settings->sourceOption, 0};
  switch (settings->source) {
    case 0:
      record.rateHz = 10000000;
      break;
    // Source 1 takes the caller's rate: 12500000.0 passes, while 12.5 fails the trunc test.
    case 1: {
      // A whole number of hertz that fits 32 bits; NaN and infinities fail the range test.
      const double rate = settings->rate;
      if (!(rate >= 0.0 && rate <= 4294967295.0) || std::trunc(rate) != rate)
        KXHAL_RAISE(nKXAPALS100_tStatus_kInvalidParameter);
      record.rateHz = static_cast<uint32_t>(rate);
      break;
    }
    case 2:
      record.rateHz = 100000000;
      break;
    default:
      KXHAL_RAISE(nKXAPALS100_tStatus_kInvalidParameter);
  }
  kxerr::ApalStatusThrower status;
  proxy_->BasecardConfigV1_setReferenceClockSource(option, port, &record, status);
}

void BasecardConfigSession::setReferenceClockOutputEnable(uint32_t option, uint32_t port, uint8_t enable) {
  kxerr::ApalStatusThrower status;
  proxy_->BasecardConfigV1_setReferenceClockOutputEnable(option, port, enable, status);
}

void BasecardConfigSession::setGains(const SettingEntry* settings, uint32_t gainSettingCount) {
  if (settings == nullptr) KXHAL_RAISE(kxmxl::kErrorNULLPtrForC_Api);
  if (gainSettingCount == 0) KXHAL_RAISE(kxapalerr_invalidParameter);
  // The caller's sub never reaches the driver.
  const kxconfig::DriverEntries<SettingEntry> entries(settings, gainSettingCount);
  kxerr::ApalStatusThrower status;
  proxy_->BasecardConfigV1_setGains(entries.data(), gainSettingCount, status);
}

void BasecardConfigSession::sendMessage(const int32_t* values, uint32_t valueCount, uint32_t messageKind) {
  // Kind 5 is sent and handled as kind 2.
  const uint32_t kind = (messageKind == 2 || messageKind == 5) ? 2 : messageKind;
  bool zeroSeen = false;
  // With null values nothing is sent, but kind 2 still runs the settle poll.
  if (values != nullptr) {
    {
      // The status lives in its own scope, so it ends before the zero scan and the poll begin.
      kxerr::ApalStatusThrower status;
      proxy_->BasecardConfigV1_sendMessage(index_, values, valueCount, kind, status);
    }
    // Only a kind-1 message is scanned; one 0 anywhere among its values is enough.
    if (kind == 1) zeroSeen = std::find(values, values + valueCount, 0) != values + valueCount;
  }
  if (kind == 2 || zeroSeen) settlePoll();
  // After the poll, a one-value kind-7 message carrying 0 follows a kind-1 message that held a
  // zero.
  if (zeroSeen) {
    const int32_t zero[1] = {0};
    kxerr::ApalStatusThrower status;
    proxy_->BasecardConfigV1_sendMessage(index_, zero, 1, 7, status);
  }
}

void BasecardConfigSession::checkStatus(const void* primitiveIDs, uint32_t primitiveIDCount,
                                        uint32_t checkMode, void* statusesOut) {
  if (primitiveIDs == nullptr || statusesOut == nullptr) KXHAL_RAISE(kxmxl::kErrorNULLPtrForC_Api);
  if (primitiveIDCount == 0) KXHAL_RAISE(kxapalerr_invalidParameter);
  kxerr::ApalStatusThrower status;
  proxy_->BasecardConfigV1_checkStatus(primitiveIDs, primitiveIDCount, checkMode, statusesOut, status);
}

void BasecardConfigSession::setAdcFullScale(const AdcFullScaleSetting* settings) {
  if (settings == nullptr) KXHAL_RAISE(kxmxl::kErrorNULLPtrForC_Api);
  // Thousandths rounded half up must fit the driver's 32 bits; NaN fails here too.
  const double thousandths = settings->fullScale * 1000.0 + 0.5;
  // The first test refuses negatives and NaN; the second refuses values whose rounded thousandths
  // exceed 32 bits.
  if (!(settings->fullScale >= 0.0) || !(thousandths < 4294967296.0)) KXHAL_RAISE(kxapalerr_invalidParameter);
  AdcFullScaleDriverSetting record{settings->group, settings->id, 0, static_cast<uint32_t>(thousandths)};
  kxerr::ApalStatusThrower status;
  proxy_->BasecardConfigV1_setAdcFullScale(&record, status);
}

void BasecardConfigSession::setAdcInputBufferCurrents(const AdcInputBufferCurrentsSetting* settings) {
  if (settings == nullptr) KXHAL_RAISE(kxmxl::kErrorNULLPtrForC_Api);
  // All negatives are refused before any upper bound is checked, so a set with both faults fails
  // here.
  for (double current : settings->currents)
    if (current < 0.0) KXHAL_RAISE(nKXAPALS100_tStatus_kInvalidParameter);
  // The upper test also refuses NaN, which has no code.
  for (double current : settings->currents)
    if (!(current <= 1260.0)) KXHAL_RAISE(nKXAPALS100_tStatus_kInvalidParameter);
  AdcInputBufferCurrentsDriverSetting record{settings->group, settings->id, 0, {}};
  for (int i = 0; i < 4; ++i)
    record.codes[i] = static_cast<uint8_t>(static_cast<int32_t>(settings->currents[i] / 20.0 + 0.5));
  kxerr::ApalStatusThrower status;
  proxy_->BasecardConfigV1_setAdcInputBufferCurrents(&record, status);
}

void BasecardConfigSession::setSettlingAfterIO(const SettlingEntry* settings, uint32_t settingCount) {
  // Only a null pointer is checked; the count goes to the driver unchanged.
  if (settings == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  kxerr::ApalStatusThrower status;
  proxy_->BasecardConfigV1_setSettlingAfterIO(settings, settingCount, status);
}

void BasecardConfigSession::setSettlingAfterLock(const SettlingEntry* settings, uint32_t settingCount) {
  // A null list with a zero count changes nothing.
  if (settings == nullptr && settingCount == 0) return;
  if (settings == nullptr) KXHAL_RAISE(kxmxl::kErrorNULLPtrForC_Api);
  // Entries are checked in order and the last one sets the time. An invalid entry raises even
  // though earlier entries have already stored their time.
  for (uint32_t i = 0; i < settingCount; ++i) {
    const SettlingEntry& entry = settings[i];
    if (entry.uid.group != kLockSettleGroup || entry.uid.id != kLockSettleId || entry.uid.sub != 0 ||
        entry.firstTime != entry.secondTime)
      KXHAL_RAISE(kxapalerr_resourceNotFound);
    settleTime_ = entry.firstTime;
  }
}

uint32_t BasecardConfigSession::querySettle() {
  // The stored settle time goes in, and whatever the driver call leaves in reported is returned.
  uint32_t reported = settleTime_;
  kxerr::ApalStatusThrower status;
  proxy_->BasecardConfigV1_pollMessageState(0, reported, status);
  return reported;
}

// Reported values: 0 while the card has not locked, else the microseconds since lock. Every
// single wait ends with the 10-second timer, and once the timer has run out the poll makes
// its final query, so no settle time stretches the limit.
void BasecardConfigSession::settlePoll() {
  SettleClock& clock = *clock_;
  const uint64_t deadline = clock.nowMicroseconds() + kSettleLimit;
  const uint32_t settle = settleTime_;
  // With the default 500000 µs settle time, the interval is 125000 µs.
  const uint32_t interval = std::max(settle / 4, kMinimumPollInterval);
  auto expired = [&] { return clock.nowMicroseconds() >= deadline; };
  auto waitCapped = [&](uint64_t microseconds) {
    const uint64_t now = clock.nowMicroseconds();
    // No wait runs past the deadline, and none runs once it has passed.
    if (now < deadline) waitMicroseconds(clock, std::min(microseconds, deadline - now));
  };

  for (;;) {
    uint32_t reported = querySettle();
    if (reported == 0) {
      waitCapped(interval);
      if (expired()) break;
      continue;
    }
    if (reported >= settle) return;
    // For example, with a settle time of 500000 and 300000 reported, the poll waits 200000 µs and
    // then asks again.
    uint32_t remaining = settle - reported;
    for (;;) {
      waitCapped(remaining);
      reported = querySettle();
      if (reported >= settle) return;
      const uint32_t left = settle - reported;
      // If the remainder does not shrink (the lock count has restarted) or time is up, the inner
      // loop ends and the outer loop starts again from a fresh query.
      if (left >= remaining || expired()) break;
      remaining = left;
    }
    if (expired()) break;
  }
  // One last query after the timeout decides: still short of the settle time means the lock never
  // settled.
  if (querySettle() < settle) KXHAL_RAISE(kxmxl::kErrorPLLLock);
}

}  // namespace BasecardConfigV1
