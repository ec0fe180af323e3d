// The price rows of 1,000 selected dishes over 10 price types, with 10,000
// prices and 10,000 local prices (half the rows come from each), beside the
// baseline of finding the same prices directly by the prices' key; and the
// table's price columns of those dishes filled from one price table, beside
// the baseline of the one pass that indexes the prices by dish.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "../registry.h"
#include "../repeat.h"
#include "benchdishes.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/prices.h"
#include "domain/menu/pricevalues.h"
#include "domain/model/startup.h"
#include "inspector/prices/pricecolumns.h"
#include "inspector/prices/pricerows.h"
#include "kernel/programcontext.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"

namespace vq {
namespace {

constexpr int kDishes = 2000;
constexpr int kSelected = 1000;
constexpr int kTypes = 10;

struct TPriceSetup {
  std::vector<TReferentItem*> selected;
  std::vector<TPriceType*> types;
};

void NameCollections() {
  RefCollectionNames()[kPriceTypesRefNo] = "PRICETYPES";
  RefCollectionNames()[kPricesRefNo] = "PRICES";
  RefCollectionNames()[kLocalPricesRefNo] = "LOCALPRICES";
  RefCollectionNames()[kMenuItemsRefNo] = "MENUITEMS";
}

TPriceSetup& PriceSetup() {
  static TPriceSetup* setup = nullptr;
  if (bench::TakeReferenceRegistry(&setup, false))
    setup = [] {
      InitDomainModel();
      NameCollections();
      auto* s = new TPriceSetup;
      auto* types = new TPriceTypes;
      types->SetName("PRICETYPES");
      for (int t = 1; t <= kTypes; ++t) {
        auto* type = static_cast<TPriceType*>(types->CreateItem(t));
        type->FName = dynstr040("Type " + std::to_string(t));
        type->FStatus = rsActive;
        type->FAllowOverridings = true;
        s->types.push_back(type);
      }
      types->MarkLoaded();
      MakeActiveDishes(kDishes, kSelected, s->selected);
      auto* prices = new TPrices;
      prices->SetName("PRICES");
      auto* local = new TLocalPricesColl;
      local->SetName("LOCALPRICES");
      int32_t priceIdent = 0;
      int32_t localIdent = 0;
      for (int d = 1; d <= kDishes; ++d)
        for (int t = 1; t <= kTypes; ++t) {
          const bool global = (d + t) % 2 == 0;
          auto* p = static_cast<TCommonPriceValue*>(global ? prices->CreateItem(++priceIdent)
                                                           : local->CreateItem(++localIdent));
          p->FObjectID = TLinkToSomeItem(d);
          p->FPriceType = TLinkToPriceType(t);
          p->FSpecies = psDish;
          p->FValue = TMoney(int64_t(d) * 100 + t);
        }
      prices->RebuildIndexes();
      local->RebuildIndexes();
      prices->MarkLoaded();
      local->MarkLoaded();
      return s;
    }();
  NameCollections();
  return *setup;
}

void BM_PriceRows(benchmark::State& state) {
  TPriceSetup& s = PriceSetup();
  for (auto _ : state) {
    TPriceRowValues rows{ProgramDialogs()};
    size_t length = 0;
    for (TReferentItem* dish : s.selected)
      for (TPriceType* type : s.types) length += rows.ValueText(dish, type, psDish).size();
    benchmark::DoNotOptimize(length);
  }
  state.SetItemsProcessed(state.iterations() * kSelected * kTypes);
}
BENCHMARK(BM_PriceRows)->Apply(bench::Repeated);

// The same values by the key alone: the own price, else the local one.
void BM_PriceRowsBaseline(benchmark::State& state) {
  TPriceSetup& s = PriceSetup();
  for (auto _ : state) {
    int64_t sum = 0;
    for (TReferentItem* dish : s.selected)
      for (TPriceType* type : s.types) {
        TCommonPriceValue* p = FindPriceValue(dish->GetIdent(), type->GetIdent(), psDish);
        if (p == nullptr) p = FindLocalPrice(dish->GetIdent(), type->GetIdent(), psDish);
        sum += p ? p->FValue.Value() : 0;
      }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSelected * kTypes);
}
BENCHMARK(BM_PriceRowsBaseline)->Apply(bench::Repeated);

// Every price column of the selected dishes, as the table view fills them:
// one price table, then a text per cell.
void BM_PriceColumnFill(benchmark::State& state) {
  TPriceSetup& s = PriceSetup();
  for (auto _ : state) {
    TPriceTable table;
    size_t length = 0;
    for (TPriceType* type : s.types)
      for (TReferentItem* dish : s.selected) length += table.ValueText(dish, type, psDish).size();
    benchmark::DoNotOptimize(length);
  }
  state.SetItemsProcessed(state.iterations() * kSelected * kTypes);
}
BENCHMARK(BM_PriceColumnFill)->Apply(bench::Repeated);

// One pass over both price collections into a map by dish, nothing read back.
void BM_PriceColumnFillBaseline(benchmark::State& state) {
  PriceSetup();
  for (auto _ : state) {
    std::unordered_map<int32_t, std::vector<TCommonPriceValue*>> byDish;
    for (int32_t refNo : {kPricesRefNo, kLocalPricesRefNo}) {
      TReferentCollection* prices = CollectionByRefNo(refNo);
      for (int32_t i = 0; i < prices->GetCount(); ++i) {
        auto* p = static_cast<TCommonPriceValue*>(prices->Item(i));
        byDish[p->FObjectID.Value()].push_back(p);
      }
    }
    benchmark::DoNotOptimize(byDish.size());
  }
  state.SetItemsProcessed(state.iterations() * kSelected * kTypes);
}
BENCHMARK(BM_PriceColumnFillBaseline)->Apply(bench::Repeated);

}  // namespace
}  // namespace vq
