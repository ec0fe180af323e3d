// Lookups in a collection of 100,000 items: through a secondary order keyed
// by a byte string, beside its baseline, the collection's own ident lookup.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "../repeat.h"
#include "refs/items/refcollection.h"
#include "refs/items/refindex.h"

namespace vq {
namespace {

// Order 0 keys an item by its code as 8 sortable bytes.
class TCodedItem : public TReferentItem {
  VQ_OBJECT(TCodedItem, TReferentItem)

 public:
  int32_t Code = 0;
  void GetSecondaryKey(int32_t orderType, std::string& key) override {
    const auto v = uint32_t(Code) ^ 0x80000000u;
    key.assign({'C', 'O', 'D', 'E', char(v >> 24), char(v >> 16), char(v >> 8), char(v)});
  }
};

VQ_BEGIN_CLASS(TCodedItem)
VQ_END_CLASS

constexpr int kIndexItems = 100000;
constexpr int kIndexLookups = 1000000;

struct TIndexFixture {
  TReferentCollection* collection = new TReferentCollection(TCodedItem::StaticClass(), kIndexItems, 1024);
  std::vector<int32_t> idents;
  std::vector<std::string> keys;

  TIndexFixture() {
    for (int i = 0; i < kIndexItems; ++i)
      static_cast<TCodedItem*>(collection->CreateItem(i * 3 + 1))->Code = 7 * (kIndexItems - i);
    collection->Indexes().SetSecondaryOrderCount(1);
    collection->MarkLoaded();
    std::mt19937 random(42);
    for (int i = 0; i < kIndexLookups; ++i) {
      auto* item = static_cast<TCodedItem*>(collection->At(int32_t(random() % kIndexItems)));
      idents.push_back(item->GetIdent());
      std::string key;
      item->GetSecondaryKey(0, key);
      keys.push_back(std::move(key));
    }
  }
};

TIndexFixture& IndexData() {
  static TIndexFixture fixture;
  return fixture;
}

// The baseline: the collection's own lookup by ident.
void BM_FindBySecondaryKeyBaseline(benchmark::State& state) {
  TIndexFixture& f = IndexData();
  for (auto _ : state) {
    int64_t found = 0;
    for (int32_t ident : f.idents) found += f.collection->FindItem(ident) != nullptr;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kIndexLookups);
}
BENCHMARK(BM_FindBySecondaryKeyBaseline)->Unit(benchmark::kMillisecond)->Apply(bench::Repeated);

void BM_FindBySecondaryKey(benchmark::State& state) {
  TIndexFixture& f = IndexData();
  TSecondaryOrder* order = f.collection->Indexes().GetSecondaryOrder(0);
  for (auto _ : state) {
    int64_t found = 0;
    TReferentItem* item = nullptr;
    for (const std::string& key : f.keys) found += order->FindItem(key, item);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kIndexLookups);
}
BENCHMARK(BM_FindBySecondaryKey)->Unit(benchmark::kMillisecond)->Apply(bench::Repeated);

}  // namespace
}  // namespace vq
