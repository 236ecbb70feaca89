// State of the simulated generic netlink: the simulated sockets (one end of a datagram
// socketpair each, the simulator holding the other), port assignment, the registration log
// of the driver's notification ioctls, and the injections.
//
// Every datagram the simulator sends starts with the sender's port (4 bytes); the recvmsg
// hook strips it and reports it as the netlink sender address.
#include "standins/driver/SimNetlink.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "standins/driver/SimNetlinkHooks.h"

#define KXSIM_API __attribute__((visibility("default")))

namespace kxsim {
namespace {

// Size of the lock-free flag table; socket creation refuses any descriptor at or above it with
// EMFILE.
constexpr int kMaxTrackedFd = 65536;
// Fallback ports count down from here when the process id is already taken by another bound
// socket.
constexpr uint32_t kFirstFallbackPort = 0xFFFFF000u;  // the kernel's autobind goes negative too
constexpr int kMaxReceiveBuffer = 212992;             // net.core.rmem_max
constexpr int kMinReceiveBuffer = 2304;
// Each datagram from the simulator's end starts with this many bytes of sender port, ahead of the
// netlink bytes.
constexpr size_t kSenderBytes = sizeof(uint32_t);
// A built notification is the 36-byte header plus at most 124 payload bytes.
constexpr size_t kMaxNotificationBytes = 160;
// recvmsg callers with more iovecs than this get EMSGSIZE, because the hook copies them into a
// fixed array after one extra slot for the sender prefix.
constexpr size_t kMaxIov = 16;

// One simulated socket, keyed by the product's descriptor. `order` sorts netlinkSockets by
// creation. `receiveBufferSets` keeps raw setsockopt values. `broken` is set once
// breakNetlinkSocket has replaced the descriptor; after that sends to it fail and recvmsg gives
// EAGAIN.
struct Socket {
  int peer = -1;  // the simulator's end
  uint64_t order = 0;
  bool bound = false;
  uint32_t port = 0;
  int receiveBuffer = kDefaultReceiveBuffer;
  std::vector<int> receiveBufferSets;
  bool broken = false;
};

struct Injection {
  int error;
  // Counts down by one per failed call; at zero the entry leaves the queue.
  int remaining;  // -1: until reset
};

// Every field is read and written only with `mutex` held.
struct NetState {
  std::mutex mutex;
  std::map<int, Socket> sockets;  // by the product's descriptor
  uint64_t nextOrder = 0;
  uint32_t nextFallbackPort = kFirstFallbackPort;
  // Appended once per register ioctl, duplicates included; unregister ioctls never remove entries
  // and only feed `unregistrations`.
  std::vector<NotificationRegistration> registrations;
  std::vector<uint32_t> unregistrations;
  std::map<NetlinkCall, std::deque<Injection>> injections;
  std::deque<Injection> registrationInjections;
  int defaultReceiveBuffer = kDefaultReceiveBuffer;
};

// Never destroyed: wrappers may run during exit, after static destructors.
NetState& net() {
  static NetState* const instance = new NetState;
  return *instance;
}

// Per-descriptor flags that tracked() reads without the mutex. The socket hook sets a flag with
// release order after inserting the map entry. The close hook clears it under the lock.
std::atomic<uint8_t> gNetlinkFd[kMaxTrackedFd];

bool tracked(int fd) {
  return fd >= 0 && fd < kMaxTrackedFd && gNetlinkFd[fd].load(std::memory_order_acquire) != 0;
}

// Pops one use of the first injection; the caller holds the lock.
bool takeInjection(std::deque<Injection>& queue, int* error) {
  if (queue.empty()) return false;
  *error = queue.front().error;
  if (queue.front().remaining != -1 && --queue.front().remaining <= 0) queue.pop_front();
  return true;
}

// The caller holds the lock. operator[] creates an empty queue for a call that was never injected.
// On success errno holds the injected error for the hook to return with -1.
bool injected(NetlinkCall call) {
  int error = 0;
  if (!takeInjection(net().injections[call], &error)) return false;
  errno = error;
  return true;
}

// Linear scan; unbound sockets never count, so their port 0 cannot clash.
bool portUsed(uint32_t port) {
  for (const auto& entry : net().sockets) {
    if (entry.second.bound && entry.second.port == port) return true;
  }
  return false;
}

// The pointer into the map stays valid only while the lock is held, because the close hook erases
// entries.
Socket* byPort(uint32_t port) {
  for (auto& entry : net().sockets) {
    if (entry.second.bound && entry.second.port == port) return &entry.second;
  }
  return nullptr;
}

// RTLD_NEXT finds the next definition after this library, so a hook can reach the libc function
// without calling itself.
template <typename T>
T realFunction(const char* name) {
  return reinterpret_cast<T>(dlsym(RTLD_NEXT, name));
}

// Writes one notification into `out` (kMaxNotificationBytes); returns its size.
size_t buildNotification(uint8_t* out, uint16_t kind, uint64_t identifier, const void* payload,
                         uint32_t payloadSize, Malformation malformation, uint32_t* senderPort) {
  memset(out, 0, kMaxNotificationBytes);
  uint16_t type = kNotificationFamily;
  *senderPort = 0;
  uint32_t sizeField = payloadSize;
  size_t payloadBytes = std::min<size_t>(payloadSize, kMaxNotificationBytes - 36);
  switch (malformation) {
    case Malformation::controlType1:
      type = 1;
      break;
    case Malformation::controlType2:
      type = 2;
      break;
    case Malformation::controlType3:
      type = 3;
      break;
    case Malformation::controlType4:
      type = 4;
      break;
    case Malformation::foreignSender:
      *senderPort = kForeignSenderPort;
      break;
    case Malformation::kind3:
      kind = 3;
      break;
    case Malformation::payloadSize33:
      sizeField = 33;
      // Bytes past the given payload take the 0xA0 + i pattern; for example, a 4-byte payload
      // sends 4 real bytes and then 0xA4 onward.
      payloadBytes = 33;
      break;
    default:
      break;
  }
  size_t total = 36 + payloadBytes;
  // Example: a 1-byte payload gives total 37, raised to 100. Bytes 37 to 99 stay zero from the
  // memset, and the length field says 100.
  if (malformation == Malformation::longerThan72) total = std::max<size_t>(100, total);
  for (size_t i = 0; i < payloadBytes; ++i) {
    out[36 + i] = payload != nullptr && i < payloadSize ? static_cast<const uint8_t*>(payload)[i]
                                                        : static_cast<uint8_t>(0xA0 + i);
  }
  uint32_t length = static_cast<uint32_t>(total);
  if (malformation == Malformation::lengthBelowHeader) length = 12;
  if (malformation == Malformation::lengthAboveReceived) length = static_cast<uint32_t>(total + 1);
  memcpy(out + 0, &length, 4);
  memcpy(out + 4, &type, 2);
  memcpy(out + 22, &kind, 2);
  memcpy(out + 24, &identifier, 8);
  memcpy(out + 32, &sizeField, 4);
  // The whole header is written first, so the 12 bytes kept still hold the real length and type
  // fields.
  if (malformation == Malformation::shortMessage) total = 12;
  return total;
}

// Sends one datagram from the simulator's end of the socket bound to `port`.
bool sendFrom(uint32_t port, const void* bytes, size_t size, uint32_t senderPort) {
  // Up to 160 bytes fit the stack array. Larger raw byte strings from sendNetlinkBytes go into the
  // heap vector.
  std::array<uint8_t, kSenderBytes + kMaxNotificationBytes> small;
  std::vector<uint8_t> large;
  uint8_t* datagram = small.data();
  if (size > kMaxNotificationBytes) {
    large.resize(kSenderBytes + size);
    datagram = large.data();
  }
  memcpy(datagram, &senderPort, kSenderBytes);
  if (size > 0) memcpy(datagram + kSenderBytes, bytes, size);
  // Under the lock, so that the simulator's end cannot be closed meanwhile.
  std::lock_guard<std::mutex> lock(net().mutex);
  Socket* socket = byPort(port);
  if (socket == nullptr || socket->broken) return false;
  // MSG_DONTWAIT turns a full receive queue into EAGAIN and false instead of blocking the test.
  // MSG_NOSIGNAL avoids SIGPIPE once the product's end is closed. A partial send also counts as
  // failure.
  const ssize_t sent = ::send(socket->peer, datagram, kSenderBytes + size, MSG_DONTWAIT | MSG_NOSIGNAL);
  return sent == static_cast<ssize_t>(kSenderBytes + size);
}

}  // namespace

// Returns the message without the sender prefix; a foreignSender port is dropped here.
KXSIM_API std::vector<uint8_t> notificationBytes(uint16_t kind, uint64_t identifier, const void* payload,
                                                 uint32_t payloadSize, Malformation malformation) {
  uint8_t buffer[kMaxNotificationBytes];
  uint32_t sender = 0;
  const size_t size =
      buildNotification(buffer, kind, identifier, payload, payloadSize, malformation, &sender);
  return std::vector<uint8_t>(buffer, buffer + size);
}

KXSIM_API bool sendNotification(uint32_t port, uint16_t kind, uint64_t identifier, const void* payload,
                                uint32_t payloadSize, Malformation malformation) {
  uint8_t buffer[kMaxNotificationBytes];
  uint32_t sender = 0;
  const size_t size =
      buildNotification(buffer, kind, identifier, payload, payloadSize, malformation, &sender);
  return sendFrom(port, buffer, size, sender);
}

KXSIM_API bool sendNetlinkBytes(uint32_t port, const void* bytes, size_t size, uint32_t senderPort) {
  return sendFrom(port, bytes, size, senderPort);
}

KXSIM_API bool breakNetlinkSocket(uint32_t port, SocketFault fault) {
  // A pipe end that polls as hang-up only (read end, writer gone) or as error only (write
  // end, reader gone) takes the socket's descriptor number.
  int ends[2];
  // Nothing is changed if the pipe cannot be made.
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  const int keep = fault == SocketFault::hangUp ? ends[0] : ends[1];
  ::close(fault == SocketFault::hangUp ? ends[1] : ends[0]);
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(net().mutex);
    for (auto& entry : net().sockets) {
      Socket& socket = entry.second;
      // Only the first bound, not yet broken socket with this port is touched, so breaking an
      // already broken port returns false.
      if (!socket.bound || socket.port != port || socket.broken) continue;
      // dup3 puts the pipe end on the product's descriptor number. The simulator's peer and the
      // map entry stay, so the socket still counts as bound and tracked until closed.
      found = ::dup3(keep, entry.first, O_CLOEXEC) != -1;
      if (found) {
        socket.broken = true;
        // A poll already waiting holds the old socket: wake it, so that it polls again.
        const uint32_t sender = 0;
        (void)::send(socket.peer, &sender, sizeof sender, MSG_DONTWAIT | MSG_NOSIGNAL);
      }
      break;
    }
  }
  ::close(keep);
  return found;
}

