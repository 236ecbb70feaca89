// Test API of the simulated generic netlink (part of the library kxsimdriver).
//
// A socket(AF_NETLINK, SOCK_RAW, NETLINK_GENERIC) made anywhere in the process becomes one end
// of an AF_UNIX datagram socketpair; the simulator keeps the other end and plays the kernel.
// poll and the receive queue are native; bind (port assignment), getsockname, SO_RCVBUF and
// the sender address of recvmsg are simulated. The driver's registration ioctls on a simulated
// device file are recorded, and a test sends driver notifications to a registered port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kxsim {

// The registration ioctls of the driver (register with a 16-byte block; unregister with the
// cookie as the argument value).
constexpr unsigned long kNotificationRegisterRequest = 0x4010FF00ul;
constexpr unsigned long kNotificationUnregisterRequest = 0xFF01ul;

// The netlink type of the driver's notifications (any value above the control types 1-4).
constexpr uint16_t kNotificationFamily = 0x20;
// What getsockopt(SO_RCVBUF) gives on a fresh simulated socket unless changed.
constexpr int kDefaultReceiveBuffer = 212992;
// The port of a "foreign" sender (anything but the kernel's 0).
constexpr uint32_t kForeignSenderPort = 4242;

struct NetlinkSocketInfo {
  int fd = -1;
  bool bound = false;
  uint32_t port = 0;                   // assigned at bind
  int receiveBuffer = 0;               // as getsockopt(SO_RCVBUF) reports it
  std::vector<int> receiveBufferSets;  // every value given to setsockopt(SO_RCVBUF)
};

// One registration ioctl (0x4010FF00) on a simulated device file.
struct NotificationRegistration {
  int fd = -1;
  uint64_t identifier = 0;
  uint32_t port = 0;
  uint32_t cookie = 0;
};

// Ways to spoil a notification, each one of the message checks of the receiving side.
enum class Malformation {
  none,
  shortMessage,         // 12 bytes: shorter than a netlink header
  lengthBelowHeader,    // length field 12
  lengthAboveReceived,  // length field one above the bytes sent
  controlType1,         // netlink type 1 to 4: control messages
  controlType2,
  controlType3,
  controlType4,
  foreignSender,  // sender port kForeignSenderPort instead of the kernel's 0
  kind3,          // kind field 3
  payloadSize33,  // payload size field 33, with 33 payload bytes sent
  longerThan72,   // 100 bytes, length field 100
};

// The bytes of one notification: netlink header {length, type, 0, 0, 0}, then at 22 the kind,
// at 24 the identifier, at 32 the payload size, at 36 the payload; length = 36 + payload.
std::vector<uint8_t> notificationBytes(uint16_t kind, uint64_t identifier, const void* payload,
                                       uint32_t payloadSize, Malformation malformation = Malformation::none);

// Sends one driver notification to the socket bound to `port`, arriving as from the kernel
// (sender port 0) unless the malformation says otherwise. False when no simulated socket has
// that port or its queue is full (the kernel would drop the message; inject the receive
// error explicitly with injectNetlinkErrno(NetlinkCall::recvmsg, ENOBUFS)).
bool sendNotification(uint32_t port, uint16_t kind, uint64_t identifier, const void* payload = nullptr,
                      uint32_t payloadSize = 0, Malformation malformation = Malformation::none);
// Any bytes, from any sender port.
bool sendNetlinkBytes(uint32_t port, const void* bytes, size_t size, uint32_t senderPort = 0);

// Leaves the socket bound to `port` broken for good: from now on poll shows only a hang-up
// (POLLHUP) or only an error (POLLERR) on it, without data, and recvmsg finds nothing
// (EAGAIN). A waiter blocked in poll is woken. False when no socket has that port.
enum class SocketFault { hangUp, error };
bool breakNetlinkSocket(uint32_t port, SocketFault fault);

// The simulated calls that an injection can make fail.
enum class NetlinkCall { socket, getReceiveBuffer, setReceiveBuffer, bind, getsockname, recvmsg };
// The next `times` calls (-1: until resetNetlink) fail with `error`.
void injectNetlinkErrno(NetlinkCall call, int error, int times = 1);
// The next `times` registration ioctls fail with `error`.
void injectRegistrationErrno(int error, int times = 1);
// SO_RCVBUF of sockets made from now on.
void setDefaultReceiveBuffer(int bytes);

std::vector<NetlinkSocketInfo> netlinkSockets();  // live simulated sockets, in creation order
bool netlinkSocket(uint32_t port, NetlinkSocketInfo* out);
std::vector<NotificationRegistration> notificationRegistrations();
std::vector<uint32_t> notificationUnregistrations();  // the cookies of 0xFF01, in order

// Forgets the logs and injections and restores the default receive buffer; live sockets stay.
void resetNetlink();

}  // namespace kxsim
