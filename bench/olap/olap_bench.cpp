// The bulk-copy data file of 100,000 rows of 20 fields (texts, integers,
// numbers, dates and flags) beside the baseline: the same values already as
// text, written as UTF-16LE in one pass.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "localdb/dataset.h"
#include "olap/bcpfile.h"
#include "rtl/datetime.h"

namespace vq {
namespace {

constexpr int kRows = 100000;
constexpr int kFields = 20;

TFieldType KindOf(int field) {
  switch (field % 5) {
    case 0:
      return TFieldType::ftString;
    case 1:
      return TFieldType::ftInteger;
    case 2:
      return TFieldType::ftFloat;
    case 3:
      return TFieldType::ftDateTime;
    default:
      return TFieldType::ftBoolean;
  }
}

TDataSet& Rows() {
  static std::unique_ptr<TDataSet> set = [] {
    auto s = std::make_unique<TDataSet>("FACTS");
    s->FieldDefs().push_back({"RECID", TFieldType::ftInteger, 0});
    for (int f = 0; f < kFields; ++f) s->FieldDefs().push_back({"F" + std::to_string(f), KindOf(f), 20});
    s->Open();
    double day = EncodeDateTime(2024, 3, 1, 14, 5, 9, 120).Value();
    for (int r = 0; r < kRows; ++r) {
      Variant* v = s->AppendLoaded();
      v[0] = Variant(r);
      for (int f = 0; f < kFields; ++f) {
        switch (KindOf(f)) {
          case TFieldType::ftString:
            v[f + 1] = Variant("item " + std::to_string(r % 977));
            break;
          case TFieldType::ftInteger:
            v[f + 1] = Variant(r * 7 + f);
            break;
          case TFieldType::ftFloat:
            v[f + 1] = Variant(r * 0.25 + f);
            break;
          case TFieldType::ftDateTime:
            v[f + 1] = Variant::FromDate(day + r / 1440.0);
            break;
          default:
            v[f + 1] = Variant(r % 2 == 0);
            break;
        }
      }
    }
    return s;
  }();
  return *set;
}

void BcpDataFile(benchmark::State& state) {
  TDataSet& rows = Rows();
  for (auto _ : state) {
    rows.First();
    std::string out;
    out.reserve(64u << 20);
    if (!BuildBcpDataFile(rows, out)) state.SkipWithError("refused");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BcpDataFileBaseline(benchmark::State& state) {
  TDataSet& rows = Rows();
  // The same values as text, prepared outside the timing.
  std::vector<std::string> texts;
  texts.reserve(static_cast<size_t>(kRows) * kFields);
  for (rows.First(); !rows.Eof(); rows.Next())
    for (int f = 1; f <= kFields; ++f) texts.push_back(rows.Fields(f).AsString());
  for (auto _ : state) {
    std::string out;
    out.reserve(64u << 20);
    size_t i = 0;
    for (int r = 0; r < kRows; ++r) {
      for (int f = 0; f < kFields; ++f, ++i) {
        if (f) out.append("\t\0", 2);
        for (char c : texts[i]) {
          out += c;
          out += '\0';
        }
      }
      out.append("\r\0\n\0", 4);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BcpDataFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BcpDataFileBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq
