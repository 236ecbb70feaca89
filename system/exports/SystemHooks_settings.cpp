// The settingsHal_ family in the system HAL: the handle is the LO/IF library's settings
// object, which that library's resource factory owns; closing leaves it to the factory.
#include "families/settings/SettingsHalHooks.h"
#include "system/composition/ResourceFactory.h"
#include "system/composition/SessionRegistry.h"

namespace settingshal {

void* openSession(const char* resource, void*) {
  return ZavennaV1HAL::getLoIfResourceFactory(resource)->getSettingsHAL();
}
void closeSession(void*) {}

}  // namespace settingshal
