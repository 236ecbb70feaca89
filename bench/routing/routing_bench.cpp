// Committing 100 routes from one source (prepare, commit, and the release of the routes
// when the setting goes), beside the stand-in's own cost for the same library calls made
// directly: per route, attributes made and set, the route calculated and destroyed, the
// attributes destroyed. What the route setting and the routing-control session add is the
// difference; the ratio is the figure that matters.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "module/routing/RoCoLib.h"
#include "module/routing/RoCoSession.h"
#include "module/routing/RouteSetting.h"
#include "platform/error/Status.h"
#include "standins/roco/RoCoControl.h"

namespace {

namespace dl = kxrocoapi::dynlib;
constexpr int kRoutes = 100;

struct Rig {
  rocout::RoCoSession roco;
  std::string destinations;
  std::vector<std::string> qualified;
  void* lib = nullptr;
  void* session = nullptr;
  dl::createSession_t createSession = nullptr;
  dl::calculateRoute_t calculateRoute = nullptr;
  dl::routeOperation_t destroyRoute = nullptr;
  dl::RouteAttributes_new_t attributesNew = nullptr;
  dl::RouteAttributes_destroy_t attributesDestroy = nullptr;
  dl::RouteAttributes_setCalculationTargetState_t setTarget = nullptr;

  Rig() {
    kxrocosim::reset();
    kxrocosim::setLogging(false);
    if (roco.loadStatus().code != 0) fail("the routing-control stand-in did not load");
    for (int i = 0; i < kRoutes; ++i) {
      if (i != 0) destinations += ",";
      destinations += "Terminal" + std::to_string(i);
      qualified.push_back("/Dev1/ai/0/Terminal" + std::to_string(i));
    }
    lib = dlopen("libkxrocoapi.so.1", RTLD_NOW | RTLD_GLOBAL);
    if (lib == nullptr) fail(dlerror());
    createSession = reinterpret_cast<dl::createSession_t>(dlsym(lib, "kxrocoapi_createSession"));
    calculateRoute = reinterpret_cast<dl::calculateRoute_t>(dlsym(lib, "kxrocoapi_calculateRoute"));
    destroyRoute = reinterpret_cast<dl::routeOperation_t>(dlsym(lib, "kxrocoapi_destroyRoute"));
    attributesNew = reinterpret_cast<dl::RouteAttributes_new_t>(dlsym(lib, "kxrocoapi_RouteAttributes_new"));
    attributesDestroy =
        reinterpret_cast<dl::RouteAttributes_destroy_t>(dlsym(lib, "kxrocoapi_RouteAttributes_destroy"));
    setTarget = reinterpret_cast<dl::RouteAttributes_setCalculationTargetState_t>(
        dlsym(lib, "kxrocoapi_RouteAttributes_setCalculationTargetState"));
    kxerr_Status status = kxerr::freshStatus();
    session = createSession(&status);
    if (status.code != 0 || session == nullptr) fail("no library session");
  }
  [[noreturn]] static void fail(const char* why) {
    std::fprintf(stderr, "routing_bench: %s\n", why);
    std::abort();
  }

  void commit100() {
    rocout::RouteSetting setting(roco, "Dev1/ai/0");
    setting.setSource("PFI0");
    setting.setDestinations(destinations);
    setting.prepareCommit();
    setting.commit();
    benchmark::DoNotOptimize(setting.routes().size());
  }

  // The same library calls, straight to the stand-in, each with a fresh status record.
  void standIn100() {
    for (int i = 0; i < kRoutes; ++i) {
      kxerr_Status status = kxerr::freshStatus();
      void* attributes = attributesNew(&status);
      setTarget(attributes, 2, &status);
      const uint32_t id =
          calculateRoute(session, "/Dev1/ai/0/PFI0", qualified[i].c_str(), attributes, &status);
      destroyRoute(session, id, &status);
      attributesDestroy(attributes);
      if (status.code != 0) fail("stand-in call failed");
    }
  }
};

Rig& rig() {
  static Rig r;
  return r;
}

template <class F>
double nsPer(F&& f, int n) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) f();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / n;
}

void BM_Commit100Routes(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) r.commit100();
}
BENCHMARK(BM_Commit100Routes);

void BM_StandIn100Routes(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) r.standIn100();
}
BENCHMARK(BM_StandIn100Routes);

// Both interleaved in batches, so that they see the same machine state.
void BM_CommitVsStandIn(benchmark::State& state) {
  Rig& r = rig();
  constexpr int kBatch = 20;
  double commit = 0, standIn = 0;
  for (auto _ : state) {
    commit += nsPer([&] { r.commit100(); }, kBatch);
    standIn += nsPer([&] { r.standIn100(); }, kBatch);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["commit_ns_per_route"] = commit / n / kRoutes;
  state.counters["standin_ns_per_route"] = standIn / n / kRoutes;
  state.counters["added_ns_per_route"] = (commit - standIn) / n / kRoutes;
  state.counters["ratio"] = standIn > 0 ? commit / standIn : 0;
}
BENCHMARK(BM_CommitVsStandIn);

}  // namespace

BENCHMARK_MAIN();
