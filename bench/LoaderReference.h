// The loader's own cost, the reference for opening a library by name.
#pragma once

#include <benchmark/benchmark.h>
#include <dlfcn.h>

namespace kxbench {

// Loads and unloads `path` each iteration (the smallest library there is gives the loader
// alone).
inline void loadAndUnload(benchmark::State& state, const char* path) {
  for (auto _ : state) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
      state.SkipWithError(dlerror());
    else
      dlclose(handle);
  }
}

}  // namespace kxbench
