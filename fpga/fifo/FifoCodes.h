// Codes of the FIFO layer: its properties, its host ring and its timed access.
#pragma once

#include <cstdint>

namespace kxzel {

// Ring depth 0, a coerced depth below the request, or a ring whose byte size does not fit.
constexpr int32_t kErrorFifoInvalidDepth = -61072;
// A count above what the ring or the caller holds; a region release with nothing outstanding.
constexpr int32_t kErrorFifoElementsOutOfRange = -61073;
// An acquire that would hold more than the ring: waits for a release.
constexpr int32_t kErrorFifoNoRoomToAcquire = -61219;
// The device dropped the channel; one restart is tried.
constexpr int32_t kErrorFifoChannelLost = -52010;
// The channel cannot go on; the FIFO is left stopped.
constexpr int32_t kErrorFifoFatal = -50405;
// A user buffer is asked for but none was given.
constexpr int32_t kErrorFifoNoUserBuffer = -63081;
// Elements or regions are held.
constexpr int32_t kErrorFifoElementsAcquired = -63083;
// A started FIFO keeps its configuration.
constexpr int32_t kErrorFifoStarted = -63086;
// The attribute exists with another public type.
constexpr int32_t kErrorWrongAttributeType = -63087;
// Every region record is in use.
constexpr int32_t kErrorFifoRegionTableFull = -63088;
// The attribute cannot be set.
constexpr int32_t kErrorNotSettable = -63193;
// No attribute with that id.
constexpr int32_t kErrorAttributeNotFound = -63196;

}  // namespace kxzel
