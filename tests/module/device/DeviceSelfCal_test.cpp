// The self-calibration context: which calibration library the descriptor's children
// select, and the names the session hands to it, seen through the calibration stand-ins.
#include "DeviceTestSupport.h"
#include "selfcal.h"
#include "standins/calibration/CalibrationControl.h"

namespace {

using devtest::Members;
using devtest::quoted;

class DeviceSelfCal : public devtest::DeviceFixture {};

TEST_F(DeviceSelfCal, ChildrenChooseTheLibraryAndDescriptorNamesReachIt) {
  auto selfCalibrate =
      reinterpret_cast<decltype(&::selfcal_selfCalibrate)>(dlsym(lib_, "selfcal_selfCalibrate"));
  ASSERT_NE(selfCalibrate, nullptr);
  struct Case {
    const char* children;  // raw JSON, or nullptr for none
    const char* library;
  } cases[] = {
      {nullptr, "libkxmqt7419cal.so"},
      {R"([{"resourceName":"C1","pid":"31412","slotNumber":3}])", "libkxmqt7419_8281cal.so"},
      {R"(["x",{"resourceName":"C1","pid":"7"},{"resourceName":"C2","pid":"31412"}])",
       "libkxmqt7419_8281cal.so"},
      {R"([{"resourceName":"C1","pid":31412}])", "libkxmqt7419cal.so"},
      {R"({"resourceName":"C1","pid":"31412"})", "libkxmqt7419cal.so"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.children != nullptr ? c.children : "no children");
    // Clears the recorded calls first, so a call left over from the previous case cannot satisfy
    // the check.
    kxcalsim_reset();
    Members m = members();
    m["lo"] = R"({"resourceName":"PXI1Slot3"})";
    m["bb"] = R"({"resourceName":"PXI1Slot4"})";
    if (c.children != nullptr) m["childrenDevices"] = c.children;
    void* device = open("ai/0", m);
    ASSERT_NE(device, nullptr);
    void* ctx = context(device, 24);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(selfCalibrate(ctx, "PXI_Clk"), 0);
    kxcalsim_Call call{};
    ASSERT_TRUE(kxcalsim_lastCall(KXCALSIM_SELF_CALIBRATE, &call));
    EXPECT_STREQ(call.library, c.library);
    EXPECT_STREQ(call.resource, "KX1");
    // The text handed on must carry the lo entry's resource name under LO, after the bitfile name.
    EXPECT_NE(std::string(call.text).find("bitfileName:module.kxbit,LO:PXI1Slot3,"), std::string::npos)
        << call.text;
    close(device);
  }
}

}  // namespace
