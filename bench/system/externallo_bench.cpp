// Finishing a list compile on the external LO (the recorded writes replayed into the driver's
// configuration list) beside the same number of attribute writes made directly on the
// driver stand-in. Goal: the finish takes at most twice the direct writes.
#include <benchmark/benchmark.h>

#include "standins/wavo/WavoControl.h"
#include "system/binding/WavoApi.h"
#include "system/externallo/t18ProxyPolicy.h"

namespace {

struct Driver {
  Driver() {
    kxwavosim::reset();
    kxwavosim::kit().setLogging(false);
    api = kxwavodynlib::loadWavoApi();
    policy = std::make_unique<kxWAVOi::t18ProxyPolicy>(*api, "LO1", "", false, 1);
  }
  std::unique_ptr<kxwavodynlib::kxWAVO_API> api;
  std::unique_ptr<kxWAVOi::t18ProxyPolicy> policy;
};

void BM_FinishCompile(benchmark::State& state) {
  Driver d;
  const int steps = static_cast<int>(state.range(0));
  const int writes = static_cast<int>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    d.policy->processListCompileControlMessage(4);
    d.policy->processListCompileControlMessage(3);
    d.policy->processListCompileControlMessage(0);
    for (int s = 0; s < steps; ++s) {
      d.policy->processListCompileControlMessage(1);
      for (int w = 0; w < writes; ++w) d.policy->setAttributeViInt32("", 7, w);
    }
    state.ResumeTiming();
    d.policy->processListCompileControlMessage(2);
  }
  state.SetItemsProcessed(state.iterations() * steps * writes);
}

void BM_DirectWrites(benchmark::State& state) {
  Driver d;
  const uint32_t vi = d.policy->getViSession();
  const int64_t n = state.range(0) * state.range(1);
  for (auto _ : state) {
    for (int64_t i = 0; i < n; ++i)
      benchmark::DoNotOptimize(d.api->kxWAVO_SetAttributeViInt32(vi, "", 7u, int32_t(i)));
  }
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_FinishCompile)->Args({16, 4})->Args({256, 8});
BENCHMARK(BM_DirectWrites)->Args({16, 4})->Args({256, 8});

}  // namespace

BENCHMARK_MAIN();
