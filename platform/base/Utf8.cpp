/*
 * Decodes UTF-8 in two ways that share the lead-byte length and payload-mask helpers. Utf8Reader
 * trusts continuation bytes and never fails. decodeUtf8 checks every byte and the resulting value,
 * and reports why it stopped.
 */
#include "platform/base/Utf8.h"

namespace kxhtl {

namespace {

// Length of the sequence a lead byte announces (1 for anything that is not a lead).
int leadLength(uint8_t b) {
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 1;
}

uint32_t leadBits(uint8_t b, int length) {
  switch (length) {
    case 2:
      return b & 0x1Fu;
    case 3:
      return b & 0x0Fu;
    case 4:
      return b & 0x07u;
    default:
      return b;
  }
}

}  // namespace

uint32_t Utf8Reader::nextCodePoint() {
  if (current >= end) return 0;
  const auto* p = reinterpret_cast<const uint8_t*>(current);
  const int length = leadLength(p[0]);
  // A sequence cut by the end yields its lead byte as a value on its own and advances by one byte.
  if (length > end - current) {
    ++current;
    return p[0];
  }
  uint32_t value = leadBits(p[0], length);
  // Example: C3 A9 starts with 0x03, then (0x03 << 6) | 0x29 gives 0xE9.
  for (int i = 1; i < length; ++i) value = (value << 6) | (p[i] & 0x3Fu);
  current += length;
  return value;
}

int decodeUtf8(const char*& cursor, const char* end, uint32_t& codePoint) {
  if (cursor >= end) return kUtf8EndOfData;
  const auto* p = reinterpret_cast<const uint8_t*>(cursor);
  const uint8_t lead = p[0];
  if ((lead & 0xC0) == 0x80 || (lead & 0xF8) == 0xF8) return kUtf8InvalidLead;
  const int length = leadLength(lead);
  uint32_t value = leadBits(lead, length);
  for (int i = 1; i < length; ++i) {
    if (i >= end - cursor) return kUtf8EndOfData;
    if ((p[i] & 0xC0) != 0x80) return kUtf8InvalidFollowing;
    value = (value << 6) | (p[i] & 0x3Fu);
  }
  static constexpr uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  // Rejects values a shorter sequence could encode; for example C0 80 decodes to 0, which is below
  // 0x80, the smallest two-byte value.
  if (value < kSmallest[length]) return kUtf8Overlong;
  if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return kUtf8OutOfRange;
  codePoint = value;
  cursor += length;
  return kUtf8Decoded;
}

}  // namespace kxhtl
