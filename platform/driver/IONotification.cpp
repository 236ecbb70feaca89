#include "platform/driver/IONotification.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/driver/ErrnoToCode.h"

namespace vrkhal {
namespace nKXAPAL000 {

namespace {

constexpr const char* kReaderThreadName = "kx7402hal";
constexpr const char* kReaderThreadComponent = "kx7402hal";
constexpr uint32_t kNetlinkHeaderSize = 16;
// Back-off after a wake-up that delivered nothing, so that a lasting socket fault costs
// one round per second at most instead of a busy loop.
constexpr int kFirstBackOffMs = 1;
constexpr int kLongestBackOffMs = 1000;

// The registration ioctls go to the device file itself, outside the transport's request
// block; the descriptor is only reachable through a derived class.
struct tDescriptorOf : tDeviceInterfaceProxy {
  static int32_t of(const tDeviceInterfaceProxy& device) { return (device.*&tDescriptorOf::descriptor)(); }
};

int64_t nowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void closeIfOpen(int32_t& fd) {
  if (fd != -1) ::close(fd);
  fd = -1;
}

}  // namespace

// ---- tIONotification ----

tIONotification::~tIONotification() = default;

void tIONotification::enable(tIONotificationReader& reader, tDeviceInterfaceProxy& device, uint32_t cookie,
                             tStatus& status) {
  if (status.isFatal()) return;
  // The reader's thread may receive the first message before this call returns; the
  // callback finds this object by its address and must see both fields. The sequentially
  // consistent store is the store fence before the registration request.
  device_.store(&device, std::memory_order_release);
  cookie_.store(cookie, std::memory_order_seq_cst);
  tIONotificationRegistration registration{};
  registration.identifier = reinterpret_cast<uintptr_t>(this);
  registration.port = reader.port();
  registration.cookie = cookie;
  if (::ioctl(tDescriptorOf::of(device), kIONotificationRegister, &registration) == -1) {
    setCodeAt(status, kxapalerr_osFault, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_osFault));
    return;
  }
  registered_ = true;
}

void tIONotification::disable() {
  tDeviceInterfaceProxy* device = device_.load(std::memory_order_acquire);
  if (registered_ && device != nullptr && device->isOpen()) {
    // The cookie travels as the argument value itself; the result changes nothing here.
    (void)::ioctl(tDescriptorOf::of(*device), kIONotificationUnregister,
                  static_cast<unsigned long>(cookie_.load(std::memory_order_acquire)));
  }
  registered_ = false;
}

// ---- tIONotificationReader ----

tIONotificationReader::tIONotificationReader(uint64_t maxNotifications, tStatus& status) {
  if (status.isFatal()) return;

  int ends[2];
  // Non-blocking, so that a stop never blocks on a pipe filled by stops nobody consumed.
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    const int error = errno;
    setCodeAt(status, errnoToCode(error), KXERR_SITE(KXAPAL_COMPONENT, errnoToCode(errno)));
    return;
  }
  wakeRead_ = ends[0];
  wakeWrite_ = ends[1];

  if (maxNotifications > 0xFFFFFFFFull) {
    setCodeAt(status, kxapalerr_invalidParameter, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_invalidParameter));
    return;
  }

  socket_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_GENERIC);
  if (socket_ == -1) {
    const int error = errno;
    setCodeAt(status, errnoToCode(error), KXERR_SITE(KXAPAL_COMPONENT, errnoToCode(errno)));
    return;
  }

  int32_t current = 0;
  socklen_t length = sizeof current;
  if (::getsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &current, &length) != 0) {
    const int error = errno;
    setCodeAt(status, errnoToCode(error), KXERR_SITE(KXAPAL_COMPONENT, errnoToCode(errno)));
    current = 0;
  }

  if (status.isNotFatal()) {
    const uint64_t needed = sizeof(tIONotificationMessage) * (maxNotifications + 1);
    if (current < 0 || static_cast<uint64_t>(current) < needed) {
      // The kernel caps the size anyway; never hand it a value that wraps negative.
      const int32_t asked = needed > INT_MAX ? INT_MAX : static_cast<int32_t>(needed);
      if (::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &asked, sizeof asked) != 0) {
        const int error = errno;
        setCodeAt(status, errnoToCode(error), KXERR_SITE(KXAPAL_COMPONENT, errnoToCode(errno)));
      }
    }
  }

  if (status.isNotFatal()) {
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_pid = 0;  // the kernel assigns the port
    address.nl_groups = 0;
    if (::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      const int error = errno;
      setCodeAt(status, errnoToCode(error), KXERR_SITE(KXAPAL_COMPONENT, errnoToCode(errno)));
    }
  }

  if (status.isFatal()) {
    closeIfOpen(socket_);
    return;
  }

  sockaddr_nl bound{};
  socklen_t boundLength = sizeof bound;
  if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0) {
    const int error = errno;
    setCodeAt(status, errnoToCode(error), KXERR_SITE(KXAPAL_COMPONENT, errnoToCode(errno)));
    port_ = 0xFFFFFFFFu;
    return;
  }
  port_ = bound.nl_pid;
}

