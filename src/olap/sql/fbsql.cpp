#include "olap/sql/fbsql.h"

#include <ibase.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "localdb/base/dataset.h"
#include "localdb/base/odbcsql.h"
#include "rtl/datetime.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

std::string StatusText(const ISC_STATUS* status) {
  std::string out;
  const ISC_STATUS* p = status;
  char buffer[1024];
  while (fb_interpret(buffer, sizeof buffer, &p) > 0) {
    if (!out.empty()) out += '\n';
    out += buffer;
  }
  return out.empty() ? std::string("Firebird call failed") : out;
}

// The gds codes of a status vector.
TSQLNativeErrors StatusCodes(const ISC_STATUS* status) {
  TSQLNativeErrors out;
  for (const ISC_STATUS* p = status; *p != isc_arg_end;) {
    ISC_STATUS kind = *p++;
    if (kind == isc_arg_gds) {
      if (*p) out.push_back(static_cast<int>(*p));
      ++p;
    } else if (kind == isc_arg_cstring) {
      p += 2;
    } else {
      ++p;
    }
  }
  return out;
}

bool IsLost(const TSQLNativeErrors& codes) {
  for (int c : codes)
    if (c == isc_network_error || c == isc_lost_db_connection || c == isc_shutdown || c == isc_att_shutdown)
      return true;
  return false;
}

struct FbConnection {
  std::mutex lock;
  std::string path, user, password;
  isc_db_handle db = 0;
  isc_tr_handle explicitTr = 0;
  TSQLNativeErrors errors;
  ~FbConnection() {
    ISC_STATUS_ARRAY st;
    if (explicitTr) isc_rollback_transaction(st, &explicitTr);
    if (db) isc_detach_database(st, &db);
  }
};

std::string Pair(const std::string& cs, const char* key) {
  std::string upper = UpperCase(cs), k = UpperCase(key);
  size_t from = 0;
  while (from < cs.size()) {
    size_t semi = cs.find(';', from);
    std::string part = cs.substr(from, semi == std::string::npos ? std::string::npos : semi - from);
    size_t eq = part.find('=');
    if (eq != std::string::npos && SameText(Trim(part.substr(0, eq)), key)) return Trim(part.substr(eq + 1));
    if (semi == std::string::npos) break;
    from = semi + 1;
  }
  return {};
}

// One XSQLDA with its buffers.
struct Sqlda {
  std::vector<char> raw;
  std::vector<std::vector<char>> data;
  std::vector<short> nulls;
  explicit Sqlda(int n) : raw(XSQLDA_LENGTH(std::max(n, 1))) {
    Get()->version = SQLDA_VERSION1;
    Get()->sqln = static_cast<short>(std::max(n, 1));
  }
  XSQLDA* Get() { return reinterpret_cast<XSQLDA*>(raw.data()); }
  void Allocate() {
    XSQLDA* d = Get();
    data.resize(d->sqld);
    nulls.resize(d->sqld);
    for (int i = 0; i < d->sqld; ++i) {
      XSQLVAR& v = d->sqlvar[i];
      int type = v.sqltype & ~1;
      size_t size = type == SQL_VARYING ? v.sqllen + 2 : v.sqllen;
      data[i].assign(std::max<size_t>(size, 8), 0);
      v.sqldata = data[i].data();
      v.sqlind = &nulls[i];
    }
  }
};

class FirebirdSQLInterface final : public ISQLCallbacks {
 public:
  int OpenConnection(const std::string& connectionString) override {
    auto c = std::make_shared<FbConnection>();
    c->path = Pair(connectionString, "Data Source");
    c->user = Pair(connectionString, "User ID");
    c->password = Pair(connectionString, "Password");
    Attach(*c);
    std::lock_guard g(listLock_);
    conns_.push_back(c);
    return static_cast<int>(conns_.size()) - 1;
  }

  void SQLConfConnection(int index, TSQLConnConfigData kind) override {
    auto c = Conn(index);
    std::lock_guard l(c->lock);
    ISC_STATUS_ARRAY st;
    if (c->explicitTr) isc_rollback_transaction(st, &c->explicitTr);
    if (c->db) isc_detach_database(st, &c->db);
    c->db = 0;
    if (kind == TSQLConnConfigData::cdFreeParams) {
      std::lock_guard g(listLock_);
      conns_[index].reset();
    }
  }

