// The list-mode family of a loaded HAL library, return-code style. Reachable through both
// bases of the list-mode interface; the compiler half's calls land on the same forwards.
#pragma once

#include <cstdint>

#include "families/listmode/ListModeHALInterface.h"
#include "system/binding/BindingTables.h"

namespace listmodehal {

class ListModeHALProxy final : public ListModeHALInterface {
 public:
  // listmode_open(resourceName, context); throws what the open reports.
  ListModeHALProxy(listmodehaldynlib::ListModeHALInterface* table, const char* resourceName, void* context);
  ~ListModeHALProxy() override;
  ListModeHALProxy(const ListModeHALProxy&) = delete;
  ListModeHALProxy& operator=(const ListModeHALProxy&) = delete;

  void initiate() override;
  void abort() override;
  uint64_t readStepInProgress() override;
  uint64_t readIterationInProgress() override;
  bool readListIsDone() override;
  bool readIsFifoUnderflow() override;
  void readDeviceStatus(uint32_t* deviceStatusOut, uint64_t* firstDetailOut,
                        uint64_t* secondDetailOut) override;

  // Both ask listmode_getTraits afresh on every call.
  bool isPresent() override;
  uint64_t getTraitsWord() override;
  void deployListSettings(const ListModeSettings* listSettings) override;
  void commit() override;
  uint32_t createConfigurationList() override;
  void startCommitSnooping(uint32_t ticket) override;
  void generateListEvent(uint32_t ticket, uint8_t eventID) override;
  void waitForListTrigger(uint32_t ticket, uint8_t triggerID) override;
  void readyForListTrigger(uint32_t ticket, uint8_t triggerID) override;
  void setListStepUnderCompile(uint32_t ticket, uint64_t step) override;
  void stopCommitSnooping(uint32_t ticket) override;
  void deployList(uint32_t ticket) override;
  void deleteConfigurationList(uint32_t ticket) override;
  void debugGetConfigurationList(uint32_t ticket, uint64_t* words, uint64_t* wordCount) override;
  void debugSetConfigurationList(uint32_t ticket, const uint64_t* words, uint64_t wordCount) override;
  void deployCompositeListModeScheme(const int32_t* scheme) override;
  void sendMessage(uint32_t ticket, uint32_t message) override;
  void sendExternalDeviceListCompileControlMessage(int32_t controlMessage) override;

 private:
  listmodehaldynlib::ListModeHALInterface* bindingTable_;
  void* sessionHandle_ = nullptr;
};

}  // namespace listmodehal
