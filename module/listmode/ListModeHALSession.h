// The module's list-mode session: configuration lists recorded by driver commit snooping,
// deployed into the list FIFO of the FPGA and played by the driver's list engine.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "families/listmode/ListModeHALInterface.h"
#include "module/fpga/Fifo.h"
#include "platform/driver/InterfaceProxies.h"

namespace listmodehal {

class ListModeHALSession : public ListModeHALInterface {
 public:
  using ListFifo = kxisl::Fifo<unsigned long>;

  // With list mode: reads the traits from the driver and prepares the FIFO. Throws when
  // either fails; the session then does not exist.
  ListModeHALSession(std::shared_ptr<vrkhal::iInterfaceProxy_listmode>&& proxy, std::unique_ptr<ListFifo> fifo);
  // A module whose FPGA has no list-mode FIFO: nothing is present.
  ListModeHALSession();
  ~ListModeHALSession() override;
  ListModeHALSession(const ListModeHALSession&) = delete;
  ListModeHALSession& operator=(const ListModeHALSession&) = delete;

  // Engine.
  void initiate() override;
  void abort() override;
  uint64_t readStepInProgress() override;
  uint64_t readIterationInProgress() override;
  bool readListIsDone() override;
  bool readIsFifoUnderflow() override;
  void readDeviceStatus(uint32_t* deviceStatusOut, uint64_t* firstDetailOut, uint64_t* secondDetailOut) override;

  // Compiler.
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
  using List = std::vector<uint64_t>;

  void verifyIsPresent() const;
  List& getListData(uint32_t ticket);
  void verifyTicketIsActive(uint32_t ticket) const;
  // Present, existing and snooped: the checks of the compile-time operations.
  void verifyCompiling(uint32_t ticket);
  uint32_t getNextUniqueTicket() const;

  uint64_t traitsWord_ = 0;
  uint32_t presentWord_ = 0;
  std::shared_ptr<vrkhal::iInterfaceProxy_listmode> proxy_;
  std::unique_ptr<ListFifo> fifo_;
  std::map<uint32_t, List> lists_;
  bool snooping_ = false;
  uint32_t snoopedTicket_ = 0;
  bool deployed_ = false;
  uint32_t deployedTicket_ = 0;
};

}  // namespace listmodehal
