// The process-wide store of SQL statement templates per item class. Each
// class has four templates ("SELECT", "INSERT", "UPDATE", "DELETE") with
// placeholders for column lists, values, assignments and filters; when a
// collection of the class is loaded, the table's real columns that match
// published properties turn the templates into prepared statements. Safe for
// concurrent use (one lock).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "localdb/base/dataset.h"
#include "rtl/forward.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

struct TPropInfo;

VQ_DECLARE_EXCEPTION(ESQLRWException, Exception);

// Upper-case property name -> its property information.
using TSQLPropMap = std::map<std::string, const TPropInfo*>;

// The four statements of a class, each as lines.
struct TSQLStatementMap {
  std::vector<std::string> Select, Insert, Update, Delete;
};

// "[name]" with "]" doubled: the only way a name enters a statement.
std::string QuoteSQLName(std::string_view name);
// A name fit to be a column and a parameter name: letters, digits, "_" and
// "$", not empty, at most 128 bytes.
bool IsPlainSQLName(std::string_view name);

class IdbSQLRWQueries {
 public:
  virtual ~IdbSQLRWQueries() = default;
  virtual bool sameQueries(const TSQLStatementMap& a, const TSQLStatementMap& b) = 0;
  // Registering the same texts again changes nothing; different texts raise
  // "TdbSQLRWQueries.dbSetComnQueries4Class: dupe sqlQueries data (class: %s)".
  virtual void dbSetComnQueries4Class(TClass cls, std::string_view select, std::string_view insert,
                                      std::string_view update, std::string_view del) = 0;
  virtual void dbSetReservedFields4Class(TClass cls, const std::vector<std::string>& names) = 0;
  virtual bool hasPreparedQueries(TClass cls) = 0;
  virtual bool hasComnQueries(TClass cls) = 0;
  // Builds the prepared statements from the columns that have a property;
  // SIFR and RECSTAMP among them raise unless allowed for the class.
  virtual void prepareQueries(TClass cls, const TSQLPropMap& properties, const TFieldDefs& columns) = 0;
  virtual void getComnUpdateQuery(TClass cls, TStrings& target) = 0;
  // The class's four templates; false when it has none.
  virtual bool getComnQueries(TClass cls, TSQLStatementMap& target) = 0;
  virtual void getUpdateInsertQueries(TClass cls, TStrings& update, TStrings& insert) = 0;
  virtual void getDeleteQuery(TClass cls, TStrings& out) = 0;
  // columns null: the prepared UPDATE; else one "[name] = :name" per column
  // in the common template.
  virtual void getUpdateQueryText(TClass cls, const std::vector<std::string>* columns, TStrings& out) = 0;
  // columns null: the prepared SELECT; else the common SELECT over them.
  // Filter lines "name=value" become "[NAME] = value"; the name must be a
  // column of the class's table when the table is known.
  virtual void getSelectQueryText(TClass cls, const std::vector<std::string>* columns, TStrings& out,
                                  bool includeDeleted, const TStrings* filter) = 0;
  // The columns of the class's table seen by the last prepareQueries.
  virtual bool tableColumns(TClass cls, TFieldDefs& columns) = 0;
  // Prepared statements and the table's columns are known for the class.
  virtual bool isPrepared(TClass cls) = 0;
  // Changes whenever any class's texts or statements change (or the store is
  // reset), so callers may keep what they derived from them meanwhile.
  virtual std::uint64_t generation() = 0;
};

// The one store of the process.
IdbSQLRWQueries& GetSQLRWQueries();

// Forgets every class's templates and statements (tests start afresh).
void ResetSQLRWQueries();

// The texts the loader registers for a class without templates.
TSQLStatementMap DefaultSQLQueries(const std::string& tableName, bool withRecordStamps);

}  // namespace vq
