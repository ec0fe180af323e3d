#include "localdb/refsql/schemagen.h"

#include <memory>

#include "localdb/base/dbintf.h"
#include "localdb/refsql/propconv.h"
#include "localdb/refsql/sqlcollprp.h"
#include "localdb/refsql/sqlrwqueries.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/storage/dataprovider.h"
#include "rtl/object.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

// The bookkeeping columns of every table. PARENT is taken only in nested
// tables; elsewhere it is the column of a Parent property like any other.
bool Reserved(const std::string& name) {
  return SameText(name, "SIFR") || SameText(name, "RECSTAMP") || SameText(name, "DBSTATUS");
}

}  // namespace

std::string SchemaColumnType(const TPropInfo* prop) {
  if (Reserved(prop->Name) || !IsPlainSQLName(prop->Name)) return {};
  if (prop->StoredIsConstant() && !prop->StoredConst) return {};
  if (!prop->HasSetter() && prop->Kind != tkClass) return {};
  switch (prop->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet:
      return "INT32";
    case tkInt64:
      return "INT64";
    case tkFloat:
      return IsDateTimeProp(prop) ? "DATETIME" : "FLOAT";
    case tkString:
      return "CHARACTER(" + std::to_string(prop->PropType->MaxLength > 0 ? prop->PropType->MaxLength : 255) + ")";
    case tkLString:
    case tkWString:
      return "CHARACTER(4000)";
    case tkClass:
      return "BLOB";
    default:
      return {};
  }
}

std::string TableDDL(const TSchemaTable& table) {
  const bool ownKey = !table.KeyColumn.empty() && !SameText(table.KeyColumn, "SIFR");
  if (ownKey && !IsPlainSQLName(table.KeyColumn)) throw ESQLRWException("Key column name refused: " + table.KeyColumn);
  std::string ddl = "CREATE TABLE " + QuoteSQLName(table.TableName) + " ([SIFR] INT32";
  ddl += ownKey ? "" : " PRIMARY KEY";
  ddl += ", [RECSTAMP] CHARACTER(38), [DBSTATUS] INT32";
  std::vector<std::string> seen;
  if (ownKey) {
    ddl += ", " + QuoteSQLName(UpperCase(table.KeyColumn)) + " INT32 PRIMARY KEY";
    seen.push_back(table.KeyColumn);
  }
  if (table.Nested) {
    ddl += ", [PARENT] INT32";
    seen.push_back("PARENT");
  }
  auto taken = [&](const std::string& name) {
    for (const auto& s : seen)
      if (SameText(s, name)) return true;
    return false;
  };
  if (table.ItemClass) {
    for (const TPropInfo* prop : table.ItemClass->Properties()) {
      const std::string type = SchemaColumnType(prop);
      if (type.empty() || taken(prop->Name)) continue;
      bool skipped = false;
      for (const auto& s : table.SkipProperties) skipped = skipped || SameText(s, prop->Name);
      if (skipped) continue;
      seen.push_back(prop->Name);
      ddl += ", " + QuoteSQLName(prop->Name) + " " + type;
    }
  }
  for (const auto& blob : table.BlobNames) {
    if (taken(blob) || Reserved(blob) || SameText(blob, "PARENT")) continue;
    if (!IsPlainSQLName(blob)) throw ESQLRWException("Blob column name refused: " + blob);
    seen.push_back(blob);
    ddl += ", " + QuoteSQLName(blob) + " BLOB";
  }
  ddl += ")";
  return ddl;
}

std::vector<TNestedSchemaTable> NestedTables(TReferentCollection* collection) {
  std::vector<TNestedSchemaTable> out;
  const TClass itemClass = collection ? collection->GetItemClass() : nullptr;
  if (!itemClass || !itemClass->CanCreate()) return out;
  const std::unique_ptr<TObject> sample = itemClass->Create();
  for (const TPropInfo* prop : TSQLSortCollectionProp::CollectionProperties(itemClass)) {
    auto* elements = ObjectAs<TFieldedSortCollection>(GetObjectProp(sample.get(), prop));
    if (elements == nullptr) continue;
    TNestedSchemaTable t;
    t.Property = prop->Name;
    t.TableName = UpperCase(collection->GetFieldName(prop->Name));
    // The pseudo-names the element collections map their key and owner to.
    const std::string key = UpperCase(elements->GetFieldName("$Imposible$"));
    const std::string parent = UpperCase(elements->GetFieldName("$PRNTFIELD$"));
    const std::string parentRef = UpperCase(elements->GetFieldName("$PRNTREFNO$"));
    std::vector<std::string> seen{key, parent, "RECSTAMP", "DBSTATUS"};
    auto taken = [&](const std::string& name) {
      for (const auto& s : seen)
        if (SameText(s, name)) return true;
      return false;
    };
    t.DDL = "CREATE TABLE IF NOT EXISTS " + QuoteSQLName(t.TableName) + " (" + QuoteSQLName(key) + " INT32, " +
            QuoteSQLName(parent) + " INT32, [RECSTAMP] CHARACTER(38), [DBSTATUS] INT32";
    if (parentRef != "$PRNTREFNO$" && !taken(parentRef)) {
      seen.push_back(parentRef);
      t.DDL += ", " + QuoteSQLName(parentRef) + " INT32";
    }
    if (TClass elementClass = elements->GetItemClass()) {
      for (const TPropInfo* p : elementClass->Properties()) {
        const std::string type = SchemaColumnType(p);
        const std::string column = UpperCase(elements->GetFieldName(p->Name));
        if (type.empty() || !IsPlainSQLName(column) || taken(column)) continue;
        seen.push_back(column);
        t.DDL += ", " + QuoteSQLName(column) + " " + type;
      }
    }
    t.DDL += ")";
    out.push_back(std::move(t));
  }
  return out;
}

