#include "refload/dbsync/dbchecker.h"

#include "localdb/base/dbintf.h"
#include "localdb/sqlite/sqlitedrv.h"

namespace vq {

std::string TdbChecker::LastRecGUID(const TVQDBIntf& driver, const std::string& alias) {
  auto rows = driver.executeQuery(
      alias, SQLLines("select RECGUID from DBCOMPATIBILITY where SIFR = (select Max(SIFR) from DBCOMPATIBILITY)"), {});
  if (!rows || rows->IsEmpty()) return {};
  rows->First();
  return rows->FieldByName("RECGUID").AsString();
}

bool TdbChecker::HasRecGUID(const TVQDBIntf& driver, const std::string& alias, const std::string& recGUID) {
  if (recGUID.empty()) return true;
  auto rows = driver.executeQuery(
      alias, SQLLines("select count(1) as Result from DBCOMPATIBILITY where RECGUID = ? COLLATE NOCASE"), {recGUID});
  if (!rows || rows->IsEmpty()) return false;
  rows->First();
  return rows->FieldByName("Result").AsInteger() > 0;
}

void TdbChecker::EnsureLineage(const TVQDBIntf& driver, const std::string& alias) {
  driver.executeCommand(
      alias,
      SQLLines("CREATE TABLE IF NOT EXISTS [DBCOMPATIBILITY] ([SIFR] INT32 PRIMARY KEY, [RECGUID] CHARACTER(38))"), {});
  if (LastRecGUID(driver, alias).empty())
    driver.executeCommand(
        alias,
        SQLLines("INSERT INTO [DBCOMPATIBILITY] ([SIFR], [RECGUID]) VALUES ((SELECT IFNULL(MAX([SIFR]), "
                 "0) + 1 FROM [DBCOMPATIBILITY]), ?)"),
        {CreateGUIDString()});
}

}  // namespace vq
