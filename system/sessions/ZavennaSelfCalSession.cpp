/*
 * Forwards each self-calibration call to the LO/IF module. When an external LO is present, the
 * call goes to that LO first, with an empty options text. The external LO's return value is
 * dropped, so only the LO/IF module's result reaches the caller. An exception from the external LO
 * ends the call before the LO/IF module runs. The intermediate self-test is not offered: it always
 * throws.
 */
#include "system/sessions/ZavennaSelfCalSession.h"

#include "families/ErrorSite.h"
#include "system/SystemCodes.h"

namespace ZavennaV1HAL {

// Always throws kxapalerr_featureUnsupported, with this file and line as its site. testResult is
// never read or written.
void ZavennaSelfCalSession::intermediateSelfTestDevice(kxerr_Status*) {
  kxerr::throwAtSite(kxapalerr_featureUnsupported,
                     KXSYS_SITE_AT("ZavennaSelfCalSession", __LINE__, KXHAL_COMPONENT, kxapalerr_featureUnsupported));
}

// The external LO takes no options of ours: it gets an empty text.
int32_t ZavennaSelfCalSession::selfCalibrate(const std::string& options) {
  if (externalLo_ != nullptr) externalLo_->selfCalibrate(std::string());
  return loIf_.selfCalibrate(options);
}

int32_t ZavennaSelfCalSession::standaloneSelfCalibrate() {
  if (externalLo_ != nullptr) externalLo_->standaloneSelfCalibrate();
  return loIf_.standaloneSelfCalibrate();
}

int32_t ZavennaSelfCalSession::ACQO_SelfCalibrateRange(const std::string& options, int64_t steps, bool flag,
                                                       double d0, double d1, double d2, double d3, double d4) {
  // The step count, flag and five range values reach both modules unchanged; only the options text
  // differs.
  if (externalLo_ != nullptr) externalLo_->ACQO_SelfCalibrateRange(std::string(), steps, flag, d0, d1, d2, d3, d4);
  return loIf_.ACQO_SelfCalibrateRange(options, steps, flag, d0, d1, d2, d3, d4);
}

int32_t ZavennaSelfCalSession::WAVO_SelfCalibrateRange(const std::string& options, int64_t steps, bool flag,
                                                       double d0, double d1, double d2, double d3, double d4) {
  if (externalLo_ != nullptr) externalLo_->WAVO_SelfCalibrateRange(std::string(), steps, flag, d0, d1, d2, d3, d4);
  return loIf_.WAVO_SelfCalibrateRange(options, steps, flag, d0, d1, d2, d3, d4);
}

}  // namespace ZavennaV1HAL
