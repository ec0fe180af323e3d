#include "refserv/refservsqlexport.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "core/values/varrecut.h"
#include "domain/model/itemsof.h"
#include "domain/olap/extbases.h"
#include "kernel/taskkernel.h"
#include "refs/items/refcollection.h"
#include "refs/server/serverfuncs.h"
#include "refserv/refservbackup.h"
#include "refserv/refservexportaliases.h"
#include "refserv/refservfuncs.h"
#include "refserv/refservlogin.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eSQLExportRefused{.Code = 5171, .Raise = 1, .NoLastError = 1, .Format = "%s: %s"};
tErrorDescr eSQLExportConfig{.Code = 5172, .Raise = 1, .NoLastError = 1, .Format = "%s: %s"};
tErrorDescr eSQLExportFailed{.Code = 5173, .Raise = 1, .NoLastError = 1, .Format = "%s: %s"};

namespace {

namespace fs = std::filesystem;

std::atomic<std::uint64_t> gExportSerial{0};

[[noreturn]] void Fail(tErrorDescr& descr, const std::string& text) {
  ProcessErrorDescr(descr, {TVarRec(kRefExportQDB2SQL), TVarRec(text)});
  throw Exception(text);  // not reached: the descriptor raises
}

// The connection's last error with the credentials masked: the messages of
// a failed login may quote them back.
std::string PgError(PGconn* conn, const TPgTarget& target) {
  std::string text = conn ? PQerrorMessage(conn) : "out of memory";
  for (const std::string* secret : {&target.Password, &target.User})
    if (secret->size() > 0)
      for (std::size_t at; (at = text.find(*secret)) != std::string::npos;) text.replace(at, secret->size(), "***");
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

using TPgConn = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using TPgResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

TPgConn Connect(const TPgTarget& target) {
  // Keyword arrays, never one string: no value can smuggle in another option.
  std::vector<const char*> keys, values;
  auto add = [&](const char* key, const std::string& value) {
    if (value.empty()) return;
    keys.push_back(key);
    values.push_back(value.c_str());
  };
  add("host", target.Host);
  add("port", target.Port);
  add("dbname", target.Database);
  add("user", target.User);
  add("password", target.Password);
  const std::string timeout = "30", application = "vq7refserv";
  add("connect_timeout", timeout);
  add("application_name", application);
  keys.push_back(nullptr);
  values.push_back(nullptr);
  TPgConn conn(PQconnectdbParams(keys.data(), values.data(), 0), &PQfinish);
  if (!conn || PQstatus(conn.get()) != CONNECTION_OK)
    Fail(eSQLExportFailed, "can not connect to the external database: " + PgError(conn.get(), target));
  // The server's notices ("does not exist, skipping") are no news to anyone.
  PQsetNoticeProcessor(
      conn.get(), [](void*, const char*) {}, nullptr);
  return conn;
}

void Check(PGconn* conn, PGresult* result, const TPgTarget& target, const std::string& what) {
  const ExecStatusType status = PQresultStatus(result);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
    Fail(eSQLExportFailed, what + ": " + PgError(conn, target));
}

void Exec(PGconn* conn, const std::string& sql, const TPgTarget& target, const std::string& what) {
  TPgResult result(PQexec(conn, sql.c_str()), &PQclear);
  Check(conn, result.get(), target, what);
}

std::string LowerText(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

struct TSQLiteColumn {
  std::string Name, Declared;
  unsigned Classes = 0;
  bool Binary = false;
};

using TSQLiteStmt = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

TSQLiteStmt Prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
    Fail(eSQLExportFailed, "the references database can not be read: " + std::string(sqlite3_errmsg(db)));
  return TSQLiteStmt(stmt, &sqlite3_finalize);
}

// SQLite quotes names the same way.
std::string QuoteSQLiteName(const std::string& name) { return QuotePgName(name); }

std::string PgLiteral(PGconn* conn, const std::string& text, const TPgTarget& target) {
  char* quoted = PQescapeLiteral(conn, text.data(), text.size());
  if (quoted == nullptr) Fail(eSQLExportFailed, "a comment can not be quoted: " + PgError(conn, target));
  std::string out = quoted;
  PQfreemem(quoted);
  return out;
}

const TColumnComment* FindComment(const std::vector<TColumnComment>& comments, const std::string& table,
                                  const std::string& column) {
  // A table's own comment first; a column comment without a table serves every table.
  for (const TColumnComment& c : comments)
    if (SameText(c.Table, table) && SameText(c.Column, column)) return &c;
  if (!column.empty())
    for (const TColumnComment& c : comments)
      if (c.Table.empty() && SameText(c.Column, column)) return &c;
  return nullptr;
}

void ExportTable(sqlite3* db, PGconn* conn, const TPgTarget& target, const std::string& table, std::int32_t word,
                 const std::vector<TColumnComment>& comments, TSQLExportCount& count) {
  std::vector<TSQLiteColumn> columns;
  {
    TSQLiteStmt info = Prepare(db, "PRAGMA table_info(" + QuoteSQLiteName(table) + ")");
    while (sqlite3_step(info.get()) == SQLITE_ROW) {
      auto text = [&](int i) {
        const unsigned char* t = sqlite3_column_text(info.get(), i);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
      };
      columns.push_back({text(1), text(2)});
    }
  }
  if (columns.empty()) return;
  std::string list;
  for (const TSQLiteColumn& c : columns) list += (list.empty() ? "" : ", ") + QuoteSQLiteName(c.Name);
  const std::string select = "SELECT " + list + " FROM " + QuoteSQLiteName(table);
  // What the values hold decides where the declared type is too narrow.
  {
    std::string kinds;
    for (const TSQLiteColumn& c : columns)
      kinds +=
          (kinds.empty() ? "" : ", ") + std::string("group_concat(DISTINCT typeof(") + QuoteSQLiteName(c.Name) + "))";
    TSQLiteStmt probe = Prepare(db, "SELECT " + kinds + " FROM " + QuoteSQLiteName(table));
    if (sqlite3_step(probe.get()) == SQLITE_ROW)
      for (std::size_t i = 0; i < columns.size(); ++i) {
        const unsigned char* t = sqlite3_column_text(probe.get(), int(i));
        const std::string seen = t ? reinterpret_cast<const char*>(t) : "";
        if (seen.find("integer") != std::string::npos) columns[i].Classes |= 1u << SQLITE_INTEGER;
        if (seen.find("real") != std::string::npos) columns[i].Classes |= 1u << SQLITE_FLOAT;
        if (seen.find("text") != std::string::npos) columns[i].Classes |= 1u << SQLITE_TEXT;
        if (seen.find("blob") != std::string::npos) columns[i].Classes |= 1u << SQLITE_BLOB;
      }
  }
  const std::string name = QuotePgName(table);
  std::string create = "CREATE TABLE " + name + " (";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string type = PgColumnType(columns[i].Declared, columns[i].Classes);
    columns[i].Binary = type == "bytea";
    create += (i ? ", " : "") + QuotePgName(columns[i].Name) + " " + type;
  }
  create += ")";
  Exec(conn, "BEGIN", target, "a transaction can not start");
  Exec(conn, "DROP TABLE IF EXISTS " + name, target, "table " + table + " can not be dropped");
  Exec(conn, create, target, "table " + table + " can not be created");
  if (word & kSQLExportDescriptions) {
    if (const TColumnComment* c = FindComment(comments, table, ""))
      Exec(conn, "COMMENT ON TABLE " + name + " IS " + PgLiteral(conn, c->Text, target), target,
           "table " + table + " can not be described");
    for (const TSQLiteColumn& column : columns)
      if (const TColumnComment* c = FindComment(comments, table, column.Name))
        Exec(conn,
             "COMMENT ON COLUMN " + name + "." + QuotePgName(column.Name) + " IS " + PgLiteral(conn, c->Text, target),
             target, "column " + table + "." + column.Name + " can not be described");
  }
  if (!(word & kSQLExportStructureOnly)) {
    std::string insert = "INSERT INTO " + name + " VALUES (";
    for (std::size_t i = 0; i < columns.size(); ++i) insert += (i ? ", $" : "$") + std::to_string(i + 1);
    insert += ")";
    const std::string statement = "vq7export";
    TPgResult prepared(PQprepare(conn, statement.c_str(), insert.c_str(), int(columns.size()), nullptr), &PQclear);
    Check(conn, prepared.get(), target, "rows of " + table + " can not be written");
    TSQLiteStmt rows = Prepare(db, select);
    std::vector<std::string> texts(columns.size());
    std::vector<const char*> values(columns.size());
    std::vector<int> lengths(columns.size()), formats(columns.size());
    int step;
    while ((step = sqlite3_step(rows.get())) == SQLITE_ROW) {
      for (std::size_t i = 0; i < columns.size(); ++i) {
        const int c = int(i);
        if (sqlite3_column_type(rows.get(), c) == SQLITE_NULL) {
          values[i] = nullptr;
          lengths[i] = formats[i] = 0;
          continue;
        }
        if (columns[i].Binary) {
          const void* bytes = sqlite3_column_blob(rows.get(), c);
          texts[i].assign(static_cast<const char*>(bytes ? bytes : ""),
                          std::size_t(sqlite3_column_bytes(rows.get(), c)));
          formats[i] = 1;
        } else {
          const unsigned char* t = sqlite3_column_text(rows.get(), c);
          texts[i].assign(reinterpret_cast<const char*>(t ? t : reinterpret_cast<const unsigned char*>("")),
                          std::size_t(sqlite3_column_bytes(rows.get(), c)));
          formats[i] = 0;
        }
        values[i] = texts[i].data();
        lengths[i] = int(texts[i].size());
      }
      TPgResult done(PQexecPrepared(conn, statement.c_str(), int(columns.size()), values.data(), lengths.data(),
                                    formats.data(), 0),
                     &PQclear);
      Check(conn, done.get(), target, "a row of " + table + " can not be written");
      ++count.Rows;
    }
    if (step != SQLITE_DONE)
      Fail(eSQLExportFailed, "the references database can not be read: " + std::string(sqlite3_errmsg(db)));
    Exec(conn, "DEALLOCATE " + statement, target, "rows of " + table + " can not be written");
  }
  Exec(conn, "COMMIT", target, "table " + table + " can not be committed");
  ++count.Tables;
}

std::string DataBaseKind(const std::string& baseName) {
  if (SameText(baseName, "vq7")) return "vq7";
  if (SameText(baseName, "CheckBase")) return "checks";
  if (SameText(baseName, "vq7log")) return "logbook";
  return {};
}

void ExportQDB2SQL(const TSQLExportSettings& settings, const TArrayOfConst& args, TArrayOfConst& results) {
  CheckSessionPrivilege(kPrivExports);
  const std::int32_t configIdent = GetConstArgInt(args, 0, 0);
  const std::string user = GetConstArgStr(args, 1, "");
  const std::string password = GetConstArgStr(args, 2, "");
  const std::string baseName = GetConstArgStr(args, 3, "");
  const std::int32_t word = GetConstArgInt(args, 4, 0);
  if (word & kSQLExportCreateObjects)
    Fail(eSQLExportRefused, "this server does not create the reporting system's objects");
  if (word & kSQLExportConfigureParameters)
    Fail(eSQLExportRefused, "this server does not configure the reporting system's parameters");
  const std::string kind = DataBaseKind(baseName);
  // The check tables' descriptions come with a request this server refuses.
  if (kind != "vq7") std::remove(TakeExportDescriptionUpload(kCheckTableDescriptions).c_str());
  if (!baseName.empty() && kind.empty()) Fail(eSQLExportRefused, "there is no database \"" + baseName + "\"");
  if (kind == "checks" || kind == "logbook") Fail(eSQLExportRefused, "this server keeps no " + kind + " database");
  if (baseName.empty() && word != 0) ProcessErrorDescr(eBadRequest, {TVarRec(kRefExportQDB2SQL)});

  auto* config = RefItemOf<TExtBaseConfig>(kExtBaseConfigsRefNo, configIdent);
  if (config == nullptr)
    Fail(eSQLExportConfig, "there is no external database configuration " + std::to_string(configIdent));
  TPgTarget target = ParsePgConnectionString(config->FBaseParams.Value());
  if (LowerText(target.Provider).find("postgres") == std::string::npos)
    Fail(eSQLExportConfig, "configuration " + std::to_string(configIdent) + " names no PostgreSQL database");
  if (!user.empty()) {
    target.User = user;
    target.Password = password;
  }

  if (kind.empty()) {
    TBatonRelease release;
    TestPostgresConnection(target);
    return;
  }
  // A consistent copy first, taken between commits; the long part runs on it
  // without holding up the server.
  const std::string copy = (fs::path(BackupFolderOf(settings.DataFolder)) /
                            ("export-" + std::to_string(::getpid()) + "-" + std::to_string(++gExportSerial) + ".tmp"))
                               .string();
  ScopeExit removeCopy([&] {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(copy + suffix, ec);
  });
  std::vector<TColumnComment> comments;
  if (word & kSQLExportDescriptions) {
    try {
      comments = TakeDescriptionComments(kReferenceDescriptions);
    } catch (const EConvertError& e) {
      Fail(eSQLExportRefused, "the column descriptions can not be read: " + e.Message());
    }
  }
  CopyReferencesDatabase(copy);
  TSQLExportCount count;
  {
    TBatonRelease release;
    count = ExportSQLiteToPostgres(copy, target, word, comments);
  }
  WriteToLog(0, std::string(kRefExportQDB2SQL) + ": " + std::to_string(count.Tables) + " tables, " +
                    std::to_string(count.Rows) + " rows into configuration " + std::to_string(configIdent));
  results.emplace_back(int32_t(count.Tables));
  results.emplace_back(int32_t(std::min<std::int64_t>(count.Rows, INT32_MAX)));
}

}  // namespace

