// The routinghal_ family, status-pointer style: with a NULL status nothing happens at all.
#include "families/ErrorHandling.h"
#include "families/routing/RoutingHalHooks.h"
#include "routinghal.h"

using kxhalutil::withStatus;
using routinghal::sessionFromHandle;

extern "C" {

// openSession's void* becomes the handle written to sessionOut; openFamilyStatus also receives the
// status pointer and the invalidParameter site.
void routinghal_open(const char* resource, void* context, void** sessionOut, kxerr_Status* status) {
  kxhalutil::openFamilyStatus(sessionOut, status, KXHAL_SITE(kxapalerr_invalidParameter),
                              [&] { return routinghal::openSession(resource, context); });
}

void routinghal_close(void* session) {
  kxhalutil::closing([&] { routinghal::closeSession(session); });
}

// message is passed through as given; the interface's 2 applies the staged connections and 3
// resets them.
void routinghal_sendMessage(void* session, uint32_t message, kxerr_Status* status) {
  withStatus(status, [&] { sessionFromHandle(session).sendMessage(message); });
}

void routinghal_deployImportSignal(void* session, uint32_t terminalId, const char* source,
                                   kxerr_Status* status) {
  withStatus(status, [&] {
    // source is checked before the handle is looked up.
    kxhalutil::checkNotNull(source);
    sessionFromHandle(session).deployImportSignal(terminalId, source);
  });
}

void routinghal_deployExportSignal(void* session, uint32_t terminalId, const char* destination,
                                   kxerr_Status* status) {
  withStatus(status, [&] {
    kxhalutil::checkNotNull(destination);
    sessionFromHandle(session).deployExportSignal(terminalId, destination);
  });
}

void routinghal_deployInternalSignal(void* session, const char* source, const char* destination,
                                     kxerr_Status* status) {
  withStatus(status, [&] {
    // Both texts are checked, source first, before the handle is looked up.
    kxhalutil::checkNotNull(source);
    kxhalutil::checkNotNull(destination);
    sessionFromHandle(session).deployInternalSignal(source, destination);
  });
}

const char* routinghal_getTerminalName(void* session, uint32_t terminalId, kxerr_Status* status) {
  // nullptr is the fallback given to withStatusValue, returned in place of a terminal name when
  // the call does not produce one.
  return kxhalutil::withStatusValue<const char*>(
      status, nullptr, [&] { return sessionFromHandle(session).getTerminalName(terminalId); });
}

}  // extern "C"
