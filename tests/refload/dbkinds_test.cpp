// The database kind of a configuration selects the local-database driver.
#include <gtest/gtest.h>

#include "localdb/sqlite/sqlitekinds.h"
#include "localdb/sqlite/vqdatabaseabs.h"
#include "refload/dbkinds.h"

namespace vq::test {
namespace {

TEST(DatabaseKindTest, KindsSelectDriversWithoutCase) {
  EXPECT_EQ(GetDatabaseDriverClass("SQLiteCMN"), &TvqdbSQLiteCMN::Class());
  EXPECT_EQ(GetDatabaseDriverClass("sqlitecmn"), &TvqdbSQLiteCMN::Class());
  EXPECT_EQ(GetDatabaseDriverClass(kDefaultDataBaseKind), &TvqdbSQLiteCMN::Class());
  EXPECT_EQ(GetDatabaseDriverClass("SQLITEENC"), &TvqdbSQLiteENC::Class());
  EXPECT_EQ(GetDatabaseDriverClass("ABSviaSQL"), &TvqdbABS::Class());
  EXPECT_EQ(GetDatabaseDriverClass("absviaqdb"), &TvqdbABS::Class());
  EXPECT_EQ(GetDatabaseDriverClass("SQLiteOvalis"), &TvqdbSQLiteOvalis::Class());
  for (const char* bad : {"SQLite", ""}) {
    try {
      GetDatabaseDriverClass(bad);
      ADD_FAILURE() << bad;
    } catch (const EBaseKindError& e) {
      EXPECT_EQ(e.Message(), std::string("Unknown database kind: ") + bad);
    }
  }
}

}  // namespace
}  // namespace vq::test
