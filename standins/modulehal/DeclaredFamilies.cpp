// The LO/IF families the module HAL declares in include/*.h, without behaviour yet: each
// journals its call, checks its handle and answers the programmed code (through the caller's
// status in status-style families). Their proxies' issues give them behaviour. The record
// lists and targets of the RF and base-card configuration families are journalled as one more
// text argument (ConfigRecords.h).
#include "BasecardConfigV1.h"
#include "LOConfigV1.h"
#include "RFConfigV1.h"
#include "dataaccess.h"
#include "routinghal.h"
#include "selfcal.h"
#include "settingsHal.h"
#include "standins/modulehal/ConfigRecords.h"
#include "standins/modulehal/ModuleHalSim.h"

using namespace kxmodsim;

// ---- LOConfigV1_ ----
KXMODSIM_API int32_t LOConfigV1_open(const char* resource, void* context, void** sessionOut) {
  // Opens go through openCode under the family's open name; resource, context and sessionOut are
  // forwarded as given, and openCode's code is the open's result.
  return openCode("LOConfigV1_open", resource, context, sessionOut);
}
// close returns void, so closeHandle is used instead of codeCall and no outcome can reach the
// caller.
KXMODSIM_API void LOConfigV1_close(void* session) { closeHandle("LOConfigV1_close", session); }
KXMODSIM_API int32_t LOConfigV1_setSynthConfiguration(void* session, uint32_t synth,
                                                      const LOSynthConfiguration* settings,
                                                      const AuxParameter* auxParameters,
                                                      uint32_t auxParametersCount) {
  // Synth settings and aux parameters go in signature order; auxParametersCount is not checked
  // against auxParameters, and no text is built from either.
  return codeCall("LOConfigV1_setSynthConfiguration", session, synth, settings, auxParameters,
                  auxParametersCount);
}
// synth is an index forwarded without any range check.
KXMODSIM_API int32_t LOConfigV1_setSynthOutputEnable(void* session, uint32_t synth, bool enable) {
  return codeCall("LOConfigV1_setSynthOutputEnable", session, synth, enable);
}
// The LO family's sendMessage passes values and valueCount without the valuesText argument that
// the base-card and RF versions add, so its journal entry has no text of the values.
KXMODSIM_API int32_t LOConfigV1_sendMessage(void* session, const int32_t* values, uint32_t valueCount,
                                            uint32_t messageKind) {
  return codeCall("LOConfigV1_sendMessage", session, values, valueCount, messageKind);
}
KXMODSIM_API int32_t LOConfigV1_setSwitches(void* session, const SettingEntry* settings,
                                            uint32_t switchSettingCount) {
  // Unlike RFConfigV1_setSwitches, no recordsText is built here, so the journal entry keeps the
  // pointer and count but not the switch records themselves.
  return codeCall("LOConfigV1_setSwitches", session, settings, switchSettingCount);
}
KXMODSIM_API int32_t LOConfigV1_setReservableSwitches(void* session, const SettingEntry* settings,
                                                      uint32_t switchSettingCount, uint32_t reservationID) {
  // reservationID follows the count, as in the RF version, but again with no records text.
  return codeCall("LOConfigV1_setReservableSwitches", session, settings, switchSettingCount, reservationID);
}
KXMODSIM_API int32_t LOConfigV1_setFilters(void* session, const SettingEntry* settings,
                                           uint32_t filterSettingCount) {
  return codeCall("LOConfigV1_setFilters", session, settings, filterSettingCount);
}
KXMODSIM_API int32_t LOConfigV1_setReservableFilters(void* session, const SettingEntry* settings,
                                                     uint32_t filterSettingCount, uint32_t reservationID) {
  return codeCall("LOConfigV1_setReservableFilters", session, settings, filterSettingCount, reservationID);
}
KXMODSIM_API int32_t LOConfigV1_setGains(void* session, const SettingEntry* settings,
                                         uint32_t gainSettingCount) {
  return codeCall("LOConfigV1_setGains", session, settings, gainSettingCount);
}
KXMODSIM_API int32_t LOConfigV1_setSettlingAfterIO(void* session, const SettlingEntry* settings,
                                                   uint32_t settingCount) {
  // The settling records are forwarded without the recordsText that the base-card and RF versions
  // build.
  return codeCall("LOConfigV1_setSettlingAfterIO", session, settings, settingCount);
}
KXMODSIM_API int32_t LOConfigV1_setSettlingAfterLock(void* session, const SettlingEntry* settings,
                                                     uint32_t settingCount) {
  return codeCall("LOConfigV1_setSettlingAfterLock", session, settings, settingCount);
}
KXMODSIM_API int32_t LOConfigV1_setSettling(void* session, uint32_t settlingKind, double settlingTime) {
  // settlingKind and settlingTime form one setting; the time is a double with no unit or range
  // check here.
  return codeCall("LOConfigV1_setSettling", session, settlingKind, settlingTime);
}
KXMODSIM_API int32_t LOConfigV1_isSettled(void* session, uint8_t which, bool* settled) {
  // which selects what is asked about; settled is an output forwarded unread and may be null.
  return codeCall("LOConfigV1_isSettled", session, which, settled);
}
KXMODSIM_API int32_t LOConfigV1_waitUntilSettled(void* session, uint8_t which, uint32_t timeout) {
  // timeout is forwarded as a uint32_t; nothing in this function measures or enforces it.
  return codeCall("LOConfigV1_waitUntilSettled", session, which, timeout);
}
KXMODSIM_API int32_t LOConfigV1_readSynthSelfCalResult(void* session, uint32_t synth,
                                                       SynthSelfCalResult* result) {
  return codeCall("LOConfigV1_readSynthSelfCalResult", session, synth, result);
}
KXMODSIM_API int32_t LOConfigV1_setEnable(void* session, const SampleTarget* target, bool enable) {
  // target has the same SampleTarget type that RFConfigV1_getSamples takes.
  return codeCall("LOConfigV1_setEnable", session, target, enable);
}
KXMODSIM_API int32_t LOConfigV1_readPowerMeterValue(void* session, uint32_t powerMeterIndex, void* value) {
  return codeCall("LOConfigV1_readPowerMeterValue", session, powerMeterIndex, value);
}
KXMODSIM_API int32_t LOConfigV1_checkStatus(void* session, const void* primitiveIDs,
                                            uint32_t primitiveIDCount, uint32_t checkMode,
                                            void* statusesOut) {
  // primitiveIDs and statusesOut are untyped; primitiveIDCount is the only size, and checkMode is
  // unsigned here.
  return codeCall("LOConfigV1_checkStatus", session, primitiveIDs, primitiveIDCount, checkMode, statusesOut);
}
KXMODSIM_API int32_t LOConfigV1_checkStatusWithContext(void* session, const void* primitiveIDs,
                                                       uint32_t primitiveIDCount, int32_t checkMode,
                                                       void* statusesOut, uint32_t contextSize,
                                                       CheckStatusContext* contextOut) {
  // checkMode is int32_t in this form but uint32_t in checkStatus; contextSize comes after
  // statusesOut and before contextOut.
  return codeCall("LOConfigV1_checkStatusWithContext", session, primitiveIDs, primitiveIDCount, checkMode,
                  statusesOut, contextSize, contextOut);
}
KXMODSIM_API int32_t LOConfigV1_reserveSwitch(void* session, uint32_t switchID, uint8_t switchSelector,
                                              bool* result) {
  // Reserve and release share one shape: a switch ID, a selector byte and a bool result output.
  return codeCall("LOConfigV1_reserveSwitch", session, switchID, switchSelector, result);
}
KXMODSIM_API int32_t LOConfigV1_releaseSwitch(void* session, uint32_t switchID, uint8_t switchSelector,
                                              bool* result) {
  return codeCall("LOConfigV1_releaseSwitch", session, switchID, switchSelector, result);
}
KXMODSIM_API int32_t LOConfigV1_getLOControlViSession(void* session, int32_t* viSession) {
  return codeCall("LOConfigV1_getLOControlViSession", session, viSession);
}

