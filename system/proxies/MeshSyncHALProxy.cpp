/*
 * Forwards each trigger-clock synchronization operation to its entry in a loaded library's binding
 * table, passing first the session handle the constructor opened. Every forward checks that the
 * entry is bound, throwing resource-not-found at a fixed site if not, then calls it and throws
 * when the return code is nonzero. The constructor must succeed before any operation can run,
 * since the handle comes from its open, and the destructor closes that handle. Only
 * configureTriggerSynchronization checks an argument of its own.
 */
#include "system/proxies/MeshSyncHALProxy.h"

#include "system/proxies/ProxyPattern.h"

#define KXSYS_MESHSYNC_NOT_BOUND(line) KXSYS_PROXY_SITE("MeshSyncHALProxy", line, kErrorApalResourceNotFound)
#define KXSYS_MESHSYNC_FAILED(line) KXSYS_PROXY_SITE("MeshSyncHALProxy", line, retCode)
// The ## before __VA_ARGS__ drops the comma when no arguments follow, so enableMeshMeasurement and
// the other argument-less calls expand to meshsync_name(sessionHandle_).
#define KXSYS_MESHSYNC_FORWARD(name, notBound, failed, ...)                                           \
  kxsysproxy::requireBound(bindingTable_->has_meshsync_##name(), KXSYS_MESHSYNC_NOT_BOUND(notBound)); \
  kxsysproxy::checkCode(bindingTable_->meshsync_##name(sessionHandle_, ##__VA_ARGS__),                \
                        KXSYS_MESHSYNC_FAILED(failed))

namespace meshsynchal {

namespace {

// The library counts the records in 31 bits.
constexpr uint64_t kMostConfigurations = 2147483647;

}  // namespace

MeshSyncHALProxy::MeshSyncHALProxy(meshsynchaldynlib::MeshSyncHALInterface* table, const char* resourceName,
                                   void* context)
    : bindingTable_(table) {
  // Close is checked here too because the destructor calls it without a check; if this check or
  // the open throws, the object never finishes constructing, so its destructor and close do not
  // run.
  kxsysproxy::requireBound(bindingTable_->has_meshsync_open() && bindingTable_->has_meshsync_close(),
                           KXSYS_MESHSYNC_NOT_BOUND(19));
  kxsysproxy::checkCode(bindingTable_->meshsync_open(resourceName, context, &sessionHandle_),
                        KXSYS_MESHSYNC_FAILED(23));
}

// The close's return code is ignored, so destruction never throws.
MeshSyncHALProxy::~MeshSyncHALProxy() { bindingTable_->meshsync_close(sessionHandle_); }

void MeshSyncHALProxy::configureMesh(uint32_t a, uint32_t b) {
  KXSYS_MESHSYNC_FORWARD(configureMesh, 38, 42, a, b);
}

void MeshSyncHALProxy::configureTriggerSynchronization(uint64_t count, const void* configurations) {
  // A count of 2147483648 throws the invalid-parameter error here, before the binding check or any
  // library call; 2147483647 passes through.
  if (count > kMostConfigurations) {
    kxerr::throwAtSite(kxapalerr_invalidParameter,
                       KXSYS_PROXY_SITE("MeshSyncHALProxy", 51, kErrorApalInvalidParameter));
  }
  KXSYS_MESHSYNC_FORWARD(configureTriggerSynchronization, 59, 63, count, configurations);
}

void MeshSyncHALProxy::enableMeshMeasurement() { KXSYS_MESHSYNC_FORWARD(enableMeshMeasurement, 71, 75); }
void MeshSyncHALProxy::disableMeshMeasurement() { KXSYS_MESHSYNC_FORWARD(disableMeshMeasurement, 83, 87); }
void MeshSyncHALProxy::sendSyncPulse() { KXSYS_MESHSYNC_FORWARD(sendSyncPulse, 95, 99); }

double MeshSyncHALProxy::readMeshMeasurement(uint32_t a, double b) {
  double seconds = 0.0;
  KXSYS_MESHSYNC_FORWARD(readMeshMeasurement, 107, 112, a, b, &seconds);
  return seconds;
}

void MeshSyncHALProxy::applyFineAdjustment(double v) {
  KXSYS_MESHSYNC_FORWARD(applyFineAdjustment, 121, 125, v);
}
void MeshSyncHALProxy::applyMediumAdjustment(uint32_t v) {
  KXSYS_MESHSYNC_FORWARD(applyMediumAdjustment, 133, 137, v);
}
void MeshSyncHALProxy::applyCoarseAdjustment(uint32_t a, uint32_t b) {
  KXSYS_MESHSYNC_FORWARD(applyCoarseAdjustment, 145, 149, a, b);
}
void MeshSyncHALProxy::calibrateTDC() { KXSYS_MESHSYNC_FORWARD(calibrateTDC, 157, 161); }
void MeshSyncHALProxy::setConverterDelayInSeconds(double s) {
  KXSYS_MESHSYNC_FORWARD(setConverterDelayInSeconds, 169, 173, s);
}

}  // namespace meshsynchal
