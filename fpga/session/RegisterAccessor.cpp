/*
 * Moves register data between caller buffers and the FPGA through accessor_. One 32-bit word uses
 * a single access, and longer transfers use 4-byte block accesses. 64-bit values have their 32-bit
 * halves swapped on both read and write, and sub-word values are packed into 32-bit words with the
 * first element most significant. Every typed array and scalar method funnels into one of six
 * workers, and each worker, when check is set, reads the status register after the transfer.
 */
#include "fpga/session/RegisterAccessor.h"

#include <cstring>
#include <vector>

#include "fpga/device/FpgaCodes.h"
#include "platform/error/Codes.h"
#include "platform/error/Exception.h"

namespace kxzel {
namespace user {

namespace {

// The driver takes a 32-bit byte count: a block it cannot move whole is refused.
uint32_t blockBytes(uint32_t count, uint32_t elementBytes) {
  // For example, 0x20000000 eight-byte elements need 2^32 bytes, one more than fits, and are
  // refused before any transfer.
  const uint64_t bytes = static_cast<uint64_t>(count) * elementBytes;
  if (bytes > 0xFFFFFFFFu) throwError(kxapalerr_invalidParameter);
  return static_cast<uint32_t>(bytes);
}

// 0x1111111122222222 becomes 0x2222222211111111. Reads and writes both apply it, so a value
// written and read back round-trips unchanged.
uint64_t swapHalves(uint64_t value) { return (value << 32) | (value >> 32); }

// Small blocks stay on the stack; larger ones take a heap buffer sized by the call.
template <class T, size_t N = 8>
class Scratch {
 public:
  // Up to N elements use the zero-filled local array; more resize the vector, which
  // value-initialises it, and data_ is redirected there. Because data_ may point at local_, a
  // Scratch must not be copied or moved.
  explicit Scratch(size_t count) {
    if (count > N) {
      heap_.resize(count);
      data_ = heap_.data();
    }
  }
  T* data() { return data_; }

 private:
  T local_[N] = {};
  std::vector<T> heap_;
  T* data_ = local_;
};

}  // namespace

uint32_t RegisterAccessor::checkStatus() const {
  const uint32_t word = accessor_->read32(statusRegister_);
  // A set 0x10 bit throws kErrorFpgaStatusBit10; otherwise the whole word is returned.
  if ((word & 0x10u) != 0) throwError(kErrorFpgaStatusBit10);
  return word;
}

void RegisterAccessor::readWords(uint32_t offset, void* out, uint32_t count, bool check) const {
  // Zero elements touch neither the device nor the status register, even when check is set.
  if (count == 0) return;
  if (count == 1) {
    const uint32_t word = accessor_->read32(offset);
    // memcpy makes no assumption that out is aligned for uint32_t.
    std::memcpy(out, &word, sizeof word);
  } else {
    accessor_->readBlock(offset, out, blockBytes(count, 4), 4, 0);
  }
  if (check) checkStatus();
}

void RegisterAccessor::writeWords(uint32_t offset, const void* in, uint32_t count, bool check) const {
  if (count == 0) return;
  if (count == 1) {
    uint32_t word = 0;
    std::memcpy(&word, in, sizeof word);
    accessor_->write32(offset, word);
  } else {
    accessor_->writeBlock(offset, in, blockBytes(count, 4), 4, 0);
  }
  if (check) checkStatus();
}

void RegisterAccessor::readDoubleWords(uint32_t offset, void* out, uint32_t count, bool check) const {
  if (count == 0) return;
  // The block is moved as 4-byte accesses of twice the element count, then each element's halves
  // are swapped in place. On a little-endian host, words A then B in the buffer become a value
  // with A in its high half.
  accessor_->readBlock(offset, out, blockBytes(count, 8), 4, 0);
  auto* bytes = static_cast<unsigned char*>(out);
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t value = 0;
    std::memcpy(&value, bytes + i * 8ull, 8);
    value = swapHalves(value);
    std::memcpy(bytes + i * 8ull, &value, 8);
  }
  if (check) checkStatus();
}

void RegisterAccessor::writeDoubleWords(uint32_t offset, const void* in, uint32_t count, bool check) const {
  if (count == 0) return;
  // An oversized count throws here, before any scratch memory is taken.
  const uint32_t bytes = blockBytes(count, 8);
  // The caller's buffer is const, so the swapped values go to scratch: the stack for up to 8
  // values, the heap above that.
  Scratch<uint64_t> copy(count);
  const auto* source = static_cast<const unsigned char*>(in);
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t value = 0;
    std::memcpy(&value, source + i * 8ull, 8);
    copy.data()[i] = swapHalves(value);
  }
  accessor_->writeBlock(offset, copy.data(), bytes, 4, 0);
  if (check) checkStatus();
}

