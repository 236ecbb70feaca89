// Records by reference and fetches by copy, each beside its reference in the same run
// (journal off):
// - mra_retrieveRecord through the system HAL's export for 4 KiB and 16 MiB records beside
//   the baseband stand-in's own function called through a dlsym'd pointer: nothing is copied,
//   so both ratios stay flat in the record size;
// - fetchU64 of 1 Mi samples through the fetch proxy beside allocating and zero-filling the
//   same 8 MiB and letting the stand-in write it (the proxy zero-fills before the library
//   writes, so a bare memset would be no fair reference). Goal: at most 1.25x.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "device.h"
#include "mra.h"
#include "platform/error/Status.h"
#include "standins/modulehal/ModuleHalControl.h"
#include "system/binding/HALResources.h"
#include "system/proxies/DeviceHALProxy.h"
#include "system/proxies/FetchHALProxy.h"

namespace {

constexpr uint64_t kFetchSamples = 1u << 20;

[[noreturn]] void fail(const char* why) {
  fprintf(stderr, "acquisition_bench: %s\n", why);
  exit(1);
}

template <class F>
F lookup(void* lib, const char* name) {
  void* symbol = dlsym(lib, name);
  if (symbol == nullptr) fail(name);
  return reinterpret_cast<F>(symbol);
}

using FetchU64 = void (*)(void*, uint64_t, uint32_t, uint64_t*, kxerr_Status*);
using StatusOpen = void (*)(const char*, void*, void**, kxerr_Status*);

struct Rig {
  void* baseband = nullptr;
  void* system = nullptr;
  void* device = nullptr;
  void* mra = nullptr;
  void* moduleMra = nullptr;
  void* moduleFetch = nullptr;
  decltype(&::mra_retrieveRecord) retrieveSystem = nullptr;
  decltype(&::mra_retrieveRecord) retrieveModule = nullptr;
  FetchU64 fetchModule = nullptr;
  std::vector<unsigned char> record = std::vector<unsigned char>(16u << 20);
  std::vector<uint64_t> samples = std::vector<uint64_t>(kFetchSamples);
  std::unique_ptr<kxmodsim::Control> sim;
  std::shared_ptr<rfvrkresources::ResourceFactory::HALResources> resources;
  std::unique_ptr<devicehal::DeviceHALProxy> moduleDevice;
  std::unique_ptr<fetchhal::FetchHALProxy> fetch;

