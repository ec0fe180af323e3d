// Insert then load 100,000 rows of 20 columns: through the driver and through
// the bare sqlite3 C API, side by side in one run. Each opens its database
// once, outside the timed loop; a repetition starts from an empty table.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "localdb/base/dbtrans.h"
#include "localdb/sqlite/sqlitekinds.h"

namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 20;

std::string DriverTempFile(const char* name) {
  auto p = std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()) + ".db");
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(p.string() + suffix);
  return p.string();
}

std::string CreateSQL() {
  std::string sql = "CREATE TABLE T (";
  for (int c = 0; c < kColumns; ++c)
    sql += (c ? ", C" : "C") + std::to_string(c) + (c % 2 ? " INT32" : " CHARACTER(20)");
  return sql + ")";
}

std::string InsertSQL() {
  std::string sql = "INSERT INTO T VALUES (";
  for (int c = 0; c < kColumns; ++c) sql += c ? ", ?" : "?";
  return sql + ")";
}

void BM_Driver(benchmark::State& state) {
  using namespace vq;
  const auto& drv = TvqdbSQLiteCMN::Class();
  std::string file = DriverTempFile("vq_bench_driver");
  drv.createVQDataBase(file, "");
  drv.OpenDBAlias(file, "", "bench");
  const TStringList insert = SQLLines(InsertSQL());
  for (auto _ : state) {
    state.PauseTiming();
    drv.executeCommand("bench", "DROP TABLE IF EXISTS T", {});
    drv.executeCommand("bench", CreateSQL(), {});
    state.ResumeTiming();
    {
      TTransactionScope tr(drv.getTransactionManager("bench"), "bench");
      TArrayOfConst row(kColumns);
      for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) row[c] = c % 2 ? TVarRec(r + c) : TVarRec("text" + std::to_string(r));
        drv.executeCommand("bench", insert, row);
      }
      tr.Commit();
    }
    auto ds = drv.executeQuery("bench", "SELECT * FROM T", {});
    benchmark::DoNotOptimize(ds->RecordCount());
  }
  drv.CloseDBAlias("bench");
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_BareSQLite(benchmark::State& state) {
  std::string file = DriverTempFile("vq_bench_bare");
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3_exec(db, "DROP TABLE IF EXISTS T", nullptr, nullptr, nullptr);
    sqlite3_exec(db, CreateSQL().c_str(), nullptr, nullptr, nullptr);
    state.ResumeTiming();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, InsertSQL().c_str(), -1, &ins, nullptr);
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        if (c % 2) {
          sqlite3_bind_int(ins, c + 1, r + c);
        } else {
          std::string t = "text" + std::to_string(r);
          sqlite3_bind_text(ins, c + 1, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        }
      }
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // Load every value into memory as the driver does.
    sqlite3_stmt* sel = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM T", -1, &sel, nullptr);
    std::vector<std::vector<std::string>> texts;
    std::vector<std::vector<int>> ints;
    while (sqlite3_step(sel) == SQLITE_ROW) {
      texts.emplace_back();
      ints.emplace_back();
      for (int c = 0; c < kColumns; ++c) {
        if (c % 2)
          ints.back().push_back(sqlite3_column_int(sel, c));
        else
          texts.back().emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(sel, c)),
                                    sqlite3_column_bytes(sel, c));
      }
    }
    sqlite3_finalize(sel);
    benchmark::DoNotOptimize(texts.size());
  }
  sqlite3_close_v2(db);
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_BareSQLite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Driver)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
