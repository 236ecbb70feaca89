/* Routing adaptor of the module HAL: the entry points through which an outside
   routing-control framework calculates, reserves and programs signal routes on one device.
   Every function with a status does nothing (and returns NULL, 0 or false) when the status
   already holds an error; otherwise failures are merged into it. Only libkx7402hal exports it. */
#ifndef KXHAL_KXROCO_RA_H
#define KXHAL_KXROCO_RA_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "kxerr_status.h"
#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

typedef struct kxroco_ra_Session kxroco_ra_Session;
typedef struct kxroco_ra_TerminalIterator kxroco_ra_TerminalIterator;

/* Places every text the adaptor returns: called with the caller's previous block (or NULL)
   and the size wanted; its result lands in the char** out argument. */
typedef void* (*kxroco_ra_AllocateFunction)(void* previous, uint64_t size);
/* Called on the session's notification thread with the context, the reason 101 and a fresh
   status when the driver demotes a route. */
typedef int32_t (*kxroco_ra_DemotionFunction)(void* context, int32_t reason, kxerr_Status* status);

KXHAL_EXPORT int32_t kxroco_ra_kx7402hal_getAPIVersion(void);
KXHAL_EXPORT kxroco_ra_Session* kxroco_ra_kx7402hal_createSessionWithDemotionFunc(
    const char* deviceInterfacePath, kxroco_ra_AllocateFunction allocate, kxroco_ra_DemotionFunction demotionCallback,
    void* demotionContext, kxerr_Status* status);
KXHAL_EXPORT kxroco_ra_Session* kxroco_ra_kx7402hal_createSession(const char* deviceInterfacePath,
                                                                  kxroco_ra_AllocateFunction allocate,
                                                                  kxerr_Status* status);
KXHAL_EXPORT void kxroco_ra_kx7402hal_destroySession(kxroco_ra_Session* session);
KXHAL_EXPORT void kxroco_ra_kx7402hal_getHandledConstraints(kxroco_ra_Session* session, char** out,
                                                            kxerr_Status* status);
KXHAL_EXPORT uint32_t kxroco_ra_kx7402hal_calculateRoute(kxroco_ra_Session* session, const char* seeds,
                                                         const char* destinations, const char* modifiers, char** out,
                                                         kxerr_Status* status);
KXHAL_EXPORT void kxroco_ra_kx7402hal_reserveRoute(kxroco_ra_Session* session, uint32_t ticket, char** conflictsOut,
                                                   kxerr_Status* status);
KXHAL_EXPORT void kxroco_ra_kx7402hal_programRoute(kxroco_ra_Session* session, uint32_t ticket,
                                                   kxerr_Status* status);
KXHAL_EXPORT void kxroco_ra_kx7402hal_unprogramRoute(kxroco_ra_Session* session, uint32_t ticket);
KXHAL_EXPORT void kxroco_ra_kx7402hal_unreserveRoute(kxroco_ra_Session* session, uint32_t ticket);
KXHAL_EXPORT void kxroco_ra_kx7402hal_beginExceptionalRouteDestruction(kxroco_ra_Session* session);
KXHAL_EXPORT void kxroco_ra_kx7402hal_destroyRoute(kxroco_ra_Session* session, uint32_t ticket);
KXHAL_EXPORT void kxroco_ra_kx7402hal_getRouteTerminalPath(kxroco_ra_Session* session, uint32_t ticket, char** out,
                                                           kxerr_Status* status);
KXHAL_EXPORT kxroco_ra_TerminalIterator* kxroco_ra_kx7402hal_getAllTerminals(kxroco_ra_Session* session,
                                                                             kxerr_Status* status);
KXHAL_EXPORT void kxroco_ra_kx7402hal_TerminalIterator_next(kxroco_ra_TerminalIterator* iterator,
                                                            kxerr_Status* status);
/* true also when the iterator cannot be asked. */
KXHAL_EXPORT bool kxroco_ra_kx7402hal_TerminalIterator_isEnd(kxroco_ra_TerminalIterator* iterator);
/* Past the end the getters report -52005 and return NULL, false or 0; an unknown attribute
   gives -50003. Strings point into static data. */
KXHAL_EXPORT const char* kxroco_ra_kx7402hal_TerminalIterator_getStringAttribute(kxroco_ra_TerminalIterator* iterator,
                                                                                 const char* attribute,
                                                                                 kxerr_Status* status);
KXHAL_EXPORT bool kxroco_ra_kx7402hal_TerminalIterator_getBoolAttribute(kxroco_ra_TerminalIterator* iterator,
                                                                        const char* attribute, kxerr_Status* status);
KXHAL_EXPORT uint32_t kxroco_ra_kx7402hal_TerminalIterator_getU32Attribute(kxroco_ra_TerminalIterator* iterator,
                                                                           const char* attribute,
                                                                           kxerr_Status* status);
/* mode: "default" or "floating". */
KXHAL_EXPORT void kxroco_ra_kx7402hal_TerminalIterator_resetTerminal(kxroco_ra_TerminalIterator* iterator,
                                                                     const char* mode, kxerr_Status* status);
KXHAL_EXPORT uint32_t kxroco_ra_kx7402hal_TerminalIterator_calculateResetTerminal(
    kxroco_ra_Session* session, kxroco_ra_TerminalIterator* iterator, const char* mode, kxerr_Status* status);
/* Destroy every iterator before its session. */
KXHAL_EXPORT void kxroco_ra_kx7402hal_TerminalIterator_destroy(kxroco_ra_TerminalIterator* iterator);

KXHAL_EXTERN_C_END

#endif
