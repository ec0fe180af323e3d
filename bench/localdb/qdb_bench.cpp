// QDB beside the SQLite driver, in one run: reading 100,000 records through
// each driver's data set (QdbTableRead beside QdbTableReadBaseline), key
// searches, and inserting the same keys as one packet against one
// transaction. Files are built once, outside the timed loops.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "localdb/dataset.h"
#include "localdb/dbtrans.h"
#include "localdb/qdb/qdblow.h"
#include "localdb/qdb/vqdatabaseqdb.h"
#include "localdb/sqlitekinds.h"

namespace {

using namespace vq;

constexpr int kRows = 100000;

std::string TempFile(const char* name, const char* ext) {
  auto p = std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()) + ext);
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(p.string() + suffix);
  return p.string();
}

// Keys arrive in key order, as from a sorted source: a packet then shifts
// once per buffer page instead of once per out-of-order record.
std::int32_t KeyOf(int i) { return i; }

void DefineTable(TODatabase& db) {
  db.AddTable("T", 1, 4096);
  db.AddField(0, "K", qftLongint, 4);
  db.AddField(0, "V", qftLongint, 4);
  db.AddField(0, "NAME", qftString, 20);
  db.AddField(0, "PRICE", qftDouble, 8);
}

// Inserts the rows as one packet; true when every call succeeded.
bool PacketInsert(TOTable& t, int rows) {
  bool ok = t.BeginInsert(true) == qdbOk;
  for (int i = 0; i < rows && ok; ++i) {
    const std::int32_t k = KeyOf(i);
    t.SetFieldInteger(0, k);
    t.SetFieldInteger(1, i);
    t.SetFieldString(2, "name" + std::to_string(k));
    t.SetFieldDouble(3, k * 0.5);
    int pos;
    ok = t.Post(pos) == qdbOk;
  }
  int last;
  return ok && t.EndPacket(last) == qdbOk;
}

struct QdbFile {
  std::string path = TempFile("vq_bench_qdb", ".qdb");
  QdbFile() {
    TODatabase db;
    db.SetFileName(path);
    db.SetPassword("bench");
    DefineTable(db);
    db.Create();
    db.Open();
    TOTable* t;
    db.GetTable(0, t);
    PacketInsert(*t, kRows);
  }
  ~QdbFile() { std::filesystem::remove(path); }
};

struct SqliteFile {
  std::string path = TempFile("vq_bench_qdbbase", ".db");
  SqliteFile() {
    const auto& drv = TvqdbSQLiteCMN::Class();
    drv.createVQDataBase(path, "");
    drv.OpenDBAlias(path, "", "qdbbase");
    drv.executeCommand("qdbbase", "CREATE TABLE T (K INT32 PRIMARY KEY, V INT32, NAME CHARACTER(20), PRICE DOUBLE)",
                       {});
    TTransactionScope tr(drv.getTransactionManager("qdbbase"), "qdbbase");
    const TStringList insert = SQLLines("INSERT INTO T VALUES (?, ?, ?, ?)");
    for (int i = 0; i < kRows; ++i) {
      const std::int32_t k = KeyOf(i);
      drv.executeCommand("qdbbase", insert,
                         {TVarRec(k), TVarRec(i), TVarRec("name" + std::to_string(k)), TVarRec(k * 0.5)});
    }
    tr.Commit();
  }
  ~SqliteFile() {
    TvqdbSQLiteCMN::Class().CloseDBAlias("qdbbase");
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  }
};

QdbFile& Qdb() {
  static QdbFile f;
  return f;
}
SqliteFile& Sqlite() {
  static SqliteFile f;
  return f;
}

// Every record of the table as a data set, every value touched.
void ReadAll(TDataSet& ds, benchmark::State& state) {
  std::int64_t sum = 0;
  for (ds.First(); !ds.Eof(); ds.Next())
    sum += ds.Fields(0).AsInteger() + static_cast<std::int64_t>(ds.Fields(2).AsString().size());
  benchmark::DoNotOptimize(sum);
  if (ds.RecordCount() != kRows) state.SkipWithError("wrong row count");
}

