// Counts heap allocations of the benchmark process, so a benchmark can report
// allocations per iteration. Counting is off in sanitized builds, whose runtime
// owns malloc.
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>

namespace kxbench {
inline std::atomic<long> gAllocations{0};
inline long allocations() { return gAllocations.load(std::memory_order_relaxed); }
constexpr bool kCountingAllocations =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    false;
#else
    true;
#endif

// Reports the allocations since `before` per iteration as the counter `name`.
inline void reportAllocationsPerCall(benchmark::State& state, long before, const char* name = "allocs_per_call") {
  if (kCountingAllocations && state.iterations() > 0)
    state.counters[name] = static_cast<double>(allocations() - before) / static_cast<double>(state.iterations());
}
}  // namespace kxbench

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* malloc(size_t n) {
  kxbench::gAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t m) {
  kxbench::gAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, m);
}
extern "C" void* realloc(void* p, size_t n) {
  kxbench::gAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}
#endif
