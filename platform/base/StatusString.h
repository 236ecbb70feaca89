// Growable NUL-terminated text whose growing operations report into a boundary
// status record and do nothing once that record holds an error, so a chain of
// calls can run unchecked and the first failure wins.
#pragma once

#include <cstddef>

#include "kxerr_status.h"
#include "platform/base/Memory.h"

namespace kxhtl {

class StatusString : private NonCopyableT<StatusString> {
 public:
  StatusString() = default;
  StatusString(StatusString&& other) noexcept;
  StatusString& operator=(StatusString&& other) noexcept;
  ~StatusString();

  // "" while there is no buffer.
  const char* c_str() const { return data_ != nullptr ? data_ : ""; }
  char* data() { return data_; }
  size_t size() const { return length_; }
  size_t length() const { return length_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return length_ == 0; }

  // Room for at least n characters: max(127, n, 1.5 x old capacity).
  void reserve(size_t n, kxerr_Status& status);

  // Replace the text; on failure the old text stays. NULL counts as "".
  void assign(const char* text, kxerr_Status& status);
  void assignN(const char* text, size_t n, kxerr_Status& status);
  void assignRange(const char* first, const char* last, kxerr_Status& status);

  // Appends [first, last); the range may lie inside this string.
  void append(const char* first, const char* last, kxerr_Status& status);
  void appendN(const char* text, size_t n, kxerr_Status& status);
  void append(const char* text, kxerr_Status& status);

  // Removes up to count characters from position; a position past the end does nothing.
  void erase(size_t position, size_t count);
  void clear();

  void swap(StatusString& other) noexcept;

 private:
  char* data_ = nullptr;
  size_t capacity_ = 0;
  size_t length_ = 0;
};

// Reports the template library's allocation failure (-52000 with its site).
void reportOutOfMemory(kxerr_Status& status);

}  // namespace kxhtl
