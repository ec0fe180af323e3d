// "RefExportQDB2SQL": the reference server copies its references database
// into the PostgreSQL database an external-base configuration (collection
// 147) names. Values travel as bound parameters and every name is quoted, so
// nothing from the data becomes SQL. The server keeps no checks or logbook
// database and does not create or configure the reporting system's objects:
// those requests are refused by name. The user and password of the call are
// never written to the log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vq {

struct tErrorDescr;

// 5171 a request the server refuses (with its reason), 5172 no such
// configuration or not a PostgreSQL one, 5173 the external database failed.
extern tErrorDescr eSQLExportRefused;
extern tErrorDescr eSQLExportConfig;
extern tErrorDescr eSQLExportFailed;

// Bits of the operation word the server acts on.
enum : std::int32_t {
  kSQLExportStructureOnly = 1,
  kSQLExportDescriptions = 32,
  kSQLExportConfigureParameters = 128,
  kSQLExportCreateObjects = 256,
};

// Where a connection string ("Provider=PostgreSQL;Data Source=...;Initial
// Catalog=...;User ID=...;Password=...;Port=...", keys without regard to
// case, "Server", "Database", "UID" and "PWD" as well) points.
struct TPgTarget {
  std::string Provider, Host, Port, Database, User, Password;
};
TPgTarget ParsePgConnectionString(const std::string& connectionString);

// name as a PostgreSQL identifier: in double quotes, inner ones doubled.
std::string QuotePgName(const std::string& name);

// The PostgreSQL column type of an SQLite column: its declared type, widened
// to what the values found in it need (storage classes as sqlite3's
// SQLITE_INTEGER..SQLITE_NULL, one bit each: 1 << class).
std::string PgColumnType(const std::string& declared, unsigned storageClasses);

// A comment for a column of an exported table (an empty Column comments
// the table); names compare without regard to case.
struct TColumnComment {
  std::string Table, Column, Text;
};

struct TSQLExportSettings {
  std::string DataFolder;
};

// Copies the SQLite database file into the PostgreSQL target: each table
// dropped and created again, then (unless structure only) filled in one
// transaction per table. Answers the number of tables and rows copied.
struct TSQLExportCount {
  std::int64_t Tables = 0, Rows = 0;
};
TSQLExportCount ExportSQLiteToPostgres(const std::string& sqliteFile, const TPgTarget& target, std::int32_t word,
                                       const std::vector<TColumnComment>& comments);
// Connects and asks the server one trivial question.
void TestPostgresConnection(const TPgTarget& target);

void RegisterSQLExportFunctions(const TSQLExportSettings& settings);

}  // namespace vq
