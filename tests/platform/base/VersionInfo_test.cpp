/*
 * Checks the version table: exactly nine texts of the form nKXVersion_<key>=<value> in a fixed key
 * order, each with a non-empty value, followed by a null pointer that ends the walk.
 */
#include "platform/base/VersionInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(VersionInfo, NineKeyValueTextsInOrderThenNull) {
  const char* const* table = getVersionInfoTable();
  std::vector<std::string> entries;
  // The table carries no count; the null entry is its only end marker.
  for (; *table != nullptr; ++table) entries.emplace_back(*table);
  ASSERT_EQ(entries.size(), 9u);

  const char* const keys[] = {"CompanyName",      "LegalCopyright",  "ProductName",
                              "OriginalFilename", "FileDescription", "ProductVersion",
                              "FileVersion",      "InternalName",    "Comments"};
  for (size_t i = 0; i < 9; ++i) {
    const std::string prefix = std::string("nKXVersion_") + keys[i] + "=";
    // ASSERT stops at the first wrong prefix, because later indexes would then be compared against
    // the wrong keys.
    ASSERT_EQ(entries[i].compare(0, prefix.size(), prefix), 0) << entries[i];
    EXPECT_GT(entries[i].size(), prefix.size()) << entries[i];
  }
  EXPECT_EQ(entries[2], "nKXVersion_ProductName=KX7402HAL");
  EXPECT_EQ(entries[3], "nKXVersion_OriginalFilename=libkx7402hal.so.24.0.0");
  EXPECT_EQ(entries[5], "nKXVersion_ProductVersion=24.0.0f364");
  EXPECT_EQ(entries[6], "nKXVersion_FileVersion=24.0.0f364");
  // The internal name only has to contain both the product name and the version, in any
  // arrangement.
  EXPECT_NE(entries[7].find("KX7402HAL"), std::string::npos);
  EXPECT_NE(entries[7].find("24.0.0f364"), std::string::npos);
}

}  // namespace
