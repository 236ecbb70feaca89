/*
 * Forwards data-access calls to the library in its status style: each method tests that its entry
 * is bound, starts a status from freshStatus, calls the entry with the session handle first and
 * the status last, then passes the status to checkStatus. The constructor opens the session into
 * sessionHandle_ and requires close as well, because the destructor calls da_close with no test.
 * getAccessorDescriptor alone makes two library calls: a length query, then a fill into a local
 * buffer that it turns into the descriptor's name.
 */
#include "system/proxies/DataAccessHALProxy.h"

#include <cstring>
#include <vector>

#include "system/proxies/ProxyPattern.h"

// Expanded where it is written, so each method's unbound site carries that method's own line.
#define KXSYS_DATA_ACCESS_NOT_BOUND() KXSYS_PROXY_SITE("DataAccessHALProxy", __LINE__, kxapalerr_resourceNotFound)

namespace dataaccesshal {

namespace {

// The library's sequence numbers are int32; ours carry the same bits.
int32_t* asLibrary(uint32_t* sequenceNumber) { return reinterpret_cast<int32_t*>(sequenceNumber); }

}  // namespace

DataAccessHALProxy::DataAccessHALProxy(dataaccesshaldynlib::DataAccessHALInterface* table,
                                       const char* resourceName, void* context)
    : bindingTable_(table) {
  kxsysproxy::requireBound(bindingTable_->has_da_open() && bindingTable_->has_da_close(),
                           KXSYS_DATA_ACCESS_NOT_BOUND());
  // Each call gets its own status; getAccessorDescriptor likewise keeps its query and fill
  // statuses apart.
  kxerr_Status status = kxsysproxy::freshStatus();
  bindingTable_->da_open(resourceName, context, &sessionHandle_, &status);
  kxsysproxy::checkStatus(status);
}

// No bound test is needed, since the constructor required has_da_close.
DataAccessHALProxy::~DataAccessHALProxy() { bindingTable_->da_close(sessionHandle_); }

void DataAccessHALProxy::getAccessors(uint64_t* accessorIds, uint64_t* count) {
  kxsysproxy::requireBound(bindingTable_->has_da_getAccessors(), KXSYS_DATA_ACCESS_NOT_BOUND());
  kxerr_Status status = kxsysproxy::freshStatus();
  bindingTable_->da_getAccessors(sessionHandle_, accessorIds, count, &status);
  kxsysproxy::checkStatus(status);
}

void DataAccessHALProxy::getAccessorDescriptor(uint64_t accessorId, AccessorDescriptor* descriptor) {
  kxsysproxy::requireBound(bindingTable_->has_da_getAccessorDescriptor(), KXSYS_DATA_ACCESS_NOT_BOUND());
  uint64_t length = 0;
  kxerr_Status query = kxsysproxy::freshStatus();
  // With type and name null, only length is passed for the library to write.
  bindingTable_->da_getAccessorDescriptor(sessionHandle_, accessorId, nullptr, nullptr, &length, &query);
  kxsysproxy::checkStatus(query);
  // A library that counts no terminating zero still gets room for one: never a NULL buffer,
  // and an empty name when that is all there is.
  if (length == 0) length = 1;
  // The buffer is zero-filled so that strnlen below finds the end of a shorter name.
  std::vector<char> name(length, '\0');
  int32_t type = 0;
  kxerr_Status fill = kxsysproxy::freshStatus();
  // length goes by address again and may change; the copy below is bounded by name.size(), the
  // allocated count, not by this value.
  bindingTable_->da_getAccessorDescriptor(sessionHandle_, accessorId, &type, name.data(), &length, &fill);
  kxsysproxy::checkStatus(fill);
  descriptor->type = type;
  // strnlen stops at name.size(): with length 5 and five non-zero bytes written, the name is those
  // five bytes and nothing past the buffer is read.
  descriptor->name.assign(name.data(), strnlen(name.data(), name.size()));
}

void DataAccessHALProxy::getPartitionList(uint64_t accessorId, uint32_t* partitionIds, uint64_t* count) {
  kxsysproxy::requireBound(bindingTable_->has_da_getPartitionList(), KXSYS_DATA_ACCESS_NOT_BOUND());
  kxerr_Status status = kxsysproxy::freshStatus();
  // partitionIds goes as given and count by address; the proxy checks neither.
  bindingTable_->da_getPartitionList(sessionHandle_, accessorId, partitionIds, count, &status);
  kxsysproxy::checkStatus(status);
}

void DataAccessHALProxy::getPartitionPath(uint64_t accessorId, uint32_t partitionId, char* path,
                                          uint64_t* pathSize) {
  kxsysproxy::requireBound(bindingTable_->has_da_getPartitionPath(), KXSYS_DATA_ACCESS_NOT_BOUND());
  kxerr_Status status = kxsysproxy::freshStatus();
  bindingTable_->da_getPartitionPath(sessionHandle_, accessorId, partitionId, path, pathSize, &status);
  kxsysproxy::checkStatus(status);
}

void DataAccessHALProxy::readPartition(uint64_t accessorId, uint32_t partitionId, void* buffer, uint64_t* size,
                                       uint32_t* sequenceNumber) {
  kxsysproxy::requireBound(bindingTable_->has_da_readPartition(), KXSYS_DATA_ACCESS_NOT_BOUND());
  kxerr_Status status = kxsysproxy::freshStatus();
  // asLibrary reinterprets the caller's uint32_t as the library's int32_t in place; a null pointer
  // stays null.
  bindingTable_->da_readPartition(sessionHandle_, accessorId, partitionId, buffer, size, asLibrary(sequenceNumber),
                                  &status);
  kxsysproxy::checkStatus(status);
}

void DataAccessHALProxy::writePartition(uint64_t accessorId, uint32_t partitionId, bool hardCopy,
                                        const void* data, uint64_t size, uint32_t* sequenceNumber) {
  kxsysproxy::requireBound(bindingTable_->has_da_writePartition(), KXSYS_DATA_ACCESS_NOT_BOUND());
  kxerr_Status status = kxsysproxy::freshStatus();
  // The bool converts to 0 or 1 for the library's byte flag.
  bindingTable_->da_writePartition(sessionHandle_, accessorId, partitionId, static_cast<uint8_t>(hardCopy), data,
                                   size, asLibrary(sequenceNumber), &status);
  kxsysproxy::checkStatus(status);
}

void DataAccessHALProxy::flushPartition(uint64_t accessorId, uint32_t partitionId) {
  kxsysproxy::requireBound(bindingTable_->has_da_flushPartition(), KXSYS_DATA_ACCESS_NOT_BOUND());
  kxerr_Status status = kxsysproxy::freshStatus();
  bindingTable_->da_flushPartition(sessionHandle_, accessorId, partitionId, &status);
  kxsysproxy::checkStatus(status);
}

void DataAccessHALProxy::deletePartition(uint64_t accessorId, uint32_t partitionId, uint32_t* sequenceNumber) {
  kxsysproxy::requireBound(bindingTable_->has_da_deletePartition(), KXSYS_DATA_ACCESS_NOT_BOUND());
  kxerr_Status status = kxsysproxy::freshStatus();
  // Sequence numbers are handled as in readPartition and writePartition.
  bindingTable_->da_deletePartition(sessionHandle_, accessorId, partitionId, asLibrary(sequenceNumber), &status);
  kxsysproxy::checkStatus(status);
}

}  // namespace dataaccesshal
