// The list mode of a factory that loads nothing: present, every operation accepted, a list
// that is always done.
#pragma once

#include <cstdint>

#include "families/listmode/ListModeHALInterface.h"

namespace listmodehal {

// Each void operation is empty and each reader returns a constant. A list initiated here therefore
// reads at once as step 0, iteration 0, done and without underflow.
class ListModeHALNull final : public ListModeHALInterface {
 public:
  void initiate() override {}
  void abort() override {}
  uint64_t readStepInProgress() override { return 0; }
  uint64_t readIterationInProgress() override { return 0; }
  bool readListIsDone() override { return true; }
  bool readIsFifoUnderflow() override { return false; }
  // None of the three out pointers is written, so callers see whatever they held before.
  void readDeviceStatus(uint32_t*, uint64_t*, uint64_t*) override {}

  bool isPresent() override { return true; }
  // A constant with the low 32 bits set and the high 32 clear. The proxy instead returns whatever
  // the library puts in traitsWord, which is 0 if it writes nothing.
  uint64_t getTraitsWord() override { return 0x00000000FFFFFFFFull; }
  void deployListSettings(const ListModeSettings*) override {}
  void commit() override {}
  // Returns the same 0 on every call; the null object's ticket-taking calls ignore it anyway.
  uint32_t createConfigurationList() override { return 0; }
  void startCommitSnooping(uint32_t) override {}
  void generateListEvent(uint32_t, uint8_t) override {}
  void waitForListTrigger(uint32_t, uint8_t) override {}
  void readyForListTrigger(uint32_t, uint8_t) override {}
  void setListStepUnderCompile(uint32_t, uint64_t) override {}
  void stopCommitSnooping(uint32_t) override {}
  void deployList(uint32_t) override {}
  void deleteConfigurationList(uint32_t) override {}
  void debugGetConfigurationList(uint32_t, uint64_t*, uint64_t*) override {}
  void debugSetConfigurationList(uint32_t, const uint64_t*, uint64_t) override {}
  void deployCompositeListModeScheme(const int32_t*) override {}
  void sendMessage(uint32_t, uint32_t) override {}
  void sendExternalDeviceListCompileControlMessage(int32_t) override {}
};

}  // namespace listmodehal
