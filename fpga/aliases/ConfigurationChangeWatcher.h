// The thread that waits for change sets of the alias file and notifies the registered handlers.
#pragma once

#include <atomic>
#include <memory>

#include "fpga/discovery/DeviceNotificationObserver.h"
#include "platform/base/Thread.h"

namespace kxjsonconfig {
class SynchronizedConfigurationInterface;
}

namespace kxzel {

// The platform thread calls run(). The destructor calls stop(), which joins that thread before any
// member is destroyed.
class ConfigurationChangeWatcher : public vrkhal::nKXAPAL000::iThread {
 public:
  explicit ConfigurationChangeWatcher(kxjsonconfig::SynchronizedConfigurationInterface& configuration);
  ~ConfigurationChangeWatcher() override;
  ConfigurationChangeWatcher(const ConfigurationChangeWatcher&) = delete;
  ConfigurationChangeWatcher& operator=(const ConfigurationChangeWatcher&) = delete;

  void addListener(IChangeNotificationHandler* handler);
  void removeListener(IChangeNotificationHandler* handler);
  void stop() noexcept;
  void run() override;

 private:
  // Null after stop() has run or after the thread failed to start; removeListener and stop test
  // for this.
  std::unique_ptr<ListenerSet> listeners_;
  kxjsonconfig::SynchronizedConfigurationInterface& configuration_;
  // Written by stop() on the caller's thread and read by run() on the watcher thread.
  std::atomic<bool> stopping_{false};
  // Started in the constructor with this object as its body, joined by stop().
  vrkhal::nKXAPAL000::tThreadController thread_;
};

}  // namespace kxzel
