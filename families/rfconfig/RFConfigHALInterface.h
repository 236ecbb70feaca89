// The RF configuration of one subsystem instance, as the exported RFConfigV1_ family sees it.
// Every implementation (module sessions, the system HAL's sessions, proxies and null
// objects) keeps this slot order. Operations report failure by throwing kxerr::Exception.
#pragma once

#include <cstdint>

#include "RFConfigV1.h"
#include "kxhal_config_records.h"

namespace RFConfigV1 {

// Every slot is pure, so unlike the LO interface there is no fallback for setReservableSwitches;
// each implementation supplies all of them.
class RFConfigHALInterface {
 public:
  virtual ~RFConfigHALInterface() = default;

  virtual void sendMessage(const int32_t* values, uint32_t valueCount, uint32_t messageKind) = 0;
  virtual void setSwitches(const SettingEntry* settings, uint32_t switchSettingCount) = 0;
  // Each implementation must handle reservationID itself; nothing here forwards to setSwitches.
  virtual void setReservableSwitches(const SettingEntry* settings, uint32_t switchSettingCount,
                                     uint32_t reservationID) = 0;
  virtual void setFilters(const SettingEntry* settings, uint32_t filterSettingCount) = 0;
  virtual void setGains(const SettingEntry* settings, uint32_t gainSettingCount) = 0;
  // setting points at one entry, not an array. The mixer enables come as an untyped buffer with
  // its own size, and the aux parameters as an array with a count.
  virtual void setMixerConfiguration(const SettingEntry* setting, const void* mixerEnableArray,
                                     uint32_t mixerEnableArraySize, const AuxParameter* parameters,
                                     uint32_t parameterCount) = 0;
  virtual void setCommonModeDACs(const SettingEntry* settings, uint32_t settingCount) = 0;
  virtual void setCommonModeAuxSetting(const CommonModeAuxSetting* settings, uint32_t settingCount) = 0;
  virtual void setCalSynthConfiguration(const CalSynthConfiguration* settings,
                                        const AuxParameter* auxParameters, uint32_t auxParametersCount) = 0;
  virtual void setSettlingAfterIO(const SettlingEntry* settings, uint32_t settingCount) = 0;
  virtual void setSettlingAfterLock(const SettlingEntry* settings, uint32_t settingCount) = 0;
  // settled is written through the pointer that the export passes on unchecked.
  virtual void isSettled(uint8_t which, bool* settled) = 0;
  virtual void waitUntilSettled(uint8_t which, uint32_t timeout) = 0;
  virtual void checkStatus(const void* primitiveIDs, uint32_t primitiveIDCount, uint32_t checkMode,
                           void* statusesOut) = 0;
  // checkMode is signed here but unsigned in checkStatus.
  virtual void checkStatusWithContext(const void* primitiveIDs, uint32_t primitiveIDCount, int32_t checkMode,
                                      void* statusesOut, uint32_t contextSize,
                                      CheckStatusContext* contextOut) = 0;
  // Takes one record with no count.
  virtual void setPowerProtectionConfiguration(const PowerProtectionConfiguration* settings) = 0;
  virtual void readPowerMeterValue(uint32_t powerMeterIndex, void* value) = 0;
  // target is taken by pointer, unlike LOConfigV1's setEnable, which takes SampleTarget by value.
  // sampleBuffer is untyped and travels with sampleCount.
  virtual void getSamples(uint32_t sampleSource, const SampleTarget* target, void* sampleBuffer,
                          uint32_t sampleCount) = 0;
};

}  // namespace RFConfigV1
