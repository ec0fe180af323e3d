// ApplyJournalReload applies a journal that renames 1,000 or 100,000 items of
// a collection held in memory (one that loads from the database) through the
// applier with the reloader installed: the row changes are traced while the
// journal runs and exactly those items are read again after the commit. The
// reload alone is reported as reload_ms. ApplyJournalReloadBaseline brings
// memory up to date the plain way: the same statements run directly in one
// transaction, then the whole collection loaded again (load_ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "../tempfolder.h"
#include "domain/model/startup.h"
#include "kernel/taskkernel.h"
#include "localdb/base/dbtrans.h"
#include "localdb/refsql/refsbase.h"
#include "localdb/refsql/schemagen.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refload/dbsync/dbsyncapplier.h"
#include "refload/dbsync/dbsyncconf.h"
#include "refload/dbsync/dbsyncfilestorage.h"
#include "refload/dbsync/dbsyncjournal.h"
#include "refload/dbsync/dbsyncpublisher.h"
#include "refload/dbsync/dbsyncstorages.h"
#include "refload/refloader.h"
#include "refload/reftable.h"
#include "refload/reloadondbchange.h"
#include "refload/sqlcustprp.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/classes.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "sqlitedrv.h"

namespace vq {
namespace {

using TBenchClock = std::chrono::steady_clock;

// The rates' collection alone.
constexpr TRefCreationEntry kTable[] = {
    {9, "KURSES", "TKurses", "TKurs", "", 0, kUnset, kUnset, kUnset, false, nullptr, 0, piNone}};

std::string ReloadFolder() {
  static const bench::TProcessTempFolder folder("vq-reload-bench-");
  return folder.Path();
}

// Task 0, the domain's classes and the reference manager, once; they stay
// to the end of the process.
void StartModel() {
  static TTask0Scope* task0 = nullptr;
  if (task0) return;
  task0 = new TTask0Scope;
  InitDomainModel();
  StartBaseReferenceManager(false, "BENCH");
  RegisterSQLiteKinds();
}

std::string TableName() { return GetTableNameByRefNo(kTable[0].RefNo, kTable[0].TableName); }

// A server database holding rows items (copied for every run) and the
// journal that renames each of them.
struct TReloadCase {
  std::string Before, Journal;
};

const TReloadCase& ReloadCase(int rows) {
  static std::map<int, TReloadCase> cases;
  auto it = cases.find(rows);
  if (it != cases.end()) return it->second;
  StartModel();
  const std::string dir = ReloadFolder() + "/case" + std::to_string(rows);
  std::filesystem::create_directories(dir);
  const std::string alias = "reloadsrv" + std::to_string(rows);
  bench::SQLiteDrv().createVQDataBase(dir + "/server.db", "");
  bench::SQLiteDrv().OpenDBAlias(dir + "/server.db", "", alias);
  TSchemaTable table;
  table.TableName = TableName();
  table.ItemClass = GetClass(kTable[0].ItemClass);
  table.RefNo = kTable[0].RefNo;
  CreateSchema(bench::SQLiteDrv(), alias, {table}, "", 0);
  for (const std::string& ddl : CustomPropertyTablesDDL()) bench::SQLiteDrv().executeCommand(alias, ddl, {});
  TStringList bookkeeping;
  for (const char* line :
       {"CREATE TABLE IF NOT EXISTS [TRANSACTIONS] ([TRANSIFR] INT64 PRIMARY KEY, [TRANGUID] CHARACTER(38), "
        "[TRANTILL] CHARACTER(23), [DBTABLES] INT32, [DBSTATUS] INT32)",
        "GO", "CREATE TABLE IF NOT EXISTS [VERSION] ([QDBNAME] CHARACTER(64), [NUMBER] INT32, [MINCOMPATIBLE] INT32,",
        " [DataVersion] INT64, [TransactionGUID] CHARACTER(38))"})
    bookkeeping.Add(line);
  bench::SQLiteDrv().executeScript(alias, bookkeeping, {});
  {
    TTransactionScope scope(bench::SQLiteDrv().getTransactionManager(alias), "bench");
    for (int i = 1; i <= rows; ++i)
      bench::SQLiteDrv().executeCommand(
          alias, "INSERT INTO [" + table.TableName + "] ([SIFR], [NAME], [DBSTATUS]) VALUES (?, ?, 0)",
          {i, "rate " + std::to_string(i)});
    scope.Commit();
  }
  auto journals = std::make_shared<tFiles>(dir + "/published", ".dat", true, true);
  {
    TDBSyncPublisher publisher(bench::SQLiteDrv(), alias, dir + "/server.db", journals,
                               TDBSyncPublisherSettings{"vq7", "", true});
    publisher.Install();
    bench::SQLiteDrv().backupDataBase(alias, dir + "/before.db");
    {
      TTransactionScope scope(bench::SQLiteDrv().getTransactionManager(alias), "bench");
      for (int i = 1; i <= rows; ++i)
        bench::SQLiteDrv().executeCommand(alias, "UPDATE [" + table.TableName + "] SET [NAME] = ? WHERE [SIFR] = ?",
                                          {"renamed rate " + std::to_string(i), i});
      scope.Commit();
    }
    publisher.Publish();
  }
  bench::SQLiteDrv().CloseDBAlias(alias);
  return cases[rows] = TReloadCase{dir + "/before.db", journals->GetFilePath(1)};
}

// A fresh copy of the database before the journal opened as the references
// base, and the collection created and loaded from it.
TReferentCollection* OpenCopyWithCollection(const TReloadCase& c, std::string& file) {
  static int n = 0;
  file = ReloadFolder() + "/copy" + std::to_string(++n) + ".db";
  std::filesystem::copy_file(c.Before, file);
  bench::SQLiteDrv().OpenDBAlias(file, "", TRefsBaseIntf::GetAlias());
  TRefsBaseIntf::SetDBIntfClass(&bench::SQLiteDrv());
  TRefsBaseIntf::CreateItemSaveLoad(nullptr);
  TRefCreationOptions options;
  options.Remote = false;
  options.Table = kTable;
  options.Flags = crAllowRepeat;
  CreateReferencesEx(options);
  TReferentCollection* rates = FindCollectionByName(TableName(), false, true);
  BindToReferencesBase(rates);
  rates->SetSyncModeValue(TReferentCollection::smDBSync);
  rates->LoadFromServer(true, "bench");
  return rates;
}

void CloseCopy() {
  bench::SQLiteDrv().setDBNotify(TRefsBaseIntf::GetAlias(), nullptr);
  ResetReferenceLoader();
  TRefsBaseIntf::Reset();
  bench::SQLiteDrv().CloseDBAlias(TRefsBaseIntf::GetAlias());
}

// The renamed items in memory; the case fails unless all of them are.
bool AllRenamed(TReferentCollection* rates, int rows) {
  if (rates->GetCount() != rows) return false;
  for (int i = 1; i <= rows; ++i) {
    auto* item = dynamic_cast<TReferentItem*>(rates->FindItem(i));
    if (item == nullptr || item->GetName() != "renamed rate " + std::to_string(i)) return false;
  }
  return true;
}

// The reloader with its LoadItems timed.
class TTimedReload final : public IReloadForTransaction {
 public:
  explicit TTimedReload(std::shared_ptr<TReloadForTransaction> inner) : inner_(std::move(inner)) {}
  void LoadItems(std::int64_t version) override {
    const auto start = TBenchClock::now();
    inner_->LoadItems(version);
    Spent += TBenchClock::now() - start;
  }
  void Clear() override { inner_->Clear(); }
  void ReloadCollections(const std::vector<std::string>& names) override { inner_->ReloadCollections(names); }
  TBenchClock::duration Spent{};

