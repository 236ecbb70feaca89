// The RFConfigV1_ family: the wrappers check only the handle and hand every other argument,
// NULL included, to the interface operation, which checks it and writes its results
// straight into the caller's memory.
#include "RFConfigV1.h"
#include "families/ErrorHandling.h"
#include "families/rfconfig/RFConfigV1Hooks.h"

using kxhalutil::returnCode;
using RFConfigV1::sessionFromHandle;

extern "C" {

int32_t RFConfigV1_open(const char* resource, void* context, void** sessionOut) {
  // openFamily handles sessionOut and the reported error site, and RFConfigV1::openSession is
  // called only from inside its lambda.
  return kxhalutil::openFamily(sessionOut, KXHAL_SITE(kxapalerr_invalidParameter),
                               [&] { return RFConfigV1::openSession(resource, context); });
}

void RFConfigV1_close(void* session) {
  // close returns nothing, so the caller gets no status back from closeSession.
  kxhalutil::closing([&] { RFConfigV1::closeSession(session); });
}

int32_t RFConfigV1_sendMessage(void* session, const int32_t* values, uint32_t valueCount,
                               uint32_t messageKind) {
  // values and valueCount pass through as a pair, and messageKind is not validated here.
  return returnCode([&] { sessionFromHandle(session).sendMessage(values, valueCount, messageKind); });
}

int32_t RFConfigV1_setSwitches(void* session, const SettingEntry* settings, uint32_t switchSettingCount) {
  return returnCode([&] { sessionFromHandle(session).setSwitches(settings, switchSettingCount); });
}

int32_t RFConfigV1_setReservableSwitches(void* session, const SettingEntry* settings,
                                         uint32_t switchSettingCount, uint32_t reservationID) {
  // reservationID always reaches the implementation's own setReservableSwitches, since this
  // interface has no default that drops it.
  return returnCode(
      [&] { sessionFromHandle(session).setReservableSwitches(settings, switchSettingCount, reservationID); });
}

int32_t RFConfigV1_setFilters(void* session, const SettingEntry* settings, uint32_t filterSettingCount) {
  return returnCode([&] { sessionFromHandle(session).setFilters(settings, filterSettingCount); });
}

int32_t RFConfigV1_setGains(void* session, const SettingEntry* settings, uint32_t gainSettingCount) {
  return returnCode([&] { sessionFromHandle(session).setGains(settings, gainSettingCount); });
}

int32_t RFConfigV1_setMixerConfiguration(void* session, const SettingEntry* setting,
                                         const void* mixerEnableArray, uint32_t mixerEnableArraySize,
                                         const AuxParameter* parameters, uint32_t parameterCount) {
  return returnCode([&] {
    // setting is a single entry pointer. mixerEnableArraySize and parameterCount are forwarded
    // without being compared with their buffers.
    sessionFromHandle(session).setMixerConfiguration(setting, mixerEnableArray, mixerEnableArraySize,
                                                     parameters, parameterCount);
  });
}

int32_t RFConfigV1_setCommonModeDACs(void* session, const SettingEntry* settings, uint32_t settingCount) {
  return returnCode([&] { sessionFromHandle(session).setCommonModeDACs(settings, settingCount); });
}

int32_t RFConfigV1_setCommonModeAuxSetting(void* session, const CommonModeAuxSetting* settings,
                                           uint32_t settingCount) {
  // settingCount is not compared with the settings array here.
  return returnCode([&] { sessionFromHandle(session).setCommonModeAuxSetting(settings, settingCount); });
}

int32_t RFConfigV1_setCalSynthConfiguration(void* session, const CalSynthConfiguration* settings,
                                            const AuxParameter* auxParameters, uint32_t auxParametersCount) {
  return returnCode([&] {
    // settings and auxParameters may be NULL here; only the implementation decides whether that is
    // allowed.
    sessionFromHandle(session).setCalSynthConfiguration(settings, auxParameters, auxParametersCount);
  });
}

int32_t RFConfigV1_setSettlingAfterIO(void* session, const SettlingEntry* settings, uint32_t settingCount) {
  return returnCode([&] { sessionFromHandle(session).setSettlingAfterIO(settings, settingCount); });
}

int32_t RFConfigV1_setSettlingAfterLock(void* session, const SettlingEntry* settings, uint32_t settingCount) {
  return returnCode([&] { sessionFromHandle(session).setSettlingAfterLock(settings, settingCount); });
}

int32_t RFConfigV1_isSettled(void* session, uint8_t which, bool* settled) {
  // settled goes on unchecked, unlike LOConfigV1_reserveSwitch, where the wrapper checks its
  // result pointer.
  return returnCode([&] { sessionFromHandle(session).isSettled(which, settled); });
}

int32_t RFConfigV1_waitUntilSettled(void* session, uint8_t which, uint32_t timeout) {
  // timeout is forwarded untouched; any waiting happens inside the implementation.
  return returnCode([&] { sessionFromHandle(session).waitUntilSettled(which, timeout); });
}

int32_t RFConfigV1_checkStatus(void* session, const void* primitiveIDs, uint32_t primitiveIDCount,
                               uint32_t checkMode, void* statusesOut) {
  return returnCode([&] {
    // statusesOut is untyped and filled by the implementation.
    sessionFromHandle(session).checkStatus(primitiveIDs, primitiveIDCount, checkMode, statusesOut);
  });
}

int32_t RFConfigV1_checkStatusWithContext(void* session, const void* primitiveIDs, uint32_t primitiveIDCount,
                                          int32_t checkMode, void* statusesOut, uint32_t contextSize,
                                          CheckStatusContext* contextOut) {
  return returnCode([&] {
    // checkMode stays signed here, matching the context variant's interface slot.
    sessionFromHandle(session).checkStatusWithContext(primitiveIDs, primitiveIDCount, checkMode, statusesOut,
                                                      contextSize, contextOut);
  });
}

int32_t RFConfigV1_setPowerProtectionConfiguration(void* session,
                                                   const PowerProtectionConfiguration* settings) {
  // A single record with no count. A NULL settings reaches the implementation.
  return returnCode([&] { sessionFromHandle(session).setPowerProtectionConfiguration(settings); });
}

int32_t RFConfigV1_readPowerMeterValue(void* session, uint32_t powerMeterIndex, void* value) {
  // value is untyped; what is stored there is up to the implementation.
  return returnCode([&] { sessionFromHandle(session).readPowerMeterValue(powerMeterIndex, value); });
}

int32_t RFConfigV1_getSamples(void* session, uint32_t sampleSource, const SampleTarget* target,
                              void* sampleBuffer, uint32_t sampleCount) {
  // target goes on as a pointer without being read, so unlike LOConfigV1_setEnable, a NULL target
  // is left for the implementation to refuse.
  return returnCode(
      [&] { sessionFromHandle(session).getSamples(sampleSource, target, sampleBuffer, sampleCount); });
}

}  // extern "C"
