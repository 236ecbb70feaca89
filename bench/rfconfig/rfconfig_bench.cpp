// RFConfigV1_isSettled and RFConfigV1_setGains (8 entries) through the exports of the
// deliverable loaded by name, over the simulated driver, beside the simulated driver's own
// cost for the same requests (a bare ioctl with a prepared block) and a bare system call
// (ioctl on /dev/null), measured in one run. The HAL's own layers (wrapper, session, proxy)
// are what the export costs beyond the simulated driver; goal: at most 100 ns per call, and
// no allocation in isSettled.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "AllocCounter.h"
#include "BenchReferences.h"
#include "RFConfigV1.h"
#include "module/config/RFConfigSession.h"
#include "platform/driver/DeviceInterfaceProxy.h"
#include "platform/driver/InterfaceProxy_kx7402k.h"
#include "standins/driver/SimDriver.h"
#include "standins/driver/SimDriverTables.h"

namespace {

using kxbench::nsPerCall;

constexpr uint32_t kIsSettledRequest = 0xC020570Bu;  // 24-byte input, 4-byte output
constexpr uint32_t kSetGainsRequest = 0xC0205704u;   // 16-byte input, 4-byte output
constexpr uint32_t kGainCount = 8;

struct Rig {
  kxsim::SimDriver sim;
  std::shared_ptr<vrkhal::tInterfaceProxy_kx7402k> proxy =
      std::make_shared<vrkhal::tInterfaceProxy_kx7402k>();
  std::unique_ptr<RFConfigV1::RFConfigBaseProxyWrapper> session;
  void* lib = nullptr;
  decltype(&::RFConfigV1_isSettled) isSettled = nullptr;
  decltype(&::RFConfigV1_setGains) setGains = nullptr;
  kxbench::DriverReferences refs;
  SettingEntry gains[kGainCount];

  Rig() {
    if (!kxsim::interposerReached()) fail("the simulated driver is not reached");
    kxsim::registerDriverTables();
    sim.setLogging(false);
    const std::string path = sim.addSimulatedInterface("dev0", "varn_kx7402k", "0");
    nKXAPALS100::tStatus status;
    proxy->open(path.c_str(), status);
    if (status.code != 0) fail("proxy open failed");
    session = std::make_unique<RFConfigV1::RFConfigBaseProxyWrapper>(0, proxy, nullptr);
    lib = dlopen("libkx7402hal.so", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) fail(dlerror());
    isSettled = reinterpret_cast<decltype(isSettled)>(dlsym(lib, "RFConfigV1_isSettled"));
    setGains = reinterpret_cast<decltype(setGains)>(dlsym(lib, "RFConfigV1_setGains"));
    if (isSettled == nullptr || setGains == nullptr) fail("exports missing");
    refs.open(path);
    for (uint32_t i = 0; i < kGainCount; ++i)
      gains[i] = SettingEntry{i * 3, {static_cast<uint16_t>(i), static_cast<uint8_t>(i), 0x5A}};
    // The references must be served by the simulated driver, not refused early.
    if (simIsSettled() != 0 || simSetGains() != 0) fail("the simulated driver refused a reference request");
  }
  ~Rig() {
    session.reset();
    proxy->close();
    // The deliverable stays loaded: the process ends right after.
  }
  [[noreturn]] static void fail(const char* why) {
    std::fprintf(stderr, "rfconfig_bench: %s\n", why);
    std::abort();
  }

