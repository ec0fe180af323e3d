// Format against snprintf as the baseline (BM_FormatBaseline), and sorted
// string-list inserts.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "rtl/format.h"
#include "rtl/stringlist.h"

namespace {

void BM_Format(benchmark::State& state) {
  for (auto _ : state) {
    std::string s = vq::Format("%s=%d (%.2f) [%8.8x]", {"key", 12345, 3.14159, 255});
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_Format);

void BM_FormatBaseline(benchmark::State& state) {
  char buf[128];
  for (auto _ : state) {
    int n = std::snprintf(buf, sizeof buf, "%s=%d (%.2f) [%8.8X]", "key", 12345, 3.14159, 255);
    std::string s(buf, n);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_FormatBaseline);

void BM_SortedStringListAdd(benchmark::State& state) {
  for (auto _ : state) {
    vq::TStringList list;
    list.SetSorted(true);
    for (int i = 0; i < state.range(0); ++i) list.Add(std::to_string(i * 7919 % 100003));
    benchmark::DoNotOptimize(list.Count());
  }
}
BENCHMARK(BM_SortedStringListAdd)->Arg(1000)->Arg(10000);

}  // namespace