  std::unique_ptr<TDataSet> GetTable(int index, const std::string& name) override {
    auto c = Conn(index);
    if (name.empty()) return nullptr;
    std::unique_ptr<TDataSet> q = std::make_unique<TDataSet>(name);
    SQLExecuteQuery(q, index, nullptr, {}, 0, "SELECT * FROM " + name);
    return q;
  }

  void SQLExecuteQuery(std::unique_ptr<TDataSet>& query, int index, const TSQLParams* params, const std::vector<int>&,
                       int flags, const std::string& statement) override {
    auto c = Conn(index);
    std::lock_guard l(c->lock);
    if (!c->db) Attach(*c);
    TScannedStatement scanned = (flags & efNoParamScan) ? TScannedStatement{statement, {}} : ScanNamedParams(statement);
    ISC_STATUS_ARRAY st;
    isc_tr_handle tr = c->explicitTr;
    bool own = tr == 0;
    if (own) Check(*c, st, isc_start_transaction(st, &tr, 1, &c->db, 0, nullptr), statement);
    isc_stmt_handle stmt = 0;
    {
      ScopeFail cleanup([&] {
        ISC_STATUS_ARRAY ignored;
        if (stmt) isc_dsql_free_statement(ignored, &stmt, DSQL_drop);
        if (own && tr) isc_rollback_transaction(ignored, &tr);
        if (flags & efFree) query.reset();
      });
      Check(*c, st, isc_dsql_allocate_statement(st, &c->db, &stmt), statement);
      Sqlda out(20);
      Check(*c, st, isc_dsql_prepare(st, &tr, &stmt, 0, scanned.Sql.c_str(), 3, out.Get()), statement);
      if (out.Get()->sqld > out.Get()->sqln) {
        Sqlda wider(out.Get()->sqld);
        Check(*c, st, isc_dsql_describe(st, &stmt, 1, wider.Get()), statement);
        out = std::move(wider);
      }
      out.Allocate();
      Sqlda in(static_cast<int>(scanned.Names.size()));
      std::vector<std::string> texts(scanned.Names.size());
      if (!scanned.Names.empty()) {
        Check(*c, st, isc_dsql_describe_bind(st, &stmt, 1, in.Get()), statement);
        in.nulls.resize(scanned.Names.size());
        for (size_t i = 0; i < scanned.Names.size() && static_cast<int>(i) < in.Get()->sqld; ++i) {
          XSQLVAR& v = in.Get()->sqlvar[i];
          Variant value = ParamValue(params, scanned.Names[i]);
          in.nulls[i] = value.IsNull() || value.IsEmpty() ? -1 : 0;
          texts[i] = in.nulls[i] ? std::string() : TextOf(value);
          v.sqltype = SQL_TEXT + 1;
          v.sqlsubtype = 0;
          v.sqlscale = 0;
          v.sqllen = static_cast<short>(texts[i].size());
          v.sqldata = texts[i].data();
          v.sqlind = &in.nulls[i];
        }
      }
      Check(*c, st, isc_dsql_execute(st, &tr, &stmt, 1, scanned.Names.empty() ? nullptr : in.Get()), statement);
      if (out.Get()->sqld > 0 && !(flags & efExec)) {
        if (!query) query = std::make_unique<TDataSet>();
        Fetch(*c, stmt, out, *query, (flags & efPrepare) ? 1 : -1, statement);
      }
      isc_dsql_free_statement(st, &stmt, DSQL_drop);
      stmt = 0;
      if (own) Check(*c, st, isc_commit_transaction(st, &tr), statement);
    }
    if (flags & efFree) query.reset();
  }

  int BeginTrans(int index) override {
    auto c = Conn(index);
    std::lock_guard l(c->lock);
    if (!c->db) Attach(*c);
    ISC_STATUS_ARRAY st;
    if (!c->explicitTr) Check(*c, st, isc_start_transaction(st, &c->explicitTr, 1, &c->db, 0, nullptr), "");
    return 1;
  }
  void CommitTrans(int index) override { EndTrans(index, true); }
  void RollbackTrans(int index) override { EndTrans(index, false); }
  int GetNativeErrors(int index, TDataSet*, TSQLNativeErrors& errors) override {
    auto c = Conn(index);
    std::lock_guard l(c->lock);
    errors = c->errors;
    return static_cast<int>(errors.size());
  }
  void ClearNativeErrors(int index, TDataSet*) override {
    auto c = Conn(index);
    std::lock_guard l(c->lock);
    c->errors.clear();
  }
  int DebugLevelUp() override { return 1; }
  int DebugLevelDown() override { return 0; }

 private:
  std::shared_ptr<FbConnection> Conn(int index) {
    std::lock_guard g(listLock_);
    if (index < 0 || index >= static_cast<int>(conns_.size()) || !conns_[index]) throw Exception("invalid parameter");
    return conns_[index];
  }

  void Attach(FbConnection& c) {
    std::vector<char> dpb{isc_dpb_version1};
    auto add = [&](char tag, const std::string& value) {
      dpb.push_back(tag);
      dpb.push_back(static_cast<char>(value.size()));
      dpb.insert(dpb.end(), value.begin(), value.end());
    };
    add(isc_dpb_user_name, c.user.empty() ? std::string("SYSDBA") : c.user);
    if (!c.password.empty()) add(isc_dpb_password, c.password);
    add(isc_dpb_lc_ctype, "UTF8");
    ISC_STATUS_ARRAY st;
    c.db = 0;
    if (isc_attach_database(st, 0, c.path.c_str(), &c.db, static_cast<short>(dpb.size()), dpb.data())) {
      c.errors = StatusCodes(st);
      c.db = 0;
      throw Exception(StatusText(st));
    }
  }

  void Check(FbConnection& c, ISC_STATUS* st, ISC_STATUS result, const std::string& statement) {
    if (!result) return;
    c.errors = StatusCodes(st);
    std::string message = StatusText(st) + (statement.empty() ? "" : "\n" + MaskSQLSecrets(statement));
    if (IsLost(c.errors)) {
      ISC_STATUS_ARRAY ignored;
      if (c.db) isc_detach_database(ignored, &c.db);
      c.db = 0;
      throw ESQLConnectionLost(message);
    }
    throw Exception(message);
  }

  static Variant ParamValue(const TSQLParams* params, const std::string& name) {
    if (!params) return Variant::Null();
    for (size_t i = 0; i < params->Names.size(); ++i)
      if (SameText(params->Names[i], name)) return i < params->Values.size() ? params->Values[i] : Variant::Null();
    return Variant::Null();
  }

  static std::string TextOf(const Variant& v) {
    if (v.VarType() == Variant::FromDate(0).VarType())
      return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", TDateTime(v.AsDate()));
    if (v.VarType() == Variant(true).VarType()) return v.AsBoolean() ? "1" : "0";
    return v.AsString();
  }

  void Fetch(FbConnection& c, isc_stmt_handle& stmt, Sqlda& out, TDataSet& q, int limit, const std::string& statement) {
    XSQLDA* d = out.Get();
    if (q.Active()) q.Close();
    q.FieldDefs().clear();
    for (int i = 0; i < d->sqld; ++i) {
      XSQLVAR& v = d->sqlvar[i];
      TFieldType ft = TFieldType::ftString;
      int size = 0;
      switch (v.sqltype & ~1) {
        case SQL_TEXT:
        case SQL_VARYING:
          size = v.sqlsubtype == 4 ? v.sqllen / 4 : v.sqllen;  // UTF8 counts four bytes a character
          break;
        case SQL_SHORT:
        case SQL_LONG:
          ft = v.sqlscale ? TFieldType::ftFloat : TFieldType::ftInteger;
          break;
        case SQL_INT64:
          ft = v.sqlscale ? TFieldType::ftFloat : TFieldType::ftLargeint;
          break;
        case SQL_FLOAT:
        case SQL_DOUBLE:
          ft = TFieldType::ftFloat;
          break;
        case SQL_TIMESTAMP:
          ft = TFieldType::ftDateTime;
          break;
        case SQL_TYPE_DATE:
          ft = TFieldType::ftDate;
          break;
        case SQL_TYPE_TIME:
          ft = TFieldType::ftTime;
          break;
        case SQL_BOOLEAN:
          ft = TFieldType::ftBoolean;
          break;
        case SQL_BLOB:
          ft = TFieldType::ftBlob;
          break;
        default:
          break;
      }
      std::string name(v.aliasname, static_cast<size_t>(v.aliasname_length));
      q.FieldDefs().push_back(TFieldDef{name, ft, size});
    }
    q.Open();
    ISC_STATUS_ARRAY st;
    for (int rows = 0; limit < 0 || rows < limit; ++rows) {
      ISC_STATUS r = isc_dsql_fetch(st, &stmt, 1, d);
      if (r == 100) break;
      Check(c, st, r, statement);
      Variant* values = q.AppendLoaded();
      for (int i = 0; i < d->sqld; ++i) values[i] = ValueOf(c, d->sqlvar[i], statement);
    }
    q.First();
  }

