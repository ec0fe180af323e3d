#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "print/docsql/docsqldataset.h"
#include "print/pddb.h"
#include "print/pdvalues.h"
#include "rtl/datetime.h"

namespace vq {
namespace {

constexpr int kDocRows = 100000;

struct TRow {
  std::string Name;
  int32_t Qty;
  double Sum;
  bool Paid;
  double At;
  std::string Note;
};

const std::vector<TRow>& Rows() {
  static const std::vector<TRow> rows = [] {
    std::vector<TRow> r;
    r.reserve(kDocRows);
    for (int i = 0; i < kDocRows; ++i)
      r.push_back(
          {"Dish " + std::to_string(i), i % 7, i * 0.25, i % 2 == 0, 46000.5 + i, "note " + std::to_string(i % 13)});
    return r;
  }();
  return rows;
}

// A document's one dataset of six fields holding the same rows.
TPDDataSource& Source() {
  static TPDDataSource* source = [] {
    RegisterPDDataClasses();
    auto* s = new TPDDataSource;
    auto* set = s->AddDataSet(new TPDDataSet);
    set->SetName("Dishes");
    set->FieldDefs()->AddField(TPDVarType::vtString, "Name");
    set->FieldDefs()->AddField(TPDVarType::vtInteger, "Qty");
    set->FieldDefs()->AddField(TPDVarType::vtFloat, "Sum");
    set->FieldDefs()->AddField(TPDVarType::vtBoolean, "Paid");
    set->FieldDefs()->AddField(TPDVarType::vtDateTime, "At");
    set->FieldDefs()->AddField(TPDVarType::vtString, "Note");
    set->SetRawRecCount(kDocRows);
    for (int r = 0; r < kDocRows; ++r) {
      const TRow& row = Rows()[size_t(r)];
      set->SetValueAt(r, 0, VarFromStr(row.Name));
      set->SetValueAt(r, 1, VarFromInt(row.Qty));
      set->SetValueAt(r, 2, VarFromFloat(row.Sum));
      set->SetValueAt(r, 3, VarFromBool(row.Paid));
      set->SetValueAt(r, 4, VarFromDateTime(TDateTime(row.At)));
      set->SetValueAt(r, 5, VarFromStr(row.Note));
    }
    set->Open();
    return s;
  }();
  return *source;
}

// 100,000 rows of a six-field dataset into a new in-memory table through the
// read-only table, as the SQL object builds its tables.
void BM_DocSQLLoad(benchmark::State& state) {
  TPDDataSource& source = Source();
  for (auto _ : state) {
    TfrxVQ7DocSQLDataSet query;
    query.BuildTables(source);
    benchmark::DoNotOptimize(query.TableNames().size());
  }
  state.SetItemsProcessed(state.iterations() * kDocRows);
}
BENCHMARK(BM_DocSQLLoad)->Unit(benchmark::kMillisecond);

// The same rows from plain vectors: one prepared statement, one transaction.
void BM_DocSQLLoadBaseline(benchmark::State& state) {
  const std::vector<TRow>& rows = Rows();
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE \"Dishes\" (\"Name\" TEXT, \"Qty\" INTEGER, \"Sum\" REAL, \"Paid\" INTEGER, \"At\" "
                 "DATETIME, \"Note\" TEXT)",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO \"Dishes\" VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
    for (const TRow& row : rows) {
      sqlite3_bind_text(insert, 1, row.Name.data(), int(row.Name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(insert, 2, row.Qty);
      sqlite3_bind_double(insert, 3, row.Sum);
      sqlite3_bind_int(insert, 4, row.Paid);
      sqlite3_bind_double(insert, 5, row.At);
      sqlite3_bind_text(insert, 6, row.Note.data(), int(row.Note.size()), SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * kDocRows);
}
BENCHMARK(BM_DocSQLLoadBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq
