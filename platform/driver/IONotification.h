// Driver IO notifications: the driver sends asynchronous events as generic netlink
// messages to the port of a reader that an object registered with it. A registration
// carries the object's address as identifier; every message sent back carries it again.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/driver/DeviceInterfaceProxy.h"
#include "platform/error/ApalStatus.h"

namespace vrkhal {
namespace nKXAPAL000 {

// Request numbers of the registration ioctls (type 0xFF): register with a 16-byte block
// (write direction), unregister with the cookie as the argument value.
constexpr unsigned long kIONotificationRegister = 0x4010FF00ul;
constexpr unsigned long kIONotificationUnregister = 0xFF01ul;

// The block passed by address with kIONotificationRegister.
struct tIONotificationRegistration {
  uint64_t identifier;  // address of the registering tIONotification
  uint32_t port;        // netlink port of the reader that receives the messages
  uint32_t cookie;
};
static_assert(sizeof(tIONotificationRegistration) == 16, "registration block size");
static_assert(offsetof(tIONotificationRegistration, identifier) == 0, "identifier offset");
static_assert(offsetof(tIONotificationRegistration, port) == 8, "port offset");
static_assert(offsetof(tIONotificationRegistration, cookie) == 12, "cookie offset");

// One driver notification as read from the socket (host byte order). Everything after
// the netlink length and type up to the kind is not read.
struct tIONotificationMessage {
  uint32_t length;  // netlink message length
  uint16_t type;    // 1 to 4: netlink control messages
  uint8_t headerRest[10];
  uint8_t unused[6];
  uint16_t kind;  // 1 or 2
  uint64_t identifier;
  uint32_t payloadSize;  // at most 32
  uint8_t payload[32];
  uint8_t tail[4];  // the rest of the 72 bytes read
};
static_assert(sizeof(tIONotificationMessage) == 72, "notification buffer size");
static_assert(offsetof(tIONotificationMessage, type) == 4, "type offset");
static_assert(offsetof(tIONotificationMessage, kind) == 22, "kind offset");
static_assert(offsetof(tIONotificationMessage, identifier) == 24, "identifier offset");
static_assert(offsetof(tIONotificationMessage, payloadSize) == 32, "payload size offset");
static_assert(offsetof(tIONotificationMessage, payload) == 36, "payload offset");

constexpr uint32_t kIONotificationMaxPayload = 32;

// Kinds reported by `wait` and to the callback.
enum : int32_t {
  kIONotificationKindFirst = 0,   // a message of kind 1
  kIONotificationKindSecond = 1,  // a message of kind 2
  kIONotificationKindStopped = 2,
};

class tIONotificationReader;

// One registration of a notification object with the driver. Abstract: the owners derive
// their own objects, which the callback finds again by the identifier (their address).
class tIONotification {
 public:
  tIONotification() = default;
  tIONotification(const tIONotification&) = delete;
  tIONotification& operator=(const tIONotification&) = delete;
  // Does not unregister: the owner disables first, while the device pointer is still valid.
  virtual ~tIONotification() = 0;

  // Registers this object for the reader's port under `cookie`. Nothing when the status
  // already holds an error; a failing ioctl sets -52008. Again without `disable`: registers
  // again with the new values.
  virtual void enable(tIONotificationReader& reader, tDeviceInterfaceProxy& device, uint32_t cookie,
                      tStatus& status);
  // Unregisters the cookie when registered and the device file is still open; reports
  // nothing and always leaves the object unregistered.
  virtual void disable();

  bool isRegistered() const { return registered_; }
  // Readable from the callback on the reader's thread.
  uint32_t cookie() const { return cookie_.load(std::memory_order_acquire); }
  tDeviceInterfaceProxy* device() const { return device_.load(std::memory_order_acquire); }

 private:
  std::atomic<tDeviceInterfaceProxy*> device_{nullptr};  // not owned
  std::atomic<uint32_t> cookie_{0};
  bool registered_ = false;  // the owner's thread only
};

// A netlink socket and a wake pipe. One caller waits for the next notification; any thread
// can wake it with `stop`.
class tIONotificationReader {
 public:
  // Sizes the socket so that maxNotifications messages (plus one) can queue. On failure the
  // status holds the error and the descriptors not made stay -1.
  tIONotificationReader(uint64_t maxNotifications, tStatus& status);
  tIONotificationReader(const tIONotificationReader&) = delete;
  tIONotificationReader& operator=(const tIONotificationReader&) = delete;
  virtual ~tIONotificationReader();

  // Waits up to timeoutMs (-1: without end) for one notification or stop request and returns
  // the identifier (0 for a stop or a failure). kind: 0 or 1 for a message, 2 for a stop.
  // payload must hold 32 bytes. Nothing, and 0, when the status already holds an error.
  virtual uint64_t wait(int32_t* kind, void* payload, uint32_t* payloadSize, tStatus& status,
                        int32_t timeoutMs);
  // Wakes one present or future `wait`. Nothing when the status already holds an error.
  virtual void stop(tStatus& status);

  uint32_t port() const { return port_; }
  int32_t socketDescriptor() const { return socket_; }

 protected:
  // Why the last `wait` delivered neither a message nor a stop without taking anything from
  // the socket (poll or receive failure, or an error or hang-up condition only).
  enum class tWakeFault : uint8_t { none, error, hangUp };
  tWakeFault lastWakeFault() const { return lastFault_; }
  int32_t wakeDescriptor() const { return wakeRead_; }

 private:
  enum class tReceived : uint8_t { delivered, failed, nothing };
  // Reads queued messages, skipping malformed ones, until one is delivered or fails, or the
  // queue is empty. Never blocks, so that a stop is seen after a skipped message.
  tReceived receive(int32_t* kind, void* payload, uint32_t* payloadSize, tStatus& status,
                    uint64_t* identifier);

  int32_t socket_ = -1;
  uint32_t port_ = 0;
  int32_t wakeRead_ = -1;
  int32_t wakeWrite_ = -1;
  tWakeFault lastFault_ = tWakeFault::none;
};

using tIONotificationCallback = void (*)(int32_t kind, uint64_t identifier, const void* payload,
                                         uint32_t payloadSize, tStatus* status);

// A reader with its own thread ("kx7402hal"), which waits without end and hands every
// notification to the callback, on that thread, until the reader is destroyed.
class tThreadedIONotificationReader : public tIONotificationReader {
 public:
  tThreadedIONotificationReader(uint64_t maxNotifications, tIONotificationCallback callback, tStatus& status);
  // Stops, joins, then closes: the callback is not running once this returns.
  ~tThreadedIONotificationReader() override;

  bool isRunning() const { return running_.load(std::memory_order_acquire); }

  // The thread's body.
  void run();

 private:
  friend void* ioNotificationThreadEntry(void* reader);

  tIONotificationCallback callback_;
  // Thread start record.
  pthread_t thread_{};
  void* argument_ = nullptr;
  void (*entry_)(tThreadedIONotificationReader*) = nullptr;
  char* name_ = nullptr;
  std::atomic<bool> running_{false};
  std::atomic<bool> joinable_{false};
};

void* ioNotificationThreadEntry(void* reader);

}  // namespace nKXAPAL000
}  // namespace vrkhal
