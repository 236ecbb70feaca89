#include "platform/base/SharedPtrStorage.h"

namespace kxhtl {
namespace internal {

void SharedPtrStorageBase::releaseStrong() {
  if (strong_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  disposeObject();
  // No weak reference beside the strong side's own: nobody else can reach the count.
  if (weak_.load(std::memory_order_acquire) == 1) {
    destroyStorage();
    return;
  }
  releaseWeak();
}

void SharedPtrStorageBase::releaseWeak() {
  if (weak_.fetch_sub(1, std::memory_order_acq_rel) == 1) destroyStorage();
}

void reportStorageAllocationFailure(nKXAPALS100::tStatus& status) {
  // The site is the template library's allocation helper, as the owner codes name it.
  status.setCode(nKXAPALS100::tStatus::kMemoryFull, "kx7402hal", "memory", 393);
}

}  // namespace internal
}  // namespace kxhtl
