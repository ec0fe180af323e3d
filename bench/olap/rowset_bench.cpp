// A report server's answer of 1,000,000 rows (a restaurant, a month, two
// sums) loaded from its row-set text into the table the SQL report's
// dataset reads, every value read once; beside the baseline: splitting the
// same text's records into plain values at their known offsets.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "olap/cube/memorytable.h"
#include "olap/sql/rowsettext.h"

namespace vq {
namespace {

constexpr int kRowsetRows = 1000000;

struct TAnswer {
  std::string text;
  // Where the records start in the text, the record size and each field's offset.
  size_t records = 0;
  size_t recordSize = 0;
  std::vector<size_t> offsets;
};

const TAnswer& Answer() {
  static const TAnswer answer = [] {
    TMemoryTable table;
    table.SetFieldDefs(
        {{"RESTAURANT", 0, 1, 0, 40}, {"SALEDATE_3", 0, 3, 0, 0}, {"SUMMA", 0, 6, 0, 0}, {"QNT", 0, 6, 0, 0}});
    for (int r = 0; r < kRowsetRows; ++r) {
      table.Append();
      table.SetValue(0, r % 2 ? "Riverside Bistro" : "Hilltop Grill");
      table.SetValue(1, 1 + r % 12);
      table.SetValue(2, 10.0 + r % 97);
      table.SetValue(3, 1.0 + r % 3);
      table.Post();
    }
    TAnswer a;
    a.text = RowSetText(table);
    a.records = a.text.size() - table.Records().size();
    a.recordSize = size_t(table.RecordSize());
    size_t at = 0;
    for (int32_t f = 0; f < 4; ++f) {
      a.offsets.push_back(at);
      at += size_t(table.SlotSize(f));
    }
    return a;
  }();
  return answer;
}

void RowSetLoad(benchmark::State& state) {
  const TAnswer& answer = Answer();
  for (auto _ : state) {
    TMemoryTable rows;
    LoadRowSetText(answer.text, rows);
    size_t chars = 0;
    int64_t months = 0;
    double sum = 0;
    for (rows.First(); rows.Next();) {
      chars += rows.Value(0).AsString().size();
      months += rows.Value(1).AsInteger();
      sum += rows.Value(2).AsDouble() + rows.Value(3).AsDouble();
    }
    if (rows.RecordCount() != kRowsetRows) state.SkipWithError("rows lost");
    benchmark::DoNotOptimize(chars);
    benchmark::DoNotOptimize(months);
    benchmark::DoNotOptimize(sum);
  }
}

struct TRow {
  std::string restaurant;
  int32_t month = 0;
  double summa = 0, qnt = 0;
};

void RowSetLoadBaseline(benchmark::State& state) {
  const TAnswer& answer = Answer();
  for (auto _ : state) {
    std::vector<TRow> rows(kRowsetRows);
    const char* p = answer.text.data() + answer.records;
    size_t chars = 0;
    int64_t months = 0;
    double sum = 0;
    for (TRow& row : rows) {
      row.restaurant.assign(p + answer.offsets[0]);
      std::memcpy(&row.month, p + answer.offsets[1], 4);
      std::memcpy(&row.summa, p + answer.offsets[2], 8);
      std::memcpy(&row.qnt, p + answer.offsets[3], 8);
      chars += row.restaurant.size();
      months += row.month;
      sum += row.summa + row.qnt;
      p += answer.recordSize;
    }
    benchmark::DoNotOptimize(chars);
    benchmark::DoNotOptimize(months);
    benchmark::DoNotOptimize(sum);
  }
}

}  // namespace

BENCHMARK(RowSetLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RowSetLoadBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace vq
