/*
 * Implements the malloc'ed byte buffer and the field appender that the serializers build their
 * records with. insert places a range at a position. When capacity is short it moves everything
 * into a larger fresh block, and it reports failure through the status rather than throwing.
 * appendField reserves the bytes with insert, then copies the value over them. Each call does
 * nothing once the status holds an error.
 */
#include "fpga/bitfile/ByteBuffer.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/error/Codes.h"

namespace kxzel {

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : capacity(std::exchange(other.capacity, 0)), length(std::exchange(other.length, 0)),
      data(std::exchange(other.data, nullptr)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    // Frees this buffer's own block first so it does not leak; the self check keeps a self-move
    // from freeing the data it then takes.
    clear();
    capacity = std::exchange(other.capacity, 0);
    length = std::exchange(other.length, 0);
    data = std::exchange(other.data, nullptr);
  }
  return *this;
}

ByteBuffer::~ByteBuffer() { std::free(data); }

void ByteBuffer::clear() noexcept {
  std::free(data);
  data = nullptr;
  capacity = 0;
  length = 0;
}

void ByteBuffer::insert(uint64_t position, const uint8_t* first, const uint8_t* last,
                        nKXAPALS100::tStatus& status) {
  if (status.isFatal()) return;
  if (position > length || last < first) {
    status.setCode(kxapalerr_invalidParameter, KXAPAL_COMPONENT, __FILE_NAME__, __LINE__);
    return;
  }
  const uint64_t n = static_cast<uint64_t>(last - first);
  const uint64_t newLength = length + n;
  if (newLength < length) {
    status.setCode(kxapalerr_memoryFull, KXAPAL_COMPONENT, __FILE_NAME__, __LINE__);
    return;
  }
  if (newLength > capacity) {
    // Capacity 20 needing 25 grows to 30; needing 40 it grows to 40; an empty buffer needing 3
    // gets 8.
    uint64_t newCapacity = capacity + capacity / 2;
    if (newCapacity < capacity || newCapacity < newLength) newCapacity = newLength;
    if (newCapacity < 8) newCapacity = 8;
    uint8_t* block = newCapacity > SIZE_MAX ? nullptr : static_cast<uint8_t*>(std::malloc(newCapacity));
    if (block == nullptr) {
      status.setCode(kxapalerr_memoryFull, KXAPAL_COMPONENT, __FILE_NAME__, __LINE__);
      return;
    }
    if (position > 0) std::memcpy(block, data, position);
    if (n > 0) std::memcpy(block + position, first, n);
    if (length > position) std::memcpy(block + position + n, data + position, length - position);
    std::free(data);
    data = block;
    capacity = newCapacity;
  } else if (n > 0) {
    // memmove because the tail and its new place overlap in the same block.
    std::memmove(data + position + n, data + position, length - position);
    std::memcpy(data + position, first, n);
  }
  length = newLength;
}

void appendField(ByteBuffer& buffer, const void* value, size_t size, nKXAPALS100::tStatus& status) {
  static const uint8_t kReserved[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  if (size > sizeof kReserved) {
    status.setCode(kxapalerr_invalidParameter, KXAPAL_COMPONENT, __FILE_NAME__, __LINE__);
    return;
  }
  buffer.insert(buffer.length, kReserved, kReserved + size, status);
  // The value overwrites the size bytes that insert just reserved at the end.
  if (status.isNotFatal()) std::memcpy(buffer.data + buffer.length - size, value, size);
}

}  // namespace kxzel
