/*
 * Parses a signature of 32 hexadecimal digits into four 32-bit words with sscanf, throwing on null
 * or short input, and appends the words in order as four 4-byte fields.
 */
#include "fpga/bitfile/FpgaSignature.h"

#include <cstdio>

#include "platform/error/Codes.h"
#include "platform/error/Exception.h"

namespace kxzel {

FpgaSignature::FpgaSignature(const char* text) {
  unsigned w[4] = {};
  if (text == nullptr || std::sscanf(text, "%08x%08x%08x%08x", &w[0], &w[1], &w[2], &w[3]) != 4) {
    throwError(kxapalerr_invalidParameter);
  }
  for (int i = 0; i < 4; ++i) words[i] = w[i];
}

void FpgaSignature::serialize(ByteBuffer& buffer, nKXAPALS100::tStatus& status) const {
  for (uint32_t word : words) appendValue(buffer, word, status);
}

}  // namespace kxzel
