// The parent price type's drop-down over 5,000 price types in chains up to
// 60 deep (each candidate's chain walked, refused chains remembered), beside
// its baseline: the base link list of the same collection and property
// without the chain rule.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "../../repeat.h"
#include "domain/menu/prices.h"
#include "domain/model/startup.h"
#include "inspector/base/propreg.h"
#include "inspector/links/linkprop.h"
#include "inspector/prices/pricetypeparents.h"
#include "refs/items/linktypes.h"
#include "refs/items/refregistry.h"
#include "rtl/typinfo.h"

namespace vq {
namespace {

constexpr int kTypes = 5000;
constexpr int kDepth = 60;

struct TParentsSetup {
  TPriceType* inspected = nullptr;
};

TParentsSetup& ParentsSetup() {
  static TParentsSetup* setup = [] {
    InitDomainModel();
    RegisterStandardPropertyEditors();
    StartBaseReferenceManager(false, "BENCH");
    RefCollectionNames()[kPriceTypesRefNo] = "PRICETYPES";
    auto* types = new TPriceTypes;
    types->SetName("PRICETYPES");
    // Chains of kDepth types: the first of each chain is a root, every
    // other type's parent is the one before it.
    for (int t = 1; t <= kTypes; ++t) {
      auto* type = static_cast<TPriceType*>(types->CreateItem(t));
      type->FName = dynstr040("Type " + std::to_string(t));
      type->FStatus = rsActive;
      type->FParentPriceType = TLinkToPriceTypeUsual((t - 1) % kDepth == 0 ? 0 : t - 1);
    }
    types->MarkLoaded();
    RefCollectionTable()[kPriceTypesRefNo] = types;
    RegisterRefPropertyType(TypeInfoOf<TLinkToPriceTypeUsual>(), TPriceType::StaticClass(), 0);
    auto* s = new TParentsSetup;
    // In the middle of a chain: the rest of its chain below it leads back.
    s->inspected = static_cast<TPriceType*>(types->FindItem(kTypes / 2 + kDepth / 2));
    return s;
  }();
  return *setup;
}

// The base list over the same collection: the editor that names it, without
// the chain rule.
class TPlainParentProperty : public TRefProperty {
 public:
  using TRefProperty::TRefProperty;
  int32_t GetRefName() override { return kPriceTypesRefNo; }
};

template <class TEditor>
void RunParentList(benchmark::State& state) {
  TParentsSetup& s = ParentsSetup();
  TEditor editor(nullptr, 1, nullptr);
  editor.SetPropEntry(0, s.inspected, s.inspected->ClassType()->FindProperty("ParentPriceType"));
  for (auto _ : state) {
    size_t count = 0;
    editor.GetValues([&](const std::string&, TObject*) { ++count; });
    if (count < kTypes / 2) state.SkipWithError("the list is nearly empty");
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * kTypes);
}

void BM_PriceTypeParents(benchmark::State& state) { RunParentList<TPriceTypeParentProperty>(state); }
BENCHMARK(BM_PriceTypeParents)->Apply(bench::Repeated);

void BM_PriceTypeParentsBaseline(benchmark::State& state) { RunParentList<TPlainParentProperty>(state); }
BENCHMARK(BM_PriceTypeParentsBaseline)->Apply(bench::Repeated);

}  // namespace
}  // namespace vq
