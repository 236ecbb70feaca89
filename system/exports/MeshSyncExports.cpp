// The trigger-clock synchronization family: arguments go to the device's synchronization
// object unchanged; the one measured value is stored once the call returned.
#include "meshsync.h"
#include "system/exports/SystemExportWrapper.h"
#include "system/proxies/MeshSyncHALProxy.h"

using meshsynchal::MeshSyncHALInterface;

namespace {

// A stateless dispatcher for MeshSyncHALInterface. Each call first checks that the handle is
// non-null, then checks the listed pointers in order. It then casts the handle to the interface
// and runs the lambda. The call returns 0 on success, the thrown kxerr code on a kxerr failure,
// and the software-fault code for any other exception.
constexpr kxsysexport::Operations<MeshSyncHALInterface> sync;

}  // namespace

extern "C" {

// deviceJson, context and handleOut are refused with kxapalerr_invalidParameter if null. The
// handle is the baseband factory's existing synchronization object for deviceJson, not a new
// allocation.
int32_t meshsync_open(const char* deviceJson, void* context, void** handleOut) {
  return kxsysexport::openFamily(
      deviceJson, context, handleOut,
      [](rfvrkresources::ResourceFactory& f) -> void* { return f.getMeshSyncHAL(); });
}

// The object stays with the device.
void meshsync_close(void*) {}

// There are no pointer arguments, so only the handle is checked.
int32_t meshsync_configureMesh(void* handle, uint32_t first, uint32_t second) {
  return sync(handle, [&](MeshSyncHALInterface& m) { m.configureMesh(first, second); });
}
int32_t meshsync_configureTriggerSynchronization(void* handle, uint64_t configurationCount,
                                                 const void* triggerSyncConfigurations) {
  // A null triggerSyncConfigurations is refused before the object is reached. configurationCount
  // is not checked here, so zero goes through as given.
  return sync(handle, {triggerSyncConfigurations}, [&](MeshSyncHALInterface& m) {
    m.configureTriggerSynchronization(configurationCount, triggerSyncConfigurations);
  });
}
int32_t meshsync_enableMeshMeasurement(void* handle) {
  return sync(handle, [](MeshSyncHALInterface& m) { m.enableMeshMeasurement(); });
}
int32_t meshsync_disableMeshMeasurement(void* handle) {
  return sync(handle, [](MeshSyncHALInterface& m) { m.disableMeshMeasurement(); });
}
int32_t meshsync_sendSyncPulse(void* handle) {
  return sync(handle, [](MeshSyncHALInterface& m) { m.sendSyncPulse(); });
}
int32_t meshsync_readMeshMeasurement(void* handle, uint32_t first, double second,
                                     double* measurementInSeconds) {
  // A null measurementInSeconds is refused before readMeshMeasurement runs. If that call throws,
  // the caller's double keeps its old value.
  return sync(handle, {measurementInSeconds}, [&](MeshSyncHALInterface& m) {
    const double seconds = m.readMeshMeasurement(first, second);
    *measurementInSeconds = seconds;
  });
}
// The three adjustment steps differ only in argument shape: one double for fine, one uint32_t for
// medium, two uint32_t for coarse. None is range-checked here.
int32_t meshsync_applyFineAdjustment(void* handle, double adjustment) {
  return sync(handle, [&](MeshSyncHALInterface& m) { m.applyFineAdjustment(adjustment); });
}
int32_t meshsync_applyMediumAdjustment(void* handle, uint32_t adjustment) {
  return sync(handle, [&](MeshSyncHALInterface& m) { m.applyMediumAdjustment(adjustment); });
}
int32_t meshsync_applyCoarseAdjustment(void* handle, uint32_t first, uint32_t second) {
  return sync(handle, [&](MeshSyncHALInterface& m) { m.applyCoarseAdjustment(first, second); });
}
int32_t meshsync_calibrateTDC(void* handle) {
  return sync(handle, [](MeshSyncHALInterface& m) { m.calibrateTDC(); });
}
// The delay in seconds reaches the object unchanged, with no range check in this wrapper.
int32_t meshsync_setConverterDelayInSeconds(void* handle, double converterDelayInSeconds) {
  return sync(handle,
              [&](MeshSyncHALInterface& m) { m.setConverterDelayInSeconds(converterDelayInSeconds); });
}

}  // extern "C"
