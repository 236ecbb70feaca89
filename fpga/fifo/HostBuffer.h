// Host memory of a FIFO's ring: a plain page-aligned block, or a ring whose first bytes
// appear again right after its end, so that transfers across the end stay contiguous.
// Both can be placed on a preferred NUMA node. Failures are thrown with their code only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/base/Memory.h"

namespace kxzel {

// The system page size in bytes.
size_t getPageSize();

class MirroredRing : private kxhtl::NonCopyableT<MirroredRing> {
 public:
  MirroredRing() = default;
  ~MirroredRing() = default;

  // Maps `length` bytes backed by an anonymous shared file, followed by the first
  // `mirrorLength` bytes of them again. The length must be whole pages and not shorter
  // than the mirror (-52005). On failure nothing stays mapped or open.
  static void create(MirroredRing& ring, size_t length, size_t mirrorLength, int32_t numaNode);
  static void unmap(MirroredRing& ring);

  void* base = nullptr;
  void* mirror = nullptr;  // base + length
  size_t length = 0;
  size_t mirrorLength = 0;
};

class HostBuffer : private kxhtl::NonCopyableT<HostBuffer> {
 public:
  HostBuffer() = default;
  ~HostBuffer() { release(); }

  // Replaces whatever the holder had: a mirrored ring when mirrorLength is not 0, else a
  // plain page-aligned block. A failure leaves the holder empty.
  void allocate(size_t length, size_t mirrorLength, int32_t numaNode);
  void release();

  // The plain block, else the ring's base, else NULL.
  void* address() const {
    if (plainBuffer_ != nullptr) return plainBuffer_;
    return ring_ != nullptr ? ring_->base : nullptr;
  }
  void* plainBuffer() const { return plainBuffer_; }
  const MirroredRing* mirroredRing() const { return ring_.get(); }

 private:
  void (*deleter_)(void*) = &::free;
  void* plainBuffer_ = nullptr;
  std::unique_ptr<MirroredRing> ring_;
};

// A page-aligned block of `length` bytes bound to the node; freed with free().
void* allocateAlignedBuffer(size_t length, int32_t numaNode);
// Prefers the node for the range; a negative node asks for nothing, and a kernel without
// NUMA support accepts any node.
void bindToNumaNode(void* address, size_t length, int32_t numaNode);
// The largest N of the "nodeN" entries of the system's node directory; -1 without one.
int32_t getHighestNumaNode();

}  // namespace kxzel
