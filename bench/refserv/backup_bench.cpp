// BM_ServerBackup: the reference server's backup of its references database
// (copied between commits, archived as a gzip tar under a temporary name,
// renamed) over 100,000 item rows. BM_ServerBackupBaseline: the least that
// work can cost, one sqlite3_backup_step(-1) of the same file and gzip of
// the copy at the same level.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "../repeat.h"
#include "../tempfolder.h"
#include "core/system/tasks.h"
#include "kernel/taskkernel.h"
#include "localdb/refsql/refsbase.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refserv/refservbackup.h"

namespace vq {
namespace {

constexpr int kItems = 100000;
constexpr int kLevel = 6;

struct TBackupBench {
  bench::TProcessTempFolder folder{"vq-backup-bench-"};
  std::unique_ptr<TTask0Scope> task0;
  TRefServBackupSettings settings;
  std::string database;

  TBackupBench() {
    task0 = std::make_unique<TTask0Scope>();
    RegisterSQLiteKinds();
    settings.DataFolder = folder.Path() + "/data";
    std::filesystem::create_directories(BackupFolderOf(settings.DataFolder));
    database = settings.DataFolder + "/vq7.sqlite";
    settings.Database = database;
    settings.CompressionLevel = kLevel;
    const TvqdbSQLiteCMN& driver = TvqdbSQLiteCMN::Class();
    driver.createVQDataBase(database, "");
    driver.OpenDBAlias(database, "", TRefsBaseIntf::GetAlias());
    const std::string alias = TRefsBaseIntf::GetAlias();
    driver.executeCommand(alias,
                          "CREATE TABLE [MENUITEMS] ([SIFR] INTEGER PRIMARY KEY, [NAME] CHARACTER(80), [CODE] INT32, "
                          "[PARENT] INT32, [PRICE] DOUBLE, [GUIDSTRING] CHARACTER(38), [COMMENT] CHARACTER(200))",
                          {});
    driver.executeCommand(alias, "BEGIN", {});
    for (int i = 1; i <= kItems; ++i)
      driver.executeCommand(
          alias, "INSERT INTO [MENUITEMS] VALUES (:S, :N, :C, :P, :PR, :G, :CM)",
          {TVarRec(i), TVarRec("Dish number " + std::to_string(i)), TVarRec(1000 + i), TVarRec(i / 50),
           TVarRec(i * 0.25), TVarRec("{" + std::to_string(i * 7919) + "}"), TVarRec(std::string(i % 97, 'c'))});
    driver.executeCommand(alias, "COMMIT", {});
  }
};

TBackupBench& Bench() {
  static TBackupBench bench;
  return bench;
}

void BM_ServerBackup(benchmark::State& state) {
  TBackupBench& b = Bench();
  const std::string archive = BackupFolderOf(b.settings.DataFolder) + "/backup.VQ7BAK";
  for (auto _ : state) {
    if (WriteServerBackup(b.settings, kBackupReferencesDB, archive).size() != 1) state.SkipWithError("no database");
  }
  state.counters["archive_bytes"] = static_cast<double>(std::filesystem::file_size(archive));
}
BENCHMARK(BM_ServerBackup)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(bench::Repeated);

void BM_ServerBackupBaseline(benchmark::State& state) {
  TBackupBench& b = Bench();
  const std::string copy = b.folder.Path() + "/baseline.sqlite", packed = b.folder.Path() + "/baseline.gz";
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    std::filesystem::remove(copy);
    sqlite3 *from = nullptr, *to = nullptr;
    sqlite3_open_v2(b.database.c_str(), &from, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open(copy.c_str(), &to);
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    sqlite3_close(to);
    sqlite3_close(from);
    gzFile gz = gzopen(packed.c_str(), ("wb" + std::to_string(kLevel)).c_str());
    std::ifstream in(copy, std::ios::binary);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
      gzwrite(gz, buffer.data(), static_cast<unsigned>(in.gcount()));
    gzclose(gz);
  }
  state.counters["archive_bytes"] = static_cast<double>(std::filesystem::file_size(packed));
}
BENCHMARK(BM_ServerBackupBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(bench::Repeated);

}  // namespace
}  // namespace vq
