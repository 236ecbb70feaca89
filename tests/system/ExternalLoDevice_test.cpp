// A system device with external LO, loaded by name over the module stand-ins and the driver
// stand-in: the driver session's life with the device, the with-LO family sessions reaching
// the external LO, and a failing open leaving nothing behind.
#include <cstring>
#include <string>
#include <vector>

#include "BasecardConfigV1.h"
#include "LOConfigV1.h"
#include "reservation.h"
#include "rfplat.h"
#include "selfcal.h"
#include "system/ExternalLoSupport.h"
#include "system/SystemExports.h"
#include "system/SystemTestSupport.h"

using extlotest::driverLog;
using Lines = std::vector<std::string>;

namespace {

class ExternalLoDevice : public systest::StandinSystem {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StandinSystem::SetUp());
    kxwavosim::reset();
    baseband_->setClientID(42);
    baseband_->addPolicy("Associated LO", 11, nullptr, 0);
    loIf_->addPolicy("Associated LO", 21, nullptr, 0);
  }
  template <class F>
  F fn(const char* name) {
    F f = reinterpret_cast<F>(dlsym(x_.lib, name));
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  void* context(void* device, uint32_t kind) {
    void* c = nullptr;
    EXPECT_EQ(x_.device_getContext(device, kind, 0, &c), 0);
    return c;
  }
  const std::string json_ = descriptor("u1", "\"lo\":{\"resourceName\":\"LO1\"}");
};

// The driver session opens with the device, after both modules, and closes after the family
// sessions of the device.
TEST_F(ExternalLoDevice, DriverSessionLivesWithTheDevice) {
  void* device = nullptr;
  ASSERT_EQ(open(json_, "ai/0", &device), 0);
  const auto opens = kxwavosim::kit().calls("kxWAVO_InitWithOptions");
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].texts, (Lines{"LO1", "DriverSetup=allowMultipleSessions:1"}));
  Lines expected{"InitWithOptions"};
  for (const auto& d : extlotest::defaults()) expected.push_back(d);
  EXPECT_EQ(driverLog(), expected);
  EXPECT_EQ(kxwavosim::openSessions(), 1u);

  close(device);
  EXPECT_EQ(kxwavosim::openSessions(), 0u);
  EXPECT_EQ(handlesOpen(), 0u);
}

// Two devices with external LOs: two driver sessions over the one loaded library.
TEST_F(ExternalLoDevice, TwoDevicesTwoDriverSessions) {
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(open(json_, "ai/0", &first), 0);
  ASSERT_EQ(open(descriptor("u2", "\"lo\":{\"resourceName\":\"LO2\"}"), "ao/0", &second), 0);
  EXPECT_EQ(kxwavosim::openSessions(), 2u);
  close(first);
  EXPECT_EQ(kxwavosim::openSessions(), 1u);
  close(second);
  EXPECT_EQ(kxwavosim::openSessions(), 0u);
}

// A failing default write fails the open: the driver session is closed and nothing is
// registered or left open in the modules.
TEST_F(ExternalLoDevice, FailingDefaultFailsTheOpen) {
  kxwavosim::kit().program("kxWAVO_SetAttributeViInt32", -1074000000, 1);
  void* device = reinterpret_cast<void*>(0x5a5a);
  EXPECT_EQ(x_.device_open(json_.c_str(), "ai/0", &device), -1074000000);
  EXPECT_EQ(device, reinterpret_cast<void*>(0x5a5a));
  EXPECT_EQ(kxwavosim::openSessions(), 0u);
  EXPECT_EQ(handlesOpen(), 0u);
  // Nothing registered: the same UID opens now.
  ASSERT_EQ(open(json_, "ai/0", &device), 0);
}

// A family open naming an LO on a device opened without one is refused, for every family
// with a with-LO session, and opens nothing.
TEST_F(ExternalLoDevice, FamilyOpenNamingAnLoOnADeviceWithoutOneIsRefused) {
  void* device = nullptr;
  ASSERT_EQ(open(descriptor("u1", ""), "ai/0", &device), 0);
  const char* text = json_.c_str();
  void* session = reinterpret_cast<void*>(0x5a5a);
  EXPECT_EQ(fn<decltype(&LOConfigV1_open)>("LOConfigV1_open")(text, context(device, 1), &session), -52005);
  EXPECT_EQ(fn<decltype(&BasecardConfigV1_open)>("BasecardConfigV1_open")(text, context(device, 7), &session),
            -52005);
  EXPECT_EQ(fn<decltype(&selfcal_open)>("selfcal_open")(text, context(device, 24), &session), -52005);
  EXPECT_EQ(fn<decltype(&rfplat_open)>("rfplat_open")(text, "", &session), -52005);
  EXPECT_EQ(session, reinterpret_cast<void*>(0x5a5a));
  close(device);
}

