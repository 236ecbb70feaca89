// The contents of the configuration families' record lists as journal texts, so that a test
// sees which records reached which module after the caller's list is gone:
//   settings  "group.id.sub=value" per record, space-separated
//   settling  "group.id.sub" per record
//   integers  the values, space-separated
// Each is journalled as one more text argument after the function's own; NULL or a count of 0
// gives "". Nothing is built while the journal is off (benchmarks).
#pragma once

#include <string>

#include "kxhal_config_records.h"
#include "standins/modulehal/ModuleHalSim.h"

namespace kxmodsim {

inline bool journalling() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().model.journalOn;
}

inline void appendUID(std::string& text, const SettingUID& uid) {
  text += std::to_string(uid.group) + "." + std::to_string(uid.id) + "." + std::to_string(uid.sub);
}

inline std::string recordsText(const SettingEntry* records, uint32_t count) {
  std::string text;
  if (records == nullptr || !journalling()) return text;
  for (uint32_t i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    appendUID(text, records[i].uid);
    text += "=" + std::to_string(records[i].value);
  }
  return text;
}

inline std::string recordsText(const SettlingEntry* records, uint32_t count) {
  std::string text;
  if (records == nullptr || !journalling()) return text;
  for (uint32_t i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    appendUID(text, records[i].uid);
  }
  return text;
}

template <class Integer>
std::string valuesText(const Integer* values, uint32_t count) {
  std::string text;
  if (values == nullptr || !journalling()) return text;
  for (uint32_t i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += std::to_string(values[i]);
  }
  return text;
}

}  // namespace kxmodsim
