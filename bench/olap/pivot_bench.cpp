// The pivot of the cube engine: 1,000,000 sales rows pivoted by three
// dimensions (two down, one across with a total column) with two summed
// facts into a cube tree, beside the least any pivot must do: in memory a
// hash aggregation of the same rows by their leaf keys (the pivot's own
// preparation, member numbering and fact columns, is measured too); on a
// private PostgreSQL cluster holding the same rows, the engine's GROUPING
// SETS statement with the tree made from its answer, beside the leaf GROUP BY
// fetched.
#include <benchmark/benchmark.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "../tempfolder.h"
#include "localdb/base/dataset.h"
#include "localdb/base/odbcsql.h"
#include "localdb/base/sqlcallbacks.h"
#include "olap/cube/cubedata.h"
#include "olap/cube/cubemodel.h"
#include "olap/cube/memorytable.h"
#include "olap/cube/pivotcube.h"
#include "olap/sql/sqlbasemngr.h"
#include "olap/sql/sqlsupp.h"
#include "support/pgcluster.h"

namespace vq {
namespace {

constexpr int kPivotRows = 1000000;
constexpr int32_t kStringType = 1, kFloatType = 6;

struct TSale {
  std::string Dish, Restaurant, Waiter;
  double Summa, Qnt;
};

const std::vector<TSale>& PivotSales() {
  static const std::vector<TSale> sales = [] {
    std::mt19937 random(7);
    std::vector<TSale> out;
    out.reserve(kPivotRows);
    for (int i = 0; i < kPivotRows; ++i)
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
    for (const TSale& s : PivotSales()) {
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

// Restaurants and waiters down, dishes across with totals; SUMMA and QNT summed.
void DefinePivot(tdCubeStruct& structure) {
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
}

void PivotMemory(benchmark::State& state) {
  const TMemoryTable& table = Table();
  tdCubeStruct structure;
  DefinePivot(structure);
  for (auto _ : state) {
    TPivotCube pivot;
    pivot.LoadRows(table);
    pivot.Define(structure);
    tdCubeData tree;
    pivot.BuildTree(tree);
    benchmark::DoNotOptimize(tree.ColCount);
  }
  state.SetItemsProcessed(state.iterations() * kPivotRows);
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
  state.SetItemsProcessed(state.iterations() * kPivotRows);
}

// The cluster with the table "sales1m": the memory case's rows, copied in
// from a file the server reads (its numbers as floats, as the memory table's).
// Its connection lives in callbacks of this fixture's own, put in place
// whenever its cases run: another case of the program replaces the
// process's callbacks, which drops the connections they hold.
TVQ7dbSQL& Postgres() {
  static test::PgCluster cluster;
  static const std::shared_ptr<ISQLCallbacks> callbacks = MakeOdbcSQLInterface(DefaultOdbcProviderDrivers());
  SetSQLCallbacks(callbacks);
  static std::unique_ptr<TVQ7dbSQL> db = [] {
    std::unique_ptr<TVQ7dbSQL> made = CreateSQLDriver("TVQ7dbPostgres");
    made->BaseParams = cluster.ConnectionString();
    made->ExecuteSQL(
        "create table sales1m (dish text, restaurant text, waiter text, summa double precision, qnt double precision)",
        efExec | efFree | efNoRecords);
    {
      const bench::TProcessTempFolder folder("vq-pivot-bench-");
      const std::string file = folder.Path() + "/sales.csv";
      {
        std::ofstream out(file, std::ios::binary);
        char number[32];
        auto put = [&](double value) {
          out.write(number, std::to_chars(number, number + sizeof number, value).ptr - number);
        };
        for (const TSale& sale : PivotSales()) {
          out << sale.Dish << ',' << sale.Restaurant << ',' << sale.Waiter << ',';
          put(sale.Summa);
          out << ',';
          put(sale.Qnt);
          out << '\n';
        }
      }
      // The server runs as another user when the benchmark runs as root.
      std::filesystem::permissions(folder.Path(), std::filesystem::perms::others_exec,
                                   std::filesystem::perm_options::add);
      std::filesystem::permissions(file, std::filesystem::perms::others_read, std::filesystem::perm_options::add);
      made->ExecuteSQL("copy sales1m from '" + file + "' with (format csv)", efExec | efFree | efNoRecords);
    }
    made->ExecuteSQL("analyze sales1m", efExec | efFree | efNoRecords);
    return made;
  }();
  return *db;
}

void PivotPostgres(benchmark::State& state) {
  TVQ7dbSQL& db = Postgres();
  tdCubeStruct structure;
  DefinePivot(structure);
  TPivotCube pivot;
  pivot.LoadRows(Table());  // the columns' types; the rows stay unread
  pivot.Define(structure);
  for (auto _ : state) {
    tdCubeData tree;
    if (!pivot.BuildTreeInDatabase(db, "sales1m", tree)) state.SkipWithError("the pivot was not given to the database");
    benchmark::DoNotOptimize(tree.ColCount);
  }
  state.SetItemsProcessed(state.iterations() * kPivotRows);
}

void PivotPostgresBaseline(benchmark::State& state) {
  TVQ7dbSQL& db = Postgres();
  for (auto _ : state) {
    std::unique_ptr<TDataSet> rows = db.ExecuteSQL(
        "select restaurant, waiter, dish, sum(summa), sum(qnt) from sales1m group by restaurant, waiter, dish", 0);
    double total = 0;
    for (rows->First(); !rows->Eof(); rows->Next()) total += rows->Fields(3).AsFloat();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kPivotRows);
}

BENCHMARK(PivotMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PivotMemoryBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PivotPostgres)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PivotPostgresBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vq
