// The older partition functions of the rfplat_ family, kept by the system HAL over its own
// "2" functions: no component (the LO/IF module itself) and no sequence number, which each
// function learns itself from a size query.
#include <cstdint>

#include "platform/error/Codes.h"
#include "families/dataaccess/DataAccessErrors.h"
#include "rfplat.h"

namespace {

// The LO/IF module itself, for the system's RF platform session.
constexpr const char kOwnFlash[] = "";

// The partition's size into `size`, its sequence number into `sequenceNumber`.
int32_t sizeQuery(void* session, uint32_t partition, uint32_t* size, uint32_t* sequenceNumber) {
  *size = 0;
  return rfplat_readPartition2(session, partition, nullptr, size, kOwnFlash, sequenceNumber);
}

}  // namespace

extern "C" {

int32_t rfplat_createPartition(void*, uint32_t, uint32_t) { return 0; }

int32_t rfplat_resizePartition(void*, uint32_t, uint32_t) { return 0; }

int32_t rfplat_readPartitionTable(void* session, void* buffer, uint32_t size, uint8_t option) {
  return rfplat_readPartitionTable2(session, buffer, size, option, kOwnFlash);
}

int32_t rfplat_getPartitionSize(void* session, uint32_t partition, uint32_t* size) {
  if (size == nullptr) return kxapalerr_invalidParameter;
  uint32_t sequenceNumber = 0;
  return sizeQuery(session, partition, size, &sequenceNumber);
}

int32_t rfplat_readPartition(void* session, uint32_t partition, uint32_t offset, void* buffer, uint32_t size,
                             uint8_t flag) {
  if (offset != 0 || flag != 1) return kxapalerr_invalidParameter;
  uint32_t read = size;
  uint32_t sequenceNumber = 0;
  const int32_t result = rfplat_readPartition2(session, partition, buffer, &read, kOwnFlash, &sequenceNumber);
  // Nothing read is an empty store to a caller of this form, whatever the call said.
  return read == 0 ? kxmxl::kErrorInvalidStorage : result;
}

int32_t rfplat_deletePartition(void* session, uint32_t partition, uint8_t flag) {
  if (flag != 1) return kxapalerr_invalidParameter;
  uint32_t size = 0;
  uint32_t sequenceNumber = 0;  // what a failed query leaves for the delete to be checked against
  sizeQuery(session, partition, &size, &sequenceNumber);
  return rfplat_deletePartition2(session, partition, kOwnFlash, &sequenceNumber);
}

int32_t rfplat_writePartition(void* session, uint32_t partition, uint32_t offset, const void* data,
                              uint32_t size, uint8_t softCopy) {
  if (offset != 0) return kxapalerr_invalidParameter;
  uint32_t partitionSize = 0;
  uint32_t sequenceNumber = 0;  // as for the delete
  sizeQuery(session, partition, &partitionSize, &sequenceNumber);
  return rfplat_writePartition2(session, partition, data, size, softCopy, kOwnFlash, &sequenceNumber);
}

}  // extern "C"