KXSIM_API void injectNetlinkErrno(NetlinkCall call, int error, int times) {
  std::lock_guard<std::mutex> lock(net().mutex);
  // Appended behind any pending injection for the same call, which must be used up first.
  net().injections[call].push_back({error, times});
}

KXSIM_API void injectRegistrationErrno(int error, int times) {
  std::lock_guard<std::mutex> lock(net().mutex);
  net().registrationInjections.push_back({error, times});
}

KXSIM_API void setDefaultReceiveBuffer(int bytes) {
  std::lock_guard<std::mutex> lock(net().mutex);
  // Only sockets made afterwards read this; existing sockets keep their receive buffer.
  net().defaultReceiveBuffer = bytes;
}

// Copies under the lock and sorts afterwards. The map is ordered by descriptor number, which need
// not follow creation order when numbers are reused.
KXSIM_API std::vector<NetlinkSocketInfo> netlinkSockets() {
  std::vector<std::pair<uint64_t, NetlinkSocketInfo>> ordered;
  {
    std::lock_guard<std::mutex> lock(net().mutex);
    for (const auto& entry : net().sockets) {
      NetlinkSocketInfo info;
      info.fd = entry.first;
      info.bound = entry.second.bound;
      info.port = entry.second.port;
      info.receiveBuffer = entry.second.receiveBuffer;
      info.receiveBufferSets = entry.second.receiveBufferSets;
      ordered.emplace_back(entry.second.order, std::move(info));
    }
  }
  std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<NetlinkSocketInfo> result;
  for (auto& entry : ordered) result.push_back(std::move(entry.second));
  return result;
}