void BM_QdbTableRead(benchmark::State& state) {
  const auto& drv = TvqdbQDB::Class();
  drv.openVQDataBase("qdbread", MakeDatabaseConfig(Qdb().path, "bench", "", 0));
  for (auto _ : state) {
    auto ds = drv.getDataSet("qdbread", "T");
    ReadAll(*ds, state);
  }
  drv.freeVQDataBase("qdbread");
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_QdbTableReadBaseline(benchmark::State& state) {
  const auto& drv = TvqdbSQLiteCMN::Class();
  Sqlite();
  for (auto _ : state) {
    auto ds = drv.executeQuery("qdbbase", "SELECT * FROM T ORDER BY K", {});
    ReadAll(*ds, state);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_QdbFindKey(benchmark::State& state) {
  TODatabase db;
  db.SetFileName(Qdb().path);
  db.SetPassword("bench");
  db.SetMode(static_cast<std::uint16_t>(state.range(0)));
  db.Open();
  TOTable* t;
  db.GetTable(0, t);
  std::mt19937 rng(1);
  for (auto _ : state) {
    t->SetKey();
    t->SetFieldInteger(0, static_cast<std::int32_t>(rng() % kRows));
    int pos;
    bool found;
    t->FindKey(pos, found);
    if (!found) state.SkipWithError("key not found");
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_QdbFindKeyBaseline(benchmark::State& state) {
  const auto& drv = TvqdbSQLiteCMN::Class();
  Sqlite();
  std::mt19937 rng(1);
  const TStringList select = SQLLines("SELECT * FROM T WHERE K = ?");
  for (auto _ : state) {
    auto ds = drv.executeQuery("qdbbase", select, {TVarRec(static_cast<std::int32_t>(rng() % kRows))});
    if (ds->RecordCount() != 1) state.SkipWithError("key not found");
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_QdbPacketInsert(benchmark::State& state) {
  const std::string path = TempFile("vq_bench_qdbins", ".qdb");
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(path);
    TODatabase db;
    db.SetFileName(path);
    db.SetPassword("bench");
    DefineTable(db);
    db.Create();
    db.Open();
    TOTable* t;
    db.GetTable(0, t);
    state.ResumeTiming();
    if (!PacketInsert(*t, kRows)) state.SkipWithError("insert failed");
  }
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_QdbPacketInsertBaseline(benchmark::State& state) {
  const auto& drv = TvqdbSQLiteCMN::Class();
  const std::string path = TempFile("vq_bench_qdbinsbase", ".db");
  drv.createVQDataBase(path, "");
  drv.OpenDBAlias(path, "", "qdbins");
  const TStringList insert = SQLLines("INSERT INTO T VALUES (?, ?, ?, ?)");
  for (auto _ : state) {
    state.PauseTiming();
    drv.executeCommand("qdbins", "DROP TABLE IF EXISTS T", {});
    drv.executeCommand("qdbins", "CREATE TABLE T (K INT32 PRIMARY KEY, V INT32, NAME CHARACTER(20), PRICE DOUBLE)", {});
    state.ResumeTiming();
    TTransactionScope tr(drv.getTransactionManager("qdbins"), "qdbins");
    for (int i = 0; i < kRows; ++i) {
      const std::int32_t k = KeyOf(i);
      drv.executeCommand("qdbins", insert,
                         {TVarRec(k), TVarRec(i), TVarRec("name" + std::to_string(k)), TVarRec(k * 0.5)});
    }
    tr.Commit();
  }
  drv.CloseDBAlias("qdbins");
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_QdbTableRead)->Name("QdbTableRead")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QdbTableReadBaseline)->Name("QdbTableReadBaseline")->Unit(benchmark::kMillisecond)->Iterations(3);
// Mode 66 re-reads the table head at every lock; mode 34 reads it once.
BENCHMARK(BM_QdbFindKey)->Name("QdbFindKey")->Arg(qomShare)->Arg(qomDenyWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QdbFindKeyBaseline)->Name("QdbFindKeyBaseline")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QdbPacketInsert)->Name("QdbPacketInsert")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_QdbPacketInsertBaseline)->Name("QdbPacketInsertBaseline")->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
