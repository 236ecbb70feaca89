// Cost of the error model: raising at a site and converting at a boundary, beside
// a bare C++ throw and catch; and the cost of a fresh platform status on success.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include "AllocCounter.h"
#include "platform/error/ApalStatus.h"
#include "platform/error/Exception.h"

namespace {

struct Bare {
  int code;
};

[[gnu::noinline]] void raiseBare() { throw Bare{-52005}; }

[[gnu::noinline]] void raiseAtSite() { KXERR_RAISE("kx7402hal", kxapalerr_invalidParameter); }

// Boundary returning a code: the JSON detail is dropped.
[[gnu::noinline]] int32_t boundaryCode() {
  try {
    raiseAtSite();
    return 0;
  } catch (const kxerr::Exception& e) {
    return e.status.code;
  }
}

// Boundary filling the caller's status record: the detail moves into it.
[[gnu::noinline]] void boundaryStatus(kxerr_Status* status) {
  try {
    raiseAtSite();
  } catch (kxerr::Exception& e) {
    kxerr_mergeStatusMove(status, &e.status, nullptr);
  }
}

void BM_BareThrowCatch(benchmark::State& state) {
  for (auto _ : state) {
    try {
      raiseBare();
    } catch (const Bare& b) {
      benchmark::DoNotOptimize(b.code);
    }
  }
}
BENCHMARK(BM_BareThrowCatch);

void BM_RaiseToCode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(boundaryCode());
}
BENCHMARK(BM_RaiseToCode);

void BM_RaiseToStatusWithDetail(benchmark::State& state) {
  for (auto _ : state) {
    kxerr_Status status = kxerr::freshStatus();
    boundaryStatus(&status);
    benchmark::DoNotOptimize(status.json);
    kxerr::releaseStatus(status);
  }
}
BENCHMARK(BM_RaiseToStatusWithDetail);

[[gnu::noinline]] void succeed(nKXAPALS100::tStatus& status) { benchmark::DoNotOptimize(&status); }

void BM_FreshApalStatusSuccess(benchmark::State& state) {
  const long before = kxbench::allocations();
  for (auto _ : state) {
    nKXAPALS100::tStatus status;
    succeed(status);
    benchmark::DoNotOptimize(status.isFatal());
  }
  if (kxbench::kCountingAllocations) {
    state.counters["allocs_per_iter"] =
        benchmark::Counter(static_cast<double>(kxbench::allocations() - before) /
                           static_cast<double>(state.iterations()));
  }
}
BENCHMARK(BM_FreshApalStatusSuccess);

}  // namespace

int main(int argc, char** argv) { return kxbench::runWithRatios(argc, argv, {"BM_BareThrowCatch"}); }
