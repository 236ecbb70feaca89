// The LOConfigV1_ family in the system HAL: every open makes a system LO configuration session
// over the LO/IF factory's first LO and reservation; the handle owns it and the close deletes it.
#include "families/ErrorSite.h"
#include "families/loconfig/LOConfigV1Hooks.h"
#include "system/composition/ExternalLoSelection.h"
#include "system/composition/ResourceFactory.h"
#include "system/composition/SessionRegistry.h"
#include "system/sessions/ZavennaLOConfigSession.h"
#include "system/sessions/ZavennaLOConfigWith18Session.h"

namespace LOConfigV1 {

void* openSession(const char* resource, void*) {
  kxhalutil::checkNotNull(resource);
  rfvrkresources::ResourceFactory* loIf = ZavennaV1HAL::getLoIfResourceFactory(resource);
  LOConfigHALInterface* lo = loIf->getLOConfigHAL();
  reservationhal::ReservationHALInterface* reservation = loIf->getReservationHAL();
  if (ZavennaV1HAL::namesExternalLo(resource)) {
    LOConfigHALInterface* session = new ZavennaV1HAL::ZavennaLOConfigWith18Session(
        *lo, *reservation, ZavennaV1HAL::requireExternalLo(ZavennaV1HAL::get4418LOSession(resource)));
    return session;
  }
  LOConfigHALInterface* session = new ZavennaV1HAL::ZavennaLOConfigSession(*lo, *reservation);
  return session;
}

void closeSession(void* handle) {
  if (handle != nullptr) delete static_cast<LOConfigHALInterface*>(handle);
}

}  // namespace LOConfigV1