  void exportIsSettled() {
    bool settled = false;
    if (isSettled(session.get(), 1, &settled) != 0) fail("isSettled failed");
    benchmark::DoNotOptimize(settled);
  }
  void exportSetGains() {
    if (setGains(session.get(), gains, kGainCount) != 0) fail("setGains failed");
  }
  // The requests the HAL sends, straight to the simulated driver.
  int simIsSettled() {
    bool settled = false;
    struct {
      uint32_t index;
      uint8_t which;
      uint8_t pad[3];
      uint64_t settled;
      int32_t status;
      uint32_t pad2;
    } in{0, 1, {}, reinterpret_cast<uintptr_t>(&settled), 0, 0};
    int32_t out = 0;
    const int rc = refs.simCall(kIsSettledRequest, &in, sizeof in, &out, sizeof out);
    benchmark::DoNotOptimize(out);
    return rc;
  }
  int simSetGains() {
    struct {
      uint64_t entries;
      uint32_t count;
      int32_t status;
    } in{reinterpret_cast<uintptr_t>(gains), kGainCount, 0};
    int32_t out = 0;
    const int rc = refs.simCall(kSetGainsRequest, &in, sizeof in, &out, sizeof out);
    benchmark::DoNotOptimize(out);
    return rc;
  }
  void nullCall() { refs.nullCall(kIsSettledRequest, 24, 4); }
};

Rig& rig() {
  static Rig r;
  return r;
}

void BM_Export_isSettled(benchmark::State& state) {
  Rig& r = rig();
  const long before = kxbench::allocations();
  for (auto _ : state) r.exportIsSettled();
  kxbench::reportAllocationsPerCall(state, before);
}
BENCHMARK(BM_Export_isSettled);

void BM_Export_setGains8(benchmark::State& state) {
  Rig& r = rig();
  const long before = kxbench::allocations();
  for (auto _ : state) r.exportSetGains();
  kxbench::reportAllocationsPerCall(state, before);
}
BENCHMARK(BM_Export_setGains8);

void BM_SimDriver_isSettled(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) r.simIsSettled();
}
BENCHMARK(BM_SimDriver_isSettled);

void BM_SimDriver_setGains8(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) r.simSetGains();
}
BENCHMARK(BM_SimDriver_setGains8);

void BM_DevNullIoctl(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) r.nullCall();
}
BENCHMARK(BM_DevNullIoctl);

// All five interleaved in batches, so that they see the same machine state; the figures
// that matter are the added times and the ratios.
void BM_ExportsVsReferences(benchmark::State& state) {
  Rig& r = rig();
  constexpr int kBatch = 2000;
  double settled = 0, gains = 0, simSettled = 0, simGains = 0, floor = 0;
  long settledAllocs = 0;
  for (auto _ : state) {
    const long before = kxbench::allocations();
    settled += nsPerCall([&] { r.exportIsSettled(); }, kBatch);
    settledAllocs += kxbench::allocations() - before;
    simSettled += nsPerCall([&] { r.simIsSettled(); }, kBatch);
    gains += nsPerCall([&] { r.exportSetGains(); }, kBatch);
    simGains += nsPerCall([&] { r.simSetGains(); }, kBatch);
    floor += nsPerCall([&] { r.nullCall(); }, kBatch);
  }
  const double n = static_cast<double>(state.iterations());
  settled /= n;
  gains /= n;
  simSettled /= n;
  simGains /= n;
  floor /= n;
  state.counters["isSettled_ns"] = settled;
  state.counters["isSettled_sim_ns"] = simSettled;
  state.counters["isSettled_hal_added_ns"] = settled - simSettled;  // goal: at most 100
  state.counters["isSettled_over_sim"] = settled / simSettled;
  state.counters["isSettled_over_floor"] = settled / floor;
  state.counters["setGains8_ns"] = gains;
  state.counters["setGains8_sim_ns"] = simGains;
  state.counters["setGains8_hal_added_ns"] = gains - simGains;  // goal: at most 100
  state.counters["setGains8_over_sim"] = gains / simGains;
  state.counters["setGains8_over_floor"] = gains / floor;
  state.counters["floor_ns"] = floor;
  state.counters["sim_over_floor"] = simSettled / floor;
  if (kxbench::kCountingAllocations)
    state.counters["isSettled_allocs_per_call"] = settledAllocs / (n * kBatch);
}
BENCHMARK(BM_ExportsVsReferences)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
