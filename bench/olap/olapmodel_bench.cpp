// The OLAP model: generating the statement of a 200-field cube whose 40
// calculated facts (formulas and divisions) chain three deep, beside the
// same cube with those facts plain; and reading every field of 1,000,000
// sales records of the in-memory table loaded from their record text,
// beside decoding the same bytes into plain structs; cloning a 200-field
// report structure through its component text, beside copying it item by
// item.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "domain/olap/extbases.h"
#include "domain/olap/olapitems.h"
#include "olap/cube/cubemodel.h"
#include "olap/cube/memorytable.h"
#include "olap/cube/sqlcubes.h"
#include "olap/sql/sqlsupp.h"

namespace vq {
namespace {

constexpr int kCubeFields = 200;
constexpr int kCalculated = 40;

// 160 columns (40 dimensions, 120 facts) and 40 more facts, calculated or plain.
std::unique_ptr<Tvq7OlapCube> MakeCube(bool calculated) {
  auto cube = std::make_unique<Tvq7OlapCube>(5);
  Tvq7OlapCubeFields* fields = cube->GetFields();
  auto add = [&](const std::string& name, tdDimAxis axis) {
    auto* f = static_cast<Tvq7OlapCubeField*>(fields->CreateItem(fields->NextIdent()));
    f->FFieldName = name;
    f->SetSysFieldName(String40(name));
    f->SetCalculationType(fcmExtSource);
    f->FOtherSourceType = axis == daFact ? "ftFloat" : "ftString";
    f->SetAxis(axis);
    return f;
  };
  const int columns = kCubeFields - kCalculated;
  for (int i = 0; i < columns; ++i) add("C" + std::to_string(i), i % 4 == 0 ? daVertDim : daFact);
  for (int i = 0; i < kCalculated; ++i) {
    const std::string name = "K" + std::to_string(i);
    if (!calculated) {
      add(name, daFact);
      continue;
    }
    auto* f = static_cast<Tvq7OlapCubeField*>(fields->CreateItem(fields->NextIdent()));
    f->SetSysFieldName(String40(name));
    // Chains of three: a formula over columns, a formula over it, a division of it.
    const int link = i % 3;
    if (link == 2) {
      f->SetCalculationType(fcmDivision);
      f->FFactNumerator = fields->FindByName("K" + std::to_string(i - 1), true)->GetIdent();
      f->FFactDenominator = fields->FindByName("C1", true)->GetIdent();
    } else {
      f->SetCalculationType(fcmDoFormula);
      f->GetFactFormula()->SetText(link == 0 ? "C" + std::to_string(1 + i % 100) + "*2+C2"
                                             : "K" + std::to_string(i - 1) + "/MAX");
    }
    f->SetAxis(daFact);
    f->Validate();
  }
  return cube;
}

void Generate(benchmark::State& state, bool calculated) {
  std::unique_ptr<Tvq7OlapCube> cube = MakeCube(calculated);
  TBaseDialect dialect(5);
  dialect.FSQLCaseConversion = "CASE WHEN %s = %s THEN %s ELSE %s END";
  TVQ7dbSQL db;
  db.QualifierCH = "\"";
  db.BaseDialect = &dialect;
  std::vector<std::string> all;
  for (int32_t i = 0; i < cube->GetFields()->GetCount(); ++i)
    all.push_back(cube->GetFields()->ItemAt(i)->GetSysFieldName().Value());
  for (auto _ : state) {
    TSQLOLAPQueryGenerator generator;
    std::vector<std::string> lines, names = all;
    generator.Generate(0, &db, lines, names, "vvq7CubeView5", cube.get());
    benchmark::DoNotOptimize(lines.data());
  }
}

void OlapQueryGenerate(benchmark::State& state) { Generate(state, true); }
void OlapQueryGenerateBaseline(benchmark::State& state) { Generate(state, false); }

// ---- the in-memory table

constexpr int kRecords = 1000000;

struct TSaleRecord {
  char dish[61];
  char restaurant[41];
  char waiter[41];
  double saleDate;
  double summa;
  double qnt;
};

struct TSalesData {
  std::string structure, records;
};

const TSalesData& ModelSales() {
  static const TSalesData data = [] {
    TMemoryTable table;
    table.SetFieldDefs({{"DISH", 0, 1, 0, 60},
                        {"RESTAURANT", 0, 1, 0, 40},
                        {"WAITER", 0, 1, 0, 40},
                        {"SALEDATE", 0, 11, 0, 0},
                        {"SUMMA", 0, 6, 0, 0},
                        {"QNT", 0, 6, 0, 0}});
    for (int r = 0; r < kRecords; ++r) {
      table.Append();
      table.SetValue(0, "Dish " + std::to_string(r % 320));
      table.SetValue(1, r % 2 ? "Riverside Bistro" : "Hilltop Grill");
      table.SetValue(2, "Waiter " + std::to_string(r % 4));
      table.SetValue(3, 46000.0 + r % 90 + (r % 24) / 24.0);
      table.SetValue(4, 10.0 + r % 97);
      table.SetValue(5, 1.0 + r % 3);
      table.Post();
    }
    return TSalesData{table.SaveStructure(), table.Records()};
  }();
  return data;
}

void MemTableScan(benchmark::State& state) {
  const TSalesData& data = ModelSales();
  for (auto _ : state) {
    TMemoryTable table;
    table.LoadFromStrings(data.structure, data.records);
    double sum = 0;
    size_t chars = 0;
    for (table.First(); table.Next();) {
      for (int f = 0; f < 3; ++f) chars += table.Value(f).AsString().size();
      for (int f = 3; f < 6; ++f) sum += table.Value(f).AsDouble();
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(chars);
  }
}

void MemTableScanBaseline(benchmark::State& state) {
  const TSalesData& data = ModelSales();
  const size_t recordSize = 61 + 41 + 41 + 8 + 8 + 8 + 8;
  for (auto _ : state) {
    std::string bytes = data.records;  // the table's own copy
    std::vector<TSaleRecord> rows(kRecords);
    double sum = 0;
    size_t chars = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
      const char* p = bytes.data() + r * recordSize;
      TSaleRecord& row = rows[r];
      std::memcpy(row.dish, p, 61);
      std::memcpy(row.restaurant, p + 61, 41);
      std::memcpy(row.waiter, p + 102, 41);
      std::memcpy(&row.saleDate, p + 143, 8);
      std::memcpy(&row.summa, p + 151, 8);
      std::memcpy(&row.qnt, p + 159, 8);
      chars += std::string(row.dish).size() + std::string(row.restaurant).size() + std::string(row.waiter).size();
      sum += row.saleDate + row.summa + row.qnt;
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(chars);
  }
}

// 40 dimensions on the three axes and 160 facts with formulas.
void FillStructure(tdCubeStruct& s) {
  for (int i = 0; i < kCubeFields; ++i) {
    tdCubeField* f = i < 40 ? static_cast<tdCubeField*>(s.Dims()->Add()) : static_cast<tdCubeField*>(s.Facts()->Add());
    f->PutFieldName("F" + std::to_string(i));
    f->PutCaption("Field " + std::to_string(i));
    if (i < 40) f->FDimAxis = tdDimAxis(daVertDim + i % 3);
    if (auto* fact = ObjectAs<tdCubeFact>(f)) fact->FFormula = "F" + std::to_string(i - 1) + "*2";
  }
}

void CubeStructClone(benchmark::State& state) {
  tdCubeStruct source;
  FillStructure(source);
  for (auto _ : state) {
    IPtr<ICubeStruct> copy = source.Clone();
    benchmark::DoNotOptimize(copy.Get());
  }
}

void CubeStructCloneBaseline(benchmark::State& state) {
  tdCubeStruct source;
  FillStructure(source);
  source.Sort();
  for (auto _ : state) {
    tdCubeStruct copy;
    copy.Dims()->Assign(source.Dims());
    copy.Facts()->Assign(source.Facts());
    copy.FCaption = source.FCaption;
    copy.FFileName = source.FFileName;
    benchmark::DoNotOptimize(copy.Dims()->Count());
  }
}

BENCHMARK(OlapQueryGenerate)->Unit(benchmark::kMillisecond);
BENCHMARK(OlapQueryGenerateBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(MemTableScan)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(MemTableScanBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CubeStructClone)->Unit(benchmark::kMillisecond);
BENCHMARK(CubeStructCloneBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq
