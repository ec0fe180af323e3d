// The bulk-copy data file of 100,000 rows of 20 fields (texts, integers,
// numbers, dates and flags) beside the baseline: the same values already as
// text, written as UTF-16LE in one pass. And the driver's pipeline for
// trivial statements beside handing them to the callbacks directly.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kernel/taskkernel.h"
#include "localdb/base/dataset.h"
#include "localdb/base/sqlcallbacks.h"
#include "olap/sql/bcpfile.h"
#include "olap/sql/sqlsupp.h"
#include "rtl/datetime.h"

namespace vq {
namespace {

constexpr int kBulkRows = 100000;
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
    for (int r = 0; r < kBulkRows; ++r) {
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
  state.SetItemsProcessed(state.iterations() * kBulkRows);
}

void BcpDataFileBaseline(benchmark::State& state) {
  TDataSet& rows = Rows();
  // The same values as text, prepared outside the timing.
  std::vector<std::string> texts;
  texts.reserve(static_cast<size_t>(kBulkRows) * kFields);
  for (rows.First(); !rows.Eof(); rows.Next())
    for (int f = 1; f <= kFields; ++f) texts.push_back(rows.Fields(f).AsString());
  for (auto _ : state) {
    std::string out;
    out.reserve(64u << 20);
    size_t i = 0;
    for (int r = 0; r < kBulkRows; ++r) {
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
  state.SetItemsProcessed(state.iterations() * kBulkRows);
}

BENCHMARK(BcpDataFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BcpDataFileBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq

namespace vq {
namespace {

// Callbacks that run nothing: what remains is the driver's own pipeline.
class TNoopSQL : public ISQLCallbacks {
 public:
  int OpenConnection(const std::string&) override { return 0; }
  void SQLConfConnection(int, TSQLConnConfigData) override {}
  std::unique_ptr<TDataSet> GetTable(int, const std::string&) override { return nullptr; }
  void SQLExecuteQuery(std::unique_ptr<TDataSet>& query, int, const TSQLParams*, const std::vector<int>&, int,
                       const std::string&) override {
    query.reset();
  }
  int BeginTrans(int) override { return 1; }
  void CommitTrans(int) override {}
  void RollbackTrans(int) override {}
  int GetNativeErrors(int, TDataSet*, TSQLNativeErrors& errors) override {
    errors.clear();
    return 0;
  }
  void ClearNativeErrors(int, TDataSet*) override {}
  int DebugLevelUp() override { return 0; }
  int DebugLevelDown() override { return 0; }
};

constexpr int kQueries = 10000;

// 10,000 trivial statements through the driver: synchronous, on the worker
// thread, and with every query logged (the same text, so one file).
void DriverQueries(benchmark::State& state) {
  auto callbacks = std::make_shared<TNoopSQL>();
  SetSQLCallbacks(callbacks);
  // The worker serves queries begun in the trusted thread only.
  std::unique_ptr<TTask0Scope> task0 = state.range(0) == 1 ? std::make_unique<TTask0Scope>() : nullptr;
  std::string folder = (std::filesystem::temp_directory_path() / ("vqsqlbench-" + std::to_string(::getpid()))).string();
  {
    TVQ7dbSQL db;
    db.SetOption(2, state.range(0) == 1);
    if (state.range(0) == 2) {
      db.SetQueryLoggingPath(folder);
      db.QueryLoggingType = TQueryLoggingType::ltAll;
    }
    for (auto _ : state)
      for (int i = 0; i < kQueries; ++i) db.ExecuteSQL("update t set a = 1", efExec | efFree);
  }
  std::filesystem::remove_all(folder);
  SetSQLCallbacks(nullptr);
  state.SetItemsProcessed(state.iterations() * kQueries);
}

// The baseline: the same statements handed to the callbacks directly.
void DriverQueriesBaseline(benchmark::State& state) {
  TNoopSQL callbacks;
  for (auto _ : state)
    for (int i = 0; i < kQueries; ++i) {
      std::unique_ptr<TDataSet> none;
      callbacks.SQLExecuteQuery(none, 0, nullptr, {0}, efExec | efFree, "update t set a = 1\r\n");
    }
  state.SetItemsProcessed(state.iterations() * kQueries);
}

BENCHMARK(DriverQueries)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(DriverQueriesBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq
