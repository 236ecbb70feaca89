// The driver's forms of the caller's entries, on both sides of the stack buffer's size.
#include <gtest/gtest.h>

#include <vector>

#include "module/config/SettingEntries.h"

namespace {

// Builds count caller entries whose fields differ by index, so a swapped or shifted field fails
// the comparison. Entry 5, for example, gets value 1005, group 15 and id 5.
std::vector<SettingEntry> callerEntries(uint32_t count) {
  std::vector<SettingEntry> entries(count);
  for (uint32_t i = 0; i < count; ++i) {
    entries[i].value = 1000 + i;
    entries[i].uid.group = static_cast<uint16_t>(i * 3);
    entries[i].uid.id = static_cast<uint8_t>(i);
    entries[i].uid.sub = 0xA5;  // never reaches the driver
  }
  return entries;
}

TEST(SettingEntries, EveryEntryIsConvertedWhereverItIsKept) {
  // A count of 0 covers the empty case, and the other counts run from a single entry up to 1000,
  // so each place the converted entries can be kept is reached.
  for (uint32_t count : {0u, 1u, 15u, 16u, 17u, 40u, 1000u}) {
    SCOPED_TRACE(count);
    const std::vector<SettingEntry> in = callerEntries(count);
    kxconfig::DriverEntries<SettingEntry> settings(in.data(), count);
    kxconfig::DriverEntries<FilterEntry> filters(in.data(), count);
    for (uint32_t i = 0; i < count; ++i) {
      EXPECT_EQ(settings[i].value, in[i].value);
      EXPECT_EQ(settings[i].uid.group, in[i].uid.group);
      EXPECT_EQ(settings[i].uid.id, in[i].uid.id);
      // Expected 0 although every caller entry sets sub to 0xA5, so the conversion must drop that
      // field rather than copy it.
      EXPECT_EQ(settings[i].uid.sub, 0);
      EXPECT_EQ(filters[i].value, in[i].value);
      // FilterEntry carries the caller's value in two fields, and both must hold it.
      EXPECT_EQ(filters[i].valueAgain, in[i].value);
      EXPECT_EQ(filters[i].group, in[i].uid.group);
      EXPECT_EQ(filters[i].id, in[i].uid.id);
      EXPECT_EQ(filters[i].sub, 0);
    }
  }
}

}  // namespace
