// The Firebird driver on the embedded engine: a database file and a lock
// folder of its own in a temporary folder, reached through the Firebird back
// end of the SQL callbacks (routed by provider). No server is started.
#include <gtest/gtest.h>

#include <cstdlib>

#include "localdb/base/dataset.h"
#include "localdb/base/odbcsql.h"
#include "olap/sql/dialects.h"
#include "olap/sql/fbsql.h"
#include "olap/sql/sqlbasemngr.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

class FirebirdEmbedded : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    LockFolder();
    dir_ = new TTempFolder("vqfb");
  }
  // The embedded engine keeps its lock files here instead of the system's
  // folder. It reads the setting once per process, so the folder lives as
  // long as the process.
  static void LockFolder() {
    static TTempFolder* lock = [] {
      auto* folder = new TTempFolder("vqfblock");
      setenv("FIREBIRD_LOCK", folder->Path().c_str(), 1);
      std::atexit([] { delete lock; });
      return folder;
    }();
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    std::string file = dir_->File("reports" + std::to_string(++counter_) + ".fdb");
    CreateFirebirdDatabase(file);
    InitSQLDrivers();  // the program's callbacks: Firebird routed by its provider
    db_.BaseParams = "Provider=Firebird;Data Source=" + file + ";User ID=SYSDBA";
    db_.SetSQLTypeMap("ftString=VARCHAR(%d)\nftInteger=INTEGER\nftFloat=DOUBLE PRECISION");
  }
  void TearDown() override {
    SetSQLCallbacksDecorator(nullptr);
    SetSQLCallbacks(nullptr);
  }
  std::vector<std::string> Column(const std::string& query) {
    std::vector<std::string> out;
    auto rows = db_.ExecuteSQL(query, 0);
    for (rows->First(); !rows->Eof(); rows->Next()) out.push_back(TrimRight(rows->Fields(0).AsString()));
    return out;
  }

  static TTempFolder* dir_;
  static int counter_;
  TVQ7dbFirebirdServer db_;
};
TTempFolder* FirebirdEmbedded::dir_ = nullptr;
int FirebirdEmbedded::counter_ = 0;

TEST_F(FirebirdEmbedded, CreatesAddsColumnsKeysAndClears) {
  db_.CreateTable({"sales", {{"ID", TFieldType::ftInteger, 0}, {"NAME", TFieldType::ftString, 20}}}, 0);
  EXPECT_TRUE(db_.DataBaseObjectExists(okTable, "sales"));
  db_.CreateTable({"sales", {{"ID", TFieldType::ftInteger, 0}, {"QTY", TFieldType::ftFloat, 0}}}, 1);
  db_.CreateTable({"sales",
                   {{"ID", TFieldType::ftInteger, 0},
                    {"A", TFieldType::ftInteger, 0},
                    {"B", TFieldType::ftString, 5},
                    {"RECID", TFieldType::ftInteger, 0},
                    {"C", TFieldType::ftFloat, 0}}},
                  1);
  EXPECT_EQ(Column("select rdb$field_name from rdb$relation_fields where rdb$relation_name = 'VQ7_SALES' order by "
                   "rdb$field_position"),
            (std::vector<std::string>{"ID", "NAME", "QTY", "A", "B", "C"}));
  EXPECT_EQ(db_.ServerMajorVersion(), 3);
  db_.CreateKeys("sales", 1, {"ID"});
  EXPECT_EQ(Column("select rdb$constraint_name from rdb$relation_constraints where rdb$relation_name = 'VQ7_SALES' "
                   "and rdb$constraint_type = 'PRIMARY KEY'"),
            std::vector<std::string>{"PK_SALES"});
  db_.ExecuteSQL("insert into vq7_sales (id, name) values (1, 'one')", 70);
  EXPECT_THROW(db_.ExecuteSQL("insert into vq7_sales (id, name) values (1, 'again')", 70), Exception);
  EXPECT_EQ(db_.ClassifyNativeError(nullptr, 0), 3);
  EXPECT_EQ(Column("select name from vq7_sales"), std::vector<std::string>{"ONE"});  // upper-cased on the way
  db_.ClearTable("vq7_sales");
  EXPECT_TRUE(Column("select name from vq7_sales").empty());
}

TEST_F(FirebirdEmbedded, ExistenceViewsAndDependencies) {
  db_.CreateTable({"facts", {{"ID", TFieldType::ftInteger, 0}, {"QTY", TFieldType::ftInteger, 0}}}, 0);
  db_.CreateDataBaseObject(okView, "facts_v", {"", "select id, qty from vq7_facts"});
  db_.CreateDataBaseObject(okRole, "readers", {});
  db_.ExecuteSQL(
      "create procedure facts_count returns (n integer) as begin select count(*) from vq7_facts into :n; "
      "suspend; end",
      70 | efNoParamScan);
  struct Case {
    int kind;
    const char* name;
    bool exists;
  } cases[] = {{okTable, "facts", true}, {okTable, "nope", false},  {okView, "facts_v", true},
               {okView, "facts", false}, {okRole, "readers", true}, {okRole, "writers", false},
               {okLogin, "any", true},   {okUser, "any", false}};
  for (auto& c : cases) EXPECT_EQ(db_.DataBaseObjectExists(c.kind, c.name), c.exists) << c.kind << " " << c.name;
  EXPECT_TRUE(db_.ProcedureExists("FACTS_COUNT"));
  EXPECT_EQ(db_.GetViewsByMask("facts"), std::vector<std::string>{"FACTS_V"});
  EXPECT_EQ(db_.GetDependentViews("facts"),
            (std::vector<std::string>{"Найденные зависимости от представлений:", "FACTS_V",
                                      "Найденные зависимости от процедур:", "FACTS_COUNT"}));
  std::vector<std::string> views;
  db_.GetDependencies("facts", 0, views);
  EXPECT_EQ(views, std::vector<std::string>{"FACTS_V"});
}

}  // namespace
}  // namespace vq::test
