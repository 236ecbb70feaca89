// The notification object's registration and the reader's socket, wait and stop, driven
// from one thread over the simulated generic netlink.
#include "platform/driver/IONotification.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/driver/ErrnoToCode.h"
#include "standins/driver/SimDriver.h"
#include "standins/driver/SimNetlink.h"

namespace {

using nKXAPALS100::tStatus;
using vrkhal::nKXAPAL000::errnoToCode;
using vrkhal::nKXAPAL000::tDeviceInterfaceProxy;
using vrkhal::nKXAPAL000::tIONotification;
using vrkhal::nKXAPAL000::tIONotificationReader;

// Code the wait reports when a receive fails, when the socket wakes with only an error or hang-up,
// and when a payload size of 33 is rejected after the kind was already written.
constexpr int64_t kReceiveFailed = -52024;
// These three sentinels are values no wait produces itself, so a field that still holds one after
// a wait proves the wait never wrote it.
constexpr int32_t kKindUntouched = 77;
constexpr uint32_t kSizeUntouched = 99;
constexpr uint8_t kPayloadUntouched = 0xEE;

// The empty derivation gives a concrete object whose address `enable` sends to the driver as the
// identifier.
struct Notification : tIONotification {};

// Exposes the wake pipe for the close-on-exec and pipe-content checks.
struct Reader : tIONotificationReader {
  using tIONotificationReader::tIONotificationReader;
  using tIONotificationReader::wakeDescriptor;
};

// What one wait gave back; the out-values start as sentinels.
struct Waited {
  uint64_t identifier = 0;
  int32_t kind = kKindUntouched;
  uint32_t size = kSizeUntouched;
  // 32 bytes is the largest payload delivered here; a message that claims 33 is rejected.
  uint8_t payload[32];
  tStatus status;
  // Filling with `kPayloadUntouched` shows exactly which bytes a wait copied: in
  // `WaitDeliversKindIdentifierAndPayload`, a 5-byte payload leaves `payload[5]` at 0xEE.
  Waited() { memset(payload, kPayloadUntouched, sizeof payload); }
};

// Each call uses a fresh `Waited` with a fresh status, so an earlier failure never stops a later
// wait from running; the out-values are written straight into the returned struct.
Waited waitOn(tIONotificationReader& reader, int32_t timeoutMs) {
  Waited w;
  w.identifier = reader.wait(&w.kind, w.payload, &w.size, w.status, timeoutMs);
  return w;
}

// Checks the code and that the status names the notification source; the line is only required to
// be positive, so moving code in that file does not break the tests.
void expectSite(const tStatus& status, int64_t code) {
  EXPECT_EQ(status.code, code);
  EXPECT_STREQ(status.component, "internal_");
  EXPECT_STREQ(status.file, "IONotification.cpp");
  EXPECT_GT(status.line, 0u);
}

bool closeOnExec(int fd) { return (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

class IONotify : public ::testing::Test {
 protected:
  // A failed `interposerReached` aborts the test. `resetNetlink` clears sockets and injected
  // errors left by an earlier test, because later checks count every socket the simulator has
  // seen.
  void SetUp() override {
    ASSERT_TRUE(kxsim::interposerReached());
    kxsim::resetNetlink();
  }
  // Used by the `Registration` fixture to add the device that registrations go to.
  kxsim::SimDriver sim_;
};

// ---- construction ----

TEST_F(IONotify, ReaderBindsASimulatedSocketAndKeepsItsPort) {
  tStatus status;
  Reader reader(2, status);
  ASSERT_EQ(status.code, 0);
  const auto sockets = kxsim::netlinkSockets();
  ASSERT_EQ(sockets.size(), 1u);  // the product's socket reached the simulator
  EXPECT_EQ(sockets[0].fd, reader.socketDescriptor());
  EXPECT_TRUE(sockets[0].bound);
  EXPECT_EQ(sockets[0].port, reader.port());
  // A bound socket's port is never 0 here; the registrations send this port so the driver can
  // address the reader.
  EXPECT_NE(reader.port(), 0u);
  EXPECT_TRUE(closeOnExec(reader.socketDescriptor()));
  EXPECT_TRUE(closeOnExec(reader.wakeDescriptor()));
}

TEST_F(IONotify, ReceiveBufferIsRaisedOnlyWhenBelowTheNeed) {
  struct Case {
    int defaultSize;
    uint64_t maxNotifications;
    std::vector<int> sets;
  };
  // The need is 72 bytes per message times `maxNotifications + 1`: 0 gives 72 and 2 gives 216. A
  // default of 216 already meets 216, so nothing is set. 72 × 2^32 exceeds the int range, so
  // 0x7FFFFFFF is set.
  const Case cases[] = {
      {64, 0, {72}},   // one message of 72 bytes at least
      {64, 2, {216}},  // 72 x (2 + 1)
      {216, 2, {}},    // already enough
      {kxsim::kDefaultReceiveBuffer, 2, {}},
      {64, 0xFFFFFFFFull, {0x7FFFFFFF}},  // the need does not fit an int: capped, not wrapped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxNotifications);
    // Sets the size the first socket-option read returns, which decides whether the constructor
    // raises the buffer.
    kxsim::setDefaultReceiveBuffer(c.defaultSize);
    tStatus status;
    Reader reader(c.maxNotifications, status);
    ASSERT_EQ(status.code, 0);
    kxsim::NetlinkSocketInfo info;
    ASSERT_TRUE(kxsim::netlinkSocket(reader.port(), &info));
    // `receiveBufferSets` holds each value the reader set, in order; an empty list means the
    // buffer was left alone.
    EXPECT_EQ(info.receiveBufferSets, c.sets);
  }
}

TEST_F(IONotify, TooManyExpectedNotificationsMakeNoSocket) {
  tStatus status;
  // 0x100000000 is one above the largest 32-bit count. The constructor refuses it before opening a
  // socket, but after the wake pipe was made (`wakeDescriptor` is not -1).
  Reader reader(0x100000000ull, status);
  expectSite(status, -52005);
  EXPECT_EQ(reader.socketDescriptor(), -1);
  EXPECT_TRUE(kxsim::netlinkSockets().empty());
  EXPECT_NE(reader.wakeDescriptor(), -1);
}

TEST_F(IONotify, ConstructionFailuresGiveTheErrnoCodeAndCloseTheSocket) {
  struct Case {
    kxsim::NetlinkCall call;
    int error;
    bool socketKept;
  };
  // Each case fails one construction step. Only `getsockname` fails after the socket is bound, so
  // that socket is kept and the port reads 0xFFFFFFFF; earlier failures close it.
  const Case cases[] = {
      {kxsim::NetlinkCall::socket, EACCES, false},
      {kxsim::NetlinkCall::getReceiveBuffer, ENOPROTOOPT, false},
      {kxsim::NetlinkCall::setReceiveBuffer, ENOMEM, false},
      {kxsim::NetlinkCall::bind, EADDRINUSE, false},
      {kxsim::NetlinkCall::getsockname, EBADF, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.call));
    // Each iteration's reader is destroyed at the end of the loop; resetting also drops the
    // injection from the previous case.
    kxsim::resetNetlink();
    kxsim::setDefaultReceiveBuffer(64);  // so that the raise happens
    kxsim::injectNetlinkErrno(c.call, c.error);
    tStatus status;
    Reader reader(2, status);
    expectSite(status, errnoToCode(c.error));
    EXPECT_EQ(reader.socketDescriptor() != -1, c.socketKept);
    EXPECT_EQ(kxsim::netlinkSockets().size(), c.socketKept ? 1u : 0u);
    if (c.socketKept) {
      EXPECT_EQ(reader.port(), 0xFFFFFFFFu);
    } else {
      // Nothing to wait on: the wait fails at once instead of never returning.
      EXPECT_EQ(waitOn(reader, -1).status.code, -52005);
    }
  }
}

TEST_F(IONotify, ConstructionWithAnErrorAlreadyPresentMakesNothing) {
  tStatus status;
  // A status that already holds an error makes the constructor do nothing, not even create the
  // wake pipe.
  status.code = -1;
  Reader reader(2, status);
  EXPECT_EQ(status.code, -1);
  EXPECT_EQ(reader.socketDescriptor(), -1);
  EXPECT_EQ(reader.wakeDescriptor(), -1);
  EXPECT_TRUE(kxsim::netlinkSockets().empty());
}

// ---- wait ----

TEST_F(IONotify, WaitDeliversKindIdentifierAndPayload) {
  tStatus status;
  Reader reader(2, status);
  ASSERT_EQ(status.code, 0);
  uint8_t full[32];
  // Values 1 to 32 are nonzero and differ from the 0xEE sentinel, so both copied and uncopied
  // bytes are visible.
  for (int i = 0; i < 32; ++i) full[i] = static_cast<uint8_t>(i + 1);

  // The second argument of `sendNotification` is a message type: type 1 arrives as kind 0 and type
  // 2 as kind 1.
  ASSERT_TRUE(kxsim::sendNotification(reader.port(), 1, 0x1122334455667788ull, full, 32));
  Waited w = waitOn(reader, 1000);
  EXPECT_EQ(w.status.code, 0);
  EXPECT_EQ(w.identifier, 0x1122334455667788ull);
  EXPECT_EQ(w.kind, 0);
  EXPECT_EQ(w.size, 32u);
  EXPECT_EQ(memcmp(w.payload, full, 32), 0);

  ASSERT_TRUE(kxsim::sendNotification(reader.port(), 2, 42, full, 5));
  w = waitOn(reader, 1000);
  EXPECT_EQ(w.status.code, 0);
  EXPECT_EQ(w.identifier, 42u);
  EXPECT_EQ(w.kind, 1);
  EXPECT_EQ(w.size, 5u);
  EXPECT_EQ(memcmp(w.payload, full, 5), 0);
  EXPECT_EQ(w.payload[5], kPayloadUntouched);  // only the payload's bytes are copied

  // Without a payload the size comes back 0 and no payload byte is written.
  ASSERT_TRUE(kxsim::sendNotification(reader.port(), 1, 43));
  w = waitOn(reader, 1000);
  EXPECT_EQ(w.status.code, 0);
  EXPECT_EQ(w.size, 0u);
  EXPECT_EQ(w.payload[0], kPayloadUntouched);
}

TEST_F(IONotify, WaitTimesOutAndDoesNothingAfterAnError) {
  tStatus status;
  // Zero expected notifications still gives a working reader, sized for one 72-byte message.
  Reader reader(0, status);
  ASSERT_EQ(status.code, 0);
  // With an empty queue and timeout 0, the wait returns at once with -52007 and leaves the kind
  // untouched.
  Waited w = waitOn(reader, 0);
  expectSite(w.status, -52007);
  EXPECT_EQ(w.identifier, 0u);
  EXPECT_EQ(w.kind, kKindUntouched);

  ASSERT_TRUE(kxsim::sendNotification(reader.port(), 1, 7));
  tStatus failed;
  failed.code = -3;
  int32_t kind = kKindUntouched;
  uint32_t size = kSizeUntouched;
  uint8_t payload[32];
  // A wait that starts with an error in its status returns 0 and reads nothing from the socket.
  EXPECT_EQ(reader.wait(&kind, payload, &size, failed, 1000), 0u);
  EXPECT_EQ(kind, kKindUntouched);
  EXPECT_EQ(waitOn(reader, 1000).identifier, 7u);  // the message was left queued
}

TEST_F(IONotify, MalformedMessagesAreSkippedOrRejected) {
  using M = kxsim::Malformation;
  struct Case {
    M malformation;
    int64_t code;  // 0: skipped without a trace
    int32_t kind;
    uint32_t size;
  };
  // The skipped kinds make the wait move on to the good message queued behind them. The two
  // rejected kinds end the wait with an error instead.
  const Case cases[] = {
      {M::shortMessage, 0, 0, 0},
      {M::lengthBelowHeader, 0, 0, 0},
      {M::lengthAboveReceived, 0, 0, 0},
      {M::controlType1, 0, 0, 0},
      {M::controlType2, 0, 0, 0},
      {M::controlType3, 0, 0, 0},
      {M::controlType4, 0, 0, 0},
      {M::foreignSender, 0, 0, 0},
      {M::longerThan72, 0, 0, 0},
      // Rejected: the kind stays as it was; the payload size is not written.
      {M::kind3, -52002, kKindUntouched, kSizeUntouched},
      // Rejected after the kind was written.
      {M::payloadSize33, kReceiveFailed, 0, kSizeUntouched},
  };
  tStatus status;
  Reader reader(4, status);
  ASSERT_EQ(status.code, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.malformation));
    ASSERT_TRUE(kxsim::sendNotification(reader.port(), 1, 0xBAD, nullptr, 4, c.malformation));
    // The good message, type 2 (kind 1), queued behind the malformed one.
    ASSERT_TRUE(kxsim::sendNotification(reader.port(), 2, 0x600D));
    Waited w = waitOn(reader, 1000);
    if (c.code == 0) {
      EXPECT_EQ(w.status.code, 0);
      EXPECT_EQ(w.identifier, 0x600Du);
      EXPECT_EQ(w.kind, 1);
      continue;
    }
    expectSite(w.status, c.code);
    EXPECT_EQ(w.identifier, 0u);
    EXPECT_EQ(w.kind, c.kind);
    EXPECT_EQ(w.size, c.size);
    EXPECT_EQ(w.payload[0], kPayloadUntouched);
    // The good message behind it is still delivered.
    w = waitOn(reader, 1000);
    EXPECT_EQ(w.status.code, 0);
    EXPECT_EQ(w.identifier, 0x600Du);
  }
}

