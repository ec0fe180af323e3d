// Repetitions for benchmarks compared with a baseline in the same program:
// each case runs five times and reports its minimum beside mean and median,
// the figure least disturbed by whatever else the machine runs.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace vq::bench {

// Use as BENCHMARK(X)->Apply(bench::Repeated).
inline void Repeated(benchmark::internal::Benchmark* b) {
  b->Repetitions(5)->ComputeStatistics(
      "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

}  // namespace vq::bench
