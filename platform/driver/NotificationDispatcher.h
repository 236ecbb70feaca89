// Sleeps until a device node of a watched interface class appears in or leaves the
// driver's device directory "/dev/kx", and lets another thread wake the sleeper for
// shutdown. "/dev" is watched too, so that "/dev/kx" created later is picked up with the
// nodes already in it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/error/ApalStatus.h"

namespace vrkhal {
namespace nKXAPAL000 {

using nKXAPALS100::tStatus;

class tNotificationDispatcher {
 public:
  // Passing this very string (its address, not its text) among the class names reports
  // every node, whatever its class.
  static const char kAllClasses[];

  // Watches `classNames[0 .. count)`. A failure is set in the status and leaves the
  // dispatcher stopped; nodes that exist already are not reported.
  tNotificationDispatcher(const char* const* classNames, size_t count, tStatus& status);
  virtual ~tNotificationDispatcher();
  tNotificationDispatcher(const tNotificationDispatcher&) = delete;
  tNotificationDispatcher& operator=(const tNotificationDispatcher&) = delete;

  // Blocks until a watched node was created or removed (*notified = true), until `stop`
  // (*notified = false) or until a failure is set in the status.
  void waitForNotification(bool* notified, tStatus& status);
  // Wakes the waiter for good; callable from any thread, only the first call writes.
  void stop();
  // True for every class when watching all; false for NULL.
  bool contains(const char* className) const;

 private:
  struct Event {
    Event* next;
    bool created;
    bool valid;
    char* prefix;
    char* className;
  };

  void addWatches(bool rescan, tStatus& status);
  void scanDeviceDirectory(tStatus& status);
  void processEvent(uint32_t mask, int32_t wd, const char* name, tStatus& status);
  void queueEvent(bool created, const char* name, tStatus& status, bool anyClass = false);
  bool addName(const char* name, tStatus& status);
  Event* takeEvent();
  void releaseEvent(Event* event);
  static void freeEvent(Event* event);

  // Filter list: sorted owned copies of the class names.
  char** names_ = nullptr;
  size_t nameCount_ = 0;
  size_t nameCapacity_ = 0;
  // Pending events, oldest first, and a few spare records for reuse.
  Event* pendingHead_ = nullptr;
  Event* pendingTail_ = nullptr;
  Event* spare_ = nullptr;
  size_t spareCount_ = 0;

  int32_t inotifyFd_ = -1;
  int32_t pipeRead_ = -1;
  int32_t pipeWrite_ = -1;
  bool allClasses_ = false;
  int32_t directoryWatch_ = -1;
  bool rootWatched_ = false;
  // Written by `stop` on another thread, read by the waiter at every pass.
  std::atomic<bool> stopped_{true};
};

}  // namespace nKXAPAL000
}  // namespace vrkhal
