// Growable byte vector whose growing operations report into a boundary status
// record and do nothing once that record holds an error.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kxerr_status.h"
#include "platform/base/Memory.h"

namespace kxhtl {

class StatusVector : private NonCopyableT<StatusVector> {
 public:
  StatusVector() = default;
  StatusVector(StatusVector&& other) noexcept;
  StatusVector& operator=(StatusVector&& other) noexcept;
  ~StatusVector();

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return length_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return length_ == 0; }
  void clear() { length_ = 0; }

  // Inserts [first, last) before `position` (0..size). The range may lie inside
  // this vector. A position past the end gives -52005; failure to grow -52000.
  void insertRange(size_t position, const uint8_t* first, const uint8_t* last, kxerr_Status& status);
  void append(const uint8_t* first, const uint8_t* last, kxerr_Status& status) {
    insertRange(length_, first, last, status);
  }

  void swap(StatusVector& other) noexcept;

 private:
  uint8_t* data_ = nullptr;
  size_t length_ = 0;
  size_t capacity_ = 0;
};

}  // namespace kxhtl
