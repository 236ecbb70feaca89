// Typed access to the FPGA logic's 32-bit registers over a session's I/O accessor: 64-bit
// values travel high word first, arrays of 32- and 64-bit values as one block, narrow
// elements packed into words with the first element in the most significant bits.
#pragma once

#include <cstdint>

#include "fpga/device/IoAccessor.h"

namespace kxzel {
namespace user {

class RegisterAccessor {
 public:
  RegisterAccessor(IIoAccessor* accessor, uint32_t statusRegister)
      : accessor_(accessor), statusRegister_(statusRegister) {}

  // Reads the control register; bit 0x10 raises -61046.
  uint32_t checkStatus() const;

  uint32_t read32(uint32_t offset) const { return accessor_->read32(offset); }
  void write32(uint32_t offset, uint32_t value) const { accessor_->write32(offset, value); }

  // Count 1 is one word; any other count one block of count x 4 bytes. A count of 0 moves
  // nothing; a block of more than 0xFFFFFFFF bytes is refused (-52005) before any transfer.
  void readArrayU32(uint32_t offset, uint32_t* out, uint32_t count, bool check) const;
  void readArrayI32(uint32_t offset, int32_t* out, uint32_t count, bool check) const;
  void readArraySgl(uint32_t offset, float* out, uint32_t count, bool check) const;
  void writeArrayU32(uint32_t offset, const uint32_t* in, uint32_t count, bool check) const;
  void writeArrayI32(uint32_t offset, const int32_t* in, uint32_t count, bool check) const;
  void writeArraySgl(uint32_t offset, const float* in, uint32_t count, bool check) const;

  // Always one block of count x 8 bytes, each element high word first.
  void readArrayU64(uint32_t offset, uint64_t* out, uint32_t count, bool check) const;
  void readArrayI64(uint32_t offset, int64_t* out, uint32_t count, bool check) const;
  void readArrayDbl(uint32_t offset, double* out, uint32_t count, bool check) const;
  void writeArrayU64(uint32_t offset, const uint64_t* in, uint32_t count, bool check) const;
  void writeArrayI64(uint32_t offset, const int64_t* in, uint32_t count, bool check) const;
  void writeArrayDbl(uint32_t offset, const double* in, uint32_t count, bool check) const;

  uint64_t readU64(uint32_t offset, bool check) const;
  int64_t readI64(uint32_t offset, bool check) const;
  double readDbl(uint32_t offset, bool check) const;
  void writeU64(uint32_t offset, const uint64_t* value, bool check) const;
  void writeI64(uint32_t offset, const int64_t* value, bool check) const;
  void writeDbl(uint32_t offset, const double* value, bool check) const;

  // Narrow elements of `width` bits (1, 8 or 16) packed into words. Elements are bytes or
  // 16-bit values in the caller's array; a Bool element reads as 0 or 1 and writes bit 0.
  void readPacked(uint32_t offset, void* out, uint32_t count, uint32_t width, bool check) const;
  void writePacked(uint32_t offset, const void* in, uint32_t count, uint32_t width, bool check) const;

  // The untyped forms of the 32- and 64-bit array operations.
  void readWords(uint32_t offset, void* out, uint32_t count, bool check) const;
  void writeWords(uint32_t offset, const void* in, uint32_t count, bool check) const;
  void readDoubleWords(uint32_t offset, void* out, uint32_t count, bool check) const;
  void writeDoubleWords(uint32_t offset, const void* in, uint32_t count, bool check) const;

 private:
  IIoAccessor* accessor_;
  uint32_t statusRegister_;
};

}  // namespace user
}  // namespace kxzel
