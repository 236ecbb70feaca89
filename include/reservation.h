/* Reservation family of the HAL libraries: reserving and releasing the module's shared
   hardware through the kernel driver, directly or through a reservation cache, and the
   translation between reservation IDs and their descriptor texts. Every function but
   reservation_close returns 0 or a negative code. */
#ifndef KXHAL_RESERVATION_H
#define KXHAL_RESERVATION_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

/* resource must be a non-empty text; *sessionOut is overwritten on success. */
KXHAL_EXPORT int32_t reservation_open(const char* resource, void* context, void** sessionOut);
KXHAL_EXPORT void reservation_close(void* session);

/* *descriptorSizePtr: the buffer's capacity in, the descriptor's size out. */
KXHAL_EXPORT int32_t reservation_findReservationPolicyIDDescriptor(void* session, uint32_t policyID,
                                                                   char* descriptorCStr,
                                                                   uint64_t* descriptorSizePtr);
KXHAL_EXPORT int32_t reservation_findReservationClientIDDescriptor(void* session, uint32_t clientID,
                                                                   char* descriptorCStr,
                                                                   uint64_t* descriptorSizePtr);
KXHAL_EXPORT int32_t reservation_findReservationPolicyID(void* session, const char* descriptorCStr,
                                                         uint64_t descriptorSize, uint32_t* policyIDPtr);
KXHAL_EXPORT int32_t reservation_findDeviceActivityContextID(void* session, const char* descriptorCStr,
                                                             uint64_t descriptorSize, uint32_t* contextIDPtr);
KXHAL_EXPORT int32_t reservation_getReservationClientID(void* session, uint32_t* clientID);
KXHAL_EXPORT int32_t reservation_getNumOfReservableChildIDs(void* session, uint32_t policyID,
                                                            uint64_t* numOfChildrenPtr);
/* *numOfChildrenPtr: the array's capacity in elements in, the number of children out. */
KXHAL_EXPORT int32_t reservation_findReservableChildIDs(void* session, uint32_t policyID,
                                                        uint64_t* numOfChildrenPtr, uint32_t* childIDsArray);
/* One dirty flag per policy ID. */
KXHAL_EXPORT int32_t reservation_reserve(void* session, uint64_t numOfPolicyIDs, const uint32_t* policyIDsArray,
                                         uint32_t* reservationDirtyArrayOut, uint64_t* reserveErrorInfoPtrOut);
KXHAL_EXPORT int32_t reservation_release(void* session, uint64_t numOfPolicyIDs, const uint32_t* policyIDsArray);
KXHAL_EXPORT int32_t reservation_deferReleaseUntilIdle(void* session, uint32_t contextID, uint64_t numOfPolicyIDs,
                                                       const uint32_t* policyIDsArray);
KXHAL_EXPORT int32_t reservation_setReservationCache(void* session, uint64_t numOfPolicyIDs,
                                                     const uint32_t* policyIDsArray);
KXHAL_EXPORT int32_t reservation_reserveCache(void* session, uint32_t* isDirty, uint64_t* reserveErrorInfoPtrOut);
KXHAL_EXPORT int32_t reservation_releaseCache(void* session);
KXHAL_EXPORT int32_t reservation_deferReleaseCacheUntilIdle(void* session, uint32_t contextID);
KXHAL_EXPORT int32_t reservation_setIsListModeActive(void* session, bool isListModeActive);
KXHAL_EXPORT int32_t reservation_releaseIdleResources(void* session);

KXHAL_EXTERN_C_END

#endif
