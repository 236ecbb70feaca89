// Self-calibration of the whole system: the LO/IF module calibrates through its own
// self-calibration; an external LO, when the device has one, is calibrated first. The
// baseband module is not involved.
#pragma once

#include "families/selfcal/SelfCalHALInterface.h"

namespace ZavennaV1HAL {

class ZavennaSelfCalSession : public selfcalhal::SelfCalHALInterface {
 public:
  // Neither is owned. Without external LO `externalLo` is null.
  ZavennaSelfCalSession(selfcalhal::SelfCalHALInterface& loIf, selfcalhal::SelfCalHALInterface* externalLo)
      : loIf_(loIf), externalLo_(externalLo) {}

  // The system has no intermediate self-test: -52002.
  void intermediateSelfTestDevice(kxerr_Status* testResult) override;
  // Each returns what the LO/IF module's calibration returned.
  int32_t selfCalibrate(const std::string& options) override;
  int32_t standaloneSelfCalibrate() override;
  int32_t ACQO_SelfCalibrateRange(const std::string& options, int64_t steps, bool flag, double d0, double d1,
                                  double d2, double d3, double d4) override;
  int32_t WAVO_SelfCalibrateRange(const std::string& options, int64_t steps, bool flag, double d0, double d1,
                                  double d2, double d3, double d4) override;

 private:
  selfcalhal::SelfCalHALInterface& loIf_;
  selfcalhal::SelfCalHALInterface* externalLo_;
};

}  // namespace ZavennaV1HAL
