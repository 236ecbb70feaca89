// The notification reader's receive path over arbitrary datagrams. Input: the sender's
// netlink port (4 bytes, host order), then the datagram exactly as the socket delivers it,
// any length. The datagram is copied into a heap block of exactly its size and sent through
// the simulated generic netlink to one reader, which the product's own `wait` then reads.
//
// Besides the sanitizers, every outcome is checked against the message rules: a skipped
// datagram leaves nothing behind but the timeout, a refused one gives its code with the
// out-values it may touch, a delivered one carries only bytes the datagram held (zero where
// it held none) and writes nothing past the payload size.
#include <errno.h>
#include <poll.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/driver/IONotification.h"
#include "standins/driver/SimNetlink.h"

namespace {

using nKXAPALS100::tStatus;
using vrkhal::nKXAPAL000::tIONotificationReader;

constexpr int32_t kKindUntouched = 77;
constexpr uint32_t kSizeUntouched = 99;
constexpr uint8_t kPayloadUntouched = 0xEE;
constexpr size_t kReadSize = 72;  // what one receive takes of a datagram

tIONotificationReader& reader() {
  static tIONotificationReader* const instance = [] {
    tStatus status;
    auto* r = new tIONotificationReader(4, status);
    // A real netlink socket would take none of the datagrams: fail loudly, not quietly.
    if (status.code != 0 || !kxsim::netlinkSocket(r->port(), nullptr)) abort();
    return r;
  }();
  return *instance;
}

// A field of the datagram as the reader sees it: bytes it did not carry read as 0.
template <typename T>
T field(const uint8_t* datagram, size_t size, size_t offset) {
  uint8_t bytes[sizeof(T)] = {};
  for (size_t i = 0; i < sizeof(T); ++i) {
    if (offset + i < size) bytes[i] = datagram[offset + i];
  }
  T value;
  memcpy(&value, bytes, sizeof value);
  return value;
}

void check(bool condition) {
  if (!condition) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof(uint32_t)) return -1;
  uint32_t sender = 0;
  memcpy(&sender, data, sizeof sender);
  const size_t length = size - sizeof sender;
  uint8_t* datagram = static_cast<uint8_t*>(malloc(length == 0 ? 1 : length));
  if (datagram == nullptr) return 0;
  if (length != 0) memcpy(datagram, data + sizeof sender, length);

  tIONotificationReader& r = reader();
  // Larger than the socket queue takes: not a datagram the reader can ever see.
  if (!kxsim::sendNetlinkBytes(r.port(), datagram, length, sender)) {
    free(datagram);
    return -1;
  }

  int32_t kind = kKindUntouched;
  uint32_t payloadSize = kSizeUntouched;
  auto* payload = static_cast<uint8_t*>(malloc(vrkhal::nKXAPAL000::kIONotificationMaxPayload));
  if (payload == nullptr) abort();
  memset(payload, kPayloadUntouched, vrkhal::nKXAPAL000::kIONotificationMaxPayload);
  tStatus status;
  const uint64_t identifier = r.wait(&kind, payload, &payloadSize, status, 0);

  // The message rules, from the bytes that arrived.
  const size_t received = length < kReadSize ? length : kReadSize;
  const auto lengthField = field<uint32_t>(datagram, length, 0);
  const auto type = field<uint16_t>(datagram, length, 4);
  const auto messageKind = field<uint16_t>(datagram, length, 22);
  const auto sizeField = field<uint32_t>(datagram, length, 32);
  const bool skipped =
      received < 16 || lengthField < 16 || lengthField > received || (type >= 1 && type <= 4) || sender != 0;
  if (skipped) {
    check(status.code == -52007 && identifier == 0 && kind == kKindUntouched &&
          payloadSize == kSizeUntouched);
  } else if (messageKind != 1 && messageKind != 2) {
    check(status.code == -52002 && identifier == 0 && kind == kKindUntouched &&
          payloadSize == kSizeUntouched);
  } else if (sizeField > vrkhal::nKXAPAL000::kIONotificationMaxPayload) {
    check(status.code == -52024 && identifier == 0 && kind == messageKind - 1 &&
          payloadSize == kSizeUntouched);
  } else {
    check(status.code == 0 && kind == messageKind - 1 && payloadSize == sizeField);
    check(identifier == field<uint64_t>(datagram, length, 24));
  }
  const uint32_t written = status.code == 0 ? payloadSize : 0;
  for (uint32_t i = 0; i < vrkhal::nKXAPAL000::kIONotificationMaxPayload; ++i) {
    const uint8_t expected = i < written ? field<uint8_t>(datagram, length, 36 + i) : kPayloadUntouched;
    check(payload[i] == expected);
  }

  // Each datagram is taken whole, whatever became of it.
  // The fuzzer's own alarm signal can interrupt even a poll that does not wait.
  pollfd socket{r.socketDescriptor(), POLLIN, 0};
  int ready;
  do {
    ready = poll(&socket, 1, 0);
  } while (ready == -1 && errno == EINTR);
  check(ready == 0);

  free(payload);
  free(datagram);
  return 0;
}