// Takes a full sorted snapshot per call; only bound sockets can match.
KXSIM_API bool netlinkSocket(uint32_t port, NetlinkSocketInfo* out) {
  for (NetlinkSocketInfo& info : netlinkSockets()) {
    if (info.bound && info.port == port) {
      if (out != nullptr) *out = std::move(info);
      return true;
    }
  }
  return false;
}

KXSIM_API std::vector<NotificationRegistration> notificationRegistrations() {
  std::lock_guard<std::mutex> lock(net().mutex);
  return net().registrations;
}

KXSIM_API std::vector<uint32_t> notificationUnregistrations() {
  std::lock_guard<std::mutex> lock(net().mutex);
  return net().unregistrations;
}

// Sockets, their ports, the creation counter and the fallback port counter are kept, so ports
// handed out later still avoid the live ones.
KXSIM_API void resetNetlink() {
  std::lock_guard<std::mutex> lock(net().mutex);
  NetState& s = net();
  s.registrations.clear();
  s.unregistrations.clear();
  s.injections.clear();
  s.registrationInjections.clear();
  s.defaultReceiveBuffer = kDefaultReceiveBuffer;
}

}  // namespace kxsim

// ---- hooks of the libc wrappers ----

using namespace kxsim;

extern "C" int kxsim_isNetlinkFd(int fd) { return tracked(fd); }

