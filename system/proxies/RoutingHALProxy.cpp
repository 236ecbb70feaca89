/*
 * Wraps one session of a library's routing functions in the status style: each call gets a fresh
 * kxerr_Status for the library to fill, and checkStatus judges it once the call returns. The
 * constructor checks that open and close are bound and opens the session. Every operation checks
 * its own entry first, then passes the session handle ahead of its arguments.
 */
#include "system/proxies/RoutingHALProxy.h"

#include "system/proxies/ProxyPattern.h"

// There is no failure-site macro here: a failing status is judged by checkStatus from the status
// itself, so only the not-bound case names a site.
#define KXSYS_ROUTING_NOT_BOUND(line) KXSYS_PROXY_SITE("RoutingHALProxy", line, kxapalerr_resourceNotFound)

namespace routinghal {

RoutingHALProxy::RoutingHALProxy(routinghaldynlib::RoutingHALInterface* table, const char* resourceName,
                                 void* context)
    : bindingTable_(table) {
  kxsysproxy::requireBound(bindingTable_->has_routinghal_open() && bindingTable_->has_routinghal_close(),
                           KXSYS_ROUTING_NOT_BOUND(17));
  // A new status for each call means the judgment sees only what this library call reported.
  kxerr_Status status = kxsysproxy::freshStatus();
  bindingTable_->routinghal_open(resourceName, context, &sessionHandle_, &status);
  kxsysproxy::checkStatus(status);
}

// close is given no status, so nothing it reports reaches the caller.
RoutingHALProxy::~RoutingHALProxy() { bindingTable_->routinghal_close(sessionHandle_); }

void RoutingHALProxy::sendMessage(uint32_t message) {
  kxsysproxy::requireBound(bindingTable_->has_routinghal_sendMessage(), KXSYS_ROUTING_NOT_BOUND(36));
  kxerr_Status status = kxsysproxy::freshStatus();
  bindingTable_->routinghal_sendMessage(sessionHandle_, message, &status);
  kxsysproxy::checkStatus(status);
}

void RoutingHALProxy::deployImportSignal(uint32_t terminalId, const char* source) {
  kxsysproxy::requireBound(bindingTable_->has_routinghal_deployImportSignal(), KXSYS_ROUTING_NOT_BOUND(48));
  kxerr_Status status = kxsysproxy::freshStatus();
  bindingTable_->routinghal_deployImportSignal(sessionHandle_, terminalId, source, &status);
  kxsysproxy::checkStatus(status);
}

void RoutingHALProxy::deployExportSignal(uint32_t terminalId, const char* destinations) {
  kxsysproxy::requireBound(bindingTable_->has_routinghal_deployExportSignal(), KXSYS_ROUTING_NOT_BOUND(60));
  kxerr_Status status = kxsysproxy::freshStatus();
  bindingTable_->routinghal_deployExportSignal(sessionHandle_, terminalId, destinations, &status);
  kxsysproxy::checkStatus(status);
}

void RoutingHALProxy::deployInternalSignal(const char* source, const char* destinations) {
  kxsysproxy::requireBound(bindingTable_->has_routinghal_deployInternalSignal(), KXSYS_ROUTING_NOT_BOUND(72));
  kxerr_Status status = kxsysproxy::freshStatus();
  bindingTable_->routinghal_deployInternalSignal(sessionHandle_, source, destinations, &status);
  kxsysproxy::checkStatus(status);
}

const char* RoutingHALProxy::getTerminalName(uint32_t terminalId) {
  kxsysproxy::requireBound(bindingTable_->has_routinghal_getTerminalName(), KXSYS_ROUTING_NOT_BOUND(84));
  kxerr_Status status = kxsysproxy::freshStatus();
  const char* name = bindingTable_->routinghal_getTerminalName(sessionHandle_, terminalId, &status);
  // The status is judged before the pointer is returned, so a caller gets name only when
  // checkStatus accepts the call. The text stays the library's and is not copied.
  kxsysproxy::checkStatus(status);
  return name;
}

}  // namespace routinghal