  Rig() {
    baseband = dlopen(KXBENCH_BASEBAND, RTLD_NOW | RTLD_GLOBAL);
    if (baseband == nullptr || dlopen(KXBENCH_LOIF_STUB, RTLD_NOW | RTLD_GLOBAL) == nullptr) fail(dlerror());
    for (const char* name : {"libkx6906hal.so", "libkx7402hal.so"}) {
      kxmodsim::Control quiet(name);
      quiet.setJournal(0);
    }
    sim = std::make_unique<kxmodsim::Control>("libkx6906hal.so");
    system = dlopen("libkx6917hal.so", RTLD_NOW | RTLD_LOCAL);
    if (system == nullptr) fail(dlerror());
    const std::string json = "{\"sessionUID\":\"bench\",\"bb\":{\"resourceName\":\"BB\"}}";
    if (lookup<decltype(&::device_open)>(system, "device_open")(json.c_str(), "ai/0", &device) != 0)
      fail("device_open");
    if (lookup<decltype(&::mra_open)>(system, "mra_open")(json.c_str(), device, &mra) != 0) fail("mra_open");
    retrieveSystem = lookup<decltype(retrieveSystem)>(system, "mra_retrieveRecord");
    retrieveModule = lookup<decltype(retrieveModule)>(baseband, "mra_retrieveRecord");
    if (lookup<decltype(&::mra_open)>(baseband, "mra_open")("{}", nullptr, &moduleMra) != 0)
      fail("module mra_open");
    // The record the module hands out: its address is written, its bytes never move.
    const void* address = record.data();
    sim->setOutput("mra_retrieveRecord", 4, &address, sizeof address);

    // The fetch proxy over the library's own bindings, and a session of the stand-in's own.
    resources = rfvrkresources::ResourceFactory::getHALResources("libkx6906hal.so");
    moduleDevice = std::make_unique<devicehal::DeviceHALProxy>(&resources->device.table, "{}", "ai/0");
    fetch = std::make_unique<fetchhal::FetchHALProxy>(&resources->fetchHal.table, "{}",
                                                      moduleDevice->getContext(37, 0));
    fetchModule = lookup<FetchU64>(baseband, "fetchHal_fetchU64");
    kxerr_Status status = kxerr::freshStatus();
    lookup<StatusOpen>(baseband, "fetchHal_open")("{}", nullptr, &moduleFetch, &status);
    if (status.code != 0) fail("module fetchHal_open");
    for (uint64_t i = 0; i < kFetchSamples; ++i) samples[i] = i * 3;
    sim->setOutput("fetchHal_fetchU64", 3, samples.data(), static_cast<uint32_t>(samples.size() * 8));
  }
};

Rig& rig() {
  static Rig r;
  return r;
}

void setRecordSize(uint64_t bytes) { rig().sim->setOutput("mra_retrieveRecord", 5, &bytes, sizeof bytes); }

void BM_RetrieveThroughExport(benchmark::State& state) {
  Rig& r = rig();
  setRecordSize(static_cast<uint64_t>(state.range(0)));
  unsigned char info[16];
  void* data = nullptr;
  uint64_t size = 0;
  uint8_t done = 0;
  int32_t sampleSize = 0;
  for (auto _ : state) {
    if (r.retrieveSystem(r.mra, 1024, 0, 0, &data, &size, info, &done, &sampleSize) != 0)
      state.SkipWithError("failed");
    benchmark::DoNotOptimize(data);
  }
  if (size != static_cast<uint64_t>(state.range(0))) state.SkipWithError("size");
}
BENCHMARK(BM_RetrieveThroughExport)->Arg(4 << 10)->Arg(16 << 20);

void BM_RetrieveStandinDirect(benchmark::State& state) {
  Rig& r = rig();
  setRecordSize(static_cast<uint64_t>(state.range(0)));
  unsigned char info[16];
  void* data = nullptr;
  uint64_t size = 0;
  uint8_t done = 0;
  int32_t sampleSize = 0;
  for (auto _ : state) {
    if (r.retrieveModule(r.moduleMra, 1024, 0, 0, &data, &size, info, &done, &sampleSize) != 0)
      state.SkipWithError("failed");
    benchmark::DoNotOptimize(data);
  }
}
BENCHMARK(BM_RetrieveStandinDirect)->Arg(4 << 10)->Arg(16 << 20);

void BM_FetchU64ThroughProxy(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) {
    std::vector<uint64_t> fetched = r.fetch->fetchU64(kFetchSamples, 0);
    benchmark::DoNotOptimize(fetched.data());
  }
}
BENCHMARK(BM_FetchU64ThroughProxy)->Unit(benchmark::kMicrosecond);

void BM_FetchU64ZeroFilledStandinDirect(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) {
    std::vector<uint64_t> fetched(kFetchSamples);
    kxerr_Status status = kxerr::freshStatus();
    r.fetchModule(r.moduleFetch, kFetchSamples, 0, fetched.data(), &status);
    benchmark::DoNotOptimize(fetched.data());
  }
}
BENCHMARK(BM_FetchU64ZeroFilledStandinDirect)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return kxbench::runWithRatios(argc, argv,
                                {"BM_RetrieveStandinDirect/4096", "BM_RetrieveStandinDirect/16777216",
                                 "BM_FetchU64ZeroFilledStandinDirect"});
}
