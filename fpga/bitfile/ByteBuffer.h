// The growable byte buffer the serializers append to, and the interface of every record
// that writes itself into one. Records are packed, little-endian, field by field.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/error/ApalStatus.h"

namespace kxzel {

// Owns its malloc'ed data and frees it when destroyed; movable, not copyable.
struct ByteBuffer {
  uint64_t capacity = 0;
  uint64_t length = 0;
  uint8_t* data = nullptr;

  ByteBuffer() = default;
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ~ByteBuffer();

  // Inserts [first, last) at `position` (at most `length`); grows by half, at least to 8
  // bytes. Nothing when the status holds an error; overflow or no memory: -52000.
  void insert(uint64_t position, const uint8_t* first, const uint8_t* last, nKXAPALS100::tStatus& status);
  // Frees the data; the buffer is empty again.
  void clear() noexcept;
};

// Appends one field of `size` bytes: the bytes are reserved as 0xFF first and take the
// value only when the status still holds no error.
void appendField(ByteBuffer& buffer, const void* value, size_t size, nKXAPALS100::tStatus& status);

template <typename T>
void appendValue(ByteBuffer& buffer, T value, nKXAPALS100::tStatus& status) {
  appendField(buffer, &value, sizeof value, status);
}

class ISerializable {
 public:
  virtual ~ISerializable() = default;
  // Appends this record at the end of the buffer.
  virtual void serialize(ByteBuffer& buffer, nKXAPALS100::tStatus& status) const = 0;

 protected:
  ISerializable() = default;
  ISerializable(const ISerializable&) = default;
  ISerializable& operator=(const ISerializable&) = default;
};

}  // namespace kxzel
