// The trigger-clock synchronization family of the baseband library (return-code style), its
// interface and the null synchronizer of a simulated factory or a module that reports none.
#pragma once

#include <cstdint>

#include "system/binding/BindingTables.h"

namespace meshsynchal {

// Callers hold either the proxy, which reaches the library, or the null synchronizer, and use both
// through these same calls.
class MeshSyncHALInterface {
 public:
  virtual ~MeshSyncHALInterface() = default;
  virtual void configureMesh(uint32_t first, uint32_t second) = 0;
  // configurationCount counts the records at triggerSyncConfigurations; the proxy passes the
  // pointer through without reading it.
  virtual void configureTriggerSynchronization(uint64_t configurationCount,
                                               const void* triggerSyncConfigurations) = 0;
  virtual void enableMeshMeasurement() = 0;
  virtual void disableMeshMeasurement() = 0;
  virtual void sendSyncPulse() = 0;
  // The measurement in seconds.
  virtual double readMeshMeasurement(uint32_t first, double second) = 0;
  virtual void applyFineAdjustment(double adjustment) = 0;
  virtual void applyMediumAdjustment(uint32_t adjustment) = 0;
  virtual void applyCoarseAdjustment(uint32_t first, uint32_t second) = 0;
  virtual void calibrateTDC() = 0;
  virtual void setConverterDelayInSeconds(double seconds) = 0;
};

// Owns one library session for its lifetime: opened in the constructor, closed in the destructor,
// and used by every call in between.
class MeshSyncHALProxy final : public MeshSyncHALInterface {
 public:
  // meshsync_open(resourceName, context); throws what the open reports.
  MeshSyncHALProxy(meshsynchaldynlib::MeshSyncHALInterface* table, const char* resourceName, void* context);
  ~MeshSyncHALProxy() override;
  // Copies are deleted so no two objects close the same session; with no move declared either, the
  // object cannot be moved and is kept in place or held by pointer.
  MeshSyncHALProxy(const MeshSyncHALProxy&) = delete;
  MeshSyncHALProxy& operator=(const MeshSyncHALProxy&) = delete;

  void configureMesh(uint32_t first, uint32_t second) override;
  // More than 2147483647 records: -52005 before anything else.
  void configureTriggerSynchronization(uint64_t configurationCount,
                                       const void* triggerSyncConfigurations) override;
  void enableMeshMeasurement() override;
  void disableMeshMeasurement() override;
  void sendSyncPulse() override;
  double readMeshMeasurement(uint32_t first, double second) override;
  void applyFineAdjustment(double adjustment) override;
  void applyMediumAdjustment(uint32_t adjustment) override;
  void applyCoarseAdjustment(uint32_t first, uint32_t second) override;
  void calibrateTDC() override;
  void setConverterDelayInSeconds(double seconds) override;

 private:
  // Not owned: the destructor only calls close through it, so the table must outlive the proxy.
  meshsynchaldynlib::MeshSyncHALInterface* bindingTable_;
  // Filled by the open in the constructor and passed as the first argument to every library entry,
  // close included.
  void* sessionHandle_ = nullptr;
};

// Does nothing and measures 0 seconds.
class MeshSyncHALNull final : public MeshSyncHALInterface {
 public:
  void configureMesh(uint32_t, uint32_t) override {}
  void configureTriggerSynchronization(uint64_t, const void*) override {}
  void enableMeshMeasurement() override {}
  void disableMeshMeasurement() override {}
  void sendSyncPulse() override {}
  // Returns 0.0 whatever the arguments, so callers get a zero measurement without any library.
  double readMeshMeasurement(uint32_t, double) override { return 0.0; }
  void applyFineAdjustment(double) override {}
  void applyMediumAdjustment(uint32_t) override {}
  void applyCoarseAdjustment(uint32_t, uint32_t) override {}
  void calibrateTDC() override {}
  void setConverterDelayInSeconds(double) override {}
};

}  // namespace meshsynchal
