/* PXI plug-in entry points for the VISA host. Each returns the host's 32-bit completion
   code: 0 success, 0x3FFF.... a warning, 0xBFFF.... an error; a failed driver or platform
   call returns its own negative code. A session handle is valid from PpiOpen until PpiClose
   or the last PpiFinalizePlugin. */
#ifndef KXHAL_VISAPXIPLUGIN_H
#define KXHAL_VISAPXIPLUGIN_H

#include <stdint.h>

#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

KXHAL_EXPORT int32_t PpiInitializePlugin(void);
KXHAL_EXPORT int32_t PpiFinalizePlugin(void);
/* Writes *count always; ids and, when flags is not NULL, flags (1 each) only when the
   capacity holds every device. */
KXHAL_EXPORT int32_t PpiGetDeviceIDs(uint16_t wantFlags, int32_t capacity, uint64_t* ids, uint16_t* flags,
                                     int32_t* count);
KXHAL_EXPORT int32_t PpiOpen(int32_t domain, uint32_t bus, uint32_t device, uint32_t function, void** session);
KXHAL_EXPORT int32_t PpiClose(void* session);
KXHAL_EXPORT int32_t PpiGetSpaceInfo(void* session, uint32_t space, int16_t* kind, uint64_t* base, uint64_t* size);
KXHAL_EXPORT int32_t PpiGetDeviceAttribute(void* session, uint32_t attribute, void* value);
KXHAL_EXPORT int32_t PpiBlockRead(void* session, uint32_t unused, uint32_t space, uint64_t offset,
                                  uint32_t transferParameter, uint16_t flag, void* buffer, uint64_t count,
                                  uint32_t mode);
KXHAL_EXPORT int32_t PpiBlockWrite(void* session, uint32_t unused, uint32_t space, uint64_t offset,
                                   uint32_t transferParameter, uint16_t flag, const void* buffer, uint64_t count,
                                   uint32_t mode);

/* Not offered: each returns 0xBFFF0081 at once; whatever the host passes is ignored. */
KXHAL_EXPORT int32_t PpiMapMemory(void);
KXHAL_EXPORT int32_t PpiUnmapMemory(void);
KXHAL_EXPORT int32_t PpiEnableInterrupts(void);
KXHAL_EXPORT int32_t PpiWaitInterrupt(void);
KXHAL_EXPORT int32_t PpiDisableAndAbortWaitInterrupt(void);
KXHAL_EXPORT int32_t PpiTerminateIO(void);

KXHAL_EXTERN_C_END

#endif