// A skipped message must not restart the wait: 20 ms with only a foreign message still ends in
// -52007. A skip followed by a stop must still deliver the stop.
TEST_F(IONotify, SkippedMessagesNeitherOutlastTheTimeoutNorBlockAStop) {
  tStatus status;
  Reader reader(2, status);
  ASSERT_EQ(status.code, 0);
  ASSERT_TRUE(kxsim::sendNotification(reader.port(), 1, 1, nullptr, 0, kxsim::Malformation::foreignSender));
  Waited w = waitOn(reader, 20);
  EXPECT_EQ(w.status.code, -52007);

  ASSERT_TRUE(kxsim::sendNotification(reader.port(), 1, 1, nullptr, 0, kxsim::Malformation::controlType3));
  tStatus stopStatus;
  reader.stop(stopStatus);
  w = waitOn(reader, -1);  // a receive that blocked after the skip would never return
  EXPECT_EQ(w.status.code, 0);
  // A consumed stop returns status 0, identifier 0 and kind 2.
  EXPECT_EQ(w.kind, 2);
}

TEST_F(IONotify, PayloadIsTakenFromTheDatagramWhateverTheLengthFieldSays) {
  // The payload comes from the bytes that arrived, zero beyond them; a length field that
  // covers only the fixed part (or only the netlink header) refuses nothing.
  struct Case {
    uint32_t lengthField;
    uint32_t payloadSize;
    size_t bytesSent;
    uint32_t payloadBytesCarried;  // the rest of payloadSize reads as 0
  };
  // The fixed part ends at byte 36, the payload size sits at 32, and 16 covers only the netlink
  // header. In the second case, 40 − 36 gives 4 carried bytes, bytes 4 to 7 read 0, and bytes 8 to
  // 31 stay 0xEE.
  const Case cases[] = {
      {36, 8, 44, 8},    // payload sent, length field ends at its start
      {36, 8, 40, 4},    // datagram cut inside the payload
      {16, 8, 36, 0},    // no payload bytes at all
      {36, 32, 68, 32},  // the largest payload, all of it sent
  };
  tStatus status;
  Reader reader(2, status);
  ASSERT_EQ(status.code, 0);
  uint8_t sent[32];
  for (int i = 0; i < 32; ++i) sent[i] = static_cast<uint8_t>(0x81 + i);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lengthField << "/" << c.payloadSize << "/" << c.bytesSent);
    // Builds a complete 68-byte datagram (36 + 32). The resize cuts it, and the two `memcpy` calls
    // overwrite the length field at offset 0 and the payload size at offset 32.
    std::vector<uint8_t> bytes = kxsim::notificationBytes(2, 0x5EED, sent, 32);
    bytes.resize(c.bytesSent);
    memcpy(bytes.data(), &c.lengthField, 4);
    memcpy(bytes.data() + 32, &c.payloadSize, 4);
    ASSERT_TRUE(kxsim::sendNetlinkBytes(reader.port(), bytes.data(), bytes.size()));
    Waited w = waitOn(reader, 1000);
    EXPECT_EQ(w.status.code, 0);
    EXPECT_EQ(w.identifier, 0x5EEDu);
    EXPECT_EQ(w.kind, 1);
    EXPECT_EQ(w.size, c.payloadSize);
    for (uint32_t i = 0; i < 32; ++i) {
      // Bytes below `payloadBytesCarried` are the sent ones, bytes up to `payloadSize` are
      // zero-filled, and bytes beyond it are never written.
      const uint8_t expected =
          i < c.payloadBytesCarried ? sent[i] : (i < c.payloadSize ? 0 : kPayloadUntouched);
      ASSERT_EQ(w.payload[i], expected) << i;
    }
  }
}

