// The execution pipeline of the driver base against recording callbacks:
// batches, the query log, retries after a lost connection, callbacks,
// locks and the asynchronous worker, and the driver's configuration.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "core/system/errors.h"
#include "core/system/tasks.h"
#include "fakesql.h"
#include "kernel/taskkernel.h"
#include "olap/sql/sqlsupp.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

std::vector<std::string> FilesUnder(const std::string& folder) {
  std::vector<std::string> out;
  for (auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.is_regular_file()) out.push_back(e.path().string());
  return out;
}

std::string ReadWrittenFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SQLBase, BatchesSplitAtTheDelimiterLineOnly) {
  struct Case {
    const char* delim;
    const char* script;
    std::vector<std::string> sent;
  } cases[] = {
      {"GO",
       "create table a (x int)\r\ngo\r\ninsert into a values (1)",
       {"create table a (x int)", "insert into a values (1)"}},
      {"GO", "select 'GO'\nGO x\nGOTO", {"select 'GO'\r\nGO x\r\nGOTO"}},  // no line equals the delimiter
      {"", "a\n\nb\n", {"a", "b"}},                                        // an empty delimiter: blank lines split
      {"GO", "GO\nGO\na", {"a"}},                                          // empty batches are not sent
  };
  for (auto& c : cases) {
    TFakeSQLScope fake;
    TVQ7dbSQL db;
    db.BatchDelim = c.delim;
    EXPECT_EQ(db.ExecuteSQL(c.script, efExec | efFree), nullptr);
    EXPECT_EQ(fake->Statements(), c.sent) << c.script;
  }
  TFakeSQLScope fake;
  TVQ7dbSQL db;
  db.BatchDelim = "GO";
  EXPECT_THROW(db.ExecuteSQL("a\nGO\nb", 0), EAssertionFailed);
  EXPECT_EQ(db.ExecuteSQL("", 0), nullptr);
  EXPECT_TRUE(fake->Runs.empty());
}

TEST(SQLBase, ConnectsOnceRunsTheInitTextOnceAndHidesNoParameter) {
  TFakeSQLScope fake;
  TVQ7dbSQL db;
  db.BaseParams = "Data Source=h";
  db.SQLConnInit = "set names 'UTF8'";
  db.SetConnectionParam("User ID", "u");
  db.SetConnectionParam("user id", "v");
  db.SetConnectionParam("Password", "p");
  EXPECT_EQ(db.GetConnectionString(), "Data Source=h;User ID=v;Password=p");
  db.ExecuteSQL("select 1", 0);
  db.ExecuteSQL("select 2", 0);
  EXPECT_EQ(fake->Opened, std::vector<std::string>{"Data Source=h;User ID=v;Password=p"});
  EXPECT_EQ(fake->Statements(), (std::vector<std::string>{"set names 'UTF8'", "select 1", "select 2"}));
  EXPECT_EQ(fake->Runs[0].Flags, 70);
}

