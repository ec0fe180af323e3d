// ApplyJournal applies one journal of 1,000 or 100,000 inserted rows, as
// published by a server, to a copy of the server's database through the
// applier (unpacking, reading, the version check, one transaction);
// ApplyJournalBaseline runs the same
// statements with their values directly in one transaction on the same copy.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "../tempfolder.h"
#include "localdb/base/dbtrans.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refload/dbsync/dbsyncapplier.h"
#include "refload/dbsync/dbsyncconf.h"
#include "refload/dbsync/dbsyncfilestorage.h"
#include "refload/dbsync/dbsyncjournal.h"
#include "refload/dbsync/dbsyncpublisher.h"
#include "refload/dbsync/dbsyncstorages.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "sqlitedrv.h"

namespace vq {
namespace {

std::string ApplyFolder() {
  static const bench::TProcessTempFolder folder("vq-apply-bench-");
  return folder.Path();
}

// A server database before the journal (copied for every run) and the
// journal that inserts rows into it.
struct TJournalCase {
  std::string Before, Journal;
};

const TJournalCase& ApplyCase(int rows) {
  static std::map<int, TJournalCase> cases;
  auto it = cases.find(rows);
  if (it != cases.end()) return it->second;
  const std::string dir = ApplyFolder() + "/case" + std::to_string(rows);
  std::filesystem::create_directories(dir);
  const std::string alias = "benchsrv" + std::to_string(rows);
  bench::SQLiteDrv().createVQDataBase(dir + "/server.db", "");
  bench::SQLiteDrv().OpenDBAlias(dir + "/server.db", "", alias);
  TStringList bookkeeping;
  for (const char* line :
       {"CREATE TABLE [TRANSACTIONS] ([TRANSIFR] INT64 PRIMARY KEY, [TRANGUID] CHARACTER(38), [TRANTILL] "
        "CHARACTER(23), [DBTABLES] INT32, [DBSTATUS] INT32)",
        "GO", "CREATE TABLE [VERSION] ([QDBNAME] CHARACTER(64), [NUMBER] INT32, [MINCOMPATIBLE] INT32,",
        " [DataVersion] INT64, [TransactionGUID] CHARACTER(38))", "GO",
        "CREATE TABLE T (K INT32 UNIQUE, NAME CHARACTER(40), PRICE REAL)"})
    bookkeeping.Add(line);
  bench::SQLiteDrv().executeScript(alias, bookkeeping, {});
  auto journals = std::make_shared<tFiles>(dir + "/published", ".dat", true, true);
  {
    TDBSyncPublisher publisher(bench::SQLiteDrv(), alias, dir + "/server.db", journals,
                               TDBSyncPublisherSettings{"vq7", "", true});
    publisher.Install();
    bench::SQLiteDrv().backupDataBase(alias, dir + "/before.db");
    {
      TTransactionScope scope(bench::SQLiteDrv().getTransactionManager(alias), "bench");
      for (int i = 0; i < rows; ++i)
        bench::SQLiteDrv().executeCommand(alias, "INSERT INTO T VALUES (?, ?, ?)",
                                          {i, "dish number " + std::to_string(i), i * 0.25});
      scope.Commit();
    }
    publisher.Publish();
  }
  bench::SQLiteDrv().CloseDBAlias(alias);
  return cases[rows] = TJournalCase{dir + "/before.db", journals->GetFilePath(1)};
}

// A new file name for a copy of the database before the journal.
std::string FreshCopy() {
  static int n = 0;
  const std::string file = ApplyFolder() + "/copy" + std::to_string(++n) + ".db";
  return file;
}

void BM_ApplyJournal(benchmark::State& state) {
  const TJournalCase& c = ApplyCase(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    const std::string file = FreshCopy();
    std::filesystem::copy_file(c.Before, file);
    const std::string in = file + ".in";
    auto conf = NewDBSyncConf(in, true, "", 2, 300, "", 2, 100, false, 0, 0, "", false);
    auto storages = CreateDBSyncStorages("vq7", *conf);
    {
      TFileStream journal(c.Journal, fmOpenRead);
      storages->GetIncomingJournals()->PutFile(journal, 1);
    }
    bench::SQLiteDrv().OpenDBAlias(file, "", "benchcopy");
    auto applier = CreateDBSyncApplier(conf, true, bench::SQLiteDrv(), storages,
                                       MakeDatabaseConfig(file, "", "vq7", -1), "benchcopy");
    applier->Start(nullptr, false);
    state.ResumeTiming();
    applier->ProcessJournal();
    state.PauseTiming();
    if (applier->GetDataVersion() != 1) state.SkipWithError("the journal was not applied");
    applier.reset();
    bench::SQLiteDrv().CloseDBAlias("benchcopy");
    state.ResumeTiming();
  }
}

void BM_ApplyJournalBaseline(benchmark::State& state) {
  const TJournalCase& c = ApplyCase(static_cast<int>(state.range(0)));
  TDBSyncJournal journal("", "", "");
  {
    TFileStream file(c.Journal, fmOpenRead);
    journal.LoadFromStream(file, true);
  }
  for (auto _ : state) {
    state.PauseTiming();
    const std::string file = FreshCopy();
    std::filesystem::copy_file(c.Before, file);
    bench::SQLiteDrv().OpenDBAlias(file, "", "benchcopy");
    state.ResumeTiming();
    {
      TTransactionScope scope(bench::SQLiteDrv().getTransactionManager("benchcopy"), "bench");
      for (int i = 0; i < journal.Count(); ++i) {
        const TSQLQueryInfo& command = journal.Commands(i);
        bench::SQLiteDrv().executeCommand("benchcopy", SQLLines(command.SQLText), command.Params);
      }
      scope.Commit();
    }
    state.PauseTiming();
    bench::SQLiteDrv().CloseDBAlias("benchcopy");
    state.ResumeTiming();
  }
}

BENCHMARK(BM_ApplyJournal)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ApplyJournalBaseline)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vq
