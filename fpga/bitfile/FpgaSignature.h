// The design's 128-bit signature as four words, parsed from its 32 hexadecimal digits.
#pragma once

#include <cstdint>

#include "fpga/bitfile/ByteBuffer.h"

namespace kxzel {

class FpgaSignature : public ISerializable {
 public:
  FpgaSignature() = default;
  // Word i holds digits 8i to 8i+7; fewer than four words read: -52005.
  explicit FpgaSignature(const char* text);
  ~FpgaSignature() override = default;
  FpgaSignature(const FpgaSignature&) = default;
  FpgaSignature& operator=(const FpgaSignature&) = default;

  // The 16-byte signature record, word 0 first.
  void serialize(ByteBuffer& buffer, nKXAPALS100::tStatus& status) const override;

  bool operator==(const FpgaSignature& other) const {
    return words[0] == other.words[0] && words[1] == other.words[1] && words[2] == other.words[2] &&
           words[3] == other.words[3];
  }
  bool operator!=(const FpgaSignature& other) const { return !(*this == other); }

  uint32_t words[4] = {};
};

}  // namespace kxzel