TEST(SQLBase, QueryLogOneFileForARepeatedTextAndOnlyFailuresWhenErroneous) {
  TTempFolder dir("vqsqllog");
  TFakeSQLScope fake;
  fake->Answer = [](const std::string& sql, int) -> std::optional<TCannedResult> {
    if (sql.find("bad") != std::string::npos) throw Exception("syntax error");
    return TCannedResult{{{"a", TFieldType::ftInteger, 0}}, {{Variant(1)}, {Variant(2)}}};
  };
  TReports reports;
  TVQ7dbSQL db;
  db.SetQueryLoggingPath(dir.Path() + "/SQLDebug");
  db.QueryLoggingType = TQueryLoggingType::ltAll;
  db.ExecuteSQL("select a from t", 0);
  db.ExecuteSQL("  select a from t  ", 0);
  auto files = FilesUnder(dir.Path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ReadWrittenFile(files[0]), "select a from t\r\n");
  struct stat st {};
  ASSERT_EQ(stat(files[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::filesystem::path file(files[0]);
  EXPECT_EQ(file.parent_path().filename().string().size(), 8u);  // ddmmyyyy
  EXPECT_TRUE(file.filename().string().starts_with("sql") && file.filename().string().ends_with(".tmp"));
  auto attempts = reports.Of(7218), done = reports.Of(692);
  ASSERT_EQ(attempts.size(), 2u);
  for (auto& r : attempts) EXPECT_EQ(r.second, "Attempting to execute query (" + files[0] + ")");
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].second, "Query (" + files[0] + ") executed successfully, 2 records in result dataset");
  db.ExecuteSQL("insert into t values (1)", efExec | efFree);
  EXPECT_NE(reports.Of(692).back().second.find("(N/A) records"), std::string::npos);

  TTempFolder dir2("vqsqllog");
  TVQ7dbSQL only;
  only.SetQueryLoggingPath(dir2.Path());
  only.QueryLoggingType = TQueryLoggingType::ltErroneous;
  only.ExecuteSQL("select a from t", 0);
  EXPECT_TRUE(FilesUnder(dir2.Path()).empty());
  EXPECT_THROW(only.ExecuteSQL("select bad", 0), Exception);
  auto failed = FilesUnder(dir2.Path());
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(reports.Of(684).back().second, "Query (" + failed[0] + ") execution exception: Exception: syntax error");
}

TEST(SQLBase, FailuresAreLoggedUnlessQuietAndRaisedUnlessNoRaise) {
  TFakeSQLScope fake;
  fake->Answer = [](const std::string&, int) -> std::optional<TCannedResult> { throw Exception("boom"); };
  struct Case {
    int flags;
    TQueryLoggingType log;
    bool reported, raised;
  } cases[] = {
      {0, TQueryLoggingType::ltNone, true, true},
      {efQuiet, TQueryLoggingType::ltNone, false, true},
      {efQuiet | efNoRaise, TQueryLoggingType::ltErroneous, false, false},
      {efNoRaise, TQueryLoggingType::ltNone, true, false},
  };
  for (auto& c : cases) {
    TReports reports;
    TVQ7dbSQL db;
    db.QueryLoggingType = c.log;
    bool raised = false;
    try {
      EXPECT_EQ(db.ExecuteSQL("select 1", c.flags), nullptr);
    } catch (const Exception& e) {
      raised = true;
      EXPECT_EQ(e.Message(), "boom");
    }
    EXPECT_EQ(raised, c.raised) << c.flags;
    auto logged = reports.Of(684);
    ASSERT_EQ(logged.size(), c.reported ? 1u : 0u) << c.flags;
    if (c.reported) {
      EXPECT_EQ(logged[0].second, "Query (N/A) execution exception: Exception: boom");
    }
  }
}

TEST(SQLBase, ALostConnectionIsReopenedAndRetriedTwice) {
  for (int losses : {0, 1, 2, 3}) {
    TFakeSQLScope fake;
    int left = losses;
    fake->Answer = [&](const std::string&, int) -> std::optional<TCannedResult> {
      if (left-- > 0) throw ESQLConnectionLost("server closed the connection");
      return std::nullopt;
    };
    TReports reports;
    struct Lost : TVQ7dbSQL {
      bool IsConnectionLostError(const std::exception& e) const override {
        return dynamic_cast<const ESQLConnectionLost*>(&e) != nullptr;
      }
    } db;
    if (losses == 3) {
      EXPECT_THROW(db.ExecuteSQL("select 1", efExec | efFree), ESQLConnectionLost);
    } else {
      db.ExecuteSQL("select 1", efExec | efFree);
    }
    int retries = std::min(losses, 2);
    EXPECT_EQ(fake->Runs.size(), static_cast<size_t>(std::min(losses + 1, 3))) << losses;
    auto messages = reports.Of(678);
    ASSERT_EQ(messages.size(), static_cast<size_t>(retries));
    if (retries) {
      EXPECT_EQ(messages[0].second,
                "SQL server link error: ESQLConnectionLost: server closed the connection, trying again (2 tries left)");
    }
    std::vector<std::string> events;
    for (int i = 0; i < retries; ++i) events.insert(events.end(), {"debug up", "disconnect 0"});
    for (int i = 0; i < retries; ++i) events.push_back("debug down");
    EXPECT_EQ(fake->Events, events) << losses;
  }
  // The base retries nothing.
  TFakeSQLScope fake;
  fake->Answer = [](const std::string&, int) -> std::optional<TCannedResult> { throw ESQLConnectionLost("gone"); };
  TVQ7dbSQL db;
  EXPECT_THROW(db.ExecuteSQL("select 1", efExec | efFree), ESQLConnectionLost);
  EXPECT_EQ(fake->Runs.size(), 1u);
}

TEST(SQLBase, ACallersQueryIsRunAndStaysTheCallersEvenOnFailure) {
  TFakeSQLScope fake;
  bool fail = false;
  fake->Answer = [&](const std::string&, int) -> std::optional<TCannedResult> {
    if (fail) throw Exception("no");
    return TCannedResult{{{"n", TFieldType::ftInteger, 0}}, {{Variant(5)}}};
  };
  TVQ7dbSQL db;
  auto mine = std::make_unique<TDataSet>("mine");
  TSQLRunArgs args;
  args.Query = mine.get();
  EXPECT_EQ(db.ExecuteSQLWithParams("select n", 0, args), nullptr);
  ASSERT_TRUE(mine->Active());
  EXPECT_EQ(mine->Fields(0).AsInteger(), 5);
  fail = true;
  EXPECT_THROW(db.ExecuteSQLWithParams("select n", 0, args), Exception);
  EXPECT_EQ(mine->Name(), "mine");  // still ours, still alive
}

TEST(SQLBase, CallbacksSeeNumberedQueriesAndNativeErrorsStayForClassifying) {
  TFakeSQLScope fake;
  fake->Answer = [](const std::string& sql, int) -> std::optional<TCannedResult> {
    if (sql.starts_with("fail")) throw Exception("dup");
    return std::nullopt;
  };
  fake->NextErrors = {2627, 7};
  TVQ7dbSQL db;
  std::vector<std::string> seen;
  db.OnBeforeExecute = [&](TVQ7dbSQL&, int, const TSQLLines& sql, int n) {
    seen.push_back("before " + std::to_string(n) + " " + sql[0]);
  };
  db.OnAfterExecute = [&](TVQ7dbSQL&, int, const TSQLLines&, int n) { seen.push_back("after " + std::to_string(n)); };
  db.OnExecuteStart = [&](TVQ7dbSQL&, int, const TSQLLines&, int n) {
    seen.push_back("start " + std::to_string(n));
    throw Exception("swallowed");
  };
  db.ExecuteSQL("ok", efExec | efFree);
  EXPECT_THROW(db.ExecuteSQL("fail", efExec | efFree), Exception);
  EXPECT_EQ(seen,
            (std::vector<std::string>{"before 1 ok", "start 1", "after 1", "before 2 fail", "start 2", "after 2"}));
  EXPECT_EQ(db.NativeErrors(), (TSQLNativeErrors{2627, 7}));
  EXPECT_EQ(db.ClassifyNativeError(nullptr, 0), 0);  // the base classifies nothing
  EXPECT_EQ(db.GetNativeErrorCount(nullptr), 2);
}

TEST(SQLBase, AsyncQueriesRunOnTheWorkerAndReportItsErrors) {
  TFakeSQLScope fake;
  fake->Answer = [](const std::string& sql, int) -> std::optional<TCannedResult> {
    if (sql.starts_with("fail")) throw Exception("worker said no");
    return TCannedResult{{{"n", TFieldType::ftInteger, 0}}, {{Variant(9)}}};
  };
  TTask0Scope task0;  // the worker serves queries begun in the trusted thread
  TVQ7dbSQL db;
  db.SetOption(2, true);  // UseAsyncSQL
  auto result = db.ExecuteSQL("select n", 0);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->Fields(0).AsInteger(), 9);
  EXPECT_NE(fake->Runs.back().Thread, std::this_thread::get_id());
  try {
    db.ExecuteSQL("fail", 0);
    FAIL();
  } catch (const ESQLSuppException& e) {
    EXPECT_EQ(e.Message(), "Async SQL Query execution error: Exception: worker said no");
  }
  db.SetOption(3, true);  // AsyncLocked: runs here
  db.ExecuteSQL("select n", 0);
  EXPECT_EQ(fake->Runs.back().Thread, std::this_thread::get_id());
  // A zero time-out still waits in slices of a second, not in a busy loop.
  EXPECT_EQ(TVQ7dbSQL::AsyncWaitSlice(0), 1000);
  EXPECT_EQ(TVQ7dbSQL::AsyncWaitSlice(30), 60000);
}

