/*
 * Wakes a thread on each change set of the shared configuration and calls every registered handler
 * through the listener set. The constructor starts the thread with this object as its body. stop()
 * sets the stop flag, wakes the pending wait and joins the thread. A null listener set means no
 * thread is running, and stop() and removeListener test for it.
 */
#include "fpga/aliases/ConfigurationChangeWatcher.h"

#include "fpga/aliases/DirectoryPoller.h"
#include "fpga/aliases/SynchronizedConfiguration.h"
#include "fpga/device/ThrowStatus.h"

namespace kxzel {

ConfigurationChangeWatcher::ConfigurationChangeWatcher(
    kxjsonconfig::SynchronizedConfigurationInterface& configuration)
    : listeners_(std::make_unique<ListenerSet>()), configuration_(configuration) {
  nKXAPALS100::tStatus status;
  thread_.start(this, 0, kxjsonconfig::kConfigurationThreadName, status);
  if (status.isFatal()) {
    // A failed start leaves the listener set null before the throw, the same state stop() leaves
    // behind.
    listeners_.reset();
    throwIfFatal(status);
  }
}

ConfigurationChangeWatcher::~ConfigurationChangeWatcher() { stop(); }

void ConfigurationChangeWatcher::addListener(IChangeNotificationHandler* handler) {
  listeners_->add(handler);
}

void ConfigurationChangeWatcher::removeListener(IChangeNotificationHandler* handler) {
  if (listeners_ != nullptr) listeners_->remove(handler);
}

void ConfigurationChangeWatcher::stop() noexcept {
  // Set before the wait is woken, so run() leaves its loop instead of waiting again.
  stopping_.store(true);
  // A second call, or a call after a failed start, returns here.
  if (listeners_ == nullptr) return;
  try {
    // Wakes a pending waitForChanges so that the join can finish. Errors are swallowed because
    // stop() is noexcept.
    configuration_.stop();
  } catch (...) {
  }
  thread_.join();
  listeners_.reset();
}

void ConfigurationChangeWatcher::run() {
  while (!stopping_.load()) {
    // An error of a reload or of a handler must not end the host process: it is traced, and
    // the thread waits for the next change.
    try {
      kxjsonconfig::ChangeSet changes;
      // Handlers run only when the wait returns true, that is when it gathered a non-empty change
      // set.
      if (configuration_.waitForChanges(changes)) listeners_->notifyAll();
    } catch (...) {
      kxjsonconfig::DirectoryPoller::reportException();
      kxjsonconfig::pauseAfterError();
    }
  }
}

}  // namespace kxzel