  Variant ValueOf(FbConnection& c, XSQLVAR& v, const std::string& statement) {
    if ((v.sqltype & 1) && *v.sqlind < 0) return Variant::Null();
    auto scaled = [&](long long n) {
      if (!v.sqlscale) return Variant(n);
      double value = static_cast<double>(n);
      for (int s = v.sqlscale; s < 0; ++s) value /= 10;
      return Variant(value);
    };
    switch (v.sqltype & ~1) {
      case SQL_TEXT:
        return Variant(std::string(v.sqldata, static_cast<size_t>(v.sqllen)));
      case SQL_VARYING: {
        short length;
        std::memcpy(&length, v.sqldata, 2);
        return Variant(std::string(v.sqldata + 2, static_cast<size_t>(length)));
      }
      case SQL_SHORT: {
        short n;
        std::memcpy(&n, v.sqldata, 2);
        return v.sqlscale ? scaled(n) : Variant(static_cast<int>(n));
      }
      case SQL_LONG: {
        int n;
        std::memcpy(&n, v.sqldata, 4);
        return v.sqlscale ? scaled(n) : Variant(n);
      }
      case SQL_INT64: {
        long long n;
        std::memcpy(&n, v.sqldata, 8);
        return scaled(n);
      }
      case SQL_FLOAT: {
        float f;
        std::memcpy(&f, v.sqldata, 4);
        return Variant(static_cast<double>(f));
      }
      case SQL_DOUBLE: {
        double f;
        std::memcpy(&f, v.sqldata, 8);
        return Variant(f);
      }
      case SQL_BOOLEAN:
        return Variant(*v.sqldata != 0);
      case SQL_TIMESTAMP:
      case SQL_TYPE_DATE:
      case SQL_TYPE_TIME: {
        tm t{};
        unsigned fraction = 0;
        if ((v.sqltype & ~1) == SQL_TIMESTAMP) {
          isc_decode_timestamp(reinterpret_cast<ISC_TIMESTAMP*>(v.sqldata), &t);
          fraction = reinterpret_cast<ISC_TIMESTAMP*>(v.sqldata)->timestamp_time % 10000;
        } else if ((v.sqltype & ~1) == SQL_TYPE_DATE) {
          isc_decode_sql_date(reinterpret_cast<ISC_DATE*>(v.sqldata), &t);
        } else {
          isc_decode_sql_time(reinterpret_cast<ISC_TIME*>(v.sqldata), &t);
          t.tm_year = -1, t.tm_mon = 11, t.tm_mday = 30;
        }
        double days = EncodeDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                                     static_cast<int>(fraction / 10))
                          .Value();
        return Variant::FromDate(days);
      }
      case SQL_BLOB:
        return Variant(ReadBlob(c, reinterpret_cast<ISC_QUAD*>(v.sqldata), statement));
      default:
        return Variant::Null();
    }
  }

  std::string ReadBlob(FbConnection& c, ISC_QUAD* id, const std::string& statement) {
    ISC_STATUS_ARRAY st;
    isc_tr_handle tr = c.explicitTr;
    bool own = !tr;
    if (own) Check(c, st, isc_start_transaction(st, &tr, 1, &c.db, 0, nullptr), statement);
    isc_blob_handle blob = 0;
    std::string out;
    if (!isc_open_blob2(st, &c.db, &tr, &blob, id, 0, nullptr)) {
      char buffer[4096];
      unsigned short got = 0;
      for (;;) {
        ISC_STATUS r = isc_get_segment(st, &blob, &got, sizeof buffer, buffer);
        if (r && r != isc_segment) break;
        out.append(buffer, got);
      }
      isc_close_blob(st, &blob);
    }
    if (own) isc_commit_transaction(st, &tr);
    return out;
  }

  void EndTrans(int index, bool commit) {
    auto c = Conn(index);
    std::lock_guard l(c->lock);
    if (!c->explicitTr) return;
    ISC_STATUS_ARRAY st;
    Check(*c, st, commit ? isc_commit_transaction(st, &c->explicitTr) : isc_rollback_transaction(st, &c->explicitTr),
          "");
  }

  std::mutex listLock_;
  std::vector<std::shared_ptr<FbConnection>> conns_;
};

