/*
 * Serves alias lookups from a cached table guarded by cacheMutex_, and changes aliases through a
 * committer that holds the file lock. Storage notifications and successful commits replace the
 * cached table whole. A failed commit puts the previous table back.
 */
#include "fpga/aliases/AliasManager.h"

#include <mutex>
#include <utility>

#include "fpga/device/ThrowStatus.h"
#include "platform/error/Codes.h"
#include "platform/error/Exception.h"

namespace kxzel {

using Lock = std::lock_guard<kxapal::Mutex>;

// Example: "bench_2-A" passes, while "dev.1" and any byte above 127 fail. "Host" fails as a
// reserved name, and the empty string passes.
void validateAlias(const std::string& alias) {
  for (const char c : alias) {
    const unsigned char byte = static_cast<unsigned char>(c);
    const bool allowed = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                         (byte >= 'a' && byte <= 'z') || byte == '_' || byte == '-';
    if (!allowed) throwError(kErrorInvalidAlias);
  }
  if (equalsIgnoringAsciiCase(alias, "HOST") || equalsIgnoringAsciiCase(alias, "NULL"))
    throwError(kErrorInvalidAlias);
}

AliasManagerCommon::AliasManagerCommon(IAliasStorage& storage, IAliasConflicter& conflicter)
    : handler_(*this), storage_(storage), conflicter_(conflicter) {
  // The cache and the mutex are ready before the listener is added, so no refresh can run on a
  // half-built object.
  cache_ = storage_.getAliasStorageData();
  nKXAPALS100::tStatus status;
  cacheMutex_.initialize(status, KXAPAL_COMPONENT);
  throwIfFatal(status);
  storage_.addChangeListener(&handler_);
}

AliasManagerCommon::~AliasManagerCommon() {
  try {
    storage_.removeChangeListener(&handler_);
  } catch (...) {
    // Finalisation goes on; the watcher stops right after.
  }
}

std::shared_ptr<IAliasStorageData> AliasManagerCommon::exchangeCache(
    std::shared_ptr<IAliasStorageData> table) {
  Lock lock(cacheMutex_);
  // The old table leaves through the return value, so its last release happens in the caller,
  // after the lock is dropped.
  std::swap(cache_, table);
  return table;
}

std::string AliasManagerCommon::getAlias(const DeviceInfo& device) {
  Lock lock(cacheMutex_);
  return cache_->getAlias(device.persistentToken);
}

void AliasManagerCommon::refreshAliasCache() {
  // The old table is released after the mutex.
  exchangeCache(storage_.getAliasStorageData());
}

void AliasManagerCommon::storeAndCommit(IAutoLockingAliasStorageDataCommitter& committer) {
  std::shared_ptr<IAliasStorageData> fresh = committer.committedTable();
  std::shared_ptr<IAliasStorageData> previous = exchangeCache(fresh);
  try {
    committer.commit();
  } catch (...) {
    // What was not stored must not be reported: the previous table comes back, unless a
    // refresh has replaced ours meanwhile.
    Lock lock(cacheMutex_);
    if (cache_ == fresh) std::swap(cache_, previous);
    throw;
  }
}

void AliasManagerCommon::setAlias(const DeviceInfo& device, const std::string& alias, int32_t mode,
                                  std::string& conflictingToken) {
  conflictingToken.clear();
  validateAlias(alias);
  // The committer keeps the file locked until it is destroyed on return, so the decisions below
  // use the file's latest table rather than the cache.
  std::shared_ptr<IAutoLockingAliasStorageDataCommitter> committer = storage_.getAutoLockingCommitter();
  IAliasStorageData& table = committer->getAliasStorageData();
  const std::string& token = device.persistentToken;
  const std::string current = table.getAlias(token);
  if (current == alias) return;
  if (alias.empty() || alias == device.defaultName) {
    if (current.empty()) return;
    table.setAlias(token, "");
    storeAndCommit(*committer);
    return;
  }
  const std::string other = conflicter_.findConflict(table, alias);
  // A conflict reported on the device's own token, compared without regard to letter case, is not
  // treated as a conflict.
  if (!equalsIgnoringAsciiCase(other, token)) conflictingToken = other;
  if (!conflictingToken.empty()) {
    // Any mode but 1 returns with conflictingToken set and nothing written.
    if (mode != 1) return;
    table.setAlias(conflictingToken, "");
  }
  table.setAlias(token, alias);
  storeAndCommit(*committer);
}

}  // namespace kxzel
