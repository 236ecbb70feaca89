// List mode of one module, as the exported listmode_ family sees it: the engine half plays
// a deployed list, the compiler half records lists. Every implementation (the module
// session, the system HAL's composite, proxy and null object) keeps both slot orders.
// Operations report failure by throwing kxerr::Exception.
#pragma once

#include <cstddef>
#include <cstdint>

#include "listmode.h"

namespace listmodehal {

using ListModeTraits = ::ListModeTraits;
using ListModeSettings = ::ListModeSettings;
static_assert(sizeof(ListModeTraits) == 16 && offsetof(ListModeTraits, isPresent) == 8, "caller's traits record");
static_assert(sizeof(ListModeSettings) == 16 && offsetof(ListModeSettings, second) == 8, "list settings record");

class ListEngineHALInterface {
 public:
  virtual ~ListEngineHALInterface() = default;

  virtual void initiate() = 0;
  virtual void abort() = 0;
  virtual uint64_t readStepInProgress() = 0;
  virtual uint64_t readIterationInProgress() = 0;
  virtual bool readListIsDone() = 0;
  virtual bool readIsFifoUnderflow() = 0;
  virtual void readDeviceStatus(uint32_t* deviceStatusOut, uint64_t* firstDetailOut, uint64_t* secondDetailOut) = 0;
};

class ListCompilerHALInterface {
 public:
  virtual ~ListCompilerHALInterface() = default;

  virtual bool isPresent() = 0;
  virtual uint64_t getTraitsWord() = 0;
  virtual uint32_t createConfigurationList() = 0;
  virtual void startCommitSnooping(uint32_t ticket) = 0;
  virtual void generateListEvent(uint32_t ticket, uint8_t eventID) = 0;
  virtual void waitForListTrigger(uint32_t ticket, uint8_t triggerID) = 0;
  virtual void readyForListTrigger(uint32_t ticket, uint8_t triggerID) = 0;
  virtual void setListStepUnderCompile(uint32_t ticket, uint64_t step) = 0;
  virtual void stopCommitSnooping(uint32_t ticket) = 0;
  virtual void deployList(uint32_t ticket) = 0;
  virtual void commit() = 0;
  virtual void deployListSettings(const ListModeSettings* listSettings) = 0;
  virtual void deleteConfigurationList(uint32_t ticket) = 0;
  virtual void debugGetConfigurationList(uint32_t ticket, uint64_t* words, uint64_t* wordCount) = 0;
  virtual void debugSetConfigurationList(uint32_t ticket, const uint64_t* words, uint64_t wordCount) = 0;
  virtual void deployCompositeListModeScheme(const int32_t* scheme) = 0;
  virtual void sendMessage(uint32_t ticket, uint32_t message) = 0;
  virtual void sendExternalDeviceListCompileControlMessage(int32_t controlMessage) = 0;
};

// Both halves. The compiler operations are declared again so that the object's own table
// continues the engine slots with them, in this order.
class ListModeHALInterface : public ListEngineHALInterface, public ListCompilerHALInterface {
 public:
  ~ListModeHALInterface() override = default;

  bool isPresent() override = 0;
  uint64_t getTraitsWord() override = 0;
  void deployListSettings(const ListModeSettings* listSettings) override = 0;
  void commit() override = 0;
  uint32_t createConfigurationList() override = 0;
  void startCommitSnooping(uint32_t ticket) override = 0;
  void generateListEvent(uint32_t ticket, uint8_t eventID) override = 0;
  void waitForListTrigger(uint32_t ticket, uint8_t triggerID) override = 0;
  void readyForListTrigger(uint32_t ticket, uint8_t triggerID) override = 0;
  void setListStepUnderCompile(uint32_t ticket, uint64_t step) override = 0;
  void stopCommitSnooping(uint32_t ticket) override = 0;
  void deployList(uint32_t ticket) override = 0;
  void deleteConfigurationList(uint32_t ticket) override = 0;
  void debugGetConfigurationList(uint32_t ticket, uint64_t* words, uint64_t* wordCount) override = 0;
  void debugSetConfigurationList(uint32_t ticket, const uint64_t* words, uint64_t wordCount) override = 0;
  void deployCompositeListModeScheme(const int32_t* scheme) override = 0;
  void sendMessage(uint32_t ticket, uint32_t message) override = 0;
  void sendExternalDeviceListCompileControlMessage(int32_t controlMessage) override = 0;
};

}  // namespace listmodehal
