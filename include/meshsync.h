/* Trigger-clock synchronization family of the system HAL: the baseband module's part in
   synchronizing triggers and sample clocks across devices (shared clock, trigger
   synchronization, clock-phase measurement, synchronization pulse, fine/medium/coarse
   adjustments, converter calibration and delay). Every function returns 0 or a negative code
   and writes its output only on success. The handle is the device's synchronization object:
   every meshsync_open on one device gives the same handle, meshsync_close changes nothing, and
   it works until device_close. */
#ifndef KXHAL_MESHSYNC_H
#define KXHAL_MESHSYNC_H

#include <stdint.h>

#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

/* deviceJson and context (from device_getContext) must not be NULL; nor handleOut. */
KXHAL_EXPORT int32_t meshsync_open(const char* deviceJson, void* context, void** handleOut);
KXHAL_EXPORT void meshsync_close(void* handle);
KXHAL_EXPORT int32_t meshsync_configureMesh(void* handle, uint32_t first, uint32_t second);
/* At most 2147483647 records of the baseband module's layout; more is refused (-52005). */
KXHAL_EXPORT int32_t meshsync_configureTriggerSynchronization(void* handle, uint64_t configurationCount,
                                                              const void* triggerSyncConfigurations);
KXHAL_EXPORT int32_t meshsync_enableMeshMeasurement(void* handle);
KXHAL_EXPORT int32_t meshsync_disableMeshMeasurement(void* handle);
KXHAL_EXPORT int32_t meshsync_sendSyncPulse(void* handle);
KXHAL_EXPORT int32_t meshsync_readMeshMeasurement(void* handle, uint32_t first, double second,
                                                  double* measurementInSeconds);
KXHAL_EXPORT int32_t meshsync_applyFineAdjustment(void* handle, double adjustment);
KXHAL_EXPORT int32_t meshsync_applyMediumAdjustment(void* handle, uint32_t adjustment);
KXHAL_EXPORT int32_t meshsync_applyCoarseAdjustment(void* handle, uint32_t first, uint32_t second);
KXHAL_EXPORT int32_t meshsync_calibrateTDC(void* handle);
KXHAL_EXPORT int32_t meshsync_setConverterDelayInSeconds(void* handle, double converterDelayInSeconds);

KXHAL_EXTERN_C_END

#endif
