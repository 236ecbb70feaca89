// The RFConfigV1_ family in the system HAL: every open makes a system RF configuration session
// over the IQ front end and base card of the baseband factory and the RF front end and
// reservation of the LO/IF factory; the handle owns it and the close deletes it.
#include "families/rfconfig/RFConfigV1Hooks.h"
#include "system/composition/ResourceFactory.h"
#include "system/composition/SessionRegistry.h"
#include "system/sessions/ZavennaRFConfigSession.h"

namespace RFConfigV1 {

void* openSession(const char* resource, void* context) {
  kxhalutil::checkNotNull(resource);
  kxhalutil::checkNotNull(context);
  IQConfigV1::IQConfigHALInterface* iq = ZavennaV1HAL::getBasebandResourceFactory(resource)->getIQConfigHAL();
  RFConfigHALInterface* rf = ZavennaV1HAL::getLoIfResourceFactory(resource)->getRFConfigHAL();
  reservationhal::ReservationHALInterface* reservation =
      ZavennaV1HAL::getLoIfResourceFactory(resource)->getReservationHAL();
  BasecardConfigV1::BasecardConfigHALInterface* basecard =
      ZavennaV1HAL::getBasebandResourceFactory(resource)->getBasecardConfigHAL();
  RFConfigHALInterface* session = new ZavennaV1HAL::ZavennaRFConfigSession(*iq, *rf, *reservation, *basecard);
  return session;
}

void closeSession(void* handle) {
  if (handle != nullptr) delete static_cast<RFConfigHALInterface*>(handle);
}

}  // namespace RFConfigV1
