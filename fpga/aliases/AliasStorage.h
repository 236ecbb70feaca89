// Alias tables over the alias file's configuration: read-only copies of the shared view, and a
// writable table that holds the file lock until it is committed and released.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "fpga/aliases/AliasAttributeProvider.h"
#include "fpga/aliases/Configuration.h"
#include "fpga/discovery/DeviceInfo.h"

namespace kxjsonconfig {
class DeviceIteratorFactoryInterface;
class SynchronizedConfiguration;
}  // namespace kxjsonconfig

namespace kxzel {

class ConfigurationChangeWatcher;

class AliasFactoryNone : public kxjsonconfig::AliasFactoryInterface {
 public:
  std::string createAlias(kxjsonconfig::DeviceIteratorInterface*, kxjsonconfig::ConfigurationData&) override {
    return std::string();
  }
};

class IAliasStorageData {
 public:
  virtual ~IAliasStorageData() = default;
  virtual std::string getAlias(const std::string& token) = 0;
  virtual std::string findTokenByAlias(const std::string& alias) = 0;
  virtual void setAlias(const std::string& token, const std::string& alias) = 0;
  virtual std::shared_ptr<IAliasStorageData> clone() = 0;
};

class AliasStorageDataJsonconfig : public IAliasStorageData {
 public:
  // A read-only table owns its copy; a writable one works on the committer's data.
  static std::shared_ptr<AliasStorageDataJsonconfig> readOnly(kxjsonconfig::ConfigurationData* owned);
  static std::shared_ptr<AliasStorageDataJsonconfig> writable(kxjsonconfig::ConfigurationData& data);
  // A read-only table over data that no one changes any more, shared rather than copied.
  static std::shared_ptr<AliasStorageDataJsonconfig> readOnly(
      std::shared_ptr<const kxjsonconfig::ConfigurationData> shared);
  AliasStorageDataJsonconfig(const AliasStorageDataJsonconfig&) = delete;
  AliasStorageDataJsonconfig& operator=(const AliasStorageDataJsonconfig&) = delete;

  std::string getAlias(const std::string& token) override;
  std::string findTokenByAlias(const std::string& alias) override;
  void setAlias(const std::string& token, const std::string& alias) override;
  std::shared_ptr<IAliasStorageData> clone() override;

 private:
  AliasStorageDataJsonconfig(kxjsonconfig::ConfigurationData& data, bool writable);

  std::unique_ptr<kxjsonconfig::ConfigurationData> owned_;
  std::shared_ptr<const kxjsonconfig::ConfigurationData> shared_;
  kxjsonconfig::ConfigurationData& data_;
  kxjsonconfig::ConfigurationData* writable_;
};

class IAutoLockingAliasStorageDataCommitter {
 public:
  virtual ~IAutoLockingAliasStorageDataCommitter() = default;
  virtual IAliasStorageData& getAliasStorageData() = 0;
  virtual void commit() = 0;
  // A read-only table of what commit stores, taken once the table is changed for the last time.
  virtual std::shared_ptr<IAliasStorageData> committedTable() { return getAliasStorageData().clone(); }
};

class AutoLockingAliasStorageDataCommitterJsonconfig : public IAutoLockingAliasStorageDataCommitter {
 public:
  AutoLockingAliasStorageDataCommitterJsonconfig(kxjsonconfig::LockableFile& file,
                                                 kxjsonconfig::DeviceIteratorInterface* iterator,
                                                 kxjsonconfig::AttributeProviderInterface* provider);
  AutoLockingAliasStorageDataCommitterJsonconfig(const AutoLockingAliasStorageDataCommitterJsonconfig&) =
      delete;
  AutoLockingAliasStorageDataCommitterJsonconfig& operator=(
      const AutoLockingAliasStorageDataCommitterJsonconfig&) = delete;

  IAliasStorageData& getAliasStorageData() override { return *table_; }
  void commit() override { configuration_.commit(); }
  // The data of the commit itself: it is only read from now on, so the copy is spared.
  std::shared_ptr<IAliasStorageData> committedTable() override {
    return AliasStorageDataJsonconfig::readOnly(configuration_.shareData());
  }

 private:
  kxjsonconfig::Configuration configuration_;
  std::shared_ptr<AliasStorageDataJsonconfig> table_;
};

class IAliasStorage {
 public:
  virtual ~IAliasStorage() = default;
  virtual void addChangeListener(IChangeNotificationHandler* handler) = 0;
  virtual void removeChangeListener(IChangeNotificationHandler* handler) = 0;
  virtual std::shared_ptr<IAliasStorageData> getAliasStorageData() = 0;
  virtual std::shared_ptr<IAutoLockingAliasStorageDataCommitter> getAutoLockingCommitter() = 0;
};

class AliasStorageJsonconfig : public IAliasStorage {
 public:
  AliasStorageJsonconfig(kxjsonconfig::LockableFile& file,
                         kxjsonconfig::SynchronizedConfiguration& configuration,
                         kxjsonconfig::DeviceIteratorFactoryInterface& factory,
                         kxjsonconfig::AttributeProviderInterface& provider,
                         ConfigurationChangeWatcher& watcher)
      : file_(file),
        configuration_(configuration),
        factory_(factory),
        provider_(provider),
        watcher_(watcher) {}

  void addChangeListener(IChangeNotificationHandler* handler) override;
  void removeChangeListener(IChangeNotificationHandler* handler) override;
  std::shared_ptr<IAliasStorageData> getAliasStorageData() override;
  std::shared_ptr<IAutoLockingAliasStorageDataCommitter> getAutoLockingCommitter() override;

 private:
  kxjsonconfig::LockableFile& file_;
  kxjsonconfig::SynchronizedConfiguration& configuration_;
  kxjsonconfig::DeviceIteratorFactoryInterface& factory_;
  kxjsonconfig::AttributeProviderInterface& provider_;
  ConfigurationChangeWatcher& watcher_;
};

// Letter case of A to Z ignored, every other byte compared as it is.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace kxzel
