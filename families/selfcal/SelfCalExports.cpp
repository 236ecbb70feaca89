// The selfcal_ family, return-code style. The session is looked up before the reference
// clock text is taken, so a NULL handle reports -52005 whatever the text.
#include "selfcal.h"
#include "families/ErrorHandling.h"
#include "families/selfcal/SelfCalHooks.h"

using kxhalutil::returnCode;
using selfcalhal::sessionFromHandle;

namespace {

// The reference clock as an owned text; a NULL text is a caller's fault of its own kind.
std::string referenceClockText(const char* referenceClock) {
  if (referenceClock == nullptr) {
    KXHAL_RAISE(kxapalerr_softwareFaultAPALInternalUseOnly);
  }
  return std::string(referenceClock);
}

}  // namespace

extern "C" {

int32_t selfcal_open(const char* resource, void* context, void** sessionOut) {
  return kxhalutil::openFamily(sessionOut, KXHAL_SITE(kxapalerr_invalidParameter),
                               [&] { return selfcalhal::openSession(resource, context); });
}

void selfcal_close(void* session) {
  kxhalutil::closing([&] { selfcalhal::closeSession(session); });
}

int32_t selfcal_intermediateSelfTestDevice(void* session, kxerr_Status* testResult) {
  return returnCode([&] { sessionFromHandle(session).intermediateSelfTestDevice(testResult); });
}

int32_t selfcal_selfCalibrate(void* session, const char* referenceClock) {
  return returnCode([&] {
    selfcalhal::SelfCalHALInterface& self = sessionFromHandle(session);
    self.selfCalibrate(referenceClockText(referenceClock));
  });
}

int32_t selfcal_standaloneSelfCalibrate(void* session) {
  return returnCode([&] { sessionFromHandle(session).standaloneSelfCalibrate(); });
}

int32_t selfcal_ACQO_SelfCalibrateRange(void* session, const char* referenceClock, int64_t value, int32_t flag,
                                        double d1, double d2, double d3, double d4, double d5) {
  return returnCode([&] {
    selfcalhal::SelfCalHALInterface& self = sessionFromHandle(session);
    self.ACQO_SelfCalibrateRange(referenceClockText(referenceClock), value, flag != 0, d1, d2, d3, d4, d5);
  });
}

int32_t selfcal_WAVO_SelfCalibrateRange(void* session, const char* referenceClock, int64_t value, int32_t flag,
                                        double d1, double d2, double d3, double d4, double d5) {
  return returnCode([&] {
    selfcalhal::SelfCalHALInterface& self = sessionFromHandle(session);
    self.WAVO_SelfCalibrateRange(referenceClockText(referenceClock), value, flag != 0, d1, d2, d3, d4, d5);
  });
}

}  // extern "C"
