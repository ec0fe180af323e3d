// The SQL callbacks over ODBC: connection-string mapping, the ":name" scanner
// and "--param" comments as tables, then runs against a private PostgreSQL
// cluster that the suite starts in a temporary folder on a Unix socket.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include "localdb/base/odbcsql.h"
#include "rtl/datetime.h"
#include "rtl/inifiles.h"
#include "support/pgcluster.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

TEST(OdbcConnectionString, MapsTheFormCallersBuildAndPassesOdbcUnchanged) {
  TOdbcProviderDrivers drivers{{"PostgreSQL", "PostgreSQL Unicode"}, {"SQLOLEDB", "FreeTDS"}};
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Provider=SQLOLEDB;Data Source=rep1;Initial Catalog=sales;User ID=sa;Password=pw",
       "DRIVER={FreeTDS};SERVER=rep1;DATABASE=sales;UID=sa;PWD=pw"},
      {"Provider=postgresql;Data Source=/run/pg;Initial Catalog=r;Port=5433",
       "DRIVER={PostgreSQL Unicode};SERVER=/run/pg;DATABASE=r;Port=5433"},
      // A password with a separator is quoted in the caller's form and braced in ODBC's.
      {"Data Source=h;Password=\"a;b}c\"", "SERVER=h;PWD={a;b}}c}"},
      // An unknown provider gives no driver: the driver manager reports it.
      {"Provider=Nope;Data Source=h", "SERVER=h"},
      {"DRIVER={PostgreSQL Unicode};Server=h;Data Source=x", "DRIVER={PostgreSQL Unicode};Server=h;Data Source=x"},
      {"dsn=reports;uid=u", "dsn=reports;uid=u"},
  };
  for (const auto& c : cases) EXPECT_EQ(MapConnectionString(c.in, drivers), c.out) << c.in;
}

TEST(OdbcConnectionString, DriversPerProviderComeFromTheIniOverTheDefaults) {
  TMemIniFile ini("");
  ini.WriteString("ODBCDrivers", "sqloledb", "ODBC Driver 18 for SQL Server");
  ini.WriteString("ODBCDrivers", "Warehouse", "PostgreSQL ANSI");
  ini.WriteString("ODBCDrivers", "MSOLEDBSQL", "");
  const TOdbcProviderDrivers drivers = ReadOdbcProviderDrivers(ini);
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      // A setting replaces the default whatever the spelling of the provider.
      {"Provider=SQLOLEDB;Data Source=rep1", "DRIVER={ODBC Driver 18 for SQL Server};SERVER=rep1"},
      {"Provider=warehouse;Initial Catalog=dw", "DRIVER={PostgreSQL ANSI};DATABASE=dw"},
      // Untouched defaults stay; an empty setting drops its provider.
      {"Provider=PostgreSQL;Data Source=h", "DRIVER={PostgreSQL Unicode};SERVER=h"},
      {"Provider=MSOLEDBSQL;Data Source=h", "SERVER=h"},
      {"Driver={FreeTDS};Server=h;Provider=SQLOLEDB", "Driver={FreeTDS};Server=h;Provider=SQLOLEDB"},
  };
  for (const auto& c : cases) EXPECT_EQ(MapConnectionString(c.in, drivers), c.out) << c.in;
  EXPECT_EQ(ReadOdbcProviderDrivers(TMemIniFile("")), DefaultOdbcProviderDrivers());
}

