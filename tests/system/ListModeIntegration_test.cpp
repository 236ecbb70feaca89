// List mode and routing across both modules over the real LO/IF module HAL on the simulated
// driver and the routing-control stand-in, with the baseband stand-in: the order of the two
// modules read from the baseband's journal, the driver's log and the routing library's log.
#include <dlfcn.h>

#include <string>
#include <vector>

#include "device.h"
#include "listmode.h"
#include "module/device/DeviceTestSupport.h"
#include "routinghal.h"
#include "standins/kxfpga/KxFpgaControl.h"
#include "standins/modulehal/ModuleHalControl.h"
#include "standins/roco/RoCoControl.h"
#include "system/SystemOverModule.h"

namespace {

using Lines = std::vector<std::string>;
constexpr uint8_t kListModeInterface = 0x52;

class ListModeOverModule : public systest::SystemOverModule {
 protected:
  void SetUp() override {
    kxrocosim::reset();
    ASSERT_NO_FATAL_FAILURE(SystemOverModule::SetUp());
    rfPlatform_->setModuleRevision(2, 1);
    kxfpgasim::addFifo("list mode.acq.fifo 0");
    ASSERT_EQ(fn<decltype(&device_open)>("device_open")(systemDescriptor().c_str(), "ai/0", &systemDevice_), 0);
    ASSERT_EQ(fn<decltype(&listmode_open)>("listmode_open")(systemDescriptor().c_str(), nullptr, &list_), 0);
    kxerr_Status status{};
    fn<decltype(&routinghal_open)>("routinghal_open")(systemDescriptor().c_str(), nullptr, &routing_, &status);
    ASSERT_EQ(status.code, 0);
    baseband_->clearJournal();
    sim_.clearCalls();
    kxrocosim::clearLog();
  }
  void TearDown() override {
    if (list_ != nullptr) fn<decltype(&listmode_close)>("listmode_close")(list_);
    if (routing_ != nullptr) fn<decltype(&routinghal_close)>("routinghal_close")(routing_);
    SystemOverModule::TearDown();
  }
  // The baseband's calls of a family, names only.
  Lines basebandCalls(const std::string& prefix) {
    Lines lines;
    for (uint32_t i = 0; i < baseband_->callCount(); ++i) {
      kxmodsim_Call c{};
      if (baseband_->call(i, &c) == 0 && std::string(c.function).rfind(prefix, 0) == 0) lines.push_back(c.function);
    }
    return lines;
  }
  // The LO/IF module's list-mode driver methods, in order.
  std::vector<int> listModeMethods() const {
    std::vector<int> methods;
    for (const auto& c : sim_.calls()) {
      if (c.interfaceId == kListModeInterface) methods.push_back(c.method);
    }
    return methods;
  }

  void* list_ = nullptr;
  void* routing_ = nullptr;
};

// Scheme 1 recorded on both modules: the route from the baseband's list event to the LO/IF
// module's step trigger is staged on the LO/IF module and applied after the baseband's routes;
// the LO/IF engine starts first and stops last.
TEST_F(ListModeOverModule, RecordsAndPlaysOnBothModules) {
  uint32_t ticket = 0;
  ASSERT_NO_FATAL_FAILURE(systest::startSchemeOneList(system_, list_, &ticket));
  auto message = fn<decltype(&listmode_sendMessage)>("listmode_sendMessage");
  ASSERT_EQ(message(list_, ticket, 0), 0);
  EXPECT_TRUE(kxrocosim::callLog().empty());  // staged only

  auto apply = fn<decltype(&routinghal_sendMessage)>("routinghal_sendMessage");
  kxerr_Status status{};
  baseband_->program("routinghal_sendMessage", -52031, 0, 1, nullptr, nullptr);
  apply(routing_, 2, &status);
  EXPECT_EQ(status.code, -52031);
  EXPECT_TRUE(kxrocosim::callLog().empty());
  status = kxerr_Status{};
  apply(routing_, 2, &status);
  ASSERT_EQ(status.code, 0);
  bool stepTriggerRouted = false;
  for (const auto& line : kxrocosim::callLog()) {
    stepTriggerRouted |= line.rfind("calculateRoute", 0) == 0 &&
                         line.find("/KX1/ai/0/ConfigurationListStepTrigger") != std::string::npos;
  }
  EXPECT_TRUE(stepTriggerRouted);

  ASSERT_EQ(message(list_, ticket, 1), 0);
  ASSERT_EQ(fn<decltype(&listmode_commit)>("listmode_commit")(list_), 0);
  ASSERT_EQ(message(list_, ticket, 2), 0);
  ASSERT_EQ(fn<decltype(&listmode_stopCommitSnooping)>("listmode_stopCommitSnooping")(list_, ticket), 0);
  ASSERT_EQ(fn<decltype(&listmode_deployList)>("listmode_deployList")(list_, ticket), 0);
  EXPECT_EQ(basebandCalls("listmode_"),
            (Lines{"listmode_createConfigurationList", "listmode_startCommitSnooping", "listmode_readyForListTrigger",
                   "listmode_generateListEvent", "listmode_commit", "listmode_waitForListTrigger",
                   "listmode_stopCommitSnooping", "listmode_deployList"}));
  // Without an external LO the scheme's messages leave the LO/IF module alone: it records
  // its commit (start, commit, stop, count, read).
  EXPECT_EQ(listModeMethods(), (std::vector<int>{5, 4, 7, 8, 9}));

  // The LO/IF engine starts first: a baseband refusal finds it running...
  baseband_->program("listmode_initiate", -9, 0, 1, nullptr, nullptr);
  EXPECT_EQ(fn<decltype(&listmode_initiate)>("listmode_initiate")(list_), -9);
  EXPECT_EQ(listMode_->initiateCount(), 1u);
  // ...and stops last: a baseband refusal leaves it running.
  baseband_->program("listmode_abort", -9, 0, 1, nullptr, nullptr);
  EXPECT_EQ(fn<decltype(&listmode_abort)>("listmode_abort")(list_), -9);
  EXPECT_TRUE(listMode_->running());
  EXPECT_EQ(fn<decltype(&listmode_abort)>("listmode_abort")(list_), 0);
  EXPECT_FALSE(listMode_->running());

  // The debug list: the baseband's words, two separators, the LO/IF module's one commit word, two separators.
  auto debugGet = fn<decltype(&listmode_debugGetConfigurationList)>("listmode_debugGetConfigurationList");
  uint64_t count = 0;
  ASSERT_EQ(debugGet(list_, ticket, nullptr, &count), 0);
  std::vector<uint64_t> words(count);
  ASSERT_EQ(debugGet(list_, ticket, words.data(), &count), 0);
  ASSERT_GE(count, 5u);
  EXPECT_EQ(std::vector<uint64_t>(words.end() - 2, words.end()), std::vector<uint64_t>(2, ~0ull));
  EXPECT_EQ(std::vector<uint64_t>(words.end() - 5, words.end() - 3), std::vector<uint64_t>(2, ~0ull));
}

}  // namespace
