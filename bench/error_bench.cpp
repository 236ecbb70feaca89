// Cost of the error model: raising at a site and converting at a boundary, beside
// a bare C++ throw and catch; and the cost of a fresh platform status on success.
#include <benchmark/benchmark.h>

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

// Prints each error path as a ratio of the bare throw measured in the same run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      const double t = run.GetAdjustedRealTime();
      if (run.benchmark_name() == "BM_BareThrowCatch") bare_ = t;
      else if (bare_ > 0 && run.benchmark_name().rfind("BM_Raise", 0) == 0) ratios_.emplace_back(run.benchmark_name(), t / bare_);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [name, ratio] : ratios_) printf("%s / BM_BareThrowCatch = %.2f\n", name.c_str(), ratio);
  }

 private:
  double bare_ = 0;
  std::vector<std::pair<std::string, double>> ratios_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