std::vector<std::string> BookkeepingDDL() {
  return {
      "CREATE TABLE IF NOT EXISTS [TRANSACTIONS] ([TRANSIFR] INT64 PRIMARY KEY, [TRANGUID] CHARACTER(38), "
      "[TRANTILL] CHARACTER(23), [DBTABLES] INT32, [DBSTATUS] INT32)",
      "CREATE TABLE IF NOT EXISTS [TRANDBSTRUCT] ([STRUCTVERS] INT32, [TABLESCODE] INT64, [TABLESNAME] CHARACTER(64))",
      "CREATE TABLE IF NOT EXISTS [TRANDBTABLES] ([TRANDBCODE] INT64, [STRUCTVERS] INT32, [TABLESCODE] INT64)",
      "CREATE TABLE IF NOT EXISTS [VERSION] ([QDBNAME] CHARACTER(64), [NUMBER] INT32, [MINCOMPATIBLE] INT32, "
      "[DataVersion] INT64, [TransactionGUID] CHARACTER(38))",
      "CREATE TABLE IF NOT EXISTS [GENERATORS] ([SIFR] INT32 PRIMARY KEY, [VALUE] INT32)",
      "CREATE TABLE IF NOT EXISTS [REFTABLES] ([SIFR] INT32 PRIMARY KEY, [GENERATOR] INT32)",
      "CREATE TABLE IF NOT EXISTS [UPDATEVERSIONS] ([TABLENAME] CHARACTER(64) PRIMARY KEY, [TABLEVERS] INT64)",
      "CREATE TABLE IF NOT EXISTS [DATAVERSIONS] ([TABLENAME] CHARACTER(64) PRIMARY KEY, [VERSIONNO] INT64)",
      "CREATE TABLE IF NOT EXISTS [DBSYNCINTBLOBS] ([DATAVERSION] INT64, [REFNO] INT32, [IDENT] INT32, "
      "[BLOBNAME] CHARACTER(64))",
  };
}

void CreateSchema(const TVQDBIntf& driver, const std::string& alias, const std::vector<TSchemaTable>& tables,
                  const std::string& baseName, std::int32_t structureVersion) {
  for (const auto& ddl : BookkeepingDDL()) driver.executeCommand(alias, ddl, {});
  driver.executeCommand(alias, "INSERT OR IGNORE INTO [GENERATORS] ([SIFR], [VALUE]) VALUES (1, 0)", {});
  std::int64_t code = 1;
  for (const auto& given : tables) {
    TSchemaTable t = given;
    std::vector<TNestedSchemaTable> nested;
    if (t.ItemClass && !t.Nested && t.Collection) nested = NestedTables(t.Collection);
    for (const auto& n : nested) t.SkipProperties.push_back(n.Property);
    driver.executeCommand(alias, TableDDL(t), {});
    for (const auto& n : nested) driver.executeCommand(alias, n.DDL, {});
    driver.executeCommand(alias,
                          "INSERT INTO [TRANDBSTRUCT] ([STRUCTVERS], [TABLESCODE], [TABLESNAME]) VALUES (:V, :C, :N)",
                          {structureVersion, static_cast<long long>(code++), UpperCase(t.TableName)});
    if (t.RefNo != 0) {
      driver.executeCommand(alias, "INSERT OR REPLACE INTO [REFTABLES] ([SIFR], [GENERATOR]) VALUES (:S, :G)",
                            {t.RefNo, t.Generator != 0 ? t.Generator : 1});
      if (t.Generator != 0 && t.Generator < 10000)
        driver.executeCommand(alias, "INSERT OR IGNORE INTO [GENERATORS] ([SIFR], [VALUE]) VALUES (:S, 0)",
                              {t.Generator});
    }
  }
  if (!baseName.empty()) {
    driver.executeCommand(alias, "DELETE FROM [VERSION] WHERE UPPER([QDBNAME]) = :N", {UpperCase(baseName)});
    driver.executeCommand(alias,
                          "INSERT INTO [VERSION] ([QDBNAME], [NUMBER], [MINCOMPATIBLE], [DataVersion]) "
                          "VALUES (:N, :V, :M, 0)",
                          {baseName, structureVersion, structureVersion});
  }
}

std::vector<std::string> PropertiesWithoutColumnForm(TClass itemClass) {
  std::vector<std::string> names;
  if (itemClass == nullptr || !itemClass->CanCreate()) return names;
  const std::unique_ptr<TObject> sample = itemClass->Create();
  for (const TPropInfo* p : itemClass->Properties()) {
    if (p->Kind != tkClass || SchemaColumnType(p).empty()) continue;
    if (ObjectAs<TFieldedSortCollection>(GetObjectProp(sample.get(), p))) continue;
    try {
      TPropConv::ToString(sample.get(), p);
    } catch (const std::exception&) {
      names.push_back(p->Name);
    }
  }
  return names;
}

}  // namespace vq
