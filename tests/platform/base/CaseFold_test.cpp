#include "platform/base/CaseFold.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint32_t> fold(uint32_t cp) {
  uint32_t out[3] = {0, 0, 0};
  const int n = kxhtl::caseFold(cp, out);
  EXPECT_GE(n, 1);
  EXPECT_LE(n, 3);
  return std::vector<uint32_t>(out, out + n);
}

TEST(CaseFold, FoldsTheTabledRangesFully) {
  struct Case {
    uint32_t cp;
    std::vector<uint32_t> folded;
  };
  const Case cases[] = {
      {0x41, {0x61}},  // first of the Latin range
      {0x5A, {0x7A}},
      {0x61, {0x61}},   // already folded
      {0x5B, {0x5B}},   // punctuation inside the range
      {0xB5, {0x3BC}},  // micro sign folds to Greek mu
      {0xC0, {0xE0}},
      {0xDF, {0x73, 0x73}},    // sharp s
      {0x130, {0x69, 0x307}},  // capital I with dot above (full, not Turkic)
      {0x149, {0x2BC, 0x6E}},
      {0x17F, {0x73}},  // long s
      {0x1F0, {0x6A, 0x30C}},
      {0x232, {0x233}},  // last of the Latin range
      {0x1E00, {0x1E01}},
      {0x1E96, {0x68, 0x331}},
      {0x1E9B, {0x1E61}},  // last of its range
      {0x2160, {0x2170}},  // Roman numerals
      {0x216F, {0x217F}},
      {0x24B6, {0x24D0}},  // circled letters
      {0x24CF, {0x24E9}},
      {0xFB00, {0x66, 0x66}},  // ligatures
      {0xFB03, {0x66, 0x66, 0x69}},
      {0xFB06, {0x73, 0x74}},
      {0xFF21, {0xFF41}},  // fullwidth
      {0xFF3A, {0xFF5A}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fold(c.cp), c.folded) << std::hex << "U+" << c.cp;
    uint32_t out[3] = {0, 0, 0};
    EXPECT_EQ(kxhtl::caseFoldEntry(c.cp, out), static_cast<int>(c.folded.size()));
  }
}

TEST(CaseFold, CodePointsOutsideTheTablesFoldToThemselves) {
  for (uint32_t cp : {0x0u, 0x40u, 0x233u, 0x391u, 0x410u, 0x1DFFu, 0x1E9Eu, 0x2171u, 0x24D0u, 0xFB07u,
                      0xFF20u, 0xFF3Bu, 0x10400u, 0x10FFFFu, 0xFFFFFFFFu}) {
    EXPECT_EQ(fold(cp), std::vector<uint32_t>{cp}) << std::hex << "U+" << cp;
  }
}

}  // namespace
