// Host-side position of one DMA channel in its ring, in elements: how far the host has
// passed, how far the device has made elements available, and how many the caller holds.
// The device counts bytes from the start of the channel.
#pragma once

#include <cstdint>
#include <memory>

#include "fpga/fifo/FifoDataAccessStrategy.h"

namespace kxzel {

// Strategy for one channel whose device side reports running byte totals, converted with the
// element size fixed at construction. Not copyable, since a copy would keep positions of its own
// against the same device totals.
class FifoDataAccessStrategyPivar : public IFifoDataAccessStrategy {
 public:
  FifoDataAccessStrategyPivar(std::shared_ptr<IFifoAcquirerReleaser> acquirerReleaser, uint64_t elementSize)
      : acquirerReleaser_(std::move(acquirerReleaser)), elementSize_(elementSize) {}
  FifoDataAccessStrategyPivar(const FifoDataAccessStrategyPivar&) = delete;
  FifoDataAccessStrategyPivar& operator=(const FifoDataAccessStrategyPivar&) = delete;
  ~FifoDataAccessStrategyPivar() override = default;

  void init(void* buffer, uint64_t depth, uint64_t mirrorElements) override;
  uint64_t getElementsAcquired() const override { return acquired_; }
  void read(void* destination, uint64_t count, uint32_t timeoutMs, bool* timedOut, uint64_t* remaining,
            nKXAPALS100::tStatus& status) override;
  void write(const void* source, uint64_t count, uint32_t timeoutMs, bool* timedOut, uint64_t* remaining,
             nKXAPALS100::tStatus& status) override;
  void acquire(void** region, uint64_t count, uint32_t timeoutMs, bool* timedOut, uint64_t* acquired,
               uint64_t* remaining, nKXAPALS100::tStatus& status) override;
  void release(uint64_t count, nKXAPALS100::tStatus& status) override;

 private:
  enum class Direction { toCaller, fromCaller };
  // position_ is a running count; the buffer index is it modulo depth, and 0 while no depth is
  // set.
  uint64_t index() const { return depth_ == 0 ? 0 : position_ % depth_; }
  uint8_t* currentAddress() const { return static_cast<uint8_t*>(buffer_) + index() * elementSize_; }
  // Elements addressable from the current index before leaving the buffer, counting the mirror
  // past its end: depth 8, mirror 4 and index 2 give 10.
  uint64_t contiguousElements() const { return mirror_ + depth_ - index(); }
  uint64_t waitForElements(uint64_t count, bool clamp, uint32_t timeoutMs, bool* timedOut,
                           uint64_t* remaining, nKXAPALS100::tStatus& status);
  void transfer(uint8_t* callerBuffer, Direction direction, uint64_t count, uint32_t timeoutMs,
                bool* timedOut, uint64_t* remaining, nKXAPALS100::tStatus& status);

  std::shared_ptr<IFifoAcquirerReleaser> acquirerReleaser_;
  uint64_t elementSize_;
  void* buffer_ = nullptr;
  uint64_t depth_ = 0;
  // Elements past the ring's end that may be addressed as part of one contiguous run.
  uint64_t mirror_ = 0;
  // Elements handed out by acquire and not yet released; during a transfer, briefly its count.
  uint64_t acquired_ = 0;
  // Elements the host has passed since init; never reduced modulo depth.
  uint64_t position_ = 0;
  // Device total from the last ask, in elements since init.
  uint64_t devicePosition_ = 0;
};

}  // namespace kxzel