TEST(OdbcParamScanner, MarksNamesOutsideQuotesCommentsAndCasts) {
  struct Case {
    const char* in;
    const char* sql;
    std::vector<std::string> names;
  } cases[] = {
      {"select * from t where a = :a and b = :B_2", "select * from t where a = ? and b = ?", {"a", "B_2"}},
      {"select ':x', \"c:y\" from t where z = :z", "select ':x', \"c:y\" from t where z = ?", {"z"}},
      {"select 'it''s :q', :v::int", "select 'it''s :q', ?::int", {"v"}},
      {"select 1 -- :c\n, :d /* :e */ from t", "select 1 -- :c\n, ? /* :e */ from t", {"d"}},
      {"update t set a = :a where a = :a", "update t set a = ? where a = ?", {"a", "a"}},
      {"select a: from t", "select a: from t", {}},
      // Doubled cast colons reach the server as one cast.
      {"alter t using c::::int, :p::::text", "alter t using c::int, ?::text", {"p"}},
      // Dollar-quoted bodies are text; "$1" is no tag.
      {"select $$a :x$$, $f$ :y $$ $f$, :z", "select $$a :x$$, $f$ :y $$ $f$, ?", {"z"}},
      {"select $1 + :w", "select $1 + ?", {"w"}},
      // ... and the doubled-colon escape holds inside them too.
      {"do $$ begin alter t using c::::int; end; $$", "do $$ begin alter t using c::int; end; $$", {}},
  };
  for (const auto& c : cases) {
    TScannedStatement s = ScanNamedParams(c.in);
    EXPECT_EQ(s.Sql, c.sql) << c.in;
    EXPECT_EQ(s.Names, c.names) << c.in;
  }
}

TEST(OdbcParamScanner, ParamCommentsTypeUntilTheLineEnd) {
  struct Case {
    const char* sql;
    TFieldType type;
  } cases[] = {
      {"select :d\n--param d 11\n", TFieldType::ftDateTime},
      {"select :d\r\n--param d  23 \r\n", TFieldType::ftFixedChar},
      {"select :d\n--param d 11", TFieldType::ftUnknown},  // no line end after the type
      {"select :d\n--param e 11\n", TFieldType::ftUnknown},
      {"select :d\n--param d x\n", TFieldType::ftUnknown},
  };
  for (const auto& c : cases) EXPECT_EQ(TypeFromParamComment(c.sql, "d"), c.type) << c.sql;
}

class OdbcSql : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { cluster_ = new PgCluster; }
  static void TearDownTestSuite() {
    delete cluster_;
    cluster_ = nullptr;
  }
  void SetUp() override {
    sql_ = MakeOdbcSQLInterface({{"PostgreSQL", "PostgreSQL Unicode"}},
                                [this](const std::string& l) { trace_.push_back(l); });
    con_ = sql_->OpenConnection(cluster_->ConnectionString());
  }
  void Exec(const std::string& statement, const TSQLParams* params = nullptr) {
    std::unique_ptr<TDataSet> q;
    sql_->SQLExecuteQuery(q, con_, params, {}, efExec | efFree, statement);
    EXPECT_EQ(q, nullptr);
  }
  std::unique_ptr<TDataSet> Select(const std::string& statement, const TSQLParams* params = nullptr, int flags = 0) {
    std::unique_ptr<TDataSet> q = std::make_unique<TOdbcQuery>(con_);
    sql_->SQLExecuteQuery(q, con_, params, {}, flags, statement);
    return q;
  }
  static PgCluster* cluster_;
  std::shared_ptr<ISQLCallbacks> sql_;
  std::vector<std::string> trace_;
  int con_ = -1;
};
PgCluster* OdbcSql::cluster_ = nullptr;

TEST_F(OdbcSql, ParamCommentTypesOnlyWithPrepareAndALineEnd) {
  struct Case {
    const char* sql;
    int flags;
    TFieldType type;
  } cases[] = {
      {"select cast(:X as timestamp) as t\n--param X 11\n", efPrepare | efTypesFromComments, TFieldType::ftDateTime},
      {"select cast(:X as timestamp) as t\n--param X 11", efPrepare | efTypesFromComments, TFieldType::ftUnknown},
      {"select cast(:X as timestamp) as t\n--param X 11\n", efPrepare, TFieldType::ftUnknown},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TDataSet> q;
    sql_->SQLExecuteQuery(q, con_, nullptr, {}, c.flags, c.sql);
    auto* query = dynamic_cast<TOdbcQuery*>(q.get());
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->ParamByName("X").DataType, c.type) << c.sql;
    EXPECT_TRUE(query->Active());
  }
}

