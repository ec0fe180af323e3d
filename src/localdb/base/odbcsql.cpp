// The SQL callbacks over unixODBC. Each connection has its own lock, so runs on
// one connection are serialised while different connections run in parallel.
#include "localdb/base/odbcsql.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "core/system/errors.h"
#include "rtl/datetime.h"
#include "rtl/inifiles.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

TSQLParams::TSQLParams() = default;
TSQLParams::~TSQLParams() = default;

namespace {

std::string TrimCopy(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::string UpperCopy(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Splits "k=v;k=v" with values optionally in quotes or ODBC braces.
std::vector<std::pair<std::string, std::string>> SplitPairs(const std::string& s) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t i = 0;
  while (i < s.size()) {
    size_t eq = s.find('=', i);
    size_t semi = s.find(';', i);
    if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) {
      std::string lone = TrimCopy(s.substr(i, semi == std::string::npos ? std::string::npos : semi - i));
      if (!lone.empty()) out.emplace_back(lone, std::string{});
      if (semi == std::string::npos) break;
      i = semi + 1;
      continue;
    }
    std::string key = TrimCopy(s.substr(i, eq - i));
    size_t v = eq + 1;
    while (v < s.size() && s[v] == ' ') ++v;
    std::string value;
    if (v < s.size() && (s[v] == '"' || s[v] == '\'' || s[v] == '{')) {
      char close = s[v] == '{' ? '}' : s[v];
      size_t j = v + 1;
      for (; j < s.size(); ++j) {
        if (s[j] == close) {
          if (j + 1 < s.size() && s[j + 1] == close) {
            value += close;
            ++j;
            continue;
          }
          break;
        }
        value += s[j];
      }
      size_t next = s.find(';', j);
      i = next == std::string::npos ? s.size() : next + 1;
    } else {
      size_t end = s.find(';', v);
      value = TrimCopy(s.substr(v, end == std::string::npos ? std::string::npos : end - v));
      i = end == std::string::npos ? s.size() : end + 1;
    }
    if (!key.empty()) out.emplace_back(key, value);
  }
  return out;
}

std::string OdbcValue(const std::string& v) {
  if (v.find_first_of(";{}= ") == std::string::npos) return v;
  std::string out = "{";
  for (char c : v) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

}  // namespace

std::string MaskSQLSecrets(const std::string& statement) {
  std::string upper = UpperCopy(statement);
  std::string out;
  size_t done = 0;
  auto skipBlanks = [&](size_t i) {
    while (i < upper.size() && std::isspace(static_cast<unsigned char>(upper[i]))) ++i;
    return i;
  };
  auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (size_t i = 0; i < upper.size(); ++i) {
    if (upper[i] == '\'' || upper[i] == '"') {  // a keyword inside a literal is text
      size_t close = upper.find(upper[i], i + 1);
      if (close == std::string::npos) break;
      i = close;
      continue;
    }
    size_t after = std::string::npos;
    bool wordStart = i == 0 || !isWordChar(upper[i - 1]);
    if (wordStart && upper.compare(i, 8, "PASSWORD") == 0 && !(i + 8 < upper.size() && isWordChar(upper[i + 8]))) {
      after = skipBlanks(i + 8);
      if (after < upper.size() && upper[after] == '=') after = skipBlanks(after + 1);
    } else if (wordStart && upper.compare(i, 10, "IDENTIFIED") == 0) {
      size_t by = skipBlanks(i + 10);
      if (by > i + 10 && upper.compare(by, 2, "BY") == 0) after = skipBlanks(by + 2);
    }
    if (after == std::string::npos || after >= upper.size() || (upper[after] != '\'' && upper[after] != '"')) continue;
    char quote = upper[after];
    size_t end = after + 1;
    while (end < upper.size()) {
      if (upper[end] == quote) {
        if (end + 1 < upper.size() && upper[end + 1] == quote) {
          end += 2;
          continue;
        }
        break;
      }
      ++end;
    }
    out.append(statement, done, after - done);
    out += quote;
    out += "******";
    out += quote;
    done = std::min(end + 1, statement.size());
    i = done - 1;
  }
  out.append(statement, done, std::string::npos);
  return out;
}

std::string MapConnectionString(const std::string& connectionString, const TOdbcProviderDrivers& drivers) {
  auto pairs = SplitPairs(connectionString);
  for (auto& [k, v] : pairs) {
    std::string key = UpperCopy(k);
    if (key == "DRIVER" || key == "DSN" || key == "FILEDSN") return connectionString;
  }
  std::string out;
  auto add = [&](const std::string& k, const std::string& v) {
    if (!out.empty()) out += ';';
    out += k + '=' + OdbcValue(v);
  };
  for (auto& [k, v] : pairs) {
    std::string key = UpperCopy(k);
    if (key == "PROVIDER") {
      for (auto& [provider, driver] : drivers)
        if (SameText(provider, v)) {
          std::string braced = "DRIVER={" + driver + "}";
          out = out.empty() ? braced : braced + ';' + out;
        }
    } else if (key == "DATA SOURCE") {
      add("SERVER", v);
    } else if (key == "INITIAL CATALOG") {
      add("DATABASE", v);
    } else if (key == "USER ID") {
      add("UID", v);
    } else if (key == "PASSWORD") {
      add("PWD", v);
    } else if (!v.empty() || !k.empty()) {
      add(k, v);
    }
  }
  return out;
}

namespace {

// The position of the "$" that closes a dollar-quote tag opened at at ("$$"
// or "$name$", the name not starting with a digit), or npos.
size_t DollarTagEnd(const std::string& s, size_t at) {
  size_t j = at + 1;
  if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) return std::string::npos;
  while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_')) ++j;
  return j < s.size() && s[j] == '$' ? j : std::string::npos;
}

}  // namespace

