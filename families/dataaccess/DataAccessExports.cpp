// The da_ family, status-pointer style: with a NULL status nothing happens at all.
#include "dataaccess.h"
#include "families/dataaccess/DataAccessErrors.h"
#include "families/ErrorHandling.h"
#include "families/dataaccess/DataAccessHooks.h"

using dataaccesshal::sessionFromHandle;
using kxhalutil::checkNotNull;
using kxhalutil::withStatus;

namespace {

// Sequence numbers cross the boundary as int32 and are uint32 inside: same bits.
uint32_t* asUnsigned(int32_t* sequenceNumber) { return reinterpret_cast<uint32_t*>(sequenceNumber); }

}  // namespace

extern "C" {

// With a NULL status nothing runs, so no session is opened and sessionOut is untouched. A bad
// sessionOut or a throwing openSession is merged into *status instead.
void da_open(const char* resource, void* context, void** sessionOut, kxerr_Status* status) {
  kxhalutil::openFamilyStatus(sessionOut, status, KXHAL_SITE(kxapalerr_invalidParameter),
                              [&] { return dataaccesshal::openSession(resource, context); });
}

void da_close(void* session) {
  kxhalutil::closing([&] { dataaccesshal::closeSession(session); });
}

// Only count is checked here. accessorIds goes to the interface as given, NULL included.
void da_getAccessors(void* session, uint64_t* accessorIds, uint64_t* count, kxerr_Status* status) {
  withStatus(status, [&] {
    checkNotNull(count);
    sessionFromHandle(session).getAccessors(accessorIds, count);
  });
}

void da_getAccessorDescriptor(void* session, uint64_t accessor, int32_t* type, char* name, uint64_t* size,
                              kxerr_Status* status) {
  withStatus(status, [&] {
    // size is checked before the handle. A NULL size and a NULL session therefore both end at the
    // shared invalid-parameter site.
    checkNotNull(size);
    dataaccesshal::AccessorDescriptor descriptor;
    sessionFromHandle(session).getAccessorDescriptor(accessor, &descriptor);
    // needed includes the terminator, so a 5-character name needs 6 bytes.
    const uint64_t needed = static_cast<uint64_t>(descriptor.name.size()) + 1;
    if (name == nullptr) {
      // A size query; the type comes along when asked for.
      *size = needed;
      if (type != nullptr) *type = descriptor.type;
      return;
    }
    // When a buffer is given, type is required as well.
    checkNotNull(type);
    // translated() with no elements adds only the translator stamp. The buffer, *size and *type
    // stay untouched when it is too small.
    if (needed > *size) KXHAL_RAISE_WITH(kxmxl::kErrorBufferTooSmallForString, dataaccesshal::translated());
    memcpy(name, descriptor.name.c_str(), needed);
    *size = needed;
    *type = descriptor.type;
  });
}

void da_getPartitionList(void* session, uint64_t accessor, uint32_t* partitions, uint64_t* count,
                         kxerr_Status* status) {
  withStatus(status, [&] {
    checkNotNull(count);
    sessionFromHandle(session).getPartitionList(accessor, partitions, count);
  });
}

void da_getPartitionPath(void* session, uint64_t accessor, uint32_t partition, char* path, uint64_t* size,
                         kxerr_Status* status) {
  withStatus(status, [&] {
    checkNotNull(size);
    sessionFromHandle(session).getPartitionPath(accessor, partition, path, size);
  });
}

void da_readPartition(void* session, uint64_t accessor, uint32_t partition, void* buffer, uint64_t* size,
                      int32_t* sequenceNumber, kxerr_Status* status) {
  withStatus(status, [&] {
    checkNotNull(sequenceNumber);
    checkNotNull(size);
    // Both out-pointers are checked before the handle. buffer is left to the interface, which may
    // accept NULL.
    sessionFromHandle(session).readPartition(accessor, partition, buffer, size, asUnsigned(sequenceNumber));
  });
}

void da_writePartition(void* session, uint64_t accessor, uint32_t partition, uint8_t hardCopy,
                       const void* data, uint64_t size, int32_t* sequenceNumber, kxerr_Status* status) {
  withStatus(status, [&] {
    // The sequence number is required even for an empty write.
    checkNotNull(sequenceNumber);
    // Bytes to write must exist; an empty write needs none.
    if (size != 0) checkNotNull(data);
    // Any non-zero byte writes the stored copy; it travels on as 0 or 1.
    sessionFromHandle(session).writePartition(accessor, partition, hardCopy != 0, data, size,
                                              asUnsigned(sequenceNumber));
  });
}

void da_flushPartition(void* session, uint64_t accessor, uint32_t partition, kxerr_Status* status) {
  // Flush has no out-parameters, so only the handle is checked.
  withStatus(status, [&] { sessionFromHandle(session).flushPartition(accessor, partition); });
}

void da_deletePartition(void* session, uint64_t accessor, uint32_t partition, int32_t* sequenceNumber,
                        kxerr_Status* status) {
  withStatus(status, [&] {
    checkNotNull(sequenceNumber);
    sessionFromHandle(session).deletePartition(accessor, partition, asUnsigned(sequenceNumber));
  });
}

}  // extern "C"
