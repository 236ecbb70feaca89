// Uncontended read lock and unlock of the reader/writer lock, beside
// std::shared_mutex and a bare atomic increment measured in the same run.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <atomic>
#include <cstdio>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/ReaderWriterLock.h"

namespace {

// Reference floor for the run: one atomic read-modify-write per iteration, with ClobberMemory
// stopping the compiler from merging or dropping the increments and the final load keeping the
// counter live.
void BM_AtomicIncrement(benchmark::State& state) {
  std::atomic<int32_t> counter{0};
  for (auto _ : state) {
    counter.fetch_add(1);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(counter.load());
}
BENCHMARK(BM_AtomicIncrement);

// Only this thread ever takes the mutex, so lock_shared never waits; ClobberMemory between lock
// and unlock keeps the empty read section from being folded away.
void BM_SharedMutexReadLockUnlock(benchmark::State& state) {
  std::shared_mutex mutex;
  for (auto _ : state) {
    mutex.lock_shared();
    benchmark::ClobberMemory();
    mutex.unlock_shared();
  }
}
BENCHMARK(BM_SharedMutexReadLockUnlock);

// The constructor reports through status, so a fatal status skips the benchmark instead of timing
// a lock that failed to build.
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

}  // namespace

// The two reference benchmarks are named here, and the lock's timing is reported beside them.
int main(int argc, char** argv) { return kxbench::runWithRatios(argc, argv, {"BM_AtomicIncrement", "BM_SharedMutexReadLockUnlock"}); }
