/* Settings family of the HAL libraries: blocks of settings and messages for the module's
   driver. Status-pointer style: every function but settingsHal_close takes the caller's
   status last and does nothing when it is NULL. */
#ifndef KXHAL_SETTINGSHAL_H
#define KXHAL_SETTINGSHAL_H

#include <stdint.h>

#include "kxerr_status.h"
#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

KXHAL_EXPORT void settingsHal_open(const char* resource, void* context, void** sessionOut,
                                   kxerr_Status* status);
KXHAL_EXPORT void settingsHal_close(void* session);
KXHAL_EXPORT void settingsHal_deploy(void* session, const void* settings, uint64_t settingCount,
                                     kxerr_Status* status);
KXHAL_EXPORT void settingsHal_sendMessage(void* session, const void* data, uint32_t dataCount, uint32_t c,
                                          uint64_t d, uint32_t e, uint64_t f, uint32_t g,
                                          kxerr_Status* status);

KXHAL_EXTERN_C_END

#endif