// Family opens naming the LO reach the external LO through the with-LO sessions.
TEST_F(ExternalLoDevice, FamiliesReachTheExternalLo) {
  void* device = nullptr;
  ASSERT_EQ(open(json_, "ai/0", &device), 0);
  kxwavosim::kit().clearCalls();

  void* lo = nullptr;
  ASSERT_EQ(fn<decltype(&LOConfigV1_open)>("LOConfigV1_open")(json_.c_str(), context(device, 1), &lo), 0);
  const int32_t nine[] = {9};
  EXPECT_EQ(fn<decltype(&LOConfigV1_sendMessage)>("LOConfigV1_sendMessage")(lo, nine, 1, 2), 0);
  EXPECT_EQ(driverLog(), (Lines{"initiate"}));
  fn<decltype(&LOConfigV1_close)>("LOConfigV1_close")(lo);

  void* card = nullptr;
  ASSERT_EQ(
      fn<decltype(&BasecardConfigV1_open)>("BasecardConfigV1_open")(json_.c_str(), context(device, 7), &card),
      0);
  const ReferenceClockSetting pxi{2, 0, 0};
  kxwavosim::kit().clearCalls();
  EXPECT_EQ(fn<decltype(&BasecardConfigV1_setReferenceClockSource)>(
                "BasecardConfigV1_setReferenceClockSource")(card, 0, 0, &pxi),
            0);
  EXPECT_EQ(driverLog(), (Lines{"set 1150001=\"PXI_CLK\""}));
  EXPECT_EQ(baseband_->callsOf("BasecardConfigV1_setReferenceClockSource"), 1u);
  fn<decltype(&BasecardConfigV1_close)>("BasecardConfigV1_close")(card);

  void* cal = nullptr;
  ASSERT_EQ(fn<decltype(&selfcal_open)>("selfcal_open")(json_.c_str(), context(device, 24), &cal), 0);
  kxwavosim::kit().clearCalls();
  EXPECT_EQ(fn<decltype(&selfcal_selfCalibrate)>("selfcal_selfCalibrate")(cal, "opts"), 0);
  // Still generating from the initiate above: the output goes off at once, the commit is
  // skipped, and the external LO calibrates before the LO/IF module.
  Lines expected{"set 1250004=0", "selfCal"};
  for (const auto& d : extlotest::defaults()) expected.push_back(d);
  EXPECT_EQ(driverLog(), expected);
  EXPECT_EQ(loIf_->callsOf("selfcal_selfCalibrate"), 1u);
  fn<decltype(&selfcal_close)>("selfcal_close")(cal);

  void* plat = nullptr;
  ASSERT_EQ(fn<decltype(&rfplat_open)>("rfplat_open")(json_.c_str(), "", &plat), 0);
  kxwavosim::setAttribute("", 1150017, kxwavosim::Value{3, 0, 37.5, ""});
  double temperature = 0;
  EXPECT_EQ(fn<decltype(&rfplat_getTemperature)>("rfplat_getTemperature")(plat, "txLo", 0, &temperature), 0);
  EXPECT_EQ(temperature, 37.5);
  fn<decltype(&rfplat_close)>("rfplat_close")(plat);

  // Releasing "Associated LO" aborts the external LO.
  void* reservation = context(device, 28);
  uint32_t id = 0;
  ASSERT_EQ(fn<decltype(&reservation_findReservationPolicyID)>("reservation_findReservationPolicyID")(
                reservation, "Associated LO", 13, &id),
            0);
  kxwavosim::kit().clearCalls();
  EXPECT_EQ(fn<decltype(&reservation_release)>("reservation_release")(reservation, 1, &id), 0);
  EXPECT_EQ(driverLog(), (Lines{"abort"}));
}

}  // namespace