TEST(SQLBase, WhileTheWorkerRunsOtherTasksKeepRunning) {
  TTask0Scope task0;
  TFakeSQLScope fake;
  std::mutex m;
  std::condition_variable cv;
  bool taskRan = false;
  fake->Answer = [&](const std::string&, int) -> std::optional<TCannedResult> {
    // Blocks the worker until a kernel task has run: only a caller that gave up the baton lets it.
    std::unique_lock l(m);
    if (!cv.wait_for(l, std::chrono::seconds(20), [&] { return taskRan; })) throw Exception("no task ran");
    return std::nullopt;
  };
  TVQ7dbSQL db;
  db.SetOption(2, true);
  NewTask(
      [&] {
        std::lock_guard l(m);
        taskRan = true;
        cv.notify_all();
      },
      0, nullptr, "sql wait probe");
  EXPECT_NO_THROW(db.ExecuteSQL("select 1", 0));
  EXPECT_TRUE(taskRan);
}

TEST(SQLBase, ConfigurationTables) {
  TVQ7dbSQL db;
  db.SetSQLMaxSizes("ftString=255\nftInteger=0\nftFloat=x");
  EXPECT_EQ(db.GetSQLMaxSize(TFieldType::ftString), 255);
  EXPECT_EQ(db.GetSQLMaxSize(TFieldType::ftInteger), INT_MAX);
  EXPECT_EQ(db.GetSQLMaxSize(TFieldType::ftFloat), INT_MAX);
  db.SetSQLTypeMap("ftString=NVARCHAR(%d)\nftInteger=INT");
  EXPECT_EQ(db.TypeText(TFieldType::ftString, 40), "NVARCHAR(40)");
  EXPECT_EQ(db.TypeText(TFieldType::ftInteger, 40), "INT");
  EXPECT_EQ(db.TypeText(TFieldType::ftDate, 0), "");
  db.SetSQLDatePartKind("dm_y_split=year(%s)");
  EXPECT_EQ(db.GetDimFormat(1), "year(%s)");  // no dimension format: the date part kind
  db.SetDimFormats("dm_y_split=YEAR(%s)");
  EXPECT_EQ(db.GetDimFormat(1), "YEAR(%s)");
  for (int i : {0, 7, 8}) {
    db.SetOption(i, true);
    EXPECT_EQ(db.GetOption(i), i <= 7) << i;
  }
  db.SetQueryFieldValueSubstitutes("a=b,\"x y=z\"");
  EXPECT_EQ(db.FormatQueryFieldValue(TFieldType::ftString, TVarRec("a x y a")), "b z b");
  EXPECT_EQ(db.FormatQueryFieldValue(TFieldType::ftDate, TVarRec(1.0)), "");
}