TScannedStatement ScanNamedParams(const std::string& statement) {
  TScannedStatement out;
  const std::string& s = statement;
  size_t i = 0;
  auto isNameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  while (i < s.size()) {
    char c = s[i];
    if (c == '\'' || c == '"') {
      size_t j = i + 1;
      while (j < s.size()) {
        if (s[j] == c) {
          if (j + 1 < s.size() && s[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      size_t end = std::min(j + 1, s.size());
      out.Sql.append(s, i, end - i);
      i = end;
    } else if (c == '$' && DollarTagEnd(s, i) != std::string::npos) {
      // A dollar-quoted body (PostgreSQL) runs to the same tag again.
      const size_t tagEnd = DollarTagEnd(s, i);
      const std::string tag = s.substr(i, tagEnd - i + 1);
      size_t close = s.find(tag, tagEnd + 1);
      size_t end = close == std::string::npos ? s.size() : close + tag.size();
      // No parameters inside, but the doubled-colon escape still holds: a
      // code block's casts are written "::::" like any other.
      for (size_t k = i; k < end;) {
        if (s.compare(k, 4, "::::") == 0 && k + 4 <= end) {
          out.Sql += "::";
          k += 4;
        } else {
          out.Sql += s[k++];
        }
      }
      i = end;
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      size_t end = s.find_first_of("\r\n", i);
      if (end == std::string::npos) end = s.size();
      out.Sql.append(s, i, end - i);
      i = end;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      size_t end = s.find("*/", i + 2);
      end = end == std::string::npos ? s.size() : end + 2;
      out.Sql.append(s, i, end - i);
      i = end;
    } else if (s.compare(i, 4, "::::") == 0) {
      // Doubled colons escape the cast for writers that double every colon.
      out.Sql += "::";
      i += 4;
    } else if (c == ':' && i + 1 < s.size() && s[i + 1] == ':') {
      out.Sql += "::";
      i += 2;
    } else if (c == ':' && i + 1 < s.size() && isNameChar(s[i + 1])) {
      size_t j = i + 1;
      while (j < s.size() && isNameChar(s[j])) ++j;
      out.Names.push_back(s.substr(i + 1, j - i - 1));
      out.Sql += '?';
      i = j;
    } else {
      out.Sql += c;
      ++i;
    }
  }
  return out;
}

TFieldType TypeFromParamComment(const std::string& statement, const std::string& name) {
  size_t at = statement.find("--param " + name);
  if (at == std::string::npos) return TFieldType::ftUnknown;
  size_t from = at + 8 + name.size() + 1;  // one character after the name is skipped
  size_t end = statement.find('\r', from);
  if (end == std::string::npos) end = statement.find('\n', from);
  if (end == std::string::npos || from > end) return TFieldType::ftUnknown;
  try {
    return static_cast<TFieldType>(std::stoi(TrimCopy(statement.substr(from, end - from))));
  } catch (const std::exception&) {
    return TFieldType::ftUnknown;
  }
}

TParam& TOdbcQuery::ParamByName(const std::string& name) {
  for (auto& p : params_)
    if (SameText(p.Name, name)) return p;
  throw Exception("Parameter '" + name + "' not found");
}

namespace {

struct OdbcConnection {
  SQLHDBC dbc = SQL_NULL_HDBC;
  std::mutex lock;
  std::string kept;  // the ODBC string, for the one retry; never logged
  bool connected = false;
  bool lost = false;  // the server or the network ended the session
  TSQLNativeErrors errors;
  ~OdbcConnection() {
    if (dbc == SQL_NULL_HDBC) return;
    if (connected) SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  }
};

// Dates travel as ODBC timestamp texts "YYYY-MM-DD hh:mm:ss.fff".
std::string TimestampText(double date) {
  int y, mo, d, h, mi, sec, ms;
  DecodeDate(TDateTime(date), y, mo, d);
  DecodeTime(TDateTime(date), h, mi, sec, ms);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, mo, d, h, mi, sec, ms);
  return buf;
}

// A date or timestamp text as a date; a text that is neither stays text.
Variant DateFromText(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  double frac = 0;
  int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &sec);
  if (n != 3 && n != 6) return Variant(text);
  if (size_t dot = text.find('.', 10); n == 6 && dot != std::string::npos) frac = std::atof(text.c_str() + dot);
  TDateTime date, time;
  if (!TryEncodeDate(y, mo, d, date) || !TryEncodeTime(h, mi, sec, static_cast<int>(frac * 1000 + 0.5), time))
    return Variant(text);
  return Variant::FromDate(date.Value() + time.Value());
}

bool Ok(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

// SQLSTATE class 08 (connection exception) and the server's own session ends.
bool IsLostConnectionState(const std::string& state) {
  return state.starts_with("08") || state == "57P01" || state == "57P02" || state == "57P03";
}

// The diagnostic records of handle as one message; their native numbers go
// to errors (a unique-key violation as kSQLDuplicateKeyError), and lost is
// set when a record says the connection is gone.
std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle, TSQLNativeErrors* errors, bool* lost = nullptr) {
  std::string message;
  for (SQLSMALLINT rec = 1;; ++rec) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[1024] = {};
    SQLSMALLINT len = 0;
    if (!Ok(SQLGetDiagRec(type, handle, rec, state, &native, text, sizeof text, &len))) break;
    std::string sqlState(reinterpret_cast<char*>(state));
    if (sqlState == "23505") native = kSQLDuplicateKeyError;
    if (lost && IsLostConnectionState(sqlState)) *lost = true;
    if (errors) errors->push_back(native);
    if (!message.empty()) message += '\n';
    message += reinterpret_cast<char*>(text);
  }
  return message.empty() ? std::string("ODBC call failed") : message;
}

class OdbcSQLInterface final : public ISQLCallbacks {
 public:
  OdbcSQLInterface(TOdbcProviderDrivers drivers, TSQLTrace trace)
      : drivers_(std::move(drivers)), trace_(std::move(trace)) {
    if (!Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_))) throw Exception("ODBC environment not available");
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  }
  ~OdbcSQLInterface() override {
    conns_.clear();
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }

  int OpenConnection(const std::string& connectionString) override {
    auto c = std::make_shared<OdbcConnection>();
    c->kept = MapConnectionString(connectionString, drivers_);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &c->dbc);
    Connect(*c);
    std::lock_guard g(listLock_);
    conns_.push_back(c);
    return static_cast<int>(conns_.size()) - 1;
  }

  void SQLConfConnection(int index, TSQLConnConfigData kind) override {
    Trace("Start SQLConfConnection(" + std::to_string(index) + ", " +
          (kind == TSQLConnConfigData::cdFreeParams ? "cdFreeParams" : "cdDisconnect") + ")");
    auto c = Conn(index);
    if (kind == TSQLConnConfigData::cdFreeParams) {
      std::lock_guard l(c->lock);
      std::lock_guard g(listLock_);
      conns_[index].reset();
      if (conns_.size() == 1) conns_.clear();
    } else {
      std::lock_guard l(c->lock);
      if (c->connected) {
        SQLRETURN r = SQLDisconnect(c->dbc);
        if (!Ok(r) && c->lost) {
          c->connected = false;  // nothing left to close; the next run connects anew
        } else if (!Ok(r))
          WriteToLog(0, "Close connect error:" + Diagnostics(SQL_HANDLE_DBC, c->dbc, nullptr));
        else
          c->connected = false;
      }
      Trace("Connection " + std::to_string(index) + " closed");
    }
    Trace("Finish SQLConfConnection(" + std::to_string(index) + ")");
  }

  std::unique_ptr<TDataSet> GetTable(int index, const std::string& name) override {
    auto c = Conn(index);
    if (name.empty()) return nullptr;
    std::lock_guard l(c->lock);
    auto q = std::make_unique<TOdbcQuery>(index);
    q->SetName(name);
    q->ScanParams = false;
    q->CommandTimeout = 1800;
    q->ServerCursor = true;
    q->SQL() = "SELECT * FROM " + QuoteTableName(*c, name);
    Activate(*c, *q, 0);
    return q;
  }

  void SQLExecuteQuery(std::unique_ptr<TDataSet>& query, int index, const TSQLParams* params,
                       const std::vector<int>& options, int flags, const std::string& statement) override {
    size_t nParams = params ? params->Names.size() : 0;
    Trace("Start SQLExecuteQuery(" + std::to_string(index) + ", \"" + statement + "\", " +
          std::to_string(options.size()) + " props, " + std::to_string(nParams) + " params)");
    auto c = Conn(index);
    std::lock_guard l(c->lock);
    ScopeExit exitTrace([&] { Trace("Exit SQLExecuteQuery(ConfigParams=0)"); });
    TOdbcQuery* q = nullptr;
    if (query) {
      q = dynamic_cast<TOdbcQuery*>(query.get());
      if (!q) AssertFailed("tADOSQLInterface.SQLExecuteQuery: Illegal dataset type in parameter", __FILE__, __LINE__);
      Trace("External query from param 2 (ConfigParams=0)");
    } else {
      // A result set (flags 0) makes its own query; only a bare efExec needs one given.
      if ((flags & efExec) && !(flags & (efFree | efPrepare)))
        AssertFailed(
            "ADOSQLExecuteQuery: efExec must be called with efFree (or efPrepare) flag or with existing ADOQuery "
            "instance",
            __FILE__, __LINE__);
      auto made = std::make_unique<TOdbcQuery>(index);
      q = made.get();
      query = std::move(made);
      q->ScanParams = !(flags & efNoParamScan);
      q->SQL() = statement;
    }
    struct FreeOnExit {
      std::unique_ptr<TDataSet>& query;
      bool free;
      ~FreeOnExit() {
        if (free) query.reset();
      }
    } freeOnExit{query, (flags & efFree) != 0};
    if (q->Active()) q->Close();
    if (!statement.empty()) q->SQL() = statement;
    // The statement's parameters, untyped until a value or a comment types them.
    std::vector<std::string> names = q->ScanParams ? ScanNamedParams(q->SQL()).Names : std::vector<std::string>{};
    for (auto& n : names) {
      bool known = false;
      for (auto& p : q->Params()) known = known || SameText(p.Name, n);
      if (!known) q->Params().push_back(TParam{n, TFieldType::ftUnknown, Variant::Null()});
    }
    if (!options.empty()) q->CommandTimeout = options[0];
    if (params && !(flags & efPrepare)) {
      for (size_t i = 0; i < params->Names.size(); ++i) {
        const std::string& name = params->Names[i];
        if (name.empty()) continue;
        Trace("To set param " + name + " ... (ConfigParams=0)");
        TParam& p = q->ParamByName(name);
        Variant value = i < params->Values.size() ? params->Values[i] : Variant::Null();
        TFieldType type = i < params->Types.size() ? params->Types[i] : TFieldType::ftUnknown;
        if (value.IsNull() && type != TFieldType::ftUnknown) p.DataType = type;
        if (type == TFieldType::ftVarBytes || type == TFieldType::ftBlob) {
          p.DataType = type;
        } else if (value.VarType() == varString && p.DataType != TFieldType::ftVarBytes &&
                   p.DataType != TFieldType::ftBlob && p.DataType != TFieldType::ftWideString) {
          p.DataType = TFieldType::ftString;
        }
        if (value.VarType() == varBoolean) value = Variant(value.AsBoolean() ? 1 : 0);
        const bool bytes = type == TFieldType::ftVarBytes || type == TFieldType::ftBlob;
        if (!bytes) Trace("Before set param " + name + " (ConfigParams=0)");
        p.Value = value;
        if (!bytes) Trace("Param " + name + " filled(ConfigParams=0)");
      }
    }
    Trace("Before internalActivateSQLQuery(ConfigParams=0)");
    Activate(*c, *q, flags);
    Trace("Query activated(ConfigParams=0)");
  }

  int BeginTrans(int index) override {
    auto c = Conn(index);
    std::lock_guard l(c->lock);
    Check(*c, SQL_HANDLE_DBC, c->dbc,
          SQLSetConnectAttr(c->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));
    return 1;
  }
  void CommitTrans(int index) override { EndTrans(index, SQL_COMMIT); }
  void RollbackTrans(int index) override { EndTrans(index, SQL_ROLLBACK); }

  int GetNativeErrors(int index, TDataSet* dataSet, TSQLNativeErrors& errors) override {
    if (auto* q = dynamic_cast<TOdbcQuery*>(dataSet)) index = q->Connection();
    auto c = Conn(index);
    std::lock_guard l(c->lock);
    errors = c->errors;
    return static_cast<int>(errors.size());
  }
  void ClearNativeErrors(int, TDataSet* dataSet) override {
    auto* q = dynamic_cast<TOdbcQuery*>(dataSet);
    if (!q) return;
    auto c = Conn(q->Connection());
    std::lock_guard l(c->lock);
    c->errors.clear();
  }
  int DebugLevelUp() override { return ++traceLevel_; }
  int DebugLevelDown() override {
    int v = traceLevel_.load();
    while (v > 0 && !traceLevel_.compare_exchange_weak(v, v - 1)) {
    }
    return std::max(0, traceLevel_.load());
  }

 private:
  void Trace(const std::string& line) {
    if (traceLevel_ < 1) return;
    if (trace_) return trace_(line);
    std::time_t now = std::time(nullptr);
    char hms[16];
    std::strftime(hms, sizeof hms, "%H:%M:%S", std::localtime(&now));
    WriteToLog(0, std::string("SQLDEBUG(") + hms + "):" + line);
  }

  std::shared_ptr<OdbcConnection> Conn(int index) {
    std::lock_guard g(listLock_);
    if (index < 0 || index >= static_cast<int>(conns_.size()) || !conns_[index]) throw Exception("invalid parameter");
    return conns_[index];
  }

  void Check(OdbcConnection& c, SQLSMALLINT type, SQLHANDLE h, SQLRETURN r) {
    if (Ok(r) || r == SQL_NO_DATA) return;
    bool lost = false;
    std::string message = Diagnostics(type, h, &c.errors, &lost);
    if (lost) {
      c.lost = true;
      throw ESQLConnectionLost(message);
    }
    throw Exception(message);
  }

  // Connects; a failure retries once from the kept string. The message never carries the string.
  void Connect(OdbcConnection& c) {
    for (int attempt = 0;; ++attempt) {
      SQLCHAR out[1024];
      SQLSMALLINT outLen = 0;
      std::string in = c.kept;
      SQLRETURN r =
          SQLDriverConnect(c.dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), static_cast<SQLSMALLINT>(in.size()),
                           out, sizeof out, &outLen, SQL_DRIVER_NOPROMPT);
      if (Ok(r)) {
        c.connected = true;
        return;
      }
      std::string message = Diagnostics(SQL_HANDLE_DBC, c.dbc, &c.errors);
      if (attempt == 1 || c.kept.empty()) throw Exception(message);
    }
  }

  std::string QuoteTableName(OdbcConnection& c, const std::string& name) {
    char q[8] = {};
    SQLSMALLINT len = 0;
    SQLGetInfo(c.dbc, SQL_IDENTIFIER_QUOTE_CHAR, q, sizeof q, &len);
    std::string quote = q[0] == ' ' ? std::string() : std::string(q);
    if (quote.empty()) return name;
    std::string out;
    size_t from = 0;
    for (;;) {
      size_t dot = name.find('.', from);
      std::string part = name.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
      std::string escaped;
      for (char ch : part) {
        escaped += ch;
        if (ch == quote[0]) escaped += ch;
      }
      out += quote + escaped + quote;
      if (dot == std::string::npos) break;
      out += '.';
      from = dot + 1;
    }
    return out;
  }

  void EndTrans(int index, SQLSMALLINT how) {
    auto c = Conn(index);
    std::lock_guard l(c->lock);
    Check(*c, SQL_HANDLE_DBC, c->dbc, SQLEndTran(SQL_HANDLE_DBC, c->dbc, how));
    Check(*c, SQL_HANDLE_DBC, c->dbc,
          SQLSetConnectAttr(c->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0));
  }

  static bool IsSecretName(const std::string& name) {
    std::string upper = UpperCopy(name);
    return upper.find("PASSWORD") != std::string::npos || upper.find("PWD") != std::string::npos;
  }
  static std::string ParamText(const TParam& p) { return p.Value.IsNull() ? std::string() : p.Value.AsString(); }

  void Activate(OdbcConnection& c, TOdbcQuery& q, int flags) {
    bool prepare = flags & efPrepare, exec = flags & efExec;
    if (exec && prepare) return;
    if (c.connected && c.lost) {
      SQLDisconnect(c.dbc);
      c.connected = false;
    }
    if (!c.connected) {
      c.lost = false;
      Trace("internalActivateSQLQuery: Before connect");
      Connect(c);
      Trace("internalActivateSQLQuery: Connected");
    }
    if (prepare && (flags & efTypesFromComments))
      for (auto& p : q.Params())
        if (p.DataType == TFieldType::ftUnknown) p.DataType = TypeFromParamComment(q.SQL(), p.Name);
    SQLHSTMT st = SQL_NULL_HSTMT;
    try {
      Check(c, SQL_HANDLE_DBC, c.dbc, SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &st));
      struct FreeStmt {
        SQLHSTMT h;
        ~FreeStmt() { SQLFreeHandle(SQL_HANDLE_STMT, h); }
      } freeStmt{st};
      SQLSetStmtAttr(st, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(q.CommandTimeout)),
                     0);
      // A driver without such cursors answers with another kind (01S02), which is fine.
      if (q.ServerCursor)
        SQLSetStmtAttr(st, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_KEYSET_DRIVEN), 0);
      TScannedStatement scanned = q.ScanParams ? ScanNamedParams(q.SQL()) : TScannedStatement{q.SQL(), {}};
      std::vector<std::string> buffers(scanned.Names.size());
      std::vector<SQLLEN> lengths(scanned.Names.size());
      std::vector<long long> ints(scanned.Names.size());
      std::vector<double> doubles(scanned.Names.size());
      for (size_t i = 0; i < scanned.Names.size(); ++i) {
        TParam& p = q.ParamByName(scanned.Names[i]);
        SQLSMALLINT cType = SQL_C_CHAR, sqlType = SQL_VARCHAR;
        SQLPOINTER data = nullptr;
        SQLULEN size = 1;
        switch (p.DataType) {
          case TFieldType::ftDateTime:
            sqlType = SQL_TYPE_TIMESTAMP;
            size = 26;
            break;
          case TFieldType::ftDate:
            sqlType = SQL_TYPE_DATE;
            size = 10;
            break;
          case TFieldType::ftBlob:
          case TFieldType::ftVarBytes:
          case TFieldType::ftBytes:
            cType = SQL_C_BINARY;
            sqlType = SQL_LONGVARBINARY;
            break;
          default:
            break;
        }
        auto vt = p.Value.VarType();
        if (p.Value.IsNull() || p.Value.IsEmpty()) {
          lengths[i] = SQL_NULL_DATA;
          data = buffers[i].data();
        } else if (cType == SQL_C_CHAR && (vt == varInteger || vt == varInt64 || vt == varSmallint || vt == varByte ||
                                           vt == varWord || vt == varLongWord || vt == varShortInt)) {
          ints[i] = p.Value.AsInt64();
          cType = SQL_C_SBIGINT;
          sqlType = SQL_BIGINT;
          data = &ints[i];
          lengths[i] = sizeof(long long);
        } else if (cType == SQL_C_CHAR && vt == varDate) {
          buffers[i] = TimestampText(p.Value.AsDate());
          sqlType = SQL_TYPE_TIMESTAMP;
          size = 23;
          data = buffers[i].data();
          lengths[i] = static_cast<SQLLEN>(buffers[i].size());
        } else if (cType == SQL_C_CHAR && vt == varDouble) {
          doubles[i] = p.Value.AsDouble();
          cType = SQL_C_DOUBLE;
          sqlType = SQL_DOUBLE;
          data = &doubles[i];
          lengths[i] = sizeof(double);
        } else {
          buffers[i] = p.Value.AsString();
          data = buffers[i].data();
          lengths[i] = static_cast<SQLLEN>(buffers[i].size());
          size = std::max<SQLULEN>(size, buffers[i].size());
        }
        Check(c, SQL_HANDLE_STMT, st,
              SQLBindParameter(st, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, cType, sqlType, size, 0, data,
                               std::max<SQLLEN>(lengths[i], 0), &lengths[i]));
      }
      Trace(exec ? "internalActivateSQLQuery: Before ExecSQL" : "internalActivateSQLQuery: Before set Active");
      Check(c, SQL_HANDLE_STMT, st,
            SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(scanned.Sql.data()),
                          static_cast<SQLINTEGER>(scanned.Sql.size())));
      if (!exec) Fetch(c, st, q, prepare ? 1 : -1);
      Trace(exec ? "internalActivateSQLQuery: After ExecSQL" : "internalActivateSQLQuery: After set Active");
    } catch (Exception& e) {
      std::string message = MaskSQLSecrets(e.Message() + "\n" + q.SQL());
      for (auto& p : q.Params())
        message += "\n" + p.Name + " = " + (IsSecretName(p.Name) ? std::string("******") : ParamText(p));
      WriteToLog(0, "ERROR: " + message);
      e.SetMessage(message);
      throw;
    }
  }

  void Fetch(OdbcConnection& c, SQLHSTMT st, TOdbcQuery& q, int limit) {
    SQLSMALLINT cols = 0;
    Check(c, SQL_HANDLE_STMT, st, SQLNumResultCols(st, &cols));
    q.FieldDefs().clear();
    std::vector<SQLSMALLINT> sqlTypes;
    for (SQLSMALLINT i = 1; i <= cols; ++i) {
      SQLCHAR name[256] = {};
      SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      Check(c, SQL_HANDLE_STMT, st,
            SQLDescribeCol(st, i, name, sizeof name, &nameLen, &type, &size, &digits, &nullable));
      TFieldType ft = TFieldType::ftString;
      switch (type) {
        case SQL_SMALLINT:
        case SQL_TINYINT:
        case SQL_INTEGER:
          ft = TFieldType::ftInteger;
          break;
        case SQL_BIGINT:
          ft = TFieldType::ftLargeint;
          break;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_NUMERIC:
        case SQL_DECIMAL:
          ft = TFieldType::ftFloat;
          break;
        case SQL_BIT:
          ft = TFieldType::ftBoolean;
          break;
        case SQL_TYPE_TIMESTAMP:
          ft = TFieldType::ftDateTime;
          break;
        case SQL_TYPE_DATE:
          ft = TFieldType::ftDate;
          break;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
          ft = TFieldType::ftBlob;
          break;
        default:
          break;
      }
      sqlTypes.push_back(type);
      int defSize = ft == TFieldType::ftString && size < 0x7fffffff ? static_cast<int>(size) : 0;
      q.FieldDefs().push_back(TFieldDef{reinterpret_cast<char*>(name), ft, defSize});
    }
    q.Open();
    for (int rows = 0; limit < 0 || rows < limit; ++rows) {
      SQLRETURN r = SQLFetch(st);
      if (r == SQL_NO_DATA) break;
      Check(c, SQL_HANDLE_STMT, st, r);
      Variant* values = q.AppendLoaded();
      for (SQLSMALLINT i = 0; i < cols; ++i) {
        TFieldType ft = q.FieldDefs()[i].DataType;
        SQLSMALLINT cType = ft == TFieldType::ftBlob ? SQL_C_BINARY : SQL_C_CHAR;
        std::string text;
        char buf[4096];
        SQLLEN ind = 0;
        bool isNull = false;
        for (;;) {
          SQLRETURN g = SQLGetData(st, static_cast<SQLUSMALLINT>(i + 1), cType, buf, sizeof buf, &ind);
          if (g == SQL_NO_DATA) break;
          Check(c, SQL_HANDLE_STMT, st, g);
          if (ind == SQL_NULL_DATA) {
            isNull = true;
            break;
          }
          size_t got = cType == SQL_C_CHAR                                              ? std::strlen(buf)
                       : (ind == SQL_NO_TOTAL || ind > static_cast<SQLLEN>(sizeof buf)) ? sizeof buf
                                                                                        : static_cast<size_t>(ind);
          text.append(buf, got);
          if (g == SQL_SUCCESS) break;
        }
        if (isNull) continue;
        switch (ft) {
          case TFieldType::ftInteger:
            values[i] = Variant(static_cast<int>(std::stol(text)));
            break;
          case TFieldType::ftLargeint:
            values[i] = Variant(std::stoll(text));
            break;
          case TFieldType::ftFloat:
            values[i] = Variant(std::stod(text));
            break;
          case TFieldType::ftBoolean:
            values[i] = Variant(text == "1" || text == "t" || text == "true");
            break;
          case TFieldType::ftDate:
          case TFieldType::ftDateTime:
            values[i] = DateFromText(text);
            break;
          default:
            values[i] = Variant(std::move(text));
            break;
        }
      }
    }
    q.First();
  }

  TOdbcProviderDrivers drivers_;
  TSQLTrace trace_;
  SQLHENV env_ = SQL_NULL_HENV;
  std::mutex listLock_;
  std::vector<std::shared_ptr<OdbcConnection>> conns_;
  std::atomic<int> traceLevel_{0};
};

