/* Device family of the module HAL: open a module from its JSON device descriptor and a
   subsystem instance ("ai/", "ao/", either optionally followed by "0", or "none"), hand out
   the per-kind contexts the other families open their handles from, and close it all.
   Every function but device_close returns 0 or a negative code. */
#ifndef KXHAL_DEVICE_H
#define KXHAL_DEVICE_H

#include <stdint.h>

#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

/* Context kinds the module serves; any other kind gives a placeholder that designates
   no session and must not be passed to a family open. */
enum {
  kDeviceContextLOConfig = 1,
  kDeviceContextBasecardConfig = 7,
  kDeviceContextRFConfig = 8,
  kDeviceContextListMode = 22,
  kDeviceContextSelfCal = 24,
  kDeviceContextRouting = 25,
  kDeviceContextReservation = 28,
  kDeviceContextSecondLOConfig = 29,
  kDeviceContextSettings = 30,
  kDeviceContextVarnLo = 31,
  kDeviceContextDataAccess = 32
};

/* *deviceOut is set to NULL once the arguments are not NULL, and to the device on success. */
KXHAL_EXPORT int32_t device_open(const char* descriptor, const char* subsystemInstance, void** deviceOut);
/* The context of that kind, made on first request; valid until device_close. */
KXHAL_EXPORT int32_t device_getContext(void* device, uint32_t kind, uint8_t index, void** contextOut);
/* Closes the device file, then every session made from the device. NULL does nothing. */
KXHAL_EXPORT void device_close(void* device);

KXHAL_EXTERN_C_END

#endif
