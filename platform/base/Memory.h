// Allocation that reports failure through a platform status instead of throwing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/error/ApalStatus.h"

namespace kxhtl {

// Empty base that makes a class non-copyable (and non-movable unless the class
// declares its own moves).
template <typename T = void>
class NonCopyableT {
 protected:
  NonCopyableT() = default;
  ~NonCopyableT() = default;

 public:
  NonCopyableT(const NonCopyableT&) = delete;
  NonCopyableT& operator=(const NonCopyableT&) = delete;
};

}  // namespace kxhtl

namespace kxapal {

// malloc-backed; a count of 0 still yields a distinct block. Nothing when the
// status already holds an error; failure sets -52000 and returns NULL.
void* allocate(size_t size, nKXAPALS100::tStatus& status);
// Frees a block from allocate (NULL is fine).
void deallocate(void* block);

}  // namespace kxapal

namespace vrkhal {
namespace nKXAPAL000 {

// Non-throwing forms of single-object and array allocation (operator new with
// std::nothrow). `flags` are allocation hints some callers pass; they change nothing.
// Nothing when the status already holds an error; failure sets -52000 and returns NULL.
void* allocateNoThrow(size_t size, nKXAPALS100::tStatus& status, uint32_t flags = 0);
void* allocateArrayNoThrow(size_t size, nKXAPALS100::tStatus& status, uint32_t flags = 0);
// Matching releases (operator delete / delete[]); NULL is fine.
void deallocateNoThrow(void* block);
void deallocateArrayNoThrow(void* block);

}  // namespace nKXAPAL000
}  // namespace vrkhal
