// The data-access session of one device: its accessors in a fixed order, each partition
// operation forwarded to the accessor the index names.
#pragma once

#include <memory>
#include <vector>

#include "families/dataaccess/DataAccessHALInterface.h"

namespace dataaccesshal {

class DataAccessHALSession : public DataAccessHALInterface {
 public:
  DataAccessHALSession() = default;
  ~DataAccessHALSession() override;

  // An accessor's id is its position; ids never change.
  void addAccessor(std::unique_ptr<DataAccessorInterface> accessor);

  void getAccessors(uint64_t* accessorIds, uint64_t* count) override;
  void getAccessorDescriptor(uint64_t accessorId, AccessorDescriptor* descriptor) override;
  void getPartitionList(uint64_t accessorId, uint32_t* partitionIds, uint64_t* count) override;
  void getPartitionPath(uint64_t accessorId, uint32_t partitionId, char* path, uint64_t* pathSize) override;
  void readPartition(uint64_t accessorId, uint32_t partitionId, void* buffer, uint64_t* size,
                     uint32_t* sequenceNumber) override;
  void writePartition(uint64_t accessorId, uint32_t partitionId, bool hardCopy, const void* data,
                      uint64_t size, uint32_t* sequenceNumber) override;
  void flushPartition(uint64_t accessorId, uint32_t partitionId) override;
  void deletePartition(uint64_t accessorId, uint32_t partitionId, uint32_t* sequenceNumber) override;

 private:
  DataAccessorInterface& accessor(uint64_t accessorId);

  std::vector<std::unique_ptr<DataAccessorInterface>> accessors_;
};

}  // namespace dataaccesshal
