/*
 * Keeps the host's element position in one DMA channel's ring and turns reads, writes, acquires
 * and releases into byte totals for the device side. Every call first goes through
 * waitForElements, which asks the device side for the running byte total the host needs and caches
 * the answer in elements. The ask is skipped when the cache already covers the request and no
 * remaining count is wanted. Acquire hands out a pointer into the ring and advances the position,
 * and release gives bytes back. Read and write copy through the ring and then release the same
 * count at once, so they are refused while elements are held. init must run before any transfer
 * and resets every position.
 */
#include "fpga/fifo/FifoDataAccessStrategyPivar.h"

#include <cstring>

#include "fpga/fifo/FifoCodes.h"
#include "platform/error/Codes.h"

namespace kxzel {

namespace {

// The detail reports these places as fixed values.
constexpr const char* kSiteFile = "FifoDataAccessStrategyPivar.cpp";
constexpr uint64_t kLineAcquireAboveDepth = 214;
constexpr uint64_t kLineAcquireNoRoom = 217;
constexpr uint64_t kLineReleaseAboveAcquired = 297;
constexpr uint64_t kLineTransferWhileAcquired = 136;
constexpr uint64_t kLineTransferAboveDepth = 139;

// Puts the code and this file's site into the caller's status; each public method returns right
// after calling it.
void fail(nKXAPALS100::tStatus& status, int32_t code, uint64_t line) {
  status.setCode(code, KXAPAL_COMPONENT, kSiteFile, line);
}

}  // namespace

// Starts a fresh channel: the device's totals count from the channel's start, so all three
// positions go back to zero and the next element is at index 0 of the buffer.
void FifoDataAccessStrategyPivar::init(void* buffer, uint64_t depth, uint64_t mirrorElements) {
  buffer_ = buffer;
  depth_ = depth;
  mirror_ = mirrorElements;
  acquired_ = 0;
  position_ = 0;
  devicePosition_ = 0;
}

// Returns how many of `count` elements the caller may use, or 0 on a time-out or fatal status.
// With clamp, the count is first cut to what can be addressed without wrapping: at index 2 of a
// depth-8 ring with no mirror, a request for 10 becomes 6. The device side is asked for the byte
// total up to position_ + count, so waiting for a later element also waits for every earlier one.
uint64_t FifoDataAccessStrategyPivar::waitForElements(uint64_t count, bool clamp, uint32_t timeoutMs,
                                                      bool* timedOut, uint64_t* remaining,
                                                      nKXAPALS100::tStatus& status) {
  if (status.isFatal()) return 0;
  *timedOut = false;
  if (clamp && count > contiguousElements()) count = contiguousElements();
  const uint64_t need = position_ + count;
  // The cached total already covers the request, but a caller that wants `remaining` needs a fresh
  // total, so the ask is only skipped without it.
  if (devicePosition_ >= need && remaining == nullptr) return count;
  const uint64_t bytes = acquirerReleaser_->acquire(need * elementSize_, timeoutMs, timedOut, status);
  if (status.isFatal()) return 0;
  // Byte total over element size, rounded down: a partly arrived element is not counted.
  devicePosition_ = bytes / elementSize_;
  // A device that reports less than the host has passed leaves nothing remaining.
  if (remaining != nullptr) *remaining = devicePosition_ > position_ ? devicePosition_ - position_ : 0;
  // A time-out grants nothing, so callers leave position_ where it was; `remaining` still reports
  // what did arrive.
  return *timedOut ? 0 : count;
}

// Hands the caller a pointer to up to `count` contiguous elements at the current position and
// counts them as held until release. Fewer may be granted near the buffer's end when no mirror
// covers the wrap; *acquired says how many. A count that would bring the held total above the
// depth is refused until a release makes room.
void FifoDataAccessStrategyPivar::acquire(void** region, uint64_t count, uint32_t timeoutMs, bool* timedOut,
                                          uint64_t* acquired, uint64_t* remaining,
                                          nKXAPALS100::tStatus& status) {
  *region = nullptr;
  *timedOut = false;
  *acquired = 0;
  if (remaining != nullptr) *remaining = 0;
  if (status.isFatal()) return;
  if (depth_ < count) return fail(status, kErrorFifoElementsOutOfRange, kLineAcquireAboveDepth);
  if (acquired_ + count > depth_) return fail(status, kErrorFifoNoRoomToAcquire, kLineAcquireNoRoom);
  const uint64_t granted = waitForElements(count, true, timeoutMs, timedOut, remaining, status);
  // A zero count still asks for the device total, so `remaining` is filled, but no region is
  // handed out.
  if (*timedOut || count == 0 || status.isFatal()) return;
  *region = currentAddress();
  *acquired = granted;
  acquired_ += granted;
  // The position moves now, so the next acquire starts after this region even before it is
  // released.
  position_ += granted;
  // `remaining` was measured from the old position; the granted elements are no longer ahead of
  // it.
  if (remaining != nullptr) *remaining = *remaining > granted ? *remaining - granted : 0;
}

void FifoDataAccessStrategyPivar::release(uint64_t count, nKXAPALS100::tStatus& status) {
  if (count == 0 || status.isFatal()) return;
  // Releasing more than is held is refused without telling the device side.
  if (acquired_ < count) return fail(status, kErrorFifoElementsOutOfRange, kLineReleaseAboveAcquired);
  acquirerReleaser_->release(count * elementSize_, status);
  // Only a release the device side accepted lowers the held count; after a failure the elements
  // stay held.
  if (status.isNotFatal()) acquired_ -= count;
}

void FifoDataAccessStrategyPivar::read(void* destination, uint64_t count, uint32_t timeoutMs, bool* timedOut,
                                       uint64_t* remaining, nKXAPALS100::tStatus& status) {
  transfer(static_cast<uint8_t*>(destination), Direction::toCaller, count, timeoutMs, timedOut, remaining,
           status);
}

void FifoDataAccessStrategyPivar::write(const void* source, uint64_t count, uint32_t timeoutMs,
                                        bool* timedOut, uint64_t* remaining, nKXAPALS100::tStatus& status) {
  // Only read from: the direction decides which way the bytes go.
  transfer(static_cast<uint8_t*>(const_cast<void*>(source)), Direction::fromCaller, count, timeoutMs,
           timedOut, remaining, status);
}

// Copies `count` elements between the caller's buffer and the ring at the current position, then
// releases them so the device can reuse the space. There is no clamp: the whole count must be
// available before anything is copied, and a time-out copies nothing.
void FifoDataAccessStrategyPivar::transfer(uint8_t* callerBuffer, Direction direction, uint64_t count,
                                           uint32_t timeoutMs, bool* timedOut, uint64_t* remaining,
                                           nKXAPALS100::tStatus& status) {
  if (remaining != nullptr) *remaining = 0;
  if (status.isFatal()) return;
  // A copy would move position_ past elements the caller still holds, so held regions must be
  // released first.
  if (acquired_ != 0) return fail(status, kErrorFifoElementsAcquired, kLineTransferWhileAcquired);
  if (depth_ < count) return fail(status, kErrorFifoElementsOutOfRange, kLineTransferAboveDepth);
  waitForElements(count, false, timeoutMs, timedOut, remaining, status);
  if (status.isFatal() || count == 0 || *timedOut) return;

  uint64_t left = count;
  while (left != 0) {
    // The copy is split where the addressable run ends: with depth 8, no mirror, index 6 and count
    // 5, the chunks are 2 then 3. A mirror lengthens the run, so fewer copies are needed.
    const uint64_t contiguous = contiguousElements();
    const uint64_t chunk = left < contiguous ? left : contiguous;
    const size_t bytes = static_cast<size_t>(chunk * elementSize_);
    if (direction == Direction::toCaller) {
      std::memcpy(callerBuffer, currentAddress(), bytes);
    } else {
      std::memcpy(currentAddress(), callerBuffer, bytes);
    }
    position_ += chunk;
    callerBuffer += bytes;
    left -= chunk;
  }
  if (remaining != nullptr) *remaining = *remaining > count ? *remaining - count : 0;
  // Counted as held only so that release hands them back through its checks; on success acquired_
  // returns to zero.
  acquired_ += count;
  release(count, status);
}

}  // namespace kxzel