TEST_F(IONotify, ReceiveErrorIsReportedAndTheQueueSurvives) {
  tStatus status;
  Reader reader(2, status);
  ASSERT_EQ(status.code, 0);
  // The injection fails one receive only; the next wait gets the queued message. A failed receive
  // reports `kReceiveFailed`, not the mapped errno.
  kxsim::injectNetlinkErrno(kxsim::NetlinkCall::recvmsg, ENOBUFS);
  ASSERT_TRUE(kxsim::sendNotification(reader.port(), 1, 9));
  Waited w = waitOn(reader, 1000);
  expectSite(w.status, kReceiveFailed);
  EXPECT_EQ(w.identifier, 0u);
  EXPECT_EQ(w.kind, kKindUntouched);
  EXPECT_EQ(waitOn(reader, 1000).identifier, 9u);
}

TEST_F(IONotify, ErrorOrHangUpOnlyWakeUpFailsTheWaitWithoutOutValues) {
  // Both faults make the socket readable with nothing to receive; each loop iteration uses a new
  // reader.
  for (kxsim::SocketFault fault : {kxsim::SocketFault::error, kxsim::SocketFault::hangUp}) {
    SCOPED_TRACE(static_cast<int>(fault));
    tStatus status;
    Reader reader(2, status);
    ASSERT_EQ(status.code, 0);
    ASSERT_TRUE(kxsim::breakNetlinkSocket(reader.port(), fault));
    Waited w = waitOn(reader, 5000);
    expectSite(w.status, kReceiveFailed);  // never a success with identifier 0
    EXPECT_EQ(w.identifier, 0u);
    EXPECT_EQ(w.kind, kKindUntouched);
    EXPECT_EQ(w.size, kSizeUntouched);
    // A stop still gets through.
    tStatus stopStatus;
    reader.stop(stopStatus);
    // Kind 2 marks the stop.
    EXPECT_EQ(waitOn(reader, 5000).kind, 2);
  }
}

