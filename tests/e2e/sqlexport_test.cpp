// The reference server's export into PostgreSQL, asked by stations over the
// network: vq7refserv over a copy of the demo folder whose reporting
// configuration names a private cluster, an administrator's station and a
// waiter's. The copy holds what the server's database holds, table by table;
// structure only leaves the tables empty; what the server does not keep is
// refused by name; the password and user of the call reach no log.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "refs/server/rescontainer.h"
#include "refs/sync/logindigest.h"
#include "rtl/inifiles.h"
#include "support/childprocess.h"
#include "support/pgcluster.h"
#include "support/tempfolder.h"

extern const char VQ7REFSERV_PATH[];
extern const char VQ7TESTSTATION_PATH[];

namespace vq::test {
namespace {

constexpr const char* kReportsPassword = "Rep0rts-Only-pw";
constexpr const char* kReportsUser = "reportwriter";

class ServerSQLExport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cluster_ = new PgCluster;
    demo_ = new TTempFolder("vqsqlexportdemo");
    password_ = InitDemoFolder(VQ7REFSERV_PATH, demo_->File("demo"), initOutput_);
    AskCluster("CREATE ROLE " + std::string(kReportsUser) + " LOGIN PASSWORD '" + kReportsPassword + "'");
  }
  static void TearDownTestSuite() {
    delete demo_;
    demo_ = nullptr;
    delete cluster_;
    cluster_ = nullptr;
  }

  // psql's unaligned answer as the cluster's superuser.
  static std::string AskCluster(const std::string& sql, const std::string& database = "postgres") {
    // A folder of this call's own: shards running side by side each ask their own cluster.
    TTempFolder folder("vqsqlexportquery");
    const std::string script = folder.File("query.sql");
    std::ofstream(script, std::ios::trunc) << sql << ";\n";
    FILE* pipe = popen((PgBin() + "/psql -X -q -At -v ON_ERROR_STOP=1 -h '" + cluster_->SocketFolder() + "' -U vq -d " +
                        database + " -f '" + script + "' 2>&1")
                           .c_str(),
                       "r");
    std::string out;
    char chunk[512];
    while (pipe && fgets(chunk, sizeof chunk, pipe)) out += chunk;
    if (pipe) pclose(pipe);
    return out;
  }

  void SetUp() override {
    ASSERT_FALSE(password_.empty()) << initOutput_;
    CopyDemoData(demo_->File("demo/data"), folder_.File("data"));
    AskCluster("DROP DATABASE IF EXISTS reports;\nCREATE DATABASE reports OWNER " + std::string(kReportsUser));
    TMemIniFile users(folder_.File("data/users.ini"));
    users.WriteInteger("User100", "Ident", 100);
    users.WriteString("User100", "Name", "Anna");
    users.WriteString("User100", "Digest", StoredPasswordDigest(100, "clerk-pass"));
    users.UpdateFile();
    std::ofstream(folder_.File("s.ini")) << "[Network]\nStationName=S\nCredential=export-secret\nListenPort=0\n"
                                            "[RefServer]\nDataFolder=data\nLogFile=s.log\nLogLevel=9\n";
    server_ = std::make_unique<TChildProcess>(VQ7REFSERV_PATH, folder_.File("s.ini"));
    std::optional<std::string> line = server_->ReadLine(60000);
    ASSERT_TRUE(line && line->rfind("PORT ", 0) == 0) << line.value_or("(nothing)");
    port_ = line->substr(5);
    admin_ = Station("A", "login Admin " + password_);
    // The demo's reporting configuration points at the cluster; the
    // credentials travel with each call.
    ASSERT_EQ(admin_->Ask("load EXTBASECONFIGS").rfind("OK", 0), 0u);
    ASSERT_EQ(admin_->Ask("set EXTBASECONFIGS 1 BaseParams Provider=PostgreSQL;Server=" + cluster_->SocketFolder() +
                          ";Database=reports"),
              "OK");
  }

  std::unique_ptr<TChildProcess> Station(const std::string& name, const std::string& login) {
    std::ofstream(folder_.File(name + ".ini"))
        << "[Network]\nStationName=" << name
        << "\nCredential=export-secret\nListen=0\n[NetServers]\nS=127.0.0.1:" << port_ << "\n";
    auto child = std::make_unique<TChildProcess>(VQ7TESTSTATION_PATH, folder_.File(name + ".ini"));
    EXPECT_EQ(child->ReadLine().value_or(""), "READY");
    EXPECT_EQ(child->Ask(login).rfind("OK ", 0), 0u) << name;
    return child;
  }

  std::string Export(TChildProcess& station, const std::string& base, int word,
                     const std::string& password = kReportsPassword, int config = 1) {
    return station.Ask("call RefExportQDB2SQL " + std::to_string(config) + " " + kReportsUser + " " + password + " " +
                           (base.empty() ? "hex:" : base) + " " + std::to_string(word),
                       60000);
  }

