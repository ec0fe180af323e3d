// Price calculation by formulas: RecalcObjectPrices of one dish over 50
// price types chained by script formulas (each type 1 % above the one
// before), beside the baseline of the same 50 values computed in C++ and
// written the same way. Each run moves the first type's price, so every
// type's price is written again.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "../repeat.h"
#include "../task0.h"
#include "core/values/fixedfmt.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/prices.h"
#include "domain/model/itemedit.h"
#include "domain/model/startup.h"
#include "kernel/taskkernel.h"
#include "refs/items/refregistry.h"
#include "script/pricecalc.h"

namespace vq {
namespace {

constexpr int kChained = 50;
constexpr int32_t kDish = 1;

struct TChainSetup {
  TCommonPriceValue* Base = nullptr;
  std::vector<TPriceType*> Types;  // the chained ones
  int64_t Round = 0;
};

void NameCollections() {
  RefCollectionNames()[kPriceTypesRefNo] = "PRICETYPES";
  RefCollectionNames()[kPriceFormulasRefNo] = "PRICEFORMULAS";
  RefCollectionNames()[kPricesRefNo] = "PRICES";
  RefCollectionNames()[kMenuItemsRefNo] = "MENUITEMS";
}

TChainSetup& ChainSetup() {
  static TChainSetup* setup = [] {
    // Items are edited on the program's first task.
    bench::EnsureTask0();
    InitDomainModel();
    if (AllReferences() == nullptr) StartBaseReferenceManager(false, "BENCH");
    IsRefServer = true;
    NameCollections();
    auto* s = new TChainSetup;
    auto* types = new TPriceTypes;
    types->SetName("PRICETYPES");
    auto* formulas = new TPriceFormulas;
    formulas->SetName("PRICEFORMULAS");
    for (int t = 1; t <= kChained + 1; ++t) {
      auto* type = static_cast<TPriceType*>(types->CreateItem(t));
      type->FName = dynstr040("Type " + std::to_string(t));
      type->FStatus = rsActive;
      if (t == 1) continue;
      s->Types.push_back(type);
      auto* f = static_cast<TPriceFormula*>(formulas->CreateItem(t));
      f->FPriceType = t;
      f->FScope = fsClassifier;
      f->FDefault = true;
      f->GetFormula()->SetText("PRICE := P" + std::to_string(t - 1) + " * 1.01;");
    }
    types->MarkLoaded();
    formulas->MarkLoaded();
    auto* dishes = new TVQ7MenuItems;
    dishes->SetName("MENUITEMS");
    static_cast<TVQ7MenuItem*>(dishes->CreateItem(kDish))->FStatus = rsActive;
    dishes->MarkLoaded();
    auto* prices = new TPrices;
    prices->SetName("PRICES");
    prices->SetIdentRange(1, 1 << 30);
    s->Base = static_cast<TCommonPriceValue*>(prices->CreateItem(1));
    s->Base->FObjectID = TLinkToSomeItem(kDish);
    s->Base->FPriceType = TLinkToPriceType(1);
    s->Base->FSpecies = psDish;
    s->Base->FValue = TMoney(1000);
    prices->RebuildIndexes();
    prices->MarkLoaded();
    SetPriceCalculationsOn(true);
    return s;
  }();
  NameCollections();
  return *setup;
}

// The next base price: 10.00 and 20.00 in turn.
void MoveBase(TChainSetup& s) { s.Base->FValue = TMoney(++s.Round % 2 == 0 ? 1000 : 2000); }

void BM_PriceRecalc(benchmark::State& state) {
  TChainSetup& s = ChainSetup();
  for (auto _ : state) {
    MoveBase(s);
    RecalcObjectPrices(kDish, kMenuItemsRefNo);
  }
  if (FindPriceValue(kDish, kChained + 1, psDish) == nullptr) state.SkipWithError("nothing was calculated");
  state.SetItemsProcessed(state.iterations() * kChained);
}
BENCHMARK(BM_PriceRecalc)->Apply(bench::Repeated);

// The same chain in C++: each value 1 % above the one before, to the cent,
// written as the calculation writes it.
void BM_PriceRecalcBaseline(benchmark::State& state) {
  TChainSetup& s = ChainSetup();
  auto* prices = CollectionByRefNo(kPricesRefNo);
  for (auto _ : state) {
    MoveBase(s);
    double value = static_cast<double>(s.Base->FValue.Value()) / 100.0;
    for (TPriceType* type : s.Types) {
      value *= 1.01;
      const int64_t cents = static_cast<int64_t>(std::nearbyint(value * 1e6)) / 10'000;
      value = static_cast<double>(cents) / 100.0;
      TCommonPriceValue* stored = FindPriceValue(kDish, type->GetIdent(), psDish);
      if (stored != nullptr) {
        EditAndPost(stored, [&] { stored->SetValue(TMoney(cents)); });
        continue;
      }
      auto* price = static_cast<TCommonPriceValue*>(prices->CreateNewItem(0, TPriceUsual::StaticClass()));
      price->FObjectID = TLinkToSomeItem(kDish);
      price->FSpecies = psDish;
      price->FPriceType = TLinkToPriceType(type->GetIdent());
      price->FValue = TMoney(cents);
      price->Post();
    }
  }
  state.SetItemsProcessed(state.iterations() * kChained);
}
BENCHMARK(BM_PriceRecalcBaseline)->Apply(bench::Repeated);

}  // namespace
}  // namespace vq
