// The listmode_ family in the system HAL: every open makes a list-mode composite over both
// modules' list-mode and routing objects and, with an external LO, the device's policy; the
// handle owns it and the close deletes it.
#include "families/listmode/ListModeHooks.h"
#include "system/composition/CompositeListModeHALSession.h"
#include "system/composition/ResourceFactory.h"
#include "system/composition/SessionRegistry.h"

namespace listmodehal {

void* openSession(const char* resource, void*) {
  rfvrkresources::ResourceFactory* basebandFactory = ZavennaV1HAL::getBasebandResourceFactory(resource);
  ListModeHALInterface* baseband = basebandFactory->getListModeHAL();
  rfvrkresources::ResourceFactory* loIfFactory = ZavennaV1HAL::getLoIfResourceFactory(resource);
  ListModeHALInterface* loIf = loIfFactory->getListModeHAL();
  kxWAVOi::t18ProxyPolicy* policy = ZavennaV1HAL::get18ProxyPolicy(resource);
  routinghal::RoutingHALInterface* basebandRouting = basebandFactory->getRoutingHAL();
  routinghal::RoutingHALInterface* loIfRouting = loIfFactory->getRoutingHAL();
  ListModeHALInterface* session =
      new CompositeListModeHALSession({baseband, loIf}, {basebandRouting, loIfRouting}, policy);
  return session;
}

void closeSession(void* handle) {
  if (handle != nullptr) delete static_cast<ListModeHALInterface*>(handle);
}

}  // namespace listmodehal
