#include "module/dataaccess/FlashDataAccessor.h"

#include <cstdint>

#include "families/ErrorSite.h"
#include "families/dataaccess/DataAccessErrors.h"

namespace dataaccesshal {

namespace {

// The RF platform takes 32-bit capacities. A larger capacity is clamped, not wrapped:
// wrapping could turn a large buffer into a small one, or into a size query.
uint32_t capacity32(uint64_t capacity) {
  return capacity > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(capacity);
}

}  // namespace

FlashDataAccessor::FlashDataAccessor(rfplat::FlashInterface* rfPlatform, std::string flashDeviceName)
    : rfPlatform_(rfPlatform), flashDeviceName_(std::move(flashDeviceName)) {}

rfplat::FlashInterface& FlashDataAccessor::platform() {
  if (rfPlatform_ == nullptr) KXHAL_RAISE_WITH(kxmxl::kErrorSoftwareFault, translated());
  return *rfPlatform_;
}

void FlashDataAccessor::getDescriptor(AccessorDescriptor* descriptor) {
  if (descriptor == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  descriptor->type = 0;
  descriptor->name = flashDeviceName_;
}

void FlashDataAccessor::getPartitionList(uint32_t* partitionIds, uint64_t* count) {
  if (count == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  // Without an array nothing may be written, whatever capacity was claimed.
  const uint32_t capacity = partitionIds != nullptr ? capacity32(*count) : 0;
  uint32_t reported = capacity;
  platform().getPartitionList(partitionIds, &reported, flashDeviceName_.c_str());
  // The driver's count is not trusted beyond the caller's array.
  if (partitionIds != nullptr && reported > capacity) {
    *count = reported;
    KXHAL_RAISE(kxapalerr_bufferTooSmall);
  }
  *count = reported;
}

void FlashDataAccessor::getPartitionPath(uint32_t, char* path, uint64_t* pathSize) {
  if (pathSize == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  // Flash partitions have no path: the empty text.
  if (path != nullptr) {
    if (*pathSize == 0) KXHAL_RAISE_WITH(kxmxl::kErrorReadBufferTooSmall, translated());
    path[0] = '\0';
  }
  *pathSize = 1;
}

void FlashDataAccessor::readPartition(uint32_t partitionId, void* buffer, uint64_t* size,
                                      uint32_t* sequenceNumber) {
  if (size == nullptr || sequenceNumber == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  const uint32_t capacity = buffer != nullptr ? capacity32(*size) : 0;
  uint32_t reported = capacity;
  platform().readPartition(partitionId, buffer, &reported, flashDeviceName_.c_str(), sequenceNumber);
  // A size beyond the buffer means the bytes did not all fit: never report that as read.
  if (buffer != nullptr && reported > capacity) KXHAL_RAISE(kxapalerr_bufferTooSmall);
  *size = reported;
}

void FlashDataAccessor::writePartition(uint32_t partitionId, bool hardCopy, const void* data, uint64_t size,
                                       uint32_t* sequenceNumber) {
  if (sequenceNumber == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  if (size != 0 && data == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  // The driver takes 32 bits; a larger size would be written short yet reported done.
  if (size > UINT32_MAX) KXHAL_RAISE(kxapalerr_invalidParameter);
  // The driver takes the flag as one byte, 0 or 1, in its own field.
  platform().writePartition(partitionId, data, static_cast<uint32_t>(size), hardCopy ? 1 : 0,
                            flashDeviceName_.c_str(), sequenceNumber);
}

void FlashDataAccessor::flushPartition(uint32_t) {
  KXHAL_RAISE_WITH(kxmxl::kErrorSoftwareFault, translated());
}

void FlashDataAccessor::deletePartition(uint32_t partitionId, uint32_t* sequenceNumber) {
  if (sequenceNumber == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  platform().deletePartition(partitionId, flashDeviceName_.c_str(), sequenceNumber);
}

}  // namespace dataaccesshal
