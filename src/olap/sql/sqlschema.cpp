// The base forms of the schema statements (the MS SQL dialect); the other
// drivers override those whose SQL differs.
#include <algorithm>
#include <climits>

#include "core/system/errors.h"
#include "localdb/base/dataset.h"
#include "olap/sql/sqlsupp.h"
#include "rtl/format.h"

namespace vq {

namespace {

tErrorDescr errAlterTable{.Code = 681, .Raise = 1, .Format = "Error while trying to alter table %s: %s"};
tErrorDescr errCreateView{.Code = 7264, .Format = "Create view error: %s"};

const char* const kActions[] = {"GRANT", "REVOKE", "DENY"};
const char* const kPrivileges[] = {"ALTER",      "CONTROL", "DELETE",         "EXECUTE", "INSERT",         "RECEIVE",
                                   "REFERENCES", "SELECT",  "TAKE OWNERSHIP", "UPDATE",  "VIEW DEFINITION"};

std::string Join(const std::vector<std::string>& items, const std::string& sep) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? sep : "") + items[i];
  return out;
}

const TFieldDef* FindDef(TDataSet& set, const std::string& name) {
  for (auto& d : set.FieldDefs())
    if (SameText(d.Name, name)) return &d;
  return nullptr;
}

}  // namespace

void TVQ7dbSQL::RaiseAlterError(const std::string& table, const std::exception& e) {
  ProcessErrorDescr(errAlterTable, {table, DescribeSQLError(e)});
  // Reached only when the error kernel was told to ignore 681.
  throw ESQLSuppException(Format(errAlterTable.Format, {table, DescribeSQLError(e)}));
}

std::unique_ptr<TDataSet> TVQ7dbSQL::CreateTable(const TSQLTableDef& source, int flags) {
  std::string table = UpperCase(AddNamePrefix(source.Name));
  if (DataBaseObjectExists(okTable, table)) {
    if (flags & 1) AlterTable(source, flags);
  } else {
    std::vector<std::string> sourceNames, names;
    std::vector<int> sizes;
    std::vector<TFieldType> types;
    for (auto& f : source.Fields) {
      sourceNames.push_back(f.Name);
      types.push_back(f.DataType);
      int limit = GetSQLMaxSize(f.DataType);
      sizes.push_back(f.Size < limit ? f.Size : limit);
    }
    MakeFieldNames(sourceNames, names);
    ExecuteSQL(BuildCreateTableSQL(table, names, sizes, types), 70);
  }
  return OpenTable(AddNamePrefix(source.Name));
}

std::string TVQ7dbSQL::BuildCreateTableSQL(const std::string& table, const std::vector<std::string>& names,
                                           const std::vector<int>& sizes, const std::vector<TFieldType>& types) {
  if (names.size() != types.size() || sizes.size() != types.size())
    AssertFailed("BuildCreateTableSQL: names and types differ in count", __FILE__, __LINE__);
  std::string text = Format("CREATE TABLE %S (", {QuoteName(AddNamePrefix(table))}) + "\r\n";
  for (size_t i = 0; i < names.size(); ++i) {
    if (types[i] == TFieldType::ftUnknown) continue;
    text += Format("%S %S", {QuoteName(names[i]), TypeText(types[i], sizes[i])});
    if (i + 1 != names.size()) text += ",";
    text += "\r\n";
  }
  return text + ");\r\n";
}

bool TVQ7dbSQL::AlterColumnSpecial(const TSQLTableDef&, TDataSet&, TSQLLines&, const TSQLFieldDef&, const TFieldDef&) {
  return false;
}

void TVQ7dbSQL::ReadPrimaryKey(const std::string& query, std::vector<std::string>& columns, std::string& name) {
  columns.clear();
  name.clear();
  auto rows = ExecuteSQL(query, 0);
  if (!rows) return;
  for (rows->First(); !rows->Eof(); rows->Next()) {
    if (name.empty()) name = rows->Fields(1).AsString();
    columns.push_back(UpperCase(rows->Fields(0).AsString()));
  }
}

