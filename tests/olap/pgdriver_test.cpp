// The PostgreSQL driver against a private cluster through the ODBC callbacks:
// tables created and altered, keys, existence probes, drops, logins, the
// query log, and a session the server ends being reopened and retried.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "configs.h"
#include "core/system/errors.h"
#include "fakesql.h"
#include "localdb/base/dataset.h"
#include "localdb/base/odbcsql.h"
#include "olap/sql/pgdriver.h"
#include "olap/sql/sqlconfig.h"
#include "rtl/datetime.h"
#include "support/pgcluster.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

class Postgres : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { cluster_ = new PgCluster; }
  static void TearDownTestSuite() {
    delete cluster_;
    cluster_ = nullptr;
  }
  void SetUp() override {
    SetSQLCallbacks(MakeOdbcSQLInterface({{"PostgreSQL", "PostgreSQL Unicode"}}));
    Configure(db_);
    db_.ExecuteSQL("drop schema public cascade", 70);
    db_.ExecuteSQL("create schema public", 70);
  }
  void TearDown() override { SetSQLCallbacks(nullptr); }

  static void Configure(TVQ7dbPostgres& db) {
    db.BaseParams = cluster_->ConnectionString();
    db.BatchDelim = "GO";
    db.SetSQLTypeMap(
        "ftString=varchar(%d)\nftInteger=integer\nftLargeint=bigint\nftFloat=double precision\nftDateTime=timestamp");
  }
  std::vector<std::string> Column(const std::string& query) {
    std::vector<std::string> out;
    auto rows = db_.ExecuteSQL(query, 0);
    for (rows->First(); !rows->Eof(); rows->Next()) out.push_back(rows->Fields(0).AsString());
    return out;
  }
  std::vector<std::string> KeyColumns(const std::string& table) {
    return Column(
        "select kcu.column_name from information_schema.table_constraints tc join "
        "information_schema.key_column_usage kcu on kcu.constraint_name = tc.constraint_name where "
        "tc.constraint_type = 'PRIMARY KEY' and tc.table_name = '" +
        table + "' order by kcu.ordinal_position");
  }

  static PgCluster* cluster_;
  TVQ7dbPostgres db_;
};
PgCluster* Postgres::cluster_ = nullptr;

TEST_F(Postgres, CreatesATableAndAltersColumnsTypesAndKeyInOneBlock) {
  TSQLTableDef sales{"Sales",
                     {{"ID", TFieldType::ftInteger, 0, true},
                      {"NAME", TFieldType::ftString, 20},
                      {"QTY", TFieldType::ftInteger, 0},
                      {"SOLDAT", TFieldType::ftLargeint, 0}}};
  db_.CreateTable(sales, 0);
  db_.CreateKeys("sales", 1, {"ID"});
  EXPECT_EQ(KeyColumns("sales"), std::vector<std::string>{"id"});
  db_.ExecuteSQL("insert into sales values (1, 'abc', 3, 1700000000123)", 70);

  TSQLTableDef wider{"Sales",
                     {{"ID", TFieldType::ftInteger, 0, true},
                      {"NAME", TFieldType::ftString, 40, true},
                      {"QTY", TFieldType::ftFloat, 0},
                      {"SOLDAT", TFieldType::ftDateTime, 0},
                      {"PRICE", TFieldType::ftFloat, 0},
                      {"RECID", TFieldType::ftInteger, 0}}};
  db_.CreateTable(wider, 1);
  EXPECT_EQ(Column("select column_name || ':' || data_type || ':' || coalesce(character_maximum_length, 0) from "
                   "information_schema.columns where table_name = 'sales' order by ordinal_position"),
            (std::vector<std::string>{"id:integer:0", "name:character varying:40", "qty:double precision:0",
                                      "soldat:timestamp without time zone:0", "price:double precision:0"}));
  EXPECT_EQ(KeyColumns("sales"), (std::vector<std::string>{"id", "name"}));
  EXPECT_EQ(Column("select to_char(soldat at time zone current_setting('TimeZone') at time zone 'UTC', "
                   "'YYYY-MM-DD HH24:MI:SS.MS') from sales"),
            std::vector<std::string>{"2023-11-14 22:13:20.123"});

  // Nothing differs now: no statement but the reads.
  TTempFolder log("vqpglog");
  db_.SetQueryLoggingPath(log.Path());
  db_.QueryLoggingType = TQueryLoggingType::ltAll;
  db_.AlterTable(wider, 1);
  size_t reads = 0;
  for (auto& e : std::filesystem::recursive_directory_iterator(log.Path())) reads += e.is_regular_file();
  EXPECT_EQ(reads, 2u);  // the structure and the key
}