std::mutex gCallbacksLock;
std::shared_ptr<ISQLCallbacks> gCallbacks;
// Set while gCallbacks is the one made here with gDrivers.
bool gCallbacksOwn = false;
TOdbcProviderDrivers gDrivers = DefaultOdbcProviderDrivers();
TSQLCallbacksDecorator gDecorator;

}  // namespace

std::shared_ptr<ISQLCallbacks> MakeOdbcSQLInterface(TOdbcProviderDrivers drivers, TSQLTrace trace) {
  return std::make_shared<OdbcSQLInterface>(std::move(drivers), std::move(trace));
}

TOdbcProviderDrivers DefaultOdbcProviderDrivers() {
  return {{"PostgreSQL", "PostgreSQL Unicode"}, {"SQLOLEDB", "FreeTDS"}, {"MSOLEDBSQL", "FreeTDS"}};
}

TOdbcProviderDrivers ReadOdbcProviderDrivers(const TCustomIniFile& ini) {
  TOdbcProviderDrivers drivers = DefaultOdbcProviderDrivers();
  TStringList providers;
  ini.ReadSection("ODBCDrivers", providers);
  for (int i = 0; i < providers.Count(); ++i) {
    const std::string provider = providers.Get(i);
    const std::string driver = TrimCopy(ini.ReadString("ODBCDrivers", provider, ""));
    // Providers compare without case: a setting replaces the default of any spelling.
    for (auto it = drivers.begin(); it != drivers.end();)
      it = SameText(it->first, provider) ? drivers.erase(it) : std::next(it);
    if (!driver.empty()) drivers[provider] = driver;
  }
  return drivers;
}

