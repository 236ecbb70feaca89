// Uncontended read lock and unlock of the reader/writer lock, beside
// std::shared_mutex and a bare atomic increment measured in the same run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/ReaderWriterLock.h"

namespace {

void BM_AtomicIncrement(benchmark::State& state) {
  std::atomic<int32_t> counter{0};
  for (auto _ : state) {
    counter.fetch_add(1);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(counter.load());
}
BENCHMARK(BM_AtomicIncrement);

void BM_SharedMutexReadLockUnlock(benchmark::State& state) {
  std::shared_mutex mutex;
  for (auto _ : state) {
    mutex.lock_shared();
    benchmark::ClobberMemory();
    mutex.unlock_shared();
  }
}
BENCHMARK(BM_SharedMutexReadLockUnlock);

void BM_ReaderWriterLockReadLockUnlock(benchmark::State& state) {
  nKXAPALS100::tStatus status;
  kxzel::ReaderWriterLock lock(status);
  if (status.isFatal()) {
    state.SkipWithError("lock construction failed");
    return;
  }
  for (auto _ : state) {
    lock.lockRead();
    benchmark::ClobberMemory();
    lock.unlockRead();
  }
}
BENCHMARK(BM_ReaderWriterLockReadLockUnlock);

// Prints each lock as a ratio of the bare atomic increment measured in the same run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      const double t = run.GetAdjustedRealTime();
      const std::string name = run.benchmark_name();
      if (name == "BM_AtomicIncrement")
        atomic_ = t;
      else
        times_.emplace_back(name, t);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    double shared = 0;
    for (const auto& [name, t] : times_) {
      if (name == "BM_SharedMutexReadLockUnlock") shared = t;
    }
    for (const auto& [name, t] : times_) {
      if (atomic_ > 0) printf("%s / BM_AtomicIncrement = %.2f\n", name.c_str(), t / atomic_);
      if (shared > 0 && name != "BM_SharedMutexReadLockUnlock")
        printf("%s / BM_SharedMutexReadLockUnlock = %.2f\n", name.c_str(), t / shared);
    }
  }

 private:
  double atomic_ = 0;
  std::vector<std::pair<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
