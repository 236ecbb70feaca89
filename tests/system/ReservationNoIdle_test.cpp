// A reservation over an LO/IF module HAL without reservation_releaseIdleResources: refused
// with -52006 before either module reserves anything.
#include <vector>

#include "reservation.h"
#include "system/SystemFamilyExports.h"

namespace {

// The fixture supplies the fn, descriptor and context helpers and the two module simulators,
// baseband_ and loIf_, used below.
class ReservationWithoutIdleRelease : public systest::FamilySystem {};

TEST_F(ReservationWithoutIdleRelease, ReserveLosesNothing) {
  auto open = fn<decltype(&reservation_open)>("reservation_open");
  auto findPolicy = fn<decltype(&reservation_findReservationPolicyID)>("reservation_findReservationPolicyID");
  auto reserve = fn<decltype(&reservation_reserve)>("reservation_reserve");
  void* handle = nullptr;
  ASSERT_EQ(open(descriptor("u1").c_str(), context(28), &handle), 0);
  uint32_t a = 0;
  ASSERT_EQ(findPolicy(handle, "A", 1, &a), 0);
  // dirty starts at 7, so if it is still 7 afterwards, the refused reserve wrote nothing back.
  uint32_t dirty = 7;
  uint64_t errorInfo = 0;
  EXPECT_EQ(reserve(handle, 1, &a, &dirty, &errorInfo), -52006);
  EXPECT_EQ(dirty, 7u);
  // Neither module's reserve was called. This shows the missing idle-release entry is detected
  // before the reservation is split across the modules.
  EXPECT_EQ(baseband_->callsOf("reservation_reserve") + loIf_->callsOf("reservation_reserve"), 0u);
  EXPECT_TRUE(baseband_->held().empty());
  EXPECT_TRUE(loIf_->held().empty());
}

}  // namespace
