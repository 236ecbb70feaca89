// The module's RF configuration session: one subsystem instance (0 acquisition, 1
// generation) over the RF configuration interface of the module's driver proxy.
#pragma once

#include <cstdint>
#include <memory>

#include "module/fpga/IRQContext.h"
#include "families/rfconfig/RFConfigHALInterface.h"
#include "platform/driver/InterfaceProxies.h"

namespace RFConfigV1 {

// The calibration synthesizer's record as the driver takes it: the caller's fields narrowed.
struct CalSynthDriverConfiguration {
  // Layout fixed by the static_asserts in the session source; group sits at offset 0.
  uint16_t group;
  uint8_t id;
  // Never assigned by setCalSynthConfiguration; it stays 0 from value-initialization.
  uint8_t zero;
  uint8_t p1;
  // Explicit padding keeps p2 on an even offset, 6; padding2 does the same for p9 at 20.
  uint8_t padding1;
  uint16_t p2;
  uint16_t p3;
  uint16_t p4;
  uint16_t p5;
  uint16_t p6;
  uint16_t p7;
  uint8_t p8;
  uint8_t padding2;
  uint16_t p9;
  // Copied from the caller without a range check, unlike p11 and the other numbered fields.
  uint8_t p10;
  uint8_t p11;
};

// Holds one opened instance: every method goes through proxy_, and those that address an instance
// pass index_.
class RFConfigBaseProxyWrapper : public RFConfigHALInterface {
 public:
  // Opens the instance in the driver; a failure throws, and what was handed over is released.
  RFConfigBaseProxyWrapper(uint32_t index, std::shared_ptr<vrkhal::iInterfaceProxy_RFConfigV1> proxy,
                           std::unique_ptr<kxisl::IRQContext> irqContext);
  // Releases the interrupt context before the proxy; nothing goes to the driver.
  ~RFConfigBaseProxyWrapper() override = default;
  // Copying is deleted, so an opened instance and its interrupt context belong to just one wrapper
  // object.
  RFConfigBaseProxyWrapper(const RFConfigBaseProxyWrapper&) = delete;
  RFConfigBaseProxyWrapper& operator=(const RFConfigBaseProxyWrapper&) = delete;

  void sendMessage(const int32_t* values, uint32_t valueCount, uint32_t messageKind) override;
  void setSwitches(const SettingEntry* settings, uint32_t switchSettingCount) override;
  void setReservableSwitches(const SettingEntry* settings, uint32_t switchSettingCount,
                             uint32_t reservationID) override;
  void setFilters(const SettingEntry* settings, uint32_t filterSettingCount) override;
  void setGains(const SettingEntry* settings, uint32_t gainSettingCount) override;
  void setMixerConfiguration(const SettingEntry* setting, const void* mixerEnableArray,
                             uint32_t mixerEnableArraySize, const AuxParameter* parameters,
                             uint32_t parameterCount) override;
  void setCommonModeDACs(const SettingEntry* settings, uint32_t settingCount) override;
  void setCommonModeAuxSetting(const CommonModeAuxSetting* settings, uint32_t settingCount) override;
  void setCalSynthConfiguration(const CalSynthConfiguration* settings, const AuxParameter* auxParameters,
                                uint32_t auxParametersCount) override;
  void setSettlingAfterIO(const SettlingEntry* settings, uint32_t settingCount) override;
  void setSettlingAfterLock(const SettlingEntry* settings, uint32_t settingCount) override;
  void isSettled(uint8_t which, bool* settled) override;
  void waitUntilSettled(uint8_t which, uint32_t timeout) override;
  void checkStatus(const void* primitiveIDs, uint32_t primitiveIDCount, uint32_t checkMode,
                   void* statusesOut) override;
  void checkStatusWithContext(const void* primitiveIDs, uint32_t primitiveIDCount, int32_t checkMode,
                              void* statusesOut, uint32_t contextSize,
                              CheckStatusContext* contextOut) override;
  void setPowerProtectionConfiguration(const PowerProtectionConfiguration* settings) override;
  void readPowerMeterValue(uint32_t powerMeterIndex, void* value) override;
  void getSamples(uint32_t sampleSource, const SampleTarget* target, void* sampleBuffer,
                  uint32_t sampleCount) override;

 private:

  // Instance number given to the driver's open and to the index-taking calls; the switch, filter,
  // gain, mixer, common-mode and calibration-synthesizer calls do not send it.
  uint32_t index_;
  // Shared with whoever created the wrapper; every driver call goes through it.
  std::shared_ptr<vrkhal::iInterfaceProxy_RFConfigV1> proxy_;
  // Owned here and lent as a raw pointer to the settling wait helper.
  std::unique_ptr<kxisl::IRQContext> irqContext_;
};

}  // namespace RFConfigV1
