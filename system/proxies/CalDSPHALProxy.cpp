/*
 * Two proxies, one for the calibration input DSP and one for the output DSP, forward calls to
 * their own binding tables. Each opens a session in its constructor and closes it in its
 * destructor. KXSYS_CALIN and KXSYS_CALOUT add the calindsp_ or caloutdsp_ prefix and the class
 * name used in error sites. KXSYS_CAL_FORWARD then checks that the entry is bound and hands the
 * return code to checkCode. Bool arguments travel as bytes through flagByte.
 */
#include "system/proxies/CalDSPHALProxy.h"

#include "system/proxies/ProxyPattern.h"

#define KXSYS_CAL_NOT_BOUND(file) KXSYS_PROXY_SITE(file, __LINE__, kxapalerr_resourceNotFound)
#define KXSYS_CAL_FAILED(file) KXSYS_PROXY_SITE(file, __LINE__, retCode)
// The ##__VA_ARGS__ form drops the trailing comma when an operation has no arguments, as
// clearErrors does.
#define KXSYS_CAL_FORWARD(file, function, ...)                                           \
  kxsysproxy::requireBound(bindingTable_->has_##function(), KXSYS_CAL_NOT_BOUND(file)); \
  kxsysproxy::checkCode(bindingTable_->function(sessionHandle_, ##__VA_ARGS__), KXSYS_CAL_FAILED(file))
#define KXSYS_CALIN(function, ...) KXSYS_CAL_FORWARD("CalInDSPHALProxy", calindsp_##function, ##__VA_ARGS__)
#define KXSYS_CALOUT(function, ...) KXSYS_CAL_FORWARD("CalOutDSPHALProxy", caloutdsp_##function, ##__VA_ARGS__)

namespace caldsphal {

namespace {

// Flags travel as one byte, 0 or 1.
uint8_t flagByte(bool flag) { return flag ? 1 : 0; }

}  // namespace

CalInDSPHALProxy::CalInDSPHALProxy(caldsphaldynlib::CalInDSPHALInterface* table, const char* resourceName,
                                   void* context)
    : bindingTable_(table) {
  // Both open and close must be bound before opening, so the destructor's close always has an
  // entry.
  kxsysproxy::requireBound(bindingTable_->has_calindsp_open() && bindingTable_->has_calindsp_close(),
                           KXSYS_CAL_NOT_BOUND("CalInDSPHALProxy"));
  kxsysproxy::checkCode(bindingTable_->calindsp_open(resourceName, context, &sessionHandle_),
                        KXSYS_CAL_FAILED("CalInDSPHALProxy"));
}

// The close result is ignored so the destructor cannot throw.
CalInDSPHALProxy::~CalInDSPHALProxy() { bindingTable_->calindsp_close(sessionHandle_); }

void CalInDSPHALProxy::getTraits(CalInDSPTraits* traits, bool flag) {
  // The traits block goes as an untyped pointer that the HAL fills.
  KXSYS_CALIN(getTraits, static_cast<void*>(traits), flagByte(flag));
}
void CalInDSPHALProxy::setMeasurementSettings(const void* settings) { KXSYS_CALIN(setMeasurementSettings, settings); }
void CalInDSPHALProxy::sendMessage(uint32_t message) { KXSYS_CALIN(sendMessage, message); }
// Both buffers are filled by the HAL; no size travels with them, so the caller must provide enough
// room.
void CalInDSPHALProxy::readMeasurements(void* measurements, void* errors) {
  KXSYS_CALIN(readMeasurements, measurements, errors);
}
void CalInDSPHALProxy::clearErrors() { KXSYS_CALIN(clearErrors); }
// value is passed through unchanged with the two data buffers and the error block.
void CalInDSPHALProxy::readRawIQData(void* iData, void* qData, uint64_t value, void* errors) {
  KXSYS_CALIN(readRawIQData, iData, qData, value, errors);
}
void CalInDSPHALProxy::reUseCapturedData(bool reUse) { KXSYS_CALIN(reUseCapturedData, flagByte(reUse)); }

// Same open sequence as the input proxy, against the output table and its caloutdsp_ entries.
CalOutDSPHALProxy::CalOutDSPHALProxy(caldsphaldynlib::CalOutDSPHALInterface* table, const char* resourceName,
                                     void* context)
    : bindingTable_(table) {
  kxsysproxy::requireBound(bindingTable_->has_caloutdsp_open() && bindingTable_->has_caloutdsp_close(),
                           KXSYS_CAL_NOT_BOUND("CalOutDSPHALProxy"));
  kxsysproxy::checkCode(bindingTable_->caloutdsp_open(resourceName, context, &sessionHandle_),
                        KXSYS_CAL_FAILED("CalOutDSPHALProxy"));
}

CalOutDSPHALProxy::~CalOutDSPHALProxy() { bindingTable_->caloutdsp_close(sessionHandle_); }

void CalOutDSPHALProxy::getTraits(CalOutDSPTraits* traits, bool flag) {
  KXSYS_CALOUT(getTraits, static_cast<void*>(traits), flagByte(flag));
}
void CalOutDSPHALProxy::setStaticIValue(double value) { KXSYS_CALOUT(setStaticIValue, value); }
void CalOutDSPHALProxy::setStaticQValue(double value) { KXSYS_CALOUT(setStaticQValue, value); }
void CalOutDSPHALProxy::setStaticIQEnable(bool enable) { KXSYS_CALOUT(setStaticIQEnable, flagByte(enable)); }
void CalOutDSPHALProxy::sendMessage(uint32_t message) { KXSYS_CALOUT(sendMessage, message); }

}  // namespace caldsphal
