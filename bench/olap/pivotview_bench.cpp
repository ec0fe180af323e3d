#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "olap/cube/cubedata.h"
#include "olap/cube/cubemodel.h"
#include "olap/report/pivotwindow.h"
#include "rtl/stringlist.h"

namespace vq {
namespace {

constexpr int kViewRows = 20000;
constexpr int kColumns = 12;

// 20,000 dishes down (item idents as keys), 12 halls across, one fact.
struct TPivotFixture {
  tdCubeData Tree;
  tdCubeStruct Structure;
  std::unordered_map<std::string, std::string> Names;

  TPivotFixture() {
    auto* dish = static_cast<tdCubeDim*>(Structure.Dims()->Add());
    dish->PutFieldName("DISH");
    dish->FDimAxis = daVertDim;
    auto* hall = static_cast<tdCubeDim*>(Structure.Dims()->Add());
    hall->PutFieldName("HALL");
    hall->FDimAxis = daHorDim;
    static_cast<tdCubeFact*>(Structure.Facts()->Add())->PutFieldName("SUMMA");
    Tree.ColCount = kColumns;
    Tree.MarkCount = 1;
    TCubeNode& root = Tree.Root();
    root.Caption = "Totals";
    for (int c = 0; c < kColumns; ++c) {
      TCubeCol* col = root.AddCol();
      col->Headers().Add("Hall " + std::to_string(c));
      col->FactValues().Add(std::to_string(kViewRows * c));
    }
    for (int r = 1; r <= kViewRows; ++r) {
      TCubeNode* node = root.AddChild();
      node->Key = std::to_string(r);
      node->Caption = node->Key;
      for (int c = 0; c < kColumns; ++c) node->AddCol()->FactValues().Add(std::to_string(r + c) + ".5");
      Names[node->Key] = "Dish " + node->Key;
    }
  }
  std::string Caption(const std::string& dim, const std::string& key) const {
    if (dim != "DISH") return key;
    const auto found = Names.find(key);
    return found == Names.end() ? key : found->second;
  }
};

TPivotFixture& Fixture() {
  static TPivotFixture fixture;
  return fixture;
}

// The window's model of the pivot, dish idents shown as their names.
void BM_PivotViewRows(benchmark::State& state) {
  TPivotFixture& f = Fixture();
  const TMemberCaption caption = [&f](const std::string& dim, const std::string& key) { return f.Caption(dim, key); };
  for (auto _ : state) {
    TPivotView view = BuildPivotView(f.Tree, f.Structure, caption);
    benchmark::DoNotOptimize(view.Rows.data());
  }
  state.SetItemsProcessed(state.iterations() * kViewRows);
}
BENCHMARK(BM_PivotViewRows)->Unit(benchmark::kMillisecond);

// The same tree's cells copied into rows, one map look-up per value.
void BM_PivotViewRowsBaseline(benchmark::State& state) {
  TPivotFixture& f = Fixture();
  for (auto _ : state) {
    std::vector<std::pair<std::string, std::vector<std::string>>> rows;
    rows.reserve(kViewRows + 1);
    TCubeNode& root = f.Tree.Root();
    for (int r = 0; r < root.ChildCount(); ++r) {
      TCubeNode* node = root.Child(r);
      std::vector<std::string> cells;
      cells.reserve(kColumns);
      for (int c = 0; c < node->ColCount(); ++c) cells.push_back(node->OwnCol(c)->FactValues().Strings(0));
      rows.emplace_back(f.Caption("DISH", node->Key), std::move(cells));
    }
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * kViewRows);
}
BENCHMARK(BM_PivotViewRowsBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq
