// trig_sendSoftwareTrigger through the system HAL's export (handle check, proxy, bound
// pointer) beside the baseband stand-in's own function called through a dlsym'd pointer, in
// the same run (journal off); wgen_initiate through the export likewise. Allocations per
// call are counted on both sides: what the system adds is the difference.
// Goals: the trigger export at most 20 ns over the stand-in's call; no allocation added on
// success, by either export.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "AllocCounter.h"
#include "RatioReporter.h"
#include "device.h"
#include "standins/modulehal/ModuleHalControl.h"
#include "trig.h"
#include "wgen.h"

namespace {

// Prints the reason and exits with status 1, so no benchmark runs on a partial Rig.
[[noreturn]] void fail(const char* why) {
  fprintf(stderr, "trigger_bench: %s\n", why);
  exit(1);
}

// Resolves name with dlsym; a missing symbol ends the run, naming it.
template <class F>
F lookup(void* lib, const char* name) {
  void* symbol = dlsym(lib, name);
  if (symbol == nullptr) fail(name);
  return reinterpret_cast<F>(symbol);
}

struct Rig {
  void* baseband = nullptr;
  void* system = nullptr;
  void* device = nullptr;
  void* trig = nullptr;
  void* wgen = nullptr;
  void* moduleTrig = nullptr;
  decltype(&::trig_sendSoftwareTrigger) sendSystem = nullptr;
  decltype(&::trig_sendSoftwareTrigger) sendModule = nullptr;
  decltype(&::wgen_initiate) initiateSystem = nullptr;
  decltype(&::wgen_initiate) initiateModule = nullptr;
  void* moduleWgen = nullptr;

  Rig() {
    // Both libraries are loaded RTLD_GLOBAL before the system library is opened.
    baseband = dlopen(KXBENCH_BASEBAND, RTLD_NOW | RTLD_GLOBAL);
    if (baseband == nullptr || dlopen(KXBENCH_LOIF_STUB, RTLD_NOW | RTLD_GLOBAL) == nullptr) fail(dlerror());
    // Each temporary Control turns the journal off for its library before any session opens.
    for (const char* name : {"libkx6906hal.so", "libkx7402hal.so"}) {
      kxmodsim::Control sim(name);
      sim.setJournal(0);
    }
    system = dlopen("libkx6917hal.so", RTLD_NOW | RTLD_LOCAL);
    if (system == nullptr) fail(dlerror());
    const std::string json = "{\"sessionUID\":\"bench\",\"bb\":{\"resourceName\":\"BB\"}}";
    // The trig and wgen sessions below are both opened on this one system device.
    if (lookup<decltype(&::device_open)>(system, "device_open")(json.c_str(), "ai/0", &device) != 0)
      fail("device_open");
    if (lookup<decltype(&::trig_open)>(system, "trig_open")(json.c_str(), device, &trig) != 0) fail("trig_open");
    // wgen_open reports through status, not a return value, so its code is checked after the call.
    kxerr_Status status{0, 0, nullptr, nullptr};
    lookup<decltype(&::wgen_open)>(system, "wgen_open")(json.c_str(), device, &wgen, &status);
    if (status.code != 0) fail("wgen_open");
    sendSystem = lookup<decltype(sendSystem)>(system, "trig_sendSoftwareTrigger");
    initiateSystem = lookup<decltype(initiateSystem)>(system, "wgen_initiate");
    // The stand-in's own functions, on sessions of their own.
    sendModule = lookup<decltype(sendModule)>(baseband, "trig_sendSoftwareTrigger");
    initiateModule = lookup<decltype(initiateModule)>(baseband, "wgen_initiate");
    // The module sessions get "{}" and a null device, and are separate from the system's sessions.
    if (lookup<decltype(&::trig_open)>(baseband, "trig_open")("{}", nullptr, &moduleTrig) != 0) fail("module open");
    // status is reused from the system's wgen_open and read again after this call.
    lookup<decltype(&::wgen_open)>(baseband, "wgen_open")("{}", nullptr, &moduleWgen, &status);
    if (status.code != 0) fail("module wgen_open");
  }
};

Rig& rig() {
  static Rig r;
  return r;
}

// The allocation count is read before the loop and reported per call after it, so only allocations
// made by the loop's calls are counted; both sides go through this same helper.
template <class Call>
void measure(benchmark::State& state, Call&& call) {
  const long before = kxbench::allocations();
  for (auto _ : state) call();
  kxbench::reportAllocationsPerCall(state, before);
}

void BM_SoftwareTriggerThroughExport(benchmark::State& state) {
  Rig& r = rig();
  measure(state, [&] {
    // Sends with argument 1; a nonzero result marks the run skipped.
    if (r.sendSystem(r.trig, 1) != 0) state.SkipWithError("failed");
  });
}
BENCHMARK(BM_SoftwareTriggerThroughExport);

void BM_SoftwareTriggerStandinDirect(benchmark::State& state) {
  Rig& r = rig();
  measure(state, [&] {
    if (r.sendModule(r.moduleTrig, 1) != 0) state.SkipWithError("failed");
  });
}
BENCHMARK(BM_SoftwareTriggerStandinDirect);

void BM_GenerationInitiateThroughExport(benchmark::State& state) {
  Rig& r = rig();
  // status is shared by all iterations and checked once after the loop, not after each call.
  kxerr_Status status{0, 0, nullptr, nullptr};
  measure(state, [&] { r.initiateSystem(r.wgen, &status); });
  if (status.code != 0) state.SkipWithError("failed");
}
BENCHMARK(BM_GenerationInitiateThroughExport);

void BM_GenerationInitiateStandinDirect(benchmark::State& state) {
  Rig& r = rig();
  kxerr_Status status{0, 0, nullptr, nullptr};
  measure(state, [&] { r.initiateModule(r.moduleWgen, &status); });
  if (status.code != 0) state.SkipWithError("failed");
}
BENCHMARK(BM_GenerationInitiateStandinDirect);

}  // namespace

int main(int argc, char** argv) {
  // The module's direct calls are the references for the two export benchmarks.
  return kxbench::runWithRatios(argc, argv,
                                {"BM_SoftwareTriggerStandinDirect", "BM_GenerationInitiateStandinDirect"});
}
