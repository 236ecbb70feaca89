/*
 * Runs a thread that creates a notification dispatcher for the interface class name, signals
 * `startedEvent_`, then waits for notifications and calls `callback_->call()` on each change until
 * a stop is requested. `start` blocks until the thread's set-up is done and rethrows any set-up
 * error; the destructor stops the dispatcher and joins the thread. `ListenerList` notifies by a
 * snapshot of serial numbers, and `ListenerSet` counts repeated additions of one listener under
 * its own mutex.
 */
#include "fpga/discovery/DeviceNotificationObserver.h"

#include <time.h>

#include <algorithm>
#include <mutex>

#include "fpga/device/ThrowStatus.h"
#include "platform/error/Exception.h"

namespace kxzel {

namespace {

constexpr const char* kThreadName = "kxzel::DeviceNotificationObserver";

// Keeps the first error of a failed step; an exception counts as an error of its own.
template <class Step>
void recordInto(nKXAPALS100::tStatus& record, Step&& step) {
  try {
    step();
  } catch (const kxerr::ExceptionBase& error) {
    kxerr::convertToApalStatus(error.status, record);
    // A converted status that is not fatal is forced to a software fault, so every caught
    // exception leaves the record fatal.
    if (!record.isFatal()) record.code = nKXAPALS100::tStatus::kSoftwareFault;
  } catch (const std::bad_alloc&) {
    record.code = nKXAPALS100::tStatus::kMemoryFull;
  } catch (...) {
    record.code = nKXAPALS100::tStatus::kSoftwareFault;
  }
}

void pauseAfterFailedWait() {
  // Zero seconds and 10,000,000 ns, that is 10 ms.
  const timespec pause{0, 10 * 1000 * 1000};
  nanosleep(&pause, nullptr);
}

// Checks a status and hands it on, so the check can run inside a member initializer before the
// event is built.
nKXAPALS100::tStatus& throwing(nKXAPALS100::tStatus& status) {
  throwIfFatal(status);
  return status;
}

}  // namespace

DeviceNotificationObserver::DeviceNotificationObserver(const char* name)
    : name_(name != nullptr ? name : ""), startedEvent_(true, false, throwing(threadStatus_)) {
  throwIfFatal(threadStatus_);
}

DeviceNotificationObserver::~DeviceNotificationObserver() {
  // Stopping the dispatcher first lets a thread blocked in its wait return, so the join can
  // finish.
  requestStop();
  controller_.join();
}

void DeviceNotificationObserver::start(ICallbackVoid* callback) {
  // Set before the thread starts, so `run` always sees it.
  callback_ = callback;
  {
    nKXAPALS100::tStatus status;
    controller_.start(this, 0, kThreadName, status);
    throwIfFatal(status);
  }
  startedEvent_.wait();
  // `threadStatus_` is final here: the thread writes it before setting the event.
  if (threadStatus_.isFatal()) throwError(static_cast<int32_t>(threadStatus_.getCode()));
}

void DeviceNotificationObserver::requestStop() {
  stopRequested_.exchange(1);
  if (dispatcher_) dispatcher_->stop();
}

void DeviceNotificationObserver::run() {
  recordInto(threadStatus_, [&] {
    const char* const names[1] = {name_.c_str()};
    nKXAPALS100::tStatus status;
    auto dispatcher = std::make_unique<vrkhal::nKXAPAL000::tNotificationDispatcher>(names, 1, status);
    throwIfFatal(status);
    // Assigned only once construction succeeded, so `requestStop` never sees a half-built
    // dispatcher.
    dispatcher_ = std::move(dispatcher);
  });
  // Set on failure too, so `start` never waits forever.
  startedEvent_.set();
  if (threadStatus_.isFatal()) return;

  while (stopRequested_.load() == 0) {
    // Each pass keeps its own record, so that one failure does not follow every later wake-up.
    nKXAPALS100::tStatus pass;
    bool changed = false;
    recordInto(pass, [&] {
      nKXAPALS100::tStatus status;
      dispatcher_->waitForNotification(&changed, status);
      throwIfFatal(status);
    });
    const bool waitFailed = pass.isFatal();
    if (!waitFailed && changed && stopRequested_.load() == 0) recordInto(pass, [&] { callback_->call(); });
    // On success or on a stop request, go round again; the loop condition ends it on a stop.
    if (!pass.isFatal() || stopRequested_.load() != 0) continue;
    // A failed pass may have missed a change: look once more, after a pause when the wait
    // itself failed so that a broken watch does not re-enumerate without rest.
    if (waitFailed) pauseAfterFailedWait();
    if (stopRequested_.load() != 0) continue;
    nKXAPALS100::tStatus retry;
    // The retry's own failure is dropped; only the next pass's wait can bring another attempt.
    recordInto(retry, [&] { callback_->call(); });
  }
}

void ListenerList::notifyEach() {
  // Snapshot of the serials listed now; entries appended during the calls have larger serials and
  // are not in it.
  std::vector<uint64_t> turns;
  turns.reserve(entries_.size());
  for (const Entry& entry : entries_) turns.push_back(entry.serial);
  for (const uint64_t serial : turns) {
    // Serials grow along the list, whatever was erased in between.
    const auto found =
        std::lower_bound(entries_.begin(), entries_.end(), serial,
                         [](const Entry& entry, uint64_t wanted) { return entry.serial < wanted; });
    // A removed entry's serial is no longer found. Example: serials {0,1,2}, listener 0 removes 1;
    // the search for 1 lands on 2, the serials differ, and 1 is skipped.
    if (found != entries_.end() && found->serial == serial) found->listener->notify();
  }
}

ListenerSet::ListenerSet() {
  nKXAPALS100::tStatus status;
  mutex_.initialize(status, KXAPAL_COMPONENT);
  throwIfFatal(status);
}

void ListenerSet::add(IChangeNotificationHandler* listener) {
  std::lock_guard<kxapal::Mutex> lock(mutex_);
  for (auto& entry : list_.entries()) {
    if (entry.listener == listener) {
      // A repeated addition only raises the count, so the listener keeps its first position.
      ++entry.count;
      return;
    }
  }
  list_.append(listener);
}

void ListenerSet::remove(IChangeNotificationHandler* listener) {
  std::lock_guard<kxapal::Mutex> lock(mutex_);
  auto& entries = list_.entries();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->listener == listener) {
      // Erased only when the count reaches zero; an unknown listener is ignored.
      if (--it->count == 0) entries.erase(it);
      return;
    }
  }
}

void ListenerSet::notifyAll() {
  std::lock_guard<kxapal::Mutex> lock(mutex_);
  list_.notifyEach();
}

}  // namespace kxzel