  // "table|rows" lines of every table of the server's database, by name.
  std::map<std::string, long long> ServerCounts() {
    std::map<std::string, long long> counts;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(folder_.File("data/vq7.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::vector<std::string> tables;
    sqlite3_stmt* list = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'", -1, &list,
                       nullptr);
    while (sqlite3_step(list) == SQLITE_ROW)
      tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    sqlite3_finalize(list);
    for (const std::string& table : tables) {
      sqlite3_stmt* count = nullptr;
      sqlite3_prepare_v2(db, ("SELECT count(*) FROM \"" + table + "\"").c_str(), -1, &count, nullptr);
      EXPECT_EQ(sqlite3_step(count), SQLITE_ROW) << table;
      counts[table] = sqlite3_column_int64(count, 0);
      sqlite3_finalize(count);
    }
    sqlite3_close(db);
    return counts;
  }

  // The same tables' rows in the copy, in one query.
  std::map<std::string, long long> CopyCounts(const std::map<std::string, long long>& tables) {
    std::string sql;
    for (const auto& [table, rows] : tables)
      sql +=
          (sql.empty() ? "" : " UNION ALL ") + std::string("SELECT '") + table + "', count(*) FROM \"" + table + "\"";
    std::map<std::string, long long> counts;
    std::istringstream lines(AskCluster(sql, "reports"));
    for (std::string line; std::getline(lines, line);) {
      const std::size_t bar = line.find('|');
      if (bar == std::string::npos) {
        ADD_FAILURE() << line;
        continue;
      }
      counts[line.substr(0, bar)] = std::stoll(line.substr(bar + 1));
    }
    return counts;
  }

  std::string ServerLog() {
    std::ifstream in(folder_.File("s.log"));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static PgCluster* cluster_;
  static TTempFolder* demo_;
  static std::string initOutput_, password_;
  TTempFolder folder_{"vqsqlexport"};
  std::string port_;
  std::unique_ptr<TChildProcess> server_, admin_;
};

PgCluster* ServerSQLExport::cluster_ = nullptr;
TTempFolder* ServerSQLExport::demo_ = nullptr;
std::string ServerSQLExport::initOutput_, ServerSQLExport::password_;

TEST_F(ServerSQLExport, TheCopyHoldsTheServersRowsAndStructureOnlyLeavesItsTablesEmpty) {
  EXPECT_EQ(Export(*admin_, "", 0), "OK ");
  const std::map<std::string, long long> server = ServerCounts();
  ASSERT_GT(server.size(), 100u);
  long long total = 0;
  for (const auto& [table, rows] : server) total += rows;
  ASSERT_GT(total, 1000);
  // As the settings form sends it: descriptions, no table copy mode, no root.
  EXPECT_EQ(Export(*admin_, "VQ7", 32 | 1024 | 6164),
            "OK " + std::to_string(server.size()) + "|" + std::to_string(total));
  EXPECT_EQ(CopyCounts(server), server);
  // A name the demo gave, read back from the copy.
  EXPECT_EQ(
      AskCluster("SELECT count(*) FROM \"EXTBASECONFIGS\" WHERE \"BaseParams\" LIKE '%Database=reports%'", "reports"),
      "1\n");

  EXPECT_EQ(Export(*admin_, "vq7", 1 | 1024), "OK " + std::to_string(server.size()) + "|0");
  std::map<std::string, long long> empty = server;
  for (auto& [table, rows] : empty) rows = 0;
  EXPECT_EQ(CopyCounts(server), empty);

  const std::string log = ServerLog();
  EXPECT_NE(log.find("RefExportQDB2SQL"), std::string::npos);
  EXPECT_EQ(log.find(kReportsPassword), std::string::npos);
  EXPECT_EQ(log.find(kReportsUser), std::string::npos);
}

TEST_F(ServerSQLExport, WhatTheServerDoesNotKeepOrDoIsRefusedByName) {
  auto waiter = Station("W", "login Anna clerk-pass");
  struct Case {
    TChildProcess* station;
    std::string base;
    int word;
    int config;
    std::string password;
    const char* expected;
  } cases[] = {
      {admin_.get(), "CheckBase", 32 | 1024, 1, kReportsPassword, "keeps no checks database"},
      {admin_.get(), "VQ7Log", 1024, 1, kReportsPassword, "keeps no logbook database"},
      {admin_.get(), "other", 1024, 1, kReportsPassword, "there is no database \"other\""},
      {admin_.get(), "", 256, 1, kReportsPassword, "does not create the reporting system's objects"},
      {admin_.get(), "", 128, 1, kReportsPassword, "does not configure the reporting system's parameters"},
      {admin_.get(), "vq7", 1024, 4242, kReportsPassword, "there is no external database configuration 4242"},
      {admin_.get(), "", 0, 1, "Not-the-pw-123", "can not connect to the external database"},
      {waiter.get(), "vq7", 1024, 1, kReportsPassword, "ERR "},
  };
  for (const Case& c : cases) {
    const std::string answer = Export(*c.station, c.base, c.word, c.password, c.config);
    EXPECT_EQ(answer.rfind("ERR ", 0), 0u) << c.expected << ": " << answer;
    EXPECT_NE(answer.find(c.expected), std::string::npos) << answer;
    EXPECT_EQ(answer.find(c.password), std::string::npos) << answer;
  }
  // Nothing reached the database.
  EXPECT_EQ(AskCluster("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'", "reports"), "0\n");
  EXPECT_EQ(ServerLog().find("Not-the-pw-123"), std::string::npos);
}

// The captions a manager sends ahead of an export comment the columns they
// name; the upload serves one export, needs the export privilege, and a file
// that is no container refuses the export before anything is written.
TEST_F(ServerSQLExport, UploadedCaptionsCommentTheColumnsOfOneExport) {
  const std::string probe = folder_.File("probe.bin");
  std::ofstream(probe) << "not a container";
  std::filesystem::create_directories(folder_.File("aliases"));
  std::ofstream(folder_.File("aliases/MVQ7Aliases"))
      << "[Main=Main data]\nBaseParams=Where the base is//connection string\nName=Item name\n";
  std::ofstream(folder_.File("aliases/AVQ7Aliases")) << "BaseParams=Not this one\n";
  ASSERT_EQ(BuildFolderContainer(folder_.File("aliases"), folder_.File("man.VQ7bak")), 2);
  const std::string destination = "%TEMP%\\srvVQ7Aliases.VQ7bak";
  auto waiter = Station("W", "login Anna clerk-pass");
  const struct {
    TChildProcess* station;
    std::string command, expected;
  } refused[] = {
      {waiter.get(), "upload " + folder_.File("man.VQ7bak") + " " + destination, "ERR 610 "},
      {admin_.get(), "upload " + probe + " %TEMP%\\..\\srvVQ7Aliases.VQ7bak", "ERR 5161 "},
      {admin_.get(), "upload " + probe + " %TEMP%\\other.VQ7bak", "ERR 5161 "},
  };
  for (const auto& c : refused) {
    const std::string answer = c.station->Ask(c.command);
    EXPECT_EQ(answer.rfind(c.expected, 0), 0u) << c.command << " -> " << answer;
  }

  const std::string comment =
      "SELECT coalesce(col_description(attrelid, attnum), '-') FROM pg_attribute WHERE attrelid = "
      "'\"EXTBASECONFIGS\"'::regclass AND attname = 'BaseParams'";
  ASSERT_EQ(admin_->Ask("upload " + probe + " " + destination), "OK");
  const std::string bad = Export(*admin_, "vq7", 32 | 1024);
  EXPECT_EQ(bad.rfind("ERR ", 0), 0u) << bad;
  EXPECT_NE(bad.find("the column descriptions can not be read"), std::string::npos) << bad;
  EXPECT_EQ(AskCluster("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'", "reports"), "0\n");

  ASSERT_EQ(admin_->Ask("upload " + folder_.File("man.VQ7bak") + " " + destination), "OK");
  EXPECT_EQ(Export(*admin_, "vq7", 32 | 1024).rfind("OK ", 0), 0u);
  EXPECT_EQ(AskCluster(comment, "reports"), "Where the base is\n");
  // The same column in another table takes the same comment.
  EXPECT_EQ(AskCluster("SELECT coalesce(col_description('\"CURRENCIES\"'::regclass, attnum), '-') FROM pg_attribute "
                       "WHERE attrelid = '\"CURRENCIES\"'::regclass AND attname = 'Name'",
                       "reports"),
            "Item name\n");
  // The upload served that export: the next one has nothing to comment from.
  EXPECT_EQ(Export(*admin_, "vq7", 32 | 1024).rfind("OK ", 0), 0u);
  EXPECT_EQ(AskCluster(comment, "reports"), "-\n");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.File("data/backup")))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{}) << "no upload stays behind";
}

