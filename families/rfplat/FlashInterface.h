// The flash part of the RF platform family: the partition operations the flash data
// accessor reaches. The RF platform interface derives from it.
#pragma once

#include <cstdint>

namespace rfplat {

class FlashInterface {
 public:
  virtual ~FlashInterface() = default;

  // Fills at most *count ids; *count becomes the number of partitions on the device.
  virtual void getPartitionList(uint32_t* partitionIds, uint32_t* count, const char* device) = 0;
  // Reads into buffer (capacity *size); *size becomes the partition's size.
  virtual void readPartition(uint32_t partitionId, void* buffer, uint32_t* size, const char* device,
                             uint32_t* sequenceNumber) = 0;
  // Writes when *sequenceNumber is current; it becomes the new number.
  virtual void writePartition(uint32_t partitionId, const void* data, uint32_t size, uint8_t softCopy,
                              const char* device, uint32_t* sequenceNumber) = 0;
  virtual void deletePartition(uint32_t partitionId, const char* device, uint32_t* sequenceNumber) = 0;
};

}  // namespace rfplat
