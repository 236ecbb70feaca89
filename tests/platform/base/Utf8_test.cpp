/*
 * Tests two UTF-8 readers. decodeUtf8 validates: it returns 0 and moves the cursor past one code
 * point, or returns a nonzero code and leaves both cursor and output as they were. Utf8Reader
 * takes the sequence length from the lead byte without checking the bytes that follow. When a
 * sequence would run past the end, it yields single bytes instead.
 */
#include "platform/base/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Utf8, DecodeReportsEachResult) {
  struct Case {
    std::string bytes;
    int result;
    uint32_t codePoint;  // when decoded
  };
  const Case cases[] = {
      {"A", 0, 0x41},
      {"\xC3\xA9", 0, 0xE9},
      {"\xE2\x82\xAC", 0, 0x20AC},
      {"\xF0\x9F\x98\x80", 0, 0x1F600},
      {"\xF4\x8F\xBF\xBF", 0, 0x10FFFF},
      {"\xEF\xBF\xBF", 0, 0xFFFF},
      {"", 1, 0},
      {"\xE2\x82", 1, 0},
      {"\xF0\x9F\x98", 1, 0},
      {"\xC3", 1, 0},
      {"\x80", 2, 0},
      {"\xBF", 2, 0},
      {"\xF8\x88\x80\x80\x80", 2, 0},
      {"\xFF", 2, 0},
      {"\xE2\x28\xA1", 3, 0},
      {"\xC3\x41", 3, 0},
      {"\xF0\x9F\xC0\x80", 3, 0},
      {"\xC0\x80", 4, 0},
      {"\xC1\xBF", 4, 0},
      {"\xE0\x9F\xBF", 4, 0},
      {"\xF0\x8F\xBF\xBF", 4, 0},
      {"\xED\xA0\x80", 5, 0},
      {"\xED\xBF\xBF", 5, 0},
      {"\xF4\x90\x80\x80", 5, 0},
      {"\xF7\xBF\xBF\xBF", 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    // Exact-size heap copy so that reading past the end is caught.
    std::vector<char> heap(c.bytes.begin(), c.bytes.end());
    const char* begin = heap.data();
    const char* end = begin + heap.size();
    const char* cursor = begin;
    // A sentinel shows whether a failing call wrote the output.
    uint32_t codePoint = 0xDEAD;
    EXPECT_EQ(kxhtl::decodeUtf8(cursor, end, codePoint), c.result);
    if (c.result == 0) {
      EXPECT_EQ(codePoint, c.codePoint);
      // Every successful case holds exactly one code point, so the cursor must land on end.
      EXPECT_EQ(cursor, end);
    } else {
      EXPECT_EQ(cursor, begin);
      EXPECT_EQ(codePoint, 0xDEADu);
    }
  }
}

TEST(Utf8, DecoderWalksAMixedText) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
  const char* cursor = text.data();
  const char* end = cursor + text.size();
  std::vector<uint32_t> seen;
  uint32_t cp = 0;
  while (kxhtl::decodeUtf8(cursor, end, cp) == 0) seen.push_back(cp);
  // Each call consumes one code point; at end, decode returns nonzero, as the empty case above
  // shows, and the loop stops.
  EXPECT_EQ(seen, (std::vector<uint32_t>{0x61, 0xE9, 0x20AC, 0x1F600, 0x7A}));
  EXPECT_EQ(cursor, end);
}

TEST(Utf8, ReaderGoesByTheLeadByteAndNeverPastTheEnd) {
  struct Case {
    std::string bytes;
    std::vector<uint32_t> codePoints;
  };
  const Case cases[] = {
      {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {0x61, 0xE9, 0x20AC, 0x1F600}},
      // Following bytes are not checked: C3 41 is taken as a pair.
      {"\xC3\x41", {(0x3u << 6) | 0x01}},
      // Stray continuation and 11111xxx bytes are taken unchanged.
      {"\x80\xFF", {0x80, 0xFF}},
      // A sequence cut by the end: its bytes come one by one.
      {"x\xE2\x82", {0x78, 0xE2, 0x82}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    std::vector<char> heap(c.bytes.begin(), c.bytes.end());
    // The reader is built from the exact heap range, so reading one byte too many would go beyond
    // the allocation.
    kxhtl::Utf8Reader reader{heap.data(), heap.data() + heap.size()};
    std::vector<uint32_t> seen;
    while (!reader.atEnd()) seen.push_back(reader.nextCodePoint());
    EXPECT_EQ(seen, c.codePoints);
    // nextCodePoint advances current, which must stop exactly on end and never move beyond it.
    EXPECT_EQ(reader.current, heap.data() + heap.size());
  }
}

}  // namespace
