/*
 * Implements the string's status-chained editing: each growing call first checks the caller's
 * status record and returns at once if it already holds an error, so failures chain. The text
 * lives in one malloc'd buffer of capacity plus one bytes, so a NUL always fits after length_.
 * reserve is the only allocator, and assignN and appendN both go through it. An assignment that
 * must grow builds a fresh string and swaps it in. An append from inside the string's own buffer
 * is re-based after growth, so a failed or aliasing call leaves the text intact.
 */
#include "platform/base/StatusString.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/error/Status.h"

namespace kxhtl {

namespace {

constexpr size_t kMinimumCapacity = 127;

// Only a negative code counts as an error; zero and positive codes let the operations run.
bool holdsError(const kxerr_Status& status) { return status.code < 0; }

bool isInside(const char* p, const char* buffer, size_t bytes) {
  // Compare as integers: the range may belong to an unrelated object.
  const auto a = reinterpret_cast<uintptr_t>(p);
  const auto b = reinterpret_cast<uintptr_t>(buffer);
  return buffer != nullptr && a >= b && a - b < bytes;
}

}  // namespace

void reportOutOfMemory(kxerr_Status& status) {
  kxerr_setCodeWithLocation(&status, kxapalerr_memoryFull, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_memoryFull),
                            nullptr);
}

// Swapping with the default-empty members leaves other without a buffer, so its destructor frees
// nothing that now belongs to this string.
StatusString::StatusString(StatusString&& other) noexcept { swap(other); }

StatusString& StatusString::operator=(StatusString&& other) noexcept {
  if (this != &other) {
    // The old contents move into gone and are freed when it leaves scope; the swap then leaves
    // other empty rather than holding this string's old buffer.
    StatusString gone(std::move(*this));
    swap(other);
  }
  return *this;
}

StatusString::~StatusString() { std::free(data_); }

void StatusString::swap(StatusString& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(capacity_, other.capacity_);
  std::swap(length_, other.length_);
}

void StatusString::reserve(size_t n, kxerr_Status& status) {
  if (holdsError(status)) return;
  // An existing buffer that is big enough is kept; a string with no buffer always allocates, even
  // for n of 0.
  if (data_ != nullptr && capacity_ >= n) return;
  size_t grown = capacity_ + capacity_ / 2;
  if (grown < capacity_) grown = SIZE_MAX;  // cannot happen for a real buffer, but never wrap
  size_t newCapacity = kMinimumCapacity;
  if (n > newCapacity) newCapacity = n;
  // Example: capacity 200 and n 250 give grown 300, so 300 is chosen and 301 bytes are allocated;
  // a first reserve of 10 gets the 127 minimum.
  if (grown > newCapacity) newCapacity = grown;
  if (newCapacity == SIZE_MAX) {  // no room for the terminator
    reportOutOfMemory(status);
    return;
  }
  char* buffer = static_cast<char*>(std::malloc(newCapacity + 1));
  if (buffer == nullptr) {
    reportOutOfMemory(status);
    return;
  }
  // The old text and a terminator are copied before the old buffer is freed; with no old buffer
  // length_ is then 0, so only the NUL is written.
  if (data_ != nullptr) memcpy(buffer, data_, length_);
  buffer[length_] = '\0';
  std::free(data_);
  data_ = buffer;
  capacity_ = newCapacity;
}

void StatusString::assign(const char* text, kxerr_Status& status) {
  assignN(text, text != nullptr ? strlen(text) : 0, status);
}

void StatusString::assignRange(const char* first, const char* last, kxerr_Status& status) {
  // A reversed range has no representable length: it cannot be allocated.
  if (holdsError(status)) return;
  if (last < first) {
    reportOutOfMemory(status);
    return;
  }
  assignN(first, static_cast<size_t>(last - first), status);
}

void StatusString::assignN(const char* text, size_t n, kxerr_Status& status) {
  if (holdsError(status)) return;
  // An empty assignment never allocates and accepts a null text; an existing buffer is kept for
  // reuse.
  if (n == 0) {
    length_ = 0;
    if (data_ != nullptr) data_[0] = '\0';
    return;
  }
  if (text == nullptr) {
    kxerr_setCodeWithLocation(&status, kxapalerr_invalidParameter,
                              KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_invalidParameter), nullptr);
    return;
  }
  if (data_ != nullptr && capacity_ >= n) {
    memmove(data_, text, n);  // the text may be a part of this string
    data_[n] = '\0';
    length_ = n;
    return;
  }
  // Build aside and swap, so a failure keeps the old text.
  StatusString fresh;
  fresh.reserve(n, status);
  // On failure fresh is destroyed untouched, so this string keeps its old text and buffer.
  if (holdsError(status)) return;
  memcpy(fresh.data_, text, n);
  fresh.data_[n] = '\0';
  fresh.length_ = n;
  swap(fresh);
}

void StatusString::append(const char* first, const char* last, kxerr_Status& status) {
  if (holdsError(status)) return;
  if (last < first) {  // the length would wrap
    reportOutOfMemory(status);
    return;
  }
  appendN(first, static_cast<size_t>(last - first), status);
}

void StatusString::append(const char* text, kxerr_Status& status) {
  appendN(text, text != nullptr ? strlen(text) : 0, status);
}

void StatusString::appendN(const char* text, size_t n, kxerr_Status& status) {
  // Appending nothing returns before the null check, so a null pointer with n of 0 is accepted
  // silently.
  if (holdsError(status) || n == 0) return;
  if (text == nullptr) {
    kxerr_setCodeWithLocation(&status, kxapalerr_invalidParameter,
                              KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_invalidParameter), nullptr);
    return;
  }
  if (n > SIZE_MAX - 1 - length_) {  // length + n + terminator must not wrap
    reportOutOfMemory(status);
    return;
  }
  // A source inside our own buffer moves with it when the buffer grows.
  const bool inside = isInside(text, data_, capacity_ + 1);
  const size_t offset = inside ? static_cast<size_t>(text - data_) : 0;
  if (inside && offset + n > length_) {  // would read past our own text
    kxerr_setCodeWithLocation(&status, kxapalerr_invalidParameter,
                              KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_invalidParameter), nullptr);
    return;
  }
  // Growth may move data_, so the source is rebuilt from offset afterwards; text itself would then
  // point into the freed buffer.
  reserve(length_ + n, status);
  if (holdsError(status)) return;
  const char* source = inside ? data_ + offset : text;
  memmove(data_ + length_, source, n);
  length_ += n;
  data_[length_] = '\0';
}

void StatusString::erase(size_t position, size_t count) {
  if (data_ == nullptr || position >= length_) return;
  const size_t available = length_ - position;
  if (count > available) count = available;
  // Example: "hello" with position 1 and count 2 gives available 4, and the 3 bytes "lo" plus NUL
  // move to index 1, leaving "hlo" with length 3. A count beyond the rest is cut to the rest, so
  // erase(position, SIZE_MAX) truncates.
  memmove(data_ + position, data_ + position + count, available - count + 1);  // with the NUL
  length_ -= count;
}

// Keeps the buffer and its capacity for reuse.
void StatusString::clear() {
  length_ = 0;
  if (data_ != nullptr) data_[0] = '\0';
}

}  // namespace kxhtl
