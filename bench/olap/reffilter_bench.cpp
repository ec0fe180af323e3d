// The values of one field over a 10,000-restaurant collection as a value
// filter offers them (ValueList: the ident and status rules per item),
// beside the baseline that reads the same field through its property
// record for each item.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../registry.h"
#include "../repeat.h"
#include "domain/halls/restaurants.h"
#include "domain/model/startup.h"
#include "domain/staff/access.h"
#include "olap/filters/reffilteritems.h"
#include "refs/items/refcollection.h"
#include "rtl/typinfo.h"

namespace vq {
namespace {

constexpr int kRestaurants = 10000;

TReferentCollection* Restaurants() {
  static TReferentCollection* restaurants = nullptr;
  static int owner = 0;
  if (bench::TakeReferenceRegistry(&owner, false)) {
    InitDomainModel();
    RefCollectionNames()[kRestaurantsRefNo] = "RESTAURANTS";
    restaurants = new TVQ7Restaurants();
    restaurants->SetName("RESTAURANTS");
    for (int i = 1; i <= kRestaurants; ++i) {
      auto* r = static_cast<TVQ7Restaurant*>(restaurants->CreateItem(i));
      r->SetFlag(TReferentItem::rfLoading, true);
      r->SetName(dynstr040("Restaurant " + std::to_string(i)));
      r->FStatus = rsActive;
      r->SetFlag(TReferentItem::rfLoading, false);
    }
    restaurants->MarkLoaded();
  }
  return restaurants;
}

void BM_DictValueList(benchmark::State& state) {
  Restaurants();
  for (auto _ : state) {
    std::vector<std::string> values = ValueList("Restaurants", "Name");
    benchmark::DoNotOptimize(values.data());
  }
  state.SetItemsProcessed(state.iterations() * kRestaurants);
}
BENCHMARK(BM_DictValueList)->Apply(bench::Repeated);

void BM_DictValueListBaseline(benchmark::State& state) {
  TReferentCollection* restaurants = Restaurants();
  const TPropInfo* name = TVQ7Restaurant::StaticClass()->FindProperty("Name");
  for (auto _ : state) {
    std::vector<std::string> values;
    for (int32_t i = 0; i < restaurants->GetCount(); ++i) values.push_back(GetStrProp(restaurants->Item(i), name));
    benchmark::DoNotOptimize(values.data());
  }
  state.SetItemsProcessed(state.iterations() * kRestaurants);
}
BENCHMARK(BM_DictValueListBaseline)->Apply(bench::Repeated);

}  // namespace
}  // namespace vq
