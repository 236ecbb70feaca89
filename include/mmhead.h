/* mm-wave head family of the module HAL: a session on a device-interface file of its own
   that hands the driver's mm-wave head events to a caller's callback. Return-code style
   (0 on success); mmhead_close reports nothing. Only libkx7402hal exports it. */
#ifndef KXHAL_MMHEAD_H
#define KXHAL_MMHEAD_H

#include <stdint.h>

#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

/* Called on the session's notification thread, never on the caller's: the user data given
   at registration, the event code (0 or 1) and the driver's status byte. */
typedef void (*mmhead_NotificationCallback)(void* userData, uint32_t code, uint8_t statusByte);

/* resource: a device-interface path beginning with "/", or a JSON object whose member
   "deviceInterfacePath" holds one. options must be NULL or empty. *sessionOut is set to NULL
   first and receives the new session on success. */
KXHAL_EXPORT int32_t mmhead_open(const char* resource, const char* options, void** sessionOut);
/* Stops the notifications and frees the session; once it returns no callback runs.
   Must not be called from the session's own callback. */
KXHAL_EXPORT void mmhead_close(void* session);
/* Installs or replaces the callback and its user data and registers with the driver; the
   first call starts the notification thread. */
KXHAL_EXPORT int32_t mmhead_registerNotificationCallback(void* session, mmhead_NotificationCallback callback,
                                                         void* userData);

KXHAL_EXTERN_C_END

#endif
