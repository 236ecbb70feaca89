// The LO configuration family of a loaded HAL library, return-code style, and the null object
// a factory hands out for a module without daughtercard.
#pragma once

#include "families/loconfig/LOConfigHALInterface.h"
#include "system/binding/BindingTables.h"

namespace LOConfigV1 {

// Implements the interface declared in LOConfigHALInterface.h over a session that lives as long as
// the object. LOConfigHALNull below implements the same interface with no library behind it.
class LOConfigHALProxy final : public LOConfigHALInterface {
 public:
  // LOConfigV1_open(resourceName, context); throws what the open reports.
  LOConfigHALProxy(loconfighaldynlib::LOConfigHAL* table, const char* resourceName, void* context);
  // Closes the session through the binding table; the table itself is not deleted here.
  ~LOConfigHALProxy() override;
  // A copy would close the same session twice. Declaring the copy deleted also removes the
  // implicit move, so the proxy is neither copyable nor movable.
  LOConfigHALProxy(const LOConfigHALProxy&) = delete;
  LOConfigHALProxy& operator=(const LOConfigHALProxy&) = delete;

  void setSynthConfiguration(uint32_t synth, const LOSynthConfiguration* settings, const AuxParameter* auxParameters,
                             uint32_t auxParametersCount) override;
  // enable is a byte in the interface. The proxy turns it into a bool for the library, so any
  // nonzero value counts as true.
  void setSynthOutputEnable(uint32_t synth, uint8_t enable) override;
  void sendMessage(const int32_t* values, uint32_t valueCount, uint32_t messageKind) override;
  void setSwitches(const SettingEntry* settings, uint32_t count) override;
  void setReservableSwitches(const SettingEntry* settings, uint32_t count, uint32_t reservationID) override;
  void setFilters(const SettingEntry* settings, uint32_t count) override;
  void setReservableFilters(const SettingEntry* settings, uint32_t count, uint32_t reservationID) override;
  void setGains(const SettingEntry* settings, uint32_t count) override;
  void setSettlingAfterIO(const SettlingEntry* settings, uint32_t count) override;
  void setSettlingAfterLock(const SettlingEntry* settings, uint32_t count) override;
  void setSettling(uint32_t settlingKind, double settlingTime) override;
  // settled is written only by the library; the null object leaves it as it was.
  void isSettled(uint8_t which, bool* settled) override;
  void waitUntilSettled(uint8_t which, uint32_t timeout) override;
  void readSynthSelfCalResult(uint32_t synth, SynthSelfCalResult* result) override;
  // The library gets the address of a copy: what it might write there stays here.
  void setEnable(SampleTarget target, uint8_t enable) override;
  void readPowerMeterValue(uint32_t powerMeterIndex, void* value) override;
  void checkStatus(const void* primitiveIDs, uint32_t count, uint32_t checkMode, void* statusesOut) override;
  void checkStatusWithContext(const void* primitiveIDs, uint32_t count, int32_t checkMode, void* statusesOut,
                              uint32_t contextSize, CheckStatusContext* contextOut) override;
  // The three below return false or 0 when the library succeeds without writing its answer.
  bool reserveSwitch(uint32_t switchID, uint8_t switchSelector) override;
  bool releaseSwitch(uint32_t switchID, uint8_t switchSelector) override;
  int32_t getLOControlViSession() override;

 private:
  // Borrowed: it must outlive the proxy, because the destructor calls close through it.
  loconfighaldynlib::LOConfigHAL* bindingTable_;
  // Written by the open through its address.
  void* sessionHandle_ = nullptr;
};

// Every setting accepted and dropped; a switch is always reserved and released.
class LOConfigHALNull final : public LOConfigHALInterface {
 public:
  void setSynthConfiguration(uint32_t, const LOSynthConfiguration*, const AuxParameter*, uint32_t) override {}
  void setSynthOutputEnable(uint32_t, uint8_t) override {}
  void sendMessage(const int32_t*, uint32_t, uint32_t) override {}
  void setSwitches(const SettingEntry*, uint32_t) override {}
  void setReservableSwitches(const SettingEntry*, uint32_t, uint32_t) override {}
  void setFilters(const SettingEntry*, uint32_t) override {}
  void setReservableFilters(const SettingEntry*, uint32_t, uint32_t) override {}
  void setGains(const SettingEntry*, uint32_t) override {}
  void setSettlingAfterIO(const SettlingEntry*, uint32_t) override {}
  void setSettlingAfterLock(const SettlingEntry*, uint32_t) override {}
  void setSettling(uint32_t, double) override {}
  // Leaves *settled untouched, so callers that read it should set it first.
  void isSettled(uint8_t, bool*) override {}
  void waitUntilSettled(uint8_t, uint32_t) override {}
  void readSynthSelfCalResult(uint32_t, SynthSelfCalResult*) override {}
  void setEnable(SampleTarget, uint8_t) override {}
  void readPowerMeterValue(uint32_t, void*) override {}
  // statusesOut is left as the caller passed it.
  void checkStatus(const void*, uint32_t, uint32_t, void*) override {}
  void checkStatusWithContext(const void*, uint32_t, int32_t, void*, uint32_t, CheckStatusContext*) override {}
  // True whatever the switch, so a caller sees the same result for any ID, even when releasing one
  // that was never reserved.
  bool reserveSwitch(uint32_t, uint8_t) override { return true; }
  bool releaseSwitch(uint32_t, uint8_t) override { return true; }
  // 0 is also what the proxy returns when the library succeeds without writing a session, so
  // callers cannot tell the two apart by value.
  int32_t getLOControlViSession() override { return 0; }
};

}  // namespace LOConfigV1
