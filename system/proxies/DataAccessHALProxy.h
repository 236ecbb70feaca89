// The data-access family of a loaded HAL library, status style: a negative status is thrown
// with the library's own detail.
#pragma once

#include "families/dataaccess/DataAccessHALInterface.h"
#include "system/binding/BindingTables.h"

namespace dataaccesshal {

// Pairs a binding table with the session handle its open fills in. The copy operations are
// deleted, so two proxies never share sessionHandle_.
class DataAccessHALProxy final : public DataAccessHALInterface {
 public:
  // da_open(resourceName, context); throws what the open reports.
  DataAccessHALProxy(dataaccesshaldynlib::DataAccessHALInterface* table, const char* resourceName,
                     void* context);
  ~DataAccessHALProxy() override;
  DataAccessHALProxy(const DataAccessHALProxy&) = delete;
  DataAccessHALProxy& operator=(const DataAccessHALProxy&) = delete;

  void getAccessors(uint64_t* accessorIds, uint64_t* count) override;
  // The library's size query, then the name at that size; the descriptor changes only when
  // both succeed.
  void getAccessorDescriptor(uint64_t accessorId, AccessorDescriptor* descriptor) override;
  void getPartitionList(uint64_t accessorId, uint32_t* partitionIds, uint64_t* count) override;
  void getPartitionPath(uint64_t accessorId, uint32_t partitionId, char* path, uint64_t* pathSize) override;
  void readPartition(uint64_t accessorId, uint32_t partitionId, void* buffer, uint64_t* size,
                     uint32_t* sequenceNumber) override;
  void writePartition(uint64_t accessorId, uint32_t partitionId, bool hardCopy, const void* data, uint64_t size,
                      uint32_t* sequenceNumber) override;
  void flushPartition(uint64_t accessorId, uint32_t partitionId) override;
  void deletePartition(uint64_t accessorId, uint32_t partitionId, uint32_t* sequenceNumber) override;

 private:
  dataaccesshaldynlib::DataAccessHALInterface* bindingTable_;
  // Null until the open in the constructor writes it.
  void* sessionHandle_ = nullptr;
};

// Stands in when there is no data-access library: nothing is read or stored. Every out count, size
// or sequence number is set to 0, so callers see no accessors and no partitions.
class DataAccessHALNull final : public DataAccessHALInterface {
 public:
  void getAccessors(uint64_t*, uint64_t* count) override { *count = 0; }
  // There are no accessors, so the descriptor is left exactly as the caller passed it.
  void getAccessorDescriptor(uint64_t, AccessorDescriptor*) override {}
  void getPartitionList(uint64_t, uint32_t*, uint64_t* count) override { *count = 0; }
  void getPartitionPath(uint64_t, uint32_t, char*, uint64_t* pathSize) override { *pathSize = 0; }
  // The buffer is left untouched, and a size of 0 tells the caller that nothing was read.
  void readPartition(uint64_t, uint32_t, void*, uint64_t* size, uint32_t* sequenceNumber) override {
    *size = 0;
    *sequenceNumber = 0;
  }
  // The data is dropped, yet the write still reports sequence number 0, as reads and deletes do.
  void writePartition(uint64_t, uint32_t, bool, const void*, uint64_t, uint32_t* sequenceNumber) override {
    *sequenceNumber = 0;
  }
  void flushPartition(uint64_t, uint32_t) override {}
  void deletePartition(uint64_t, uint32_t, uint32_t* sequenceNumber) override { *sequenceNumber = 0; }
};

}  // namespace dataaccesshal
