/*
 * Adapts the self-calibration HAL interface to the external LO's policy. Each calibrate entry
 * point turns the output off through the policy, commits, and then runs the driver's
 * self-calibration unless a skip bit is set. Each returns 0, because driver failures arrive as
 * exceptions.
 */
#include "system/externallo/SelfCal4418Adaptor.h"

#include "system/externallo/ExternalLoSites.h"

namespace selfcalhal {

// The self-test is not offered: it always throws featureUnsupported and never writes the result.
void SelfCal4418Adaptor::intermediateSelfTestDevice(kxerr_Status*) {
  kxerr::throwAtSite(kxapalerr_featureUnsupported,
                     KXEXTLO_SITE("SelfCal4418Adaptor", kxapalerr_featureUnsupported));
}

// The output goes off through the policy's deferral, so it reaches the driver with the commit.
void SelfCal4418Adaptor::calibrate(bool skip) {
  policy_.setAttributeViBoolean("", kxWAVOi::kAttrOutputEnabled, false);
  policy_.commit();
  if (!skip) policy_.selfCal();
}

int32_t SelfCal4418Adaptor::selfCalibrate(const std::string&) {
  calibrate(false);
  return 0;
}

int32_t SelfCal4418Adaptor::standaloneSelfCalibrate() {
  calibrate(false);
  return 0;
}

int32_t SelfCal4418Adaptor::ACQO_SelfCalibrateRange(const std::string&, int64_t steps, bool, double, double,
                                                    double, double, double) {
  calibrate((steps & 0x10) != 0);
  return 0;
}

int32_t SelfCal4418Adaptor::WAVO_SelfCalibrateRange(const std::string&, int64_t steps, bool, double, double,
                                                    double, double, double) {
  calibrate((steps & 0x1) != 0);
  return 0;
}

}  // namespace selfcalhal
