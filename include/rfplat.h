/* RF platform family of the HAL libraries: identity and state of the module's hardware
   parts (serial numbers, revisions, part and assembly numbers, firmware revisions,
   temperatures, power, self test, reset) and its flash devices with their partitions.
   A handle comes from rfplat_open on a device-interface path and is freed by rfplat_close.
   Every function returns 0 or a negative code, except rfplat_close (nothing) and
   rfplat_selfTest and rfplat_getConnectedDevices, which report through their status. */
#ifndef KXHAL_RFPLAT_H
#define KXHAL_RFPLAT_H

#include <stdint.h>

#include "kxerr_status.h"
#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

/* One connected hardware part (152 bytes). name is NUL-terminated, at most 127 characters;
   the reserved bytes and the bytes after name's terminator have no defined content. */
typedef struct rfplat_ConnectedDeviceInfo {
  uint64_t pid;
  uint64_t parentPid;
  uint8_t index;
  uint8_t parentIndex;
  uint8_t hasFlash;
  uint8_t reserved[5];
  char name[128];
} rfplat_ConnectedDeviceInfo;

/* resource: a device-interface path beginning with "/", or a JSON object whose member
   "deviceInterfacePath" (any letter case) holds it. options must be NULL or empty.
   *sessionOut must be NULL on entry. */
KXHAL_EXPORT int32_t rfplat_open(const char* resource, const char* options, void** sessionOut);
KXHAL_EXPORT void rfplat_close(void* session);

KXHAL_EXPORT int32_t rfplat_resetDevice(void* session);
KXHAL_EXPORT int32_t rfplat_checkInitializationStatus(void* session, const char* component);
KXHAL_EXPORT int32_t rfplat_reserveDeviceForFirmwareUpdate(void* session);
KXHAL_EXPORT int32_t rfplat_unreserveDeviceAfterFirmwareUpdate(void* session);
KXHAL_EXPORT int32_t rfplat_programFirmwareRevisions(void* session, const char* firmwareTarget,
                                                     const char* component, uint32_t first, uint32_t second);
KXHAL_EXPORT void rfplat_selfTest(void* session, const char* component, kxerr_Status* status);

/* Fixed buffer: size > 0; the text and its NUL must fit (else -52019, buffer untouched).
   descriptor must be NULL. */
KXHAL_EXPORT int32_t rfplat_getSerialNumber2(void* session, const void* descriptor, char* buffer,
                                             int32_t size, const char* component);
KXHAL_EXPORT int32_t rfplat_getSerialNumber(void* session, const void* descriptor, char* buffer,
                                            int32_t size);

/* Size in and out: *size receives the needed size (text and NUL); a NULL buffer only asks
   for it; a smaller *size on entry gives -52019. */
KXHAL_EXPORT int32_t rfplat_getFirmwareRev2(void* session, const char* firmwareTarget, const char* component,
                                            char* buffer, uint32_t* size);
KXHAL_EXPORT int32_t rfplat_getFirmwareRev(void* session, const char* component, char* buffer,
                                           uint32_t* size);
KXHAL_EXPORT int32_t rfplat_getOldestCompatibleFirmwareRev(void* session, const char* firmwareTarget,
                                                           const char* component, char* buffer,
                                                           uint32_t* size);
KXHAL_EXPORT int32_t rfplat_getModuleRev(void* session, const char* component, char* buffer, uint32_t* size);
KXHAL_EXPORT int32_t rfplat_getModuleAssemblyNumber(void* session, const char* component, char* buffer,
                                                    uint32_t* size);
KXHAL_EXPORT int32_t rfplat_getDriverAttribute(void* session, const char* component, uint32_t attribute,
                                               char* buffer, uint32_t* size);

KXHAL_EXPORT int32_t rfplat_getModulePartNumber(void* session, const char* component, int32_t which,
                                                int32_t* value);
KXHAL_EXPORT int32_t rfplat_getSiloVariant(void* session, const char* component, int32_t* value);
KXHAL_EXPORT int32_t rfplat_getDriverInterfaceVersion(void* session, int32_t* value);
KXHAL_EXPORT int32_t rfplat_getModulePowerConsumption(void* session, double* value);
KXHAL_EXPORT int32_t rfplat_getTemperature(void* session, const char* sensorName, int32_t argument,
                                           double* value);