void SetOdbcProviderDrivers(TOdbcProviderDrivers drivers) {
  std::lock_guard g(gCallbacksLock);
  gDrivers = std::move(drivers);
  if (gCallbacksOwn) {
    gCallbacks.reset();
    gCallbacksOwn = false;
  }
}

void SetSQLCallbacksDecorator(TSQLCallbacksDecorator decorator) {
  std::lock_guard g(gCallbacksLock);
  gDecorator = std::move(decorator);
  if (gCallbacksOwn) {
    gCallbacks.reset();
    gCallbacksOwn = false;
  }
}

bool SQLCallbacksDecorated() {
  std::lock_guard g(gCallbacksLock);
  return static_cast<bool>(gDecorator);
}

ISQLCallbacks& SQLCallbacks() {
  std::lock_guard g(gCallbacksLock);
  if (!gCallbacks) {
    std::shared_ptr<ISQLCallbacks> odbc = MakeOdbcSQLInterface(gDrivers);
    gCallbacks = gDecorator ? gDecorator(std::move(odbc)) : std::move(odbc);
    gCallbacksOwn = true;
  }
  return *gCallbacks;
}

void SetSQLCallbacks(std::shared_ptr<ISQLCallbacks> callbacks) {
  std::lock_guard g(gCallbacksLock);
  gCallbacks = std::move(callbacks);
  gCallbacksOwn = false;
}

}  // namespace vq