// ---- stop ----

TEST_F(IONotify, EachStopIsConsumedByOneWaitAfterQueuedMessages) {
  tStatus status;
  Reader reader(2, status);
  ASSERT_EQ(status.code, 0);
  ASSERT_TRUE(kxsim::sendNotification(reader.port(), 1, 11));
  tStatus stopStatus;
  // Each stop writes one byte to the wake pipe, so two stops leave 2 bytes pending.
  reader.stop(stopStatus);
  reader.stop(stopStatus);
  ASSERT_EQ(stopStatus.code, 0);
  int pending = 0;
  ASSERT_EQ(ioctl(reader.wakeDescriptor(), FIONREAD, &pending), 0);
  EXPECT_EQ(pending, 2);

  // The socket is served before the pipe, so the message queued before the stops comes out first.
  EXPECT_EQ(waitOn(reader, 1000).identifier, 11u);  // the message before the stops
  // Each wait consumes one stop byte, so two stops give exactly two stop results.
  for (int i = 0; i < 2; ++i) {
    Waited w = waitOn(reader, 1000);
    EXPECT_EQ(w.status.code, 0);
    EXPECT_EQ(w.identifier, 0u);
    EXPECT_EQ(w.kind, 2);
    EXPECT_EQ(w.size, 0u);
  }
  // Both bytes are consumed, so the next wait times out.
  EXPECT_EQ(waitOn(reader, 0).status.code, -52007);

  tStatus failed;
  failed.code = -9;
  reader.stop(failed);
  EXPECT_EQ(waitOn(reader, 0).status.code, -52007);  // a failed status writes nothing
}

