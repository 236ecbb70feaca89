// The alias rules, the cached alias table that every change refreshes, and setting aliases.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fpga/aliases/AliasConflicter.h"
#include "fpga/aliases/AliasStorage.h"
#include "platform/base/Sync.h"

namespace kxzel {

// validateAlias raises this for a disallowed byte and for a reserved name alike, so the code does
// not tell the two apart.
constexpr int32_t kErrorInvalidAlias = -63180;

// Letters, digits, '_' and '-' (ASCII only), and not a reserved name; empty passes.
void validateAlias(const std::string& alias);

class IAliasManager {
 public:
  virtual ~IAliasManager() = default;
  virtual void addChangeListener(IChangeNotificationHandler* handler) = 0;
  virtual void removeChangeListener(IChangeNotificationHandler* handler) = 0;
  virtual std::string getAlias(const DeviceInfo& device) = 0;
  virtual void setAlias(const DeviceInfo& device, const std::string& alias, int32_t mode,
                        std::string& conflictingToken) = 0;
};

class AliasManagerCommon : public IAliasManager {
 public:
  // The constructor registers this handler with the storage, so every change notification swaps in
  // a freshly read table and getAlias follows changes made elsewhere.
  class AliasChangeNotificationHandler : public IChangeNotificationHandler {
   public:
    explicit AliasChangeNotificationHandler(AliasManagerCommon& manager) : manager_(manager) {}
    void notify() override { manager_.refreshAliasCache(); }

   private:
    AliasManagerCommon& manager_;
  };

  AliasManagerCommon(IAliasStorage& storage, IAliasConflicter& conflicter);
  ~AliasManagerCommon() override;
  AliasManagerCommon(const AliasManagerCommon&) = delete;
  AliasManagerCommon& operator=(const AliasManagerCommon&) = delete;

  // Listeners go straight to the storage, so they hear the same notifications as the cache
  // handler.
  void addChangeListener(IChangeNotificationHandler* handler) override {
    storage_.addChangeListener(handler);
  }
  void removeChangeListener(IChangeNotificationHandler* handler) override {
    storage_.removeChangeListener(handler);
  }
  std::string getAlias(const DeviceInfo& device) override;
  void setAlias(const DeviceInfo& device, const std::string& alias, int32_t mode,
                std::string& conflictingToken) override;
  void refreshAliasCache();

 private:
  void storeAndCommit(IAutoLockingAliasStorageDataCommitter& committer);
  std::shared_ptr<IAliasStorageData> exchangeCache(std::shared_ptr<IAliasStorageData> table);

  // Declared first and built from *this before the other members exist. It only keeps the
  // reference, and it is registered only after cache_ is filled.
  AliasChangeNotificationHandler handler_;
  IAliasStorage& storage_;
  IAliasConflicter& conflicter_;
  // Replaced whole and never modified in place, always under cacheMutex_.
  std::shared_ptr<IAliasStorageData> cache_;
  // Guards only the pointer swap and the reads through cache_. Storage reads and commits run
  // outside it.
  kxapal::Mutex cacheMutex_;
};

}  // namespace kxzel
