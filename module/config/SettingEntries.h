// The driver's forms of the caller's setting entries, shared by the RF, LO and base-card
// configuration sessions.
#pragma once

#include "kxhal_config_records.h"

namespace kxconfig {

// The driver never sees the caller's sub byte.
inline SettingEntry withoutSub(const SettingEntry& e) {
  SettingEntry copy{};
  copy.value = e.value;
  copy.uid.group = e.uid.group;
  copy.uid.id = e.uid.id;
  return copy;
}

// The filter methods take the value twice; sub is again left 0.
inline FilterEntry filterEntryOf(const SettingEntry& e) {
  FilterEntry entry{};
  entry.value = e.value;
  entry.valueAgain = e.value;
  entry.group = e.uid.group;
  entry.id = e.uid.id;
  return entry;
}

}  // namespace kxconfig
