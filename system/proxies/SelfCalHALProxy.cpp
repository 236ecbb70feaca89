/*
 * Wraps one session of a library's self-calibration functions in the return-code style. The
 * constructor requires open and close and opens the session. Each operation requires its own entry
 * and calls it with the session handle first. It then passes the code through checked, which lets
 * checkCode reject errors and returns any code it accepts, so callers receive non-error codes as
 * values.
 */
#include "system/proxies/SelfCalHALProxy.h"

#include "system/proxies/ProxyPattern.h"

#define KXSYS_SELFCAL_NOT_BOUND(line) KXSYS_PROXY_SITE("SelfCalHALProxy", line, kxapalerr_resourceNotFound)
#define KXSYS_SELFCAL_FAILED(line) KXSYS_PROXY_SITE("SelfCalHALProxy", line, retCode)

namespace selfcalhal {

namespace {

// A code that is not an error is the operation's result.
int32_t checked(int32_t code, const kxerr_SourceLocation* site) {
  // If checkCode accepts the code, it comes back unchanged; for example, a 0 from the library
  // returns 0. An error code does not come back as a value.
  kxsysproxy::checkCode(code, site);
  return code;
}

}  // namespace

SelfCalHALProxy::SelfCalHALProxy(selfcalhaldynlib::SelfCalHALInterface* table, const char* resourceName,
                                 void* context)
    : bindingTable_(table) {
  kxsysproxy::requireBound(bindingTable_->has_selfcal_open() && bindingTable_->has_selfcal_close(),
                           KXSYS_SELFCAL_NOT_BOUND(31));
  kxsysproxy::checkCode(bindingTable_->selfcal_open(resourceName, context, &sessionHandle_),
                        KXSYS_SELFCAL_FAILED(35));
}

SelfCalHALProxy::~SelfCalHALProxy() { bindingTable_->selfcal_close(sessionHandle_); }

void SelfCalHALProxy::intermediateSelfTestDevice(kxerr_Status* testResult) {
  kxsysproxy::requireBound(bindingTable_->has_selfcal_intermediateSelfTestDevice(), KXSYS_SELFCAL_NOT_BOUND(50));
  // The accepted code is dropped here; what the test found is left by the library in testResult.
  checked(bindingTable_->selfcal_intermediateSelfTestDevice(sessionHandle_, testResult), KXSYS_SELFCAL_FAILED(50));
}

int32_t SelfCalHALProxy::selfCalibrate(const std::string& referenceClock) {
  kxsysproxy::requireBound(bindingTable_->has_selfcal_selfCalibrate(), KXSYS_SELFCAL_NOT_BOUND(56));
  // c_str() points into the caller's string and is valid only while that string is alive and
  // unchanged. That covers this call, but no later use by the library.
  return checked(bindingTable_->selfcal_selfCalibrate(sessionHandle_, referenceClock.c_str()),
                 KXSYS_SELFCAL_FAILED(56));
}

int32_t SelfCalHALProxy::standaloneSelfCalibrate() {
  kxsysproxy::requireBound(bindingTable_->has_selfcal_standaloneSelfCalibrate(), KXSYS_SELFCAL_NOT_BOUND(62));
  return checked(bindingTable_->selfcal_standaloneSelfCalibrate(sessionHandle_), KXSYS_SELFCAL_FAILED(62));
}

int32_t SelfCalHALProxy::ACQO_SelfCalibrateRange(const std::string& referenceClock, int64_t value,
                                                 bool includeIqRate, double d0, double d1, double d2, double d3,
                                                 double iqRate) {
  kxsysproxy::requireBound(bindingTable_->has_selfcal_ACQO_SelfCalibrateRange(), KXSYS_SELFCAL_NOT_BOUND(70));
  // includeIqRate becomes 1 or 0 for the library's int32_t parameter, and the other values go
  // across as given. WAVO_SelfCalibrateRange below sends the same arguments to its own entry.
  return checked(bindingTable_->selfcal_ACQO_SelfCalibrateRange(sessionHandle_, referenceClock.c_str(), value,
                                                                static_cast<int32_t>(includeIqRate), d0, d1, d2,
                                                                d3, iqRate),
                 KXSYS_SELFCAL_FAILED(70));
}

int32_t SelfCalHALProxy::WAVO_SelfCalibrateRange(const std::string& referenceClock, int64_t value,
                                                 bool includeIqRate, double d0, double d1, double d2, double d3,
                                                 double iqRate) {
  kxsysproxy::requireBound(bindingTable_->has_selfcal_WAVO_SelfCalibrateRange(), KXSYS_SELFCAL_NOT_BOUND(78));
  return checked(bindingTable_->selfcal_WAVO_SelfCalibrateRange(sessionHandle_, referenceClock.c_str(), value,
                                                                static_cast<int32_t>(includeIqRate), d0, d1, d2,
                                                                d3, iqRate),
                 KXSYS_SELFCAL_FAILED(78));
}

}  // namespace selfcalhal
