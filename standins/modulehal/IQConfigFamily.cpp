// The baseband module's IQ front-end family (IQConfigV1_, baseband build only), in the form the
// system HAL's declaration gives it: every function returns its code, none takes a status.
// Each journals its call, checks its handle and answers the programmed code; record lists are
// journalled as texts besides (ConfigRecords.h), and the common-mode words as "first,second".
#include "standins/modulehal/ConfigRecords.h"
#include "system/binding/IQConfigV1Api.h"

using namespace kxmodsim;

namespace {

// Builds the common-mode journal text as "first,second" pairs separated by single spaces; for
// example, the settings {1,2} and {3,4} give "1,2 3,4", and a count of 0 gives "".
std::string commonModeText(const IQConfigV1_CommonModeSetting* settings, uint32_t count) {
  std::string text;
  // A null array, or journalling switched off, yields an empty text, so the loop never reads
  // through a null pointer and does no formatting when nothing is recorded.
  if (settings == nullptr || !journalling()) return text;
  for (uint32_t i = 0; i < count; ++i) {
    // The space goes only between pairs, so the text has no leading or trailing blank.
    if (i > 0) text += ' ';
    text += std::to_string(settings[i].first) + "," + std::to_string(settings[i].second);
  }
  return text;
}

}  // namespace

// The open's result, and whatever it writes to sessionOut, come entirely from openCode.
KXMODSIM_API int32_t IQConfigV1_open(const char* resource, void* context, void** sessionOut) {
  return openCode("IQConfigV1_open", resource, context, sessionOut);
}
// The close reports 0 whatever closeHandle finds, so a programmed code or an unknown handle never
// reaches the caller's return value.
KXMODSIM_API int32_t IQConfigV1_close(void* session) {
  closeHandle("IQConfigV1_close", session);
  return 0;
}
KXMODSIM_API int32_t IQConfigV1_sendMessage(void* session, const uint32_t* targets, uint32_t targetCount,
                                            uint32_t message) {
  // The targets are journalled twice: as the raw pointer and count, and as the text from
  // valuesText.
  const std::string text = valuesText(targets, targetCount);
  return codeCall("IQConfigV1_sendMessage", session, targets, targetCount, message, Text{text.c_str()});
}
// The array-taking setters below all follow one pattern: they format the records with recordsText,
// then pass pointer, count and text to codeCall.
KXMODSIM_API int32_t IQConfigV1_setSwitches(void* session, const SettingEntry* settings, uint32_t settingCount) {
  const std::string text = recordsText(settings, settingCount);
  return codeCall("IQConfigV1_setSwitches", session, settings, settingCount, Text{text.c_str()});
}
KXMODSIM_API int32_t IQConfigV1_setGains(void* session, const SettingEntry* settings, uint32_t settingCount) {
  const std::string text = recordsText(settings, settingCount);
  return codeCall("IQConfigV1_setGains", session, settings, settingCount, Text{text.c_str()});
}
KXMODSIM_API int32_t IQConfigV1_setCommonMode(void* session, const IQConfigV1_CommonModeSetting* settings,
                                              uint32_t settingCount) {
  // The common-mode settings use the local formatter above rather than recordsText.
  const std::string text = commonModeText(settings, settingCount);
  return codeCall("IQConfigV1_setCommonMode", session, settings, settingCount, Text{text.c_str()});
}
// The scalar setters have no array to format and pass their arguments straight to codeCall.
KXMODSIM_API int32_t IQConfigV1_setCommonModeIQ(void* session, uint64_t first, uint32_t second) {
  return codeCall("IQConfigV1_setCommonModeIQ", session, first, second);
}
KXMODSIM_API int32_t IQConfigV1_setSignalingMode(void* session, uint64_t first, uint32_t second) {
  return codeCall("IQConfigV1_setSignalingMode", session, first, second);
}
KXMODSIM_API int32_t IQConfigV1_setSynthConfiguration(void* session, uint64_t first, uint64_t second,
                                                      uint32_t third) {
  return codeCall("IQConfigV1_setSynthConfiguration", session, first, second, third);
}
KXMODSIM_API int32_t IQConfigV1_setNumSamples(void* session, uint64_t first, uint32_t second) {
  return codeCall("IQConfigV1_setNumSamples", session, first, second);
}
KXMODSIM_API int32_t IQConfigV1_setSettlingAfterIO(void* session, const SettlingEntry* settings,
                                                   uint32_t settingCount) {
  const std::string text = recordsText(settings, settingCount);
  return codeCall("IQConfigV1_setSettlingAfterIO", session, settings, settingCount, Text{text.c_str()});
}
KXMODSIM_API int32_t IQConfigV1_setSettlingAfterLock(void* session, const SettlingEntry* settings,
                                                     uint32_t settingCount) {
  const std::string text = recordsText(settings, settingCount);
  return codeCall("IQConfigV1_setSettlingAfterLock", session, settings, settingCount, Text{text.c_str()});
}
KXMODSIM_API int32_t IQConfigV1_setSettlingAfterIODelta(void* session, uint64_t first, uint64_t second,
                                                        uint64_t third, uint32_t fourth, uint8_t fifth,
                                                        uint8_t sixth, uint8_t seventh) {
  return codeCall("IQConfigV1_setSettlingAfterIODelta", session, first, second, third, fourth, fifth, sixth,
                  seventh);
}
KXMODSIM_API int32_t IQConfigV1_getADCSamples(void* session, uint64_t first, uint64_t second, uint32_t third) {
  return codeCall("IQConfigV1_getADCSamples", session, first, second, third);
}
// Nothing here writes *settled; the pointer is only handed to codeCall with the other arguments.
KXMODSIM_API int32_t IQConfigV1_isSettled(void* session, uint8_t selector, bool* settled) {
  return codeCall("IQConfigV1_isSettled", session, selector, settled);
}
KXMODSIM_API int32_t IQConfigV1_waitUntilSettled(void* session, uint8_t selector, uint32_t timeout) {
  return codeCall("IQConfigV1_waitUntilSettled", session, selector, timeout);
}
KXMODSIM_API int32_t IQConfigV1_checkStatus(void* session, uint64_t first, uint32_t second, uint32_t third,
                                            uint64_t fourth) {
  return codeCall("IQConfigV1_checkStatus", session, first, second, third, fourth);
}