// Connection indexes of its own over the two back ends.
class RoutingSQLInterface final : public ISQLCallbacks {
 public:
  RoutingSQLInterface(std::shared_ptr<ISQLCallbacks> other, std::shared_ptr<ISQLCallbacks> firebird)
      : backs_{std::move(other), std::move(firebird)} {}
  int OpenConnection(const std::string& cs) override {
    int back = SameText(Pair(cs, "Provider"), "Firebird") ? 1 : 0;
    int inner = backs_[back]->OpenConnection(cs);
    std::lock_guard g(lock_);
    routes_.push_back({back, inner});
    return static_cast<int>(routes_.size()) - 1;
  }
  void SQLConfConnection(int index, TSQLConnConfigData kind) override {
    auto [b, i] = Route(index);
    b->SQLConfConnection(i, kind);
  }
  std::unique_ptr<TDataSet> GetTable(int index, const std::string& name) override {
    auto [b, i] = Route(index);
    return b->GetTable(i, name);
  }
  void SQLExecuteQuery(std::unique_ptr<TDataSet>& query, int index, const TSQLParams* params,
                       const std::vector<int>& options, int flags, const std::string& statement) override {
    auto [b, i] = Route(index);
    b->SQLExecuteQuery(query, i, params, options, flags, statement);
  }
  int BeginTrans(int index) override {
    auto [b, i] = Route(index);
    return b->BeginTrans(i);
  }
  void CommitTrans(int index) override {
    auto [b, i] = Route(index);
    b->CommitTrans(i);
  }
  void RollbackTrans(int index) override {
    auto [b, i] = Route(index);
    b->RollbackTrans(i);
  }
  int GetNativeErrors(int index, TDataSet* dataSet, TSQLNativeErrors& errors) override {
    auto [b, i] = Route(index);
    return b->GetNativeErrors(i, dataSet, errors);
  }
  void ClearNativeErrors(int index, TDataSet* dataSet) override {
    auto [b, i] = Route(index);
    b->ClearNativeErrors(i, dataSet);
  }
  int DebugLevelUp() override {
    backs_[1]->DebugLevelUp();
    return backs_[0]->DebugLevelUp();
  }
  int DebugLevelDown() override {
    backs_[1]->DebugLevelDown();
    return backs_[0]->DebugLevelDown();
  }

 private:
  std::pair<ISQLCallbacks*, int> Route(int index) {
    std::lock_guard g(lock_);
    if (index < 0 || index >= static_cast<int>(routes_.size())) throw Exception("invalid parameter");
    return {backs_[routes_[index].first].get(), routes_[index].second};
  }
  std::shared_ptr<ISQLCallbacks> backs_[2];
  std::mutex lock_;
  std::vector<std::pair<int, int>> routes_;
};

}  // namespace

std::shared_ptr<ISQLCallbacks> MakeFirebirdSQLInterface() { return std::make_shared<FirebirdSQLInterface>(); }

std::shared_ptr<ISQLCallbacks> MakeRoutingSQLInterface(std::shared_ptr<ISQLCallbacks> other,
                                                       std::shared_ptr<ISQLCallbacks> firebird) {
  return std::make_shared<RoutingSQLInterface>(std::move(other), std::move(firebird));
}

void CreateFirebirdDatabase(const std::string& path) {
  if (path.find('\'') != std::string::npos) throw Exception("A database path may not hold a quote");
  ISC_STATUS_ARRAY st;
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  std::string sql = "CREATE DATABASE '" + path + "' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8";
  if (isc_dsql_execute_immediate(st, &db, &tr, 0, sql.c_str(), 3, nullptr)) throw Exception(StatusText(st));
  isc_detach_database(st, &db);
}

}  // namespace vq
