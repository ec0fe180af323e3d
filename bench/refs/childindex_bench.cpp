// Children entering and leaving a 10,000-item leaf collection under a
// 100-node classifier, each change followed by a child count: the child
// index kept in step change by change, beside the same changes with the
// index rebuilt for every query (what a rebuild after each change costs).
#include <benchmark/benchmark.h>

#include <vector>

#include "../registry.h"
#include "refs/items/childreferent.h"
#include "refs/items/classif.h"
#include "refs/items/leafcollections.h"
#include "refs/items/refregistry.h"

namespace vq {
namespace {

constexpr int32_t kNodes = 100;
constexpr int32_t kLeaves = 10000;
constexpr int32_t kChanges = 200;

class TBenchNode : public TClassifierItem {
  VQ_OBJECT(TBenchNode, TClassifierItem)
};

class TBenchLeaf : public TReferentItem {
  VQ_OBJECT(TBenchLeaf, TReferentItem)

 public:
  int32_t GetParent() const { return Parent; }
  void SetParent(int32_t value) { SetParentPropValue(this, "PARENT", Parent, value); }
  int32_t Parent = 0;
};

class TBenchTree : public TClassifier {
  VQ_OBJECT(TBenchTree, TClassifier)

 public:
  TBenchTree() : TClassifier(TBenchNode::StaticClass(), 128, 128) {}
};

VQ_BEGIN_CLASS(TBenchNode)
VQ_END_CLASS

VQ_BEGIN_CLASS(TBenchLeaf)
VQ_PROP(PARENT, &TBenchLeaf::GetParent, &TBenchLeaf::SetParent);
VQ_END_CLASS

VQ_BEGIN_CLASS(TBenchTree)
VQ_END_CLASS

struct TChildFixture {
  TBenchTree* tree = new TBenchTree();
  TReferentCollection* leaves = new TReferentCollection(TBenchLeaf::StaticClass(), kLeaves + kChanges, 1024);
  std::vector<TReferentItem*> nodes;
  TCustomChildReferentCollectionHelper* helper = nullptr;

  TChildFixture() {
    tree->SetName("BENCHTREE");
    leaves->SetName("BENCHLEAVES");
    for (int32_t n = 0; n <= kNodes; ++n) nodes.push_back(static_cast<TReferentItem*>(tree->CreateItem(n)));
    tree->MarkLoaded();
    tree->FindRoot();
    for (int32_t i = 1; i <= kLeaves; ++i) static_cast<TBenchLeaf*>(leaves->CreateItem(i))->Parent = i % kNodes + 1;
    leaves->MarkLoaded();
    tree->GetLeafCollections().AddCollection(leaves);
    helper = dynamic_cast<TCustomChildReferentCollectionHelper*>(GetHelperFor(tree, leaves));
  }
};

TChildFixture& ChildData() {
  static TChildFixture* fixture = nullptr;
  if (bench::TakeReferenceRegistry(&fixture, false)) fixture = new TChildFixture;
  return *fixture;
}

template <bool RebuildEachQuery>
void InsertAndDelete(benchmark::State& state) {
  TChildFixture& f = ChildData();
  if (f.helper == nullptr) {
    state.SkipWithError("no child helper");
    return;
  }
  for (auto _ : state) {
    int64_t total = 0;
    for (int32_t i = 1; i <= kChanges; ++i) {
      auto* leaf = static_cast<TBenchLeaf*>(f.leaves->CreateItem(kLeaves + i));
      leaf->SetParent(i % kNodes + 1);
      if (RebuildEachQuery) f.helper->Invalidate();
      total += f.helper->GetChildCount(f.nodes[size_t(i % kNodes + 1)]);
    }
    for (int32_t i = 1; i <= kChanges; ++i) {
      f.leaves->DeleteAndFree(f.leaves->FindItem(kLeaves + i));
      if (RebuildEachQuery) f.helper->Invalidate();
      total += f.helper->GetChildCount(f.nodes[size_t(i % kNodes + 1)]);
    }
    // Each node holds 100 children, plus two of the added ones at most.
    if (total < int64_t(kChanges) * 2 * 100) state.SkipWithError("children went missing");
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kChanges * 2);
}

void BM_ChildIndexKeptInStep(benchmark::State& state) { InsertAndDelete<false>(state); }
void BM_ChildIndexRebuiltPerChange(benchmark::State& state) { InsertAndDelete<true>(state); }

BENCHMARK(BM_ChildIndexKeptInStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChildIndexRebuiltPerChange)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq
