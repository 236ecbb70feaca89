/* Routing family of the HAL libraries: named trigger and event terminals, staged routes
   applied (message 2) or reset (message 3). Status-pointer style: every function but
   routinghal_close takes the caller's status last and does nothing when it is NULL. */
#ifndef KXHAL_ROUTINGHAL_H
#define KXHAL_ROUTINGHAL_H

#include <stdint.h>

#include "kxerr_status.h"
#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

KXHAL_EXPORT void routinghal_open(const char* resource, void* context, void** sessionOut, kxerr_Status* status);
KXHAL_EXPORT void routinghal_close(void* session);
KXHAL_EXPORT void routinghal_sendMessage(void* session, uint32_t message, kxerr_Status* status);
KXHAL_EXPORT void routinghal_deployImportSignal(void* session, uint32_t terminalId, const char* source,
                                                kxerr_Status* status);
KXHAL_EXPORT void routinghal_deployExportSignal(void* session, uint32_t terminalId, const char* destination,
                                                kxerr_Status* status);
KXHAL_EXPORT void routinghal_deployInternalSignal(void* session, const char* source, const char* destination,
                                                  kxerr_Status* status);
/* The text belongs to the routing session and stays valid while it lives; NULL when the
   status is NULL or the call failed. */
KXHAL_EXPORT const char* routinghal_getTerminalName(void* session, uint32_t terminalId, kxerr_Status* status);

KXHAL_EXTERN_C_END

#endif
