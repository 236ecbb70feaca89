// The BasecardConfigV1_ family in the system HAL: every open makes a system base-card session
// over both factories' base cards; the handle owns it and the close deletes it.
#include "families/ErrorSite.h"
#include "families/basecard/BasecardConfigV1Hooks.h"
#include "system/composition/ExternalLoSelection.h"
#include "system/composition/ResourceFactory.h"
#include "system/composition/SessionRegistry.h"
#include "system/sessions/ZavennaBasecardSession.h"
#include "system/sessions/ZavennaBasecardWith18Session.h"

namespace BasecardConfigV1 {

void* openSession(const char* resource, void*) {
  kxhalutil::checkNotNull(resource);
  BasecardConfigHALInterface* baseband = ZavennaV1HAL::getBasebandResourceFactory(resource)->getBasecardConfigHAL();
  BasecardConfigHALInterface* loIf = ZavennaV1HAL::getLoIfResourceFactory(resource)->getBasecardConfigHAL();
  if (ZavennaV1HAL::namesExternalLo(resource)) {
    BasecardConfigHALInterface* session = new ZavennaV1HAL::ZavennaBasecardWith18Session(
        *baseband, *loIf, ZavennaV1HAL::requireExternalLo(ZavennaV1HAL::get4418BaseCardSession(resource)));
    return session;
  }
  BasecardConfigHALInterface* session = new ZavennaV1HAL::ZavennaBasecardSession(*baseband, *loIf);
  return session;
}

void closeSession(void* handle) {
  if (handle != nullptr) delete static_cast<BasecardConfigHALInterface*>(handle);
}

}  // namespace BasecardConfigV1
