// The routinghal_ family in the system HAL: every open makes a routing composite over both
// modules' routing objects (the same ones the list-mode composite stages routes on); the
// handle owns it and the close deletes it.
#include "families/routing/RoutingHalHooks.h"
#include "system/composition/CompositeListModeRoutingHALSession.h"
#include "system/composition/ResourceFactory.h"
#include "system/composition/SessionRegistry.h"

namespace routinghal {

void* openSession(const char* resource, void*) {
  RoutingHALInterface* baseband = ZavennaV1HAL::getBasebandResourceFactory(resource)->getRoutingHAL();
  RoutingHALInterface* loIf = ZavennaV1HAL::getLoIfResourceFactory(resource)->getRoutingHAL();
  RoutingHALInterface* session = new CompositeListModeRoutingHALSession({baseband, loIf});
  return session;
}

void closeSession(void* handle) {
  if (handle != nullptr) delete static_cast<RoutingHALInterface*>(handle);
}

}  // namespace routinghal
