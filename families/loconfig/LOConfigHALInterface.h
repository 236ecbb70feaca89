// The configuration of one LO, as the exported LOConfigV1_ family sees it. Every
// implementation keeps this slot order. Operations report failure by throwing
// kxerr::Exception.
#pragma once

#include <cstdint>

#include "LOConfigV1.h"
#include "kxhal_config_records.h"

namespace LOConfigV1 {

// Each LOConfigV1_ wrapper forwards to exactly one of these operations. Only setReservableSwitches
// has a body; every implementation must supply the rest.
class LOConfigHALInterface {
 public:
  virtual ~LOConfigHALInterface() = default;

  virtual void setSynthConfiguration(uint32_t synth, const LOSynthConfiguration* settings,
                                     const AuxParameter* auxParameters, uint32_t auxParametersCount) = 0;
  // enable arrives as exactly 1 or 0, narrowed from the caller's bool by the export.
  virtual void setSynthOutputEnable(uint32_t synth, uint8_t enable) = 0;
  virtual void sendMessage(const int32_t* values, uint32_t valueCount, uint32_t messageKind) = 0;
  virtual void setSwitches(const SettingEntry* settings, uint32_t switchSettingCount) = 0;
  // Implementations without reservable switches set them plainly.
  virtual void setReservableSwitches(const SettingEntry* settings, uint32_t switchSettingCount,
                                     uint32_t /*reservationID*/) {
    // reservationID is dropped on this path, so a reservation takes effect only in an override.
    // setReservableFilters has no such fallback.
    setSwitches(settings, switchSettingCount);
  }
  virtual void setFilters(const SettingEntry* settings, uint32_t filterSettingCount) = 0;
  virtual void setReservableFilters(const SettingEntry* settings, uint32_t filterSettingCount,
                                    uint32_t reservationID) = 0;
  virtual void setGains(const SettingEntry* settings, uint32_t gainSettingCount) = 0;
  virtual void setSettlingAfterIO(const SettlingEntry* settings, uint32_t settingCount) = 0;
  virtual void setSettlingAfterLock(const SettlingEntry* settings, uint32_t settingCount) = 0;
  virtual void setSettling(uint32_t settlingKind, double settlingTime) = 0;
  // The answer is written through settled, which arrives exactly as the caller passed it, NULL
  // included.
  virtual void isSettled(uint8_t which, bool* settled) = 0;
  virtual void waitUntilSettled(uint8_t which, uint32_t timeout) = 0;
  virtual void readSynthSelfCalResult(uint32_t synth, SynthSelfCalResult* result) = 0;
  // target is taken by value. The export copies it out of the caller's pointer after a NULL check.
  virtual void setEnable(SampleTarget target, uint8_t enable) = 0;
  virtual void readPowerMeterValue(uint32_t powerMeterIndex, void* value) = 0;
  virtual void checkStatus(const void* primitiveIDs, uint32_t primitiveIDCount, uint32_t checkMode,
                           void* statusesOut) = 0;
  // checkMode is signed here but unsigned in checkStatus.
  virtual void checkStatusWithContext(const void* primitiveIDs, uint32_t primitiveIDCount, int32_t checkMode,
                                      void* statusesOut, uint32_t contextSize,
                                      CheckStatusContext* contextOut) = 0;
  // The answer is returned, not written. The export stores it in the caller's bool after first
  // presetting false.
  virtual bool reserveSwitch(uint32_t switchID, uint8_t switchSelector) = 0;
  virtual bool releaseSwitch(uint32_t switchID, uint8_t switchSelector) = 0;
  // The plain int32 returned here is what the export writes to the caller's viSession.
  virtual int32_t getLOControlViSession() = 0;
};

}  // namespace LOConfigV1