 private:
  std::shared_ptr<TReloadForTransaction> inner_;
};

double Milliseconds(TBenchClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_ApplyJournalReload(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const TReloadCase& c = ReloadCase(rows);
  TBenchClock::duration reload{};
  for (auto _ : state) {
    state.PauseTiming();
    std::string file;
    TReferentCollection* rates = OpenCopyWithCollection(c, file);
    auto conf = NewDBSyncConf(file + ".in", true, "", 2, 300, "", 2, 100, false, 0, 0, "", false);
    auto storages = CreateDBSyncStorages("vq7", *conf);
    {
      TFileStream journal(c.Journal, fmOpenRead);
      storages->GetIncomingJournals()->PutFile(journal, 1);
    }
    auto timed = std::make_shared<TTimedReload>(
        TReloadForTransaction::Create(bench::SQLiteDrv(), TRefsBaseIntf::GetAlias(), true));
    auto applier = CreateDBSyncApplier(conf, true, bench::SQLiteDrv(), storages,
                                       MakeDatabaseConfig(file, "", "vq7", -1), TRefsBaseIntf::GetAlias());
    applier->Start(timed, false);
    state.ResumeTiming();
    applier->ProcessJournal();
    state.PauseTiming();
    reload += timed->Spent;
    if (applier->GetDataVersion() != 1 || !AllRenamed(rates, rows))
      state.SkipWithError("the journal did not reach the items in memory");
    applier.reset();
    CloseCopy();
    state.ResumeTiming();
  }
  state.counters["reload_ms"] = Milliseconds(reload) / static_cast<double>(state.iterations());
}

void BM_ApplyJournalReloadBaseline(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const TReloadCase& c = ReloadCase(rows);
  TDBSyncJournal journal("", "", "");
  {
    TFileStream file(c.Journal, fmOpenRead);
    journal.LoadFromStream(file, true);
  }
  TBenchClock::duration load{};
  for (auto _ : state) {
    state.PauseTiming();
    std::string file;
    TReferentCollection* rates = OpenCopyWithCollection(c, file);
    const std::string alias = TRefsBaseIntf::GetAlias();
    state.ResumeTiming();
    {
      TTransactionScope scope(bench::SQLiteDrv().getTransactionManager(alias), "bench");
      for (int i = 0; i < journal.Count(); ++i) {
        const TSQLQueryInfo& command = journal.Commands(i);
        bench::SQLiteDrv().executeCommand(alias, SQLLines(command.SQLText), command.Params);
      }
      scope.Commit();
    }
    const auto start = TBenchClock::now();
    rates->LoadFromServer(true, "bench");
    load += TBenchClock::now() - start;
    state.PauseTiming();
    if (!AllRenamed(rates, rows)) state.SkipWithError("the collection did not load the renamed items");
    CloseCopy();
    state.ResumeTiming();
  }
  state.counters["load_ms"] = Milliseconds(load) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_ApplyJournalReload)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ApplyJournalReloadBaseline)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vq
