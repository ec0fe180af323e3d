#include "olap/sql/pgdriver.h"

#include <algorithm>

#include "localdb/base/dataset.h"
#include "rtl/format.h"

namespace vq {

namespace {

const TFieldDef* FindColumn(TDataSet& set, const std::string& name) {
  for (auto& d : set.FieldDefs())
    if (SameText(d.Name, name)) return &d;
  return nullptr;
}

std::string JoinComma(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
  return out;
}

bool IsDateTimeType(TFieldType t) { return t == TFieldType::ftDateTime || static_cast<int>(t) == 36; }

// Lines as one anonymous code block, run as one statement.
TSQLLines CodeBlock(const TSQLLines& lines) {
  TSQLLines out{"do $$", "begin"};
  out.insert(out.end(), lines.begin(), lines.end());
  out.push_back("end;");
  out.push_back("$$");
  return out;
}

}  // namespace

bool TVQ7dbPostgres::IsConnectionLostError(const std::exception& e) const {
  return TVQ7dbSQL::IsConnectionLostError(e) || dynamic_cast<const ESQLConnectionLost*>(&e) != nullptr;
}

std::string TVQ7dbPostgres::AddNamePrefix(const std::string& name) const {
  return LowerCase(TVQ7dbSQL::AddNamePrefix(name));
}

std::string TVQ7dbPostgres::QuoteName(const std::string& name, int) const {
  std::string out = "\"";
  for (char c : LowerCase(name)) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

std::unique_ptr<TDataSet> TVQ7dbPostgres::OpenTableStructure(const std::string& name) {
  return ExecuteSQL(Format("SELECT * FROM %s LIMIT 1", {CheckPlainIdentifier(name)}), efPrepare);
}

void TVQ7dbPostgres::AlterTable(const TSQLTableDef& source, int flags) {
  const std::string& table = source.Name;
  std::string qt = QuoteName(table);
  auto existing = ExecuteSQL(Format("SELECT * FROM %s LIMIT 1", {qt}), efPrepare);
  TSQLLines lines;
  for (auto& f : source.Fields) {
    if (SameText(f.Name, "RECID") || FindColumn(*existing, f.Name)) continue;
    lines.push_back(Format("ALTER TABLE %s", {qt}));
    lines.push_back(Format("  ADD %s %s;", {QuoteName(f.Name), TypeText(f.DataType, f.Size)}));
  }
  if (!(flags & 4)) {
    for (auto& f : source.Fields) {
      const TFieldDef* old = FindColumn(*existing, f.Name);
      if (!old) continue;
      bool differs =
          !SameText(TypeText(f.DataType, f.Size), TypeText(old->DataType, old->Size)) ||
          ((old->DataType == TFieldType::ftString || old->DataType == TFieldType::ftWideString) && old->Size != f.Size);
      if (!differs || AlterColumnSpecial(source, *existing, lines, f, *old)) continue;
      std::string column = QuoteName(f.Name), type = TypeText(f.DataType, f.Size);
      lines.push_back(Format("ALTER TABLE %s", {qt}));
      if (IsDateTimeType(f.DataType) && old->DataType == TFieldType::ftLargeint)
        // Milliseconds since the epoch: divided as a decimal, or the integer division drops them;
        // the ";" ends the statement inside the block.
        lines.push_back("  ALTER COLUMN " + column + " TYPE " + type +
                        Format(" USING to_timestamp(%s / 1000.0)", {column}) + ";");
      else
        lines.push_back(Format("  ALTER COLUMN %0:s TYPE %1:s USING %0:s::::%1:s;", {column, type}));
    }
  }
  std::vector<std::string> current;
  std::string keyName;
  ReadPrimaryKey(
      "SELECT upper(CU.COLUMN_NAME), upper(TC.CONSTRAINT_NAME) FROM INFORMATION_SCHEMA.KEY_COLUMN_USAGE AS CU "
      "INNER JOIN INFORMATION_SCHEMA.TABLE_CONSTRAINTS AS TC ON TC.CONSTRAINT_TYPE = 'PRIMARY KEY' AND "
      "TC.CONSTRAINT_NAME = CU.CONSTRAINT_NAME WHERE lower(CU.TABLE_NAME)=lower('" +
          EscapeSQLString(table) + "')",
      current, keyName);
  std::vector<const TSQLFieldDef*> keys;
  std::vector<std::string> left = current;
  bool differs = false;
  for (auto& f : source.Fields) {
    if (!f.InKey) continue;
    keys.push_back(&f);
    auto at = std::find(left.begin(), left.end(), UpperCase(f.Name));
    if (at == left.end())
      differs = true;
    else
      left.erase(at);
  }
  if (differs || !left.empty()) {
    if (!keyName.empty()) {
      // The key query answers the name upper-cased; the constraint is dropped by its stored name.
      auto stored = ExecuteSQL(
          "select tc.constraint_name from information_schema.table_constraints tc where tc.constraint_type = "
          "'PRIMARY KEY' and tc.table_schema = current_schema() and lower(tc.table_name) = lower(" +
              SQLStringLiteral(table) + ")",
          0);
      std::string name = stored && !stored->IsEmpty() ? stored->Fields(0).AsString() : keyName;
      std::string quotedName = "\"";
      for (char c : name) quotedName += c == '"' ? std::string("\"\"") : std::string(1, c);
      lines.push_back(Format("ALTER TABLE %s DROP CONSTRAINT %s;", {qt, quotedName + "\""}));
    }
    if (!keys.empty()) {
      std::vector<std::string> quoted;
      for (auto* k : keys) {
        std::string qf = QuoteName(k->Name);
        quoted.push_back(qf);
        lines.push_back(Format("UPDATE %s SET %s = 0 where %1:s is null;", {qt, qf}));
        lines.push_back(Format("ALTER TABLE %s ALTER COLUMN %s SET NOT NULL;", {qt, qf}));
      }
      std::string name =
          keys.size() == 1 ? Format("\"PK_%s_%s\"", {CheckPlainIdentifier(table), CheckPlainIdentifier(keys[0]->Name)})
                           : Format("\"PK_%s\"", {CheckPlainIdentifier(table)});
      lines.push_back(Format("ALTER TABLE %s ADD CONSTRAINT %s PRIMARY KEY (%s);", {qt, name, JoinComma(quoted)}));
    }
  }
  if (lines.empty()) return;
  try {
    RunLines(CodeBlock(lines), 6);
  } catch (const std::exception& e) {
    RaiseAlterError(table, e);
  }
}

void TVQ7dbPostgres::CreateKeys(const std::string& table, int keyKind, const std::vector<std::string>& columns) {
  std::string qt = QuoteName(table);
  auto structure = ExecuteSQL(Format("SELECT * FROM %s LIMIT 1", {qt}), efPrepare);
  try {
    if (keyKind == 1) {
      std::vector<std::string> quoted;
      for (auto& c : columns) {
        quoted.push_back(QuoteName(c));
        if (!FindColumn(*structure, c)) continue;
        RunLines(CodeBlock({Format("UPDATE %s SET %s = 0 where %1:s is null;", {qt, quoted.back()}),
                            Format("ALTER TABLE %s ALTER COLUMN %s SET NOT NULL;", {qt, quoted.back()})}),
                 6);
      }
      if (columns.empty()) return;
      std::string name = columns.size() > 1
                             ? Format("\"PK_%s\"", {CheckPlainIdentifier(table)})
                             : Format("\"PK_%s_%s\"", {CheckPlainIdentifier(table), CheckPlainIdentifier(columns[0])});
      RunLines({Format("ALTER TABLE %s ADD CONSTRAINT %s PRIMARY KEY (%s)", {qt, name, JoinComma(quoted)})}, 6);
    } else if (keyKind == 2) {
      if (columns.size() < 3) AssertFailed("CreateKeys: a foreign key needs three columns", __FILE__, __LINE__);
      if (!FindColumn(*structure, columns[0])) return;
      // The column in its stored (lower) case, or the quotes would name another one.
      RunLines({Format("ALTER TABLE %s", {qt}),
                Format("ADD CONSTRAINT \"FK_%s_%s\" FOREIGN KEY (%s)",
                       {CheckPlainIdentifier(table), CheckPlainIdentifier(columns[0]), QuoteName(columns[0])}),
                Format("REFERENCES %s (%s);", {QuoteName(columns[1]), QuoteName(columns[2])})},
               6);
    }
  } catch (const std::exception& e) {
    RaiseAlterError(table, e);
  }
}

void TVQ7dbPostgres::intDropDataBaseObject(int kind, const std::string& name) {
  const char* statement = nullptr;
  switch (kind) {
    case okTable:
      statement = "DROP TABLE %s CASCADE";
      break;
    case okView:
      statement = "DROP VIEW %s CASCADE";
      break;
    case okDatabase:
      statement = "DROP DATABASE %s";
      break;
    case okProcedure:
      statement = "DROP PROCEDURE %s CASCADE";
      break;
    default:
      throw ESQLSuppException("intDropDataBaseObject: no handler for object type");
  }
  ExecuteSQL(Format(statement, {QuoteName(name)}), 70);
}

uint8_t TVQ7dbPostgres::ClassifyNativeError(TDataSet*, int index) {
  const TSQLNativeErrors& errors = NativeErrors();
  if (index < 0 || index >= static_cast<int>(errors.size())) return 0;
  if (errors[index] == kSQLDuplicateKeyError) return 3;
  if (errors[index] == 3621) return 2;
  return 1;
}

bool TVQ7dbPostgres::DataBaseObjectExists(int kind, const std::string& name) {
  std::string literal = SQLStringLiteral(name);
  const char* query = nullptr;
  switch (kind) {
    case okTable:
      query =
          "select 1 from information_schema.tables tt where tt.table_schema = current_schema() and "
          "tt.table_catalog = current_database() and lower(tt.table_name) = lower(%s)";
      break;
    case okView:
      query =
          "select 1 from information_schema.views where table_catalog = current_database() and lower(table_name) = "
          "lower(%s)";
      break;
    case okRole:
      query = "select 1 from pg_roles where lower(rolname) = lower(%s)";
      break;
    case okLogin:
    case okUser:
      query = "select 1 from pg_user where usename = %s";
      break;
    case okDatabase:
      query = "select 1 from pg_database where datname = %s";
      break;
    default:
      AssertFailed("TVQ7dbPostgres.DataBaseObjectExists: unsupported object kind", __FILE__, __LINE__);
  }
  return !IsQueryEmpty(Format(query, {literal}));
}

int TVQ7dbPostgres::CreateLogin(const std::string& name, const std::string& password) {
  ExecuteSQL(Format("CREATE USER %s WITH PASSWORD '%s'", {CheckPlainIdentifier(name), EscapeSQLString(password)}), 6);
  return 0;
}

}  // namespace vq
