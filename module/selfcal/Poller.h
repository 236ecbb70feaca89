// Waiting for a posted call: the caller polls its completion, sleeping between polls with
// an interval that doubles up to a bound, so that a call of hours costs few wake-ups.
#pragma once

#include <cstdint>

#include "module/selfcal/TaskQueue.h"

namespace selfcalhal {

struct PollSettings {
  uint64_t initialIntervalUs = 10000;
  uint64_t maximumIntervalUs = 1000000;
  int32_t timeoutCode = -52007;
};

// Returns once the call has completed; at the deadline the call is abandoned (its task
// keeps what it produces) and, after one more interval, the time-out code is thrown.
void waitForCompletion(CallCompletion& completion, uint64_t timeoutUs, const PollSettings& settings = {});

}  // namespace selfcalhal
