/*
 * Combines the routing members, baseband first: the message that applies staged routes goes to
 * each member in order, while imports, exports and terminal names use only the first member, and
 * internal routes are refused.
 */
#include "system/composition/CompositeListModeRoutingHALSession.h"

#include <utility>

#include "families/ErrorSite.h"
#include "system/SystemCodes.h"

namespace routinghal {

CompositeListModeRoutingHALSession::CompositeListModeRoutingHALSession(std::vector<RoutingHALInterface*> members)
    : members_(std::move(members)) {}

CompositeListModeRoutingHALSession::~CompositeListModeRoutingHALSession() = default;

void CompositeListModeRoutingHALSession::sendMessage(uint32_t message) {
  // Baseband first; a module that fails stops the round.
  for (RoutingHALInterface* member : members_) member->sendMessage(message);
}

void CompositeListModeRoutingHALSession::deployImportSignal(uint32_t terminalId, const char* source) {
  members_[0]->deployImportSignal(terminalId, source);
}

void CompositeListModeRoutingHALSession::deployExportSignal(uint32_t terminalId, const char* destinations) {
  members_[0]->deployExportSignal(terminalId, destinations);
}

// Always throws featureUnsupported without reading its arguments.
void CompositeListModeRoutingHALSession::deployInternalSignal(const char*, const char*) {
  // Routes inside the system are the list-mode composite's to stage, on the modules themselves.
  kxerr::throwAtSite(kxapalerr_featureUnsupported,
                     KXSYS_SITE_AT("CompositeListModeRoutingHALSession", 43, KXHAL_COMPONENT,
                                   kxapalerr_featureUnsupported));
}

// The returned text belongs to the first member; at least one member is required.
const char* CompositeListModeRoutingHALSession::getTerminalName(uint32_t terminalId) {
  return members_[0]->getTerminalName(terminalId);
}

}  // namespace routinghal
