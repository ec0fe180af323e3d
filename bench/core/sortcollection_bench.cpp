// Keyed collection against std::map doing the same work: lookups by ident in
// 100,000 items, and creating 100,000 items in ascending (also against a map
// inserting with the end as hint) and random order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "core/data/sortcollection.h"

namespace vq {
namespace {

constexpr int32_t kItems = 100000;
constexpr int kLookups = 1000000;

std::vector<int32_t> Idents(bool shuffled) {
  std::vector<int32_t> ids(kItems);
  std::iota(ids.begin(), ids.end(), 1);
  if (shuffled) std::shuffle(ids.begin(), ids.end(), std::mt19937(42));
  return ids;
}

std::vector<int32_t> Probes() {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> pick(1, kItems);
  std::vector<int32_t> probes(kLookups);
  for (auto& p : probes) p = pick(rng);
  return probes;
}

void BM_FindItem_SortCollection(benchmark::State& state) {
  TSortCollection c;
  c.SetItemClass(TIntegerID::StaticClass());
  for (int32_t id : Idents(true)) c.CreateItem(id);
  const auto probes = Probes();
  for (auto _ : state) {
    for (int32_t id : probes) benchmark::DoNotOptimize(c.FindItem(id));
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_FindItem_SortCollection)->Unit(benchmark::kMillisecond);

void BM_FindItem_StdMap(benchmark::State& state) {
  std::map<int32_t, std::unique_ptr<TIntegerID>> m;
  for (int32_t id : Idents(true)) m.emplace(id, std::make_unique<TIntegerID>(id));
  const auto probes = Probes();
  for (auto _ : state) {
    for (int32_t id : probes) {
      auto it = m.find(id);
      benchmark::DoNotOptimize(it == m.end() ? nullptr : it->second.get());
    }
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_FindItem_StdMap)->Unit(benchmark::kMillisecond);

void CreateSortCollection(benchmark::State& state, bool shuffled) {
  const auto ids = Idents(shuffled);
  for (auto _ : state) {
    TSortCollection c;
    c.SetItemClass(TIntegerID::StaticClass());
    for (int32_t id : ids) c.CreateItem(id);
    benchmark::DoNotOptimize(c.GetCount());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

void CreateStdMap(benchmark::State& state, bool shuffled) {
  const auto ids = Idents(shuffled);
  for (auto _ : state) {
    std::map<int32_t, std::unique_ptr<TIntegerID>> m;
    for (int32_t id : ids) m.emplace(id, std::make_unique<TIntegerID>(id));
    benchmark::DoNotOptimize(m.size());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

// Ascending creation against the best a map can do with ascending keys.
void BM_CreateAscending_StdMapHint(benchmark::State& state) {
  const auto ids = Idents(false);
  for (auto _ : state) {
    std::map<int32_t, std::unique_ptr<TIntegerID>> m;
    for (int32_t id : ids) m.emplace_hint(m.end(), id, std::make_unique<TIntegerID>(id));
    benchmark::DoNotOptimize(m.size());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_CreateAscending_SortCollection(benchmark::State& s) { CreateSortCollection(s, false); }
void BM_CreateAscending_StdMap(benchmark::State& s) { CreateStdMap(s, false); }
void BM_CreateRandom_SortCollection(benchmark::State& s) { CreateSortCollection(s, true); }
void BM_CreateRandom_StdMap(benchmark::State& s) { CreateStdMap(s, true); }
BENCHMARK(BM_CreateAscending_SortCollection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateAscending_StdMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateAscending_StdMapHint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateRandom_SortCollection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateRandom_StdMap)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq
