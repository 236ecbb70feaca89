/*
 * Keeps one device's data accessors in a vector whose positions are their ids, so an accessor's id
 * is fixed when addAccessor appends it. Each partition operation goes through accessor(), which
 * checks the id and the slot, then forwards its arguments unchanged to that accessor.
 */
#include "module/dataaccess/DataAccessHALSession.h"

#include "families/ErrorSite.h"
#include "families/dataaccess/DataAccessErrors.h"

namespace dataaccesshal {

DataAccessHALSession::~DataAccessHALSession() {
  // Accessors go in id order.
  for (auto& a : accessors_) a.reset();
}

void DataAccessHALSession::addAccessor(std::unique_ptr<DataAccessorInterface> accessor) {
  // An empty pointer is stored too; it takes an id, and accessor() reports it as a software fault
  // when that id is used.
  accessors_.push_back(std::move(accessor));
}

void DataAccessHALSession::getAccessors(uint64_t* accessorIds, uint64_t* count) {
  if (count == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  const uint64_t n = accessors_.size();
  const uint64_t capacity = *count;
  // With three accessors: capacity 0 sets count to 3 and writes nothing; capacity 2 raises and
  // leaves count at 2; capacity 5 writes ids 0, 1, 2 and sets count to 3.
  if (capacity != 0 && capacity < n) KXHAL_RAISE(kxmxl::kErrorReadBufferTooSmall);
  *count = n;
  // A capacity of 0 is a pure query.
  if (accessorIds != nullptr && capacity >= n && capacity != 0) {
    for (uint64_t i = 0; i < n; ++i) accessorIds[i] = i;
  }
}

DataAccessorInterface& DataAccessHALSession::accessor(uint64_t accessorId) {
  // Ids are positions, so any id from size() upwards names no accessor.
  if (accessorId >= accessors_.size()) KXHAL_RAISE(kxapalerr_invalidParameter);
  DataAccessorInterface* found = accessors_[accessorId].get();
  if (found == nullptr) KXHAL_RAISE_WITH(kxmxl::kErrorSoftwareFault, translated());
  return *found;
}

void DataAccessHALSession::getAccessorDescriptor(uint64_t accessorId, AccessorDescriptor* descriptor) {
  // The accessor's own checks of the descriptor and buffers apply; this session adds only the id
  // check.
  accessor(accessorId).getDescriptor(descriptor);
}

void DataAccessHALSession::getPartitionList(uint64_t accessorId, uint32_t* partitionIds, uint64_t* count) {
  accessor(accessorId).getPartitionList(partitionIds, count);
}

void DataAccessHALSession::getPartitionPath(uint64_t accessorId, uint32_t partitionId, char* path,
                                            uint64_t* pathSize) {
  accessor(accessorId).getPartitionPath(partitionId, path, pathSize);
}

void DataAccessHALSession::readPartition(uint64_t accessorId, uint32_t partitionId, void* buffer,
                                         uint64_t* size, uint32_t* sequenceNumber) {
  accessor(accessorId).readPartition(partitionId, buffer, size, sequenceNumber);
}

void DataAccessHALSession::writePartition(uint64_t accessorId, uint32_t partitionId, bool hardCopy,
                                          const void* data, uint64_t size, uint32_t* sequenceNumber) {
  accessor(accessorId).writePartition(partitionId, hardCopy, data, size, sequenceNumber);
}

void DataAccessHALSession::flushPartition(uint64_t accessorId, uint32_t partitionId) {
  accessor(accessorId).flushPartition(partitionId);
}

void DataAccessHALSession::deletePartition(uint64_t accessorId, uint32_t partitionId,
                                           uint32_t* sequenceNumber) {
  accessor(accessorId).deletePartition(partitionId, sequenceNumber);
}

}  // namespace dataaccesshal