TEST_F(OdbcSql, ValuesOfEachKindRoundTripAndAnEmptyNameIsSkipped) {
  Exec("create temporary table vals (i integer, s varchar(20), b bytea, f boolean, n integer)");
  TSQLParams p;
  p.Names = {"i", "s", "b", "", "f", "n"};
  p.Values = {Variant(42), Variant("grüß ;:x"), Variant(std::string("\0\1\xff", 3)),
              Variant(7),  Variant(true),       Variant::Null()};
  p.Types = {TFieldType::ftUnknown, TFieldType::ftUnknown, TFieldType::ftBlob,
             TFieldType::ftInteger, TFieldType::ftUnknown, TFieldType::ftInteger};
  Exec("insert into vals values (:i, :s, :b, cast(:f as int) = 1, :n)", &p);
  auto q = Select("select i, s, b, f, n from vals");
  ASSERT_EQ(q->RecordCount(), 1);
  EXPECT_EQ(q->FieldByName("i").Value(), Variant(42));
  EXPECT_EQ(q->FieldByName("s").Value().AsString(), "grüß ;:x");
  EXPECT_EQ(q->FieldByName("b").Value().AsString(), std::string("\0\1\xff", 3));
  EXPECT_TRUE(q->FieldByName("f").Value().AsBoolean());
  EXPECT_TRUE(q->FieldByName("n").Value().IsNull());
}

TEST_F(OdbcSql, DatesRoundTripAsTimestamps) {
  Exec("create temporary table stamps (t timestamp, d date)");
  const double when = EncodeDate(2026, 2, 28).Value() + EncodeTime(23, 59, 58, 250).Value();
  TSQLParams p;
  p.Names = {"t", "d"};
  p.Values = {Variant::FromDate(when), Variant::FromDate(EncodeDate(1999, 12, 31).Value())};
  Exec("insert into stamps values (:t, :d)", &p);
  auto q = Select("select t, d from stamps");
  ASSERT_EQ(q->RecordCount(), 1);
  EXPECT_EQ(q->FieldByName("t").DataType(), TFieldType::ftDateTime);
  EXPECT_NEAR(q->FieldByName("t").Value().AsDate(), when, 1e-8);
  EXPECT_EQ(q->FieldByName("d").Value().AsDate(), EncodeDate(1999, 12, 31).Value());
}

TEST_F(OdbcSql, PrepareFetchesAtMostOneRecord) {
  auto all = Select("select g from generate_series(1, 5) g");
  auto one = Select("select g from generate_series(1, 5) g", nullptr, efPrepare);
  EXPECT_EQ(all->RecordCount(), 5);
  EXPECT_EQ(one->RecordCount(), 1);
}

TEST_F(OdbcSql, AFailingStatementCarriesItsTextParamsAndNativeErrors) {
  TSQLParams p;
  p.Names = {"a"};
  p.Values = {Variant(5)};
  const std::string stmt = "select * from no_such_table where a = :a";
  try {
    Select(stmt, &p);
    FAIL() << "no error";
  } catch (const Exception& e) {
    std::string m = e.Message();
    EXPECT_NE(m.find("no_such_table"), std::string::npos);
    EXPECT_TRUE(m.ends_with("\n" + stmt + "\na = 5")) << m;
  }
  TSQLNativeErrors errors;
  EXPECT_GE(sql_->GetNativeErrors(con_, nullptr, errors), 1);
  EXPECT_EQ(errors.size(), static_cast<size_t>(sql_->GetNativeErrors(con_, nullptr, errors)));
  TOdbcQuery ofThatConnection(con_);
  sql_->ClearNativeErrors(con_, &ofThatConnection);
  EXPECT_EQ(sql_->GetNativeErrors(con_, nullptr, errors), 0);
}

TEST_F(OdbcSql, RollbackDropsAndCommitKeepsTheTransactionsRows) {
  Exec("create table if not exists trans_rows (a integer)");
  Exec("delete from trans_rows");
  for (bool commit : {false, true}) {
    EXPECT_EQ(sql_->BeginTrans(con_), 1);
    Exec(commit ? "insert into trans_rows values (2)" : "insert into trans_rows values (1)");
    commit ? sql_->CommitTrans(con_) : sql_->RollbackTrans(con_);
  }
  auto q = Select("select a from trans_rows");
  ASSERT_EQ(q->RecordCount(), 1);
  EXPECT_EQ(q->FieldByName("a").Value(), Variant(2));
}

