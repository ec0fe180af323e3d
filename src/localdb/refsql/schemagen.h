// The DDL of reference tables, generated from item-class metadata (no
// creation script exists anywhere else): one table per collection with the
// reserved columns SIFR, RECSTAMP, DBSTATUS (and PARENT for nested
// collections), one column per stored published property, the collection's
// blob columns, and the bookkeeping tables of the local databases. Declared
// types are the ones the SQLite driver maps back to field types, and every
// text column gets TEXT affinity (CHARACTER(n)), so '0012' stays a text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "localdb/base/dataset.h"
#include "rtl/forward.h"

namespace vq {

class TReferentCollection;
class TVQDBIntf;
struct TPropInfo;

struct TSchemaTable {
  std::string TableName;
  TClass ItemClass = nullptr;
  // Columns of whole blobs that are not properties.
  std::vector<std::string> BlobNames;
  // A nested collection's table: rows carry their owner's ident in PARENT.
  bool Nested = false;
  // Properties that get no column: those kept in tables of their own.
  std::vector<std::string> SkipProperties;
  // The column the rows are keyed by when it is not SIFR (a table whose
  // SIFR holds a shared number, as the classifications' does): it becomes
  // the primary key and SIFR a plain column.
  std::string KeyColumn;
  // The collection whose table this is (null: none known), for the tables of
  // its collection-valued properties.
  TReferentCollection* Collection = nullptr;
  // The collection number and its generator (REFTABLES); 0: none.
  std::int32_t RefNo = 0;
  std::int32_t Generator = 0;
};

// The column of a property: its declared type, or empty for a property that
// has no column (not stored, no setter, reserved name, no value kind).
std::string SchemaColumnType(const TPropInfo* prop);
// "CREATE TABLE [name] (...)" of one table.
std::string TableDDL(const TSchemaTable& table);
// The table of a collection-valued property (a fielded collection kept one
// row per element): named and keyed as the collections map them.
struct TNestedSchemaTable {
  std::string Property;
  std::string TableName;
  std::string DDL;  // CREATE TABLE IF NOT EXISTS
};
// The tables of the collection-valued properties of the collection's items.
std::vector<TNestedSchemaTable> NestedTables(TReferentCollection* collection);
// The bookkeeping tables of the journal and the save/load interfaces.
std::vector<std::string> BookkeepingDDL();
// Creates the bookkeeping and the given tables in an open database, seeds
// generator 1, REFTABLES, TRANDBSTRUCT and the structure version of baseName.
// A table given its collection gets the tables of its collection-valued
// properties too, and no column for them.
void CreateSchema(const TVQDBIntf& driver, const std::string& alias, const std::vector<TSchemaTable>& tables,
                  const std::string& baseName, std::int32_t structureVersion);
// The object-valued properties of an item class that no column can hold:
// neither a collection-valued property nor an object the property
// converter reads and writes as a value (their data, if any, are kept by a
// store of their own). Give them as SkipProperties: a row save fails on such
// a column.
std::vector<std::string> PropertiesWithoutColumnForm(TClass itemClass);

}  // namespace vq
