/*
 * Keeps the process-wide copy of the alias configuration and turns every reload or update into a
 * change set for the watcher thread. A reader gets a clone under the data lock. update() and each
 * file-driven reload diff the new data against the current data. update() queues its differences
 * in the pending set, and waitForChanges merges that set into its own diff. Lock order is pending
 * before data, and waitForChanges never holds both at once. stop() wakes the waiter and takes the
 * wait lock to wait until it leaves.
 */
#include "fpga/aliases/SynchronizedConfiguration.h"

#include <mutex>
#include <utility>

#include "fpga/aliases/DeviceIterator.h"
#include "fpga/device/ThrowStatus.h"
#include "platform/error/Codes.h"

namespace kxjsonconfig {

using Lock = std::lock_guard<kxapal::Mutex>;

void mergeChangeSet(ChangeSet& into, const ChangeSet& from) {
  for (const auto& kind : from) {
    auto& tokens = into[kind.first];
    // Appends without removing duplicates, so the same token can appear twice under one kind.
    tokens.insert(tokens.end(), kind.second.begin(), kind.second.end());
  }
}

// For example, an old set {A, B} and a new set {B', C}, where B changed, give added [C], changed
// [B] and removed [A]. Token order follows the entries' iteration.
ChangeSet diffConfigurations(const ConfigurationData& oldData, const ConfigurationData& newData) {
  ChangeSet changes;
  for (const auto& entry : newData.entries()) {
    const auto before = oldData.findEntry(entry.first);
    if (before == nullptr) {
      changes[kDeviceAdded].push_back(entry.first);
    } else if (*before != *entry.second) {
      changes[kDeviceChanged].push_back(entry.first);
    }
  }
  for (const auto& entry : oldData.entries()) {
    if (newData.findEntry(entry.first) == nullptr) changes[kDeviceRemoved].push_back(entry.first);
  }
  return changes;
}

SynchronizedConfiguration::SynchronizedConfiguration(LockableFile& file,
                                                     DeviceIteratorFactoryInterface* factory,
                                                     AttributeProviderInterface* provider)
    : file_(file), factory_(factory), provider_(provider) {
  nKXAPALS100::tStatus status;
  dataMutex_.initialize(status, KXAPAL_COMPONENT);
  // All three mutexes share one status, which is checked once after them.
  waitMutex_.initialize(status, KXAPAL_COMPONENT);
  pendingMutex_.initialize(status, KXAPAL_COMPONENT);
  kxzel::throwIfFatal(status);
  changeEvent_ = std::make_unique<kxapal::Event>(true, false, status);
  kxzel::throwIfFatal(status);
  // The first load runs in the constructor, so current_ is set before any reader or waiter runs. A
  // failing load throws out of the constructor.
  current_ = reload();
}

SynchronizedConfiguration::~SynchronizedConfiguration() { stop(); }

std::unique_ptr<ConfigurationData> SynchronizedConfiguration::reload() {
  std::unique_ptr<DeviceIteratorInterface> iterator(factory_->createIterator());
  Configuration configuration(file_, iterator.get(), provider_);
  return std::make_unique<ConfigurationData>(configuration.getData());
}

ConfigurationData* SynchronizedConfiguration::getConfigurationData() {
  Lock lock(dataMutex_);
  return current_->clone();
}

void SynchronizedConfiguration::update(const ConfigurationData& data) {
  Lock pending(pendingMutex_);
  // Receives the replaced data, which is then freed after the data lock is released.
  std::unique_ptr<ConfigurationData> old;
  {
    Lock lock(dataMutex_);
    mergeChangeSet(pending_, diffConfigurations(*current_, data));
    old = std::exchange(current_, std::make_unique<ConfigurationData>(data));
    // Signalled only when there is something for the waiter to deliver.
    if (!pending_.empty()) signalChange();
  }
}

void SynchronizedConfiguration::signalChange() { changeEvent_->set(); }

bool SynchronizedConfiguration::waitForChanges(ChangeSet& out) {
  out.clear();
  // Held for the whole wait, so stop() can block until a waiter has left.
  Lock waiting(waitMutex_);
  for (;;) {
    changeEvent_->wait();
    // A stop() signal ends the wait before any reload.
    if (stopped_.load()) return false;
    try {
      std::unique_ptr<ConfigurationData> fresh = reload();
      std::unique_ptr<ConfigurationData> old;
      {
        Lock lock(dataMutex_);
        out = diffConfigurations(*current_, *fresh);
        // The old data is freed when this block ends, after the data lock is released.
        old = std::exchange(current_, std::move(fresh));
      }
    } catch (const std::exception&) {
      // The failed load traced itself; the last good data stays for the next comparison.
    }
    {
      Lock lock(pendingMutex_);
      if (!pending_.empty()) {
        // Differences queued by update() since the last delivery join this reload's diff.
        mergeChangeSet(out, pending_);
        pending_.clear();
      }
    }
    // With nothing to deliver, the loop waits again. out is empty whenever a new pass begins,
    // because a non-empty out has already been returned.
    if (!out.empty()) return true;
  }
}

void SynchronizedConfiguration::stop() {
  // Set before the signal, so the woken waiter sees it and returns false.
  stopped_.store(true);
  if (changeEvent_ != nullptr) signalChange();
  // Returns only once a running wait has left.
  Lock waiting(waitMutex_);
}

}  // namespace kxjsonconfig
