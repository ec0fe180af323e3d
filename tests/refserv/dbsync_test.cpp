// The server's output side as its ini file configures it: a backup at start
// and committed work on the references database as packed journals after it
// in the outgoing folder of the "vq7" alias, and a backup of the empty
// "local_db"; UseDBSync=0 publishes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "localdb/base/dbtrans.h"
#include "localdb/base/localdatas.h"
#include "localdb/qdb/qdbnotify.h"
#include "localdb/refsql/refsbase.h"
#include "refload/dbsync/dbchecker.h"
#include "refload/dbsync/dbsyncfilestorage.h"
#include "refload/dbsync/dbsyncjournal.h"
#include "refload/dbsync/refdbconfig.h"
#include "refserv/refservdb.h"
#include "refserv/refservdbsync.h"
#include "rtl/streams.h"
#include "support/localdb_fixture.h"

namespace vq::test {
namespace {

class RefServDBSyncTest : public LocalDbTest {
 protected:
  void SetUp() override {
    const auto& drv = OpenNew("vq7.sqlite", TRefsBaseIntf::GetAlias());
    CreateBookkeeping(drv, TRefsBaseIntf::GetAlias());
    drv.executeCommand(TRefsBaseIntf::GetAlias(), "CREATE TABLE DISHES (SIFR INT32, NAME CHARACTER(40))", {});
  }
  void Commit(const std::string& sql) {
    const auto& drv = TvqdbSQLiteCMN::Class();
    TTransactionScope scope(drv.getTransactionManager(TRefsBaseIntf::GetAlias()), "test");
    drv.executeCommand(TRefsBaseIntf::GetAlias(), sql, {});
    scope.Commit();
  }
  std::string WriteIni(const std::string& body) {
    const std::string ini = Path("vq7refserv.ini");
    std::ofstream(ini) << body;
    return ini;
  }
};

TEST_F(RefServDBSyncTest, IniDecidesWhetherCommitsArePublished) {
  struct Case {
    const char* name;
    std::string ini;
    bool active;
  };
  const std::string custom = Path("elsewhere") + "/";
  const std::vector<Case> cases = {
      {"no section: the data folder's DBSync/outgoing/", "[RefServer]\n", true},
      {"an output path of its own", "[DBSync]\nOutputPath=" + custom + "\n", true},
      {"turned off", "[DBSync]\nUseDBSync=0\n", false},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRefServDBSync sync(WriteIni(c.ini), dir_.string(), Path("vq7.sqlite"), "REFSERV");
    sync.Start();
    ASSERT_EQ(sync.Active(), c.active);
    Commit("INSERT INTO DISHES VALUES (" + std::to_string(++row) + ", 'soup')");
    const std::string folder = sync.JournalFolder();
    sync.Stop();
    if (!c.active) continue;
    const std::string base =
        std::string(c.ini).find("OutputPath") != std::string::npos ? custom : Path("DBSync/outgoing/");
    EXPECT_EQ(folder, base + "vq7/Journal/");
    // Followers have a backup to start from, taken before the commit.
    tFiles backups(base + "vq7/Backups/", ".dat", false, false);
    const std::int64_t backup = backups.LastTransactionVersionInFileNames();
    ASSERT_GE(backup, 0);
    {
      // It carries the server's lineage.
      const auto& drv = TvqdbSQLiteCMN::Class();
      drv.OpenDBAlias(backups.GetFilePath(backup), "", "backupcopy");
      const bool same =
          TdbChecker::HasRecGUID(drv, "backupcopy", TdbChecker::LastRecGUID(drv, TRefsBaseIntf::GetAlias()));
      const std::string lineage = TdbChecker::LastRecGUID(drv, "backupcopy");
      drv.CloseDBAlias("backupcopy");
      EXPECT_TRUE(same);
      EXPECT_EQ(lineage.size(), 38u);
    }
    tFiles journals(folder, ".dat", false, true);
    const std::int64_t newest = journals.LastTransactionVersionInFileNames();
    ASSERT_EQ(newest, backup + 1);
    auto file = journals.OpenFile(newest);
    TDBSyncJournal journal("", "", GetLocalDBKey());
    journal.LoadFromStream(*file, true);
    bool found = false;
    for (int i = 0; i < journal.Count(); ++i)
      found = found || journal.Commands(i).SQLText.find("\"DISHES\"") != std::string::npos;
    EXPECT_TRUE(found);
  }
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

TEST_F(RefServDBSyncTest, PublishedJournalsMakeTheNextBackupDue) {
  TRefServDBSync sync(WriteIni("[DBSync]\nBackupOnVersionsDelta=2\n"), dir_.string(), Path("vq7.sqlite"), "REFSERV");
  sync.Start();
  tFiles backups(Path("DBSync/outgoing/vq7/Backups/"), ".dat", false, false);
  ASSERT_EQ(backups.LastTransactionVersionInFileNames(), 0);
  for (int i = 1; i <= 4; ++i) Commit("INSERT INTO DISHES VALUES (" + std::to_string(i) + ", 'soup')");
  sync.Stop();
  // Version 3 is more than two after the backup at 0: the copy then holds
  // what was committed by that time, 3 or 4.
  EXPECT_GE(backups.LastTransactionVersionInFileNames(), 3);
  EXPECT_FALSE(std::filesystem::exists(Path("DBSync/outgoing/vq7/Backups/backup.tmp")));
}

// A station's backup request: the newest backup when it reaches the
// transaction, a new one when only the database does, else a refusal.
TEST_F(RefServDBSyncTest, BackupRequestsReachTheAskedTransaction) {
  TRefServDBSync sync(WriteIni("[RefServer]\n"), dir_.string(), Path("vq7.sqlite"), "REFSERV");
  sync.Start();
  for (int i = 1; i <= 3; ++i) Commit("INSERT INTO DISHES VALUES (" + std::to_string(i) + ", 'soup')");
  tFiles backups(Path("DBSync/outgoing/vq7/Backups/"), ".dat", false, false);
  ASSERT_EQ(backups.LastTransactionVersionInFileNames(), 0);
  struct Case {
    const char* name;
    std::string alias;
    std::int64_t transaction;
    int status;
    std::int64_t backup;
  };
  for (const Case& c :
       {Case{"held already", "vq7", 0, 200, 0}, Case{"made now", "vq7", 2, 200, 3},
        Case{"held after that", "vq7", 3, 200, 3}, Case{"not reached", "vq7", 4, 500, -1},
        Case{"the local database's", "local_db", 0, 200, 0}, Case{"not published", "other", 0, 404, -1}}) {
    SCOPED_TRACE(c.name);
    const TRelayBackupAnswer answer = sync.RequestBackup(c.alias, c.transaction);
    EXPECT_EQ(answer.Status, c.status) << answer.Message;
    EXPECT_EQ(answer.Backup, c.backup);
  }
  EXPECT_EQ(backups.LastTransactionVersionInFileNames(), 3);
  sync.Stop();
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

// The server's own references database (as it opens it) and the local
// database it keeps beside it: the two aliases a station's login follows.
class RefServDBSyncNodeTest : public LocalDbTest {
 protected:
  void TearDown() override {
    database_.Close();
    LocalDbTest::TearDown();
  }
  std::string WriteIni() {
    const std::string ini = Path("vq7refserv.ini");
    std::ofstream(ini) << "[RefServer]\n";
    return ini;
  }
  static void Commit(const std::string& sql) {
    const auto& drv = TvqdbSQLiteCMN::Class();
    TTransactionScope scope(drv.getTransactionManager(TRefsBaseIntf::GetAlias()), "test");
    drv.executeCommand(TRefsBaseIntf::GetAlias(), sql, {});
    scope.Commit();
  }
  struct TBackupRow {
    std::int64_t Version = -1, Data = -1;
    std::int32_t Structure = 0, MinCompatible = 0;
    std::string Lineage;
  };
  // The newest backup of an alias and what its version row says.
  TBackupRow NewestBackup(const std::string& alias, const std::string& baseName) {
    tFiles backups(Path("DBSync/outgoing/" + alias + "/Backups/"), ".dat", false, false);
    TBackupRow row;
    row.Version = backups.LastTransactionVersionInFileNames();
    if (row.Version < 0) return row;
    const auto& drv = TvqdbSQLiteCMN::Class();
    drv.OpenDBAlias(backups.GetFilePath(row.Version), "", "backupcopy");
    auto versions = drv.getVersionManager("backupcopy");
    row.Data = versions->ReadDataVersion(baseName);
    versions->GetStructureVersion(baseName, row.Structure, row.MinCompatible);
    row.Lineage = TdbChecker::LastRecGUID(drv, "backupcopy");
    drv.CloseDBAlias("backupcopy");
    return row;
  }
  TRefServDatabase database_{Path("vq7.sqlite")};
};

TEST_F(RefServDBSyncNodeTest, BothAliasesAreBackedUpUnderTheRowsTheStationsCheck) {
  database_.Open();
  TvqdbSQLiteCMN::Class().executeCommand(TRefsBaseIntf::GetAlias(),
                                         "CREATE TABLE DISHES (SIFR INT32, NAME CHARACTER(40))", {});
  {
    TRefServDBSync sync(WriteIni(), dir_.string(), Path("vq7.sqlite"), "REFSERV");
    sync.Start();
    ASSERT_TRUE(sync.Active());
    EXPECT_EQ(sync.LocalDatabaseFile(), Path("local_db.abs.SQLite"));
    Commit("INSERT INTO DISHES VALUES (1, 'soup')");
    sync.Stop();
  }
  struct Case {
    const char* alias;
    const char* baseName;
    std::int32_t structure;
  };
  for (const Case& c : {Case{"vq7", kRefsBaseName, kRefsStructureVersion},
                        Case{"local_db", kLocalDataBaseName, kLocalDataStructureVersion}}) {
    SCOPED_TRACE(c.alias);
    const TBackupRow row = NewestBackup(c.alias, c.baseName);
    EXPECT_EQ(row.Version, 0);
    EXPECT_EQ(row.Data, 0);
    EXPECT_EQ(row.Structure, c.structure);
    EXPECT_EQ(row.MinCompatible, c.structure);
    EXPECT_EQ(row.Lineage.size(), 38u);
  }
  // The commit's journal moves the references' one row.
  tFiles journals(Path("DBSync/outgoing/vq7/Journal/"), ".dat", false, true);
  ASSERT_EQ(journals.LastTransactionVersionInFileNames(), 1);
  auto file = journals.OpenFile(1);
  TDBSyncJournal journal("", "", GetLocalDBKey());
  journal.LoadFromStream(*file, true);
  const TSQLQueryInfo& last = journal.Commands(journal.Count() - 1);
  ASSERT_FALSE(last.Params.empty());
  EXPECT_EQ(last.Params.back().VString(), kRefsBaseName);
  // Nothing on the server writes to the local database.
  tFiles localJournals(Path("DBSync/outgoing/local_db/Journal/"), ".dat", false, true);
  EXPECT_EQ(localJournals.LastTransactionVersionInFileNames(), -1);
}

TEST_F(RefServDBSyncNodeTest, AFolderThatKeptItsVersionUnderTheAliasGoesOnNumbering) {
  {
    const auto& drv = OpenNew("vq7.sqlite", "older");
    CreateBookkeeping(drv, "older");
    drv.executeCommand("older",
                       "INSERT INTO VERSION (QDBNAME, DataVersion, TransactionGUID) VALUES ('vq7', 5, "
                       "'{00000000-0000-0000-0000-000000000005}')",
                       {});
    drv.executeCommand("older", "CREATE TABLE DISHES (SIFR INT32, NAME CHARACTER(40))", {});
    drv.CloseDBAlias("older");
    opened_.clear();
  }
  database_.Open();
  auto versions = TvqdbSQLiteCMN::Class().getVersionManager(TRefsBaseIntf::GetAlias());
  EXPECT_EQ(versions->ReadDataVersion(kRefsBaseName), 5);
  EXPECT_EQ(versions->ReadTransactionGUID(kRefsBaseName), "{00000000-0000-0000-0000-000000000005}");
  std::int32_t structure = 0, minCompatible = 0;
  versions->GetStructureVersion(kRefsBaseName, structure, minCompatible);
  EXPECT_EQ(structure, kRefsStructureVersion);
  TRefServDBSync sync(WriteIni(), dir_.string(), Path("vq7.sqlite"), "REFSERV");
  sync.Start();
  Commit("INSERT INTO DISHES VALUES (1, 'soup')");
  sync.Stop();
  tFiles journals(Path("DBSync/outgoing/vq7/Journal/"), ".dat", false, true);
  EXPECT_EQ(journals.LastTransactionVersionInFileNames(), 6);
}

}  // namespace
}  // namespace vq::test
