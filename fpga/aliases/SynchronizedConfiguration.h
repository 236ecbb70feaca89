// The process-wide view of the alias file: copies for readers, and change sets for the thread
// that follows the file.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fpga/aliases/Configuration.h"
#include "platform/base/Sync.h"

namespace kxjsonconfig {

class DeviceIteratorFactoryInterface;

// The values used as keys of a ChangeSet.
enum ChangeKind : int32_t { kDeviceAdded = 1, kDeviceRemoved = 2, kDeviceChanged = 3 };

using ChangeSet = std::map<int32_t, std::vector<std::string>>;

// Appends each kind's tokens to the same kind in into.
void mergeChangeSet(ChangeSet& into, const ChangeSet& from);
// Lists tokens that are new, tokens whose entries differ, and tokens that are gone.
ChangeSet diffConfigurations(const ConfigurationData& oldData, const ConfigurationData& newData);

class SynchronizedConfigurationInterface : public UpdateableInterface {
 public:
  // Blocks until changes exist or stop() is called. It returns false only after a stop.
  virtual bool waitForChanges(ChangeSet& out) = 0;
  virtual void signalChange() = 0;
  virtual void stop() = 0;
  virtual ConfigurationData* getConfigurationData() = 0;
};

class SynchronizedConfiguration : public SynchronizedConfigurationInterface {
 public:
  SynchronizedConfiguration(LockableFile& file, DeviceIteratorFactoryInterface* factory,
                            AttributeProviderInterface* provider);
  ~SynchronizedConfiguration() override;
  SynchronizedConfiguration(const SynchronizedConfiguration&) = delete;
  SynchronizedConfiguration& operator=(const SynchronizedConfiguration&) = delete;

  void update(const ConfigurationData& data) override;
  bool waitForChanges(ChangeSet& out) override;
  void signalChange() override;
  void stop() override;
  ConfigurationData* getConfigurationData() override;

 private:
  std::unique_ptr<ConfigurationData> reload();

  LockableFile& file_;
  DeviceIteratorFactoryInterface* factory_;
  AttributeProviderInterface* provider_;
  // Differences from update() that have not yet been handed out; guarded by pendingMutex_.
  ChangeSet pending_;
  // Guards current_ for readers, update() and reloads.
  kxapal::Mutex dataMutex_;
  // Held for the whole of waitForChanges so that stop() can wait for the waiter to leave.
  kxapal::Mutex waitMutex_;
  kxapal::Mutex pendingMutex_;
  // Set by the constructor's first load; replaced by a reload or an update, never cleared.
  std::unique_ptr<ConfigurationData> current_;
  std::unique_ptr<kxapal::Event> changeEvent_;
  // Once set, every later wake makes waitForChanges return false.
  std::atomic<bool> stopped_{false};
};

}  // namespace kxjsonconfig