/* String lists: a NULL names array asks for the count; otherwise *count must equal it and
   each names[i] is a buffer of maxLength bytes. */
KXHAL_EXPORT int32_t rfplat_getAvailablePorts(void* session, char** names, int32_t* count,
                                              uint32_t maxLength);
KXHAL_EXPORT int32_t rfplat_getFlashDevices(void* session, char** names, int32_t* count, uint32_t maxLength);
/* A NULL devices array asks for the count; otherwise *count must equal it. */
KXHAL_EXPORT void rfplat_getConnectedDevices(void* session, rfplat_ConnectedDeviceInfo* devices,
                                             uint32_t* count, kxerr_Status* status);

KXHAL_EXPORT int32_t rfplat_getFlashDeviceInfo2(void* session, int32_t* first, int32_t* second,
                                                int32_t* third, const char* component);
KXHAL_EXPORT int32_t rfplat_getFlashDeviceInfo(void* session, int32_t* first, int32_t* second,
                                               int32_t* third);
/* *count: in, the capacity of list in entries; out, the number of partitions. */
KXHAL_EXPORT int32_t rfplat_getPartitionList(void* session, uint32_t* list, uint32_t* count,
                                             const char* component);
KXHAL_EXPORT int32_t rfplat_readPartitionTable2(void* session, void* buffer, uint32_t size, uint8_t option,
                                                const char* component);
/* *size: in, the room in buffer; out, the partition's length. *sequenceNumber receives the
   partition's current sequence number. */
KXHAL_EXPORT int32_t rfplat_readPartition2(void* session, uint32_t partition, void* buffer, uint32_t* size,
                                           const char* component, uint32_t* sequenceNumber);
/* *sequenceNumber must be the partition's current one; it receives the new one. */
KXHAL_EXPORT int32_t rfplat_writePartition2(void* session, uint32_t partition, const void* buffer,
                                            uint32_t size, uint8_t softCopy, const char* component,
                                            uint32_t* sequenceNumber);
KXHAL_EXPORT int32_t rfplat_deletePartition2(void* session, uint32_t partition, const char* component,
                                             uint32_t* sequenceNumber);

/* System HAL only: the older partition functions, over the "2" forms with the empty
   component (the LO/IF module itself). They take no sequence number: each learns the
   partition's current one from a size query. The create and resize functions do nothing and
   return 0; the read requires offset 0 and flag 1, the delete flag 1, the write offset 0
   (else -52005). A read that leaves nothing read returns -1074098144. */
KXHAL_EXPORT int32_t rfplat_createPartition(void* session, uint32_t partition, uint32_t size);
KXHAL_EXPORT int32_t rfplat_resizePartition(void* session, uint32_t partition, uint32_t size);
KXHAL_EXPORT int32_t rfplat_readPartitionTable(void* session, void* buffer, uint32_t size, uint8_t option);
KXHAL_EXPORT int32_t rfplat_getPartitionSize(void* session, uint32_t partition, uint32_t* size);
KXHAL_EXPORT int32_t rfplat_readPartition(void* session, uint32_t partition, uint32_t offset, void* buffer,
                                          uint32_t size, uint8_t flag);
KXHAL_EXPORT int32_t rfplat_deletePartition(void* session, uint32_t partition, uint8_t flag);
KXHAL_EXPORT int32_t rfplat_writePartition(void* session, uint32_t partition, uint32_t offset, const void* data,
                                           uint32_t size, uint8_t softCopy);

/* Module HAL only: programs the two firmware revision values through a handle that
   rfplat_open of the module HAL made. The first form uses the empty firmware target. */
KXHAL_EXPORT int32_t kx7402_programFirmwareRevisions2(void* rfplatHandle, const char* firmwareTarget,
                                                      const char* component, uint32_t first, uint32_t second);
KXHAL_EXPORT int32_t kx7402_programFirmwareRevisions(void* rfplatHandle, const char* component,
                                                     uint32_t first, uint32_t second);

KXHAL_EXTERN_C_END

#endif
