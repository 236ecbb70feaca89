/*
 * Allocators that report failure through a platform status instead of throwing. Each returns NULL
 * without allocating when the incoming status is already fatal, so several calls can be chained
 * and the status checked once. On failure they record the memory-full code. The kxapal pair uses
 * malloc and free; the vrkhal pair uses the nothrow forms of operator new and delete.
 */
#include "platform/base/Memory.h"

#include <cstdlib>
#include <new>

#include "platform/error/Codes.h"

namespace kxapal {

void* allocate(size_t size, nKXAPALS100::tStatus& status) {
  if (status.isFatal()) return nullptr;
  // malloc(0) may return NULL, so asking for one byte makes a NULL result here always mean
  // failure.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) status.setCode(kxapalerr_memoryFull, "kx7402hal", __FILE_NAME__, __LINE__);
  return block;
}

void deallocate(void* block) { std::free(block); }

}  // namespace kxapal

namespace vrkhal {
namespace nKXAPAL000 {

void* allocateNoThrow(size_t size, nKXAPALS100::tStatus& status, uint32_t /*flags*/) {
  if (status.isFatal()) return nullptr;
  void* block = ::operator new(size, std::nothrow);
  if (block == nullptr) status.setCode(kxapalerr_memoryFull, KXAPAL_COMPONENT, __FILE_NAME__, __LINE__);
  return block;
}

void* allocateArrayNoThrow(size_t size, nKXAPALS100::tStatus& status, uint32_t /*flags*/) {
  if (status.isFatal()) return nullptr;
  void* block = ::operator new[](size, std::nothrow);
  if (block == nullptr) status.setCode(kxapalerr_memoryFull, KXAPAL_COMPONENT, __FILE_NAME__, __LINE__);
  return block;
}

void deallocateNoThrow(void* block) { ::operator delete(block); }
void deallocateArrayNoThrow(void* block) { ::operator delete[](block); }

}  // namespace nKXAPAL000
}  // namespace vrkhal