tIONotificationReader::~tIONotificationReader() {
  closeIfOpen(wakeWrite_);
  closeIfOpen(wakeRead_);
  closeIfOpen(socket_);
}

uint64_t tIONotificationReader::wait(int32_t* kind, void* payload, uint32_t* payloadSize, tStatus& status,
                                     int32_t timeoutMs) {
  if (status.isFatal()) return 0;
  lastFault_ = tWakeFault::none;
  if (kind == nullptr || payload == nullptr || payloadSize == nullptr || socket_ == -1 || wakeRead_ == -1) {
    // A reader whose construction failed has nothing to wait on: without this, a wait
    // without end would never return.
    setCodeAt(status, kxapalerr_invalidParameter, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_invalidParameter));
    return 0;
  }

  const int64_t deadline = timeoutMs > 0 ? nowMs() + timeoutMs : 0;
  int32_t pollTimeout = timeoutMs < 0 ? -1 : timeoutMs;
  for (;;) {
    pollfd descriptors[2] = {{socket_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    const int ready = ::poll(descriptors, 2, pollTimeout);
    if (ready == -1) {
      if (errno == EINTR) continue;
      lastFault_ = tWakeFault::error;
      setCodeAt(status, kxapalerr_osFault, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_osFault));
      return 0;
    }
    if (ready == 0) {
      setCodeAt(status, kxapalerr_operationTimedOut,
                KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_operationTimedOut));
      return 0;
    }

    // Queued messages go before a pending stop.
    if ((descriptors[0].revents & POLLIN) != 0) {
      uint64_t identifier = 0;
      const tReceived received = receive(kind, payload, payloadSize, status, &identifier);
      if (received == tReceived::delivered) return identifier;
      if (received == tReceived::failed) return 0;
      // Everything queued was skipped: wait again for the time left, stop included.
      if (timeoutMs > 0) {
        const int64_t left = deadline - nowMs();
        pollTimeout = left > 0 ? static_cast<int32_t>(left) : 0;
      }
      continue;
    }

    if ((descriptors[1].revents & POLLIN) != 0) {
      char byte = 0;
      ssize_t count;
      do {
        count = ::read(wakeRead_, &byte, 1);
      } while (count == -1 && errno == EINTR);
      // Another waiter took the byte first: this stop was not ours.
      if (count == -1 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      *payloadSize = 0;
      *kind = kIONotificationKindStopped;
      return 0;
    }

    // Only an error or hang-up condition: no message and no stop. Take a pending socket
    // error so that it does not wake every later wait, and say that this wait failed, so
    // that no caller takes it for a notification.
    const short faults = static_cast<short>((descriptors[0].revents | descriptors[1].revents) &
                                            (POLLERR | POLLHUP | POLLNVAL));
    if ((descriptors[0].revents & POLLERR) != 0) {
      int32_t pending = 0;
      socklen_t length = sizeof pending;
      (void)::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &pending, &length);
    }
    lastFault_ = (faults & (POLLHUP | POLLNVAL)) != 0 ? tWakeFault::hangUp : tWakeFault::error;
    setCodeAt(status, errnoToCode(EIO), KXERR_SITE(KXAPAL_COMPONENT, errnoToCode(EIO)));
    return 0;
  }
}

tIONotificationReader::tReceived tIONotificationReader::receive(int32_t* kind, void* payload,
                                                                uint32_t* payloadSize, tStatus& status,
                                                                uint64_t* identifier) {
  for (;;) {
    // Zeroed, so that fields a short message did not carry read as 0, never as old bytes.
    tIONotificationMessage message;
    memset(&message, 0, sizeof message);
    sockaddr_nl sender{};
    iovec buffer{&message, sizeof message};
    msghdr header{};
    header.msg_name = &sender;
    header.msg_namelen = sizeof sender;
    header.msg_iov = &buffer;
    header.msg_iovlen = 1;
    const ssize_t received = ::recvmsg(socket_, &header, MSG_DONTWAIT);
    if (received == -1) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return tReceived::nothing;
      // Nothing was taken from the queue: a lasting failure must not turn into a busy loop.
      lastFault_ = tWakeFault::error;
      setCodeAt(status, errnoToCode(EIO), KXERR_SITE(KXAPAL_COMPONENT, errnoToCode(EIO)));
      return tReceived::failed;
    }

    // Not a driver notification: skipped.
    if (received < static_cast<ssize_t>(kNetlinkHeaderSize)) continue;
    if (message.length < kNetlinkHeaderSize || message.length > static_cast<size_t>(received)) continue;
    if (message.type >= 1 && message.type <= 4) continue;
    if (header.msg_namelen < sizeof sender || sender.nl_family != AF_NETLINK || sender.nl_pid != 0) continue;

    if (message.kind == 1) {
      *kind = kIONotificationKindFirst;
    } else if (message.kind == 2) {
      *kind = kIONotificationKindSecond;
    } else {
      setCodeAt(status, kxapalerr_featureUnsupported,
                KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_featureUnsupported));
      return tReceived::failed;
    }
    if (message.payloadSize > kIONotificationMaxPayload) {
      setCodeAt(status, errnoToCode(EIO), KXERR_SITE(KXAPAL_COMPONENT, errnoToCode(EIO)));
      return tReceived::failed;
    }
    // Copied from the datagram whatever its length field says; bytes it did not carry are
    // the buffer's zeroes.
    *payloadSize = message.payloadSize;
    if (message.payloadSize > 0) memcpy(payload, message.payload, message.payloadSize);
    *identifier = message.identifier;
    return tReceived::delivered;
  }
}

