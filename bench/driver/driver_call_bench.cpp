// Cost of one generated proxy method over the simulated driver, beside the simulated
// driver's own cost for the same request (a bare ioctl with a prepared request block) and
// a real ioctl system call on /dev/null (the floor), measured in one run. The comparison
// benchmark interleaves the three and reports the proxy's added time and the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "AllocCounter.h"
#include "BenchReferences.h"
#include "platform/driver/InterfaceProxy_kx7402k.h"
#include "platform/driver/MethodTable.h"
#include "standins/driver/SimDriver.h"

namespace {

using kxbench::nsPerCall;
using nKXAPALS100::tStatus;

// rfplat_getDriverAttribute: 12-byte input, 8-byte output, one result.
constexpr uint32_t kRequest = 0x0020421Au;

struct Rig {
  kxsim::SimDriver sim;
  vrkhal::tInterfaceProxy_kx7402k proxy;
  kxbench::DriverReferences refs;
  tStatus status;

  Rig() {
    if (!kxsim::interposerReached()) {
      std::fprintf(stderr, "the simulated driver is not reached\n");
      std::abort();
    }
    const vrkhal::tDriverMethodInfo* m = vrkhal::findDriverMethod(0x42, 26);
    kxsim::registerMethod(m->interfaceId, m->method, m->inputSize, m->outputSize);
    sim.setLogging(false);
    const std::string path = sim.addSimulatedInterface("dev0", "varn_kx7402k", "0");
    tStatus status;
    proxy.open(path.c_str(), status);
    if (status.code != 0) std::abort();
    refs.open(path);
  }
  ~Rig() { proxy.close(); }

  // The caller's status is reused (reset to 0): building one per call is the caller's cost.
  void proxyCall() {
    status.code = 0;
    uint32_t value = 0;
    proxy.rfplat_getDriverAttribute(3, 1, value, status);
    benchmark::DoNotOptimize(value);
  }
  // The same request the proxy sends, without the proxy.
  void bareSimCall() {
    uint32_t in[3] = {3, 1, 0};
    uint32_t out[2] = {0, 0};
    refs.simCall(kRequest, in, sizeof in, out, sizeof out);
    benchmark::DoNotOptimize(out);
  }
  void nullCall() { refs.nullCall(kRequest, 12, 8); }
};

Rig& rig() {
  static Rig r;
  return r;
}

void BM_ProxyCall(benchmark::State& state) {
  Rig& r = rig();
  const long before = kxbench::allocations();
  for (auto _ : state) r.proxyCall();
  kxbench::reportAllocationsPerCall(state, before);
}
BENCHMARK(BM_ProxyCall);

void BM_SimDriverBareIoctl(benchmark::State& state) {
  Rig& r = rig();
  const long before = kxbench::allocations();
  for (auto _ : state) r.bareSimCall();
  kxbench::reportAllocationsPerCall(state, before);
}
BENCHMARK(BM_SimDriverBareIoctl);

void BM_DevNullIoctl(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) r.nullCall();
}
BENCHMARK(BM_DevNullIoctl);

// The three interleaved in batches, so that they see the same machine state.
void BM_ProxyVsReferences(benchmark::State& state) {
  Rig& r = rig();
  constexpr int kBatch = 2000;
  double proxy = 0, sim = 0, floor = 0;
  long proxyAllocs = 0;
  for (auto _ : state) {
    const long before = kxbench::allocations();
    proxy += nsPerCall([&] { r.proxyCall(); }, kBatch);
    proxyAllocs += kxbench::allocations() - before;
    sim += nsPerCall([&] { r.bareSimCall(); }, kBatch);
    floor += nsPerCall([&] { r.nullCall(); }, kBatch);
  }
  const double n = static_cast<double>(state.iterations());
  proxy /= n;
  sim /= n;
  floor /= n;
  state.counters["proxy_ns"] = proxy;
  state.counters["sim_ns"] = sim;
  state.counters["floor_ns"] = floor;
  state.counters["proxy_added_ns"] = proxy - sim;  // goal: at most 50
  state.counters["proxy_over_sim"] = proxy / sim;
  state.counters["proxy_over_floor"] = proxy / floor;
  state.counters["sim_over_floor"] = sim / floor;
  if (kxbench::kCountingAllocations) state.counters["proxy_allocs_per_call"] = proxyAllocs / (n * kBatch);
}
BENCHMARK(BM_ProxyVsReferences)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
