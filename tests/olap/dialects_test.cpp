// The Oracle, Firebird and Jet/dBase drivers as statement goldens against
// recording callbacks (no such server runs here).
#include <gtest/gtest.h>

#include <fstream>

#include "fakesql.h"
#include "olap/sql/dialects.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

// A server whose tables have ID and NAME (varchar 20); a query naming
// 'VQ7_SALES' or 'SALES_V' finds a row.
void AnswerTables(TFakeSQL& fake, const char* version = "2.5.9") {
  fake.Answer = [version](const std::string& sql, int flags) -> std::optional<TCannedResult> {
    if (sql.find("ENGINE_VERSION") != std::string::npos || sql.find("engine_version") != std::string::npos) {
      if (!version) throw Exception("unknown function");
      return TCannedResult{{{"V", TFieldType::ftString, 0}}, {{Variant(version)}}};
    }
    if ((flags & efPrepare) && sql.starts_with("SELECT * FROM"))
      return TCannedResult{{{"ID", TFieldType::ftInteger, 0}, {"NAME", TFieldType::ftString, 20}}, {}};
    TCannedResult r{{{"X", TFieldType::ftString, 0}}, {}};
    for (const char* hit : {"'VQ7_SALES'", "'SALES_V'", "GRANTEE = 'BOB'", "LIKE UPPER('SALES%')"})
      if (sql.find(hit) != std::string::npos) r.Rows.push_back({Variant("SALES_V     ")});
    return r;
  };
}

std::vector<std::string> DialectChanges(TFakeSQL& fake) {
  std::vector<std::string> out;
  for (auto& s : fake.Statements())
    if (!s.starts_with("SELECT") && !s.starts_with("select")) out.push_back(s);
  return out;
}

void ConfigureTypes(TVQ7dbSQL& db) {
  db.SetSQLTypeMap("ftString=VARCHAR(%d)\nftInteger=INTEGER\nftFloat=DOUBLE PRECISION");
}