// ---- BasecardConfigV1_ ----
KXMODSIM_API int32_t BasecardConfigV1_open(const char* resource, void* context, void** sessionOut) {
  // Same open pattern as LOConfigV1_open, under this family's name.
  return openCode("BasecardConfigV1_open", resource, context, sessionOut);
}
KXMODSIM_API void BasecardConfigV1_close(void* session) { closeHandle("BasecardConfigV1_close", session); }
KXMODSIM_API int32_t BasecardConfigV1_setReferenceClockSource(void* session, uint32_t option, uint32_t port,
                                                              const ReferenceClockSetting* settings) {
  // The setting as "source,option,rate".
  std::string text;
  // Text is built only when settings is non-null and the journal is on; otherwise an empty Text
  // still goes to codeCall, so the entry keeps the same number of arguments.
  if (settings != nullptr && journalling()) {
    // Example: source 1, option 0 and rate 10000000 give "1,0,10000000"; the cast to int64_t makes
    // the rate print as a whole number, dropping any fraction.
    text = std::to_string(settings->source) + "," + std::to_string(settings->sourceOption) + "," +
           std::to_string(static_cast<int64_t>(settings->rate));
  }
  // text is a local that lives until the function returns, so the c_str pointer stays valid
  // throughout codeCall.
  return codeCall("BasecardConfigV1_setReferenceClockSource", session, option, port, settings, Text{text.c_str()});
}
KXMODSIM_API int32_t BasecardConfigV1_setReferenceClockOutputEnable(void* session, uint32_t option,
                                                                    uint32_t port, bool enable) {
  return codeCall("BasecardConfigV1_setReferenceClockOutputEnable", session, option, port, enable);
}
KXMODSIM_API int32_t BasecardConfigV1_setGains(void* session, const SettingEntry* settings,
                                               uint32_t gainSettingCount) {
  // Example: records {1,2,3}=5 and {1,2,4}=0 give "1.2.3=5 1.2.4=0". The text is built before
  // codeCall, while the caller's list is still valid.
  const std::string text = recordsText(settings, gainSettingCount);
  return codeCall("BasecardConfigV1_setGains", session, settings, gainSettingCount, Text{text.c_str()});
}
KXMODSIM_API int32_t BasecardConfigV1_sendMessage(void* session, const int32_t* values, uint32_t valueCount,
                                                  uint32_t messageKind) {
  // Example: values {3, -1} with valueCount 2 give "3 -1"; a valueCount of 0 gives "" even when
  // values is non-null, and messageKind is not part of the text.
  const std::string text = valuesText(values, valueCount);
  return codeCall("BasecardConfigV1_sendMessage", session, values, valueCount, messageKind, Text{text.c_str()});
}
KXMODSIM_API int32_t BasecardConfigV1_checkStatus(void* session, const void* primitiveIDs,
                                                  uint32_t primitiveIDCount, uint32_t checkMode,
                                                  void* statusesOut) {
  // The base-card checkStatus carries no text argument, unlike this family's record-list calls.
  return codeCall("BasecardConfigV1_checkStatus", session, primitiveIDs, primitiveIDCount, checkMode,
                  statusesOut);
}
KXMODSIM_API int32_t BasecardConfigV1_setAdcFullScale(void* session, const AdcFullScaleSetting* settings) {
  // The ADC full-scale setting is forwarded by pointer without text.
  return codeCall("BasecardConfigV1_setAdcFullScale", session, settings);
}
KXMODSIM_API int32_t
BasecardConfigV1_setAdcInputBufferCurrents(void* session, const AdcInputBufferCurrentsSetting* settings) {
  return codeCall("BasecardConfigV1_setAdcInputBufferCurrents", session, settings);
}
KXMODSIM_API int32_t BasecardConfigV1_setSettlingAfterIO(void* session, const SettlingEntry* settings,
                                                         uint32_t settingCount) {
  // Settling text carries no values, e.g. records {4,0,1} and {4,0,2} give "4.0.1 4.0.2".
  const std::string text = recordsText(settings, settingCount);
  return codeCall("BasecardConfigV1_setSettlingAfterIO", session, settings, settingCount, Text{text.c_str()});
}
KXMODSIM_API int32_t BasecardConfigV1_setSettlingAfterLock(void* session, const SettlingEntry* settings,
                                                           uint32_t settingCount) {
  const std::string text = recordsText(settings, settingCount);
  return codeCall("BasecardConfigV1_setSettlingAfterLock", session, settings, settingCount, Text{text.c_str()});
}

