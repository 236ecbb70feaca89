// The reference-count block of the template library's shared pointer: a strong and a weak
// count and the held object, in a block of its own allocated with malloc.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/base/Memory.h"
#include "platform/error/ApalStatus.h"

namespace kxhtl {
namespace internal {

class SharedPtrStorageBase {
 public:
  // Deletes the held object (through its virtual destructor) and forgets it.
  virtual void disposeObject() = 0;
  // Runs onDestroy, then releases the block.
  virtual void destroyStorage() = 0;
  virtual void onDestroy() {}

  void addStrong() { strong_.fetch_add(1, std::memory_order_relaxed); }
  void addWeak() { weak_.fetch_add(1, std::memory_order_relaxed); }
  // The last strong reference disposes of the object and drops the weak reference the
  // strong side holds; the block goes with the last weak reference.
  void releaseStrong();
  void releaseWeak();
  uint32_t strongCount() const { return strong_.load(std::memory_order_acquire); }
  uint32_t weakCount() const { return weak_.load(std::memory_order_acquire); }

 protected:
  SharedPtrStorageBase() = default;
  virtual ~SharedPtrStorageBase() = default;

 private:
  std::atomic<uint32_t> strong_{1};
  std::atomic<uint32_t> weak_{1};
};

// Reports a block that could not be allocated.
void reportStorageAllocationFailure(nKXAPALS100::tStatus& status);

template <class T>
class SharedPtrStorageIndirect : public SharedPtrStorageBase,
                                 public NonCopyableT<SharedPtrStorageIndirect<T>> {
 public:
  // A block holding `object` with both counts 1. When no block can be had the status
  // receives -52000 and the object is deleted: the caller's ownership ends either way.
  static SharedPtrStorageIndirect* create(T* object, nKXAPALS100::tStatus& status) {
    void* block = std::malloc(sizeof(SharedPtrStorageIndirect));
    if (block == nullptr) {
      reportStorageAllocationFailure(status);
      delete object;
      return nullptr;
    }
    return new (block) SharedPtrStorageIndirect(object);
  }

  T* get() const { return object_; }

  void disposeObject() override {
    delete object_;
    object_ = nullptr;
  }
  void destroyStorage() override {
    onDestroy();
    delete this;
  }

  // The block came from malloc.
  static void operator delete(void* block) { std::free(block); }

 protected:
  explicit SharedPtrStorageIndirect(T* object) : object_(object) {}
  ~SharedPtrStorageIndirect() override = default;

 private:
  T* object_;
};

}  // namespace internal
}  // namespace kxhtl
