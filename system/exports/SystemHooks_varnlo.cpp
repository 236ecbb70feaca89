// The varnLo_ family in the system HAL: the handle is the LO/IF library's LO block object,
// which that library's resource factory owns; closing leaves it to the factory.
#include "families/varnlo/VarnLoHooks.h"
#include "system/composition/ResourceFactory.h"
#include "system/composition/SessionRegistry.h"

namespace varnLo {

void* openSession(const char* resource, void* context) {
  kxhalutil::checkNotNull(context);
  kxhalutil::checkNotNull(resource);
  return ZavennaV1HAL::getLoIfResourceFactory(resource)->getVarnLoHAL();
}
void closeSession(void*) {}

}  // namespace varnLo