TEST(OracleDriver, Statements) {
  TFakeSQLScope fake;
  AnswerTables(*fake);
  TVQ7dbOracleServer db;
  ConfigureTypes(db);
  db.QualifierCH = "\"";
  EXPECT_EQ(db.BuildCreateTableSQL("sales", {"ID", "NAME"}, {0, 20}, {TFieldType::ftInteger, TFieldType::ftString}),
            "CREATE TABLE \"vq7_sales\" (\r\n\"ID\" INTEGER,\r\n\"NAME\" VARCHAR(20)\r\n)\r\n");
  db.AlterTable({"sales",
                 {{"ID", TFieldType::ftInteger, 0},
                  {"NAME", TFieldType::ftString, 40},
                  {"QTY", TFieldType::ftFloat, 0},
                  {"RECID", TFieldType::ftInteger, 0}}},
                1);
  db.CreateKeys("sales", 1, {"ID", "NAME"});
  db.CreateKeys("sales", 2, {"ID", "items", "ident"});
  db.CreateLogin("rep", "pw");
  EXPECT_THROW(db.CreateLogin("rep", "p\"w"), ESQLSuppException);
  db.SetRoleMember(okRole, "readers", okUser, "bob", true);
  db.SetRoleMember(okRole, "readers", okUser, "bob", false);
  db.SetRoleMember(okRole, "readers", okUser, "ann", false);  // not a member: nothing to revoke
  db.SetRoleMember(okRole, "readers", okLogin, "bob", true);  // another pairing: nothing
  EXPECT_EQ(
      DialectChanges(*fake),
      (std::vector<std::string>{
          "ALTER TABLE \"VQ7_SALES\"\r\nADD (\"QTY\" DOUBLE PRECISION)",
          "ALTER TABLE \"VQ7_SALES\"\r\nMODIFY(\"NAME\" VARCHAR(40))",
          "ALTER TABLE \"vq7_sales\" MODIFY(\"ID\"  NOT NULL)", "ALTER TABLE \"vq7_sales\" MODIFY(\"NAME\"  NOT NULL)",
          "ALTER TABLE \"vq7_sales\" ADD CONSTRAINT \"PK_sales\" PRIMARY KEY (\"ID\", \"NAME\")",
          "ALTER TABLE \"vq7_sales\"\r\nADD CONSTRAINT \"FK_sales\" FOREIGN KEY (\"ID\")\r\nREFERENCES \"items\" "
          "(\"ident\");",
          "CREATE USER rep IDENTIFIED BY \"pw\"", "GRANT READERS TO bob", "REVOKE READERS FROM bob"}));
  struct Case {
    int kind;
    const char* name;
    bool exists;
    const char* query;
  } cases[] = {
      {okTable, "sales", true, "SELECT * FROM OBJ WHERE OBJ.OBJECT_NAME = 'VQ7_SALES'"},
      {okTable, "old_vq7_sales", false, "SELECT * FROM OBJ WHERE OBJ.OBJECT_NAME = 'OLD_VQ7_SALES'"},
      {okView, "sales_v", true, "SELECT * FROM OBJ WHERE OBJ.OBJECT_NAME = 'SALES_V'"},
      {okRole, "r'x", false, "SELECT * FROM SYS.USER$ WHERE TYPE# = 0 AND NAME = 'R''X'"},
      {okLogin, "rep", false, "SELECT * FROM SYS.USER$ WHERE TYPE# = 1 AND NAME = 'REP'"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(db.DataBaseObjectExists(c.kind, c.name), c.exists) << c.query;
    EXPECT_EQ(fake->Statements().back(), c.query);
  }
  EXPECT_TRUE(db.DataBaseObjectExists(okUser, "anyone"));
  EXPECT_THROW(db.DataBaseObjectExists(okDatabase, "x"), ESQLSuppException);
  fake->NextErrors = {1, 904};
  fake->Answer = [](const std::string&, int) -> std::optional<TCannedResult> { throw Exception("ORA"); };
  EXPECT_THROW(db.ExecuteSQL("insert", 70), Exception);
  for (auto [index, kind] : {std::pair{0, 3}, {1, 1}, {2, 0}, {-1, 0}})
    EXPECT_EQ(db.ClassifyNativeError(nullptr, index), kind);
  std::vector<Variant> values;
  db.PutFieldValue(values, Variant(true), 0, TFieldType::ftBoolean);
  db.PutFieldValue(values, Variant::Null(), 1, TFieldType::ftString);
  EXPECT_EQ(values[0], Variant(1));
  EXPECT_EQ(values[1], Variant(std::string()));
  EXPECT_EQ(db.GetServerKind(), 1);
}

TEST(FirebirdDriver, StatementsUpperCasedAndKeysByServerVersion) {
  for (const char* version : {"2.5.9", "3.0.11", static_cast<const char*>(nullptr)}) {
    TFakeSQLScope fake;
    AnswerTables(*fake, version);
    TVQ7dbFirebirdServer db;
    ConfigureTypes(db);
    EXPECT_EQ(db.BuildCreateTableSQL("sales", {"id", "name"}, {0, 20}, {TFieldType::ftInteger, TFieldType::ftString}),
              "CREATE TABLE VQ7_sales (\r\nID INTEGER,\r\nNAME VARCHAR(20)\r\n)\r\n");
    db.AlterTable({"sales", {{"ID", TFieldType::ftInteger, 0}, {"QTY", TFieldType::ftFloat, 0}}}, 0);
    db.AlterTable({"sales",
                   {{"A", TFieldType::ftInteger, 0},
                    {"B", TFieldType::ftInteger, 0},
                    {"RECID", TFieldType::ftInteger, 0},
                    {"C", TFieldType::ftString, 5}}},
                  0);
    db.AlterTable({"sales", {{"ID", TFieldType::ftInteger, 0}}}, 0);  // nothing missing: nothing sent
    db.CreateKeys("sales", 1, {"id"});
    db.CreateKeys("sales", 2, {"id", "items", "ident"});
    db.ClearTable("sales");
    bool v3 = version && version[0] == '3';
    std::vector<std::string> expected = {
        "ALTER TABLE VQ7_SALES\r\nADD QTY DOUBLE PRECISION",
        "ALTER TABLE VQ7_SALES\r\nADD A INTEGER\r\n, ADD B INTEGER\r\n, ADD C VARCHAR(5)",
        v3 ? "ALTER TABLE VQ7_SALES ALTER ID SET NOT NULL"
           : "UPDATE RDB$RELATION_FIELDS SET RDB$NULL_FLAG = 1 WHERE RDB$RELATION_NAME = 'VQ7_SALES' AND "
             "RDB$FIELD_NAME = 'ID'",
        "ALTER TABLE VQ7_SALES ADD CONSTRAINT PK_SALES PRIMARY KEY (\"ID\")",
        "ALTER TABLE VQ7_SALES ADD CONSTRAINT FK_SALES FOREIGN KEY (ID)\r\nREFERENCES ITEMS (IDENT)",
        "DELETE FROM SALES"};
    EXPECT_EQ(DialectChanges(*fake), expected) << (version ? version : "no version");
  }
  TFakeSQLScope fake;
  AnswerTables(*fake);
  TVQ7dbFirebirdServer db;
  db.ExecuteSQL("select name from t where name like 'abc%'", 0);
  EXPECT_EQ(fake->Statements().back(), "SELECT NAME FROM T WHERE NAME LIKE 'ABC%'");  // literals too
  struct Case {
    int kind;
    const char* name;
    bool exists;
    const char* query;
  } cases[] = {
      {okTable, "sales", true,
       "SELECT * FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$RELATION_NAME = 'VQ7_SALES'"},
      {okView, "sales_v", true, "SELECT * FROM RDB$VIEW_RELATIONS WHERE RDB$VIEW_NAME = 'SALES_V'"},
      {okRole, "readers", false, "SELECT * FROM RDB$ROLES WHERE RDB$ROLE_NAME = 'READERS'"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(db.DataBaseObjectExists(c.kind, c.name), c.exists) << c.query;
    EXPECT_EQ(fake->Statements().back(), c.query);
  }
  EXPECT_TRUE(db.DataBaseObjectExists(okLogin, "x"));
  EXPECT_FALSE(db.DataBaseObjectExists(okUser, "x"));
  EXPECT_THROW(db.DataBaseObjectExists(okDatabase, "x"), ESQLSuppException);
  EXPECT_EQ(db.GetViewsByMask("SALES"), std::vector<std::string>{"SALES_V"});
  EXPECT_EQ(fake->Statements().back(),
            "SELECT DISTINCT RDB$VIEW_NAME FROM RDB$VIEW_RELATIONS WHERE UPPER(RDB$VIEW_NAME) LIKE UPPER('SALES%')");
  fake->Answer = [](const std::string& sql, int) -> std::optional<TCannedResult> {
    TCannedResult r{{{"N", TFieldType::ftString, 0}}, {}};
    if (sql.find("VIEWNAME") != std::string::npos) r.Rows = {{Variant("V1")}, {Variant("V2")}};
    if (sql.find("DEPNAME") != std::string::npos) r.Rows = {{Variant("P1")}};
    return r;
  };
  EXPECT_EQ(db.GetDependentViews("sales"),
            (std::vector<std::string>{"Найденные зависимости от представлений:", "V1", "V2",
                                      "Найденные зависимости от процедур:", "P1"}));
  std::vector<std::string> procedures;
  db.GetDependencies("sales", 1, procedures);
  EXPECT_EQ(procedures, std::vector<std::string>{"P1"});
  EXPECT_NE(fake->Statements().back().find("UPPER(DEPS.RDB$DEPENDED_ON_NAME) = UPPER('VQ7_SALES')"), std::string::npos);
  EXPECT_EQ(db.GetServerKind(), 3);
  EXPECT_EQ(db.GetSizeLimit(), 10000);
  EXPECT_EQ(db.QuoteName("12"), "12");
  db.QualifierCH = "\"";
  EXPECT_EQ(db.QuoteName("12"), "\"12\"");  // integers too
}

TEST(JetDbfDriver, TablesAreFilesAndNamesAreEncoded) {
  TTempFolder dir("vqjet");
  std::ofstream(dir.File("vq7sales.dbf")) << "x";
  TVQ7dbJetDBFServer db;
  db.BaseParams = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.Path() + ";Extended Properties=dBASE IV";
  EXPECT_TRUE(db.DataBaseObjectExists(okTable, "vq7sales"));
  EXPECT_FALSE(db.DataBaseObjectExists(okTable, "other"));
  EXPECT_THROW(db.DataBaseObjectExists(okTable, "../vq7sales"), ESQLSuppException);
  db.FieldNameSZ = 10;
  EXPECT_EQ(db.GetFieldNameSize(), 8);
  std::vector<std::string> out;
  db.MakeFieldNames({"RECID", "QUANTITYSOLD", "QUANTITYLEFT", "X1_"}, out);
  EXPECT_EQ(out, (std::vector<std::string>{"XRECID_", "XQUANTITY_", "XQUANTI01_", "X1_"}));
  out.clear();
  db.MakeFieldNames({"RECID", "XQUANTITY_", "XAB_"}, out);  // already encoded: kept
  EXPECT_EQ(out, (std::vector<std::string>{"RECID", "XQUANTITY_", "XAB_"}));
  TFakeSQLScope fake;
  db.CreateKeys("vq7sales", 1, {"ID"});
  EXPECT_TRUE(fake->Runs.empty());
  EXPECT_EQ(db.GetServerKind(), 0);
}

}  // namespace
}  // namespace vq::test