// A statement blocked in the server holds its own connection only: another
// connection runs meanwhile, a second statement on the same one waits.
TEST_F(OdbcSql, RunsOnOneConnectionQueueWhileOtherConnectionsGoOn) {
  const int holder = sql_->OpenConnection(cluster_->ConnectionString());
  const int other = sql_->OpenConnection(cluster_->ConnectionString());
  auto run = [this](int con, const std::string& statement) {
    std::unique_ptr<TDataSet> q = std::make_unique<TOdbcQuery>(con);
    sql_->SQLExecuteQuery(q, con, nullptr, {}, 0, statement);
    return q->Fields(0).AsString();
  };
  run(holder, "select pg_advisory_lock(4711)::text");
  auto blocked = std::async(std::launch::async, run, con_, "select pg_advisory_lock(4711)::text");
  // Wait until the server shows the statement waiting for the lock.
  for (int i = 0; i < 500 && run(other, "select count(*) from pg_locks where not granted") == "0"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(run(other, "select count(*) from pg_locks where not granted"), "1");
  auto queued = std::async(std::launch::async, run, con_, "select 'after'");
  EXPECT_EQ(queued.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  run(holder, "select pg_advisory_unlock(4711)::text");
  blocked.get();
  EXPECT_EQ(queued.get(), "after");
}

// Flag 128 passes the statement as it is: an array slice's ":3" stays.
TEST_F(OdbcSql, StatementsWithoutParamScanPassUnchanged) {
  const std::string sql = "select (array[10,20,30])[2:3]::text as t";
  std::unique_ptr<TDataSet> q;
  sql_->SQLExecuteQuery(q, con_, nullptr, {}, efPrepare | efNoParamScan, sql);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->Fields(0).AsString(), "{20,30}");
  std::unique_ptr<TDataSet> scanned;
  EXPECT_THROW(sql_->SQLExecuteQuery(scanned, con_, nullptr, {}, efPrepare, sql), Exception);
}

TEST_F(OdbcSql, TimeOutStopsALongStatement) {
  std::unique_ptr<TDataSet> q;
  EXPECT_THROW(sql_->SQLExecuteQuery(q, con_, nullptr, {1}, efExec | efFree, "select pg_sleep(30)"), Exception);
  EXPECT_EQ(q, nullptr);  // freed also on failure
}

TEST_F(OdbcSql, IndexesAreCheckedAndTheOnlyFreedConnectionGivesIndexZeroAgain) {
  for (int bad : {-1, 1, 7})
    EXPECT_THROW(
        {
          try {
            sql_->BeginTrans(bad);
          } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "invalid parameter");
            throw;
          }
        },
        Exception);
  sql_->SQLConfConnection(con_, TSQLConnConfigData::cdFreeParams);
  EXPECT_THROW(sql_->BeginTrans(con_), Exception);
  EXPECT_EQ(sql_->OpenConnection(cluster_->ConnectionString()), 0);
  int second = sql_->OpenConnection(cluster_->ConnectionString());
  EXPECT_EQ(second, 1);
  sql_->SQLConfConnection(0, TSQLConnConfigData::cdFreeParams);
  EXPECT_THROW(sql_->BeginTrans(0), Exception);  // a freed entry stays unusable
  EXPECT_EQ(sql_->OpenConnection(cluster_->ConnectionString()), 2);
  con_ = second;
  sql_->SQLConfConnection(con_, TSQLConnConfigData::cdDisconnect);
  auto q = Select("select 1 as one");  // reconnects
  EXPECT_EQ(q->FieldByName("one").Value(), Variant(1));
}

TEST_F(OdbcSql, MisusedFlagsAndDataSetsAreAssertionErrors) {
  std::unique_ptr<TDataSet> q;
  EXPECT_THROW(sql_->SQLExecuteQuery(q, con_, nullptr, {}, efExec, "select 1"), EAssertionFailed);
  std::unique_ptr<TDataSet> foreign = std::make_unique<TDataSet>();
  EXPECT_THROW(sql_->SQLExecuteQuery(foreign, con_, nullptr, {}, 0, "select 1"), EAssertionFailed);
}

