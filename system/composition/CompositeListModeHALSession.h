// List mode across both modules: each module records the register commits of its own list,
// and the two list engines step together through trigger routes between the modules. Most
// calls fan out to the members; the composite keeps the snooped ticket and the list-mode
// scheme, whose messages it turns into member triggers and routes, and forwards the external
// LO's list-compile control to the device's policy.
#pragma once

#include <cstdint>
#include <vector>

#include "families/listmode/ListModeHALInterface.h"

namespace routinghal { class RoutingHALInterface; }
namespace kxWAVOi { class t18ProxyPolicy; }

namespace listmodehal {

class CompositeListModeHALSession : public ListModeHALInterface {
 public:
  // Members in order baseband, LO/IF; none of them, nor the policy (null without an
  // external LO), is owned. Calls nothing. The scheme messages address the first two of each.
  CompositeListModeHALSession(std::vector<ListModeHALInterface*> listModeMembers,
                              std::vector<routinghal::RoutingHALInterface*> routingMembers,
                              kxWAVOi::t18ProxyPolicy* policy);
  ~CompositeListModeHALSession() override;

  void initiate() override;
  void abort() override;
  uint64_t readStepInProgress() override;
  uint64_t readIterationInProgress() override;
  bool readListIsDone() override;
  bool readIsFifoUnderflow() override;
  void readDeviceStatus(uint32_t* deviceStatusOut, uint64_t* firstDetailOut, uint64_t* secondDetailOut) override;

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

  // For tests and diagnostics.
  bool externalLoListActive() const { return externalLoList_; }
  bool snooping() const { return snooping_; }

 private:
  // Every list-mode member in array order; the first failure ends the round.
  template <class Call>
  void forEachMember(Call&& call);
  void routesOfScheme1();
  void routesOfScheme2();
  void throwIfTicketIsNotSnooped(uint32_t ticket) const;

  std::vector<ListModeHALInterface*> listModeMembers_;
  std::vector<routinghal::RoutingHALInterface*> routingMembers_;
  kxWAVOi::t18ProxyPolicy* policy_;
  bool externalLoList_ = false;
  bool hasScheme_ = false;
  int32_t scheme_ = 0;
  bool snooping_ = false;
  uint32_t snoopedTicket_ = 0;
};

}  // namespace listmodehal
