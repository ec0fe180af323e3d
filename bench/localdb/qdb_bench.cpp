// QDB beside the SQLite driver, in one run: reading 100,000 records through
// each driver's data set (QdbTableRead beside QdbTableReadBaseline), key
// searches, and inserting the same keys as one packet against one
// transaction. Files are built once, outside the timed loops. The random-key
// cases put QDB beside SQLite's own C API on a table of 100,000 records,
// each side doing the same work: 10,000 inserts of random keys as one packet
// against one transaction, both ending on disk (QDB's file synced, SQLite's
// WAL checkpointed into its file at close, as its last connection does);
// look-ups that each start a search against one statement prepared once and
// reset after each row; look-ups through a held data set against a held
// statement in one read transaction, as a held cursor keeps its snapshot;
// and look-ups through a data set that holds nothing, on a file opened
// shared or denying writers (QdbDataSetLookup/mode:66 and mode:34), against
// the per-row statement.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

#include "localdb/base/dataset.h"
#include "localdb/base/dbtrans.h"
#include "localdb/qdb/qdb.h"
#include "localdb/qdb/qdbdata.h"
#include "localdb/qdb/qdblow.h"
#include "localdb/qdb/vqdatabaseqdb.h"
#include "localdb/sqlite/sqlitekinds.h"

