// The settings analysis's link checks (groups 1 and 5) over 20,000 dishes
// and 20,000 prices whose fiscal groups and price types the reference links
// declare, beside the baseline of the same link values read through the
// rtl records and looked up by ident in their targets.
#include <benchmark/benchmark.h>

#include <vector>

#include "../registry.h"
#include "../repeat.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/prices.h"
#include "domain/menu/pricevalues.h"
#include "domain/meta/reftables.h"
#include "domain/model/startup.h"
#include "domain/money/taxes.h"
#include "refedit/tools/sysinfo.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/typinfo.h"

namespace vq {
namespace {

constexpr int kDishes = 20000;
constexpr int kGroups = 2;

struct TLinkSetup {
  TReferentCollection* dishes = nullptr;
  TReferentCollection* prices = nullptr;
  TReferentCollection* groups = nullptr;
  TReferentCollection* types = nullptr;
};

void NameCollections() {
  RefCollectionNames()[kRefLinksRefNo] = "REFLINKS";
  RefCollectionNames()[kTaxDishTypesRefNo] = "TAXDISHTYPES";
  RefCollectionNames()[kPriceTypesRefNo] = "PRICETYPES";
  RefCollectionNames()[kPricesRefNo] = "PRICES";
  RefCollectionNames()[kMenuItemsRefNo] = "MENUITEMS";
}

TLinkSetup& Setup() {
  static TLinkSetup* setup = nullptr;
  if (bench::TakeReferenceRegistry(&setup, false))
    setup = [] {
      InitDomainModel();
      NameCollections();
      auto* s = new TLinkSetup;
      auto* links = new TRefLinks;
      links->SetName("REFLINKS");
      auto* dishLink = static_cast<TRefLink*>(links->CreateItem(MakeRefLinkIdent(kMenuItemsRefNo, 1)));
      dishLink->SetTableNames("TaxDishType");
      dishLink->FLinkTable = kTaxDishTypesRefNo;
      auto* priceLink = static_cast<TRefLink*>(links->CreateItem(MakeRefLinkIdent(kPricesRefNo, 1)));
      priceLink->SetTableNames("PriceType");
      priceLink->FLinkTable = kPriceTypesRefNo;
      links->MarkLoaded();
      auto* groups = new TPriorityCollection(TTaxDishType::StaticClass(), 8, 8);
      groups->SetName("TAXDISHTYPES");
      for (int g = 1; g <= kGroups; ++g) static_cast<TTaxDishType*>(groups->CreateItem(g))->SetStatus(rsActive);
      groups->MarkLoaded();
      auto* types = new TPriceTypes;
      types->SetName("PRICETYPES");
      for (int t = 1; t <= kGroups; ++t) static_cast<TPriceType*>(types->CreateItem(t))->FStatus = rsActive;
      types->MarkLoaded();
      auto* dishes = new TVQ7MenuItems;
      dishes->SetName("MENUITEMS");
      auto* prices = new TPrices;
      prices->SetName("PRICES");
      for (int d = 1; d <= kDishes; ++d) {
        auto* dish = static_cast<TVQ7MenuItem*>(dishes->CreateItem(d));
        dish->FStatus = rsActive;
        dish->FTaxDishType = TLinkToTaxDishType(1 + d % kGroups);
        auto* p = static_cast<TCommonPriceValue*>(prices->CreateItem(d));
        p->FObjectID = TLinkToSomeItem(d);
        p->FPriceType = TLinkToPriceType(1 + d % kGroups);
        p->FSpecies = psDish;
      }
      dishes->MarkLoaded();
      prices->RebuildIndexes();
      prices->MarkLoaded();
      *s = {dishes, prices, groups, types};
      return s;
    }();
  NameCollections();
  return *setup;
}

void BM_SettingsAnalysisLinks(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    std::vector<TWarnFinding> missing, deleted;
    CheckLinks(false, missing);
    CheckLinks(true, deleted);
    if (!missing.empty() || !deleted.empty()) state.SkipWithError("the clean fixture has findings");
    benchmark::DoNotOptimize(missing.size() + deleted.size());
  }
  state.SetItemsProcessed(state.iterations() * 2 * 2 * kDishes);
}
BENCHMARK(BM_SettingsAnalysisLinks)->Apply(bench::Repeated);

// The same values: each item's link read through its class's record and
// looked up in its target, once for each of the two groups.
void BM_SettingsAnalysisLinksBaseline(benchmark::State& state) {
  TLinkSetup& s = Setup();
  const TPropInfo* dishProp = TVQ7MenuItem::StaticClass()->FindProperty("TaxDishType");
  const TPropInfo* priceProp = s.prices->GetItemClass()->FindProperty("PriceType");
  for (auto _ : state) {
    int found = 0;
    for (int pass = 0; pass < 2; ++pass) {
      for (int32_t i = 0; i < s.dishes->GetCount(); ++i)
        found += s.groups->Find(static_cast<int32_t>(GetOrdProp(s.dishes->Item(i), dishProp))) != nullptr;
      for (int32_t i = 0; i < s.prices->GetCount(); ++i)
        found += s.types->Find(static_cast<int32_t>(GetOrdProp(s.prices->Item(i), priceProp))) != nullptr;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * 2 * 2 * kDishes);
}
BENCHMARK(BM_SettingsAnalysisLinksBaseline)->Apply(bench::Repeated);

}  // namespace
}  // namespace vq
