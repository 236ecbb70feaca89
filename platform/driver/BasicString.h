// The platform layer's growable text; never throws, always NUL-terminated.
#pragma once

#include <cstddef>

namespace vrkhal {
namespace nKXAPAL000 {

class tBasicString {
 public:
  tBasicString() = default;
  ~tBasicString();
  tBasicString(const tBasicString&) = delete;
  tBasicString& operator=(const tBasicString&) = delete;

  // Replaces the content with `length` bytes of `text`. When the buffer must grow and no
  // memory is left, sets allocationFailed and keeps the old content.
  void assign(const char* text, size_t length);
  // Removes up to `count` bytes starting at `position`.
  void erase(size_t position, size_t count);

  const char* c_str() const { return data_ != nullptr ? data_ : ""; }
  size_t size() const { return length_; }
  size_t capacity() const { return capacity_; }
  bool allocationFailed() const { return allocationFailed_; }

 private:
  char* data_ = nullptr;  // NULL until the first non-empty assign; reads as ""
  size_t capacity_ = 0;
  size_t length_ = 0;
  bool allocationFailed_ = false;
};

}  // namespace nKXAPAL000
}  // namespace vrkhal
