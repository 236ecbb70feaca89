/* Data-access family of the HAL libraries: numbered data partitions kept in flash
   devices of the module or in calibration-file directories (accessors). Status-pointer
   style: every function but da_close takes the caller's status last and does nothing
   when it is NULL. Sizes are in bytes; counts in elements. */
#ifndef KXHAL_DATAACCESS_H
#define KXHAL_DATAACCESS_H

#include <stdint.h>

#include "kxerr_status.h"
#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

KXHAL_EXPORT void da_open(const char* resource, void* context, void** sessionOut, kxerr_Status* status);
KXHAL_EXPORT void da_close(void* session);
/* *count: capacity of accessorIds on entry (0 for a query), number of accessors on return. */
KXHAL_EXPORT void da_getAccessors(void* session, uint64_t* accessorIds, uint64_t* count,
                                  kxerr_Status* status);
/* type: 0 flash device, 1 calibration-file directory. With name NULL, *size receives the
   size needed for the name and its NUL. */
KXHAL_EXPORT void da_getAccessorDescriptor(void* session, uint64_t accessor, int32_t* type, char* name,
                                           uint64_t* size, kxerr_Status* status);
KXHAL_EXPORT void da_getPartitionList(void* session, uint64_t accessor, uint32_t* partitions, uint64_t* count,
                                      kxerr_Status* status);
KXHAL_EXPORT void da_getPartitionPath(void* session, uint64_t accessor, uint32_t partition, char* path,
                                      uint64_t* size, kxerr_Status* status);
/* A read with buffer NULL (and *size 0) reports the size and the sequence number. */
KXHAL_EXPORT void da_readPartition(void* session, uint64_t accessor, uint32_t partition, void* buffer,
                                   uint64_t* size, int32_t* sequenceNumber, kxerr_Status* status);
/* *sequenceNumber: the number last read on entry, the new number on return. hardCopy 1
   (any non-zero value) writes the storage itself; 0 asks for a soft copy, which
   calibration-file directories refuse. */
KXHAL_EXPORT void da_writePartition(void* session, uint64_t accessor, uint32_t partition, uint8_t hardCopy,
                                    const void* data, uint64_t size, int32_t* sequenceNumber,
                                    kxerr_Status* status);
KXHAL_EXPORT void da_flushPartition(void* session, uint64_t accessor, uint32_t partition,
                                    kxerr_Status* status);
KXHAL_EXPORT void da_deletePartition(void* session, uint64_t accessor, uint32_t partition,
                                     int32_t* sequenceNumber, kxerr_Status* status);

KXHAL_EXTERN_C_END

#endif
