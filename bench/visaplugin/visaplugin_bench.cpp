// PpiBlockRead of 4 bytes beside the same request sent straight to the simulated device file
// (goal: at most 1.5 x), and of 1 MiB beside memcpy of 1 MiB (goal: memcpy's time over the
// read's at least 0.8, that is the printed ratio at most 1.25). Run with the deliverable's
// folder and the stand-ins' folder on LD_LIBRARY_PATH (scripts/bench.sh does).
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchReferences.h"
#include "RatioReporter.h"
#include "standins/driver/SimDriver.h"
#include "standins/driver/SimDriverTables.h"
#include "standins/driver/SimVisaPxi.h"
#include "visapxiplugin.h"

namespace {

constexpr size_t kMiB = 1u << 20;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "visaplugin_bench: %s\n", what);
  std::exit(1);
}

// One fixture that every benchmark shares. The order matters: the interposer check runs before any
// driver table or model is made, the model and the simulated interface exist before the plug-in
// opens its session, and the reference handle opens last, on the same device path.
struct Rig {
  kxsim::SimDriver sim;
  std::unique_ptr<kxsim::SimVisaPxi> model;
  kxbench::DriverReferences references;
  decltype(&PpiBlockRead) blockRead = nullptr;
  void* session = nullptr;
  // The destination of the plug-in reads, the direct request and the memcpy alike; at 1 MiB it
  // bounds every read count.
  std::vector<uint8_t> buffer = std::vector<uint8_t>(kMiB);
  std::vector<uint8_t> source = std::vector<uint8_t>(kMiB, 0x5A);

  Rig() {
    if (!kxsim::interposerReached()) fail("the simulated driver is not reached");
    kxsim::registerDriverTables();
    model = std::make_unique<kxsim::SimVisaPxi>(sim);
    model->setSpace(0, 1, 0, kMiB, kMiB);
    const std::string path = sim.addSimulatedInterface("dev0", "varn_kx7402k", "0");
    sim.setBusProperty("dev0", "pciBusNumber", uint32_t{3});
    sim.setBusProperty("dev0", "pciDeviceNumber", uint32_t{0});
    sim.setBusProperty("dev0", "pciFunctionNumber", uint32_t{0});
    sim.setLogging(false);
    // Loaded by name, so the copy found on LD_LIBRARY_PATH is measured; RTLD_NOW resolves every
    // symbol at load time.
    void* lib = dlopen("libkx7402hal.so", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) fail(dlerror());
    auto init = reinterpret_cast<decltype(&PpiInitializePlugin)>(dlsym(lib, "PpiInitializePlugin"));
    auto open = reinterpret_cast<decltype(&PpiOpen)>(dlsym(lib, "PpiOpen"));
    blockRead = reinterpret_cast<decltype(&PpiBlockRead)>(dlsym(lib, "PpiBlockRead"));
    if (init == nullptr || open == nullptr || blockRead == nullptr) fail("missing entry points");
    // A nonzero result from either call ends the whole run; the session is then used by every
    // benchmark until exit.
    if (init() != 0 || open(0, 3, 0, 0, &session) != 0) fail("no session");
    references.open(path);
  }

  // Reads count bytes into buffer, so count must stay at most kMiB; any nonzero result exits the
  // process.
  void read(size_t count) {
    if (blockRead(session, 0, 0, 0, 0, 0, buffer.data(), count, 0) != 0) fail("read failed");
  }

  // The request block the plug-in sends, straight to the device file.
  void directRead4() {
    // A zeroed 48-byte block: the buffer's address goes at offset 24 and the byte count at offset
    // 32, each as 8 native-order bytes.
    uint8_t in[48] = {};
    const uint64_t address = reinterpret_cast<uintptr_t>(buffer.data());
    const uint64_t count = 4;
    std::memcpy(in + 24, &address, 8);
    std::memcpy(in + 32, &count, 8);
    uint8_t out[4] = {};
    if (references.simCall(0x80208502u, in, sizeof in, out, sizeof out) != 0) fail("direct read failed");
  }
};

// A function-local static, so the rig is built on the first benchmark's first call and shared by
// all the rest; a setup failure exits there.
Rig& rig() {
  static Rig r;
  return r;
}

void BM_PpiBlockRead4(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) r.read(4);
}
BENCHMARK(BM_PpiBlockRead4);

void BM_DeviceFileRead4(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) r.directRead4();
}
BENCHMARK(BM_DeviceFileRead4);

void BM_PpiBlockRead1MiB(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) r.read(kMiB);
  // Reported bytes are iterations times 1 MiB, e.g. 500 iterations give 524,288,000 bytes, so
  // throughput compares directly with the memcpy run.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMiB));
}
BENCHMARK(BM_PpiBlockRead1MiB);

void BM_Memcpy1MiB(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) {
    std::memcpy(r.buffer.data(), r.source.data(), kMiB);
    // Together with ClobberMemory, this keeps the copy from being dropped as a dead store.
    benchmark::DoNotOptimize(r.buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMiB));
}
BENCHMARK(BM_Memcpy1MiB);

}  // namespace

int main(int argc, char** argv) {
  // The two names passed here are the baselines that the read benchmarks' ratios are set against.
  return kxbench::runWithRatios(argc, argv, {"BM_DeviceFileRead4", "BM_Memcpy1MiB"});
}