TEST_F(Postgres, ExistenceKindsAndCascadingDrops) {
  db_.ExecuteSQL("create table facts (a integer)\nGO\ncreate view facts_v as select a from facts", 70);
  db_.ExecuteSQL("create role readers", 70);
  struct Case {
    int kind;
    const char* name;
    bool exists;
  } cases[] = {
      {okTable, "FACTS", true},       {okTable, "nope", false},       {okView, "Facts_V", true},
      {okView, "facts", false},       {okRole, "READERS", true},      {okLogin, "vq", true},
      {okUser, "nobody_here", false}, {okDatabase, "postgres", true}, {okDatabase, "x' or '1'='1", false},
  };
  for (auto& c : cases) EXPECT_EQ(db_.DataBaseObjectExists(c.kind, c.name), c.exists) << c.kind << " " << c.name;
  EXPECT_THROW(db_.DataBaseObjectExists(okServerRole, "x"), EAssertionFailed);
  db_.DropDataBaseObject(okTable, "FACTS");
  EXPECT_FALSE(db_.DataBaseObjectExists(okView, "facts_v"));  // went with its table
  EXPECT_THROW(db_.DropDataBaseObject(okRole, "readers"), ESQLSuppException);
}

TEST_F(Postgres, DuplicateKeysClassifyAsThreeAndBatchesSplitAtGo) {
  TTempFolder log("vqpglog");
  db_.SetQueryLoggingPath(log.Path());
  db_.QueryLoggingType = TQueryLoggingType::ltAll;
  db_.ExecuteSQL("create table k (a integer primary key)\nGO\ninsert into k values (1)", 70);
  db_.ExecuteSQL("select count(*) from k", 0);
  db_.ExecuteSQL("select count(*) from k", 0);
  size_t files = 0;
  for (auto& e : std::filesystem::recursive_directory_iterator(log.Path())) files += e.is_regular_file();
  EXPECT_EQ(files, 3u);  // two batches, and one file for the repeated text
  db_.QueryLoggingType = TQueryLoggingType::ltNone;
  EXPECT_THROW(db_.ExecuteSQL("insert into k values (1)", 70), Exception);
  ASSERT_GE(db_.NativeErrors().size(), 1u);
  EXPECT_EQ(db_.ClassifyNativeError(nullptr, 0), 3);
  EXPECT_EQ(db_.ClassifyNativeError(nullptr, -1), 0);
  EXPECT_EQ(db_.ClassifyNativeError(nullptr, static_cast<int>(db_.NativeErrors().size())), 0);
}

TEST_F(Postgres, ASessionEndedByTheServerIsReopenedAndTheStatementRetried) {
  auto pid = db_.ExecuteSQL("select pg_backend_pid()", 0);
  std::string victim = pid->Fields(0).AsString();
  TVQ7dbPostgres killer;
  Configure(killer);
  killer.ExecuteSQL("select pg_terminate_backend(" + victim + ")", 0);
  TReports reports;
  auto after = db_.ExecuteSQL("select pg_backend_pid()", 0);
  EXPECT_NE(after->Fields(0).AsString(), victim);
  int retries = 0;
  for (auto& r : reports.All()) retries += r.first == 678;
  EXPECT_GE(retries, 1);
}

TEST_F(Postgres, ALoginsPasswordNeverReachesTheLogs) {
  TTempFolder log("vqpglog");
  TReports reports;
  db_.SetQueryLoggingPath(log.Path());
  db_.QueryLoggingType = TQueryLoggingType::ltAll;
  const std::string password = "S3cr'etPw";
  db_.CreateLogin("report_user", password);
  EXPECT_TRUE(db_.DataBaseObjectExists(okLogin, "report_user"));
  EXPECT_THROW(db_.CreateLogin("report_user", password), Exception);  // exists: the failure is logged too
  EXPECT_THROW(db_.CreateLogin("bad name", password), ESQLSuppException);

  {
    // The role's login as the settings item tests it: a driver of the configuration with the two values.
    TReportConfigs refs;
    refs.Config(1, 0, {{ebtDBSQLClass, "TVQ7dbPostgres"}})->FBaseParams =
        TADOConnectionString(cluster_->ConnectionString());
    auto* check = new TSQLBaseLinkCheck(1);
    TSQLConfig item;
    item.SetArgs({TVarRec("report_user"), TVarRec("wrong"), TVarRec(static_cast<IInterface*>(check))});
    EXPECT_THROW(item.CheckADOLink(), Exception);
    EXPECT_FALSE(item.CanApply());
    item.SetPasswordStr(TPasswordString(password));
    item.CheckADOLink();
    EXPECT_TRUE(item.CanApply());
  }
  for (auto& e : std::filesystem::recursive_directory_iterator(log.Path())) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("S3cr"), std::string::npos) << text;
  }
  bool sawMasked = false;
  for (auto& r : reports.All()) {
    EXPECT_EQ(r.second.find("S3cr"), std::string::npos) << r.second;
    sawMasked = sawMasked || r.second.find("******") != std::string::npos;
  }
  EXPECT_TRUE(sawMasked);
}

}  // namespace
}  // namespace vq::test
