// The editor's change queue under a burst: 10,000 change reports of 2,000
// items (each item updated several times, some inserted first) queued with
// their coalescing, beside the baseline of pushing the same reports into a
// vector and then sorting it and making it unique by item and kind.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "../repeat.h"
#include "refedit/window/notifyqueue.h"
#include "refs/items/referent.h"

namespace vq {
namespace {

constexpr int kItems = 2000;
constexpr int kReports = 10000;

struct TBurst {
  std::vector<std::unique_ptr<TReferentItem>> items;
  std::vector<TNotifyRec> reports;
};

const TBurst& Burst() {
  static const TBurst burst = [] {
    TBurst b;
    for (int i = 0; i < kItems; ++i) b.items.push_back(std::make_unique<TReferentItem>(i + 1));
    std::mt19937 random(42);
    std::uniform_int_distribution<int> pick(0, kItems - 1);
    for (int i = 0; i < kReports; ++i) {
      TReferentItem* item = b.items[size_t(pick(random))].get();
      const TNotifyChangeType kind = i % 5 == 0 ? nInserted : nUpdated;
      b.reports.push_back({nullptr, item, nullptr, kind, item->GetIdent()});
    }
    return b;
  }();
  return burst;
}

void BM_NotifyQueue(benchmark::State& state) {
  const TBurst& burst = Burst();
  TNotifyList list;
  for (auto _ : state) {
    for (const TNotifyRec& r : burst.reports) list.Add(r);
    benchmark::DoNotOptimize(list.Count());
    list.Take();
  }
  state.SetItemsProcessed(state.iterations() * kReports);
}
BENCHMARK(BM_NotifyQueue)->Apply(bench::Repeated);

void BM_NotifyQueueBaseline(benchmark::State& state) {
  const TBurst& burst = Burst();
  std::vector<TNotifyRec> list;
  for (auto _ : state) {
    for (const TNotifyRec& r : burst.reports) list.push_back(r);
    auto key = [](const TNotifyRec& r) { return std::make_pair(r.Item, int(r.Kind)); };
    std::stable_sort(list.begin(), list.end(),
                     [&](const TNotifyRec& a, const TNotifyRec& b) { return key(a) < key(b); });
    list.erase(std::unique(list.begin(), list.end(),
                           [&](const TNotifyRec& a, const TNotifyRec& b) { return key(a) == key(b); }),
               list.end());
    benchmark::DoNotOptimize(list.size());
    list.clear();
  }
  state.SetItemsProcessed(state.iterations() * kReports);
}
BENCHMARK(BM_NotifyQueueBaseline)->Apply(bench::Repeated);

}  // namespace
}  // namespace vq
