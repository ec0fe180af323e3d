// Typed property reads on reference items of a 50-property class: by name
// through the item's interface beside reads through a cached property record.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "refs/items/referent.h"

namespace vq {
namespace {

// 50 integer properties P0..P49.
class TWideItem : public TReferentItem {
  VQ_OBJECT(TWideItem, TReferentItem)

 public:
  int32_t V[50] = {};
  template <int I>
  int32_t Get() const {
    return V[I];
  }
};

template <int... I>
void AddProps(TClassBuilder<TWideItem>& b, std::integer_sequence<int, I...>) {
  static const std::string names[] = {("P" + std::to_string(I))...};
  (b.Prop<&TWideItem::Get<I>, nullptr>(names[I].c_str()), ...);
}

VQ_BEGIN_CLASS(TWideItem)
AddProps(b, std::make_integer_sequence<int, 50>{});
VQ_END_CLASS

constexpr int kItems = 1000;
constexpr int kReads = 1000000;

std::vector<TWideItem*>& Items() {
  static std::vector<TWideItem*> items = [] {
    std::vector<TWideItem*> v;
    for (int i = 0; i < kItems; ++i) {
      auto* item = new TWideItem();
      for (int p = 0; p < 50; ++p) item->V[p] = i + p;
      v.push_back(item);
    }
    return v;
  }();
  return items;
}

// Views: callers with literal names know the length, so no strlen per read.
constexpr std::string_view kNames[] = {"P3", "p17", "P49", "P0", "P31", "P25", "p8", "P44"};

void BM_ReadByName(benchmark::State& state) {
  auto& items = Items();
  for (auto _ : state) {
    int64_t sum = 0;
    for (int r = 0; r < kReads; ++r) {
      intptr_t value = 0;
      items[size_t(r % kItems)]->iGetOrdProperty(kNames[r & 7], value);
      sum += value;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_ReadByName)->Unit(benchmark::kMillisecond);

void BM_ReadByCachedRecord(benchmark::State& state) {
  auto& items = Items();
  const TPropInfo* props[8];
  for (int i = 0; i < 8; ++i) props[i] = TWideItem::StaticClass()->FindProperty(kNames[i]);
  for (auto _ : state) {
    int64_t sum = 0;
    for (int r = 0; r < kReads; ++r) sum += GetOrdProp(items[size_t(r % kItems)], props[r & 7]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_ReadByCachedRecord)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq
