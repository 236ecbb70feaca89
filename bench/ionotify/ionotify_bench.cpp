// Latency of one driver notification, from the simulated driver's send to the callback on
// the reader's thread, beside a round trip over a datagram socketpair to an echo thread
// (two thread wake-ups through the kernel), measured interleaved in one run and reported as
// a ratio.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "BenchReferences.h"
#include "platform/driver/IONotification.h"
#include "standins/driver/SimDriver.h"
#include "standins/driver/SimNetlink.h"

namespace {

using kxbench::nsPerCall;
using nKXAPALS100::tStatus;
using vrkhal::nKXAPAL000::tThreadedIONotificationReader;

std::atomic<uint64_t> gDelivered{0};

void onNotification(int32_t, uint64_t identifier, const void*, uint32_t, tStatus* status) {
  if (status->code == 0 && identifier != 0) gDelivered.fetch_add(1, std::memory_order_release);
}

struct Rig {
  kxsim::SimDriver sim;
  std::unique_ptr<tThreadedIONotificationReader> reader;
  int pair[2] = {-1, -1};
  std::thread echo;

  Rig() {
    if (!kxsim::interposerReached()) {
      std::fprintf(stderr, "the simulated driver is not reached\n");
      std::abort();
    }
    tStatus status;
    reader = std::make_unique<tThreadedIONotificationReader>(2, &onNotification, status);
    if (status.code != 0 || !kxsim::netlinkSocket(reader->port(), nullptr)) std::abort();
    if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
    echo = std::thread([fd = pair[1]] {
      char byte = 0;
      while (::recv(fd, &byte, 1, 0) == 1 && byte != 'q') {
        if (::send(fd, &byte, 1, 0) != 1) break;
      }
    });
  }
  ~Rig() {
    const char quit = 'q';
    (void)::send(pair[0], &quit, 1, 0);
    echo.join();
    reader.reset();
    ::close(pair[0]);
    ::close(pair[1]);
  }

  // Sends one notification and spins until the callback has run.
  void notifyOnce() {
    const uint64_t before = gDelivered.load(std::memory_order_acquire);
    if (!kxsim::sendNotification(reader->port(), 1, 0x1234)) std::abort();
    while (gDelivered.load(std::memory_order_acquire) == before) {
    }
  }
  void roundTrip() {
    char byte = 'x';
    if (::send(pair[0], &byte, 1, 0) != 1 || ::recv(pair[0], &byte, 1, 0) != 1) std::abort();
  }
};

Rig& rig() {
  static Rig r;
  return r;
}

void BM_NotificationToCallback(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) r.notifyOnce();
}
BENCHMARK(BM_NotificationToCallback)->UseRealTime();

void BM_SocketpairRoundTrip(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) r.roundTrip();
}
BENCHMARK(BM_SocketpairRoundTrip)->UseRealTime();

// The two interleaved in batches, so that they see the same machine state.
void BM_NotificationVsRoundTrip(benchmark::State& state) {
  Rig& r = rig();
  constexpr int kBatch = 200;
  double notification = 0, roundTrip = 0;
  for (auto _ : state) {
    notification += nsPerCall([&] { r.notifyOnce(); }, kBatch);
    roundTrip += nsPerCall([&] { r.roundTrip(); }, kBatch);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["notification_ns"] = notification / n;
  state.counters["roundtrip_ns"] = roundTrip / n;
  state.counters["notification_over_roundtrip"] = notification / roundTrip;
}
BENCHMARK(BM_NotificationVsRoundTrip)->Iterations(50)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