// The warehouse system lies outside: its functions answer with their reason,
// to a user who may export as to one who may not.
TEST_F(ServerSQLExport, TheWarehouseFunctionsAreRefusedWithTheirReason) {
  const struct {
    const char* call;
    const char* reason;
  } cases[] = {
      {"call RPCRefGetSalesData 46082 46112 0 0", "RPCRefGetSalesData is not available on this reference server"},
      {"call RPCRefGetMenuBook", "RPCRefGetMenuBook is not available on this reference server"},
      {"call RefImportCB5GetDepartList 0", "RefImportCB5GetDepartList is not available on this reference server"},
      {"call RefImportCB4CostType 0", "it has no accounting exchange"},
  };
  auto waiter = Station("W", "login Anna clerk-pass");
  for (const auto& c : cases) {
    const std::string answer = admin_->Ask(c.call, 30000);
    EXPECT_EQ(answer.rfind("ERR ", 0), 0u) << c.call << ": " << answer;
    EXPECT_NE(answer.find(c.reason), std::string::npos) << c.call << ": " << answer;
    const std::string refused = waiter->Ask(c.call, 30000);
    EXPECT_EQ(refused.rfind("ERR ", 0), 0u) << refused;
    EXPECT_EQ(refused.find("is not available"), std::string::npos) << "a privilege comes first: " << refused;
  }
}

}  // namespace
}  // namespace vq::test