TEST(SQLBase, NamesQuotedAndPrefixed) {
  TVQ7dbSQL db;
  EXPECT_EQ(db.QuoteName("sales"), "sales");
  EXPECT_THROW(db.QuoteName("sales; drop table x"), ESQLSuppException);  // unquoted names must be plain
  db.QualifierCH = "\"";
  EXPECT_EQ(db.QuoteName("Sales"), "\"Sales\"");
  EXPECT_EQ(db.QuoteName("12"), "12");
  EXPECT_EQ(db.QuoteName("a\"b"), "\"a\"\"b\"");
  db.SetOption(0, true);
  EXPECT_EQ(db.QuoteName("Sales"), "\"SALES\"");
  db.PrefixName = "vq7_";
  EXPECT_EQ(db.AddNamePrefix("sales"), "vq7_sales");
  EXPECT_EQ(db.AddNamePrefix("VQ7_sales"), "VQ7_sales");
  EXPECT_EQ(db.AddNamePrefix("old_vq7_sales"), "vq7_old_vq7_sales");
}

TEST(SQLBase, ForbiddenInt64GoesAsText) {
  TVQ7dbSQL db;
  std::vector<Variant> values;
  db.PutFieldValue(values, Variant(5LL), 1, TFieldType::ftLargeint);
  EXPECT_EQ(values.size(), 2u);
  EXPECT_EQ(values[1].VarType(), Variant(5LL).VarType());
  db.SetOption(1, true);
  db.PutFieldValue(values, Variant(5LL), 1, TFieldType::ftLargeint);
  EXPECT_EQ(values[1], Variant("5"));
}

}  // namespace
}  // namespace vq::test
