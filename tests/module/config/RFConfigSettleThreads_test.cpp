// A caller blocked in RFConfigV1_waitUntilSettled is released by the interrupt raised from
// another thread.
#include <thread>

#include "RFConfigTestSupport.h"

namespace {

class RFConfigSettleThreads : public rftest::RFConfigFixture {};

TEST_F(RFConfigSettleThreads, BlockedWaitEndsWhenTheInterruptArrives) {
  makeSession(1, true);
  sim_.setHandler(rftest::kRF, 11, [](kxsim::Call& c) {
    *reinterpret_cast<bool*>(c.in<uint64_t>(8)) = false;
    return 0;
  });
  int32_t code = 1;
  std::thread waiter([&] { code = rf_.RFConfigV1_waitUntilSettled(handle(), 0, 10000); });
  for (int i = 0; i < 5000 && kxfpgasim::blockedWaiters() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(kxfpgasim::blockedWaiters(), 1u);
  kxfpgasim::assertIrq(kxfpgasim::lastSession(), 1);  // the other instance's bit: still waiting
  kxfpgasim::assertIrq(kxfpgasim::lastSession(), 2);
  waiter.join();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(methods(), (std::vector<uint8_t>{16, 11, 12, 12}));
}

}  // namespace
