// The mm-wave head session: its own device file of the driver, and a notification reader
// whose thread hands the driver's mm-wave head events to the caller's callback.
#pragma once

#include <cstdint>
#include <memory>

#include "mmhead.h"
#include "platform/driver/DeviceInterfaceProxy.h"
#include "platform/driver/IONotification.h"

namespace mmhead {

using NotificationCallback = mmhead_NotificationCallback;

class mmHeadInterface {
 public:
  virtual ~mmHeadInterface() = default;
  virtual void registerNotificationCallback(NotificationCallback callback, void* userData) = 0;
};

// The cookie under which the driver knows the session's registration.
constexpr uint32_t kMmHeadNotificationCookie = 144;
// Messages that may queue while the callback runs.
constexpr uint64_t kMmHeadQueuedNotifications = 2;

// The registered object; the driver echoes its address with every message. Its callback
// and user data are written on the caller's thread and read on the reader's thread, so both
// are only touched under the lock of the process-wide table of live notification objects.
class mmheadNotification : public vrkhal::nKXAPAL000::tIONotification {
 public:
  mmheadNotification() = default;
  ~mmheadNotification() override = default;

 private:
  friend class mmHeadSession;
  friend void invokeNotificationCallback(int32_t, uint64_t, const void*, uint32_t, nKXAPALS100::tStatus*);

  void* userData_ = nullptr;
  NotificationCallback callback_ = nullptr;
  uint32_t inFlight_ = 0;  // callbacks running right now
};

class mmHeadSession : public mmHeadInterface {
 public:
  // Opens the device file; throws the transport's code when it cannot.
  explicit mmHeadSession(const char* devicePath);
  // Unregisters, stops and joins the reader, closes the device file; no callback of this
  // session runs once it returns. Must not run on the session's own callback.
  ~mmHeadSession() override;
  mmHeadSession(const mmHeadSession&) = delete;
  mmHeadSession& operator=(const mmHeadSession&) = delete;

  // Starts the reader on the first call; installs or replaces the callback and registers
  // again. Once the reader failed to start, every call fails with that failure.
  void registerNotificationCallback(NotificationCallback callback, void* userData) override;

  // What the driver echoes with every message for this session.
  uint64_t notificationIdentifier() const { return reinterpret_cast<uintptr_t>(&notification_); }

 private:
  void setCallback(NotificationCallback callback, void* userData);

  vrkhal::nKXAPAL000::tDeviceInterfaceProxy device_;
  std::unique_ptr<vrkhal::nKXAPAL000::tThreadedIONotificationReader> reader_;
  mmheadNotification notification_;
  nKXAPALS100::tStatus readerFailure_;  // the reader's start failure, kept for later calls
};

// The reader's callback, on its thread: hands a message to the callback of the live
// notification object the identifier names, when that object has one.
void invokeNotificationCallback(int32_t kind, uint64_t identifier, const void* payload, uint32_t payloadSize,
                                nKXAPALS100::tStatus* status);

}  // namespace mmhead
