// The allowed-items set of the restaurant filter: (collection, ident) rows
// collected for every item of the restaurant-bound collections, built by
// sorting once and appending, beside inserting row by row into the sorted
// list (the baseline, quadratic in the number of rows).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "core/data/sortcollection.h"

namespace vq {
namespace {

// Rows of 20 restaurants' items in a random order, as a tree walk meets them.
std::vector<std::pair<int32_t, int32_t>> Rows(int64_t count) {
  std::vector<std::pair<int32_t, int32_t>> rows;
  rows.reserve(size_t(count));
  for (int64_t i = 0; i < count; ++i) rows.emplace_back(int32_t(20 + i % 7), int32_t(i));
  std::shuffle(rows.begin(), rows.end(), std::mt19937(42));
  return rows;
}

void BM_AllowedItemsInsertEach(benchmark::State& state) {
  const auto rows = Rows(state.range(0));
  for (auto _ : state) {
    TIntValuesList list(2);
    for (const auto& [refNo, ident] : rows) {
      const int32_t row[2] = {refNo, ident};
      list.AddValues(row);
    }
    benchmark::DoNotOptimize(list.GetCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_AllowedItemsSortThenAppend(benchmark::State& state) {
  const auto rows = Rows(state.range(0));
  for (auto _ : state) {
    auto sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    TIntValuesList list(2);
    for (const auto& [refNo, ident] : sorted) {
      const int32_t row[2] = {refNo, ident};
      list.AppendValues(row);
    }
    benchmark::DoNotOptimize(list.GetCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_AllowedItemsInsertEach)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllowedItemsSortThenAppend)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq
