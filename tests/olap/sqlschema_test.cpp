// The base schema statements (the MS SQL dialect) as goldens against
// recording callbacks that answer the structure and key reads.
#include <gtest/gtest.h>

#include "core/system/errors.h"
#include "fakesql.h"
#include "olap/sql/sqlsupp.h"

namespace vq::test {
namespace {

constexpr const char* kKeyQuery =
    "SELECT upper(CU.COLUMN_NAME), upper(TC.CONSTRAINT_NAME) FROM INFORMATION_SCHEMA.KEY_COLUMN_USAGE AS CU INNER "
    "JOIN INFORMATION_SCHEMA.TABLE_CONSTRAINTS AS TC ON TC.CONSTRAINT_TYPE = 'PRIMARY KEY' AND TC.CONSTRAINT_NAME = "
    "CU.CONSTRAINT_NAME WHERE CU.TABLE_NAME='%s'";

// A reporting database with one table SALES (ID int, NAME nvarchar(20), QTY int) keyed by keyColumns.
struct Server {
  TFakeSQLScope fake;
  bool tableExists = true;
  std::vector<std::string> keyColumns{"ID"};
  Server() {
    fake->Answer = [this](const std::string& sql, int flags) -> std::optional<TCannedResult> {
      if (sql.starts_with("SELECT * FROM ")) {
        if (!tableExists) throw Exception("Invalid object name");
        if (flags & efFree) return std::nullopt;
        return TCannedResult{
            {{"ID", TFieldType::ftInteger, 0}, {"NAME", TFieldType::ftString, 20}, {"QTY", TFieldType::ftInteger, 0}},
            {}};
      }
      if (sql.starts_with("SELECT upper(CU.COLUMN_NAME)")) {
        TCannedResult r{{{"c", TFieldType::ftString, 0}, {"k", TFieldType::ftString, 0}}, {}};
        for (auto& k : keyColumns) r.Rows.push_back({Variant(k), Variant("PK_SALES_ID")});
        return r;
      }
      if (sql.find("fails") != std::string::npos) throw Exception("refused");
      return std::nullopt;
    };
  }
  // The statements after the reads.
  std::vector<std::string> Changes() {
    std::vector<std::string> out;
    for (auto& s : fake->Statements())
      if (!s.starts_with("SELECT * FROM") && !s.starts_with("SELECT upper(CU")) out.push_back(s);
    return out;
  }
};

void Configure(TVQ7dbSQL& db) {
  db.BatchDelim = "GO";
  db.QualifierCH = "\"";
  db.SetSQLTypeMap("ftString=NVARCHAR(%d)\nftInteger=INT\nftFloat=FLOAT\nftDateTime=DATETIME\nftLargeint=BIGINT");
  db.SetSQLMaxSizes("ftString=4000");
}

TSQLTableDef Sales(std::vector<TSQLFieldDef> fields) { return TSQLTableDef{"SALES", std::move(fields)}; }

TEST(SQLSchema, CreateTableOnlyWhenMissing) {
  Server server;
  server.tableExists = false;
  TVQ7dbSQL db;
  Configure(db);
  db.PrefixName = "vq7_";
  auto table = db.CreateTable(
      {"sales",
       {{"ID", TFieldType::ftInteger, 0}, {"NOTE", TFieldType::ftString, 100000}, {"X", TFieldType::ftUnknown, 0}}},
      0);
  ASSERT_TRUE(table);
  EXPECT_EQ(server.Changes(),
            std::vector<std::string>{"CREATE TABLE \"VQ7_SALES\" (\r\n\"ID\" INT,\r\n\"NOTE\" NVARCHAR(4000),\r\n);"});
  EXPECT_EQ(server.fake->Runs.back().Flags, 70);
  Server existing;
  TVQ7dbSQL db2;
  Configure(db2);
  db2.CreateTable(Sales({{"ID", TFieldType::ftInteger, 0}, {"NEW", TFieldType::ftInteger, 0}}), 0);
  EXPECT_TRUE(existing.Changes().empty());  // exists, flags without 1
}

TEST(SQLSchema, AlterTableAddsChangesAndRekeys) {
  struct Case {
    const char* what;
    std::vector<TSQLFieldDef> fields;
    int flags;
    std::vector<std::string> keyColumns;
    std::string script;
  } cases[] = {
      {"same columns, same key",
       {{"ID", TFieldType::ftInteger, 0, true},
        {"NAME", TFieldType::ftString, 20},
        {"RECID", TFieldType::ftInteger, 0}},
       1,
       {"ID"},
       ""},
      {"a new column, a wider string, a changed type",
       {{"ID", TFieldType::ftInteger, 0, true},
        {"NAME", TFieldType::ftString, 40},
        {"QTY", TFieldType::ftFloat, 0},
        {"PRICE", TFieldType::ftFloat, 0}},
       1,
       {"ID"},
       "ALTER TABLE SALES\r\n  ADD PRICE FLOAT\r\nALTER TABLE SALES\r\n  ALTER COLUMN NAME NVARCHAR(40)\r\nGO\r\n"
       "ALTER TABLE SALES\r\n  ALTER COLUMN QTY FLOAT\r\nGO"},
      {"only missing columns with 4",
       {{"ID", TFieldType::ftInteger, 0, true}, {"NAME", TFieldType::ftString, 40}, {"PRICE", TFieldType::ftFloat, 0}},
       5,
       {"ID"},
       "ALTER TABLE SALES\r\n  ADD PRICE FLOAT"},
      {"key in another order is the same key",
       {{"NAME", TFieldType::ftString, 20, true}, {"ID", TFieldType::ftInteger, 0, true}},
       1,
       {"ID", "NAME"},
       ""},
      {"a key while the data set has none",
       {{"ID", TFieldType::ftInteger, 0}},
       1,
       {"ID"},
       "ALTER TABLE \"SALES\" DROP CONSTRAINT PK_SALES_ID\r\nGO"},
      {"a two-column key",
       {{"ID", TFieldType::ftInteger, 0, true}, {"QTY", TFieldType::ftInteger, 0, true}},
       1,
       {"ID"},
       "ALTER TABLE \"SALES\" DROP CONSTRAINT PK_SALES_ID\r\nGO\r\n"
       "UPDATE \"SALES\" SET \"ID\" = 0 where \"ID\" is null\r\nGO\r\n"
       "ALTER TABLE \"SALES\" ALTER COLUMN \"ID\" INT NOT NULL\r\nGO\r\n"
       "UPDATE \"SALES\" SET \"QTY\" = 0 where \"QTY\" is null\r\nGO\r\n"
       "ALTER TABLE \"SALES\" ALTER COLUMN \"QTY\" INT NOT NULL\r\nGO\r\n"
       "ALTER TABLE \"SALES\" ADD CONSTRAINT \"PK_SALES\" PRIMARY KEY (\"ID\", \"QTY\")\r\nGO"},
      {"a first key",
       {{"QTY", TFieldType::ftInteger, 0, true}},
       1,
       {},
       "UPDATE \"SALES\" SET \"QTY\" = 0 where \"QTY\" is null\r\nGO\r\n"
       "ALTER TABLE \"SALES\" ALTER COLUMN \"QTY\" INT NOT NULL\r\nGO\r\n"
       "ALTER TABLE \"SALES\" ADD CONSTRAINT \"PK_SALES_QTY\" PRIMARY KEY (\"QTY\")\r\nGO"},
  };
  for (auto& c : cases) {
    Server server;
    server.keyColumns = c.keyColumns;
    TVQ7dbSQL db;
    Configure(db);
    db.CreateTable(Sales(c.fields), c.flags);
    // The script goes out in batches; join them back for the golden.
    std::string sent;
    for (auto& s : server.Changes()) sent += (sent.empty() ? "" : "\r\nGO\r\n") + s;
    if (!c.script.empty() && c.script.ends_with("GO")) sent += "\r\nGO";
    EXPECT_EQ(sent, c.script) << c.what;
    EXPECT_NE(server.fake->Statements()[2].find("WHERE CU.TABLE_NAME='SALES'"), std::string::npos) << c.what;
  }
}

TEST(SQLSchema, AFailedAlterationRaises681) {
  Server server;
  TVQ7dbSQL db;
  Configure(db);
  try {
    db.AlterTable(Sales({{"ID", TFieldType::ftInteger, 0, true}, {"fails", TFieldType::ftInteger, 0}}), 1);
    FAIL();
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 681);
    EXPECT_NE(e.Message().find("Error while trying to alter table SALES: Exception: refused"), std::string::npos);
  }
}

TEST(SQLSchema, KeysAndTheirNames) {
  Server server;
  TVQ7dbSQL db;
  Configure(db);
  db.CreateKeys("SALES", 1, {"ID"});
  db.CreateKeys("SALES", 1, {"ID", "MISSING"});
  db.CreateKeys("SALES", 2, {"QTY", "ITEMS", "IDENT"});
  db.CreateKeys("SALES", 2, {"NOPE", "ITEMS", "IDENT"});  // a column the table lacks: nothing
  std::vector<std::string> expected = {
      "UPDATE \"SALES\" SET \"ID\" = 0 where \"ID\" is null",
      "ALTER TABLE \"SALES\" ALTER COLUMN \"ID\" INT NOT NULL",
      "ALTER TABLE \"SALES\" ADD CONSTRAINT \"PK_SALES_ID\" PRIMARY KEY (\"ID\")",
      "UPDATE \"SALES\" SET \"ID\" = 0 where \"ID\" is null",
      "ALTER TABLE \"SALES\" ALTER COLUMN \"ID\" INT NOT NULL",
      "ALTER TABLE \"SALES\" ADD CONSTRAINT \"PK_SALES\" PRIMARY KEY (\"ID\", \"MISSING\")",
      "ALTER TABLE \"SALES\"\r\nADD CONSTRAINT \"FK_SALES_QTY\" FOREIGN KEY (\"QTY\")\r\nREFERENCES \"ITEMS\" "
      "(\"IDENT\");"};
  EXPECT_EQ(server.Changes(), expected);
  for (auto& r : server.fake->Runs) {
    if (!r.Sql.starts_with("SELECT")) {
      EXPECT_EQ(r.Props, std::vector<int>{100});
    }
  }
}

TEST(SQLSchema, ObjectsDropsProbesGrantsAndMembers) {
  Server server;
  TVQ7dbSQL db;
  Configure(db);
  db.CreateDataBaseObject(okView, "V_SALES", {"A, B", "SELECT /* who */ ID, QTY", "FROM SALES /* open"});
  db.CreateDataBaseObject(okView, "V2", {"", "SELECT 1"});
  db.CreateDataBaseObject(okRole, "reporters", {});
  db.CreateDataBaseObject(okDatabase, "rep", {});
  for (int kind : {okTable, okView, okDatabase, okProcedure}) db.DropDataBaseObject(kind, "X");
  db.ClearTable("sales");
  db.GrantPrivilege("reporters", 1, "SALES", 7, 0);
  db.GrantPrivilege("bob", 1, "dbo.SALES", 10, 2);
  db.SetRoleMember(okRole, "rep'orters", okUser, "bob", true);
  db.SetRoleMember(okServerRole, "sysadmin", okLogin, "bob", false);
  db.SetRoleMember(okRole, "r", okLogin, "bob", true);  // another pairing: nothing
  std::vector<std::string> expected = {"CREATE VIEW \"V_SALES\" (A, B) AS\r\nSELECT  ID, QTY\r\nFROM SALES ",
                                       "CREATE VIEW \"V2\"  AS\r\nSELECT 1",
                                       "CREATE ROLE reporters",
                                       "CREATE DATABASE rep",
                                       "DROP TABLE \"X\"",
                                       "DROP VIEW \"X\"",
                                       "DROP DATABASE \"X\"",
                                       "DROP PROCEDURE \"X\"",
                                       "DELETE FROM \"SALES\"",
                                       "SELECT ON SALES\r\n TO reporters",
                                       "DENY VIEW DEFINITION ON dbo.SALES\r\n TO bob",
                                       "EXEC sp_addrolemember 'rep''orters', 'bob'",
                                       "EXEC sp_dropsrvrolemember 'bob', 'sysadmin'"};
  expected[9] = "GRANT SELECT ON SALES\r\n TO reporters";
  EXPECT_EQ(server.Changes(), expected);
  TReports reports;
  EXPECT_THROW(db.CreateDataBaseObject(okView, "V_FAILS", {"", "select fails"}), Exception);
  ASSERT_EQ(reports.Of(7264).size(), 1u);
  EXPECT_EQ(reports.Of(7264)[0].second, "Create view error: V_FAILS");
  EXPECT_THROW(db.DropDataBaseObject(okRole, "X"), ESQLSuppException);
  EXPECT_THROW(db.CreateDataBaseObject(okRole, "r; DROP TABLE SALES", {}), ESQLSuppException);
  EXPECT_THROW(db.GrantPrivilege("bob, public", 1, "SALES", 7, 0), ESQLSuppException);
  EXPECT_TRUE(db.DataBaseObjectExists(okView, "SALES"));
  EXPECT_EQ(server.fake->Runs.back().Flags, efFree | efQuiet);
  server.tableExists = false;
  EXPECT_FALSE(db.DataBaseObjectExists(okTable, "SALES"));
  EXPECT_THROW(db.DataBaseObjectExists(okRole, "SALES"), ESQLSuppException);
}

TEST(SQLSchema, ColumnNamesCutToTheServersLimit) {
  TVQ7dbSQL db;
  std::vector<std::string> out;
  db.MakeFieldNames({"ABCDEFGHIJ1", "ABCDEFGHIJ2"}, out);
  EXPECT_EQ(out, (std::vector<std::string>{"ABCDEFGHIJ1", "ABCDEFGHIJ2"}));  // no limit
  db.FieldNameSZ = 10;
  out.clear();
  db.MakeFieldNames({"ABCDEFGHIJ1", "ABCDEFGHIJ2", "abcdefghij3", "SHORT"}, out);
  EXPECT_EQ(out, (std::vector<std::string>{"ABCDEFGHIJ", "ABCDEFGH01", "abcdefgh02", "SHORT"}));
  std::vector<std::string> many(257, "SAMESAMESAME");
  out.clear();
  EXPECT_THROW(db.MakeFieldNames(many, out), ESQLSuppException);
}

}  // namespace
}  // namespace vq::test