void TVQ7dbSQL::AlterTable(const TSQLTableDef& source, int flags) {
  const std::string& table = source.Name;
  auto existing = ExecuteSQL("SELECT * FROM " + QuoteName(table), efPrepare);
  TSQLLines lines;
  for (auto& f : source.Fields) {
    std::string name = NameCase(f.Name);
    if (SameText(name, "RECID") || FindDef(*existing, name)) continue;
    lines.push_back("ALTER TABLE " + CheckPlainIdentifier(UpperCase(table)));
    lines.push_back("  ADD " + CheckPlainIdentifier(f.Name) + " " + TypeText(f.DataType, f.Size));
  }
  if (!(flags & 4)) {
    for (auto& f : source.Fields) {
      const TFieldDef* old = FindDef(*existing, NameCase(f.Name));
      if (!old) continue;
      bool differs =
          !SameText(TypeText(f.DataType, f.Size), TypeText(old->DataType, old->Size)) ||
          ((old->DataType == TFieldType::ftString || old->DataType == TFieldType::ftWideString) && old->Size != f.Size);
      if (!differs || AlterColumnSpecial(source, *existing, lines, f, *old)) continue;
      lines.push_back("ALTER TABLE " + CheckPlainIdentifier(UpperCase(table)));
      lines.push_back("  ALTER COLUMN " + CheckPlainIdentifier(f.Name) + " " + TypeText(f.DataType, f.Size));
      lines.push_back("GO");
    }
  }
  std::vector<std::string> current;
  std::string keyName;
  ReadPrimaryKey(
      "SELECT upper(CU.COLUMN_NAME), upper(TC.CONSTRAINT_NAME) FROM INFORMATION_SCHEMA.KEY_COLUMN_USAGE AS CU "
      "INNER JOIN INFORMATION_SCHEMA.TABLE_CONSTRAINTS AS TC ON TC.CONSTRAINT_TYPE = 'PRIMARY KEY' AND "
      "TC.CONSTRAINT_NAME = CU.CONSTRAINT_NAME WHERE CU.TABLE_NAME='" +
          EscapeSQLString(NameCase(table)) + "'",
      current, keyName);
  std::vector<const TSQLFieldDef*> keys;
  bool keyDiffers = false;
  std::vector<std::string> left = current;
  for (auto& f : source.Fields) {
    if (!f.InKey) continue;
    keys.push_back(&f);
    auto at = std::find(left.begin(), left.end(), UpperCase(f.Name));
    if (at == left.end())
      keyDiffers = true;
    else
      left.erase(at);
  }
  keyDiffers = keyDiffers || !left.empty();
  if (keyDiffers) {
    std::string qt = QuoteName(table);
    if (!keyName.empty()) {
      lines.push_back("ALTER TABLE " + qt + " DROP CONSTRAINT " + CheckPlainIdentifier(keyName));
      lines.push_back("GO");
    }
    if (!keys.empty()) {
      std::vector<std::string> quoted;
      for (auto* k : keys) {
        std::string qf = QuoteName(k->Name);
        quoted.push_back(qf);
        lines.push_back(Format("UPDATE %s SET %s = 0 where %1:s is null", {qt, qf}));
        lines.push_back("GO");
        lines.push_back(Format("ALTER TABLE %s ALTER COLUMN %s %s NOT NULL", {qt, qf, TypeText(k->DataType, k->Size)}));
        lines.push_back("GO");
      }
      std::string name =
          keys.size() == 1 ? Format("\"PK_%s_%s\"", {CheckPlainIdentifier(table), CheckPlainIdentifier(keys[0]->Name)})
                           : Format("\"PK_%s\"", {CheckPlainIdentifier(table)});
      lines.push_back(Format("ALTER TABLE %s ADD CONSTRAINT %s PRIMARY KEY (%s)", {qt, name, Join(quoted, ", ")}));
      lines.push_back("GO");
    }
  }
  if (lines.empty()) return;
  try {
    TProtocolFrame frame("TVQ7dbSQL.AlterTable");
    RunLines(lines, 6);
  } catch (const std::exception& e) {
    RaiseAlterError(table, e);
  }
}

void TVQ7dbSQL::CreateKeys(const std::string& table, int keyKind, const std::vector<std::string>& columns) {
  std::string qt = QuoteName(table);
  auto structure = ExecuteSQL("SELECT * FROM " + qt, efPrepare);
  try {
    if (keyKind == 1) {
      std::vector<std::string> quoted;
      for (auto& c : columns) {
        quoted.push_back(QuoteName(c));
        const TFieldDef* def = FindDef(*structure, c);
        if (!def) continue;  // the server names the missing column when the key is added
        RunLines({Format("UPDATE %s SET %s = 0 where %1:s is null", {qt, quoted.back()}), "GO",
                  Format("ALTER TABLE %s ALTER COLUMN %s %s NOT NULL",
                         {qt, quoted.back(), TypeText(def->DataType, def->Size)}),
                  "GO"},
                 6, {100});
      }
      if (columns.empty()) return;
      std::string name = columns.size() > 1
                             ? Format("\"PK_%s\"", {CheckPlainIdentifier(table)})
                             : Format("\"PK_%s_%s\"", {CheckPlainIdentifier(table), CheckPlainIdentifier(columns[0])});
      RunLines({Format("ALTER TABLE %s ADD CONSTRAINT %s PRIMARY KEY (%s)", {qt, name, Join(quoted, ", ")})}, 6, {100});
    } else if (keyKind == 2) {
      if (columns.size() < 3) AssertFailed("CreateKeys: a foreign key needs three columns", __FILE__, __LINE__);
      if (!FindDef(*structure, columns[0])) return;
      RunLines({"ALTER TABLE " + qt,
                Format("ADD CONSTRAINT \"FK_%s_%s\" FOREIGN KEY (\"%s\")",
                       {CheckPlainIdentifier(table), CheckPlainIdentifier(columns[0]), columns[0]}),
                Format("REFERENCES %s (%s);", {QuoteName(columns[1]), QuoteName(columns[2])})},
               6, {100});
    }
  } catch (const std::exception& e) {
    RaiseAlterError(table, e);
  }
}

