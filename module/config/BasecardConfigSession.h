// The module's base-card configuration session. It keeps the settle time after lock itself
// and, after certain messages, polls the driver until the base card has been locked for that
// long, giving up after 10 seconds.
#pragma once

#include <cstdint>
#include <memory>

#include "families/basecard/BasecardConfigHALInterface.h"
#include "platform/driver/InterfaceProxies.h"

namespace BasecardConfigV1 {

// The monotonic time the settle poll measures and sleeps on; tests hand in their own.
class SettleClock {
 public:
  virtual ~SettleClock() = default;
  virtual uint64_t nowMicroseconds() = 0;
  // Sleeps about `milliseconds`; may return early (the poll rechecks the clock).
  virtual void sleepMilliseconds(uint32_t milliseconds) = 0;
};

// The real monotonic clock.
std::shared_ptr<SettleClock> monotonicSettleClock();

class BasecardConfigSession : public BasecardConfigHALInterface {
 public:
  static constexpr uint32_t kInitialSettleTime = 500000;  // microseconds
  static constexpr uint64_t kSettleLimit = 10000000;      // microseconds

  // An empty proxy fails with -52005. `clock` defaults to the monotonic clock.
  BasecardConfigSession(uint32_t index, std::shared_ptr<vrkhal::iInterfaceProxy_BasecardConfigV1> proxy,
                        std::shared_ptr<SettleClock> clock = nullptr);
  ~BasecardConfigSession() override;
  BasecardConfigSession(const BasecardConfigSession&) = delete;
  BasecardConfigSession& operator=(const BasecardConfigSession&) = delete;

  void setReferenceClockSource(uint32_t option, uint32_t port,
                               const ReferenceClockSetting* settings) override;
  void setReferenceClockOutputEnable(uint32_t option, uint32_t port, uint8_t enable) override;
  void setGains(const SettingEntry* settings, uint32_t gainSettingCount) override;
  void sendMessage(const int32_t* values, uint32_t valueCount, uint32_t messageKind) override;
  void checkStatus(const void* primitiveIDs, uint32_t primitiveIDCount, uint32_t checkMode,
                   void* statusesOut) override;
  void setAdcFullScale(const AdcFullScaleSetting* settings) override;
  void setAdcInputBufferCurrents(const AdcInputBufferCurrentsSetting* settings) override;
  void setSettlingAfterIO(const SettlingEntry* settings, uint32_t settingCount) override;
  void setSettlingAfterLock(const SettlingEntry* settings, uint32_t settingCount) override;

  uint32_t settleTime() const { return settleTime_; }

 private:
  uint32_t querySettle();
  void settlePoll();

  uint32_t index_;
  std::shared_ptr<vrkhal::iInterfaceProxy_BasecardConfigV1> proxy_;
  uint32_t settleTime_ = kInitialSettleTime;
  std::shared_ptr<SettleClock> clock_;
};

}  // namespace BasecardConfigV1
