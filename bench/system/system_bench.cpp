// The system HAL over the module-HAL stand-ins (journal off): device_open plus device_close,
// the first of the process and every later one, beside a dlopen plus dlclose of a trivial
// library; the binding of all 444 names beside a bare dlopen and 444 dlsym of the same
// library; a proxy forward beside a bare call through the bound pointer.
// Goals: binding <= 2x the lookups; a later open+close <= 5x the trivial pair; a forward
// <= 10 ns over the bare call.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "LoaderReference.h"
#include "RatioReporter.h"
#include "device.h"
#include "standins/modulehal/ModuleHalControl.h"
#include "system/binding/HALResources.h"
#include "system/proxies/DeviceHALProxy.h"
#include "system/proxies/ReservationHALProxy.h"

namespace {

[[noreturn]] void fail(const char* why) {
  fprintf(stderr, "system_bench: %s\n", why);
  exit(1);
}

struct Rig {
  void* system = nullptr;
  decltype(&::device_open) open = nullptr;
  decltype(&::device_close) close = nullptr;
  void* baseband = nullptr;

  Rig() {
    // Loaded first by path: the product's loads by bare name find these by their sonames.
    baseband = dlopen(KXBENCH_BASEBAND, RTLD_NOW | RTLD_GLOBAL);
    if (baseband == nullptr || dlopen(KXBENCH_LOIF_STUB, RTLD_NOW | RTLD_GLOBAL) == nullptr) fail(dlerror());
    for (const char* name : {"libkx6906hal.so", "libkx7402hal.so"}) {
      kxmodsim::Control sim(name);
      sim.setJournal(0);
    }
    system = dlopen("libkx6917hal.so", RTLD_NOW | RTLD_LOCAL);
    if (system == nullptr) fail(dlerror());
    open = reinterpret_cast<decltype(open)>(dlsym(system, "device_open"));
    close = reinterpret_cast<decltype(close)>(dlsym(system, "device_close"));
    if (open == nullptr || close == nullptr) fail("exports missing");
  }
  void openClose(benchmark::State& state) {
    void* device = nullptr;
    if (open("{\"sessionUID\":\"bench\",\"bb\":{\"resourceName\":\"BB\"}}", "ai/0", &device) != 0) {
      state.SkipWithError("device_open failed");
    }
    close(device);
  }
};

Rig& rig() {
  static Rig r;
  return r;
}

// Registered first, so it is the process's first open: it loads and binds both libraries.
void BM_SystemOpenCloseFirst(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) r.openClose(state);
}
BENCHMARK(BM_SystemOpenCloseFirst)->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_SystemOpenCloseLater(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) r.openClose(state);
}
BENCHMARK(BM_SystemOpenCloseLater)->Unit(benchmark::kMicrosecond);

void BM_DlopenTrivialLibrary(benchmark::State& state) { kxbench::loadAndUnload(state, KXBENCH_TRIVIAL_LIBRARY); }
BENCHMARK(BM_DlopenTrivialLibrary)->Unit(benchmark::kMicrosecond);

void BM_BindAllFamilies(benchmark::State& state) {
  void* handle = rig().baseband;
  for (auto _ : state) {
    rfvrkresources::ResourceFactory::HALResources resources(handle);
    benchmark::DoNotOptimize(resources.fetchHal.table.has_fetchHal_resetFifo());
  }
}
BENCHMARK(BM_BindAllFamilies)->Unit(benchmark::kMicrosecond);

const char* const kAllNames[] = {
#define KXBENCH_NAME(name) #name,
#define KXBENCH_FAMILY(key, ns, Table, Interface, NAMES, alsoModule) NAMES(KXBENCH_NAME)
    KXSYS_FAMILIES(KXBENCH_FAMILY)
#undef KXBENCH_FAMILY
#undef KXBENCH_NAME
};

void BM_DlopenAnd444Dlsym(benchmark::State& state) {
  rig();
  for (auto _ : state) {
    void* handle = dlopen("libkx6906hal.so", RTLD_NOW | RTLD_GLOBAL);
    for (const char* name : kAllNames) benchmark::DoNotOptimize(dlsym(handle, name));
    dlclose(handle);
  }
}
BENCHMARK(BM_DlopenAnd444Dlsym)->Unit(benchmark::kMicrosecond);

struct Forward {
  std::shared_ptr<rfvrkresources::ResourceFactory::HALResources> resources =
      rfvrkresources::ResourceFactory::getHALResources("libkx6906hal.so");
  devicehal::DeviceHALProxy device{&resources->device.table, "{}", "ai/0"};
  reservationhal::ReservationHALProxy reservation{&resources->reservation.table, "{\"r\":1}",
                                                  device.getContext(28, 0)};
};

Forward& forward() {
  rig();
  static Forward f;
  return f;
}

void BM_ProxyForward(benchmark::State& state) {
  Forward& f = forward();
  for (auto _ : state) f.reservation.releaseIdleResources();
}
BENCHMARK(BM_ProxyForward);

void BM_BareCallThroughPointer(benchmark::State& state) {
  Forward& f = forward();
  auto* call = reinterpret_cast<int32_t (*)(void*)>(
      f.resources->reservation.table.entries()[reservationhaldynlib::ReservationHAL::k_reservation_releaseIdleResources]);
  void* handle = nullptr;
  // The proxy's own session handle is private: a second session of the family serves.
  auto* openFn = reinterpret_cast<int32_t (*)(const char*, void*, void**)>(
      f.resources->reservation.table.entries()[reservationhaldynlib::ReservationHAL::k_reservation_open]);
  openFn("{\"r\":1}", f.device.getContext(28, 0), &handle);
  for (auto _ : state) benchmark::DoNotOptimize(call(handle));
}
BENCHMARK(BM_BareCallThroughPointer);

}  // namespace

int main(int argc, char** argv) {
  return kxbench::runWithRatios(argc, argv,
                                {"BM_DlopenTrivialLibrary", "BM_DlopenAnd444Dlsym", "BM_BareCallThroughPointer"});
}