int TVQ7dbSQL::CreateDataBaseObject(int kind, const std::string& name, const std::vector<std::string>& args) {
  switch (kind) {
    case okView: {
      if (args.empty()) AssertFailed("CreateDataBaseObject: a view needs its column list", __FILE__, __LINE__);
      std::string columns = args[0].empty() ? std::string() : "(" + args[0] + ")";
      std::string text = Format("CREATE VIEW %s %s AS", {QuoteName(name), columns}) + "\r\n";
      for (size_t i = 1; i < args.size(); ++i) text += args[i] + "\r\n";
      // Block comments go; one left open runs to the end of the text.
      for (size_t at = text.find("/*"); at != std::string::npos; at = text.find("/*", at)) {
        size_t end = text.find("*/", at + 2);
        text.erase(at, end == std::string::npos ? std::string::npos : end + 2 - at);
      }
      try {
        ExecuteSQL(text, 6);
      } catch (...) {
        ProcessErrorDescr(errCreateView, {name});
        throw;
      }
      return 0;
    }
    case okRole:
      ExecuteSQL("CREATE ROLE " + CheckPlainIdentifier(name), 6);
      return 0;
    case okLogin:
      return CreateLogin(name, args.empty() ? std::string() : args[0]);
    case okUser:
      return CreateUser(name, args.empty() ? std::string() : args[0]);
    case okDatabase:
      ExecuteSQL("CREATE DATABASE " + CheckPlainIdentifier(name), 6);
      return 0;
    default:
      return 0;
  }
}

void TVQ7dbSQL::intDropDataBaseObject(int kind, const std::string& name) {
  const char* statement = nullptr;
  switch (kind) {
    case okTable:
      statement = "DROP TABLE %s";
      break;
    case okView:
      statement = "DROP VIEW %s";
      break;
    case okDatabase:
      statement = "DROP DATABASE %s";
      break;
    case okProcedure:
      statement = "DROP PROCEDURE %s";
      break;
    default:
      throw ESQLSuppException("intDropDataBaseObject: no handler for object type");
  }
  ExecuteSQL(Format(statement, {QuoteName(name)}), 70);
}

void TVQ7dbSQL::ClearTable(const std::string& name) { ExecuteSQL("DELETE FROM " + QuoteName(UpperCase(name)), 70); }

bool TVQ7dbSQL::DataBaseObjectExists(int kind, const std::string& name) {
  if (kind != okTable && kind != okView) throw ESQLSuppException("Unsupported database object type");
  try {
    ExecuteSQL("SELECT * FROM " + QuoteName(name), efFree | efQuiet);
    return true;
  } catch (...) {
    return false;
  }
}

void TVQ7dbSQL::GrantPrivilege(const std::string& grantee, int, const std::string& object, int privilege, int action) {
  if (action < 0 || action > 2 || privilege < 0 || privilege > 10)
    AssertFailed("GrantPrivilege: unknown action or privilege", __FILE__, __LINE__);
  RunLines({Format("%s %s ON %s", {kActions[action], kPrivileges[privilege], CheckPlainIdentifier(object)}),
            " TO " + CheckPlainIdentifier(grantee)},
           6);
}

void TVQ7dbSQL::SetRoleMember(int kind, const std::string& name, int memberKind, const std::string& member, bool add) {
  if (kind == okRole && memberKind == okUser)
    ExecuteSQL(Format(add ? "EXEC sp_addrolemember '%s', '%s'" : "EXEC sp_droprolemember '%s', '%s'",
                      {EscapeSQLString(name), EscapeSQLString(member)}),
               6);
  else if (kind == okServerRole && memberKind == okLogin)
    ExecuteSQL(Format(add ? "EXEC sp_addsrvrolemember '%s', '%s'" : "EXEC sp_dropsrvrolemember '%s', '%s'",
                      {EscapeSQLString(member), EscapeSQLString(name)}),
               6);
}

void TVQ7dbSQL::MakeFieldNames(const std::vector<std::string>& source, std::vector<std::string>& dest) {
  int size = GetFieldNameSize();
  if (size == 0) {
    dest = source;
    return;
  }
  auto held = [&](const std::string& n) {
    return std::any_of(dest.begin(), dest.end(), [&](const std::string& d) { return SameText(d, n); });
  };
  for (auto& s : source) {
    std::string name = s.substr(0, size);
    if (held(name)) {
      std::string stem = s.substr(0, std::max(size - 2, 0));
      bool found = false;
      for (int j = 1; j <= 255 && !found; ++j) {
        std::string candidate = Format("%s%.2x", {stem, j});
        if (!held(candidate)) {
          name = candidate;
          found = true;
        }
      }
      if (!found) throw ESQLSuppException("Can not generate name for dest dataset field");
    }
    dest.push_back(name);
  }
}

}  // namespace vq