TPgTarget ParsePgConnectionString(const std::string& connectionString) {
  TPgTarget target;
  std::size_t at = 0;
  while (at < connectionString.size()) {
    const std::size_t eq = connectionString.find('=', at);
    if (eq == std::string::npos) break;
    const std::string key = LowerText(Trim(connectionString.substr(at, eq - at)));
    std::size_t v = eq + 1;
    while (v < connectionString.size() && connectionString[v] == ' ') ++v;
    std::string value;
    std::size_t next;
    if (v < connectionString.size() && (connectionString[v] == '"' || connectionString[v] == '\'')) {
      const char quote = connectionString[v];
      std::size_t j = v + 1;
      for (; j < connectionString.size(); ++j) {
        if (connectionString[j] != quote) {
          value += connectionString[j];
        } else if (j + 1 < connectionString.size() && connectionString[j + 1] == quote) {
          value += quote;  // a doubled quote stands for itself
          ++j;
        } else {
          break;
        }
      }
      next = connectionString.find(';', j);
    } else {
      next = connectionString.find(';', v);
      value = Trim(connectionString.substr(v, next == std::string::npos ? std::string::npos : next - v));
    }
    if (key == "provider")
      target.Provider = value;
    else if (key == "data source" || key == "server" || key == "host")
      target.Host = value;
    else if (key == "port")
      target.Port = value;
    else if (key == "initial catalog" || key == "database")
      target.Database = value;
    else if (key == "user id" || key == "uid" || key == "user")
      target.User = value;
    else if (key == "password" || key == "pwd")
      target.Password = value;
    if (next == std::string::npos) break;
    at = next + 1;
  }
  // "host,port" as the other providers write it.
  if (const std::size_t comma = target.Host.rfind(','); comma != std::string::npos && target.Port.empty()) {
    target.Port = Trim(target.Host.substr(comma + 1));
    target.Host = Trim(target.Host.substr(0, comma));
  }
  return target;
}

