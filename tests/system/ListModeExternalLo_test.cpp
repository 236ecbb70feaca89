// A list compiled on a system device with external LO, through the exports over the module
// stand-ins and the signal-generator driver stand-in: the compile control reaches the
// driver, scheme 1 ties the LO's list steps to the baseband's list event.
#include <string>
#include <vector>

#include "listmode.h"
#include "system/ExternalLoSupport.h"
#include "system/SystemExports.h"
#include "system/SystemTestSupport.h"

using extlotest::driverLog;
using Lines = std::vector<std::string>;

namespace {

class ListModeExternalLo : public systest::StandinSystem {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StandinSystem::SetUp());
    kxwavosim::reset();
    ASSERT_EQ(open(json_, "ao/0", &device_), 0);
    ASSERT_EQ(fn<decltype(&listmode_open)>("listmode_open")(json_.c_str(), nullptr, &list_), 0);
    kxwavosim::kit().clearCalls();
    loIf_->clearJournal();
  }
  void TearDown() override {
    fn<decltype(&listmode_close)>("listmode_close")(list_);
    StandinSystem::TearDown();
  }
  int32_t control(int32_t m) {
    return fn<decltype(&listmode_sendExternalDeviceListCompileControlMessage)>(
        "listmode_sendExternalDeviceListCompileControlMessage")(list_, m);
  }

  const std::string json_ = descriptor("u1", "\"lo\":{\"resourceName\":\"LO1\"}");
  void* device_ = nullptr;
  void* list_ = nullptr;
};

TEST_F(ListModeExternalLo, SchemeOneCompileBuildsTheLoList) {
  uint32_t ticket = 0;
  ASSERT_NO_FATAL_FAILURE(systest::startSchemeOneList(x_.lib, list_, &ticket));
  auto message = fn<decltype(&listmode_sendMessage)>("listmode_sendMessage");

  ASSERT_EQ(control(3), 0);
  ASSERT_EQ(message(list_, ticket, 0), 0);
  // The LO steps on the baseband's list event; its step trigger is exported to the LO/IF
  // module's list trigger (the stand-ins name every terminal "terminal").
  EXPECT_EQ(driverLog(), (Lines{"ConfigureDigitalEdgeConfigurationListStepTrigger", "set 1150129=\"terminal\""}));
  loIf_->clearJournal();
  ASSERT_EQ(fn<decltype(&listmode_generateListEvent)>("listmode_generateListEvent")(list_, ticket, 0), 0);
  auto armed = loIf_->callsNamed("listmode_readyForListTrigger");
  ASSERT_EQ(armed.size(), 1u);
  EXPECT_EQ(armed[0].args[2].value, 1u);

  for (int32_t m : {0, 1}) ASSERT_EQ(control(m), 0);
  // While the LO records steps its text attributes cannot be written.
  EXPECT_EQ(message(list_, ticket, 0), -52002);
  kxwavosim::kit().clearCalls();
  ASSERT_EQ(control(2), 0);
  EXPECT_EQ(kxwavosim::lists().count("InternalListForAssociatedDevice"), 1u);
  EXPECT_EQ(driverLog().at(1), "createList InternalListForAssociatedDevice [1250001 1150083]");
  ASSERT_EQ(control(4), 0);
  EXPECT_TRUE(kxwavosim::lists().empty());
}

// On a device without external LO the list has no policy: the control messages reach nothing.
TEST_F(ListModeExternalLo, DeviceWithoutLoIgnoresTheCompileControl) {
  void* plain = nullptr;
  ASSERT_EQ(open(descriptor("u2"), "ai/0", &plain), 0);
  void* list = nullptr;
  const std::string named = descriptor("u2", "\"lo\":{\"resourceName\":\"X\"}");
  ASSERT_EQ(fn<decltype(&listmode_open)>("listmode_open")(named.c_str(), nullptr, &list), 0);
  kxwavosim::kit().clearCalls();
  auto send = fn<decltype(&listmode_sendExternalDeviceListCompileControlMessage)>(
      "listmode_sendExternalDeviceListCompileControlMessage");
  for (int32_t m : {3, 0, 1, 2, 4}) EXPECT_EQ(send(list, m), 0);
  EXPECT_TRUE(driverLog().empty());
  fn<decltype(&listmode_close)>("listmode_close")(list);
}

}  // namespace
