// The self-calibration family of a loaded HAL library, return-code style.
#pragma once

#include "families/selfcal/SelfCalHALInterface.h"
#include "system/binding/BindingTables.h"

namespace selfcalhal {

// Holds one library session, opened in the constructor and closed in the destructor. Copying is
// deleted so the handle is closed only once.
class SelfCalHALProxy final : public SelfCalHALInterface {
 public:
  // selfcal_open(resourceName, context); throws what the open reports.
  SelfCalHALProxy(selfcalhaldynlib::SelfCalHALInterface* table, const char* resourceName, void* context);
  ~SelfCalHALProxy() override;
  SelfCalHALProxy(const SelfCalHALProxy&) = delete;
  SelfCalHALProxy& operator=(const SelfCalHALProxy&) = delete;

  // Unlike the calibrations below, it returns no code. testResult is filled by the library, and
  // the proxy does not touch it.
  void intermediateSelfTestDevice(kxerr_Status* testResult) override;
  // Each returns the library's code when it is not an error (0 or a warning).
  int32_t selfCalibrate(const std::string& referenceClock) override;
  int32_t standaloneSelfCalibrate() override;
  int32_t ACQO_SelfCalibrateRange(const std::string& referenceClock, int64_t value, bool includeIqRate, double d0,
                                  double d1, double d2, double d3, double iqRate) override;
  int32_t WAVO_SelfCalibrateRange(const std::string& referenceClock, int64_t value, bool includeIqRate, double d0,
                                  double d1, double d2, double d3, double iqRate) override;

 private:
  // Borrowed; it must stay valid until the destructor has called selfcal_close.
  selfcalhaldynlib::SelfCalHALInterface* bindingTable_;
  void* sessionHandle_ = nullptr;
};

// Every calibration returns 0, meaning neither error nor warning, and intermediateSelfTestDevice
// leaves testResult as the caller set it.
class SelfCalHALNull final : public SelfCalHALInterface {
 public:
  void intermediateSelfTestDevice(kxerr_Status*) override {}
  int32_t selfCalibrate(const std::string&) override { return 0; }
  int32_t standaloneSelfCalibrate() override { return 0; }
  int32_t ACQO_SelfCalibrateRange(const std::string&, int64_t, bool, double, double, double, double,
                                  double) override {
    return 0;
  }
  int32_t WAVO_SelfCalibrateRange(const std::string&, int64_t, bool, double, double, double, double,
                                  double) override {
    return 0;
  }
};

}  // namespace selfcalhal
