// The copy of an SQLite database into PostgreSQL, on a private cluster: names
// that would break naive SQL, values that would, blobs with every byte,
// columns whose values do not fit their declared type, comments, a structure
// only copy over a full one, and logins that fail without telling secrets.
#include "refserv/refservsqlexport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>

#include "support/pgcluster.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

constexpr const char* kExporterPassword = "Sekr1t-export-pw";

class SQLExport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cluster_ = new PgCluster;
    Psql("postgres", "CREATE ROLE exporter LOGIN PASSWORD '" + std::string(kExporterPassword) + "'");
    Psql("postgres", "CREATE DATABASE reports OWNER exporter");
  }
  static void TearDownTestSuite() {
    delete cluster_;
    cluster_ = nullptr;
  }

  // psql's unaligned answer as the suite's superuser, lines joined by "\n".
  static std::string Psql(const std::string& database, const std::string& sql) {
    const std::string command = PgBin() + "/psql -X -q -At -v ON_ERROR_STOP=1 -h '" + cluster_->SocketFolder() +
                                "' -U vq -d " + database + " -c \"" + sql + "\" 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char chunk[512];
    while (pipe && fgets(chunk, sizeof chunk, pipe)) out += chunk;
    if (pipe) pclose(pipe);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  TPgTarget Target() const {
    TPgTarget t;
    t.Provider = "PostgreSQL";
    t.Host = cluster_->SocketFolder();
    t.Database = "reports";
    t.User = "exporter";
    t.Password = kExporterPassword;
    return t;
  }

  // A source database with a hostile table name, a hostile value, blobs and
  // a loosely typed column.
  std::string MakeSource() {
    const std::string file = temp_.File("source.sqlite");
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const char* script =
        "CREATE TABLE victims (id INTEGER);"
        "INSERT INTO victims VALUES (1);"
        "CREATE TABLE [we\"ird; table] (id INTEGER, [na\"me] VARCHAR(40), data BLOB, price REAL, stamp DATETIME,"
        " loose, counted INTEGER);"
        "INSERT INTO [we\"ird; table] VALUES (1, '''); DROP TABLE victims; --', x'00FF0D0A00', 1.5,"
        " '2026-01-02 03:04:05', 7, 12);"
        "INSERT INTO [we\"ird; table] VALUES (2, NULL, x'', NULL, NULL, 'text', 'not a number');"
        "INSERT INTO [we\"ird; table] VALUES (3, 'Ölfass', NULL, 2, NULL, 2.5, NULL);";
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, script, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    return file;
  }

  static PgCluster* cluster_;
  TTempFolder temp_{"vqsqlexport"};
};

PgCluster* SQLExport::cluster_ = nullptr;

TEST_F(SQLExport, CopiesRowsAndValuesExactlyWithQuotedNamesAndComments) {
  const std::string source = MakeSource();
  const std::vector<TColumnComment> comments = {{"VICTIMS", "", "Victims' table"},
                                                {"we\"ird; table", "NA\"ME", "The \"name\" caption; it's quoted"}};
  const TSQLExportCount count =
      ExportSQLiteToPostgres(source, Target(), kSQLExportDescriptions | 1024 | 6164, comments);
  EXPECT_EQ(count.Tables, 2);
  EXPECT_EQ(count.Rows, 4);
  // The hostile value stayed data: the other table is whole.
  EXPECT_EQ(Psql("reports", "SELECT count(*) FROM victims"), "1");
  const std::string table = R"(\"we\"\"ird; table\")";
  EXPECT_EQ(Psql("reports", "SELECT id, \\\"na\\\"\\\"me\\\", encode(data, 'hex'), price, stamp, loose, counted FROM " +
                                table + " ORDER BY id"),
            "1|'); DROP TABLE victims; --|00ff0d0a00|1.5|2026-01-02 03:04:05|7|12\n"
            "2|||||text|not a number\n"
            "3|Ölfass||2||2.5|");
  // Types follow the declarations, widened where the values need it.
  EXPECT_EQ(Psql("reports",
                 "SELECT string_agg(column_name || ':' || data_type, ',' ORDER BY ordinal_position) FROM "
                 "information_schema.columns WHERE table_name = 'we\\\"ird; table'"),
            "id:bigint,na\"me:text,data:bytea,price:double precision,stamp:text,loose:text,counted:text");
  EXPECT_EQ(Psql("reports", "SELECT obj_description('victims'::regclass, 'pg_class')"), "Victims' table");
  EXPECT_EQ(Psql("reports", "SELECT col_description('" + table + "'::regclass, 2)"),
            "The \"name\" caption; it's quoted");
}