std::string QuotePgName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '\0') continue;
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

std::string PgColumnType(const std::string& declared, unsigned storageClasses) {
  const std::string d = LowerText(declared);
  // Rank: 0 bigint, 1 double precision, 2 text, 3 bytea (SQLite's affinity rules).
  int rank;
  const bool untyped = d.empty();
  if (d.find("int") != std::string::npos)
    rank = 0;
  else if (d.find("char") != std::string::npos || d.find("clob") != std::string::npos ||
           d.find("text") != std::string::npos)
    rank = 2;
  else if (d.find("blob") != std::string::npos || d.empty())
    rank = 3;
  else if (d.find("real") != std::string::npos || d.find("floa") != std::string::npos ||
           d.find("doub") != std::string::npos)
    rank = 1;
  else
    rank = 2;  // numeric affinity (dates, decimals) keeps its text exactly
  if (storageClasses & (1u << SQLITE_BLOB))
    rank = 3;
  else if ((storageClasses & (1u << SQLITE_TEXT)) && rank < 2)
    rank = 2;
  else if ((storageClasses & (1u << SQLITE_FLOAT)) && rank < 1)
    rank = 1;
  if (untyped && storageClasses != 0 && !(storageClasses & (1u << SQLITE_BLOB))) {
    // An untyped column without blobs takes the narrowest type its values fit.
    rank = (storageClasses & (1u << SQLITE_TEXT)) ? 2 : (storageClasses & (1u << SQLITE_FLOAT)) ? 1 : 0;
  }
  static const char* const kTypes[] = {"bigint", "double precision", "text", "bytea"};
  return kTypes[rank];
}

void TestPostgresConnection(const TPgTarget& target) {
  TPgConn conn = Connect(target);
  Exec(conn.get(), "SELECT 1", target, "the external database does not answer");
}

TSQLExportCount ExportSQLiteToPostgres(const std::string& sqliteFile, const TPgTarget& target, std::int32_t word,
                                       const std::vector<TColumnComment>& comments) {
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(sqliteFile.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
  if (opened != SQLITE_OK)
    Fail(eSQLExportFailed, "the references database can not be opened: " +
                               std::string(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(opened)));
  std::vector<std::string> tables;
  {
    TSQLiteStmt list =
        Prepare(db.get(),
                "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                "ORDER BY name");
    while (sqlite3_step(list.get()) == SQLITE_ROW)
      tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0)));
  }
  TPgConn conn = Connect(target);
  TSQLExportCount count;
  for (const std::string& table : tables) ExportTable(db.get(), conn.get(), target, table, word, comments, count);
  return count;
}

void RegisterSQLExportFunctions(const TSQLExportSettings& settings) {
  RegisterOwnServerFunction(kRefExportQDB2SQL, [settings](const TArrayOfConst& args, TArrayOfConst& results) {
    ExportQDB2SQL(settings, args, results);
  });
}

}  // namespace vq