// ---- RFConfigV1_ ----
KXMODSIM_API int32_t RFConfigV1_open(const char* resource, void* context, void** sessionOut) {
  return openCode("RFConfigV1_open", resource, context, sessionOut);
}
KXMODSIM_API void RFConfigV1_close(void* session) { closeHandle("RFConfigV1_close", session); }
KXMODSIM_API int32_t RFConfigV1_sendMessage(void* session, const int32_t* values, uint32_t valueCount,
                                            uint32_t messageKind) {
  // Same values text as BasecardConfigV1_sendMessage, appended after messageKind.
  const std::string text = valuesText(values, valueCount);
  return codeCall("RFConfigV1_sendMessage", session, values, valueCount, messageKind, Text{text.c_str()});
}
KXMODSIM_API int32_t RFConfigV1_setSwitches(void* session, const SettingEntry* settings,
                                            uint32_t switchSettingCount) {
  // recordsText reads exactly switchSettingCount records, so the caller's list must hold at least
  // that many.
  const std::string text = recordsText(settings, switchSettingCount);
  return codeCall("RFConfigV1_setSwitches", session, settings, switchSettingCount, Text{text.c_str()});
}
KXMODSIM_API int32_t RFConfigV1_setReservableSwitches(void* session, const SettingEntry* settings,
                                                      uint32_t switchSettingCount, uint32_t reservationID) {
  // The text comes after reservationID, keeping it the last argument, as in every text-carrying
  // call in this file.
  const std::string text = recordsText(settings, switchSettingCount);
  return codeCall("RFConfigV1_setReservableSwitches", session, settings, switchSettingCount, reservationID,
                  Text{text.c_str()});
}
KXMODSIM_API int32_t RFConfigV1_setFilters(void* session, const SettingEntry* settings,
                                           uint32_t filterSettingCount) {
  // Filter records are journalled in the same "group.id.sub=value" form as the switches.
  const std::string text = recordsText(settings, filterSettingCount);
  return codeCall("RFConfigV1_setFilters", session, settings, filterSettingCount, Text{text.c_str()});
}
KXMODSIM_API int32_t RFConfigV1_setGains(void* session, const SettingEntry* settings,
                                         uint32_t gainSettingCount) {
  const std::string text = recordsText(settings, gainSettingCount);
  return codeCall("RFConfigV1_setGains", session, settings, gainSettingCount, Text{text.c_str()});
}
KXMODSIM_API int32_t RFConfigV1_setMixerConfiguration(void* session, const SettingEntry* setting,
                                                      const void* mixerEnableArray,
                                                      uint32_t mixerEnableArraySize,
                                                      const AuxParameter* parameters,
                                                      uint32_t parameterCount) {
  // The mixer setting, enable array and aux parameters are forwarded without text; the entry holds
  // only these pointers and the two counts.
  return codeCall("RFConfigV1_setMixerConfiguration", session, setting, mixerEnableArray,
                  mixerEnableArraySize, parameters, parameterCount);
}
KXMODSIM_API int32_t RFConfigV1_setCommonModeDACs(void* session, const SettingEntry* settings,
                                                  uint32_t settingCount) {
  // Common-mode DAC records share the SettingEntry type but get no recordsText.
  return codeCall("RFConfigV1_setCommonModeDACs", session, settings, settingCount);
}
KXMODSIM_API int32_t RFConfigV1_setCommonModeAuxSetting(void* session, const CommonModeAuxSetting* settings,
                                                        uint32_t settingCount) {
  // settingCount counts CommonModeAuxSetting records, forwarded without text.
  return codeCall("RFConfigV1_setCommonModeAuxSetting", session, settings, settingCount);
}
KXMODSIM_API int32_t RFConfigV1_setCalSynthConfiguration(void* session, const CalSynthConfiguration* settings,
                                                         const AuxParameter* auxParameters,
                                                         uint32_t auxParametersCount) {
  // The cal synth has no synth index, unlike LOConfigV1_setSynthConfiguration; the aux list
  // follows the settings.
  return codeCall("RFConfigV1_setCalSynthConfiguration", session, settings, auxParameters,
                  auxParametersCount);
}
KXMODSIM_API int32_t RFConfigV1_setSettlingAfterIO(void* session, const SettlingEntry* settings,
                                                   uint32_t settingCount) {
  // Settling text as in the base-card family: UIDs only, space-separated.
  const std::string text = recordsText(settings, settingCount);
  return codeCall("RFConfigV1_setSettlingAfterIO", session, settings, settingCount, Text{text.c_str()});
}
KXMODSIM_API int32_t RFConfigV1_setSettlingAfterLock(void* session, const SettlingEntry* settings,
                                                     uint32_t settingCount) {
  const std::string text = recordsText(settings, settingCount);
  return codeCall("RFConfigV1_setSettlingAfterLock", session, settings, settingCount, Text{text.c_str()});
}
KXMODSIM_API int32_t RFConfigV1_isSettled(void* session, uint8_t which, bool* settled) {
  return codeCall("RFConfigV1_isSettled", session, which, settled);
}
KXMODSIM_API int32_t RFConfigV1_waitUntilSettled(void* session, uint8_t which, uint32_t timeout) {
  return codeCall("RFConfigV1_waitUntilSettled", session, which, timeout);
}
KXMODSIM_API int32_t RFConfigV1_checkStatus(void* session, const void* primitiveIDs,
                                            uint32_t primitiveIDCount, uint32_t checkMode,
                                            void* statusesOut) {
  return codeCall("RFConfigV1_checkStatus", session, primitiveIDs, primitiveIDCount, checkMode, statusesOut);
}
KXMODSIM_API int32_t RFConfigV1_checkStatusWithContext(void* session, const void* primitiveIDs,
                                                       uint32_t primitiveIDCount, int32_t checkMode,
                                                       void* statusesOut, uint32_t contextSize,
                                                       CheckStatusContext* contextOut) {
  // Same argument order as LOConfigV1_checkStatusWithContext, with a signed checkMode.
  return codeCall("RFConfigV1_checkStatusWithContext", session, primitiveIDs, primitiveIDCount, checkMode,
                  statusesOut, contextSize, contextOut);
}
KXMODSIM_API int32_t
RFConfigV1_setPowerProtectionConfiguration(void* session, const PowerProtectionConfiguration* settings) {
  return codeCall("RFConfigV1_setPowerProtectionConfiguration", session, settings);
}
KXMODSIM_API int32_t RFConfigV1_readPowerMeterValue(void* session, uint32_t powerMeterIndex, void* value) {
  return codeCall("RFConfigV1_readPowerMeterValue", session, powerMeterIndex, value);
}
KXMODSIM_API int32_t RFConfigV1_getSamples(void* session, uint32_t sampleSource, const SampleTarget* target,
                                           void* sampleBuffer, uint32_t sampleCount) {
  // sampleBuffer is untyped and sampleCount is its only size; this function does not fill the
  // buffer.
  return codeCall("RFConfigV1_getSamples", session, sampleSource, target, sampleBuffer, sampleCount);
}

