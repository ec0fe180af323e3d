// Backups of the output side: when one is due, and a backup named after the
// data version it holds, complete without the live database's WAL file.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "refload/dbsync/dbsyncbackup.h"
#include "refload/dbsync/dbsyncfilestorage.h"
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

}  // namespace
}  // namespace vq::test
