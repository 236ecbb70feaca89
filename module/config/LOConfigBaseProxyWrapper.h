// The module's configuration session of one LO (index 0 or 1) over the LO configuration
// interface of the module's driver proxy.
#pragma once

#include <cstdint>
#include <memory>

#include "module/fpga/IRQContext.h"
#include "families/loconfig/LOConfigHALInterface.h"
#include "platform/driver/InterfaceProxies.h"

namespace LOConfigV1 {

// The synthesizer record as the driver takes it: the caller's fields cut to the driver's
// widths, and two bytes derived from duration and divisor.
struct LOSynthDriverConfiguration {
  uint32_t p4;
  uint32_t p7;
  uint16_t p5;
  uint16_t divisor;
  uint8_t p1;
  uint8_t p2;
  uint8_t p3;
  uint8_t durationSteps;
  uint8_t divisorSteps;
  uint8_t p6;
};

class LOConfigBaseProxyWrapper : public LOConfigHALInterface {
 public:
  // Opens the LO in the driver; a failure throws, and what was handed over is released.
  LOConfigBaseProxyWrapper(uint32_t index, std::shared_ptr<vrkhal::iInterfaceProxy_LOConfigV1> proxy,
                           std::unique_ptr<kxisl::IRQContext> irqContext);
  // Releases the interrupt context before the proxy; nothing goes to the driver.
  ~LOConfigBaseProxyWrapper() override;
  LOConfigBaseProxyWrapper(const LOConfigBaseProxyWrapper&) = delete;
  LOConfigBaseProxyWrapper& operator=(const LOConfigBaseProxyWrapper&) = delete;

  void setSynthConfiguration(uint32_t synth, const LOSynthConfiguration* settings,
                             const AuxParameter* auxParameters, uint32_t auxParametersCount) override;
  void setSynthOutputEnable(uint32_t synth, uint8_t enable) override;
  void sendMessage(const int32_t* values, uint32_t valueCount, uint32_t messageKind) override;
  void setSwitches(const SettingEntry* settings, uint32_t switchSettingCount) override;
  void setReservableSwitches(const SettingEntry* settings, uint32_t switchSettingCount,
                             uint32_t reservationID) override;
  void setFilters(const SettingEntry* settings, uint32_t filterSettingCount) override;
  void setReservableFilters(const SettingEntry* settings, uint32_t filterSettingCount,
                            uint32_t reservationID) override;
  void setGains(const SettingEntry* settings, uint32_t gainSettingCount) override;
  void setSettlingAfterIO(const SettlingEntry* settings, uint32_t settingCount) override;
  void setSettlingAfterLock(const SettlingEntry* settings, uint32_t settingCount) override;
  void setSettling(uint32_t settlingKind, double settlingTime) override;
  void isSettled(uint8_t which, bool* settled) override;
  void waitUntilSettled(uint8_t which, uint32_t timeout) override;
  void readSynthSelfCalResult(uint32_t synth, SynthSelfCalResult* result) override;
  void setEnable(SampleTarget target, uint8_t enable) override;
  void readPowerMeterValue(uint32_t powerMeterIndex, void* value) override;
  void checkStatus(const void* primitiveIDs, uint32_t primitiveIDCount, uint32_t checkMode,
                   void* statusesOut) override;
  void checkStatusWithContext(const void* primitiveIDs, uint32_t primitiveIDCount, int32_t checkMode,
                              void* statusesOut, uint32_t contextSize,
                              CheckStatusContext* contextOut) override;
  bool reserveSwitch(uint32_t switchID, uint8_t switchSelector) override;
  bool releaseSwitch(uint32_t switchID, uint8_t switchSelector) override;
  int32_t getLOControlViSession() override;

 private:

  uint32_t index_;
  std::shared_ptr<vrkhal::iInterfaceProxy_LOConfigV1> proxy_;
  std::unique_ptr<kxisl::IRQContext> irqContext_;
};

}  // namespace LOConfigV1