// ---- selfcal_ ----
KXMODSIM_API int32_t selfcal_open(const char* resource, void* context, void** sessionOut) {
  return openCode("selfcal_open", resource, context, sessionOut);
}
KXMODSIM_API void selfcal_close(void* session) { closeHandle("selfcal_close", session); }
// testResult is a kxerr_Status output passed as an ordinary argument, not as a status that
// statusCall writes; this family answers through its int32_t return.
KXMODSIM_API int32_t selfcal_intermediateSelfTestDevice(void* session, kxerr_Status* testResult) {
  return codeCall("selfcal_intermediateSelfTestDevice", session, testResult);
}
KXMODSIM_API int32_t selfcal_selfCalibrate(void* session, const char* referenceClock) {
  return codeCall("selfcal_selfCalibrate", session, referenceClock);
}
KXMODSIM_API int32_t selfcal_standaloneSelfCalibrate(void* session) {
  return codeCall("selfcal_standaloneSelfCalibrate", session);
}
KXMODSIM_API int32_t selfcal_ACQO_SelfCalibrateRange(void* session, const char* referenceClock, int64_t value,
                                                     int32_t flag, double d1, double d2, double d3, double d4,
                                                     double d5) {
  // The seven arguments after referenceClock (value, flag, d1 to d5) are forwarded in order with
  // their C types.
  return codeCall("selfcal_ACQO_SelfCalibrateRange", session, referenceClock, value, flag, d1, d2, d3, d4,
                  d5);
}
KXMODSIM_API int32_t selfcal_WAVO_SelfCalibrateRange(void* session, const char* referenceClock, int64_t value,
                                                     int32_t flag, double d1, double d2, double d3, double d4,
                                                     double d5) {
  // The WAVO form has the same argument list as ACQO and differs only in the journalled name.
  return codeCall("selfcal_WAVO_SelfCalibrateRange", session, referenceClock, value, flag, d1, d2, d3, d4,
                  d5);
}

