// The thread that watches the driver's device nodes of one interface class and calls back on
// every node created or removed, and the counted listener set of the alias-change watcher.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fpga/atomiczelddk/user/devicemanager/DeviceInfo.h"
#include "platform/base/Sync.h"
#include "platform/base/Thread.h"
#include "platform/driver/NotificationDispatcher.h"

namespace kxzel {

class DeviceNotificationObserver : public vrkhal::nKXAPAL000::iThread {
 public:
  explicit DeviceNotificationObserver(const char* name);
  // Stops the thread and joins it.
  ~DeviceNotificationObserver() override;
  DeviceNotificationObserver(const DeviceNotificationObserver&) = delete;
  DeviceNotificationObserver& operator=(const DeviceNotificationObserver&) = delete;

  // Starts the thread and returns once it watches the nodes; set-up failures throw their code.
  void start(ICallbackVoid* callback);
  void requestStop();
  void run() override;

 private:
  std::string name_;
  // Before the event: the event's construction reports into it.
  nKXAPALS100::tStatus threadStatus_;
  kxapal::Event startedEvent_;
  std::atomic<int32_t> stopRequested_{0};
  ICallbackVoid* callback_ = nullptr;
  std::unique_ptr<vrkhal::nKXAPAL000::tNotificationDispatcher> dispatcher_;
  vrkhal::nKXAPAL000::tThreadController controller_;
};

// Listeners counted by additions, notified in the order of their first addition.
class ListenerSet {
 public:
  ListenerSet();
  ListenerSet(const ListenerSet&) = delete;
  ListenerSet& operator=(const ListenerSet&) = delete;

  void add(IChangeNotificationHandler* listener);
  void remove(IChangeNotificationHandler* listener);
  // A listener may add or remove listeners from inside its notify.
  void notifyAll();

 private:
  kxapal::Mutex mutex_;
  std::vector<std::pair<IChangeNotificationHandler*, int32_t>> entries_;
};

}  // namespace kxzel
