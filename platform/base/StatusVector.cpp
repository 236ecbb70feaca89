/*
 * Implements the byte vector around one routine, insertRange, which append also uses. It validates
 * the position and range, then either shifts bytes within the existing buffer or copies everything
 * into a larger malloc'd buffer. Both paths handle a source range that lies inside the vector
 * itself. Unlike the string, no terminator byte is kept.
 */
#include "platform/base/StatusVector.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/base/StatusString.h"
#include "platform/error/Status.h"

namespace kxhtl {

StatusVector::StatusVector(StatusVector&& other) noexcept { swap(other); }

StatusVector& StatusVector::operator=(StatusVector&& other) noexcept {
  if (this != &other) {
    StatusVector gone(std::move(*this));
    swap(other);
  }
  return *this;
}

StatusVector::~StatusVector() { std::free(data_); }

void StatusVector::swap(StatusVector& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(length_, other.length_);
  std::swap(capacity_, other.capacity_);
}

void StatusVector::insertRange(size_t position, const uint8_t* first, const uint8_t* last,
                               kxerr_Status& status) {
  if (status.code < 0) return;
  // A half-null range is rejected; both pointers null is an empty range and inserts nothing.
  if (position > length_ || (first == nullptr) != (last == nullptr)) {
    kxerr_setCodeWithLocation(&status, kxapalerr_invalidParameter,
                              KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_invalidParameter), nullptr);
    return;
  }
  if (last < first) {  // no representable length
    reportOutOfMemory(status);
    return;
  }
  const size_t count = static_cast<size_t>(last - first);
  if (count == 0) return;
  if (count > SIZE_MAX - length_) {
    reportOutOfMemory(status);
    return;
  }
  const size_t needed = length_ + count;
  const auto src = reinterpret_cast<uintptr_t>(first);
  const auto base = reinterpret_cast<uintptr_t>(data_);
  const bool inside = data_ != nullptr && src >= base && src - base < capacity_;
  if (inside && (src - base) + count > length_) {  // would read past our own bytes
    kxerr_setCodeWithLocation(&status, kxapalerr_invalidParameter,
                              KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_invalidParameter), nullptr);
    return;
  }

  if (needed <= capacity_) {
    // In place: move the tail up, then fill the gap. A source inside our own
    // bytes is split at `position`: the part behind it has just moved up too.
    memmove(data_ + position + count, data_ + position, length_ - position);
    if (inside) {
      // Example: "ABCDE" with capacity 10, inserting bytes 1..4 ("BCD") at position 2. The tail
      // move leaves CDE at indexes 5..7, before is 1 so "B" is copied from index 1, and the
      // remaining "CD" is read from index 5 where it moved, giving "ABBCDCDE".
      const size_t from = static_cast<size_t>(src - base);
      const size_t before = from < position ? (position - from < count ? position - from : count) : 0;
      memmove(data_ + position, data_ + from, before);
      const size_t rest = count - before;
      const size_t restFrom = from + before;  // >= position when rest > 0
      memmove(data_ + position + before, data_ + restFrom + count, rest);
    } else {
      memcpy(data_ + position, first, count);
    }
    length_ = needed;
    return;
  }

  size_t grown = capacity_ + capacity_ / 2;
  if (grown < capacity_) grown = SIZE_MAX;
  // Growth is 1.5 times the capacity with a floor of 8 bytes, or exactly needed when that is
  // larger.
  if (grown < 8) grown = 8;
  const size_t newCapacity = needed > grown ? needed : grown;
  auto* buffer = static_cast<uint8_t*>(std::malloc(newCapacity));
  if (buffer == nullptr) {
    reportOutOfMemory(status);
    return;
  }
  if (position > 0) memcpy(buffer, data_, position);
  memcpy(buffer + position, first, count);  // the old buffer is still alive here
  if (length_ > position) memcpy(buffer + position + count, data_ + position, length_ - position);
  std::free(data_);
  data_ = buffer;
  length_ = needed;
  capacity_ = newCapacity;
}

}  // namespace kxhtl
