#include "module/mmhead/MmHeadSession.h"

#include <condition_variable>
#include <mutex>
#include <unordered_map>

#include "platform/base/ExitHook.h"
#include "platform/error/Exception.h"

namespace mmhead {

namespace {

// The notification objects of the live sessions, by identifier. A message is handed on
// only when its identifier names one of them: the driver's echo is never dereferenced
// blindly, and a closed session cannot be reached any more.
struct LiveNotifications {
  std::mutex mutex;
  std::condition_variable idle;  // a callback has returned
  std::unordered_map<uint64_t, mmheadNotification*> byIdentifier;
};

// Destroyed when the library is unloaded; by then every session must have been closed,
// which has joined its reader thread. A forked child leaves it: a close of its parent's may
// have been waiting on it, and destroying a condition with a waiter blocks for good.
LiveNotifications& live() {
  static kxhtl::ProcessOwned<LiveNotifications> table;
  return table.get();
}

}  // namespace

void invokeNotificationCallback(int32_t kind, uint64_t identifier, const void* payload, uint32_t payloadSize,
                                nKXAPALS100::tStatus* status) {
  // A failed wait arrives with identifier 0 and an error: nothing to pass on.
  if (identifier == 0 || payload == nullptr) return;
  if (status != nullptr && status->isFatal()) return;

  LiveNotifications& table = live();
  std::unique_lock<std::mutex> lock(table.mutex);
  const auto found = table.byIdentifier.find(identifier);
  if (found == table.byIdentifier.end()) return;
  mmheadNotification& notification = *found->second;
  const NotificationCallback callback = notification.callback_;
  void* const userData = notification.userData_;
  if (callback == nullptr) return;
  // Counted while it runs, so that closing the session waits for it to return.
  ++notification.inFlight_;
  lock.unlock();

  // The reader's payload buffer is zeroed before every wait; an empty payload gives 0.
  const uint8_t statusByte = payloadSize > 0 ? *static_cast<const uint8_t*>(payload) : 0;
  try {
    callback(userData, static_cast<uint32_t>(kind), statusByte);
  } catch (...) {
    // Nothing may unwind through the reader's thread.
  }

  lock.lock();
  if (--notification.inFlight_ == 0) table.idle.notify_all();
}

mmHeadSession::mmHeadSession(const char* devicePath) {
  {
    kxerr::ApalStatusThrower status;
    device_.open(devicePath, status);
  }
  // Last: a constructor that throws leaves nothing behind in the table.
  LiveNotifications& table = live();
  std::lock_guard<std::mutex> lock(table.mutex);
  table.byIdentifier.emplace(notificationIdentifier(), &notification_);
}

mmHeadSession::~mmHeadSession() {
  {
    // Withdrawn first, so that no further callback starts for this session on any thread;
    // then wait for one that is running.
    LiveNotifications& table = live();
    std::unique_lock<std::mutex> lock(table.mutex);
    table.byIdentifier.erase(notificationIdentifier());
    table.idle.wait(lock, [this] { return notification_.inFlight_ == 0; });
  }
  // Unregister while the device file is open, stop and join the thread, then close.
  if (notification_.isRegistered()) notification_.disable();
  reader_.reset();
  device_.close();
}

void mmHeadSession::setCallback(NotificationCallback callback, void* userData) {
  LiveNotifications& table = live();
  std::lock_guard<std::mutex> lock(table.mutex);
  notification_.callback_ = callback;
  notification_.userData_ = userData;
}

void mmHeadSession::registerNotificationCallback(NotificationCallback callback, void* userData) {
  if (reader_ == nullptr) {
    nKXAPALS100::tStatus status;
    // Kept even when it failed: it is never made twice.
    reader_ = std::make_unique<vrkhal::nKXAPAL000::tThreadedIONotificationReader>(
        kMmHeadQueuedNotifications, &invokeNotificationCallback, status);
    if (status.isFatal()) readerFailure_ = status;
  }
  if (readerFailure_.isFatal()) {
    // A reader that never started cannot deliver anything: registering with it would
    // report success while nobody listens.
    kxerr::ApalStatusThrower failure;
    static_cast<nKXAPALS100::tStatus&>(failure) = readerFailure_;
    return;
  }

  if (notification_.isRegistered()) notification_.disable();
  setCallback(callback, userData);
  nKXAPALS100::tStatus status;
  notification_.enable(*reader_, device_, kMmHeadNotificationCookie, status);
  if (status.isFatal()) {
    // Not registered: a stray message must not reach the caller either.
    setCallback(nullptr, nullptr);
    kxerr::ApalStatusThrower failure;
    static_cast<nKXAPALS100::tStatus&>(failure) = status;
  }
}

}  // namespace mmhead
