// The in-memory pivot of the cube engine: 1,000,000 sales rows pivoted by
// three dimensions (two down, one across with a total column) with two
// summed facts into a cube tree, beside the least any pivot must do: a hash
// aggregation of the same rows by their leaf keys. The pivot's own
// preparation (member numbering, fact columns) is part of the measured work.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "olap/cubedata.h"
#include "olap/cubemodel.h"
#include "olap/memorytable.h"
#include "olap/pivotcube.h"

namespace vq {
namespace {

constexpr int kRows = 1000000;
constexpr int32_t kStringType = 1, kFloatType = 6;

struct TSale {
  std::string Dish, Restaurant, Waiter;
  double Summa, Qnt;
};

const std::vector<TSale>& Sales() {
  static const std::vector<TSale> sales = [] {
    std::mt19937 random(7);
    std::vector<TSale> out;
    out.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
      out.push_back({"Dish " + std::to_string(random() % 320), "Restaurant " + std::to_string(random() % 4),
                     "Waiter " + std::to_string(random() % 12), double(random() % 6000) / 100, double(random() % 4)});
    return out;
  }();
  return sales;
}

const TMemoryTable& Table() {
  static const TMemoryTable table = [] {
    TMemoryTable t;
    t.SetFieldDefs({{.Name = "DISH", .DataType = kStringType, .Size = 20},
                    {.Name = "RESTAURANT", .DataType = kStringType, .Size = 20},
                    {.Name = "WAITER", .DataType = kStringType, .Size = 20},
                    {.Name = "SUMMA", .DataType = kFloatType},
                    {.Name = "QNT", .DataType = kFloatType}});
    for (const TSale& s : Sales()) {
      t.Append();
      t.SetValue(0, Variant(s.Dish));
      t.SetValue(1, Variant(s.Restaurant));
      t.SetValue(2, Variant(s.Waiter));
      t.SetValue(3, Variant(s.Summa));
      t.SetValue(4, Variant(s.Qnt));
      t.Post();
    }
    return t;
  }();
  return table;
}

void PivotMemory(benchmark::State& state) {
  const TMemoryTable& table = Table();
  tdCubeStruct structure;
  for (const char* name : {"RESTAURANT", "WAITER", "DISH"}) {
    auto* dim = static_cast<tdCubeDim*>(structure.Dims()->Add());
    dim->PutFieldName(name);
    dim->FDimAxis = std::string(name) == "DISH" ? daHorDim : daVertDim;
    dim->FDimFlags = tdDimFlags{dfTotal};
  }
  for (const char* name : {"SUMMA", "QNT"}) {
    auto* fact = static_cast<tdCubeFact*>(structure.Facts()->Add());
    fact->PutFieldName(name);
    fact->FAggrID = faSUM;
  }
  for (auto _ : state) {
    TPivotCube pivot;
    pivot.LoadRows(table);
    pivot.Define(structure);
    tdCubeData tree;
    pivot.BuildTree(tree);
    benchmark::DoNotOptimize(tree.ColCount);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// A zero is kept as a slot of zeros, which reads as null.
double NumberOf(const Variant& v) { return v.IsNull() ? 0.0 : v.AsDouble(); }

// The rows read from the same table, summed per (restaurant, waiter, dish).
void PivotMemoryBaseline(benchmark::State& state) {
  TMemoryTable table = Table();
  for (auto _ : state) {
    std::unordered_map<std::string, std::pair<double, double>> sums;
    for (table.First(); table.Next();) {
      auto& cell =
          sums[table.Value(1).AsString() + '\x01' + table.Value(2).AsString() + '\x01' + table.Value(0).AsString()];
      cell.first += NumberOf(table.Value(3));
      cell.second += NumberOf(table.Value(4));
    }
    benchmark::DoNotOptimize(sums.size());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(PivotMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PivotMemoryBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vq