// ---- routinghal_ ----
KXMODSIM_API void routinghal_open(const char* resource, void* context, void** sessionOut,
                                  kxerr_Status* status) {
  // Status-style opens answer through status via openStatus; with no return code, a caller learns
  // the outcome only from status.
  openStatus("routinghal_open", resource, context, sessionOut, status);
}
KXMODSIM_API void routinghal_close(void* session) { closeHandle("routinghal_close", session); }
KXMODSIM_API void routinghal_sendMessage(void* session, uint32_t message, kxerr_Status* status) {
  // status is passed twice: first as where statusCall puts the programmed code, then as a
  // journalled argument in its signature place.
  statusCall("routinghal_sendMessage", status, session, message, status);
}
KXMODSIM_API void routinghal_deployImportSignal(void* session, uint32_t terminalId, const char* source,
                                                kxerr_Status* status) {
  // source is a C string forwarded as is; terminalId is not checked.
  statusCall("routinghal_deployImportSignal", status, session, terminalId, source, status);
}
KXMODSIM_API void routinghal_deployExportSignal(void* session, uint32_t terminalId, const char* destination,
                                                kxerr_Status* status) {
  statusCall("routinghal_deployExportSignal", status, session, terminalId, destination, status);
}
KXMODSIM_API void routinghal_deployInternalSignal(void* session, const char* source, const char* destination,
                                                  kxerr_Status* status) {
  statusCall("routinghal_deployInternalSignal", status, session, source, destination, status);
}
KXMODSIM_API const char* routinghal_getTerminalName(void* session, uint32_t terminalId,
                                                    kxerr_Status* status) {
  // NULL when the call fails, as the family does; a fixed name otherwise.
  kxerr_Status local{0, 0, nullptr, nullptr};
  // With no caller status, statusCall writes into local so the call is still journalled and
  // handled; the journalled status argument stays the caller's pointer, possibly NULL.
  statusCall("routinghal_getTerminalName", status != nullptr ? status : &local, session, terminalId, status);
  // Without a caller status the outcome is not examined and NULL comes back, even when the
  // programmed code is success.
  if (status == nullptr) return nullptr;
  // Only a negative code counts as failure; zero and positive codes both return "terminal", a
  // string literal the caller must not free.
  return status->code < 0 ? nullptr : "terminal";
}

// ---- settingsHal_ ----
KXMODSIM_API void settingsHal_open(const char* resource, void* context, void** sessionOut,
                                   kxerr_Status* status) {
  openStatus("settingsHal_open", resource, context, sessionOut, status);
}
KXMODSIM_API void settingsHal_close(void* session) { closeHandle("settingsHal_close", session); }
KXMODSIM_API void settingsHal_deploy(void* session, const void* settings, uint64_t settingCount,
                                     kxerr_Status* status) {
  // settingCount is uint64_t here; settings is untyped and forwarded without text.
  statusCall("settingsHal_deploy", status, session, settings, settingCount, status);
}
KXMODSIM_API void settingsHal_sendMessage(void* session, const void* data, uint32_t dataCount, uint32_t c,
                                          uint64_t d, uint32_t e, uint64_t f, uint32_t g,
                                          kxerr_Status* status) {
  // c to g alternate uint32_t and uint64_t and keep those types in the call, ahead of status.
  statusCall("settingsHal_sendMessage", status, session, data, dataCount, c, d, e, f, g, status);
}

// ---- da_ ----
KXMODSIM_API void da_open(const char* resource, void* context, void** sessionOut, kxerr_Status* status) {
  // Same status-style open as routinghal_open, under the da_ name.
  openStatus("da_open", resource, context, sessionOut, status);
}
KXMODSIM_API void da_close(void* session) { closeHandle("da_close", session); }
KXMODSIM_API void da_getAccessors(void* session, uint64_t* accessorIds, uint64_t* count,
                                  kxerr_Status* status) {
  // accessorIds and count are forwarded as pointers; this function neither reads nor writes them.
  statusCall("da_getAccessors", status, session, accessorIds, count, status);
}
// The two-call protocol: a NULL name asks for the size (the query's name and its NUL, or 0
// when the query is set to report none); the fill copies the fill's name, which may have grown
// since, and refuses a size too small for it as the module does.
KXMODSIM_API void da_getAccessorDescriptor(void* session, uint64_t accessor, int32_t* type, char* name,
                                           uint64_t* size, kxerr_Status* status) {
  // The tag "count" or "fill" marks which half of the two-call protocol an entry belongs to. name
  // is cast to void* so the buffer goes in as a plain pointer, not as a char* string; it is NULL
  // on the count call and holds no text yet on the fill call.
  Entry e("da_getAccessorDescriptor", {name == nullptr ? "count" : "fill"}, session, accessor, type,
          static_cast<void*>(name), size, status);
  // accessorType and both names are read from the model that the Entry gives access to.
  Model& m = e.model();
  // Parameter checks come first: an unknown da_ handle, a NULL size, or a fill call with a NULL
  // type all finish with kInvalidParameter, ahead of any programmed failure. A count call may
  // leave type NULL.
  if (!known(m, "da_", session) || size == nullptr || (name != nullptr && type == nullptr))
    return e.finish(status, kInvalidParameter);
  // A programmed failure applies only once the parameters pass, and it leaves size, type and name
  // untouched.
  if (e.failed()) return e.finish(status);
  // Count half: e.g. a query name "temp" sets *size to 5; with the query set to report no name,
  // *size is 0.
  if (name == nullptr) {
    *size = m.accessorQueryNamed ? m.accessorQueryName.size() + 1 : 0;
    // type is optional on the count call and filled only when given.
    if (type != nullptr) *type = m.accessorType;
    return e.finish(status);
  }
  // needed counts the NUL, e.g. a fill name "temperature" needs 12.
  const uint64_t needed = m.accessorFillName.size() + 1;
  // A size taken from an earlier count call can be too small if the fill name has grown, e.g. 5
  // against 12; the call then fails with kBufferTooSmallForString and leaves *size, *type and name
  // unchanged.
  if (*size < needed) return e.finish(status, kBufferTooSmallForString);
  // Copying needed bytes includes the NUL, so name ends terminated.
  memcpy(name, m.accessorFillName.c_str(), needed);
  *size = needed;
  *type = m.accessorType;
  // Success is reported only after name, *size (the bytes written, NUL included) and *type are all
  // set.
  e.finish(status);
}
KXMODSIM_API void da_getPartitionList(void* session, uint64_t accessor, uint32_t* partitions, uint64_t* count,
                                      kxerr_Status* status) {
  // partitions and count are forwarded untouched.
  statusCall("da_getPartitionList", status, session, accessor, partitions, count, status);
}
KXMODSIM_API void da_getPartitionPath(void* session, uint64_t accessor, uint32_t partition, char* path,
                                      uint64_t* size, kxerr_Status* status) {
  // path is cast to void* as name is in da_getAccessorDescriptor, but no size protocol is applied
  // here; the call only journals and answers.
  statusCall("da_getPartitionPath", status, session, accessor, partition, static_cast<void*>(path), size,
             status);
}
KXMODSIM_API void da_readPartition(void* session, uint64_t accessor, uint32_t partition, void* buffer,
                                   uint64_t* size, int32_t* sequenceNumber, kxerr_Status* status) {
  // size and sequenceNumber are outputs forwarded without being set by this function.
  statusCall("da_readPartition", status, session, accessor, partition, buffer, size, sequenceNumber, status);
}
KXMODSIM_API void da_writePartition(void* session, uint64_t accessor, uint32_t partition, uint8_t hardCopy,
                                    const void* data, uint64_t size, int32_t* sequenceNumber,
                                    kxerr_Status* status) {
  // hardCopy is a uint8_t flag; data and size describe the caller's bytes, which this function
  // does not read.
  statusCall("da_writePartition", status, session, accessor, partition, hardCopy, data, size, sequenceNumber,
             status);
}
KXMODSIM_API void da_flushPartition(void* session, uint64_t accessor, uint32_t partition,
                                    kxerr_Status* status) {
  // Flush takes only the accessor and partition beside the handle.
  statusCall("da_flushPartition", status, session, accessor, partition, status);
}
KXMODSIM_API void da_deletePartition(void* session, uint64_t accessor, uint32_t partition,
                                     int32_t* sequenceNumber, kxerr_Status* status) {
  // sequenceNumber is an output forwarded unset, as in the read and write calls.
  statusCall("da_deletePartition", status, session, accessor, partition, sequenceNumber, status);
}
