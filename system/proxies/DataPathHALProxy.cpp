/*
 * Forwards each data-path call to the matching datapath_ entry point of a binding table, with the
 * session handle that datapath_open filled in passed as the first argument. Each call first tests
 * that its entry point is bound, giving a site that carries kxapalerr_resourceNotFound if not. It
 * then passes the returned code to checkCode with a site tagged by the calling line. The
 * constructor needs both open and close bound before it opens, and the destructor closes that same
 * handle. Results come back through locals that the library writes, so each method that returns a
 * value starts that local from a fixed default.
 */
#include "system/proxies/DataPathHALProxy.h"

#include "system/proxies/ProxyPattern.h"

// __LINE__ is taken where the macro is expanded, so each site names the line of the method that
// used it, not this definition.
#define KXSYS_DATAPATH_NOT_BOUND() KXSYS_PROXY_SITE("DataPathHALProxy", __LINE__, kxapalerr_resourceNotFound)
#define KXSYS_DATAPATH_FAILED() KXSYS_PROXY_SITE("DataPathHALProxy", __LINE__, retCode)
// Bound test, call with the session handle first, judge the code. Both sites on this line.
#define KXSYS_DATAPATH_FORWARD(name, ...)                                                   \
  kxsysproxy::requireBound(bindingTable_->has_datapath_##name(), KXSYS_DATAPATH_NOT_BOUND()); \
  kxsysproxy::checkCode(bindingTable_->datapath_##name(sessionHandle_, ##__VA_ARGS__), KXSYS_DATAPATH_FAILED())

namespace datapathhal {

DataPathHALProxy::DataPathHALProxy(datapathhaldynlib::DataPathHALInterface* table, const char* resourceName,
                                   void* context)
    : bindingTable_(table) {
  // Both ends are tested before anything is opened, so a proxy that did open can always reach
  // datapath_close in its destructor.
  kxsysproxy::requireBound(bindingTable_->has_datapath_open() && bindingTable_->has_datapath_close(),
                           KXSYS_DATAPATH_NOT_BOUND());
  // When checkCode throws here, construction ends and the destructor never runs, so a failed open
  // is never closed.
  kxsysproxy::checkCode(bindingTable_->datapath_open(resourceName, context, &sessionHandle_),
                        KXSYS_DATAPATH_FAILED());
}

// The code from close is not checked, and there is no bound test here; the constructor already
// required close to be bound.
DataPathHALProxy::~DataPathHALProxy() { bindingTable_->datapath_close(sessionHandle_); }

void DataPathHALProxy::sendMessages(const void* messages, uint64_t messageCount) {
  kxsysproxy::requireBound(bindingTable_->has_datapath_sendMessages(), KXSYS_DATAPATH_NOT_BOUND());
  // The limit is tested after the bound test and before the call. For example, 4294967296 messages
  // fails with kxapalerr_invalidParameter, while 4294967295 passes through the 32-bit cast below
  // unchanged.
  if (messageCount > UINT32_MAX) {
    kxerr::throwAtSite(kxapalerr_invalidParameter,
                       KXSYS_PROXY_SITE("DataPathHALProxy", __LINE__, kxapalerr_invalidParameter));
  }
  kxsysproxy::checkCode(
      bindingTable_->datapath_sendMessages(sessionHandle_, messages, static_cast<uint32_t>(messageCount)),
      KXSYS_DATAPATH_FAILED());
}

// Each of these methods is the macro alone: the bound test, then the call with sessionHandle_ and
// the given arguments in order, then the code check. Values reach the caller only through the
// caller's own pointers.
void DataPathHALProxy::checkStatus(uint64_t value) { KXSYS_DATAPATH_FORWARD(checkStatus, value); }
void DataPathHALProxy::checkStatusWithContext(uint64_t value) { KXSYS_DATAPATH_FORWARD(checkStatusWithContext, value); }
void DataPathHALProxy::clearStatus(uint64_t value) { KXSYS_DATAPATH_FORWARD(clearStatus, value); }
void DataPathHALProxy::readDSPGroupDelay(uint32_t* delay) { KXSYS_DATAPATH_FORWARD(readDSPGroupDelay, delay); }
void DataPathHALProxy::readDSPPipelineDelay(uint32_t* delay) { KXSYS_DATAPATH_FORWARD(readDSPPipelineDelay, delay); }
void DataPathHALProxy::readDataDelayRange(uint32_t* minimum, uint32_t* maximum) {
  KXSYS_DATAPATH_FORWARD(readDataDelayRange, minimum, maximum);
}
void DataPathHALProxy::programDataDelay(uint32_t delay) { KXSYS_DATAPATH_FORWARD(programDataDelay, delay); }
void DataPathHALProxy::programDSPIgnoreOverflow(bool ignore) {
  // The bool is narrowed to a byte of 0 or 1 before it reaches the library, and programEqBypass
  // does the same.
  KXSYS_DATAPATH_FORWARD(programDSPIgnoreOverflow, static_cast<uint8_t>(ignore ? 1 : 0));
}
void DataPathHALProxy::programEqBypass(bool bypass) {
  KXSYS_DATAPATH_FORWARD(programEqBypass, static_cast<uint8_t>(bypass ? 1 : 0));
}
void DataPathHALProxy::getPFI0FpgaDelay(double* delay) { KXSYS_DATAPATH_FORWARD(getPFI0FpgaDelay, delay); }
void DataPathHALProxy::getRoutingDelay(double* delay) { KXSYS_DATAPATH_FORWARD(getRoutingDelay, delay); }
void DataPathHALProxy::getAuroraDelay(double* delay) { KXSYS_DATAPATH_FORWARD(getAuroraDelay, delay); }
void DataPathHALProxy::programAnalogFrontEndDelay(double delay) {
  KXSYS_DATAPATH_FORWARD(programAnalogFrontEndDelay, delay);
}
void DataPathHALProxy::programMarkerDelay(double delay) { KXSYS_DATAPATH_FORWARD(programMarkerDelay, delay); }
void DataPathHALProxy::programPostRouteEventDelay(double delay) {
  KXSYS_DATAPATH_FORWARD(programPostRouteEventDelay, delay);
}
void DataPathHALProxy::programPreRouteTriggerDelay(double delay) {
  KXSYS_DATAPATH_FORWARD(programPreRouteTriggerDelay, delay);
}

// The local starts as "none" and the code is judged like every other: a failing library
// never hands back a value it did not set.
void* DataPathHALProxy::computeTriggerTimestampsSettings(const void* first, const void* second) {
  void* settings = nullptr;
  KXSYS_DATAPATH_FORWARD(computeTriggerTimestampsSettings, first, second, &settings);
  return settings;
}

void DataPathHALProxy::destroyTriggerTimestampsSettings(void* settings) {
  KXSYS_DATAPATH_FORWARD(destroyTriggerTimestampsSettings, settings);
}
void DataPathHALProxy::applyTriggerTimestampsSettings(void* settings) {
  KXSYS_DATAPATH_FORWARD(applyTriggerTimestampsSettings, settings);
}

double DataPathHALProxy::computeReferenceSampleTimestamp(uint64_t first, uint64_t second, double value) {
  // Starts at 0.0, so the returned double is defined even if the library leaves it unwritten.
  double result = 0.0;
  // The out pointer goes between second and value, following the entry point's parameter order
  // rather than the method's.
  KXSYS_DATAPATH_FORWARD(computeReferenceSampleTimestamp, first, second, &result, value);
  return result;
}

double DataPathHALProxy::computeRelativeToFirstRecordT0(uint8_t flag, const void* first, const void* second,
                                                        uint64_t value, double firstValue, double secondValue) {
  double result = 0.0;
  // Here the out pointer is fifth, after value and before the two doubles.
  KXSYS_DATAPATH_FORWARD(computeRelativeToFirstRecordT0, flag, first, second, value, &result, firstValue,
                         secondValue);
  return result;
}

double DataPathHALProxy::computeReferenceTriggerCorrection(uint64_t first, uint64_t second, uint8_t flag,
                                                           double firstValue, double secondValue) {
  double result = 0.0;
  // Here &result comes right after flag and before the two doubles.
  KXSYS_DATAPATH_FORWARD(computeReferenceTriggerCorrection, first, second, flag, &result, firstValue, secondValue);
  return result;
}

bool DataPathHALProxy::isDone() {
  uint8_t done = 1;
  KXSYS_DATAPATH_FORWARD(isDone, &done);
  // Any nonzero byte counts as done, so a library that writes 2 still yields true.
  return done != 0;
}

// There are no arguments beyond the handle, and ##__VA_ARGS__ drops the trailing comma, so the
// call gets sessionHandle_ alone.
void DataPathHALProxy::waitForDone() { KXSYS_DATAPATH_FORWARD(waitForDone); }

}  // namespace datapathhal
