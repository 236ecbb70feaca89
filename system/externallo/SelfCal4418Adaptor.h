// The external LO's self-calibration: output off and committed, then the driver's
// calibration unless the caller's step mask skips it.
#pragma once

#include "families/selfcal/SelfCalHALInterface.h"
#include "system/externallo/t18ProxyPolicy.h"

namespace selfcalhal {

class SelfCal4418Adaptor : public SelfCalHALInterface {
 public:
  explicit SelfCal4418Adaptor(kxWAVOi::t18ProxyPolicy& policy) : policy_(policy) {}

  void intermediateSelfTestDevice(kxerr_Status* testResult) override;
  int32_t selfCalibrate(const std::string& options) override;
  int32_t standaloneSelfCalibrate() override;
  // Bit 0x10 of the step mask skips the calibration itself.
  int32_t ACQO_SelfCalibrateRange(const std::string& options, int64_t steps, bool flag, double d0, double d1,
                                  double d2, double d3, double d4) override;
  // Bit 0x1 of the step mask skips the calibration itself.
  int32_t WAVO_SelfCalibrateRange(const std::string& options, int64_t steps, bool flag, double d0, double d1,
                                  double d2, double d3, double d4) override;

 private:
  void calibrate(bool skip);

  kxWAVOi::t18ProxyPolicy& policy_;
};

}  // namespace selfcalhal
