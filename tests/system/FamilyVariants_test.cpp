// A baseband library without one function of a family, loaded by name: only that function
// fails (-52006) and the caller's variables stay as they were; without the family's close no
// object is made at all.
#include <string>

#include "platform/error/Status.h"
#include "system/FamilyExports.h"
#include "system/SystemExports.h"

namespace {

class FamilyVariant : public systest::StandinSystem {};

TEST_F(FamilyVariant, OnlyTheMissingFunctionFails) {
  systest::FamilyExports f;
  ASSERT_NO_FATAL_FAILURE(f.load(x_.lib));
  void* device = nullptr;
  const std::string json = descriptor("v1");
  ASSERT_EQ(open(json, "ai/0", &device), 0);
  const std::string variant = KXTEST_VARIANT;
  void* handle = nullptr;
  if (variant == "no-softtrigger") {
    ASSERT_EQ(f.trig_open(json.c_str(), device, &handle), 0);
    EXPECT_EQ(f.trig_sendSoftwareTrigger(handle, 1), -52006);
    EXPECT_EQ(f.trig_programTriggerDelay(handle, 1, 2), 0);
  } else if (variant == "no-waitfordone") {
    ASSERT_EQ(f.datapath_open(json.c_str(), device, &handle), 0);
    EXPECT_EQ(f.datapath_waitForDone(handle), -52006);
    uint8_t done = 7;
    EXPECT_EQ(f.datapath_isDone(handle, &done), 0);
    EXPECT_EQ(done, 1);
  } else {
    kxerr_Status st = kxerr::freshStatus();
    f.wgen_open(json.c_str(), device, &handle, &st);
    EXPECT_EQ(st.code, -52006);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(baseband_->callsOf("wgen_open"), 0u);
    kxerr::releaseStatus(st);
  }
  close(device);
  EXPECT_EQ(handlesOpen(), 0u);
}

}  // namespace
