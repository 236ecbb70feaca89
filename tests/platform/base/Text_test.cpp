#include "platform/base/Text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(Text, SafeStrcatAppendsWhatFitsAndStaysTerminated) {
  struct Case {
    const char* start;
    const char* text;
    size_t size;
    const char* result;
  };
  const Case cases[] = {
      {"ab", "cd", 8, "abcd"},
      {"ab", "cdefgh", 8, "abcdefg"},
      {"abcdefg", "x", 8, "abcdefg"},
      {"", "xyz", 4, "xyz"},
      {"", "xyz", 1, ""},
      {"ab", "", 8, "ab"},
  };
  for (const Case& c : cases) {
    std::vector<char> buffer(c.size, '#');
    memcpy(buffer.data(), c.start, strlen(c.start) + 1);
    nKXAPALS100::tStatus status;
    kxapal::safeStrcat(buffer.data(), c.text, c.size, status);
    EXPECT_STREQ(buffer.data(), c.result) << c.start << "+" << c.text;
    EXPECT_EQ(status.code, 0);
  }

  // No NUL within the size, NULL pointers and an error status change nothing.
  char full[4] = {'a', 'b', 'c', 'd'};
  nKXAPALS100::tStatus status;
  kxapal::safeStrcat(full, "x", sizeof full, status);
  EXPECT_EQ(std::string(full, 4), "abcd");
  kxapal::safeStrcat(nullptr, "x", 4, status);
  char small[8] = "ab";
  kxapal::safeStrcat(small, nullptr, sizeof small, status);
  EXPECT_STREQ(small, "ab");
  nKXAPALS100::tStatus failed;
  failed.code = -1;
  kxapal::safeStrcat(small, "x", sizeof small, failed);
  EXPECT_STREQ(small, "ab");
}

TEST(Text, IsNotBlankIsFalseOnlyForTheSixBlanks) {
  for (int b = 0; b < 256; ++b) {
    const bool blank = b == '\t' || b == '\n' || b == '\v' || b == '\f' || b == '\r' || b == ' ';
    EXPECT_EQ(kxapal::isNotBlank(static_cast<char>(b)), !blank) << b;
  }
}

int compare(const std::string& a, const std::string& b) {
  // Exact-size heap copies so that any over-read is caught.
  std::vector<char> x(a.begin(), a.end());
  std::vector<char> y(b.begin(), b.end());
  return kxzel::compareUtf8CaseInsensitive(x.data(), x.data() + x.size(), y.data(), y.data() + y.size());
}

TEST(Text, CompareUtf8CaseInsensitiveFoldsBeforeComparing) {
  struct Case {
    std::string left;
    std::string right;
    int result;
  };
  const Case cases[] = {
      {"abc", "abc", 0},
      {"", "", 0},
      {"ABC", "abc", 0},
      {"\xEF\xAC\x80", "ff", 0},       // U+FB00 ligature
      {"\xEF\xAC\x83le", "FFIle", 0},  // U+FB03
      {"Stra\xC3\x9F"
       "e",
       "STRASSE", 0},                       // sharp s against ss
      {"\xEF\xBC\xA1", "\xEF\xBD\x81", 0},  // fullwidth A and a
      {"\xE2\x85\xA0", "\xE2\x85\xB0", 0},  // Roman numeral one
      {"abc", "abcd", -1},
      {"abcd", "abc", 1},
      {"", "a", -1},
      {"a", "B", -1},
      {"b", "A", 1},
      {"\xC3\x9F", "s", 1},  // ss is longer than s
      {"s", "\xC3\x9F", -1},
      {"\xCE\x91", "\xCE\xB1", -1},  // Greek is not folded: U+0391 < U+03B1
      {"z", "\xC3\xA9", -1},         // unsigned code point order
      {"\xF0\x9F\x98\x80", "\xEF\xBF\xBF", 1},
      {"a\xE2\x82", "A\xE2\x82", 0},  // a cut sequence is read safely
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare(c.left, c.right), c.result)
        << ::testing::PrintToString(c.left) << " vs " << ::testing::PrintToString(c.right);
  }
  EXPECT_EQ(kxzel::compareUtf8CaseInsensitive(nullptr, nullptr, nullptr, nullptr), 0);
}

}  // namespace
