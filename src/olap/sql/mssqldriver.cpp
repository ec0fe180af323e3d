#include "olap/sql/mssqldriver.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/system/errors.h"
#include "core/system/tasks.h"
#include "localdb/base/dataset.h"
#include "olap/sql/bcpfile.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"

extern char** environ;

namespace vq {

namespace {

tErrorDescr errBcpLog{.Code = 26, .Format = "BCP_COPY: %s"};
tErrorDescr errBcpCopy{.Code = 9001, .Format = "Run-time error BCP copying table %s:\r\n%s"};

void BcpLog(const std::string& text) { ProcessErrorDescr(errBcpLog, {text}); }

std::string TextAfter(const std::string& params, const std::string& key) {
  size_t at = params.find(key);
  if (at == std::string::npos) return {};
  at += key.size();
  return params.substr(at, params.find(';', at) - at);
}

std::string TrimText(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// The tool in the configured folder, or along PATH.
std::string FindBcpTool(const std::string& configured) {
  if (!TrimText(configured).empty()) {
    std::filesystem::path p = std::filesystem::path(configured) / "bcp";
    return access(p.c_str(), X_OK) == 0 ? p.string() : std::string();
  }
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "";
  size_t from = 0;
  while (from <= list.size()) {
    size_t end = list.find(':', from);
    std::string dir = list.substr(from, end == std::string::npos ? std::string::npos : end - from);
    if (!dir.empty()) {
      std::filesystem::path p = std::filesystem::path(dir) / "bcp";
      if (access(p.c_str(), X_OK) == 0) return p.string();
    }
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return {};
}

struct TTableColumnInfo {
  std::string Name, Type = "NVARCHAR", Size = "200";
};

bool HasField(TDataSet& set, const std::string& name) { return set.FindField(name) != nullptr; }

}  // namespace

void DefaultBcpIdle() {
  if (IsTrustedThread())
    TaskSleep(100);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

bool TVQ7dbMSSQLServer::IsConnectionLostError(const std::exception& e) const {
  return TVQ7dbSQL::IsConnectionLostError(e) || dynamic_cast<const ESQLConnectionLost*>(&e) != nullptr;
}

bool TVQ7dbMSSQLServer::AlterColumnSpecial(const TSQLTableDef& source, TDataSet& existing, TSQLLines& statements,
                                           const TSQLFieldDef& field, const TFieldDef& existingField) {
  if (existingField.DataType != TFieldType::ftLargeint || field.DataType != TFieldType::ftDateTime) return false;
  std::string table = CheckPlainIdentifier(UpperCase(source.Name));
  std::string column = CheckPlainIdentifier(existingField.Name);
  std::string temporary;
  for (int n = 0;; ++n) {
    temporary = column + std::to_string(n);
    bool taken = false;
    for (auto& d : existing.FieldDefs()) taken = taken || SameText(d.Name, temporary);
    if (!taken) break;
  }
  for (std::string line : {Format("ALTER TABLE %S ADD %S DATETIME", {table, temporary}),
                           Format("UPDATE %S SET %S = CAST(%S AS FLOAT) / 86400000 - 2", {table, temporary, column}),
                           Format("ALTER TABLE %S DROP COLUMN %S", {table, column}),
                           Format("ALTER TABLE %S ADD %S DATETIME", {table, column}),
                           Format("UPDATE %S SET %S = %S", {table, column, temporary}),
                           Format("ALTER TABLE %S DROP COLUMN %S", {table, temporary})}) {
    statements.push_back(line);
    statements.push_back("GO");
  }
  return true;
}

std::unique_ptr<TDataSet> TVQ7dbMSSQLServer::ExecuteSingleQuery(const TSQLLines& sql, int flags,
                                                                const TSQLRunArgs& args) {
  if (!(flags & efPrepare) || sql.empty()) return TVQ7dbSQL::ExecuteSingleQuery(sql, flags, args);
  TVQ7dbSQL::ExecuteSingleQuery({"SET FMTONLY ON;"}, efExec | efFree, {});
  // Off again also when the read fails, or the session stays metadata-only.
  ScopeExit off([&] { TVQ7dbSQL::ExecuteSingleQuery({"SET FMTONLY OFF;"}, efExec | efFree, {}); });
  return TVQ7dbSQL::ExecuteSingleQuery(sql, flags, args);
}

uint8_t TVQ7dbMSSQLServer::ClassifyNativeError(TDataSet*, int index) {
  const TSQLNativeErrors& errors = NativeErrors();
  if (index < 0 || index >= static_cast<int>(errors.size())) return 0;
  if (errors[index] == 2627) return 3;
  if (errors[index] == 3621) return 2;
  return 1;
}

bool TVQ7dbMSSQLServer::FindCommonSQLObject(int kind, const std::string& name) {
  const char* code = kind == okTable ? "U" : kind == okView ? "V" : nullptr;
  if (!code) throw ESQLSuppException("FindCommonSQLObject: no handler for object type");
  return !IsQueryEmpty(Format("SELECT * FROM sysobjects WHERE UPPER(sysobjects.name) = UPPER('%s') AND XType = '%s'",
                              {EscapeSQLString(name), code}));
}

bool TVQ7dbMSSQLServer::DataBaseObjectExists(int kind, const std::string& name) {
  std::string literal = EscapeSQLString(name);
  switch (kind) {
    case okRole:
      return !IsQueryEmpty("SELECT * FROM sys.database_principals WHERE TYPE = 'R' AND NAME = '" + literal + "'");
    case okLogin:
      return !IsQueryEmpty("SELECT * FROM sys.sql_logins WHERE Name = '" + literal + "'");
    case okUser:
      return !IsQueryEmpty("SELECT * FROM sys.database_principals WHERE TYPE = 'S' AND NAME = '" + literal + "'");
    default:
      return FindCommonSQLObject(kind, name);
  }
}

int TVQ7dbMSSQLServer::CreateLogin(const std::string& name, const std::string& password) {
  ExecuteSQL(Format("CREATE LOGIN %s WITH PASSWORD = '%s'", {CheckPlainIdentifier(name), EscapeSQLString(password)}),
             efExec | efFree);
  return 0;
}

int TVQ7dbMSSQLServer::CreateUser(const std::string& name, const std::string& login) {
  ExecuteSQL(Format("CREATE USER %s FOR LOGIN %s", {CheckPlainIdentifier(name), CheckPlainIdentifier(login)}),
             efExec | efFree);
  return 0;
}

bool TVQ7dbMSSQLServer::FastDataCopy(TDataSet& dataSet) {
  const std::string table = CheckPlainIdentifier(dataSet.Name());
  const std::string temporary = table + "_BCP";
  BcpLog("BCP-copying start.");
  std::string tool = FindBcpTool(BCPPath);
  if (tool.empty()) {
    BcpLog("BCP is not found (" + TrimText(BCPPath) + "). Return to the old algorithm.");
    return false;
  }
  BcpLog("BCP it is found out.");

  std::string create = "CREATE TABLE [" + temporary + "] (\r\n";
  for (int i = 1; i < dataSet.FieldCount(); ++i) {
    const std::string& fieldName = dataSet.Fields(i).FieldName();
    auto column = ExecuteSQL("SELECT * FROM [INFORMATION_SCHEMA].[COLUMNS] WHERE (UPPER([TABLE_NAME]) = UPPER('" +
                                 EscapeSQLString(table) + "')) AND (UPPER([COLUMN_NAME]) = UPPER('" +
                                 EscapeSQLString(fieldName) + "'))",
                             0);
    if (!column || column->IsEmpty()) continue;
    std::string type = column->FieldByName("DATA_TYPE").AsString();
    std::string text = "[" + column->FieldByName("COLUMN_NAME").AsString() + "] " + type + " ";
    if (SameText(type, "nvarchar")) text += "(" + column->FieldByName("CHARACTER_MAXIMUM_LENGTH").AsString() + ") ";
    text += " NULL";
    create += (i > 1 ? ", " : "") + text + "\r\n";
  }
  create += ");";
  if (DataBaseObjectExists(okTable, temporary)) DropDataBaseObject(okTable, temporary);
  ExecuteSQL(create, efExec | efFree);

  std::string params = GetConnectionString();
  if (params.empty() || params.back() != ';') params += ';';
  std::string database = TextAfter(params, "Initial Catalog="), server = TextAfter(params, "Data Source="),
              user = TextAfter(params, "User ID="), password = TextAfter(params, "Password=");

  // The files live in a private folder that goes on every way out.
  std::string pattern = (std::filesystem::temp_directory_path() / "vqbcp-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw ESQLSuppException("Cannot create the bulk-copy folder " + pattern);
  std::string folder = pattern;
  ScopeExit cleanup([&] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  std::string dataFile = folder + "/" + table + ".vqdata", errorFile = folder + "/" + table + ".vqerr",
              commandFile = folder + "/" + table + ".cmd";

  std::vector<std::string> argv{tool, "[" + database + "].dbo.[" + temporary + "]", "in", dataFile};
  std::vector<std::string> shown = argv;
  if (!user.empty() && !password.empty()) {
    argv.insert(argv.end(), {"-U", user, "-P", password});
    shown.insert(shown.end(), {"-U", user, "-P", "****"});
  } else {
    argv.push_back("-T");
    shown.push_back("-T");
  }
  for (std::string a : {std::string("-S"), server, std::string("-e"), errorFile, std::string("-w")}) {
    argv.push_back(a);
    shown.push_back(a);
  }
  std::string shownArgs;
  for (size_t i = 1; i < shown.size(); ++i) shownArgs += (i > 1 ? " " : "") + shown[i];
  {
    std::ofstream cmd(commandFile, std::ios::binary);
    cmd << "bcp " << shownArgs << "\r\nexit\r\n";
    if (!cmd) throw ESQLSuppException("Cannot write " + commandFile);
  }

  BcpLog("Rows in the table: " + std::to_string(dataSet.RecordCount()));
  dataSet.First();
  std::string bytes;
  if (!BuildBcpDataFile(dataSet, bytes)) {
    BcpLog("A value holds a TAB or a line break. Return to the old algorithm.");
    return false;
  }
  {
    int fd = ::open(dataFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw ESQLSuppException("Cannot create " + dataFile);
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (done != bytes.size()) throw ESQLSuppException("Cannot write " + dataFile);
  }
  BcpLog("The size of the data file: " + std::to_string(bytes.size()));
  BcpLog(tool);
  BcpLog(shownArgs);

  bool ok = true;
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ProcessErrorDescr(errBcpCopy, {table, "Failed to start BCP."});
    ok = false;
  } else {
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) DefaultBcpIdle();
    std::ifstream errors;
    for (int attempt = 0; attempt < 10 && !errors.is_open(); ++attempt) errors.open(errorFile, std::ios::binary);
    if (!errors.is_open()) {
      ok = false;
    } else {
      std::string text, line;
      while (std::getline(errors, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        text += (text.empty() ? "" : "\r\n") + line;
      }
      text = TrimText(text);
      if (!text.empty()) {
        ProcessErrorDescr(errBcpCopy, {table, text});
        ok = false;
      }
    }
  }
  if (!ok) {
    BcpLog("Error copying data. Return to the old algorithm.");
    return false;
  }
  auto count = ExecuteSQL("SELECT COUNT(*) AS CNT FROM " + temporary + ";", 0);
  if (!count || count->IsEmpty() || count->Fields(0).AsInteger() == 0) {
    BcpLog("There is no data in the BCP-table. Return to the old algorithm.");
    return false;
  }

  bool merged = false;
  StartTransaction();
  // No other statement of this driver may run between the merge's statements.
  beginSQLExecuting();
  ScopeExit leave([&] { endSQLExecuting(); });
  {
    ScopeExit drop([&] { ExecuteSQL("DROP TABLE " + temporary, efExec | efFree | efNoRaise | efQuiet); });
    try {
      std::vector<TTableColumnInfo> keys, others;
      auto keyRows = ExecuteSQL(
          "SELECT [COLUMN_NAME] FROM [INFORMATION_SCHEMA].[KEY_COLUMN_USAGE] WHERE (UPPER([TABLE_CATALOG]) = UPPER('" +
              EscapeSQLString(database) + "')) AND (UPPER([TABLE_NAME]) = UPPER('" + EscapeSQLString(table) + "'))",
          0);
      for (keyRows->First(); !keyRows->Eof(); keyRows->Next()) {
        std::string name = keyRows->Fields(0).AsString();
        if (HasField(dataSet, name)) keys.push_back({UpperCase(name)});
      }
      auto columnRows = ExecuteSQL(
          "SELECT [COLUMN_NAME], [DATA_TYPE], [CHARACTER_MAXIMUM_LENGTH] FROM [INFORMATION_SCHEMA].[COLUMNS] WHERE "
          "(UPPER([TABLE_CATALOG]) = UPPER('" +
              EscapeSQLString(database) + "')) AND (UPPER([TABLE_NAME]) = UPPER('" + EscapeSQLString(table) + "'))",
          0);
      for (columnRows->First(); !columnRows->Eof(); columnRows->Next()) {
        std::string name = columnRows->Fields(0).AsString();
        if (!HasField(dataSet, name)) continue;
        TTableColumnInfo info{UpperCase(name), UpperCase(columnRows->Fields(1).AsString()), "-1"};
        if (info.Type.find("CHAR") != std::string::npos) info.Size = columnRows->Fields(2).AsString();
        if (info.Type == "IMAGE" || info.Type == "TEXT" || info.Type == "NTEXT") {
          info.Type = "BINARY";
          info.Size = "16";
        }
        bool isKey = false;
        for (auto& k : keys)
          if (k.Name == info.Name) {
            k = info;
            isKey = true;
          }
        if (!isKey) others.push_back(info);
      }
      auto bracket = [](const std::string& n) { return "[" + CheckPlainIdentifier(n) + "]"; };
      if (!keys.empty()) {
        std::string sets, where;
        for (auto& o : others)
          sets += (sets.empty() ? "" : ", ") + bracket(table) + "." + bracket(o.Name) + " = " + bracket(temporary) +
                  "." + bracket(o.Name);
        for (auto& k : keys)
          if (k.Type.find("BINARY") == std::string::npos)
            where += (where.empty() ? "" : " AND ") + std::string("(") + bracket(table) + "." + bracket(k.Name) +
                     " = " + bracket(temporary) + "." + bracket(k.Name) + ")";
        ExecuteSQL("UPDATE " + bracket(table) + " SET " + sets + " FROM " + bracket(temporary) + " WHERE " + where,
                   efExec | efFree);
      }
      std::string columns;
      for (auto* list : {&keys, &others})
        for (auto& c : *list) columns += (columns.empty() ? "" : ", ") + bracket(c.Name);
      std::string insert = "INSERT INTO " + bracket(table) + " (" + columns + ") SELECT " + columns + " FROM " +
                           bracket(temporary) + " ND ";
      if (!keys.empty()) {
        std::string match;
        for (auto& k : keys)
          match +=
              (match.empty() ? "" : " AND ") + std::string("(ND.") + bracket(k.Name) + " = OD." + bracket(k.Name) + ")";
        insert += "WHERE NOT EXISTS ( SELECT * FROM " + bracket(table) + " OD WHERE " + match + ")";
      }
      ExecuteSQL(insert, efExec | efFree);
      CommitTransaction();
      merged = true;
    } catch (const std::exception& e) {
      BcpLog("Error copying data from the temporary table: \r\n\r\n" + DescribeSQLError(e) +
             "\r\n\r\nReturn to the old algorithm.");
      RollbackTransaction();
    }
  }
  if (merged) BcpLog("BCP algorithm successfully worked.");
  return merged;
}

}  // namespace vq
