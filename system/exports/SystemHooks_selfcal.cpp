// The selfcal_ family in the system HAL: every open makes a system self-calibration session
// over the LO/IF factory's self-calibration; the handle owns it and the close deletes it.
#include "families/ErrorSite.h"
#include "families/selfcal/SelfCalHooks.h"
#include "system/composition/ExternalLoSelection.h"
#include "system/composition/ResourceFactory.h"
#include "system/composition/SessionRegistry.h"
#include "system/externallo/SelfCal4418Adaptor.h"
#include "system/sessions/ZavennaSelfCalSession.h"

namespace selfcalhal {

void* openSession(const char* resource, void*) {
  kxhalutil::checkNotNull(resource);
  SelfCalHALInterface* loIf = ZavennaV1HAL::getLoIfResourceFactory(resource)->getSelfCalHAL();
  if (ZavennaV1HAL::namesExternalLo(resource)) {
    SelfCalHALInterface* session = new ZavennaV1HAL::ZavennaSelfCalSession(
        *loIf, &ZavennaV1HAL::requireExternalLo(ZavennaV1HAL::get4418SelfCalSession(resource)));
    return session;
  }
  SelfCalHALInterface* session = new ZavennaV1HAL::ZavennaSelfCalSession(*loIf, nullptr);
  return session;
}

void closeSession(void* handle) {
  if (handle != nullptr) delete static_cast<SelfCalHALInterface*>(handle);
}

}  // namespace selfcalhal