namespace {

using namespace vq;

constexpr int kQdbRows = 100000;

std::string QdbTempFile(const char* name, const char* ext) {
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

// The values of the record with key k.
void PutRecord(TOTable& t, std::int32_t k) {
  t.SetFieldInteger(0, k);
  t.SetFieldInteger(1, k);
  t.SetFieldString(2, "name" + std::to_string(k));
  t.SetFieldDouble(3, k * 0.5);
}

// Inserts the rows as one packet; true when every call succeeded.
bool PacketInsert(TOTable& t, int rows, std::int32_t (*key)(int) = KeyOf) {
  bool ok = t.BeginInsert(true) == qdbOk;
  for (int i = 0; i < rows && ok; ++i) {
    PutRecord(t, key(i));
    int pos;
    ok = t.Post(pos) == qdbOk;
  }
  int last;
  return ok && t.EndPacket(last) == qdbOk;
}

// A new file at path holding the rows.
void CreateFilled(const std::string& path, std::int32_t (*key)(int)) {
  TODatabase db;
  db.SetFileName(path);
  db.SetPassword("bench");
  DefineTable(db);
  db.Create();
  db.Open();
  TOTable* t;
  db.GetTable(0, t);
  PacketInsert(*t, kQdbRows, key);
}

struct QdbFile {
  std::string path = QdbTempFile("vq_bench_qdb", ".qdb");
  QdbFile() { CreateFilled(path, KeyOf); }
  ~QdbFile() { std::filesystem::remove(path); }
};

struct SqliteFile {
  std::string path = QdbTempFile("vq_bench_qdbbase", ".db");
  SqliteFile() {
    const auto& drv = TvqdbSQLiteCMN::Class();
    drv.createVQDataBase(path, "");
    drv.OpenDBAlias(path, "", "qdbbase");
    drv.executeCommand("qdbbase", "CREATE TABLE T (K INT32 PRIMARY KEY, V INT32, NAME CHARACTER(20), PRICE DOUBLE)",
                       {});
    TTransactionScope tr(drv.getTransactionManager("qdbbase"), "qdbbase");
    const TStringList insert = SQLLines("INSERT INTO T VALUES (?, ?, ?, ?)");
    for (int i = 0; i < kQdbRows; ++i) {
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
  if (ds.RecordCount() != kQdbRows) state.SkipWithError("wrong row count");
}

void BM_QdbTableRead(benchmark::State& state) {
  const auto& drv = TvqdbQDB::Class();
  drv.openVQDataBase("qdbread", MakeDatabaseConfig(Qdb().path, "bench", "", 0));
  for (auto _ : state) {
    auto ds = drv.getDataSet("qdbread", "T");
    ReadAll(*ds, state);
  }
  drv.freeVQDataBase("qdbread");
  state.SetItemsProcessed(state.iterations() * kQdbRows);
}

void BM_QdbTableReadBaseline(benchmark::State& state) {
  const auto& drv = TvqdbSQLiteCMN::Class();
  Sqlite();
  for (auto _ : state) {
    auto ds = drv.executeQuery("qdbbase", "SELECT * FROM T ORDER BY K", {});
    ReadAll(*ds, state);
  }
  state.SetItemsProcessed(state.iterations() * kQdbRows);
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
    t->SetFieldInteger(0, static_cast<std::int32_t>(rng() % kQdbRows));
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
    auto ds = drv.executeQuery("qdbbase", select, {TVarRec(static_cast<std::int32_t>(rng() % kQdbRows))});
    if (ds->RecordCount() != 1) state.SkipWithError("key not found");
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_QdbPacketInsert(benchmark::State& state) {
  const std::string path = QdbTempFile("vq_bench_qdbins", ".qdb");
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
    if (!PacketInsert(*t, kQdbRows)) state.SkipWithError("insert failed");
  }
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * kQdbRows);
}

void BM_QdbPacketInsertBaseline(benchmark::State& state) {
  const auto& drv = TvqdbSQLiteCMN::Class();
  const std::string path = QdbTempFile("vq_bench_qdbinsbase", ".db");
  drv.createVQDataBase(path, "");
  drv.OpenDBAlias(path, "", "qdbins");
  const TStringList insert = SQLLines("INSERT INTO T VALUES (?, ?, ?, ?)");
  for (auto _ : state) {
    state.PauseTiming();
    drv.executeCommand("qdbins", "DROP TABLE IF EXISTS T", {});
    drv.executeCommand("qdbins", "CREATE TABLE T (K INT32 PRIMARY KEY, V INT32, NAME CHARACTER(20), PRICE DOUBLE)", {});
    state.ResumeTiming();
    TTransactionScope tr(drv.getTransactionManager("qdbins"), "qdbins");
    for (int i = 0; i < kQdbRows; ++i) {
      const std::int32_t k = KeyOf(i);
      drv.executeCommand("qdbins", insert,
                         {TVarRec(k), TVarRec(i), TVarRec("name" + std::to_string(k)), TVarRec(k * 0.5)});
    }
    tr.Commit();
  }
  drv.CloseDBAlias("qdbins");
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  state.SetItemsProcessed(state.iterations() * kQdbRows);
}

// ---------------------------------------------------------------- random keys

constexpr int kRandomOps = 10000;

// The stored keys are even; inserts take distinct odd keys, look-ups stored
// ones, in random order.
std::vector<std::int32_t> RandomKeys(bool odd) {
  std::vector<std::int32_t> keys(kQdbRows);
  for (int i = 0; i < kQdbRows; ++i) keys[i] = i * 2 + (odd ? 1 : 0);
  std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
  keys.resize(kRandomOps);
  return keys;
}

// 100,000 records with keys 0, 2, 4, ... in both engines, built once.
struct EvenKeyFiles {
  std::string qdb = QdbTempFile("vq_bench_qdbeven", ".qdb");
  std::string lite = QdbTempFile("vq_bench_qdbevenbase", ".db");
  EvenKeyFiles() {
    CreateFilled(qdb, [](int i) { return static_cast<std::int32_t>(i * 2); });
    sqlite3* s = nullptr;
    sqlite3_open(lite.c_str(), &s);
    sqlite3_exec(s,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                 "CREATE TABLE T (K INTEGER PRIMARY KEY, V INTEGER, NAME TEXT, PRICE DOUBLE); BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(s, "INSERT INTO T VALUES (?, ?, ?, ?)", -1, &ins, nullptr);
    for (int i = 0; i < kQdbRows; ++i) BindRow(ins, i * 2);
    sqlite3_finalize(ins);
    sqlite3_exec(s, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(s);
  }
  ~EvenKeyFiles() {
    std::filesystem::remove(qdb);
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(lite + suffix);
  }
  // Inserts one row through a prepared statement; true when done.
  static bool BindRow(sqlite3_stmt* ins, std::int32_t k) {
    const std::string name = "name" + std::to_string(k);
    sqlite3_bind_int(ins, 1, k);
    sqlite3_bind_int(ins, 2, k);
    sqlite3_bind_text(ins, 3, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(ins, 4, k * 0.5);
    const bool ok = sqlite3_step(ins) == SQLITE_DONE;
    sqlite3_reset(ins);
    return ok;
  }
};

EvenKeyFiles& EvenKeys() {
  static EvenKeyFiles f;
  return f;
}

void BM_QdbRandomInsert(benchmark::State& state) {
  const auto keys = RandomKeys(true);
  const std::string path = QdbTempFile("vq_bench_qdbrandins", ".qdb");
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(EvenKeys().qdb, path, std::filesystem::copy_options::overwrite_existing);
    auto db = std::make_unique<TODatabase>();
    db->SetFileName(path);
    db->SetPassword("bench");
    db->Open();
    TOTable* t;
    db->GetTable(0, t);
    int n = 0;
    t->RecordCount(n);
    state.ResumeTiming();
    bool ok = t->BeginInsert(true) == qdbOk;
    for (std::int32_t k : keys) {
      PutRecord(*t, k);
      int pos;
      ok = ok && t->Post(pos) == qdbOk;
    }
    int last;
    ok = ok && t->EndPacket(last) == qdbOk;
    ok = ok && db->Flush() == qdbOk;
    db.reset();
    state.PauseTiming();
    TODatabase check;
    check.SetFileName(path);
    check.SetPassword("bench");
    check.Open();
    check.GetTable(0, t);
    int after = 0;
    t->RecordCount(after);
    if (!ok || after != n + kRandomOps) {
      state.SkipWithError("insert failed");
      break;
    }
    state.ResumeTiming();
  }
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * kRandomOps);
}

void BM_QdbRandomInsertBaseline(benchmark::State& state) {
  const auto keys = RandomKeys(true);
  const std::string path = QdbTempFile("vq_bench_qdbrandinsbase", ".db");
  for (auto _ : state) {
    state.PauseTiming();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    std::filesystem::copy_file(EvenKeys().lite, path);
    sqlite3* s = nullptr;
    sqlite3_open(path.c_str(), &s);
    sqlite3_exec(s, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    state.ResumeTiming();
    bool ok = sqlite3_exec(s, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(s, "INSERT INTO T VALUES (?, ?, ?, ?)", -1, &ins, nullptr);
    for (std::int32_t k : keys) ok = EvenKeyFiles::BindRow(ins, k) && ok;
    sqlite3_finalize(ins);
    ok = sqlite3_exec(s, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    sqlite3_close(s);
    if (!ok) {
      state.SkipWithError("insert failed");
      break;
    }
  }
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  state.SetItemsProcessed(state.iterations() * kRandomOps);
}

// Each look-up locks the shared table once, searches and reads the record's
// fields, as each of the baseline's rows is one read transaction.
void BM_QdbRandomLookup(benchmark::State& state) {
  const auto keys = RandomKeys(false);
  TODatabase db;
  db.SetFileName(EvenKeys().qdb);
  db.SetPassword("bench");
  db.Open();
  TOTable* t;
  db.GetTable(0, t);
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (std::int32_t k : keys) {
      if (t->Hold() != qdbOk) state.SkipWithError("table not locked");
      t->SetKey();
      t->SetFieldInteger(0, k);
      int pos;
      bool found;
      t->FindKey(pos, found);
      if (!found) state.SkipWithError("key not found");
      std::int32_t v;
      std::string name;
      t->FieldInteger(1, pos, v);
      t->FieldText(2, pos, 255, name);
      t->Release();
      sum += v + static_cast<std::int64_t>(name.size());
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRandomOps);
}

std::int64_t SqliteRow(sqlite3_stmt* st, std::int32_t k, bool& found) {
  sqlite3_bind_int(st, 1, k);
  found = sqlite3_step(st) == SQLITE_ROW;
  std::int64_t r = 0;
  if (found) r = sqlite3_column_int(st, 0) + sqlite3_column_bytes(st, 1);
  sqlite3_reset(st);
  return r;
}

void BM_QdbRandomLookupBaseline(benchmark::State& state) {
  const auto keys = RandomKeys(false);
  sqlite3* s = nullptr;
  sqlite3_open(EvenKeys().lite.c_str(), &s);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(s, "SELECT V, NAME FROM T WHERE K = ?", -1, &st, nullptr);
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (std::int32_t k : keys) {
      bool found;
      sum += SqliteRow(st, k, found);
      if (!found) state.SkipWithError("key not found");
    }
    benchmark::DoNotOptimize(sum);
  }
  sqlite3_finalize(st);
  sqlite3_close(s);
  state.SetItemsProcessed(state.iterations() * kRandomOps);
}

// The look-ups of the data-set cases: the cursor moved to each key and the
// record's fields read from it.
void DataSetLookups(benchmark::State& state, TQdbDataTable& ds, const std::vector<std::int32_t>& keys) {
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (std::int32_t k : keys) {
      if (!ds.FindKey({k})) state.SkipWithError("key not found");
      sum += ds.Fields(1).AsInteger() + static_cast<std::int64_t>(ds.Fields(2).AsString().size());
    }
    benchmark::DoNotOptimize(sum);
  }
}

// Look-ups through one held data set: the cursor moves to the key and the
// record's fields are read from it, the table held for the whole run as the
// baseline's statement runs in one read transaction.
void BM_QdbHeldLookup(benchmark::State& state) {
  const auto keys = RandomKeys(false);
  TQdbDatabase db;
  db.SetAlias("qdbheld");
  db.SetFileName(EvenKeys().qdb);
  db.SetPassword("bench");
  db.Open();
  TQdbDataTable& ds = *db.DataTable(0);
  ds.Open();
  TOTable& table = ds.Table().Engine();
  if (table.Hold() != qdbOk) state.SkipWithError("table not locked");
  DataSetLookups(state, ds, keys);
  table.Release();
  state.SetItemsProcessed(state.iterations() * kRandomOps);
}

void BM_QdbHeldLookupBaseline(benchmark::State& state) {
  const auto keys = RandomKeys(false);
  sqlite3* s = nullptr;
  sqlite3_open(EvenKeys().lite.c_str(), &s);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(s, "SELECT V, NAME FROM T WHERE K = ?", -1, &st, nullptr);
  // One read transaction for the whole run, as the held data set reads one
  // state of the table: no lock taken and dropped per row.
  sqlite3_exec(s, "BEGIN", nullptr, nullptr, nullptr);
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (std::int32_t k : keys) {
      bool found;
      sum += SqliteRow(st, k, found);
      if (!found) state.SkipWithError("key not found");
    }
    benchmark::DoNotOptimize(sum);
  }
  sqlite3_exec(s, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(st);
  sqlite3_close(s);
  state.SetItemsProcessed(state.iterations() * kRandomOps);
}

// Look-ups through a data set of a file opened in mode (shared or denying
// writers), the table held by none: each moves the cursor to the key and
// reads the record's fields, as each of the baseline's rows is one read
// transaction.
void BM_QdbDataSetLookup(benchmark::State& state) {
  const auto keys = RandomKeys(false);
  TQdbDatabase db;
  db.SetAlias("qdbunheld");
  db.SetFileName(EvenKeys().qdb);
  db.SetPassword("bench");
  db.File().SetMode(state.range(0) == qomDenyWrite ? TOpenMode::DenyWrite : TOpenMode::Share);
  db.Open();
  TQdbDataTable& ds = *db.DataTable(0);
  ds.Open();
  DataSetLookups(state, ds, keys);
  state.SetItemsProcessed(state.iterations() * kRandomOps);
}

void BM_QdbDataSetLookupBaseline(benchmark::State& state) { BM_QdbRandomLookupBaseline(state); }

BENCHMARK(BM_QdbTableRead)->Name("QdbTableRead")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QdbTableReadBaseline)->Name("QdbTableReadBaseline")->Unit(benchmark::kMillisecond)->Iterations(3);
// Mode 66 re-reads the table head at every lock; mode 34 reads it once.
BENCHMARK(BM_QdbFindKey)->Name("QdbFindKey")->Arg(qomShare)->Arg(qomDenyWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QdbFindKeyBaseline)->Name("QdbFindKeyBaseline")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QdbPacketInsert)->Name("QdbPacketInsert")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_QdbPacketInsertBaseline)->Name("QdbPacketInsertBaseline")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_QdbRandomInsert)->Name("QdbRandomInsert")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QdbRandomInsertBaseline)->Name("QdbRandomInsertBaseline")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QdbRandomLookup)->Name("QdbRandomLookup")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QdbRandomLookupBaseline)->Name("QdbRandomLookupBaseline")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QdbHeldLookup)->Name("QdbHeldLookup")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QdbHeldLookupBaseline)->Name("QdbHeldLookupBaseline")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QdbDataSetLookup)
    ->Name("QdbDataSetLookup")
    ->ArgName("mode")
    ->Arg(qomShare)
    ->Arg(qomDenyWrite)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_QdbDataSetLookupBaseline)->Name("QdbDataSetLookupBaseline")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
