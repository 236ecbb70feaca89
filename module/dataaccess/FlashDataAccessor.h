// Partitions of one flash device of the module, reached through the RF platform
// session, which with the driver keeps the sequence numbers.
#pragma once

#include <string>

#include "families/dataaccess/DataAccessHALInterface.h"
#include "families/rfplat/FlashInterface.h"

namespace dataaccesshal {

class FlashDataAccessor : public DataAccessorInterface {
 public:
  // rfPlatform is not owned; its owner keeps it alive longer than the accessor.
  FlashDataAccessor(rfplat::FlashInterface* rfPlatform, std::string flashDeviceName);

  void getDescriptor(AccessorDescriptor* descriptor) override;
  void getPartitionList(uint32_t* partitionIds, uint64_t* count) override;
  void getPartitionPath(uint32_t partitionId, char* path, uint64_t* pathSize) override;
  void readPartition(uint32_t partitionId, void* buffer, uint64_t* size, uint32_t* sequenceNumber) override;
  void writePartition(uint32_t partitionId, bool hardCopy, const void* data, uint64_t size,
                      uint32_t* sequenceNumber) override;
  void flushPartition(uint32_t partitionId) override;
  void deletePartition(uint32_t partitionId, uint32_t* sequenceNumber) override;

 private:
  rfplat::FlashInterface& platform();

  rfplat::FlashInterface* rfPlatform_;
  std::string flashDeviceName_;
};

}  // namespace dataaccesshal
