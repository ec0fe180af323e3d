// The lineage check a backup passes before it may replace a database.
#include <gtest/gtest.h>

#include "refload/dbsync/dbchecker.h"
#include "support/localdb_fixture.h"

namespace vq::test {
namespace {

class DbCheckerTest : public LocalDbTest {};

TEST_F(DbCheckerTest, TheNewestGuidOfTheDatabaseMustBeInTheBackup) {
  const auto& drv = OpenNew("backup.db", "bk");
  EXPECT_ANY_THROW(TdbChecker::LastRecGUID(drv, "bk"));  // no table
  TdbChecker::EnsureLineage(drv, "bk");
  const std::string first = TdbChecker::LastRecGUID(drv, "bk");
  EXPECT_EQ(first.size(), 38u);
  TdbChecker::EnsureLineage(drv, "bk");  // a lineage is kept, not restarted
  EXPECT_EQ(TdbChecker::LastRecGUID(drv, "bk"), first);
  drv.executeCommand("bk", "INSERT INTO DBCOMPATIBILITY VALUES (7, '{NEWER_GUID}')", {});
  EXPECT_EQ(TdbChecker::LastRecGUID(drv, "bk"), "{NEWER_GUID}");

  struct Case {
    const char* name;
    std::string guid;
    bool has;
  };
  const Case cases[] = {
      {"empty: every backup passes", "", true},
      {"an older row", first, true},
      {"the newest row", "{NEWER_GUID}", true},
      {"another letter case", "{newer_guid}", true},
      {"unknown", "{OTHER}", false},
      {"an underscore is no wildcard", "{NEWERXGUID}", false},
      {"a percent sign is no wildcard", "{NEWER%}", false},
      {"a quote stays a value", "{NEWER_GUID}' OR '1'='1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(TdbChecker::HasRecGUID(drv, "bk", c.guid), c.has) << c.name;
}

TEST_F(DbCheckerTest, AnEmptyTableGivesAnEmptyGuid) {
  const auto& drv = OpenNew("empty.db", "e");
  drv.executeCommand("e", "CREATE TABLE DBCOMPATIBILITY (SIFR INT32, RECGUID CHARACTER(38))", {});
  EXPECT_EQ(TdbChecker::LastRecGUID(drv, "e"), "");
  drv.executeCommand("e", "INSERT INTO DBCOMPATIBILITY VALUES (1, NULL)", {});
  EXPECT_EQ(TdbChecker::LastRecGUID(drv, "e"), "");
}

}  // namespace
}  // namespace vq::test
