#include "platform/driver/BasicString.h"

#include <cstring>
#include <new>

namespace vrkhal {
namespace nKXAPAL000 {

tBasicString::~tBasicString() { delete[] data_; }

void tBasicString::assign(const char* text, size_t length) {
  if (text == nullptr) length = 0;
  if (length > capacity_) {
    // Exactly length + 1 bytes; a length that leaves no room for the NUL cannot be had.
    char* fresh = length < static_cast<size_t>(-1) ? new (std::nothrow) char[length + 1] : nullptr;
    if (fresh == nullptr) {
      allocationFailed_ = true;
      return;
    }
    memcpy(fresh, text, length);
    fresh[length] = '\0';
    delete[] data_;
    data_ = fresh;
    capacity_ = length;
    length_ = length;
    allocationFailed_ = false;
    return;
  }
  if (data_ == nullptr) return;                  // nothing held and nothing to hold
  if (length > 0) memmove(data_, text, length);  // text may be NULL when length is 0
  data_[length] = '\0';
  length_ = length;
}

void tBasicString::erase(size_t position, size_t count) {
  if (position >= length_) return;
  const size_t after = length_ - position;
  if (count > after) count = after;
  // Moves the tail down together with its NUL.
  memmove(data_ + position, data_ + position + count, after - count + 1);
  length_ -= count;
}

}  // namespace nKXAPAL000
}  // namespace vrkhal
