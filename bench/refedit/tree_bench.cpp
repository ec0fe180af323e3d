// The classifier tree over 20,000 items (200 groups of 99 items on a
// menu-like hierarchy): drawTreeItems, which registers every item and makes
// the top-level nodes, beside the baseline of a recursive walk of the same
// hierarchy collecting item and parent. Also a rebuild of the rows of a
// 20,000-item tab sorted by name, and ten find keystrokes over them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../repeat.h"
#include "refedit/tree/classtree.h"
#include "refedit/views/itemviews.h"
#include "rtl/sysutils.h"

namespace vq {
namespace {

constexpr int kItems = 20000;
constexpr int kGroupSize = 100;  // a group and its 99 items

// A hierarchy held in arrays; items are the addresses of its records.
struct TRecord {
  int parent = -1;
  int level = 0;
  std::string name;
  std::vector<int> children;
};

class TArraySource : public ITreeSource {
 public:
  TArraySource() {
    records_.resize(kItems + 1);
    records_[0].name = "Menu";
    for (int i = 1; i <= kItems; ++i) {
      const bool group = (i - 1) % kGroupSize == 0;
      const int parent = group ? 0 : i - (i - 1) % kGroupSize;
      records_[size_t(i)] = {parent, group ? 0 : 1, (group ? "Group " : "Dish ") + std::to_string(kItems - i), {}};
      records_[size_t(parent)].children.push_back(i);
    }
  }
  TReferentItem* P(int i) { return reinterpret_cast<TReferentItem*>(&records_[size_t(i)]); }
  TRecord& R(TReferentItem* item) { return *reinterpret_cast<TRecord*>(item); }
  int Index(TReferentItem* item) { return static_cast<int>(&R(item) - records_.data()); }

  TReferentItem* Root() override { return P(0); }
  void ClassifierItems(std::vector<TReferentItem*>& out) override {
    for (int i = 0; i <= kItems; ++i)
      if (records_[size_t(i)].level == 0) out.push_back(P(i));
  }
  void Children(TReferentItem* item, std::vector<TReferentItem*>& out) override {
    for (int child : R(item != nullptr ? item : P(0)).children) out.push_back(P(child));
  }
  TReferentItem* Parent(TReferentItem* item) override {
    const int parent = R(item).parent;
    return parent < 0 ? nullptr : P(parent);
  }
  int Level(TReferentItem* item) override { return R(item).level; }
  TClass DeclaredClass(TReferentItem*) override { return nullptr; }
  bool Allowed(TReferentItem*) override { return true; }
  bool HasStatus(TReferentItem*) override { return true; }
  bool StatusDeleted(TReferentItem*) override { return false; }
  std::string Caption(TReferentItem* item) override { return R(item).name; }
  std::string Name(TReferentItem* item) override { return R(item).name; }
  std::string AltName(TReferentItem* item) override { return R(item).name; }
  int64_t Code(TReferentItem* item) override { return Index(item); }
  int Status(TReferentItem*) override { return 3; }
  TListingFacts ListingFacts(TReferentItem* item) override { return {R(item).level, true, true, false}; }

 private:
  std::vector<TRecord> records_;
};

TArraySource& Source() {
  static TArraySource source;
  return source;
}

void BM_TreeFill(benchmark::State& state) {
  TArraySource& source = Source();
  TvqClassTree tree(source);
  tree.Rule().TreeDepth = 3;  // groups and dishes in the tree
  for (auto _ : state) {
    tree.drawTreeItems();
    benchmark::DoNotOptimize(tree.RegistrySize());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_TreeFill)->Apply(bench::Repeated);

void Walk(TArraySource& source, TReferentItem* item, std::vector<std::pair<TReferentItem*, TReferentItem*>>& out) {
  std::vector<TReferentItem*> children;
  source.Children(item, children);
  for (TReferentItem* child : children) {
    out.emplace_back(child, item);
    Walk(source, child, out);
  }
}

void BM_TreeFillBaseline(benchmark::State& state) {
  TArraySource& source = Source();
  std::vector<std::pair<TReferentItem*, TReferentItem*>> pairs;
  for (auto _ : state) {
    pairs.clear();
    Walk(source, source.Root(), pairs);
    benchmark::DoNotOptimize(pairs.size());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_TreeFillBaseline)->Apply(bench::Repeated);

std::vector<TReferentItem*> AllItems(TArraySource& source) {
  std::vector<TReferentItem*> items;
  for (int i = 1; i <= kItems; ++i) items.push_back(source.P(i));
  return items;
}

// A kind-3 tab over all 20,000 items, rows sorted by name.
void BM_ListRebuild(benchmark::State& state) {
  TArraySource& source = Source();
  TvqClassTree tree(source);
  tree.Rule().TreeDepth = 3;
  TRowQuery query;
  query.Kind = 3;
  query.CollectionItems = AllItems(source);
  std::vector<TViewRow> rows;
  for (auto _ : state) {
    CollectRows(tree, source, query, nullptr, rows);
    SortViewRows(source, rows, asName);
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ListRebuild)->Apply(bench::Repeated);

// Ten keystrokes of a find by name: each narrows the 20,000 rows again.
void BM_FindTenKeystrokes(benchmark::State& state) {
  TArraySource& source = Source();
  TvqClassTree tree(source);
  tree.Rule().TreeDepth = 3;
  TRowQuery query;
  query.Kind = 3;
  query.CollectionItems = AllItems(source);
  const std::string typed = "Dish 12345";
  std::vector<TViewRow> rows;
  for (auto _ : state) {
    for (size_t n = 1; n <= typed.size(); ++n) {
      const std::string prefix = typed.substr(0, n);
      CollectRows(
          tree, source, query,
          [&](TReferentItem* item) {
            const std::string name = source.Name(item);
            return name.size() >= prefix.size() && SameText(std::string_view(name).substr(0, prefix.size()), prefix);
          },
          rows);
      SortViewRows(source, rows, asName);
      benchmark::DoNotOptimize(rows.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_FindTenKeystrokes)->Apply(bench::Repeated);

}  // namespace
}  // namespace vq
