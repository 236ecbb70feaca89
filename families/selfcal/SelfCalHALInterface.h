// The interface behind a selfcal_ handle.
#pragma once

#include <cstdint>
#include <string>

#include "kxerr_status.h"

namespace selfcalhal {

class SelfCalHALInterface {
 public:
  virtual ~SelfCalHALInterface() = default;
  // Writes the test's own outcome (code and elaboration) into `testResult`.
  virtual void intermediateSelfTestDevice(kxerr_Status* testResult) = 0;
  virtual int32_t selfCalibrate(const std::string& referenceClock) = 0;
  virtual int32_t standaloneSelfCalibrate() = 0;
  virtual int32_t ACQO_SelfCalibrateRange(const std::string& referenceClock, int64_t value, bool includeIqRate,
                                          double d0, double d1, double d2, double d3, double iqRate) = 0;
  virtual int32_t WAVO_SelfCalibrateRange(const std::string& referenceClock, int64_t value, bool includeIqRate,
                                          double d0, double d1, double d2, double d3, double iqRate) = 0;
};

}  // namespace selfcalhal
