#include "localdb/refsql/sqlrwqueries.h"

#include <memory>

#include "localdb/refsql/propconv.h"
#include "rtl/format.h"
#include "rtl/object.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

using Lines = std::vector<std::string>;

const char* const kKinds[4] = {"SELECT", "INSERT", "UPDATE", "DELETE"};
const char* const kReserved[2] = {"SIFR", "RECSTAMP"};
constexpr const char* kNotDeleted = "IFNULL([DBSTATUS], 0) <> -1";

Lines SplitLines(std::string_view text) {
  Lines out;
  if (text.empty()) return out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      out.emplace_back(text.substr(start));
      break;
    }
    out.emplace_back(text.substr(start, end - start));
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
    if (start == text.size()) break;
  }
  return out;
}

std::string JoinLines(const Lines& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "\r\n";
    out += lines[i];
  }
  return out;
}

// Every occurrence of the placeholder, compared without case.
Lines ReplaceAll(const Lines& statement, std::string_view placeholder, const std::string& with) {
  std::string text = JoinLines(statement);
  const std::string upperText = UpperCase(text);
  const std::string upperPh = UpperCase(placeholder);
  std::string out;
  size_t pos = 0;
  for (;;) {
    size_t hit = upperText.find(upperPh, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out += with;
    pos = hit + upperPh.size();
  }
  out.append(text, pos, std::string::npos);
  return SplitLines(out);
}

void ToStrings(const Lines& lines, TStrings& out) {
  out.Clear();
  for (const auto& l : lines) out.Add(l);
}

std::string JoinLines(const Lines& parts, const char* sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

const Lines& ByKind(const TSQLStatementMap& m, int kind) {
  switch (kind) {
    case 0:
      return m.Select;
    case 1:
      return m.Insert;
    case 2:
      return m.Update;
    default:
      return m.Delete;
  }
}

// Column-name part: "*" or an " AS " expression alone stays as written (our
// own texts only); every other entry must be a plain name and is quoted.
Lines ColumnNamePart(const std::vector<std::string>& columns) {
  if (columns.size() == 1 && (columns[0] == "*" || UpperCase(columns[0]).find(" AS ") != std::string::npos))
    return {columns[0]};
  Lines out;
  for (const auto& c : columns) {
    if (!IsPlainSQLName(c) && c != "*") throw ESQLRWException(Format("TdbSQLRWQueries: column name %s refused", {c}));
    out.push_back(QuoteSQLName(c));
  }
  return out;
}

std::string ValueExpr(const TFieldDef& column, const TPropInfo* prop) {
  switch (column.DataType) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftLargeint:
      if (prop && prop->Kind == tkFloat && IsDateTimeProp(prop)) return "Round(:" + column.Name + " * 86400000)";
      return ":" + column.Name;
    case TFieldType::ftDate:
      return "TDateOnlyToTXT(:" + column.Name + ")";
    case TFieldType::ftTime:
      return "TTimeOnlyToTXT(:" + column.Name + ")";
    case TFieldType::ftDateTime:
      return "TDateTimeToTXT(:" + column.Name + ")";
    default:
      return ":" + column.Name;
  }
}

bool IsFilterName(std::string_view name) {
  return !name.empty() && name.find(' ') == std::string_view::npos && name.find('(') == std::string_view::npos;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return std::string(s.substr(b, e - b));
}

class TdbSQLRWQueries : public IdbSQLRWQueries {
 public:
  bool sameQueries(const TSQLStatementMap& a, const TSQLStatementMap& b) override {
    for (int k = 0; k < 4; ++k)
      if (ByKind(a, k) != ByKind(b, k)) return false;
    return true;
  }

  void dbSetComnQueries4Class(TClass cls, std::string_view select, std::string_view insert, std::string_view update,
                              std::string_view del) override {
    TSQLStatementMap m{SplitLines(select), SplitLines(insert), SplitLines(update), SplitLines(del)};
    std::lock_guard<std::mutex> g(lock_);
    auto& entry = classes_[cls->ClassName()];
    if (entry.hasCommon && !sameQueries(entry.common, m))
      throw ESQLRWException(
          Format("TdbSQLRWQueries.dbSetComnQueries4Class: dupe sqlQueries data (class: %s)", {cls->ClassName()}));
    if (!entry.hasCommon) ++generation_;
    entry.common = std::move(m);
    entry.hasCommon = true;
  }

  void dbSetReservedFields4Class(TClass cls, const std::vector<std::string>& names) override {
    std::lock_guard<std::mutex> g(lock_);
    auto& entry = classes_[cls->ClassName()];
    for (const auto& n : names) entry.reserved.push_back(n);
    ++generation_;
  }

  bool hasPreparedQueries(TClass cls) override {
    std::lock_guard<std::mutex> g(lock_);
    auto* e = Find(cls);
    return e && e->hasPrepared;
  }

  bool hasComnQueries(TClass cls) override {
    std::lock_guard<std::mutex> g(lock_);
    auto* e = Find(cls);
    return e && e->hasCommon;
  }

  void prepareQueries(TClass cls, const TSQLPropMap& properties, const TFieldDefs& columns) override {
    TFieldDefs kept;
    for (const auto& c : columns)
      if (properties.count(UpperCase(c.Name))) kept.push_back(c);
    std::lock_guard<std::mutex> g(lock_);
    ++generation_;
    auto& entry = classes_[cls->ClassName()];
    for (const char* reserved : kReserved) {
      for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (!SameText(it->Name, reserved)) continue;
        bool allowed = false;
        for (const auto& r : entry.reserved) allowed = allowed || SameText(r, reserved);
        if (!allowed)
          throw ESQLRWException(
              Format("Queries for item %s contains reserved field name %s", {cls->ClassName(), it->Name}));
        kept.erase(it);
        break;
      }
    }
    entry.columns = columns;
    entry.hasColumns = true;
    if (!entry.hasCommon) return;
    for (const auto& c : kept)
      if (!IsPlainSQLName(c.Name)) throw ESQLRWException(Format("TdbSQLRWQueries: column name %s refused", {c.Name}));
    Lines names, values, assigns;
    for (const auto& c : kept) {
      auto p = properties.find(UpperCase(c.Name));
      names.push_back(QuoteSQLName(c.Name));
      values.push_back(ValueExpr(c, p == properties.end() ? nullptr : p->second));
      assigns.push_back(names.back() + " = " + values.back());
    }
    TSQLStatementMap prepared;
    prepared.Select = ReplaceAll(entry.common.Select, "<FIELDSNAMES>", JoinLines(names, ", "));
    prepared.Update = ReplaceAll(entry.common.Update, "<UPDATEDATAS>", JoinLines(assigns, ", "));
    prepared.Insert = ReplaceAll(ReplaceAll(entry.common.Insert, "<FIELDSNAMES>", JoinLines(names, ", ")),
                                 "<FIELDSDATAS>", JoinLines(values, ", "));
    prepared.Delete = entry.common.Delete;
    entry.prepared = std::move(prepared);
    entry.hasPrepared = true;
  }

  void getComnUpdateQuery(TClass cls, TStrings& target) override {
    std::lock_guard<std::mutex> g(lock_);
    auto* e = Find(cls);
    if (!e || !e->hasCommon) return;
    for (const auto& l : e->common.Update) target.Add(l);
  }

  bool getComnQueries(TClass cls, TSQLStatementMap& target) override {
    std::lock_guard<std::mutex> g(lock_);
    auto* e = Find(cls);
    if (!e || !e->hasCommon) return false;
    target = e->common;
    return true;
  }

  void getUpdateInsertQueries(TClass cls, TStrings& update, TStrings& insert) override {
    std::lock_guard<std::mutex> g(lock_);
    auto* e = Find(cls);
    if (!e || !e->hasPrepared)
      throw ESQLRWException(Format("Unable to find queries for items of class %s", {cls->ClassName()}));
    for (const auto& l : e->prepared.Update) update.Add(l);
    for (const auto& l : e->prepared.Insert) insert.Add(l);
  }

  void getDeleteQuery(TClass cls, TStrings& out) override {
    std::lock_guard<std::mutex> g(lock_);
    auto* e = Find(cls);
    if (!e || !e->hasPrepared)
      throw ESQLRWException(Format("Unable to find delete queries for items of class %s", {cls->ClassName()}));
    ToStrings(e->prepared.Delete, out);
  }

  void getUpdateQueryText(TClass cls, const std::vector<std::string>* columns, TStrings& out) override {
    std::lock_guard<std::mutex> g(lock_);
    auto* e = Find(cls);
    const std::string missing =
        Format("TdbSQLRWQueries.getUpdateQueryText: unable to find queries for items of class %s", {cls->ClassName()});
    if (!columns) {
      if (!e || !e->hasPrepared) throw ESQLRWException(missing);
      ToStrings(e->prepared.Update, out);
      return;
    }
    Lines assigns;
    for (const auto& c : *columns) {
      if (!IsPlainSQLName(c)) throw ESQLRWException(Format("TdbSQLRWQueries: column name %s refused", {c}));
      assigns.push_back(QuoteSQLName(c) + " = :" + c);
    }
    if (!e || !e->hasCommon) throw ESQLRWException(missing);
    ToStrings(ReplaceAll(e->common.Update, "<UPDATEDATAS>", JoinLines(assigns, ",")), out);
  }

  void getSelectQueryText(TClass cls, const std::vector<std::string>* columns, TStrings& out, bool includeDeleted,
                          const TStrings* filter) override {
    std::lock_guard<std::mutex> g(lock_);
    auto* e = Find(cls);
    const std::string missing =
        Format("TdbSQLRWQueries.getSelectQueryText: unable to find queries for items of class %s", {cls->ClassName()});
    Lines statement;
    if (columns) {
      if (!e || !e->hasCommon) throw ESQLRWException(missing);
      statement = ReplaceAll(e->common.Select, "<FIELDSNAMES>", JoinLines(ColumnNamePart(*columns), ","));
    } else {
      if (!e || !e->hasPrepared) throw ESQLRWException(missing);
      statement = e->prepared.Select;
    }
    statement = ReplaceAll(statement, "<DBWHEREPART>", FilterPart(e, filter, includeDeleted));
    ToStrings(statement, out);
  }

  void Reset() {
    std::lock_guard<std::mutex> g(lock_);
    classes_.clear();
    ++generation_;
  }

  bool isPrepared(TClass cls) override {
    std::lock_guard<std::mutex> g(lock_);
    auto* e = Find(cls);
    return e && e->hasPrepared && e->hasColumns;
  }

  std::uint64_t generation() override { return generation_.load(std::memory_order_acquire); }

  bool tableColumns(TClass cls, TFieldDefs& columns) override {
    std::lock_guard<std::mutex> g(lock_);
    auto* e = Find(cls);
    if (!e || !e->hasColumns) return false;
    columns = e->columns;
    return true;
  }

 private:
  struct Entry {
    TSQLStatementMap common, prepared;
    bool hasCommon = false, hasPrepared = false, hasColumns = false;
    std::vector<std::string> reserved;
    TFieldDefs columns;
  };

  Entry* Find(TClass cls) {
    auto it = classes_.find(cls->ClassName());
    return it == classes_.end() ? nullptr : &it->second;
  }

  static std::string FilterPart(const Entry* e, const TStrings* filter, bool includeDeleted) {
    Lines conds;
    if (filter) {
      for (int i = 0; i < filter->Count(); ++i) {
        const std::string line = filter->Get(i);
        const size_t eq = line.find('=');
        const std::string name = eq == std::string::npos ? std::string() : line.substr(0, eq);
        if (eq != std::string::npos && IsFilterName(name)) {
          if (!IsPlainSQLName(name) || (e && e->hasColumns && !HasColumn(e->columns, name)))
            throw ESQLRWException(Format("TdbSQLRWQueries: unknown filter column %s", {name}));
          conds.push_back(QuoteSQLName(UpperCase(name)) + " = " + line.substr(eq + 1));
        } else if (!Trim(line).empty()) {
          conds.push_back(line);
        }
      }
    }
    if (!includeDeleted) conds.push_back(kNotDeleted);
    if (conds.empty()) conds.push_back("0 = 0");
    return JoinLines(conds, " AND ");
  }

  static bool HasColumn(const TFieldDefs& columns, std::string_view name) {
    for (const auto& c : columns)
      if (SameText(c.Name, name)) return true;
    return false;
  }

  std::mutex lock_;
  std::map<std::string, Entry> classes_;
  std::atomic<std::uint64_t> generation_{1};
};

}  // namespace