// Only the socket type's base is checked, once the NONBLOCK and CLOEXEC bits are stripped. An
// injection fails the call before any descriptor exists. The lock is released while the socketpair
// is made.
extern "C" int kxsim_netlinkSocket(int type) {
  const int flags = type & (SOCK_NONBLOCK | SOCK_CLOEXEC);
  const int base = type & ~(SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (base != SOCK_RAW && base != SOCK_DGRAM) {
    errno = ESOCKTNOSUPPORT;
    return -1;
  }
  int defaultReceiveBuffer = kDefaultReceiveBuffer;
  {
    std::lock_guard<std::mutex> lock(net().mutex);
    if (injected(NetlinkCall::socket)) return -1;
    defaultReceiveBuffer = net().defaultReceiveBuffer;
  }
  int ends[2];
  // The product's end takes the flags it asked for; the simulator's end is always
  // close-on-exec.
  if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
  // The pair is created close-on-exec, so the flag is cleared again on the product's end when it
  // was not asked for.
  if ((flags & SOCK_CLOEXEC) == 0) ::fcntl(ends[0], F_SETFD, 0);
  if ((flags & SOCK_NONBLOCK) != 0) ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  if (ends[0] >= kMaxTrackedFd) {
    ::close(ends[0]);
    ::close(ends[1]);
    errno = EMFILE;
    return -1;
  }
  std::lock_guard<std::mutex> lock(net().mutex);
  Socket socket;
  socket.peer = ends[1];
  // Creation order, used to sort netlinkSockets.
  socket.order = net().nextOrder++;
  socket.receiveBuffer = defaultReceiveBuffer;
  net().sockets[ends[0]] = socket;
  // The release store pairs with the acquire load in tracked().
  gNetlinkFd[ends[0]].store(1, std::memory_order_release);
  return ends[0];
}

// Checks run in order: address, unknown descriptor (EBADF), injection. Binding a bound socket
// again with 0 or its own port succeeds and changes nothing; any other port gives EINVAL. Port 0
// means the process id, or the next fallback when that is taken. Example: the pid is held by
// another socket, so this one gets 0xFFFFF000, and the next such bind gets 0xFFFFEFFF.
extern "C" int kxsim_netlinkBind(int fd, const struct sockaddr* address, socklen_t length) {
  if (address == nullptr || length < sizeof(sockaddr_nl) ||
      reinterpret_cast<const sockaddr_nl*>(address)->nl_family != AF_NETLINK) {
    errno = EINVAL;
    return -1;
  }
  sockaddr_nl wanted;
  memcpy(&wanted, address, sizeof wanted);
  std::lock_guard<std::mutex> lock(net().mutex);
  auto found = net().sockets.find(fd);
  if (found == net().sockets.end()) {
    errno = EBADF;
    return -1;
  }
  if (injected(NetlinkCall::bind)) return -1;
  Socket& socket = found->second;
  if (socket.bound) {
    if (wanted.nl_pid == 0 || wanted.nl_pid == socket.port) return 0;
    errno = EINVAL;
    return -1;
  }
  uint32_t port = wanted.nl_pid;
  if (port == 0) {
    port = static_cast<uint32_t>(::getpid());
    while (portUsed(port)) port = net().nextFallbackPort--;
  } else if (portUsed(port)) {
    errno = EADDRINUSE;
    return -1;
  }
  socket.port = port;
  socket.bound = true;
  return 0;
}

// An unbound socket reports port 0. The address is cut to the caller's length, while *length is
// set to the full size as getsockname does.
extern "C" int kxsim_netlinkGetsockname(int fd, struct sockaddr* address, socklen_t* length) {
  if (address == nullptr || length == nullptr) {
    errno = EFAULT;
    return -1;
  }
  sockaddr_nl own{};
  {
    std::lock_guard<std::mutex> lock(net().mutex);
    auto found = net().sockets.find(fd);
    if (found == net().sockets.end()) {
      errno = EBADF;
      return -1;
    }
    if (injected(NetlinkCall::getsockname)) return -1;
    own.nl_family = AF_NETLINK;
    own.nl_pid = found->second.port;
  }
  memcpy(address, &own, std::min<size_t>(*length, sizeof own));
  *length = sizeof own;
  return 0;
}

// Returning 0 lets the real getsockopt run; returning 1 means handled, with *result as the call's
// result. Only SO_RCVBUF and SO_ERROR on a known descriptor are handled, and SO_ERROR only once
// the socket is broken, where it reads 0. Injection applies to SO_RCVBUF alone.
extern "C" int kxsim_netlinkGetsockopt(int fd, int level, int name, void* value, socklen_t* length,
                                       int* result) {
  if (level != SOL_SOCKET || (name != SO_RCVBUF && name != SO_ERROR)) return 0;
  std::lock_guard<std::mutex> lock(net().mutex);
  auto found = net().sockets.find(fd);
  if (found == net().sockets.end()) return 0;
  if (name == SO_ERROR && !found->second.broken) return 0;  // the real socket's error
  *result = -1;
  if (name == SO_RCVBUF && injected(NetlinkCall::getReceiveBuffer)) return 1;
  if (value == nullptr || length == nullptr || *length < sizeof(int)) {
    errno = EINVAL;
    return 1;
  }
  const int answer = name == SO_RCVBUF ? found->second.receiveBuffer : 0;
  memcpy(value, &answer, sizeof answer);
  *length = sizeof answer;
  *result = 0;
  return 1;
}

// The raw value is logged before clamping. Examples: 1000 → 2000; 100 → 200, raised to 2304;
// 300000 → capped at 212992 → 425984; a negative value → 0 → 2304.
extern "C" int kxsim_netlinkSetsockopt(int fd, int level, int name, const void* value, socklen_t length,
                                       int* result) {
  if (level != SOL_SOCKET || name != SO_RCVBUF) return 0;
  std::lock_guard<std::mutex> lock(net().mutex);
  auto found = net().sockets.find(fd);
  if (found == net().sockets.end()) return 0;
  *result = -1;
  if (injected(NetlinkCall::setReceiveBuffer)) return 1;
  if (value == nullptr || length < sizeof(int)) {
    errno = EINVAL;
    return 1;
  }
  int asked = 0;
  memcpy(&asked, value, sizeof asked);
  found->second.receiveBufferSets.push_back(asked);
  // As the kernel does: capped at rmem_max, doubled for bookkeeping, never below its minimum.
  const int64_t capped = std::min<int64_t>(std::max(asked, 0), kMaxReceiveBuffer);
  found->second.receiveBuffer = static_cast<int>(std::max<int64_t>(capped * 2, kMinReceiveBuffer));
  *result = 0;
  return 1;
}

// Injection and breakage are decided under the lock. The receive itself runs unlocked, so a
// blocking read never holds the mutex.
extern "C" ssize_t kxsim_netlinkRecvmsg(int fd, struct msghdr* message, int flags) {
  {
    std::lock_guard<std::mutex> lock(net().mutex);
    auto found = net().sockets.find(fd);
    if (found != net().sockets.end()) {
      if (injected(NetlinkCall::recvmsg)) return -1;
      if (found->second.broken) {
        errno = EAGAIN;
        return -1;
      }
    }
  }
  if (message == nullptr || (message->msg_iovlen > 0 && message->msg_iov == nullptr)) {
    errno = EFAULT;
    return -1;
  }
  if (message->msg_iovlen > kMaxIov) {
    errno = EMSGSIZE;
    return -1;
  }
  using recvmsg_t = ssize_t (*)(int, struct msghdr*, int);
  static const recvmsg_t realRecvmsg = realFunction<recvmsg_t>("recvmsg");

  uint32_t sender = 0;
  // The first slot takes the 4-byte sender prefix and the caller's buffers follow, so the caller
  // sees only netlink bytes. Example: a 40-byte notification arrives as 44 bytes, and 40 is
  // returned.
  iovec parts[1 + kMaxIov];
  parts[0].iov_base = &sender;
  parts[0].iov_len = sizeof sender;
  for (size_t i = 0; i < message->msg_iovlen; ++i) parts[1 + i] = message->msg_iov[i];
  msghdr inner{};
  inner.msg_iov = parts;
  inner.msg_iovlen = 1 + message->msg_iovlen;
  const ssize_t received = realRecvmsg(fd, &inner, flags);
  if (received == -1) return -1;
  // A datagram shorter than the prefix returns 0 bytes.
  const ssize_t data =
      received >= static_cast<ssize_t>(kSenderBytes) ? received - static_cast<ssize_t>(kSenderBytes) : 0;

  if (message->msg_name != nullptr) {
    sockaddr_nl from{};
    from.nl_family = AF_NETLINK;
    from.nl_pid = sender;
    // The sender address is cut to the caller's msg_namelen, which is then set to the full size.
    memcpy(message->msg_name, &from, std::min<size_t>(message->msg_namelen, sizeof from));
  }
  message->msg_namelen = sizeof(sockaddr_nl);
  message->msg_controllen = 0;
  // Passes MSG_TRUNC and similar flags from the inner receive, so a too-small caller buffer still
  // shows truncation.
  message->msg_flags = inner.msg_flags;
  return data;
}

// Untracked descriptors return at once. The entry is dropped and the flag cleared under the lock;
// the simulator's end is closed afterwards.
extern "C" void kxsim_netlinkNoteClose(int fd) {
  if (!tracked(fd)) return;
  int peer = -1;
  {
    std::lock_guard<std::mutex> lock(net().mutex);
    auto found = net().sockets.find(fd);
    if (found != net().sockets.end()) {
      peer = found->second.peer;
      net().sockets.erase(found);
    }
    gNetlinkFd[fd].store(0, std::memory_order_release);
  }
  if (peer >= 0) ::close(peer);
}

// Returning 1 means handled, with *result set; 0 passes the ioctl on. For a register request,
// injections come before argument checks. The 16-byte block holds the identifier at offset 0, the
// port at 8 and the cookie at 12. The descriptor is not checked against the simulated sockets.
extern "C" int kxsim_netlinkIoctl(int fd, unsigned long request, void* argument, int* result) {
  if (request == kNotificationRegisterRequest) {
    std::lock_guard<std::mutex> lock(net().mutex);
    int error = 0;
    *result = -1;
    if (takeInjection(net().registrationInjections, &error)) {
      errno = error;
      return 1;
    }
    if (argument == nullptr) {
      errno = EFAULT;
      return 1;
    }
    NotificationRegistration registration;
    registration.fd = fd;
    memcpy(&registration.identifier, static_cast<const uint8_t*>(argument) + 0, 8);
    memcpy(&registration.port, static_cast<const uint8_t*>(argument) + 8, 4);
    memcpy(&registration.cookie, static_cast<const uint8_t*>(argument) + 12, 4);
    net().registrations.push_back(registration);
    *result = 0;
    return 1;
  }
  if (request == kNotificationUnregisterRequest) {
    std::lock_guard<std::mutex> lock(net().mutex);
    // The argument's pointer value is the cookie, kept as its low 32 bits.
    net().unregistrations.push_back(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument)));
    *result = 0;
    return 1;
  }
  return 0;
}
