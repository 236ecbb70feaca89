// The rfplat_ family in the system HAL: every open makes a system RF platform session over
// the RF platform objects of both modules' factories; the handle owns it and the close
// deletes it.
#include "families/ErrorSite.h"
#include "families/rfplat/RFPlatHooks.h"
#include "system/composition/ExternalLoSelection.h"
#include "system/composition/ResourceFactory.h"
#include "system/composition/SessionRegistry.h"
#include "system/externallo/RFPlat4418Adaptor.h"
#include "system/sessions/ZavennaRFPlatSession.h"
#include "system/sessions/ZavennaRFPlatWith18Session.h"

namespace rfplat {

RFPlatInterface* createInstance(const char* resource, const char*) {
  kxhalutil::checkNotNull(resource);
  RFPlatInterface* baseband = ZavennaV1HAL::getBasebandResourceFactory(resource)->getRFPlat();
  RFPlatInterface* loIf = ZavennaV1HAL::getLoIfResourceFactory(resource)->getRFPlat();
  if (ZavennaV1HAL::namesExternalLo(resource)) {
    return new ZavennaV1HAL::ZavennaRFPlatWith18Session(
        baseband, loIf, &ZavennaV1HAL::requireExternalLo(ZavennaV1HAL::get4418RFPlatSession(resource)));
  }
  return new ZavennaV1HAL::ZavennaRFPlatSession(baseband, loIf);
}

void closeSession(void* handle) {
  if (handle != nullptr) delete static_cast<RFPlatInterface*>(handle);
}

}  // namespace rfplat