std::string QuoteSQLName(std::string_view name) {
  std::string out = "[";
  for (char c : name) {
    out += c;
    if (c == ']') out += ']';
  }
  out += ']';
  return out;
}

bool IsPlainSQLName(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
    if (!ok) return false;
  }
  return true;
}

namespace {
TdbSQLRWQueries& Store() {
  static TdbSQLRWQueries store;
  return store;
}
}  // namespace

IdbSQLRWQueries& GetSQLRWQueries() { return Store(); }

void ResetSQLRWQueries() { Store().Reset(); }

TSQLStatementMap DefaultSQLQueries(const std::string& tableName, bool withRecordStamps) {
  const std::string t = QuoteSQLName(tableName);
  TSQLStatementMap m;
  m.Select = {"SELECT [SIFR] + 0 AS DATABASEITEMID, <FIELDSNAMES> FROM " + t + " WHERE <DBWHEREPART>"};
  if (withRecordStamps) {
    m.Insert = {"INSERT INTO " + t + " (<FIELDSNAMES>, [SIFR], [RECSTAMP]) VALUES (<FIELDSDATAS>, :SIFR, :RECSTAMP)"};
    m.Update = {"UPDATE " + t + " SET <UPDATEDATAS>, [RECSTAMP] = :RECSTAMP, [DBSTATUS] = 0 WHERE [SIFR] = :SIFR"};
    m.Delete = {"UPDATE " + t + " SET [DBSTATUS] = -1, [RECSTAMP] = :RECSTAMP WHERE [SIFR] = :SIFR"};
  } else {
    m.Insert = {"INSERT INTO " + t + " (<FIELDSNAMES>, [SIFR]) VALUES (<FIELDSDATAS>, :SIFR)"};
    m.Update = {"UPDATE " + t + " SET <UPDATEDATAS> WHERE [SIFR] = :SIFR"};
    m.Delete = {"DELETE FROM " + t + " WHERE [SIFR] = :SIFR"};
  }
  return m;
}

}  // namespace vq
