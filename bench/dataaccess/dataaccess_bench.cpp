// A file partition write (sequence check, temporary file, fsync, rename, sequence file
// rewrite and sync) beside a bare write + fsync + rename of the same bytes, interleaved so
// that both see the same disk. The figure that matters is the ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "module/dataaccess/FileDataAccessor.h"

namespace {

struct Dir {
  Dir() {
    char pattern[] = "/tmp/kxda_bench_XXXXXX";
    path = mkdtemp(pattern);
  }
  ~Dir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void bareWrite(const std::string& dir, const std::vector<uint8_t>& data) {
  const std::string tmp = dir + "/bare.tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return;
  benchmark::DoNotOptimize(::write(fd, data.data(), data.size()));
  ::fsync(fd);
  ::close(fd);
  ::rename(tmp.c_str(), (dir + "/bare.bin.ref").c_str());
}

void BM_PartitionWriteVsBareWrite(benchmark::State& state) {
  Dir dir;
  dataaccesshal::FileDataAccessor accessor(dir.path, "");
  const std::vector<uint8_t> data(static_cast<size_t>(state.range(0)), 0x5A);
  uint64_t size = 0;
  uint32_t sequence = 0;
  accessor.readPartition(1, nullptr, &size, &sequence);
  double partition = 0, bare = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    accessor.writePartition(1, true, data.data(), data.size(), &sequence);
    partition += seconds(t0);
    t0 = std::chrono::steady_clock::now();
    bareWrite(dir.path, data);
    bare += seconds(t0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["partition_us"] = partition / n * 1e6;
  state.counters["bare_us"] = bare / n * 1e6;
  state.counters["partition_over_bare"] = partition / bare;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PartitionWriteVsBareWrite)->Arg(4 << 10)->Arg(1 << 20)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
