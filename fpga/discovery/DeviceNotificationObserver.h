// The thread that watches the driver's device nodes of one interface class and calls back on
// every node created or removed, the listener list that the device manager notifies, and the
// counted listener set of the alias-change watcher built on it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fpga/discovery/DeviceInfo.h"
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

// Change handlers in registration order; the owner's recursive mutex guards it. Every entry
// gets a serial number that no later entry reuses, so a notification in progress can tell an
// entry still listed from one removed before its turn (or a new one at a reused address).
class ListenerList {
 public:
  struct Entry {
    IChangeNotificationHandler* listener;
    int32_t count;
    uint64_t serial;
  };

  // A new entry with count 1 at the end.
  void append(IChangeNotificationHandler* listener) { entries_.push_back({listener, 1, nextSerial_++}); }
  // Erasing keeps the order of the rest.
  std::vector<Entry>& entries() { return entries_; }
  // Calls notify of each entry listed when it starts, in order, unless the entry has left
  // before its turn; entries added meanwhile wait for the next notification. A listener may
  // add or remove listeners (itself included) from inside its notify.
  void notifyEach();

 private:
  std::vector<Entry> entries_;
  uint64_t nextSerial_ = 0;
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
  ListenerList list_;
};

}  // namespace kxzel
