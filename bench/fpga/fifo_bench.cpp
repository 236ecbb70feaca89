// Fifo::read of 1 MiB from a filled mirrored ring (over the simulated device, which reports
// the ring full whenever asked) beside memcpy of 1 MiB. Goal: memcpy's time over the read's
// at least 0.8, that is the printed ratio at most 1.25, and no allocation per read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "RatioReporter.h"
#include "fpga/fifo/Fifo.h"
#include "platform/driver/AutoOpenCloseInterfaceProxy.h"
#include "standins/driver/SimDriverTables.h"
#include "standins/driver/SimFpgaDevice.h"

namespace {

constexpr size_t kMiB = 1u << 20;
constexpr uint64_t kOwner = 0xB0B;
constexpr uint32_t kChannel = 0;
using Zel = kxzel::AutoOpenCloseInterfaceProxy<vrkhal::tInterfaceProxy_atomiczelddkmqt>;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fifo_bench: %s\n", what);
  std::exit(1);
}

struct Rig {
  kxsim::SimDriver sim;
  kxsim::SimFpgaDevice model{sim};
  std::shared_ptr<Zel> proxy;
  std::unique_ptr<kxzel::IFifo> fifo;
  std::vector<uint8_t> buffer = std::vector<uint8_t>(kMiB);
  std::vector<uint8_t> source = std::vector<uint8_t>(kMiB, 0x5A);

  Rig() {
    if (!kxsim::interposerReached()) fail("the simulated driver is not reached");
    kxsim::registerDriverTables();
    const std::string path = sim.addSimulatedInterface("dev0", "varn_atomiczelddkmqt", "0");
    sim.setLogging(false);
    proxy = Zel::create(path);
    kxzel::FifoFactory factory(proxy);
    const kxzel::NamedFifo channel("bench", kxzel::FifoDescriptor(1, 0, kxzel::TypeU32::get()), kChannel,
                                   1000, true, "");
    fifo = factory.create(channel, kOwner, -1, -1);
    // A ring of 2 MiB mirrored whole; an odd start makes every other read cross its end.
    fifo->configure(2 * kMiB / 4, nullptr, 0);
    model.setFreeRunning(kxsim::SimFifoKey{path, kOwner, kChannel}, true);
    read(1000 * 4);
  }

  void read(size_t bytes) {
    bool timedOut = true;
    fifo->read(kxzel::TypeU32::get(), buffer.data(), bytes / 4, 0, &timedOut, nullptr, 0);
    if (timedOut) fail("the read timed out");
  }
};

Rig& rig() {
  static Rig r;
  return r;
}

void BM_FifoRead1MiB(benchmark::State& state) {
  Rig& r = rig();
  const long before = kxbench::allocations();
  for (auto _ : state) {
    r.read(kMiB);
    benchmark::DoNotOptimize(r.buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMiB));
  kxbench::reportAllocationsPerCall(state, before, "allocs_per_read");
}
BENCHMARK(BM_FifoRead1MiB);

void BM_Memcpy1MiB(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) {
    std::memcpy(r.buffer.data(), r.source.data(), kMiB);
    benchmark::DoNotOptimize(r.buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMiB));
}
BENCHMARK(BM_Memcpy1MiB);

}  // namespace

int main(int argc, char** argv) { return kxbench::runWithRatios(argc, argv, {"BM_Memcpy1MiB"}); }
