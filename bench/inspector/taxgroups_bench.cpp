// The restaurant rows of the tax-group row for 1,000 selected dishes over
// 50 restaurants, with 50,000 entries in the global schedule, beside the
// baseline of the same values from a hash map of the entries built once.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "../registry.h"
#include "../repeat.h"
#include "benchdishes.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/menuitems.h"
#include "domain/model/startup.h"
#include "domain/settings/availability.h"
#include "inspector/prices/taxgroups.h"
#include "refs/items/refregistry.h"

namespace vq {
namespace taxbench {

constexpr int kRestaurants = 50;
constexpr int kDishes = 2000;
constexpr int kSelected = 1000;
constexpr int kEntries = 50000;

struct TTaxSetup {
  std::vector<TObject*> selected;
  std::vector<std::unique_ptr<TPropEditMenuItemTaxGroup4RestItem>> rows;
  std::unordered_map<std::string, int32_t> entries;  // the baseline's
};

void NameCollections() {
  RefCollectionNames()[kRestaurantsRefNo] = "RESTAURANTS";
  RefCollectionNames()[kMenuItemsRefNo] = "MENUITEMS";
  RefCollectionNames()[kAvailabilityGlobalRefNo] = "AVAILABILITYSCHEDULES";
}

TTaxSetup& TaxSetup() {
  static TTaxSetup* setup = nullptr;
  if (bench::TakeReferenceRegistry(&setup, false))
    setup = [] {
      InitDomainModel();
      NameCollections();
      auto* s = new TTaxSetup;
      auto* restaurants = new TVQ7Restaurants;
      restaurants->SetName("RESTAURANTS");
      std::vector<TVQ7Restaurant*> made;
      for (int r = 1; r <= kRestaurants; ++r) {
        auto* restaurant = static_cast<TVQ7Restaurant*>(restaurants->CreateItem(r));
        restaurant->FName = dynstr040("Restaurant " + std::to_string(r));
        restaurant->FStatus = rsActive;
        made.push_back(restaurant);
      }
      restaurants->MarkLoaded();
      MakeActiveDishes(kDishes, kSelected, s->selected);
      auto* schedule = new TAvailabilityScheduleCollGlobal;
      schedule->SetName("AVAILABILITYSCHEDULES");
      // Every dish at every other restaurant (half the look-ups find none).
      int32_t ident = 0;
      for (int d = 1; d <= kDishes && ident < kEntries; ++d)
        for (int r = 1; r <= kRestaurants && ident < kEntries; r += 2) {
          auto* e = static_cast<TAvailabilityScheduleItemCommon*>(schedule->CreateItem(++ident));
          e->FSalePntKind = kSalePointRestaurants;
          e->FSalePointID = TLinkToSomeItem(r);
          e->FObjectRefNo = kMenuItemsRefNo;
          e->FObjectIdent = TLinkToSomeItem(d);
          e->FTaxGroup = TLinkToTaxDishType(1 + (d + r) % 3);
        }
      schedule->MarkLoaded();
      const TPropInfo* prop = TVQ7MenuItem::StaticClass()->FindProperty("TaxDishType");
      for (TVQ7Restaurant* restaurant : made) {
        auto row = std::make_unique<TPropEditMenuItemTaxGroup4RestItem>(nullptr, kSelected, nullptr);
        for (int i = 0; i < kSelected; ++i) row->SetPropEntry(i, s->selected[size_t(i)], prop);
        row->SetRestaurant(restaurant);
        s->rows.push_back(std::move(row));
      }
      for (int32_t i = 1; i <= ident; ++i) {
        auto* e = static_cast<TAvailabilityScheduleItemCommon*>(schedule->FindItem(i));
        s->entries[AvailabilityKey(e->FSalePntKind, e->FSalePointID.Value(), e->FObjectRefNo,
                                   e->FObjectIdent.Value())] = e->FTaxGroup.Value();
      }
      return s;
    }();
  NameCollections();
  return *setup;
}

void BM_TaxGroupRows(benchmark::State& state) {
  TTaxSetup& s = TaxSetup();
  for (auto _ : state) {
    int64_t sum = 0;
    for (const auto& row : s.rows)
      for (int i = 0; i < kSelected; ++i) sum += row->GetValueAt(i);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSelected * kRestaurants);
}
BENCHMARK(BM_TaxGroupRows)->Apply(bench::Repeated);

void BM_TaxGroupRowsBaseline(benchmark::State& state) {
  TTaxSetup& s = TaxSetup();
  for (auto _ : state) {
    int64_t sum = 0;
    for (int r = 1; r <= kRestaurants; ++r)
      for (TObject* dish : s.selected) {
        auto it = s.entries.find(
            AvailabilityKey(kSalePointRestaurants, r, kMenuItemsRefNo, static_cast<TReferentItem*>(dish)->GetIdent()));
        sum += it != s.entries.end() ? it->second : 0;
      }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSelected * kRestaurants);
}
BENCHMARK(BM_TaxGroupRowsBaseline)->Apply(bench::Repeated);

}  // namespace taxbench
}  // namespace vq
