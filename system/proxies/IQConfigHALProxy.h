// The baseband module's IQ front end (IQConfigV1_ of the baseband library): its interface, the
// proxy over the bound functions and the null object for a factory without daughtercard. The
// proxy raises the library's codes bare: no site record, no detail.
#pragma once

#include <cstdint>

#include "system/binding/BindingTables.h"

namespace IQConfigV1 {

using CommonModeSetting = IQConfigV1_CommonModeSetting;

// Implemented here by IQConfigHALProxy, which forwards each call to the bound library, and by
// IQConfigHALNull, which does nothing. Every method returns void, so a caller holding this
// interface cannot tell from a return which of the two it has.
class IQConfigHALInterface {
 public:
  // Virtual so that deleting a proxy through this interface runs ~IQConfigHALProxy and closes its
  // session.
  virtual ~IQConfigHALInterface() = default;
  // The proxy hands targets and targetCount to the library unchecked, so keeping them consistent
  // falls to the caller.
  virtual void sendMessage(const uint32_t* targets, uint32_t targetCount, uint32_t message) = 0;
  virtual void setSwitches(const SettingEntry* settings, uint32_t settingCount) = 0;
  virtual void setGains(const SettingEntry* settings, uint32_t settingCount) = 0;
  virtual void setCommonMode(const CommonModeSetting* settings, uint32_t settingCount) = 0;
  virtual void setCommonModeIQ(uint64_t first, uint32_t second) = 0;
  virtual void setSignalingMode(uint64_t first, uint32_t second) = 0;
  virtual void setSynthConfiguration(uint64_t first, uint64_t second, uint32_t third) = 0;
  virtual void setNumSamples(uint64_t first, uint32_t second) = 0;
  virtual void setSettlingAfterIO(const SettlingEntry* settings, uint32_t settingCount) = 0;
  virtual void setSettlingAfterLock(const SettlingEntry* settings, uint32_t settingCount) = 0;
  virtual void setSettlingAfterIODelta(uint64_t first, uint64_t second, uint64_t third, uint32_t fourth,
                                       uint8_t fifth, uint8_t sixth, uint8_t seventh) = 0;
  virtual void getADCSamples(uint64_t first, uint64_t second, uint32_t third) = 0;
  // Only the proxy can write through settled, and only if the library does. IQConfigHALNull leaves
  // *settled as it was, so callers should set it before the call.
  virtual void isSettled(uint8_t selector, bool* settled) = 0;
  virtual void waitUntilSettled(uint8_t selector, uint32_t timeout) = 0;
  virtual void checkStatus(uint64_t first, uint32_t second, uint32_t third, uint64_t fourth) = 0;
};

// Holds one library session for its whole lifetime: opened in the constructor, closed in the
// destructor.
class IQConfigHALProxy final : public IQConfigHALInterface {
 public:
  // IQConfigV1_open(resourceName, context); throws the open's code.
  IQConfigHALProxy(IQConfighaldynlib::IQConfigHAL* table, const char* resourceName, void* context);
  ~IQConfigHALProxy() override;
  // Copying is deleted because two copies would close the same sessionHandle_. The deleted copy
  // also suppresses the implicit move, so a proxy cannot be moved either.
  IQConfigHALProxy(const IQConfigHALProxy&) = delete;
  IQConfigHALProxy& operator=(const IQConfigHALProxy&) = delete;

  void sendMessage(const uint32_t* targets, uint32_t targetCount, uint32_t message) override;
  void setSwitches(const SettingEntry* settings, uint32_t settingCount) override;
  void setGains(const SettingEntry* settings, uint32_t settingCount) override;
  void setCommonMode(const CommonModeSetting* settings, uint32_t settingCount) override;
  void setCommonModeIQ(uint64_t first, uint32_t second) override;
  void setSignalingMode(uint64_t first, uint32_t second) override;
  void setSynthConfiguration(uint64_t first, uint64_t second, uint32_t third) override;
  void setNumSamples(uint64_t first, uint32_t second) override;
  void setSettlingAfterIO(const SettlingEntry* settings, uint32_t settingCount) override;
  void setSettlingAfterLock(const SettlingEntry* settings, uint32_t settingCount) override;
  void setSettlingAfterIODelta(uint64_t first, uint64_t second, uint64_t third, uint32_t fourth, uint8_t fifth,
                               uint8_t sixth, uint8_t seventh) override;
  void getADCSamples(uint64_t first, uint64_t second, uint32_t third) override;
  void isSettled(uint8_t selector, bool* settled) override;
  void waitUntilSettled(uint8_t selector, uint32_t timeout) override;
  void checkStatus(uint64_t first, uint32_t second, uint32_t third, uint64_t fourth) override;

 private:
  // Not owned: the proxy never deletes it, but the destructor calls through it, so the table must
  // outlive the proxy.
  IQConfighaldynlib::IQConfigHAL* bindingTable_;
  // Filled by the open through its address; it stays nullptr only if the open does not write it.
  void* sessionHandle_ = nullptr;
};

// Every operation returns at once without touching its pointer arguments, so waitUntilSettled
// never waits and getADCSamples delivers nothing.
class IQConfigHALNull final : public IQConfigHALInterface {
 public:
  void sendMessage(const uint32_t*, uint32_t, uint32_t) override {}
  void setSwitches(const SettingEntry*, uint32_t) override {}
  void setGains(const SettingEntry*, uint32_t) override {}
  void setCommonMode(const CommonModeSetting*, uint32_t) override {}
  void setCommonModeIQ(uint64_t, uint32_t) override {}
  void setSignalingMode(uint64_t, uint32_t) override {}
  void setSynthConfiguration(uint64_t, uint64_t, uint32_t) override {}
  void setNumSamples(uint64_t, uint32_t) override {}
  void setSettlingAfterIO(const SettlingEntry*, uint32_t) override {}
  void setSettlingAfterLock(const SettlingEntry*, uint32_t) override {}
  void setSettlingAfterIODelta(uint64_t, uint64_t, uint64_t, uint32_t, uint8_t, uint8_t, uint8_t) override {}
  void getADCSamples(uint64_t, uint64_t, uint32_t) override {}
  void isSettled(uint8_t, bool*) override {}
  void waitUntilSettled(uint8_t, uint32_t) override {}
  void checkStatus(uint64_t, uint32_t, uint32_t, uint64_t) override {}
};

}  // namespace IQConfigV1