// ---- registration ----

class Registration : public IONotify {
 protected:
  // Adds a simulated interface and opens it. Every registration test sends to this open device.
  void SetUp() override {
    IONotify::SetUp();
    const std::string path = sim_.addSimulatedInterface("PXI1Slot4", "varn_kx7402k", "0");
    tStatus status;
    device_.open(path.c_str(), status);
    ASSERT_EQ(status.code, 0);
  }
  tDeviceInterfaceProxy device_;
};

TEST_F(Registration, EnableSendsAddressPortAndCookieAndDisableTheCookie) {
  tStatus status;
  Reader reader(2, status);
  ASSERT_EQ(status.code, 0);
  Notification notification;
  // A newly made object is not registered until `enable` succeeds.
  EXPECT_FALSE(notification.isRegistered());

  // `enable` sends the object's address as the identifier, the reader's port, and the cookie.
  notification.enable(reader, device_, 0xC0C1, status);
  ASSERT_EQ(status.code, 0);
  EXPECT_TRUE(notification.isRegistered());
  EXPECT_EQ(notification.device(), &device_);
  notification.enable(reader, device_, 0xC0C2, status);  // again, with the new cookie
  ASSERT_EQ(status.code, 0);

  const auto registrations = kxsim::notificationRegistrations();
  ASSERT_EQ(registrations.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    // The identifier is the `Notification`'s address as an integer, which lets a received
    // identifier be turned back into the object.
    EXPECT_EQ(registrations[i].identifier, reinterpret_cast<uintptr_t>(&notification));
    EXPECT_EQ(registrations[i].port, reader.port());
  }
  EXPECT_EQ(registrations[0].cookie, 0xC0C1u);
  EXPECT_EQ(registrations[1].cookie, 0xC0C2u);

  // `disable` sends only the latest cookie, 0xC0C2, and clears the registered state, so the second
  // call sends nothing.
  notification.disable();
  EXPECT_FALSE(notification.isRegistered());
  notification.disable();  // no longer registered: nothing more
  EXPECT_EQ(kxsim::notificationUnregistrations(), std::vector<uint32_t>{0xC0C2u});

  // The driver's message carries the identifier back to the object.
  ASSERT_TRUE(kxsim::sendNotification(registrations[1].port, 2, registrations[1].identifier));
  // The identifier from the driver's message turns back into this object's address.
  EXPECT_EQ(reinterpret_cast<Notification*>(waitOn(reader, 1000).identifier), &notification);
}

TEST_F(Registration, FailuresAndClosedDevicesRegisterNothing) {
  tStatus status;
  Reader reader(2, status);
  ASSERT_EQ(status.code, 0);

  Notification never;
  never.disable();  // never enabled: nothing sent

  Notification refused;
  // The injected errno makes `enable` fail with -52008 and leaves the object unregistered.
  kxsim::injectRegistrationErrno(EINVAL);
  refused.enable(reader, device_, 5, status);
  expectSite(status, -52008);
  EXPECT_FALSE(refused.isRegistered());

  refused.enable(reader, device_, 6, status);  // the status already holds the error
  // Neither the refused call nor the call made with an error already in the status records a
  // registration.
  EXPECT_TRUE(kxsim::notificationRegistrations().empty());

  tStatus fresh;
  Notification orphan;
  orphan.enable(reader, device_, 7, fresh);
  ASSERT_TRUE(orphan.isRegistered());
  // With the device closed, `disable` still clears the registered state but sends no
  // unregistration.
  device_.close();
  orphan.disable();
  EXPECT_FALSE(orphan.isRegistered());
  EXPECT_TRUE(kxsim::notificationUnregistrations().empty());
}

}  // namespace
