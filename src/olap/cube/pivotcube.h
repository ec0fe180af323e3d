// The in-memory back end of our cube engine: the rows of a cube's data, a
// pivot defined by a cube structure (vertical and horizontal dimensions to
// their drill-down depths, visible facts with their aggregates, value
// filters, descending and zero-free members, total columns), and the pivot
// written as a cube tree. Not safe for concurrent use.
//
// The tree it writes: the root is the grand total (caption text 371, key
// empty); its children are the members of the first vertical dimension, and
// so on down to the vertical depth. Every node holds one column record per
// pivot column, the facts' values as text ("." for decimals, empty without
// data). The columns are the horizontal member paths to the horizontal depth
// in member order, then, when the first horizontal dimension has dfTotal, a
// total column whose headers are text 371 on every level; without
// horizontal dimensions one column without headers. ColCount is the number
// of columns, MarkCount the number of horizontal levels.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "domain/olap/olapfields.h"

namespace vq {

class ICubeStruct;
class TCubeDimValues;
class TMemoryTable;
class TVQ7dbSQL;
class tdCubeData;

// The text of a fact value in a tree: integers without decimals, other
// values to fifteen significant digits, always with ".".
std::string PivotValueText(double value);

class TPivotCube {
 public:
  TPivotCube();
  ~TPivotCube();

  // Takes a copy of the rows (or the rows themselves); the structure's fields
  // name the table's columns by SrcName, else FieldName (ignoring case).
  void LoadRows(const TMemoryTable& table);
  void LoadRows(TMemoryTable&& table);
  // Takes the pivot; a field the rows lack raises Exception with text 12.
  // A dimension with a date or time modifier over a date-time column splits
  // it: year, quarter, month, ten days (1 to 3), ISO week, ISO day of the
  // week, day of the month, hour, minute and second as numbers; the date as
  // "yyyy-mm-dd" and the time as "hh:nn:ss". Over other columns a modifier
  // is ignored.
  void Define(ICubeStruct& structure);
  // Members of a dimension outside its non-empty list are left out; a
  // filter names a dimension of the structure, else a column of the rows.
  void SetValueFilters(const TCubeDimValues& filters);
  // Every dimension of the defined structure whose column the rows have, by
  // field name, with its members in their order.
  std::vector<std::pair<std::string, std::vector<std::string>>> DimensionMembers() const;
  // Rows whose value of the field (a date-time as its days, a number) lies
  // outside from..to, both included, are left out, as are rows without a
  // value there; a field has one such filter, the last one set. The field
  // is a column of the rows or a dimension of the defined structure (a split
  // one bounds its column); another raises Exception with text 12.
  void SetRangeFilter(const std::string& field, double from, double to);
  void ClearRangeFilters();
  void BuildTree(tdCubeData& tree) const;
  // Called every few thousand rows while the pivot reads its rows' columns
  // or adds the rows up, so a long pivot lets other work run; what it raises
  // ends the work and passes on. Empty: nothing is called.
  void SetIdle(std::function<void()> idle);
  // The same tree aggregated by the database: one GROUPING SETS statement
  // over view, whose columns are the rows' own, with the filters as its
  // WHERE. Answers false, building nothing, when the pivot asks for what the
  // statement can not give as the rows do (a dimension that is not text, a
  // LAST fact, a column whose name is not plain, a date bound within a
  // second); raises what the database raises.
  bool BuildTreeInDatabase(TVQ7dbSQL& db, const std::string& view, tdCubeData& tree) const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace vq
