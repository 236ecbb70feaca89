// UTF-8 decoding: a lenient reader for comparisons and a validating decoder.
#pragma once

#include <cstdint>

namespace kxhtl {

// Reads code points by their lead byte only; continuation bytes are not checked.
// A lead byte whose sequence would run past the end is taken as one byte, so the
// reader never reads beyond `end`.
struct Utf8Reader {
  const char* current;
  const char* end;

  bool atEnd() const { return current >= end; }
  // Precondition: !atEnd(); at the end it returns 0 and stays.
  uint32_t nextCodePoint();
};

// Results of decodeUtf8.
enum Utf8Result : int {
  kUtf8Decoded = 0,
  kUtf8EndOfData = 1,         // nothing left, or a sequence cut by the end
  kUtf8InvalidLead = 2,       // 10xxxxxx or 11111xxx
  kUtf8InvalidFollowing = 3,  // a following byte that is not 10xxxxxx
  kUtf8Overlong = 4,
  kUtf8OutOfRange = 5,  // surrogate or above U+10FFFF
};

// Decodes one code point at `cursor`; advances it only on kUtf8Decoded.
int decodeUtf8(const char*& cursor, const char* end, uint32_t& codePoint);

}  // namespace kxhtl
