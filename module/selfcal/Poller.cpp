#include "module/selfcal/Poller.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "families/ErrorSite.h"
#include "module/ModuleCodes.h"
#include "platform/error/Exception.h"

namespace selfcalhal {

namespace {

// sleep_for on the steady clock already resumes after an interrupted sleep.
void sleepMicroseconds(uint64_t us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

}  // namespace

void waitForCompletion(CallCompletion& completion, uint64_t timeoutUs, const PollSettings& settings) {
  using Clock = std::chrono::steady_clock;
  // Time-outs of days would overflow nothing: microseconds hold 292000 years.
  const auto deadline = Clock::now() + std::chrono::microseconds(timeoutUs);
  uint64_t interval = settings.initialIntervalUs;
  while (Clock::now() < deadline) {
    if (completion.isDone()) return;
    sleepMicroseconds(interval);
    interval = std::min(interval * 2, settings.maximumIntervalUs);
  }
  // One last look that also settles who owns the call's results from now on.
  if (!completion.abandon()) return;
  sleepMicroseconds(interval);
  kxerr::throwAtSite(settings.timeoutCode, KXHAL_SITE(nKXAPALS100_tStatus_kOperationTimedOut));
}

}  // namespace selfcalhal
