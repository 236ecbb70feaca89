// The data-access family: numbered partitions kept in storage back ends (accessors),
// named by their index in the session's list.
#pragma once

#include <cstdint>
#include <string>

namespace dataaccesshal {

struct AccessorDescriptor {
  int32_t type = 0;  // 0 flash accessor, 1 file accessor
  std::string name;
};

// hardCopy: true writes to the storage itself, false asks for a soft copy (the back end
// decides whether it supports one).
class DataAccessHALInterface {
 public:
  virtual ~DataAccessHALInterface() = default;
  virtual void getAccessors(uint64_t* accessorIds, uint64_t* count) = 0;
  virtual void getAccessorDescriptor(uint64_t accessorId, AccessorDescriptor* descriptor) = 0;
  virtual void getPartitionList(uint64_t accessorId, uint32_t* partitionIds, uint64_t* count) = 0;
  virtual void getPartitionPath(uint64_t accessorId, uint32_t partitionId, char* path,
                                uint64_t* pathSize) = 0;
  virtual void readPartition(uint64_t accessorId, uint32_t partitionId, void* buffer, uint64_t* size,
                             uint32_t* sequenceNumber) = 0;
  virtual void writePartition(uint64_t accessorId, uint32_t partitionId, bool hardCopy, const void* data,
                              uint64_t size, uint32_t* sequenceNumber) = 0;
  virtual void flushPartition(uint64_t accessorId, uint32_t partitionId) = 0;
  virtual void deletePartition(uint64_t accessorId, uint32_t partitionId, uint32_t* sequenceNumber) = 0;
};

// One storage back end.
class DataAccessorInterface {
 public:
  virtual ~DataAccessorInterface() = default;
  virtual void getDescriptor(AccessorDescriptor* descriptor) = 0;
  virtual void getPartitionList(uint32_t* partitionIds, uint64_t* count) = 0;
  virtual void getPartitionPath(uint32_t partitionId, char* path, uint64_t* pathSize) = 0;
  virtual void readPartition(uint32_t partitionId, void* buffer, uint64_t* size,
                             uint32_t* sequenceNumber) = 0;
  virtual void writePartition(uint32_t partitionId, bool hardCopy, const void* data, uint64_t size,
                              uint32_t* sequenceNumber) = 0;
  virtual void flushPartition(uint32_t partitionId) = 0;
  virtual void deletePartition(uint32_t partitionId, uint32_t* sequenceNumber) = 0;
};

}  // namespace dataaccesshal
