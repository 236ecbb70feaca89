/* LO block family of the HAL libraries: messages, deploy, status checks and the settle wait,
   as plain words the driver interprets. Status-pointer style: every function but varnLo_close
   takes the caller's status last and does nothing when it is NULL. */
#ifndef KXHAL_VARNLO_H
#define KXHAL_VARNLO_H

#include <stdint.h>

#include "kxerr_status.h"
#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

/* Returns the handle; NULL when status is NULL or the open failed. */
KXHAL_EXPORT void* varnLo_open(const char* resource, void* context, kxerr_Status* status);
KXHAL_EXPORT void varnLo_close(void* session);
KXHAL_EXPORT void varnLo_sendMessage(void* session, uint64_t a, uint32_t b, uint32_t c, uint32_t d,
                                     kxerr_Status* status);
KXHAL_EXPORT void varnLo_deploy(void* session, uint64_t a, kxerr_Status* status);
KXHAL_EXPORT void varnLo_checkStatus(void* session, uint64_t a, uint32_t b, uint64_t c, uint32_t d,
                                     uint32_t e, kxerr_Status* status);
KXHAL_EXPORT void varnLo_checkStatusWithContext(void* session, uint64_t a, uint32_t b, uint64_t c, uint32_t d,
                                                uint64_t e, uint32_t f, uint32_t g, kxerr_Status* status);
/* The driver's one-byte answer; 0 when status is NULL or the call failed. */
KXHAL_EXPORT uint8_t varnLo_waitUntilSettled(void* session, uint64_t a, uint32_t b, uint32_t c,
                                             kxerr_Status* status);

KXHAL_EXTERN_C_END

#endif