TEST_F(OdbcSql, TracesOnlyFromLevelOneAndNeverTheConnectionString) {
  Select("select 1");
  EXPECT_TRUE(trace_.empty());
  EXPECT_EQ(sql_->DebugLevelUp(), 1);
  Select("select 1");
  ASSERT_FALSE(trace_.empty());
  EXPECT_EQ(trace_.front(), "Start SQLExecuteQuery(" + std::to_string(con_) + ", \"select 1\", 0 props, 0 params)");
  EXPECT_EQ(trace_.back(), "Exit SQLExecuteQuery(ConfigParams=0)");
  // Each parameter is traced as it is set.
  trace_.clear();
  TSQLParams one;
  one.Names = {"v"};
  one.Values = {Variant(5)};
  Select("select cast(:v as integer) as v", &one);
  const std::vector<std::string> expected{"To set param v ... (ConfigParams=0)", "Before set param v (ConfigParams=0)",
                                          "Param v filled(ConfigParams=0)"};
  EXPECT_NE(std::search(trace_.begin(), trace_.end(), expected.begin(), expected.end()), trace_.end());
  const std::string secret = "Zq9-secret-Zq9";
  try {
    sql_->OpenConnection("Provider=PostgreSQL;Data Source=/nonexistent;User ID=vq;Password=" + secret);
    ADD_FAILURE() << "connected";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.Message()).find(secret), std::string::npos);
  }
  for (const auto& line : trace_) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  EXPECT_EQ(sql_->DebugLevelDown(), 0);
  EXPECT_EQ(sql_->DebugLevelDown(), 0);
}

TEST_F(OdbcSql, OpensATableByName) {
  Exec("create temporary table \"Menu Items\" (a integer)");
  Exec("insert into \"Menu Items\" select generate_series(1, 2500)");
  EXPECT_EQ(sql_->GetTable(con_, ""), nullptr);
  EXPECT_THROW(sql_->GetTable(9, ""), Exception);
  auto t = sql_->GetTable(con_, "Menu Items");
  // Through a server cursor, every row still arrives.
  auto* query = dynamic_cast<TOdbcQuery*>(t.get());
  ASSERT_NE(query, nullptr);
  EXPECT_TRUE(query->ServerCursor);
  EXPECT_EQ(query->CommandTimeout, 1800);
  ASSERT_EQ(t->RecordCount(), 2500);
  std::int64_t sum = 0;
  for (t->First(); !t->Eof(); t->Next()) sum += t->Fields(0).AsInteger();
  EXPECT_EQ(sum, 2500 * 2501 / 2);
  EXPECT_EQ(t->Name(), "Menu Items");
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

// The process's callbacks reach the server through the driver the setting
// names for a provider of the caller's own naming.
TEST_F(OdbcSql, ProcessCallbacksUseTheConfiguredDriverOfTheProvider) {
  struct Restore {
    ~Restore() { SetOdbcProviderDrivers(DefaultOdbcProviderDrivers()); }
  } restore;
  SetOdbcProviderDrivers({{"Reports", "PostgreSQL Unicode"}});
  ISQLCallbacks& sql = SQLCallbacks();
  const int con = sql.OpenConnection(cluster_->ConnectionString("REPORTS"));
  std::unique_ptr<TDataSet> q = std::make_unique<TOdbcQuery>(con);
  sql.SQLExecuteQuery(q, con, nullptr, {}, 0, "select 6 * 7 as answer");
  ASSERT_EQ(q->RecordCount(), 1);
  EXPECT_EQ(q->FieldByName("answer").Value().AsInteger(), 42);
  sql.SQLConfConnection(con, TSQLConnConfigData::cdFreeParams);
  // Without the setting the provider names no driver, and the driver manager refuses.
  SetOdbcProviderDrivers(DefaultOdbcProviderDrivers());
  EXPECT_THROW(SQLCallbacks().OpenConnection(cluster_->ConnectionString("REPORTS")), Exception);
}

}  // namespace
}  // namespace vq::test
