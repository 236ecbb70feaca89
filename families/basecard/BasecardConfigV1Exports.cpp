// The BasecardConfigV1_ family: the wrappers check only the handle; every other argument,
// NULL included, goes to the interface operation, which checks it.
#include "BasecardConfigV1.h"
#include "families/ErrorHandling.h"
#include "families/basecard/BasecardConfigV1Hooks.h"

using BasecardConfigV1::sessionFromHandle;
using kxhalutil::returnCode;

extern "C" {

// A NULL sessionOut, or one already holding a session, raises kxapalerr_invalidParameter before
// openSession runs. *sessionOut is written only when openSession returns without throwing.
int32_t BasecardConfigV1_open(const char* resource, void* context, void** sessionOut) {
  return kxhalutil::openFamily(sessionOut, KXHAL_SITE(kxapalerr_invalidParameter),
                               [&] { return BasecardConfigV1::openSession(resource, context); });
}

// Close has no result: any exception from closeSession is swallowed.
void BasecardConfigV1_close(void* session) {
  kxhalutil::closing([&] { BasecardConfigV1::closeSession(session); });
}

// Each wrapper returns 0 on success, or the thrown exception's own code. std::bad_alloc becomes
// kxapalerr_memoryFull, and anything else becomes kxapalerr_softwareFaultAPALInternalUseOnly. A
// NULL session fails in checkNotNull with the invalid-parameter code.
int32_t BasecardConfigV1_setReferenceClockSource(void* session, uint32_t option, uint32_t port,
                                                 const ReferenceClockSetting* settings) {
  return returnCode([&] { sessionFromHandle(session).setReferenceClockSource(option, port, settings); });
}

int32_t BasecardConfigV1_setReferenceClockOutputEnable(void* session, uint32_t option, uint32_t port,
                                                       bool enable) {
  return returnCode(
      [&] { sessionFromHandle(session).setReferenceClockOutputEnable(option, port, enable ? 1 : 0); });
}

// settings and gainSettingCount are passed through as given; a NULL array with a zero count is not
// singled out here.
int32_t BasecardConfigV1_setGains(void* session, const SettingEntry* settings, uint32_t gainSettingCount) {
  return returnCode([&] { sessionFromHandle(session).setGains(settings, gainSettingCount); });
}

int32_t BasecardConfigV1_sendMessage(void* session, const int32_t* values, uint32_t valueCount,
                                     uint32_t messageKind) {
  return returnCode([&] { sessionFromHandle(session).sendMessage(values, valueCount, messageKind); });
}

// primitiveIDs and statusesOut are untyped at this boundary. Their element layout is left entirely
// to the implementation.
int32_t BasecardConfigV1_checkStatus(void* session, const void* primitiveIDs, uint32_t primitiveIDCount,
                                     uint32_t checkMode, void* statusesOut) {
  return returnCode([&] {
    sessionFromHandle(session).checkStatus(primitiveIDs, primitiveIDCount, checkMode, statusesOut);
  });
}

int32_t BasecardConfigV1_setAdcFullScale(void* session, const AdcFullScaleSetting* settings) {
  return returnCode([&] { sessionFromHandle(session).setAdcFullScale(settings); });
}

int32_t BasecardConfigV1_setAdcInputBufferCurrents(void* session,
                                                   const AdcInputBufferCurrentsSetting* settings) {
  return returnCode([&] { sessionFromHandle(session).setAdcInputBufferCurrents(settings); });
}

int32_t BasecardConfigV1_setSettlingAfterIO(void* session, const SettlingEntry* settings,
                                            uint32_t settingCount) {
  return returnCode([&] { sessionFromHandle(session).setSettlingAfterIO(settings, settingCount); });
}

int32_t BasecardConfigV1_setSettlingAfterLock(void* session, const SettlingEntry* settings,
                                              uint32_t settingCount) {
  // Settling after lock follows the same shape as settling after IO and differs only in the
  // interface call.
  return returnCode([&] { sessionFromHandle(session).setSettlingAfterLock(settings, settingCount); });
}

}  // extern "C"