void RegisterAccessor::readArrayU32(uint32_t offset, uint32_t* out, uint32_t count, bool check) const {
  readWords(offset, out, count, check);
}
void RegisterAccessor::readArrayI32(uint32_t offset, int32_t* out, uint32_t count, bool check) const {
  readWords(offset, out, count, check);
}
void RegisterAccessor::readArraySgl(uint32_t offset, float* out, uint32_t count, bool check) const {
  readWords(offset, out, count, check);
}
void RegisterAccessor::writeArrayU32(uint32_t offset, const uint32_t* in, uint32_t count, bool check) const {
  writeWords(offset, in, count, check);
}
void RegisterAccessor::writeArrayI32(uint32_t offset, const int32_t* in, uint32_t count, bool check) const {
  writeWords(offset, in, count, check);
}
void RegisterAccessor::writeArraySgl(uint32_t offset, const float* in, uint32_t count, bool check) const {
  writeWords(offset, in, count, check);
}
void RegisterAccessor::readArrayU64(uint32_t offset, uint64_t* out, uint32_t count, bool check) const {
  readDoubleWords(offset, out, count, check);
}
void RegisterAccessor::readArrayI64(uint32_t offset, int64_t* out, uint32_t count, bool check) const {
  readDoubleWords(offset, out, count, check);
}
void RegisterAccessor::readArrayDbl(uint32_t offset, double* out, uint32_t count, bool check) const {
  readDoubleWords(offset, out, count, check);
}
void RegisterAccessor::writeArrayU64(uint32_t offset, const uint64_t* in, uint32_t count, bool check) const {
  writeDoubleWords(offset, in, count, check);
}
void RegisterAccessor::writeArrayI64(uint32_t offset, const int64_t* in, uint32_t count, bool check) const {
  writeDoubleWords(offset, in, count, check);
}
void RegisterAccessor::writeArrayDbl(uint32_t offset, const double* in, uint32_t count, bool check) const {
  writeDoubleWords(offset, in, count, check);
}

// Scalar forms reuse the array path with a count of one, so they also swap halves and honour
// check.
uint64_t RegisterAccessor::readU64(uint32_t offset, bool check) const {
  uint64_t value = 0;
  readArrayU64(offset, &value, 1, check);
  return value;
}
int64_t RegisterAccessor::readI64(uint32_t offset, bool check) const {
  int64_t value = 0;
  readArrayI64(offset, &value, 1, check);
  return value;
}
double RegisterAccessor::readDbl(uint32_t offset, bool check) const {
  double value = 0;
  readArrayDbl(offset, &value, 1, check);
  return value;
}
void RegisterAccessor::writeU64(uint32_t offset, const uint64_t* value, bool check) const {
  writeArrayU64(offset, value, 1, check);
}
void RegisterAccessor::writeI64(uint32_t offset, const int64_t* value, bool check) const {
  writeArrayI64(offset, value, 1, check);
}
void RegisterAccessor::writeDbl(uint32_t offset, const double* value, bool check) const {
  writeArrayDbl(offset, value, 1, check);
}

