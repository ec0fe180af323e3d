// The cube window of our engine: the pivot of a cube as a table (vertical
// members down, horizontal members and facts across) under the report's
// title, the dimension fields dragged between the rows, the columns and the
// outside zone, expand and collapse, value and date filters, sort by a fact,
// percents, suppressed zeros, swapped axes, printing and designing the
// report's printed layout through its builders (the stored layout, or one
// made anew from the pivot), the report's buttons, export to HTML and to a
// spreadsheet, and a double-click on a figure handing its members to the
// report's drill-down.
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/olap/olapfields.h"
#include "olap/cube/cubelook.h"
#include "olap/cube/cubemodel.h"
#include "rtl/datetime.h"

class QWidget;

namespace vq {

class ICubeStruct;
class TOlapReport;
class tdCubeData;

// The table the window shows, made from a cube tree.
struct TPivotView {
  struct TRow {
    int Level = 0;  // 0: the grand total
    std::string Caption;
    // The vertical members of the row by field name.
    std::map<std::string, std::string> Members;
    std::vector<std::string> Cells;
    // Whether rows of the next level follow under this one.
    bool HasChildren = false;
  };
  // One per tree column and visible fact, in that order.
  std::vector<std::string> Headers;
  // The horizontal members of each table column by field name.
  std::vector<std::map<std::string, std::string>> ColumnMembers;
  // The fact of each table column (its index among the visible facts), and
  // whether the column is the horizontal total.
  std::vector<int> ColumnFacts;
  std::vector<bool> TotalColumns;
  std::vector<TRow> Rows;
};

// caption(dimension field, member key) gives the text a member shows.
using TMemberCaption = std::function<std::string(const std::string& dim, const std::string& key)>;
TPivotView BuildPivotView(tdCubeData& tree, ICubeStruct& structure, const TMemberCaption& caption);

// The view as an HTML table (UTF-8).
std::string PivotViewHtml(const TPivotView& view, const std::string& title);
// The view as an .xlsx workbook of one sheet named after the title: a row of
// the column headers (over an empty caption cell), then the rows as shown. A
// figure is a number cell; a percent or an empty figure stays text.
std::string PivotViewXlsx(const TPivotView& view, const std::string& title);

// Sibling rows ordered by the figures of a table column (a cell without a
// number first when ascending), each row keeping the rows under it; the
// grand total stays last.
void SortPivotView(TPivotView& view, int column, bool descending);
// Figures replaced by their share in percent ("12.50%"): of the grand total
// row's figure in the same column (ps_by_column), or of the sum of the row's
// figures of the same fact outside the total column (ps_by_row). A cell
// without a number or with a zero whole stays as it was.
void PivotViewPercents(TPivotView& view, tdPercentState state);

// How a table cell is painted; what is unset keeps the table's own.
struct TPivotCellLook {
  std::optional<int32_t> Background;
  std::optional<TCubeGridFont> Font;
};
// The cell of shown row row at column (0: the caption column): captions on
// "DimBkColor" in "DimFont", figures in "DataFont", figures of the total
// columns in "TotalFont", the grand total row in "GrandTotalFont". A font
// the look lacks falls back to "DefaultFont".
TPivotCellLook PivotCellLook(const TCubeGridLook& look, const TPivotView& view, size_t row, int column);
// The named font of the look, else its "DefaultFont"; none without either.
std::optional<TCubeGridFont> CubeLookFont(const TCubeGridLook& look, const std::string& element);

// The state of one cube window over its engine cube. Layout changes go into
// the structure of the report that owns the cube (so that its "Save" keeps
// them), or into the engine's own copy for a cube without a report, and the
// engine is given the changed structure (percents too, which the window
// computes); value and date filters go to the engine. Sort and collapsed
// rows belong to the window. The cube must exist while the model is used.
class TPivotWindowModel {
 public:
  struct TMember {
    std::string Key, Caption;
  };

  TPivotWindowModel(int32_t handle, TMemberCaption caption);

  int32_t Handle() const { return handle_; }
  // The report that owns the cube; null for none.
  TOlapReport* Report() const;

  // Dimension field names in pivot order: those on an axis, or for daOutDim
  // every dimension on neither table axis.
  std::vector<std::string> AxisFields(tdDimAxis axis) const;
  std::string FieldCaption(const std::string& field) const;
  // The whole layout at once (a drop on the field bar): rows and columns in
  // the order given, every other dimension outside. Unknown names raise.
  void SetAreas(const std::vector<std::string>& rows, const std::vector<std::string>& columns);
  // Moves one dimension to an axis at index (clamped to the end).
  void MoveField(const std::string& field, tdDimAxis axis, int index);
  // Rows become columns and columns rows, with their drill-down depths.
  void Swap();
  // The number of levels an axis shows; Expand and Collapse add or take one.
  int Depth(tdDimAxis axis) const;
  void Expand(tdDimAxis axis);
  void Collapse(tdDimAxis axis);
  // The total column: the first horizontal dimension's dfTotal (false
  // without horizontal dimensions).
  bool Totals() const;
  void SetTotals(bool on);
  // Rows whose figures are all empty or zero are left out, on every level.
  bool SuppressZeros() const;
  void SetSuppressZeros(bool on);
  // Kept in the structure, so a saved report shows its percents again.
  tdPercentState PercentState() const;
  void SetPercentState(tdPercentState state);
  // column: a table column counted without the caption column; -1 for none.
  void SortBy(int column, bool descending);
  int SortColumn() const { return sortColumn_; }
  bool SortDescending() const { return sortDescending_; }

  // The members of a dimension under the other dimensions' filters, in
  // member order.
  std::vector<TMember> Members(const std::string& field);
  // The selected keys; empty for no value filter.
  std::vector<std::string> ValueFilter(const std::string& field) const;
  void SetValueFilter(const std::string& field, const std::vector<std::string>& keys);
  // Date and date-time dimensions take a range of days as well.
  bool IsDateField(const std::string& field) const;
  void SetDateFilter(const std::string& field, TDateTime from, TDateTime to);

  // A shown row with rows under it hides or shows them.
  void ToggleRow(size_t shownRow);
  bool RowCollapsed(size_t shownRow) const;

  // The colours, fonts and charset the report gave the engine's window.
  TCubeGridLook Look() const;

  // Pivots again after a change made elsewhere.
  void Refresh();
  // The table as shown: sorted, in percents, without the collapsed rows.
  const TPivotView& View() const { return shown_; }
  // The pivot as the engine gives it.
  const TPivotView& FullView() const { return full_; }

 private:
  ICubeStruct& Layout() const;
  IPtr<ICubeDim> Dim(const std::string& field) const;
  // Hands the layout to the engine and pivots again.
  void Redefine();
  void MakeShown();
  static std::string RowKey(const TPivotView::TRow& row);

  int32_t handle_;
  TMemberCaption caption_;
  TPivotView full_, shown_;
  int sortColumn_ = -1;
  bool sortDescending_ = false;
  std::set<std::string> collapsed_;
};

// The dialogs of the window's filters, run through the program's dialogs:
// the members to keep (all checked: keys empty, no filter), and a range of
// whole days. False when cancelled.
bool EditPivotValueFilter(QWidget* parent, const std::string& caption,
                          const std::vector<TPivotWindowModel::TMember>& members, std::vector<std::string>& keys);
bool EditPivotDateFilter(QWidget* parent, const std::string& caption, TDateTime& from, TDateTime& to);

// Shows the window of the engine's cube handle (CubeWindowHook).
void ShowCubeWindow(int32_t handle, bool modal);
// The program's start-up: the engine shows this window.
void InstallCubeWindow();

}  // namespace vq
