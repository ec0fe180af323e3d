// Property-record lookup by name on a reference class whose items carry one
// synthetic property per item of a linked 1,000-item collection, beside the
// lookup of a published property of the same class.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "../registry.h"
#include "refs/items/classprops.h"
#include "refs/items/refregistry.h"

namespace vq {
namespace {

constexpr int32_t kTaxesRefNo = 12;
constexpr int kLinkedItems = 1000;
constexpr int kLookups = 1000000;

class TBenchTax : public TReferentItem {
  VQ_OBJECT(TBenchTax, TReferentItem)
};

// A rate per tax, read and written through the linked tax's ident.
class TBenchRated : public TReferentItem {
  VQ_OBJECT(TBenchRated, TReferentItem)

 public:
  int32_t Code = 0;
  std::string Title;
  static int64_t GetRate(const TObject*, const TPropInfo* p) { return p->Index; }
  static void SetRate(TObject*, const TPropInfo*, int64_t) {}
  int GetRefPropTypes(TRefPropTypes& types) const override {
    TRefPropType type;
    type.RefNo = kTaxesRefNo;
    type.TypeInfo = TypeInfoOf<int32_t>();
    type.Getter = reinterpret_cast<TPropThunk>(&GetRate);
    type.Setter = reinterpret_cast<TPropThunk>(&SetRate);
    types.push_back(type);
    return static_cast<int>(types.size());
  }
};

VQ_BEGIN_CLASS(TBenchTax)
VQ_END_CLASS

VQ_BEGIN_CLASS(TBenchRated)
VQ_PROP(Code, &TBenchRated::Code, &TBenchRated::Code);
VQ_PROP(Title, &TBenchRated::Title, &TBenchRated::Title);
VQ_END_CLASS

// The registry with a loaded 1,000-item "TAXES" collection, made once.
void EnsureTaxes() {
  static bool ready = false;
  if (bench::TakeReferenceRegistry(&ready, false))
    ready = [] {
      RefCollectionNames()[kTaxesRefNo] = "TAXES";
      auto* taxes = new TReferentCollection(TBenchTax::StaticClass(), kLinkedItems, 64);
      taxes->SetName("TAXES");
      for (int i = 1; i <= kLinkedItems; ++i) taxes->CreateItem(i);
      taxes->MarkLoaded();
      return true;
    }();
  (void)ready;
}

constexpr std::string_view kReferenceNames[] = {"TAXES^500", "taxes^17",  "TAXES^999", "TAXES^1",
                                                "TAXES^310", "Taxes^250", "TAXES^8",   "TAXES^744"};
constexpr std::string_view kPublishedNames[] = {"Code", "title", "CODE", "Title", "code", "TITLE", "Code", "Title"};

template <const std::string_view (&Names)[8]>
void LookUp(benchmark::State& state) {
  EnsureTaxes();
  TClass cls = TBenchRated::StaticClass();
  for (auto _ : state) {
    int64_t found = 0;
    for (int r = 0; r < kLookups; ++r) found += GetClassPropInfo(cls, Names[r & 7], {}, false) != nullptr;
    if (found != kLookups) state.SkipWithError("a lookup missed");
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}

void BM_LookUpPublishedProperty(benchmark::State& state) { LookUp<kPublishedNames>(state); }
void BM_LookUpReferenceProperty(benchmark::State& state) { LookUp<kReferenceNames>(state); }
BENCHMARK(BM_LookUpPublishedProperty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookUpReferenceProperty)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq
