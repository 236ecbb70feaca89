// Console reporter that also prints every benchmark as a ratio of reference benchmarks
// measured in the same run: absolute times on shared machines are noise, ratios are not.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace kxbench {

// A family measured against another run by run: each run of `measured` is divided by the run
// of `reference` with the same arguments and thread count (the same name after the family's).
struct RatioPair {
  std::string measured;
  std::string reference;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<std::string> references, std::vector<RatioPair> pairs = {})
      : references_(std::move(references)), pairs_(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) times_.emplace_back(run.benchmark_name(), run.GetAdjustedRealTime());
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const std::string& reference : references_) {
      double base = 0;
      for (const auto& [name, t] : times_) {
        if (name == reference) base = t;
      }
      if (base <= 0) continue;
      for (const auto& [name, t] : times_) {
        if (name != reference) printf("%s / %s = %.2f\n", name.c_str(), reference.c_str(), t / base);
      }
    }
    for (const RatioPair& pair : pairs_) {
      for (const auto& [name, t] : times_) {
        if (name.compare(0, pair.measured.size(), pair.measured) != 0) continue;
        const std::string counterpart = pair.reference + name.substr(pair.measured.size());
        for (const auto& [other, base] : times_) {
          if (other == counterpart && base > 0) printf("%s / %s = %.2f\n", name.c_str(), other.c_str(), t / base);
        }
      }
    }
  }

 private:
  std::vector<std::string> references_;
  std::vector<RatioPair> pairs_;
  std::vector<std::pair<std::string, double>> times_;
};

// main() of a benchmark program whose runs are reported against `references`.
inline int runWithRatios(int argc, char** argv, std::vector<std::string> references,
                         std::vector<RatioPair> pairs = {}) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(std::move(references), std::move(pairs));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace kxbench