TEST_F(SQLExport, WithoutDescriptionsNoCommentAndStructureOnlyLeavesEmptyTables) {
  const std::string source = MakeSource();
  ExportSQLiteToPostgres(source, Target(), 1024, {{"victims", "", "unused"}});
  EXPECT_EQ(Psql("reports", "SELECT count(*) FROM victims"), "1");
  EXPECT_EQ(Psql("reports", "SELECT coalesce(obj_description('victims'::regclass, 'pg_class'), '-')"), "-");
  const TSQLExportCount count = ExportSQLiteToPostgres(source, Target(), kSQLExportStructureOnly | 1024, {});
  EXPECT_EQ(count.Tables, 2);
  EXPECT_EQ(count.Rows, 0);
  EXPECT_EQ(Psql("reports", "SELECT count(*) FROM victims"), "0");
  EXPECT_EQ(Psql("reports", R"(SELECT count(*) FROM \"we\"\"ird; table\")"), "0");
}

TEST_F(SQLExport, FailedLoginsNameNeitherUserNorPassword) {
  EXPECT_NO_THROW(TestPostgresConnection(Target()));
  struct Case {
    const char* what;
    std::string database, user, password;
  } cases[] = {
      {"wrong password", "reports", "exporter", "Wrong-pw-4711"},
      {"unknown role", "reports", "nobody-here-42", "Sekr1t-export-pw"},
      {"unknown database", "no_such_db", "exporter", kExporterPassword},
  };
  for (const Case& c : cases) {
    TPgTarget target = Target();
    target.Database = c.database;
    target.User = c.user;
    target.Password = c.password;
    try {
      TestPostgresConnection(target);
      ADD_FAILURE() << c.what << ": connected";
    } catch (const std::exception& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("can not connect"), std::string::npos) << c.what << ": " << message;
      EXPECT_EQ(message.find(c.password), std::string::npos) << c.what << ": " << message;
      EXPECT_EQ(message.find(c.user), std::string::npos) << c.what << ": " << message;
    }
  }
}

TEST(SQLExportNames, ConnectionStringsQuotingAndTypes) {
  struct Parse {
    const char* text;
    TPgTarget expected;
  } parses[] = {
      {"Provider=PostgreSQL;Data Source=/run/pg;Initial Catalog=rep;User ID=u;Password=p",
       {"PostgreSQL", "/run/pg", "", "rep", "u", "p"}},
      {"provider = PostgreSQL ; server=db.example,5433;DATABASE=rep;uid=u;pwd=\"a;b=\"\"c\"\"\"",
       {"PostgreSQL", "db.example", "5433", "rep", "u", "a;b=\"c\""}},
      {"Provider=MSOLEDBSQL;Server=x;Port=6000;Trusted_Connection=yes", {"MSOLEDBSQL", "x", "6000", "", "", ""}},
      {"", {}},
  };
  for (const Parse& p : parses) {
    const TPgTarget t = ParsePgConnectionString(p.text);
    EXPECT_EQ(t.Provider, p.expected.Provider) << p.text;
    EXPECT_EQ(t.Host, p.expected.Host) << p.text;
    EXPECT_EQ(t.Port, p.expected.Port) << p.text;
    EXPECT_EQ(t.Database, p.expected.Database) << p.text;
    EXPECT_EQ(t.User, p.expected.User) << p.text;
    EXPECT_EQ(t.Password, p.expected.Password) << p.text;
  }
  EXPECT_EQ(QuotePgName("plain"), "\"plain\"");
  EXPECT_EQ(QuotePgName("a\"; DROP TABLE x; --"), "\"a\"\"; DROP TABLE x; --\"");
  EXPECT_EQ(QuotePgName(std::string("nul\0in", 6)), "\"nulin\"");

  constexpr unsigned I = 1u << SQLITE_INTEGER, F = 1u << SQLITE_FLOAT, T = 1u << SQLITE_TEXT, B = 1u << SQLITE_BLOB;
  struct Type {
    const char* declared;
    unsigned seen;
    const char* expected;
  } types[] = {
      {"INTEGER", I, "bigint"},
      {"INTEGER", I | F, "double precision"},
      {"int", I | T, "text"},
      {"VARCHAR(40)", I, "text"},
      {"REAL", I | F, "double precision"},
      {"DOUBLE", T, "text"},
      {"BLOB", T, "bytea"},
      {"INTEGER", B, "bytea"},
      {"", 0, "bytea"},
      {"", I, "bigint"},
      {"", I | F, "double precision"},
      {"", T | I, "text"},
      {"DATETIME", 0, "text"},
      {"NUMERIC", I, "text"},
      {"TEXT", B | T, "bytea"},
  };
  for (const Type& t : types)
    EXPECT_EQ(PgColumnType(t.declared, t.seen), t.expected) << t.declared << " seen " << t.seen;
}

}  // namespace
}  // namespace vq::test