void tIONotificationReader::stop(tStatus& status) {
  if (status.isFatal()) return;
  const char byte = 'q';
  ssize_t written;
  do {
    written = wakeWrite_ != -1 ? ::write(wakeWrite_, &byte, 1) : -1;
  } while (written == -1 && errno == EINTR);
  if (written != 1) setCodeAt(status, errnoToCode(EIO), KXERR_SITE(KXAPAL_COMPONENT, errnoToCode(EIO)));
}

// ---- tThreadedIONotificationReader ----

namespace {
void runReader(tThreadedIONotificationReader* reader) { reader->run(); }
}  // namespace

void* ioNotificationThreadEntry(void* argument) {
  auto* reader = static_cast<tThreadedIONotificationReader*>(argument);
  if (reader->name_ != nullptr) {
    prctl(PR_SET_NAME, reader->name_, 0, 0, 0);
    free(reader->name_);
    reader->name_ = nullptr;
  }
  reader->entry_(reader);
  return nullptr;
}

tThreadedIONotificationReader::tThreadedIONotificationReader(uint64_t maxNotifications,
                                                             tIONotificationCallback callback,
                                                             tStatus& status)
    : tIONotificationReader(maxNotifications, status), callback_(callback) {
  if (status.isFatal()) return;

  argument_ = this;
  entry_ = &runReader;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    setCodeAt(status, kxapalerr_osFault, KXERR_SITE(kReaderThreadComponent, kxapalerr_osFault));
    return;
  }
  sched_param parameter{};
  parameter.sched_priority = 0;
  const bool scheduled = pthread_attr_setschedpolicy(&attributes, SCHED_OTHER) == 0 &&
                         pthread_attr_setschedparam(&attributes, &parameter) == 0 &&
                         pthread_attr_setinheritsched(&attributes, PTHREAD_EXPLICIT_SCHED) == 0;
  bool started = false;
  if (!scheduled) {
    setCodeAt(status, kxapalerr_osFault, KXERR_SITE(kReaderThreadComponent, kxapalerr_osFault));
  } else {
    name_ = strdup(kReaderThreadName);
    if (name_ == nullptr ||
        pthread_create(&thread_, &attributes, &ioNotificationThreadEntry, argument_) != 0) {
      setCodeAt(status, kxapalerr_osFault, KXERR_SITE(kReaderThreadComponent, kxapalerr_osFault));
      free(name_);
      name_ = nullptr;
    } else {
      started = true;
    }
  }
  pthread_attr_destroy(&attributes);
  if (started) {
    // A started thread is joined even when the status says otherwise; it ends at the
    // destructor's stop.
    joinable_.store(true, std::memory_order_release);
    running_.store(status.isNotFatal(), std::memory_order_release);
  }
}

tThreadedIONotificationReader::~tThreadedIONotificationReader() {
  tStatus status;
  stop(status);
  if (joinable_.load(std::memory_order_acquire)) {
    pthread_join(thread_, nullptr);
    running_.store(false, std::memory_order_release);
    thread_ = pthread_t{};
    joinable_.store(false, std::memory_order_release);
  }
}

void tThreadedIONotificationReader::run() {
  int backOffMs = 0;
  for (;;) {
    tStatus status;
    int32_t kind = 0;
    uint32_t payloadSize = 0;
    uint8_t payload[kIONotificationMaxPayload] = {};
    // Not through the virtual slot: the thread runs while a derived object is still being
    // built or torn down, when that slot is not the one of the finished object.
    const uint64_t identifier = tIONotificationReader::wait(&kind, payload, &payloadSize, status, -1);
    if (kind == kIONotificationKindStopped) return;
    const tWakeFault fault = lastWakeFault();
    if (callback_ != nullptr) callback_(kind, identifier, payload, payloadSize, &status);

    if (fault == tWakeFault::none) {
      backOffMs = 0;
      continue;
    }
    // The socket hung up: nothing can arrive any more.
    if (fault == tWakeFault::hangUp) return;
    backOffMs = backOffMs == 0 ? kFirstBackOffMs
                               : (backOffMs * 2 > kLongestBackOffMs ? kLongestBackOffMs : backOffMs * 2);
    // Sleep on the wake pipe alone, so that a stop ends the pause; the byte is left for
    // the next wait to consume.
    pollfd wake{wakeDescriptor(), POLLIN, 0};
    (void)::poll(&wake, 1, backOffMs);
  }
}

}  // namespace nKXAPAL000
}  // namespace vrkhal
