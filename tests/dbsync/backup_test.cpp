// Backups of the output side: when one is due, and a backup named after the
// data version it holds, complete without the live database's WAL file.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "refload/dbsync/dbsyncbackup.h"
#include "refload/dbsync/dbsyncconf.h"
#include "refload/dbsync/dbsyncfilestorage.h"
#include "refload/dbsync/dbsyncintf.h"
#include "refload/dbsync/dbsyncstorages.h"
#include "support/localdb_fixture.h"

namespace vq::test {
namespace {

TEST(DBSyncBackupDue, Table) {
  struct Case {
    const char* name;
    std::int64_t bytes, lastSize;
    std::int32_t multiplier;
    std::int64_t current, last;
    std::int32_t delta;
    bool atStart, due;
  };
  const Case cases[] = {
      {"1,000 versions after 500", 0, 1000, 30, 1500, 500, 1000, false, false},
      {"1,001 versions after 500", 0, 1000, 30, 1501, 500, 1000, false, true},
      {"30 % of 10,000,000 bytes", 3000000, 10000000, 30, 600, 500, 1000, false, false},
      {"one byte more", 3000001, 10000000, 30, 600, 500, 1000, false, true},
      {"no backup yet, at start", 0, 0, 30, 5, -1, 1000, true, true},
      {"backup at version 0, at start", 0, 0, 30, 0, 0, 1000, true, true},
      {"no backup yet, later", 0, 0, 30, 5, -1, 1000, false, false},
      {"a backup at start, nothing due", 0, 1000, 30, 600, 500, 1000, true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DBSyncBackupDue(c.bytes, c.lastSize, c.multiplier, c.current, c.last, c.delta, c.atStart), c.due)
        << c.name;
}

class DBSyncBackupTest : public LocalDbTest {};

TEST_F(DBSyncBackupTest, ABackupHoldsTheCommittedRowsUnderItsDataVersion) {
  const auto& drv = OpenNew("live.db", "live");
  CreateBookkeeping(drv, "live");
  drv.executeCommand("live", "INSERT INTO [VERSION] ([QDBNAME], [DataVersion]) VALUES ('vq7', 42)", {});
  drv.executeCommand("live", "CREATE TABLE DISHES (SIFR INT32, NAME CHARACTER(40))", {});
  for (int i = 0; i < 500; ++i) drv.executeCommand("live", "INSERT INTO DISHES VALUES (?, 'dish')", {i});
  tFiles backups(Path("out/vq7/Backups"), ".dat", true, false);
  EXPECT_EQ(MakeDBSyncBackup(drv, "live", "VQ7", Path("out/vq7/Backups"), backups), 42);
  EXPECT_TRUE(backups.FileExists(42));
  for (const char* left : {"backup.tmp", "backup.tmp-wal", "backup.tmp-shm", "backup.tmp.bad"})
    EXPECT_FALSE(std::filesystem::exists(Path(std::string("out/vq7/Backups/") + left))) << left;
  // Opened alone, without any companion file, it holds every row.
  const std::string copy = Path("copy.db");
  std::filesystem::copy_file(backups.GetFilePath(42), copy);
  drv.OpenDBAlias(copy, "", "copy");
  opened_.push_back("copy");
  auto rows = drv.executeQuery("copy", "SELECT COUNT(*) FROM DISHES", {});
  rows->First();
  EXPECT_EQ(rows->Fields(0).AsInteger(), 500);
}

// A station's backup manager over its live database "live" (data version
// under "vq7"): a backup is due after 1,000 versions or 30 % of the last
// backup's size in journals.
class SQLiteBackupManagerTest : public LocalDbTest {
 protected:
  void SetUp() override {
    const auto& drv = OpenNew("live.db", "live");
    CreateBookkeeping(drv, "live");
    drv.executeCommand("live", "INSERT INTO [VERSION] ([QDBNAME], [DataVersion]) VALUES ('vq7', 0)", {});
    drv.executeCommand("live", "CREATE TABLE DISHES (SIFR INT32, NAME CHARACTER(40))", {});
    for (int i = 0; i < 200; ++i) drv.executeCommand("live", "INSERT INTO DISHES VALUES (?, 'dish')", {i});
    conf_ = NewDBSyncConf(Path("in"), false, Path("out/"), 2, 300, "", 2, 100, false, 1000, 30, "", false);
    storages_ = CreateDBSyncStorages("live", *conf_);
  }
  void SetVersion(std::int64_t version) {
    TvqdbSQLiteCMN::Class().executeCommand("live", "UPDATE [VERSION] SET [DataVersion] = ? WHERE [QDBNAME] = 'vq7'",
                                           {static_cast<long long>(version)});
  }
  ISQLiteBackupManagerPtr Manager() {
    return CreateSQLiteBackupManager(conf_, TvqdbSQLiteCMN::Class(), storages_, "vq7", "live");
  }
  IDBSyncSimpleStorage& Backups() { return *storages_->GetOutgoingBackups(); }
  std::int64_t NewestBackup() { return Backups().LastTransactionVersionInFileNames(); }

  IDBSyncConfPtr conf_;
  IDBSyncStoragesPtr storages_;
};

// At start: a backup when there is none, and when the outgoing journals
// after the newest one have a gap (it cannot start a follower then).
TEST_F(SQLiteBackupManagerTest, StartBackupsMakesOneWhenThereIsNoneOrItsJournalsHaveAGap) {
  struct Case {
    const char* name;
    std::int64_t backupAt, database, newest;
  };
  const Case cases[] = {
      {"no backup yet", -1, 500, 500},
      {"journals 501 to 510 missing", 500, 510, 510},
      {"nothing after the backup", 500, 500, 500},
  };
  for (const Case& c : cases) {
    Backups().DeleteUpTo(1000000);
    if (c.backupAt >= 0) {
      SetVersion(c.backupAt);
      MakeDBSyncBackup(TvqdbSQLiteCMN::Class(), "live", "vq7", Path("work"), Backups());
    }
    SetVersion(c.database);
    Manager()->StartBackups();  // the manager's end waits for the backup it started
    EXPECT_EQ(NewestBackup(), c.newest) << c.name;
    EXPECT_EQ(Backups().CreateFileList(0, 1000000).size(), c.backupAt >= 0 && c.newest != c.backupAt ? 2u : 1u)
        << c.name;
  }
}

// Applied journals make a backup due by versions or by bytes.
TEST_F(SQLiteBackupManagerTest, AppliedJournalsStartABackupOnceOneIsDue) {
  SetVersion(500);
  MakeDBSyncBackup(TvqdbSQLiteCMN::Class(), "live", "vq7", Path("work"), Backups());
  const std::int64_t limit = Backups().GetSizeOfFile(500) * 30 / 100;
  struct Case {
    const char* name;
    std::int64_t bytes, version;
    bool due;
  };
  const Case cases[] = {
      {"1,000 versions after it", 0, 1500, false},
      {"1,001 versions after it", 0, 1501, true},
      {"30 % of its size", limit, 600, false},
      {"one byte more", limit + 1, 600, true},
  };
  for (const Case& c : cases) {
    SetVersion(500);
    {
      ISQLiteBackupManagerPtr manager = Manager();
      manager->StartBackups();
      SetVersion(c.version);
      manager->JournalApplied(c.bytes, c.version);
    }
    EXPECT_EQ(NewestBackup(), c.due ? c.version : 500) << c.name;
    if (c.due) Backups().DeleteFile(c.version);
  }
}

// Asked for the newest backup's file while the database is ahead of it and
// no backup is due, the manager makes one at once.
TEST_F(SQLiteBackupManagerTest, TheBackupFileIsMadeAtOnceWhenTheDatabaseIsAhead) {
  SetVersion(500);
  MakeDBSyncBackup(TvqdbSQLiteCMN::Class(), "live", "vq7", Path("work"), Backups());
  for (std::int64_t version = 501; version <= 510; ++version) {
    TStringStream journal("j");
    storages_->GetOutgoingJournals()->PutFile(journal, version);
  }
  SetVersion(510);
  ISQLiteBackupManagerPtr manager = Manager();
  manager->StartBackups();
  EXPECT_EQ(manager->GetCurrentVersion(), 510);
  EXPECT_EQ(manager->GetLastBackupVersion(), 500);
  EXPECT_EQ(manager->GetBackupFileName(), Backups().GetExternalFileName(510));
  EXPECT_EQ(manager->GetLastBackupVersion(), 510);
  // Nothing newer to back up: the request for it starts nothing.
  manager->RequestBackup(511);
  manager.reset();
  EXPECT_EQ(NewestBackup(), 510);
}

}  // namespace
}  // namespace vq::test
