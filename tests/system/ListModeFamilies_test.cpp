// The list-mode and routing families of the system HAL through their exports, over both
// module stand-ins: one composite per open, lists recorded and played on both modules, the
// routes between them staged by the list and applied by the routing family.
#include <string>
#include <vector>

#include "listmode.h"
#include "routinghal.h"
#include "system/SystemFamilyExports.h"

namespace {

using Lines = std::vector<std::string>;
constexpr int32_t kInvalid = -52005;
constexpr int32_t kSoftwareFault = -1074097800;

// A module's calls of one family as "function arg..." (numbers and texts after the handle;
// pointers left out).
Lines familyCalls(kxmodsim::Control& module, const std::string& prefix) {
  Lines lines;
  const uint32_t n = module.callCount();
  for (uint32_t i = 0; i < n; ++i) {
    kxmodsim_Call c{};
    if (module.call(i, &c) != 0 || std::string(c.function).rfind(prefix, 0) != 0) continue;
    std::string line = c.function;
    for (uint32_t a = 1; a < c.argCount; ++a) {
      if (c.args[a].kind == kKxmodsimText) line += std::string(" ") + c.args[a].text;
      if (c.args[a].kind == kKxmodsimUnsigned || c.args[a].kind == kKxmodsimSigned) {
        line += " " + std::to_string(c.args[a].value);
      }
    }
    lines.push_back(line);
  }
  return lines;
}

class ListModeFamilies : public systest::FamilySystem {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FamilySystem::SetUp());
    resource_ = descriptor("u1");
    ASSERT_EQ(fn<decltype(&listmode_open)>("listmode_open")(resource_.c_str(), nullptr, &list_), 0);
    kxerr_Status status{};
    fn<decltype(&routinghal_open)>("routinghal_open")(resource_.c_str(), nullptr, &routing_, &status);
    ASSERT_EQ(status.code, 0);
    baseband_->clearJournal();
    loIf_->clearJournal();
  }
  void TearDown() override {
    fn<decltype(&listmode_close)>("listmode_close")(list_);
    fn<decltype(&routinghal_close)>("routinghal_close")(routing_);
    FamilySystem::TearDown();
  }
  int32_t message(uint32_t ticket, uint32_t m) { return fn<decltype(&listmode_sendMessage)>("listmode_sendMessage")(list_, ticket, m); }

  std::string resource_;
  void* list_ = nullptr;
  void* routing_ = nullptr;
};

// Each open makes its own composite over the same module objects; a NULL handle is refused
// before anything else happens.
TEST_F(ListModeFamilies, OpensAndNullHandles) {
  void* second = nullptr;
  ASSERT_EQ(fn<decltype(&listmode_open)>("listmode_open")(resource_.c_str(), nullptr, &second), 0);
  EXPECT_NE(second, list_);
  fn<decltype(&listmode_close)>("listmode_close")(second);
  fn<decltype(&listmode_close)>("listmode_close")(nullptr);
  kxerr_Status status{};
  second = nullptr;
  fn<decltype(&routinghal_open)>("routinghal_open")(resource_.c_str(), nullptr, &second, &status);
  ASSERT_EQ(status.code, 0);
  EXPECT_NE(second, routing_);
  fn<decltype(&routinghal_close)>("routinghal_close")(second);

  EXPECT_EQ(fn<decltype(&listmode_initiate)>("listmode_initiate")(nullptr), kInvalid);
  uint32_t ticket = 0;
  EXPECT_EQ(fn<decltype(&listmode_createConfigurationList)>("listmode_createConfigurationList")(nullptr, &ticket),
            kInvalid);
  fn<decltype(&routinghal_sendMessage)>("routinghal_sendMessage")(nullptr, 2, &status);
  EXPECT_EQ(status.code, kInvalid);
  status = kxerr_Status{};
  void* none = nullptr;
  EXPECT_EQ(fn<decltype(&listmode_open)>("listmode_open")(descriptor("nobody").c_str(), nullptr, &none), kInvalid);
  EXPECT_EQ(none, nullptr);
  EXPECT_TRUE(familyCalls(*baseband_, "listmode_").empty());
  EXPECT_TRUE(familyCalls(*loIf_, "listmode_").empty());
  EXPECT_TRUE(familyCalls(*baseband_, "routinghal_").empty());
}

