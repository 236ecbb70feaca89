// rfplat_getTemperature through the export of the deliverable loaded by name (a table
// sensor and the module's own "rf0" sensor), beside the simulated driver's own cost for the
// same request (a bare ioctl with a prepared block) and a bare system call (ioctl on
// /dev/null), measured in one run. What the export costs beyond the simulated driver is
// the HAL's own work: wrapper, name lookup, proxy and conversion.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchReferences.h"
#include "rfplat.h"
#include "standins/driver/SimDriver.h"
#include "standins/driver/SimDriverTables.h"
#include "standins/driver/SimRfPlatform.h"

namespace {

using kxbench::nsPerCall;

constexpr uint32_t kGetTemperatureRequest = 0x00204202u;  // 12-byte input, 12-byte output

struct Rig {
  kxsim::SimDriver sim;
  kxsim::SimRfPlatform model{sim};
  void* lib = nullptr;
  decltype(&::rfplat_open) open = nullptr;
  decltype(&::rfplat_close) close = nullptr;
  decltype(&::rfplat_getTemperature) getTemperature = nullptr;
  void* handle = nullptr;
  kxbench::DriverReferences refs;

  Rig() {
    if (!kxsim::interposerReached()) fail("the simulated driver is not reached");
    kxsim::registerDriverTables();
    sim.setLogging(false);
    const std::string path = sim.addSimulatedInterface("dev0", "rfplat", "0");
    kxsim::SimRfPart module;
    module.pid = module.parentPid = 0x7A37;
    module.hasFlash = 1;
    kxsim::SimRfPart rf = module;
    rf.pid = 0x7A52;
    model.setParts({module, rf});
    model.setSensor(4, 455, 10);
    model.setSensor(18, 65536, 1);
    lib = dlopen("libkx7402hal.so", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) fail(dlerror());
    open = reinterpret_cast<decltype(open)>(dlsym(lib, "rfplat_open"));
    close = reinterpret_cast<decltype(close)>(dlsym(lib, "rfplat_close"));
    getTemperature = reinterpret_cast<decltype(getTemperature)>(dlsym(lib, "rfplat_getTemperature"));
    if (open == nullptr || close == nullptr || getTemperature == nullptr) fail("exports missing");
    if (open(path.c_str(), nullptr, &handle) != 0) fail("rfplat_open failed");
    refs.open(path);
    if (simGetTemperature() != 0) fail("the simulated driver refused the reference request");
    exportGetTemperature("rf0");  // fills the part cache and the module's sensor map
  }
  ~Rig() { close(handle); }
  [[noreturn]] static void fail(const char* why) {
    std::fprintf(stderr, "rfplat_bench: %s\n", why);
    std::abort();
  }

  void exportGetTemperature(const char* sensor) {
    double value = 0;
    if (getTemperature(handle, sensor, 0, &value) != 0) fail("rfplat_getTemperature failed");
    benchmark::DoNotOptimize(value);
  }
  int simGetTemperature() {
    uint32_t in[3] = {4, 0, 0};
    int32_t out[3] = {};
    const int rc = refs.simCall(kGetTemperatureRequest, in, sizeof in, out, sizeof out);
    benchmark::DoNotOptimize(out);
    return rc;
  }
  void nullCall() { refs.nullCall(kGetTemperatureRequest, 12, 12); }
};

Rig& rig() {
  static Rig r;
  return r;
}

void BM_Export_getTemperature_table(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) r.exportGetTemperature("fpga");
}
BENCHMARK(BM_Export_getTemperature_table);

void BM_Export_getTemperature_module(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) r.exportGetTemperature("rf0");
}
BENCHMARK(BM_Export_getTemperature_module);

void BM_SimDriver_getTemperature(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) r.simGetTemperature();
}
BENCHMARK(BM_SimDriver_getTemperature);

void BM_DevNullIoctl(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) r.nullCall();
}
BENCHMARK(BM_DevNullIoctl);

// Interleaved in batches so that all see the same machine state; the figures that matter
// are the added time and the ratios.
void BM_ExportVsReferences(benchmark::State& state) {
  Rig& r = rig();
  constexpr int kBatch = 2000;
  double table = 0, module = 0, sim = 0, floor = 0;
  for (auto _ : state) {
    table += nsPerCall([&] { r.exportGetTemperature("fpga"); }, kBatch);
    module += nsPerCall([&] { r.exportGetTemperature("rf0"); }, kBatch);
    sim += nsPerCall([&] { r.simGetTemperature(); }, kBatch);
    floor += nsPerCall([&] { r.nullCall(); }, kBatch);
  }
  const double n = static_cast<double>(state.iterations());
  table /= n;
  module /= n;
  sim /= n;
  floor /= n;
  state.counters["table_ns"] = table;
  state.counters["module_ns"] = module;
  state.counters["sim_ns"] = sim;
  state.counters["floor_ns"] = floor;
  state.counters["table_hal_added_ns"] = table - sim;
  state.counters["module_hal_added_ns"] = module - sim;
  state.counters["table_over_sim"] = table / sim;
  state.counters["module_over_sim"] = module / sim;
  state.counters["sim_over_floor"] = sim / floor;
}
BENCHMARK(BM_ExportVsReferences)->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
