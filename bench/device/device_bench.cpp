// device_open plus device_close through the exports of the deliverable loaded by name, over
// the simulated driver (logging off) and the FPGA stand-in: the first pair of the process
// (one iteration, which also loads the bitfile-contents library when present) and every
// later pair, beside a dlopen plus dlclose of a trivial library measured in the same run.
// An open parses the descriptor, opens the FPGA session and the device file, and reads the
// module's serial number and parts; the goal is to stay within a few trivial dlopens.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "LoaderReference.h"
#include "device.h"
#include "standins/driver/SimDriver.h"
#include "standins/driver/SimDriverTables.h"
#include "standins/driver/SimRfPlatform.h"

namespace {

struct Rig {
  kxsim::SimDriver sim;
  std::unique_ptr<kxsim::SimRfPlatform> rfPlatform;
  void* lib = nullptr;
  decltype(&::device_open) open = nullptr;
  decltype(&::device_close) close = nullptr;
  std::string descriptor;

  Rig() {
    if (!kxsim::interposerReached()) fail("the simulated driver is not reached");
    kxsim::registerDriverTables();
    sim.setLogging(false);
    const std::string path = sim.addSimulatedInterface("dev0", "varn_kx7402k", "0");
    // The module and one RF part, both with flash.
    rfPlatform = std::make_unique<kxsim::SimRfPlatform>(sim);
    rfPlatform->setParts(
        {{0x7A37, 0, 1, 0x7A37, 0, 0x1234, 0, 0, 0}, {0x7A5D, 0, 1, 0x7A37, 0, 0x5678, 0, 0, 0}});
    std::string escaped;
    for (char c : path) {
      if (c == '\\') escaped += '\\';
      escaped += c;
    }
    descriptor = "{\"resourceName\":\"KX1\",\"deviceInterfacePath\":\"" + escaped +
                 "\",\"bitfilePath\":\"/bitfiles/module.kxbit\",\"pid\":\"31287\"}";
    lib = dlopen("libkx7402hal.so", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) fail(dlerror());
    open = reinterpret_cast<decltype(open)>(dlsym(lib, "device_open"));
    close = reinterpret_cast<decltype(close)>(dlsym(lib, "device_close"));
    if (open == nullptr || close == nullptr) fail("exports missing");
  }
  [[noreturn]] static void fail(const char* why) {
    fprintf(stderr, "device_bench: %s\n", why);
    exit(1);
  }
  void openClose(benchmark::State& state) {
    void* device = nullptr;
    if (open(descriptor.c_str(), "ai/0", &device) != 0) state.SkipWithError("device_open failed");
    close(device);
  }
};

Rig& rig() {
  static Rig r;
  return r;
}

// Registered first, so it is the process's first open.
void BM_DeviceOpenCloseFirst(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) r.openClose(state);
}
BENCHMARK(BM_DeviceOpenCloseFirst)->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_DeviceOpenCloseLater(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) r.openClose(state);
}
BENCHMARK(BM_DeviceOpenCloseLater)->Unit(benchmark::kMicrosecond);

// Reference: loading and unloading the smallest shared library there is.
void BM_DlopenTrivialLibrary(benchmark::State& state) { kxbench::loadAndUnload(state, KXBENCH_TRIVIAL_LIBRARY); }
BENCHMARK(BM_DlopenTrivialLibrary)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