namespace {

// 16-bit widths read two bytes per element and other widths one byte; width 1 keeps only the low
// bit of each byte.
uint32_t elementAt(const void* in, uint32_t i, uint32_t width) {
  if (width == 16) {
    uint16_t value = 0;
    std::memcpy(&value, static_cast<const unsigned char*>(in) + i * 2ull, 2);
    return value;
  }
  const uint32_t byte = static_cast<const unsigned char*>(in)[i];
  return width == 1 ? (byte & 1u) : byte;
}

// 16-bit widths store two bytes per element and other widths one byte, matching elementAt.
void storeElement(void* out, uint32_t i, uint32_t width, uint32_t bits) {
  if (width == 16) {
    const auto value = static_cast<uint16_t>(bits);
    std::memcpy(static_cast<unsigned char*>(out) + i * 2ull, &value, 2);
  } else {
    static_cast<unsigned char*>(out)[i] = static_cast<unsigned char>(bits);
  }
}

}  // namespace

void RegisterAccessor::readPacked(uint32_t offset, void* out, uint32_t count, uint32_t width, bool check) const {
  if (count == 0) return;
  // Width 32 is handled separately because 1u << 32 is undefined behaviour.
  const uint32_t mask = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1u;
  const uint64_t bits = static_cast<uint64_t>(count) * width;
  // When all elements fit in one word they are right-aligned, first element highest. For count 3
  // and width 8, element 0 comes from bits 23..16 and element 2 from bits 7..0.
  if (bits <= 32) {
    const uint32_t word = accessor_->read32(offset);
    for (uint32_t i = 0; i < count; ++i) storeElement(out, i, width, (word >> ((count - 1 - i) * width)) & mask);
  } else {
    // Otherwise each word is filled from bit 31 down. For width 8 and count 5 this reads 2 words,
    // and element 4 comes from word 1 bits 31..24. So the one-word and multi-word layouts differ.
    const uint64_t words = (bits + 31) / 32;
    const uint32_t bytes = blockBytes(static_cast<uint32_t>(words), 4);
    Scratch<uint32_t> block(words);
    accessor_->readBlock(offset, block.data(), bytes, 4, 0);
    // Elements never straddle words: each word holds 32 / width of them, for example 2 for width
    // 16.
    const uint32_t perWord = 32 / width;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t word = block.data()[i / perWord];
      const uint32_t shift = 32 - width * (i % perWord + 1);
      storeElement(out, i, width, (word >> shift) & mask);
    }
  }
  if (check) checkStatus();
}

void RegisterAccessor::writePacked(uint32_t offset, const void* in, uint32_t count, uint32_t width,
                                   bool check) const {
  if (count == 0) return;
  const uint32_t mask = (1u << width) - 1u;
  const uint64_t bits = static_cast<uint64_t>(count) * width;
  if (bits <= 32) {
    uint32_t word = 0;
    // Uses the same layouts as readPacked, so a write followed by a read with the same count and
    // width round-trips.
    for (uint32_t i = 0; i < count; ++i) word |= (elementAt(in, i, width) & mask) << ((count - 1 - i) * width);
    accessor_->write32(offset, word);
  } else {
    const uint64_t words = (bits + 31) / 32;
    const uint32_t bytes = blockBytes(static_cast<uint32_t>(words), 4);
    Scratch<uint32_t> block(words);
    // Elements are ORed in, so the block must start at zero; unused low bits of the last word go
    // out as zero.
    std::memset(block.data(), 0, words * 4);
    const uint32_t perWord = 32 / width;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t shift = 32 - width * (i % perWord + 1);
      block.data()[i / perWord] |= (elementAt(in, i, width) & mask) << shift;
    }
    accessor_->writeBlock(offset, block.data(), bytes, 4, 0);
  }
  if (check) checkStatus();
}

}  // namespace user
}  // namespace kxzel