// A list of scheme 2 recorded on both modules, its routes applied baseband first, the debug
// list with its separators, played with the LO/IF engine started first.
TEST_F(ListModeFamilies, RecordsAndPlaysOnBothModules) {
  uint32_t ticket = 0;
  ASSERT_EQ(fn<decltype(&listmode_createConfigurationList)>("listmode_createConfigurationList")(list_, &ticket), 0);
  const int32_t scheme = 2;
  ASSERT_EQ(fn<decltype(&listmode_deployCompositeListModeScheme)>("listmode_deployCompositeListModeScheme")(list_, &scheme), 0);
  EXPECT_EQ(fn<decltype(&listmode_deployCompositeListModeScheme)>("listmode_deployCompositeListModeScheme")(list_, &scheme),
            kSoftwareFault);
  ASSERT_EQ(fn<decltype(&listmode_startCommitSnooping)>("listmode_startCommitSnooping")(list_, ticket), 0);
  ASSERT_EQ(message(ticket, 0), 0);
  EXPECT_EQ(message(ticket + 1, 3), kInvalid);
  ASSERT_EQ(message(ticket, 4), 0);
  ASSERT_EQ(fn<decltype(&listmode_commit)>("listmode_commit")(list_), 0);
  ASSERT_EQ(fn<decltype(&listmode_stopCommitSnooping)>("listmode_stopCommitSnooping")(list_, ticket), 0);
  const std::string t = std::to_string(ticket);
  EXPECT_EQ(familyCalls(*baseband_, "listmode_"),
            (Lines{"listmode_createConfigurationList", "listmode_startCommitSnooping " + t,
                   "listmode_waitForListTrigger " + t + " 1", "listmode_commit", "listmode_stopCommitSnooping " + t}));
  EXPECT_EQ(familyCalls(*loIf_, "listmode_"),
            (Lines{"listmode_createConfigurationList", "listmode_startCommitSnooping " + t,
                   "listmode_generateListEvent " + t + " 0", "listmode_commit", "listmode_stopCommitSnooping " + t}));
  // Both routes staged on the baseband module, then applied on both, baseband first.
  EXPECT_EQ(familyCalls(*baseband_, "routinghal_"),
            (Lines{"routinghal_getTerminalName 35", "routinghal_deployInternalSignal terminal terminal",
                   "routinghal_getTerminalName 33", "routinghal_deployInternalSignal terminal terminal"}));
  EXPECT_EQ(familyCalls(*loIf_, "routinghal_"),
            (Lines{"routinghal_getTerminalName 32", "routinghal_getTerminalName 34"}));
  kxerr_Status status{};
  baseband_->clearJournal();
  loIf_->clearJournal();
  baseband_->program("routinghal_sendMessage", -52031, 0, 1, nullptr, nullptr);
  fn<decltype(&routinghal_sendMessage)>("routinghal_sendMessage")(routing_, 2, &status);
  EXPECT_EQ(status.code, -52031);
  status = kxerr_Status{};
  EXPECT_TRUE(familyCalls(*loIf_, "routinghal_").empty());
  fn<decltype(&routinghal_sendMessage)>("routinghal_sendMessage")(routing_, 2, &status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(familyCalls(*loIf_, "routinghal_"), Lines{"routinghal_sendMessage 2"});
  fn<decltype(&routinghal_deployInternalSignal)>("routinghal_deployInternalSignal")(routing_, "a", "b", &status);
  EXPECT_EQ(status.code, -52002);
  status = kxerr_Status{};

  // Each member's recorded words and two separators, counted first.
  auto debugGet = fn<decltype(&listmode_debugGetConfigurationList)>("listmode_debugGetConfigurationList");
  uint64_t count = 0;
  ASSERT_EQ(debugGet(list_, ticket, nullptr, &count), 0);
  ASSERT_GE(count, 4u);
  std::vector<uint64_t> words(count, 0);
  uint64_t shortCount = count - 1;
  EXPECT_EQ(debugGet(list_, ticket, words.data(), &shortCount), -52019);
  EXPECT_EQ(shortCount, count);
  ASSERT_EQ(debugGet(list_, ticket, words.data(), &count), 0);
  EXPECT_EQ(words.back(), ~0ull);
  EXPECT_EQ(words[count - 2], ~0ull);

  // The LO/IF engine starts first: when it refuses, the baseband is never started.
  ASSERT_EQ(fn<decltype(&listmode_deployList)>("listmode_deployList")(list_, ticket), 0);
  baseband_->clearJournal();
  loIf_->program("listmode_initiate", -1074097818, 0, 1, nullptr, nullptr);
  EXPECT_EQ(fn<decltype(&listmode_initiate)>("listmode_initiate")(list_), -1074097818);
  EXPECT_TRUE(familyCalls(*baseband_, "listmode_").empty());
  ASSERT_EQ(fn<decltype(&listmode_initiate)>("listmode_initiate")(list_), 0);
  loIf_->clearJournal();
  baseband_->program("listmode_abort", -9, 0, 1, nullptr, nullptr);
  EXPECT_EQ(fn<decltype(&listmode_abort)>("listmode_abort")(list_), -9);
  EXPECT_TRUE(familyCalls(*loIf_, "listmode_").empty());
}

// Members that hand out different tickets: both lists exist, the caller gets a fault.
TEST_F(ListModeFamilies, DifferentTicketsFail) {
  loIf_->setListModeNextTicket(5);
  uint32_t ticket = 77;
  EXPECT_EQ(fn<decltype(&listmode_createConfigurationList)>("listmode_createConfigurationList")(list_, &ticket),
            kSoftwareFault);
  EXPECT_EQ(ticket, 77u);
  EXPECT_EQ(familyCalls(*baseband_, "listmode_"), Lines{"listmode_createConfigurationList"});
  EXPECT_EQ(familyCalls(*loIf_, "listmode_"), Lines{"listmode_createConfigurationList"});
}

}  // namespace
