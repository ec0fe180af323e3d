#include <gtest/gtest.h>

#include <filesystem>

#include "refload/dbsync/dbsyncnames.h"
#include "rtl/sysutils.h"
#include "support/tempfolder.h"

namespace vq {
namespace {

struct NameCase {
  const char* name;
  std::int64_t journal;
  std::int64_t backup;
};

TEST(DBSyncNames, FileNamesParseOnlyInTheirExactForm) {
  const NameCase cases[] = {
      {"0000000000001234567.dat", 1234567, 1234567},
      {"0000000000000000042.DAT", 42, 42},
      {"0000000000000000042.Xml", 42, -1},
      {"0000000000000000042.tmp", -1, 42},
      {"0000000000000000042.TMP", -1, 42},
      {"42.dat", -1, -1},
      {"000000000000000004x.dat", -1, -1},
      {"-000000000000000042.dat", -1, -1},
      {"+000000000000000042.dat", -1, -1},
      {" 000000000000000042.dat", -1, -1},
      {"00000000000000000042.dat", -1, -1},  // 24 characters
      {"0000000000000000042.txt", -1, -1},
      {"9999999999999999999.dat", -1, -1},  // above Int64
      {"9223372036854775807.dat", INT64_MAX, INT64_MAX},
      {"some/folder/0000000000000000007.dat", 7, 7},
      {"c:\\in\\0000000000000000007.xml", 7, -1},
      {"", -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TJournalDirectoryTools::JournalVersionFromFileName(c.name), c.journal);
    EXPECT_EQ(TBackupDirectoryTools::BackupVersionFromFileName(c.name), c.backup);
  }
}

TEST(DBSyncNames, SubfoldersGroupAThousandVersions) {
  EXPECT_EQ(TJournalDirectoryTools::JournalSubfolderName(999), "0000000000000000");
  EXPECT_EQ(TJournalDirectoryTools::JournalSubfolderName(1000), "0000000000000001");
  EXPECT_EQ(TJournalDirectoryTools::JournalSubfolderName(1234567), "0000000000001234");
  const std::pair<const char*, std::int64_t> cases[] = {
      {"0000000000000012", 12000}, {"000000000000012", -1}, {"00000000000000012", -1},
      {"00000000000001x2", -1},    {"0000000000000000", 0},
  };
  for (auto [name, version] : cases) EXPECT_EQ(TJournalDirectoryTools::JournalSubfolderVersion(name), version) << name;
  EXPECT_THROW(TJournalDirectoryTools::JournalSubfolderVersion("9999999999999999"), EIntOverflow);
  // A name read back gives the first version its folder can hold.
  for (std::int64_t v : {0LL, 999LL, 1000LL, 1999LL, 123456789LL})
    EXPECT_EQ(TJournalDirectoryTools::JournalSubfolderVersion(TJournalDirectoryTools::JournalSubfolderName(v)),
              v / 1000 * 1000);
}

TEST(DBSyncNames, PathsUseSlashesAndAcceptBackslashesInBases) {
  EXPECT_EQ(TJournalDirectoryTools::JournalFolder("C:\\Sync\\in", "refs"), "C:/Sync/in/refs/Journal/");
  EXPECT_EQ(TJournalDirectoryTools::JournalSubPath("refs", false), "refs/Journal");
  EXPECT_EQ(TJournalDirectoryTools::JournalFilePath("/s/refs/Journal/", 1234567, true),
            "/s/refs/Journal/0000000000001234/0000000000001234567.dat");
  EXPECT_EQ(TJournalDirectoryTools::JournalFilePath("/s", 5, false), "/s/0000000000000000/0000000000000000005.xml");
  EXPECT_EQ(TBackupDirectoryTools::BackupFolder("/s/", "refs"), "/s/refs/Backups/");
  EXPECT_EQ(TBackupDirectoryTools::BackupSubPath("refs", false), "refs/Backups");
  EXPECT_EQ(TBackupDirectoryTools::BackupFileName(42), "0000000000000000042.dat");
}

TEST(DBSyncNames, ForceFoldersCreateMissingParents) {
  test::TTempFolder dir("dbsync-names");
  TJournalDirectoryTools::ForceJournalFolder(dir.Path() + "/a/b", "refs");
  TBackupDirectoryTools::ForceBackupFolder(dir.Path() + "/a/b", "refs");
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() + "/a/b/refs/Journal"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() + "/a/b/refs/Backups"));
}

}  // namespace
}  // namespace vq
