// The device side of one DMA channel, and the strategy that keeps the host's position in
// the channel's ring. Neither throws: errors go into the caller's platform status, and
// nothing further happens once it holds one.
#pragma once

#include <cstdint>

#include "platform/error/ApalStatus.h"

namespace kxzel {

class IFifoAcquirerReleaser {
 public:
  virtual ~IFifoAcquirerReleaser() = default;
  // Waits up to the time-out until the device has made `byteCount` bytes available in
  // total since the channel started; returns its total.
  virtual uint64_t acquire(uint64_t byteCount, uint32_t timeoutMs, bool* timedOut,
                           nKXAPALS100::tStatus& status) = 0;
  virtual void release(uint64_t byteCount, nKXAPALS100::tStatus& status) = 0;
};

class IFifoDataAccessStrategy {
 public:
  virtual ~IFifoDataAccessStrategy() = default;
  virtual void init(void* buffer, uint64_t depth, uint64_t mirrorElements) = 0;
  virtual uint64_t getElementsAcquired() const = 0;
  virtual void read(void* destination, uint64_t count, uint32_t timeoutMs, bool* timedOut,
                    uint64_t* remaining, nKXAPALS100::tStatus& status) = 0;
  virtual void write(const void* source, uint64_t count, uint32_t timeoutMs, bool* timedOut,
                     uint64_t* remaining, nKXAPALS100::tStatus& status) = 0;
  virtual void acquire(void** region, uint64_t count, uint32_t timeoutMs, bool* timedOut, uint64_t* acquired,
                       uint64_t* remaining, nKXAPALS100::tStatus& status) = 0;
  virtual void release(uint64_t count, nKXAPALS100::tStatus& status) = 0;
};

}  // namespace kxzel
