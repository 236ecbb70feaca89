// The RF configuration family of the system HAL over the real LO/IF module HAL on the
// simulated driver, with the baseband stand-in: the LO/IF share of a gain list reaches the
// driver's RF interface, the rest the stand-in; a module without daughtercard gets none.
#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "RFConfigV1.h"
#include "module/device/DeviceTestSupport.h"
#include "standins/modulehal/ModuleHalControl.h"
#include "system/SystemOverModule.h"

namespace {

constexpr uint8_t kRFInterface = 0x57;

class ConfigOverModule : public systest::SystemOverModule {
 protected:
  void* openRF() {
    EXPECT_EQ(fn<decltype(&device_open)>("device_open")(systemDescriptor().c_str(), "ai/0", &systemDevice_), 0);
    void* context = nullptr;
    EXPECT_EQ(fn<decltype(&device_getContext)>("device_getContext")(systemDevice_, 8, 0, &context), 0);
    void* rf = nullptr;
    EXPECT_EQ(fn<decltype(&RFConfigV1_open)>("RFConfigV1_open")(systemDescriptor().c_str(), context, &rf), 0);
    return rf;
  }
  std::vector<kxsim::CallRecord> rfCalls() const {
    std::vector<kxsim::CallRecord> out;
    for (const auto& c : sim_.calls())
      if (c.interfaceId == kRFInterface) out.push_back(c);
    return out;
  }
};

TEST_F(ConfigOverModule, GainsReachTheDriverAndTheStandIn) {
  rfPlatform_->setModuleRevision(2, 1);
  void* rf = openRF();
  ASSERT_NE(rf, nullptr);
  const SettingEntry gains[] = {{5, {1, 3, 0}}, {6, {1, 26, 0}}, {0x01020304, {1, 120, 0}}};
  const size_t before = rfCalls().size();
  baseband_->clearJournal();
  ASSERT_EQ(fn<decltype(&RFConfigV1_setGains)>("RFConfigV1_setGains")(rf, gains, 3), 0);
  const auto calls = rfCalls();
  ASSERT_EQ(calls.size(), before + 1) << "one driver call for the LO/IF share";
  // The driver receives the LO/IF record alone, value then its UID.
  std::string seen;
  for (const auto& buffer : calls.back().buffers) seen.append(buffer.begin(), buffer.end());
  const uint8_t expected[8] = {0x04, 0x03, 0x02, 0x01, 1, 0, 120, 0};
  EXPECT_EQ(seen.substr(0, 8), std::string(reinterpret_cast<const char*>(expected), 8));
  auto iq = baseband_->callsNamed("IQConfigV1_setGains");
  auto card = baseband_->callsNamed("BasecardConfigV1_setGains");
  ASSERT_EQ(iq.size(), 1u);
  ASSERT_EQ(card.size(), 1u);
  EXPECT_STREQ(iq[0].args[3].text, "1.3.0=5");
  EXPECT_STREQ(card[0].args[3].text, "1.26.0=6");
  fn<decltype(&RFConfigV1_close)>("RFConfigV1_close")(rf);
}

// Without daughtercard the LO/IF module's RF front end is a null object: nothing reaches the
// driver, the baseband shares still go out.
TEST_F(ConfigOverModule, NoDaughtercardSendsNothingToTheDriver) {
  rfPlatform_->setModuleRevision(2, 0xFFFFFFFF);
  void* rf = openRF();
  ASSERT_NE(rf, nullptr);
  const SettingEntry gains[] = {{5, {1, 3, 0}}, {7, {1, 120, 0}}};
  const size_t before = rfCalls().size();
  baseband_->clearJournal();
  ASSERT_EQ(fn<decltype(&RFConfigV1_setGains)>("RFConfigV1_setGains")(rf, gains, 2), 0);
  EXPECT_EQ(rfCalls().size(), before);
  EXPECT_EQ(baseband_->callsOf("IQConfigV1_setGains"), 1u);
  fn<decltype(&RFConfigV1_close)>("RFConfigV1_close")(rf);
}

}  // namespace
