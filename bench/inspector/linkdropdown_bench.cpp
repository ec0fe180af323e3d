// A link drop-down over 20,000 target currencies: the values of a region's
// national-currency link (each candidate through the suitability test with
// its filter) and their descriptions sorted in the user's collation, beside
// the baseline of sorting the same 20,000 captions with the same collation.
#include <benchmark/benchmark.h>

#include <QCollator>
#include <QString>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../registry.h"
#include "../repeat.h"
#include "domain/halls/restaurants.h"
#include "domain/model/startup.h"
#include "domain/money/currencies.h"
#include "inspector/base/propreg.h"
#include "inspector/links/linkprop.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {
namespace {

constexpr int kTargets = 20000;

struct TSetup {
  TReferentCollection* currencies = nullptr;
  TVQ7RestaurantRegion region;
  std::unique_ptr<TRefProperty> editor;
  std::vector<std::string> captions;
};

TSetup& Setup() {
  static TSetup* setup = nullptr;
  if (bench::TakeReferenceRegistry(&setup, false))
    setup = [] {
      InitDomainModel();
      RegisterStandardPropertyEditors();
      RefCollectionNames()[52] = "CURRENCIES";
      auto* s = new TSetup;
      s->currencies = new TReferentCollection(TCurrency::StaticClass(), kTargets, 1024);
      s->currencies->SetName("CURRENCIES");
      for (int i = 1; i <= kTargets; ++i) {
        auto* c = static_cast<TCurrency*>(s->currencies->CreateItem(i));
        // Names in no particular order, mixed case.
        const std::string name = ((i * 7919) % 2 ? "currency " : "Currency ") + std::to_string((i * 7919) % kTargets);
        SetStrProp(c, c->ClassType()->FindProperty("Name"), name);
        c->FRateClass = 0;
        c->FStatus = rsActive;
        s->captions.push_back(name);
      }
      s->currencies->MarkLoaded();
      RegisterRefPropertyType(TypeInfoOf<TLinkToCurrency>(), TCurrency::StaticClass(), 0);
      s->editor = std::make_unique<TRefProperty>(nullptr, 1, nullptr);
      s->editor->SetPropEntry(0, &s->region, s->region.ClassType()->FindProperty("NationalCurrency"));
      s->editor->ShowCodes = false;
      return s;
    }();
  return *setup;
}

void BM_LinkDropDown(benchmark::State& state) {
  TSetup& s = Setup();
  for (auto _ : state) {
    TRefComboItems items = RefComboItemsOf(*s.editor);
    benchmark::DoNotOptimize(items.Entries.data());
  }
  state.SetItemsProcessed(state.iterations() * kTargets);
}
BENCHMARK(BM_LinkDropDown)->Apply(bench::Repeated);

// The values alone: every candidate through the suitability test.
void BM_LinkValues(benchmark::State& state) {
  TSetup& s = Setup();
  for (auto _ : state) {
    size_t count = 0;
    s.editor->GetValues([&](const std::string&, TObject*) { ++count; });
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * kTargets);
}
BENCHMARK(BM_LinkValues)->Apply(bench::Repeated);

void BM_LinkDropDownBaseline(benchmark::State& state) {
  TSetup& s = Setup();
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  for (auto _ : state) {
    std::vector<std::pair<QCollatorSortKey, size_t>> keys;
    keys.reserve(s.captions.size());
    for (size_t i = 0; i < s.captions.size(); ++i)
      keys.emplace_back(collator.sortKey(QString::fromStdString(s.captions[i]).toCaseFolded()), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    std::vector<std::string> sorted;
    sorted.reserve(keys.size());
    for (const auto& k : keys) sorted.push_back(s.captions[k.second]);
    benchmark::DoNotOptimize(sorted.data());
  }
  state.SetItemsProcessed(state.iterations() * kTargets);
}
BENCHMARK(BM_LinkDropDownBaseline)->Apply(bench::Repeated);

}  // namespace
}  // namespace vq
