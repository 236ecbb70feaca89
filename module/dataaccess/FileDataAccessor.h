// Partitions kept as files in one host directory: "%08x.bin" holds a partition's bytes,
// "seq_%08x" its sequence number. Every read, write and delete of a partition runs under
// the exclusive advisory lock of its sequence file, across threads and processes.
#pragma once

#include <string>

#include "families/dataaccess/DataAccessHALInterface.h"

namespace dataaccesshal {

class FileDataAccessor : public DataAccessorInterface {
 public:
  // Keeps both texts; touches nothing on disk.
  FileDataAccessor(std::string directory, std::string name);

  void getDescriptor(AccessorDescriptor* descriptor) override;
  void getPartitionList(uint32_t* partitionIds, uint64_t* count) override;
  void getPartitionPath(uint32_t partitionId, char* path, uint64_t* pathSize) override;
  void readPartition(uint32_t partitionId, void* buffer, uint64_t* size, uint32_t* sequenceNumber) override;
  void writePartition(uint32_t partitionId, bool hardCopy, const void* data, uint64_t size,
                      uint32_t* sequenceNumber) override;
  void flushPartition(uint32_t partitionId) override;
  void deletePartition(uint32_t partitionId, uint32_t* sequenceNumber) override;

  // The files of partition p; both are the directory itself for p = 0. Names are made
  // from the number alone, so no caller input can lead outside the directory.
  std::string partitionFilePath(uint32_t partitionId) const;
  std::string sequenceFilePath(uint32_t partitionId) const;

 private:
  std::string join(const char* fileName) const;

  std::string directory_;
  std::string name_;
};

}  // namespace dataaccesshal
