#include "olap/sql/dialects.h"

#include <filesystem>

#include "localdb/base/dataset.h"
#include "rtl/format.h"

namespace vq {

namespace {

const TFieldDef* FieldDefOf(TDataSet& set, const std::string& name) {
  for (auto& d : set.FieldDefs())
    if (SameText(d.Name, name)) return &d;
  return nullptr;
}

std::string Lines(const TSQLLines& lines) {
  std::string out;
  for (auto& l : lines) out += l + "\r\n";
  return out;
}

std::string CommaJoin(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
  return out;
}

// The CREATE TABLE text with the driver's table name and last line.
std::string CreateTableText(TVQ7dbSQL& db, const std::string& tableName, const std::vector<std::string>& names,
                            const std::vector<int>& sizes, const std::vector<TFieldType>& types) {
  if (names.size() != types.size() || sizes.size() != types.size())
    AssertFailed("BuildCreateTableSQL: names and types differ in count", __FILE__, __LINE__);
  std::string text = Format("CREATE TABLE %S (", {tableName}) + "\r\n";
  for (size_t i = 0; i < names.size(); ++i) {
    if (types[i] == TFieldType::ftUnknown) continue;
    text += Format("%S %S", {db.QuoteName(names[i]), db.TypeText(types[i], sizes[i])});
    if (i + 1 != names.size()) text += ",";
    text += "\r\n";
  }
  return text + ")\r\n";
}

std::string PrefixedUnlessPresent(const std::string& prefix, const std::string& name) {
  if (UpperCase(name).starts_with(UpperCase(prefix))) return name;
  return prefix + name;
}

// Booleans as 0 or 1 and BCD values as floats, as both servers take them.
Variant ServerValue(const Variant& value, TFieldType type) {
  if (value.IsNull()) return value;
  if (type == TFieldType::ftBoolean || value.VarType() == Variant(true).VarType())
    return Variant(value.AsBoolean() ? 1 : 0);
  if (type == TFieldType::ftBCD) return Variant(value.AsDouble());
  return value;
}

}  // namespace

// ---- Oracle ----

std::string TVQ7dbOracleServer::BuildCreateTableSQL(const std::string& table, const std::vector<std::string>& names,
                                                    const std::vector<int>& sizes,
                                                    const std::vector<TFieldType>& types) {
  return CreateTableText(*this, QuoteName(AddNamePrefix(table)), names, sizes, types);
}

std::string TVQ7dbOracleServer::AddNamePrefix(const std::string& name) const {
  return PrefixedUnlessPresent(PrefixName, name);
}

void TVQ7dbOracleServer::AlterTable(const TSQLTableDef& source, int flags) {
  std::string table = AddNamePrefix(source.Name);
  auto existing = ExecuteSQL("SELECT * FROM " + QuoteName(table), efPrepare);
  std::string altered = QuoteName(UpperCase(table));
  try {
    TSQLLines add{"ALTER TABLE " + altered};
    for (auto& f : source.Fields) {
      if (SameText(f.Name, "RECID") || FieldDefOf(*existing, f.Name)) continue;
      add.push_back(Format("ADD (%s %s)", {QuoteName(f.Name), TypeText(f.DataType, f.Size)}));
    }
    if (add.size() > 1) ExecuteSQL(Lines(add), 6);
    if (flags & 4) return;
    for (auto& f : source.Fields) {
      const TFieldDef* old = FieldDefOf(*existing, f.Name);
      if (!old || old->Size == f.Size || SameText(TypeText(f.DataType, f.Size), TypeText(old->DataType, old->Size)))
        continue;
      ExecuteSQL(
          Lines({"ALTER TABLE " + altered, Format("MODIFY(%s %s)", {QuoteName(f.Name), TypeText(f.DataType, f.Size)})}),
          6);
    }
  } catch (const std::exception& e) {
    RaiseAlterError(source.Name, e);
  }
}

void TVQ7dbOracleServer::CreateKeys(const std::string& table, int keyKind, const std::vector<std::string>& columns) {
  std::string qt = QuoteName(AddNamePrefix(table));
  auto structure = ExecuteSQL("SELECT * FROM " + qt, efPrepare);
  try {
    if (keyKind == 1) {
      std::vector<std::string> quoted;
      for (auto& c : columns) {
        quoted.push_back(QuoteName(c));
        if (FieldDefOf(*structure, c))
          ExecuteSQL(Format("ALTER TABLE %s MODIFY(%s  NOT NULL)", {qt, quoted.back()}), 6);
      }
      if (columns.empty()) return;
      ExecuteSQL(Format("ALTER TABLE %s ADD CONSTRAINT %s PRIMARY KEY (%s)",
                        {qt, Format("\"PK_%s\"", {CheckPlainIdentifier(table)}), CommaJoin(quoted)}),
                 6);
    } else if (keyKind == 2) {
      if (columns.size() < 3) AssertFailed("CreateKeys: a foreign key needs three columns", __FILE__, __LINE__);
      ExecuteSQL(Lines({"ALTER TABLE " + qt,
                        Format("ADD CONSTRAINT \"FK_%s\" FOREIGN KEY (\"%s\")",
                               {CheckPlainIdentifier(table), CheckPlainIdentifier(columns[0])}),
                        Format("REFERENCES %s (%s);", {QuoteName(columns[1]), QuoteName(columns[2])})}),
                 6);
    }
  } catch (const std::exception& e) {
    RaiseAlterError(table, e);
  }
}

uint8_t TVQ7dbOracleServer::ClassifyNativeError(TDataSet*, int index) {
  const TSQLNativeErrors& errors = NativeErrors();
  if (index < 0 || index >= static_cast<int>(errors.size())) return 0;
  return errors[index] == 1 ? 3 : 1;
}

bool TVQ7dbOracleServer::DataBaseObjectExists(int kind, const std::string& name) {
  auto object = [&](const std::string& n) {
    return !IsQueryEmpty("SELECT * FROM OBJ WHERE OBJ.OBJECT_NAME = '" + EscapeSQLString(UpperCase(n)) + "'");
  };
  switch (kind) {
    case okTable:
      // "contains", not "begins with": old_vq7_sales is looked up as it is.
      return object(UpperCase(name).find("VQ7_") != std::string::npos ? name : AddNamePrefix(name));
    case okView:
      return object(name);
    case okRole:
      return !IsQueryEmpty("SELECT * FROM SYS.USER$ WHERE TYPE# = 0 AND NAME = '" + EscapeSQLString(UpperCase(name)) +
                           "'");
    case okLogin:
      return !IsQueryEmpty("SELECT * FROM SYS.USER$ WHERE TYPE# = 1 AND NAME = '" + EscapeSQLString(UpperCase(name)) +
                           "'");
    case okUser:
      return true;
    default:
      throw ESQLSuppException("FindCommonSQLObject: no handler for object type");
  }
}

void TVQ7dbOracleServer::SetRoleMember(int kind, const std::string& name, int memberKind, const std::string& member,
                                       bool add) {
  if (!((kind == okRole && memberKind == okUser) || (kind == okServerRole && memberKind == okLogin))) return;
  std::string role = CheckPlainIdentifier(UpperCase(name)), grantee = CheckPlainIdentifier(member);
  if (add) {
    ExecuteSQL(Format("GRANT %s TO %s", {role, grantee}), 6);
  } else if (!IsQueryEmpty(Format("SELECT * FROM DBA_ROLE_PRIVS WHERE GRANTEE = '%s' AND GRANTED_ROLE = '%s'",
                                  {UpperCase(grantee), role}))) {
    ExecuteSQL(Format("REVOKE %s FROM %s", {role, grantee}), 6);
  }
}

void TVQ7dbOracleServer::PutFieldValue(std::vector<Variant>& values, const Variant& value, int index,
                                       TFieldType type) const {
  TVQ7dbSQL::PutFieldValue(values, value.IsNull() ? Variant(std::string()) : ServerValue(value, type), index, type);
}

int TVQ7dbOracleServer::CreateLogin(const std::string& name, const std::string& password) {
  if (password.find('"') != std::string::npos) throw ESQLSuppException("A password may not hold a double quote");
  ExecuteSQL(Format("CREATE USER %s IDENTIFIED BY \"%s\"", {CheckPlainIdentifier(name), password}), 6);
  return 0;
}

// ---- Firebird ----

std::string TVQ7dbFirebirdServer::BuildCreateTableSQL(const std::string& table, const std::vector<std::string>& names,
                                                      const std::vector<int>& sizes,
                                                      const std::vector<TFieldType>& types) {
  return CreateTableText(*this, CheckPlainIdentifier(AddNamePrefix(table)), names, sizes, types);
}

std::string TVQ7dbFirebirdServer::AddNamePrefix(const std::string& name) const {
  return PrefixedUnlessPresent(PrefixName, name);
}

std::string TVQ7dbFirebirdServer::QuoteName(const std::string& name, int) const {
  std::string out = UpperCase(name);
  if (QualifierCH.empty()) return CheckPlainIdentifier(out);
  std::string escaped;
  for (char c : out) {
    escaped += c;
    if (QualifierCH.size() == 1 && c == QualifierCH[0]) escaped += c;
  }
  return QualifierCH + escaped + QualifierCH;
}

std::unique_ptr<TDataSet> TVQ7dbFirebirdServer::ExecuteSQLWithParams(const std::string& text, int flags,
                                                                     const TSQLRunArgs& args) {
  return TVQ7dbSQL::ExecuteSQLWithParams(UpperCase(text), flags, args);
}

int TVQ7dbFirebirdServer::ServerMajorVersion() {
  if (majorVersion_ == 0) {
    auto version =
        ExecuteSQL("SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') FROM rdb$database", efNoRaise | efQuiet);
    majorVersion_ = version && !version->IsEmpty() ? std::max(2, std::atoi(version->Fields(0).AsString().c_str())) : 2;
  }
  return majorVersion_;
}

void TVQ7dbFirebirdServer::AlterTable(const TSQLTableDef& source, int) {
  std::string table = CheckPlainIdentifier(AddNamePrefix(source.Name));
  auto existing = ExecuteSQL("SELECT * FROM " + table, efPrepare);
  TSQLLines lines{"ALTER TABLE " + table};
  for (auto& f : source.Fields) {
    if (SameText(f.Name, "RECID") || FieldDefOf(*existing, f.Name)) continue;
    lines.push_back(Format(lines.size() == 1 ? "ADD %s %s" : ", ADD %s %s",
                           {CheckPlainIdentifier(f.Name), TypeText(f.DataType, f.Size)}));
  }
  if (lines.size() == 1) return;
  try {
    ExecuteSQL(Lines(lines), 6);
  } catch (const std::exception& e) {
    RaiseAlterError(source.Name, e);
  }
}

void TVQ7dbFirebirdServer::ClearTable(const std::string& name) {
  ExecuteSQL("DELETE FROM " + CheckPlainIdentifier(UpperCase(name)), 70);
}

void TVQ7dbFirebirdServer::CreateKeys(const std::string& table, int keyKind, const std::vector<std::string>& columns) {
  std::string name = CheckPlainIdentifier(AddNamePrefix(table));
  auto structure = ExecuteSQL("SELECT * FROM " + name, efPrepare);
  try {
    if (keyKind == 1) {
      std::vector<std::string> quoted;
      for (auto& c : columns) {
        std::string column = CheckPlainIdentifier(UpperCase(c));
        quoted.push_back("\"" + column + "\"");
        if (!FieldDefOf(*structure, c)) continue;
        if (ServerMajorVersion() >= 3)
          ExecuteSQL(Format("ALTER TABLE %s ALTER %s SET NOT NULL", {name, column}), 6);
        else
          ExecuteSQL(Format("UPDATE RDB$RELATION_FIELDS SET RDB$NULL_FLAG = 1 WHERE RDB$RELATION_NAME = '%s' AND "
                            "RDB$FIELD_NAME = '%s'",
                            {UpperCase(name), column}),
                     6);
      }
      if (columns.empty()) return;
      ExecuteSQL(Format("ALTER TABLE %s ADD CONSTRAINT %s PRIMARY KEY (%s)",
                        {name, "PK_" + CheckPlainIdentifier(table), CommaJoin(quoted)}),
                 6);
    } else if (keyKind == 2) {
      if (columns.size() < 3) AssertFailed("CreateKeys: a foreign key needs three columns", __FILE__, __LINE__);
      ExecuteSQL(
          Lines({Format("ALTER TABLE %s ADD CONSTRAINT FK_%s FOREIGN KEY (%s)",
                        {name, CheckPlainIdentifier(table), CheckPlainIdentifier(columns[0])}),
                 Format("REFERENCES %s (%s)", {CheckPlainIdentifier(columns[1]), CheckPlainIdentifier(columns[2])})}),
          6);
    }
  } catch (const std::exception& e) {
    RaiseAlterError(table, e);
  }
}

uint8_t TVQ7dbFirebirdServer::ClassifyNativeError(TDataSet*, int index) {
  const TSQLNativeErrors& errors = NativeErrors();
  if (index < 0 || index >= static_cast<int>(errors.size())) return 0;
  return errors[index] == 335544665 ? 3 : 1;
}

bool TVQ7dbFirebirdServer::DataBaseObjectExists(int kind, const std::string& name) {
  auto literal = [](const std::string& n) { return EscapeSQLString(UpperCase(n)); };
  switch (kind) {
    case okTable:
      return !IsQueryEmpty("SELECT * FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$RELATION_NAME = '" +
                           literal(AddNamePrefix(name)) + "'");
    case okView:
      return !IsQueryEmpty("SELECT * FROM RDB$VIEW_RELATIONS WHERE RDB$VIEW_NAME = '" + literal(name) + "'");
    case okRole:
      return !IsQueryEmpty("SELECT * FROM RDB$Roles WHERE RDB$ROLE_NAME = '" + literal(name) + "'");
    case okLogin:
      return true;
    case okUser:
      return false;
    default:
      throw ESQLSuppException("FindCommonSQLObject: no handler for object type");
  }
}

void TVQ7dbFirebirdServer::PutFieldValue(std::vector<Variant>& values, const Variant& value, int index,
                                         TFieldType type) const {
  TVQ7dbSQL::PutFieldValue(values, ServerValue(value, type), index, type);
}

std::vector<std::string> TVQ7dbFirebirdServer::Column(const std::string& query) {
  std::vector<std::string> out;
  auto rows = ExecuteSQL(query, 0);
  if (!rows) return out;
  for (rows->First(); !rows->Eof(); rows->Next()) out.push_back(TrimRight(rows->Fields(0).AsString()));
  return out;
}

std::vector<std::string> TVQ7dbFirebirdServer::GetViewsByMask(const std::string& mask) {
  return Column("SELECT DISTINCT RDB$VIEW_NAME FROM RDB$VIEW_RELATIONS WHERE UPPER(RDB$VIEW_NAME) LIKE UPPER('" +
                EscapeSQLString(mask) + "%')");
}

void TVQ7dbFirebirdServer::GetDependencies(const std::string& table, int kind, std::vector<std::string>& list) {
  std::string name = EscapeSQLString(AddNamePrefix(table));
  std::vector<std::string> found;
  if (kind == 0)
    found = Column(
        "SELECT DISTINCT VR.RDB$VIEW_NAME AS VIEWNAME FROM RDB$VIEW_RELATIONS VR WHERE UPPER(VR.RDB$RELATION_NAME) = "
        "UPPER('" +
        name + "')");
  else if (kind == 1)
    found = Column(
        "SELECT DISTINCT DEPS.RDB$DEPENDENT_NAME AS DEPNAME FROM RDB$DEPENDENCIES DEPS WHERE (DEPS.RDB$DEPENDENT_TYPE "
        "= "
        "5) AND (UPPER(DEPS.RDB$DEPENDED_ON_NAME) = UPPER('" +
        name + "'))");
  list.insert(list.end(), found.begin(), found.end());
}

std::vector<std::string> TVQ7dbFirebirdServer::GetDependentViews(const std::string& table) {
  std::vector<std::string> views, procedures, out;
  GetDependencies(table, 0, views);
  GetDependencies(table, 1, procedures);
  if (!views.empty()) {
    out.push_back("Найденные зависимости от представлений:");
    out.insert(out.end(), views.begin(), views.end());
  }
  if (!procedures.empty()) {
    out.push_back("Найденные зависимости от процедур:");
    out.insert(out.end(), procedures.begin(), procedures.end());
  }
  return out;
}

bool TVQ7dbFirebirdServer::ProcedureExists(const std::string& name) {
  return !IsQueryEmpty("SELECT * FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = '" + EscapeSQLString(name) + "'");
}

// ---- Jet/dBase ----

bool TVQ7dbJetDBFServer::DataBaseObjectExists(int kind, const std::string& name) {
  if (kind != okTable) return TVQ7dbSQL::DataBaseObjectExists(kind, name);
  size_t source = BaseParams.find("Data Source");
  size_t eq = source == std::string::npos ? std::string::npos : BaseParams.find('=', source);
  if (eq == std::string::npos) return false;
  size_t end = BaseParams.find(';', eq);
  std::string folder = BaseParams.substr(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1);
  // A table is a file of that folder: the name may not lead elsewhere.
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::path(folder) / (CheckPlainIdentifier(name) + ".dbf"), ec);
}

void TVQ7dbJetDBFServer::MakeFieldNames(const std::vector<std::string>& source, std::vector<std::string>& dest) {
  auto encoded = [](const std::string& n) {
    size_t x = n.find('X'), underscore = n.rfind('_');
    return x != std::string::npos && underscore != std::string::npos && underscore >= x + 2;
  };
  bool all = true;
  for (auto& n : source)
    if (!SameText(n, "RECID")) all = all && encoded(n);
  if (all) {
    dest.insert(dest.end(), source.begin(), source.end());
    return;
  }
  size_t from = dest.size();
  TVQ7dbSQL::MakeFieldNames(source, dest);
  for (size_t i = from; i < dest.size(); ++i)
    if (!encoded(dest[i])) dest[i] = Format("X%s_", {dest[i].substr(0, std::max(FieldNameSZ - 2, 0))});
}

}  // namespace vq
