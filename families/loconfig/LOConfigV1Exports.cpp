// The LOConfigV1_ family: the wrappers check only what they write through themselves and
// hand every other argument, NULL included, to the interface operation, which checks it and
// writes its results straight into the caller's memory.
#include "LOConfigV1.h"
#include "families/ErrorHandling.h"
#include "families/loconfig/LOConfigV1Hooks.h"

using kxhalutil::returnCode;
using LOConfigV1::sessionFromHandle;

extern "C" {

int32_t LOConfigV1_open(const char* resource, void* context, void** sessionOut) {
  // Same opening path as the listmode_ and RFConfigV1_ families: openFamily handles sessionOut,
  // and this family's openSession runs only inside the lambda.
  return kxhalutil::openFamily(sessionOut, KXHAL_SITE(kxapalerr_invalidParameter),
                               [&] { return LOConfigV1::openSession(resource, context); });
}

void LOConfigV1_close(void* session) {
  // close returns nothing, so the caller gets no status back from closeSession.
  kxhalutil::closing([&] { LOConfigV1::closeSession(session); });
}

int32_t LOConfigV1_setSynthConfiguration(void* session, uint32_t synth, const LOSynthConfiguration* settings,
                                         const AuxParameter* auxParameters, uint32_t auxParametersCount) {
  return returnCode([&] {
    // settings and auxParameters go on unchecked, and auxParametersCount is not compared with the
    // array here.
    sessionFromHandle(session).setSynthConfiguration(synth, settings, auxParameters, auxParametersCount);
  });
}

int32_t LOConfigV1_setSynthOutputEnable(void* session, uint32_t synth, bool enable) {
  // The C bool is narrowed for the interface's uint8_t, so any true value arrives as exactly 1.
  return returnCode([&] { sessionFromHandle(session).setSynthOutputEnable(synth, enable ? 1 : 0); });
}

int32_t LOConfigV1_sendMessage(void* session, const int32_t* values, uint32_t valueCount,
                               uint32_t messageKind) {
  // values and valueCount pass through as a pair; messageKind is not validated by the wrapper.
  return returnCode([&] { sessionFromHandle(session).sendMessage(values, valueCount, messageKind); });
}

int32_t LOConfigV1_setSwitches(void* session, const SettingEntry* settings, uint32_t switchSettingCount) {
  return returnCode([&] { sessionFromHandle(session).setSwitches(settings, switchSettingCount); });
}

int32_t LOConfigV1_setReservableSwitches(void* session, const SettingEntry* settings,
                                         uint32_t switchSettingCount, uint32_t reservationID) {
  // An implementation without its own override lands in the interface's default, which calls
  // setSwitches and ignores reservationID.
  return returnCode(
      [&] { sessionFromHandle(session).setReservableSwitches(settings, switchSettingCount, reservationID); });
}

int32_t LOConfigV1_setFilters(void* session, const SettingEntry* settings, uint32_t filterSettingCount) {
  return returnCode([&] { sessionFromHandle(session).setFilters(settings, filterSettingCount); });
}

int32_t LOConfigV1_setReservableFilters(void* session, const SettingEntry* settings,
                                        uint32_t filterSettingCount, uint32_t reservationID) {
  // Reservable filters have no fallback in the interface, so each implementation handles
  // reservationID itself.
  return returnCode(
      [&] { sessionFromHandle(session).setReservableFilters(settings, filterSettingCount, reservationID); });
}

int32_t LOConfigV1_setGains(void* session, const SettingEntry* settings, uint32_t gainSettingCount) {
  return returnCode([&] { sessionFromHandle(session).setGains(settings, gainSettingCount); });
}

int32_t LOConfigV1_setSettlingAfterIO(void* session, const SettlingEntry* settings, uint32_t settingCount) {
  return returnCode([&] { sessionFromHandle(session).setSettlingAfterIO(settings, settingCount); });
}

int32_t LOConfigV1_setSettlingAfterLock(void* session, const SettlingEntry* settings, uint32_t settingCount) {
  return returnCode([&] { sessionFromHandle(session).setSettlingAfterLock(settings, settingCount); });
}

int32_t LOConfigV1_setSettling(void* session, uint32_t settlingKind, double settlingTime) {
  // settlingTime is a double passed as given, with no range or sign check here.
  return returnCode([&] { sessionFromHandle(session).setSettling(settlingKind, settlingTime); });
}

int32_t LOConfigV1_isSettled(void* session, uint8_t which, bool* settled) {
  // settled is the only output and is not checked, so a NULL reaches isSettled.
  return returnCode([&] { sessionFromHandle(session).isSettled(which, settled); });
}

int32_t LOConfigV1_waitUntilSettled(void* session, uint8_t which, uint32_t timeout) {
  // timeout is forwarded untouched; the waiting happens inside the interface operation.
  return returnCode([&] { sessionFromHandle(session).waitUntilSettled(which, timeout); });
}

int32_t LOConfigV1_readSynthSelfCalResult(void* session, uint32_t synth, SynthSelfCalResult* result) {
  // result goes to the implementation unchecked, and the implementation fills it directly.
  return returnCode([&] { sessionFromHandle(session).readSynthSelfCalResult(synth, result); });
}

int32_t LOConfigV1_setEnable(void* session, const SampleTarget* target, bool enable) {
  return returnCode([&] {
    // target is the one input pointer checked here, because the wrapper dereferences it itself.
    // checkNotNull returns the pointer, so the check and the copy share one expression.
    const SampleTarget value = *kxhalutil::checkNotNull(target);
    sessionFromHandle(session).setEnable(value, enable ? 1 : 0);
  });
}

int32_t LOConfigV1_readPowerMeterValue(void* session, uint32_t powerMeterIndex, void* value) {
  // value is untyped; what is stored there, and how much, is up to the implementation.
  return returnCode([&] { sessionFromHandle(session).readPowerMeterValue(powerMeterIndex, value); });
}

int32_t LOConfigV1_checkStatus(void* session, const void* primitiveIDs, uint32_t primitiveIDCount,
                               uint32_t checkMode, void* statusesOut) {
  return returnCode([&] {
    sessionFromHandle(session).checkStatus(primitiveIDs, primitiveIDCount, checkMode, statusesOut);
  });
}

int32_t LOConfigV1_checkStatusWithContext(void* session, const void* primitiveIDs, uint32_t primitiveIDCount,
                                          int32_t checkMode, void* statusesOut, uint32_t contextSize,
                                          CheckStatusContext* contextOut) {
  return returnCode([&] {
    // The context variant adds contextSize and contextOut and takes checkMode signed, matching its
    // interface slot.
    sessionFromHandle(session).checkStatusWithContext(primitiveIDs, primitiveIDCount, checkMode, statusesOut,
                                                      contextSize, contextOut);
  });
}

// *result reads false until the operation has answered; a NULL result is refused before
// anything is written or called.
int32_t LOConfigV1_reserveSwitch(void* session, uint32_t switchID, uint8_t switchSelector, bool* result) {
  // The false is stored before sessionFromHandle runs, so a NULL or bad handle also leaves *result
  // false rather than the caller's previous value.
  return returnCode([&] {
    *kxhalutil::checkNotNull(result) = false;
    *result = sessionFromHandle(session).reserveSwitch(switchID, switchSelector);
  });
}

int32_t LOConfigV1_releaseSwitch(void* session, uint32_t switchID, uint8_t switchSelector, bool* result) {
  // Same order as reserveSwitch: check result, preset false, then resolve the handle and call the
  // operation.
  return returnCode([&] {
    *kxhalutil::checkNotNull(result) = false;
    *result = sessionFromHandle(session).releaseSwitch(switchID, switchSelector);
  });
}

int32_t LOConfigV1_getLOControlViSession(void* session, int32_t* viSession) {
  return returnCode([&] {
    // Nothing is preset here, so if the handle or the operation fails, *viSession keeps whatever
    // the caller had.
    kxhalutil::checkNotNull(viSession);
    *viSession = sessionFromHandle(session).getLOControlViSession();
  });
}

}  // extern "C"
