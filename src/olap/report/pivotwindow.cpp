#include "olap/report/pivotwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <optional>

#include "kernel/programcontext.h"
#include "olap/cube/cubeconsts.h"
#include "olap/cube/cubedata.h"
#include "olap/cube/cubedll.h"
#include "olap/cube/cubeengine.h"
#include "olap/cube/cubemodel.h"
#include "olap/report/olapreport.h"
#include "rtl/format.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "rtl/xlsxwriter.h"
#include "rtl/xmltext.h"

namespace vq {

namespace {

constexpr int kIndent = 3;

struct TPlacedDim {
  int32_t Position;
  std::string Name;
};

// The dimensions of an axis in pivot order, to the drill-down depth.
std::vector<std::string> AxisDims(ICubeStruct& structure, tdDimAxis axis, int32_t drill) {
  std::vector<TPlacedDim> placed;
  IPtr<ICubeDims> dims = structure.GetDims();
  for (int32_t i = 0; i < dims->Count(); ++i) {
    IPtr<ICubeDim> dim = dims->GetDim(i);
    if (dim->GetDimAxis() == axis) placed.push_back({dim->GetPosition(), dim->GetFieldName()});
  }
  std::stable_sort(placed.begin(), placed.end(), [](auto& a, auto& b) { return a.Position < b.Position; });
  if (drill >= 0 && size_t(drill) < placed.size()) placed.resize(size_t(drill));
  std::vector<std::string> names;
  for (const TPlacedDim& p : placed) names.push_back(p.Name);
  return names;
}

void AddRows(TCubeNode& node, const std::vector<std::string>& down, std::map<std::string, std::string> members,
             int columns, int facts, const TMemberCaption& caption, TPivotView& view) {
  TPivotView::TRow row;
  row.Level = node.Level();
  if (row.Level > 0 && size_t(row.Level) <= down.size()) {
    const std::string& dim = down[size_t(row.Level - 1)];
    members[dim] = node.Key;
    row.Caption = std::string(size_t(kIndent * (row.Level - 1)), ' ') + caption(dim, node.Key);
  } else {
    row.Caption = node.Caption;
  }
  row.Members = members;
  row.HasChildren = node.ChildCount() > 0;
  for (int c = 0; c < columns; ++c) {
    TCubeCol* col = c < node.ColCount() ? node.OwnCol(c) : nullptr;
    for (int f = 0; f < facts; ++f)
      row.Cells.push_back(col != nullptr && f < col->FactValues().Count() ? col->FactValues().Strings(f) : "");
  }
  view.Rows.push_back(std::move(row));
  for (int i = 0; i < node.ChildCount(); ++i) AddRows(*node.Child(i), down, members, columns, facts, caption, view);
}

IOlapReportEvents* EventsOf(int32_t handle) { return dynamic_cast<IOlapReportEvents*>(CubeWindowEvents(handle)); }

// The engine writes the total column with the totals text on every level.
bool IsTotalColumn(TCubeCol& col, size_t levels) {
  if (levels == 0 || col.Headers().Count() == 0) return false;
  const std::string totals = GetCubeConst(sCubeTotals);
  for (int h = 0; h < col.Headers().Count(); ++h)
    if (col.Headers().Strings(h) != totals) return false;
  return true;
}

std::optional<double> Figure(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [last, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || last != end) return std::nullopt;
  return value;
}

std::string PercentText(double share) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f%%", share);
  return buffer;
}

// Orders the blocks of rows of one level in rows[begin, end): a block is a
// row of that level and the deeper rows after it.
void SortLevel(std::vector<TPivotView::TRow>& rows, size_t begin, size_t end, int level, int column, bool descending) {
  struct TBlock {
    size_t Begin, End;
  };
  std::vector<TBlock> blocks;
  for (size_t i = begin; i < end;) {
    size_t j = i + 1;
    while (j < end && rows[j].Level > rows[i].Level) ++j;
    blocks.push_back({i, j});
    i = j;
  }
  for (const TBlock& b : blocks)
    if (b.End - b.Begin > 2) SortLevel(rows, b.Begin + 1, b.End, level + 1, column, descending);
  auto figure = [&](const TBlock& b) {
    const auto& cells = rows[b.Begin].Cells;
    return size_t(column) < cells.size() ? Figure(cells[size_t(column)]) : std::nullopt;
  };
  std::stable_sort(blocks.begin(), blocks.end(), [&](const TBlock& a, const TBlock& b) {
    const std::optional<double> x = figure(a), y = figure(b);
    if (descending) return y < x;
    return x < y;
  });
  std::vector<TPivotView::TRow> sorted;
  sorted.reserve(end - begin);
  for (const TBlock& b : blocks)
    for (size_t i = b.Begin; i < b.End; ++i) sorted.push_back(std::move(rows[i]));
  std::move(sorted.begin(), sorted.end(), rows.begin() + std::ptrdiff_t(begin));
}

}  // namespace

TPivotView BuildPivotView(tdCubeData& tree, ICubeStruct& structure, const TMemberCaption& caption) {
  TPivotView view;
  const std::vector<std::string> down = AxisDims(structure, daVertDim, structure.GetvDrillDown());
  const std::vector<std::string> across = AxisDims(structure, daHorDim, structure.GethDrillDown());
  std::vector<std::string> facts;
  IPtr<ICubeFacts> list = structure.GetFacts();
  for (int32_t i = 0; i < list->Count(); ++i) {
    IPtr<ICubeFact> fact = list->GetFact(i);
    if (!fact->GetVisible()) continue;
    const std::string shown = fact->GetCaption();
    facts.push_back(shown.empty() ? std::string(fact->GetFieldName()) : shown);
  }
  const int columns = std::max<int>(tree.ColCount, 1);
  TCubeNode& root = tree.Root();
  for (int c = 0; c < columns; ++c) {
    std::map<std::string, std::string> members;
    std::string heading;
    TCubeCol* col = c < root.ColCount() ? root.OwnCol(c) : nullptr;
    const bool total = col != nullptr && IsTotalColumn(*col, across.size());
    for (int h = 0; col != nullptr && h < col->Headers().Count(); ++h) {
      const std::string key = col->Headers().Strings(h);
      if (size_t(h) < across.size()) {
        // The total column stands for every member: a click there names none.
        if (!total) members[across[size_t(h)]] = key;
        heading += (heading.empty() ? "" : " / ") + caption(across[size_t(h)], key);
      } else {
        heading += (heading.empty() ? "" : " / ") + key;
      }
    }
    for (size_t f = 0; f < facts.size(); ++f) {
      view.Headers.push_back(heading.empty() ? facts[f] : heading + " / " + facts[f]);
      view.ColumnMembers.push_back(members);
      view.ColumnFacts.push_back(int(f));
      view.TotalColumns.push_back(total);
    }
  }
  AddRows(root, down, {}, columns, int(facts.size()), caption, view);
  // The grand total closes the table.
  if (!view.Rows.empty()) std::rotate(view.Rows.begin(), view.Rows.begin() + 1, view.Rows.end());
  return view;
}

std::string PivotViewHtml(const TPivotView& view, const std::string& title) {
  std::string html =
      "<HTML>\n<HEAD>\n<META http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n<TITLE>" +
      Escaped(title, TEscapeMode::Html) + "</TITLE>\n</HEAD>\n<BODY>\n<TABLE border=1>\n<TR><TH></TH>";
  for (const std::string& h : view.Headers) html += "<TH>" + Escaped(h, TEscapeMode::Html) + "</TH>";
  html += "</TR>\n";
  for (const TPivotView::TRow& row : view.Rows) {
    html += "<TR><TD>" + Escaped(row.Caption, TEscapeMode::Html) + "</TD>";
    for (const std::string& cell : row.Cells) html += "<TD align=right>" + Escaped(cell, TEscapeMode::Html) + "</TD>";
    html += "</TR>\n";
  }
  return html + "</TABLE>\n</BODY>\n</HTML>\n";
}

std::string PivotViewXlsx(const TPivotView& view, const std::string& title) {
  TXlsxSheet sheet(title);
  std::vector<size_t> widths(view.Headers.size() + 1, 0);
  auto widen = [&widths](size_t column, const std::string& text) {
    if (column < widths.size()) widths[column] = std::max(widths[column], text.size());
  };
  sheet.NewRow();
  for (size_t c = 0; c < view.Headers.size(); ++c) {
    sheet.Add(c + 1, TXlsxCell::OfText(view.Headers[c]));
    widen(c + 1, view.Headers[c]);
  }
  for (const TPivotView::TRow& row : view.Rows) {
    sheet.NewRow();
    sheet.Add(0, TXlsxCell::OfText(row.Caption));
    widen(0, row.Caption);
    for (size_t c = 0; c < row.Cells.size(); ++c) {
      const std::optional<double> figure = Figure(row.Cells[c]);
      sheet.Add(c + 1, figure ? TXlsxCell::OfNumber(*figure) : TXlsxCell::OfText(row.Cells[c]));
      widen(c + 1, row.Cells[c]);
    }
  }
  for (size_t c = 0; c < widths.size(); ++c) sheet.SetColumnWidth(c, double(std::clamp<size_t>(widths[c] + 2, 8, 60)));
  return sheet.Workbook();
}

void SortPivotView(TPivotView& view, int column, bool descending) {
  if (column < 0 || view.Rows.empty()) return;
  // The grand total closes the table and is not sorted.
  const size_t end = view.Rows.back().Level == 0 ? view.Rows.size() - 1 : view.Rows.size();
  SortLevel(view.Rows, 0, end, 1, column, descending);
}

void PivotViewPercents(TPivotView& view, tdPercentState state) {
  if (state == ps_none || view.Rows.empty()) return;
  const TPivotView::TRow* total = nullptr;
  for (const TPivotView::TRow& row : view.Rows)
    if (row.Level == 0) total = &row;
  std::vector<std::vector<std::string>> shares;
  for (const TPivotView::TRow& row : view.Rows) {
    std::vector<std::string> cells = row.Cells;
    for (size_t c = 0; c < cells.size(); ++c) {
      const std::optional<double> value = Figure(row.Cells[c]);
      if (!value) continue;
      double whole = 0;
      if (state == ps_by_column) {
        if (total == nullptr || c >= total->Cells.size()) continue;
        whole = Figure(total->Cells[c]).value_or(0);
      } else {
        for (size_t o = 0; o < row.Cells.size() && o < view.ColumnFacts.size(); ++o)
          if (view.ColumnFacts[o] == view.ColumnFacts[c] && !view.TotalColumns[o])
            whole += Figure(row.Cells[o]).value_or(0);
      }
      if (whole != 0) cells[c] = PercentText(*value * 100 / whole);
    }
    shares.push_back(std::move(cells));
  }
  for (size_t r = 0; r < view.Rows.size(); ++r) view.Rows[r].Cells = std::move(shares[r]);
}

// --- the window's look

std::optional<TCubeGridFont> CubeLookFont(const TCubeGridLook& look, const std::string& element) {
  for (const std::string& name : {element, std::string("DefaultFont")})
    if (const auto found = look.Fonts.find(name); found != look.Fonts.end()) return found->second;
  return std::nullopt;
}

TPivotCellLook PivotCellLook(const TCubeGridLook& look, const TPivotView& view, size_t row, int column) {
  TPivotCellLook cell;
  std::string font = "DataFont";
  if (column == 0) {
    if (const auto found = look.Colors.find("DimBkColor"); found != look.Colors.end()) cell.Background = found->second;
    font = "DimFont";
  } else if (size_t(column - 1) < view.TotalColumns.size() && view.TotalColumns[size_t(column - 1)]) {
    font = "TotalFont";
  }
  if (row < view.Rows.size() && view.Rows[row].Level == 0) font = "GrandTotalFont";
  cell.Font = CubeLookFont(look, font);
  return cell;
}

// --- the window's model

TPivotWindowModel::TPivotWindowModel(int32_t handle, TMemberCaption caption)
    : handle_(handle), caption_(std::move(caption)) {
  Refresh();
}

TCubeGridLook TPivotWindowModel::Look() const { return CubeWindowLook(handle_); }

TOlapReport* TPivotWindowModel::Report() const { return dynamic_cast<TOlapReport*>(CubeWindowEvents(handle_)); }

ICubeStruct& TPivotWindowModel::Layout() const {
  if (TOlapReport* report = Report()) return *report->GetCubeStruct();
  // The engine holds its copy while the cube lives.
  return *CubeWindowStructure(handle_);
}

IPtr<ICubeDim> TPivotWindowModel::Dim(const std::string& field) const {
  IPtr<ICubeDim> dim = Layout().GetDims()->FindDim(field.c_str());
  if (!dim) throw Exception(Format("The cube has no dimension %s.", {field}));
  return dim;
}

std::vector<std::string> TPivotWindowModel::AxisFields(tdDimAxis axis) const {
  if (axis == daVertDim || axis == daHorDim) return AxisDims(Layout(), axis, -1);
  std::vector<std::string> names;
  IPtr<ICubeDims> dims = Layout().GetDims();
  for (int32_t i = 0; i < dims->Count(); ++i) {
    IPtr<ICubeDim> dim = dims->GetDim(i);
    if (dim->GetDimAxis() != daVertDim && dim->GetDimAxis() != daHorDim) names.push_back(dim->GetFieldName());
  }
  return names;
}

std::string TPivotWindowModel::FieldCaption(const std::string& field) const {
  IPtr<ICubeDim> dim = Dim(field);
  const std::string caption = dim->GetCaption();
  return caption.empty() ? field : caption;
}

void TPivotWindowModel::SetAreas(const std::vector<std::string>& rows, const std::vector<std::string>& columns) {
  std::set<std::string> placed;
  for (const std::vector<std::string>* axis : {&rows, &columns})
    for (const std::string& field : *axis)
      if (!placed.insert(UpperCase(Dim(field)->GetFieldName())).second)
        throw Exception(Format("The dimension %s is placed twice.", {field}));
  ICubeStruct& layout = Layout();
  // An axis whose fields change shows all its levels, so a dropped field shows.
  if (rows != AxisFields(daVertDim)) layout.SetvDrillDown(-1);
  if (columns != AxisFields(daHorDim)) layout.SethDrillDown(-1);
  IPtr<ICubeDims> dims = layout.GetDims();
  for (int32_t i = 0; i < dims->Count(); ++i) {
    IPtr<ICubeDim> dim = dims->GetDim(i);
    if (!placed.count(UpperCase(dim->GetFieldName())) &&
        (dim->GetDimAxis() == daVertDim || dim->GetDimAxis() == daHorDim))
      dim->SetDimAxis(daOutDim);
  }
  for (const auto& [axis, fields] : {std::pair{daVertDim, &rows}, std::pair{daHorDim, &columns}})
    for (size_t i = 0; i < fields->size(); ++i) {
      IPtr<ICubeDim> dim = Dim((*fields)[i]);
      dim->SetDimAxis(axis);
      dim->SetPosition(int32_t(i));
    }
  Redefine();
}

void TPivotWindowModel::MoveField(const std::string& field, tdDimAxis axis, int index) {
  const std::string name = Dim(field)->GetFieldName();
  std::vector<std::string> rows = AxisFields(daVertDim), columns = AxisFields(daHorDim);
  for (std::vector<std::string>* list : {&rows, &columns}) std::erase(*list, name);
  if (axis == daVertDim || axis == daHorDim) {
    std::vector<std::string>& target = axis == daVertDim ? rows : columns;
    target.insert(target.begin() + std::clamp<std::ptrdiff_t>(index, 0, std::ptrdiff_t(target.size())), name);
  }
  SetAreas(rows, columns);
}

void TPivotWindowModel::Swap() {
  ICubeStruct& layout = Layout();
  IPtr<ICubeDims> dims = layout.GetDims();
  for (int32_t i = 0; i < dims->Count(); ++i) {
    IPtr<ICubeDim> dim = dims->GetDim(i);
    if (dim->GetDimAxis() == daVertDim)
      dim->SetDimAxis(daHorDim);
    else if (dim->GetDimAxis() == daHorDim)
      dim->SetDimAxis(daVertDim);
  }
  const int32_t down = layout.GetvDrillDown();
  layout.SetvDrillDown(layout.GethDrillDown());
  layout.SethDrillDown(down);
  Redefine();
}

int TPivotWindowModel::Depth(tdDimAxis axis) const {
  const int count = int(AxisFields(axis).size());
  const int32_t drill = axis == daVertDim ? Layout().GetvDrillDown() : Layout().GethDrillDown();
  return drill < 0 ? count : std::min(count, int(drill));
}

void TPivotWindowModel::Expand(tdDimAxis axis) {
  const int depth = Depth(axis) + 1;
  const int32_t drill = depth >= int(AxisFields(axis).size()) ? -1 : depth;
  axis == daVertDim ? Layout().SetvDrillDown(drill) : Layout().SethDrillDown(drill);
  Redefine();
}

void TPivotWindowModel::Collapse(tdDimAxis axis) {
  const int32_t drill = std::max(0, Depth(axis) - 1);
  axis == daVertDim ? Layout().SetvDrillDown(drill) : Layout().SethDrillDown(drill);
  Redefine();
}

bool TPivotWindowModel::Totals() const {
  const std::vector<std::string> columns = AxisFields(daHorDim);
  return !columns.empty() && Dim(columns.front())->GetDimFlags().Contains(dfTotal);
}

void TPivotWindowModel::SetTotals(bool on) {
  const std::vector<std::string> columns = AxisFields(daHorDim);
  if (columns.empty()) return;
  IPtr<ICubeDim> dim = Dim(columns.front());
  tdDimFlags flags = dim->GetDimFlags();
  if (on)
    flags.Include(dfTotal);
  else
    flags.Exclude(dfTotal);
  dim->SetDimFlags(flags);
  Redefine();
}

bool TPivotWindowModel::SuppressZeros() const {
  const std::vector<std::string> rows = AxisFields(daVertDim);
  return !rows.empty() && std::all_of(rows.begin(), rows.end(), [this](const std::string& field) {
    return Dim(field)->GetDimFlags().Contains(dfExcludeZeros);
  });
}

void TPivotWindowModel::SetSuppressZeros(bool on) {
  for (const std::string& field : AxisFields(daVertDim)) {
    IPtr<ICubeDim> dim = Dim(field);
    tdDimFlags flags = dim->GetDimFlags();
    if (on)
      flags.Include(dfExcludeZeros);
    else
      flags.Exclude(dfExcludeZeros);
    dim->SetDimFlags(flags);
  }
  Redefine();
}

tdPercentState TPivotWindowModel::PercentState() const { return Layout().GetPercentState(); }

void TPivotWindowModel::SetPercentState(tdPercentState state) {
  Layout().SetPercentState(state);
  Redefine();
}

void TPivotWindowModel::SortBy(int column, bool descending) {
  sortColumn_ = column;
  sortDescending_ = descending;
  MakeShown();
}

std::vector<TPivotWindowModel::TMember> TPivotWindowModel::Members(const std::string& field) {
  const std::string name = Dim(field)->GetFieldName();
  const std::vector<std::string> kept = ValueFilter(name);
  // A probe pivot with this dimension alone down and its own filter off.
  IPtr<ICubeStruct> probe = Layout().Clone();
  IPtr<ICubeDims> dims = probe->GetDims();
  for (int32_t i = 0; i < dims->Count(); ++i) {
    IPtr<ICubeDim> dim = dims->GetDim(i);
    if (SameText(dim->GetFieldName(), name)) {
      dim->SetDimAxis(daVertDim);
      dim->SetDimFlags(tdDimFlags{});
    } else if (dim->GetDimAxis() == daVertDim || dim->GetDimAxis() == daHorDim) {
      dim->SetDimAxis(daOutDim);
    }
  }
  probe->SetvDrillDown(-1);
  probe->SethDrillDown(-1);
  struct TRestore {
    TPivotWindowModel& Model;
    std::string Field;
    std::vector<std::string> Keys;
    ~TRestore() {
      if (CubeEntries().SetCubeIndex(Model.handle_, 0) != 0) return;
      CubeEntries().DefineCubeStruct(&Model.Layout());
      TStringList lines;
      for (const std::string& key : Keys) lines.Add(key);
      SetCubeValuesFilter(Field, lines);
    }
  } restore{*this, name, kept};
  CheckCubeResult(CubeEntries().SetCubeIndex(handle_, 0));
  CheckCubeResult(SetCubeValuesFilter(name, TStringList()));
  CheckCubeResult(CubeEntries().DefineCubeStruct(probe.Get()));
  tdCubeData tree;
  TMemoryStream stream;
  StringToStream(stream, CubeWindowTree(handle_));
  stream.SetPosition(0);
  tree.LoadFromStream(stream);
  std::vector<TMember> members;
  for (int i = 0; i < tree.Root().ChildCount(); ++i) {
    const std::string key = tree.Root().Child(i)->Key;
    members.push_back({key, caption_ ? caption_(name, key) : key});
  }
  return members;
}

std::vector<std::string> TPivotWindowModel::ValueFilter(const std::string& field) const {
  CheckCubeResult(CubeEntries().SetCubeIndex(handle_, 0));
  TStringList lines;
  CheckCubeResult(GetCubeValuesFilter(field, lines));
  std::vector<std::string> keys;
  for (int i = 0; i < lines.Count(); ++i) keys.push_back(lines.Strings(i));
  return keys;
}

void TPivotWindowModel::SetValueFilter(const std::string& field, const std::vector<std::string>& keys) {
  const std::string name = Dim(field)->GetFieldName();
  CheckCubeResult(CubeEntries().SetCubeIndex(handle_, 0));
  TStringList lines;
  for (const std::string& key : keys) lines.Add(key);
  CheckCubeResult(SetCubeValuesFilter(name, lines));
  Refresh();
}

bool TPivotWindowModel::IsDateField(const std::string& field) const {
  const tdOLAPFieldType type = Dim(field)->GetFieldType();
  return type == oftDate || type == oftDateTime;
}

void TPivotWindowModel::SetDateFilter(const std::string& field, TDateTime from, TDateTime to) {
  const std::string name = Dim(field)->GetFieldName();
  CheckCubeResult(CubeEntries().SetCubeIndex(handle_, 0));
  CheckCubeResult(CubeEntries().SetDateFilter(name.c_str(), from.Value(), to.Value()));
  Refresh();
}

std::string TPivotWindowModel::RowKey(const TPivotView::TRow& row) {
  std::string key = std::to_string(row.Level);
  for (const auto& [dim, member] : row.Members) key += '\x1f' + dim + '\x1e' + member;
  return key;
}

void TPivotWindowModel::ToggleRow(size_t shownRow) {
  if (shownRow >= shown_.Rows.size()) return;
  const TPivotView::TRow& row = shown_.Rows[shownRow];
  if (row.Level == 0 || !row.HasChildren) return;
  const std::string key = RowKey(row);
  if (!collapsed_.erase(key)) collapsed_.insert(key);
  MakeShown();
}

bool TPivotWindowModel::RowCollapsed(size_t shownRow) const {
  return shownRow < shown_.Rows.size() && collapsed_.count(RowKey(shown_.Rows[shownRow])) > 0;
}

void TPivotWindowModel::Redefine() {
  CheckCubeResult(CubeEntries().SetCubeIndex(handle_, 0));
  CheckCubeResult(CubeEntries().DefineCubeStruct(&Layout()));
  Refresh();
}

void TPivotWindowModel::Refresh() {
  tdCubeData tree;
  TMemoryStream stream;
  StringToStream(stream, CubeWindowTree(handle_));
  stream.SetPosition(0);
  tree.LoadFromStream(stream);
  full_ = BuildPivotView(tree, *CubeWindowStructure(handle_), caption_);
  MakeShown();
}

void TPivotWindowModel::MakeShown() {
  TPivotView view = full_;
  PivotViewPercents(view, PercentState());
  SortPivotView(view, sortColumn_, sortDescending_);
  std::vector<TPivotView::TRow> rows;
  int hiddenBelow = -1;  // rows deeper than this level are under a collapsed row
  for (TPivotView::TRow& row : view.Rows) {
    if (hiddenBelow >= 0 && row.Level > hiddenBelow) continue;
    hiddenBelow = row.Level > 0 && row.HasChildren && collapsed_.count(RowKey(row)) ? row.Level : -1;
    rows.push_back(std::move(row));
  }
  view.Rows = std::move(rows);
  shown_ = std::move(view);
}

// --- the window

namespace {

constexpr const char* kFieldMime = "application/x-vq-cube-field";

// A colour of the look: 0x00BBGGRR, or a system colour taken from palette.
QColor LookColor(int32_t color, const QPalette& palette) {
  if (uint32_t(color) & 0x80000000u) {
    switch (color & 0xFF) {
      case 5:
        return palette.color(QPalette::Base);
      case 8:
        return palette.color(QPalette::Text);
      default:
        return palette.color(QPalette::Window);
    }
  }
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QFont LookFont(const TCubeGridFont& look, const QFont& base) {
  QFont font = base;
  if (!look.Name.empty()) font.setFamily(QString::fromStdString(look.Name));
  if (look.Size > 0) font.setPointSize(look.Size);
  font.setBold(look.Style & 1);
  font.setItalic(look.Style & 2);
  font.setUnderline(look.Style & 4);
  font.setStrikeOut(look.Style & 8);
  return font;
}

std::optional<QColor> FindLookColor(const TCubeGridLook& look, const char* key, const QPalette& palette) {
  const auto found = look.Colors.find(key);
  if (found == look.Colors.end()) return std::nullopt;
  return LookColor(found->second, palette);
}

// A field bar: the dimensions of one area, dragged from bar to bar; a drop
// names the field and the place, and the window lays the pivot out anew.
class TFieldBar : public QListWidget {
 public:
  TFieldBar(const QString& name, QWidget* parent) : QListWidget(parent) {
    setObjectName(name);
    setFlow(QListView::LeftToRight);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFixedHeight(fontMetrics().height() * 2 + 10);
  }
  std::function<void(const std::string& field, int index)> OnDrop;

 protected:
  QStringList mimeTypes() const override { return {kFieldMime}; }
  QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override {
    auto* data = new QMimeData();
    if (!items.isEmpty()) data->setData(kFieldMime, items.first()->data(Qt::UserRole).toString().toUtf8());
    return data;
  }
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (event->mimeData()->hasFormat(kFieldMime)) event->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (event->mimeData()->hasFormat(kFieldMime)) event->acceptProposedAction();
  }
  void dropEvent(QDropEvent* event) override {
    if (!event->mimeData()->hasFormat(kFieldMime)) return;
    const std::string field = event->mimeData()->data(kFieldMime).toStdString();
    QListWidgetItem* at = itemAt(event->position().toPoint());
    const int index = at != nullptr ? row(at) : count();
    // Copy, not move: the window refills every bar itself, the source must
    // not remove an item of its own afterwards.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (OnDrop) QTimer::singleShot(0, this, [this, field, index] { OnDrop(field, index); });
  }
};

class TCubeWindow : public QDialog {
 public:
  static constexpr int kMinimumWidth = 720, kMinimumHeight = 480;

  TCubeWindow(int32_t handle, TMemberCaption caption, const TOlapReportCallbacks* callbacks)
      : model_(handle, std::move(caption)), callbacks_(callbacks) {
    setObjectName("CubeWindow");
    setWindowTitle(QString::fromStdU16String(CubeWindowCaption(handle)));
    resize(900, 560);
    auto* layout = new QVBoxLayout(this);

    auto* fields = new QGridLayout();
    const std::pair<tdDimAxis, const char*> bars[] = {
        {daOutDim, "FieldsOutside"}, {daVertDim, "FieldsRows"}, {daHorDim, "FieldsColumns"}};
    const QString titles[] = {tr("Outside"), tr("Rows"), tr("Columns")};
    for (int i = 0; i < 3; ++i) {
      auto* bar = new TFieldBar(bars[i].second, this);
      const tdDimAxis axis = bars[i].first;
      bar->OnDrop = [this, axis](const std::string& field, int index) {
        Run([&] { model_.MoveField(field, axis, index); });
      };
      connect(bar, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { EditValueFilter(); });
      connect(bar, &QListWidget::itemClicked, this, [this, bar](QListWidgetItem* item) { SelectField(bar, item); });
      fields->addWidget(new QLabel(titles[i], this), i, 0);
      fields->addWidget(bar, i, 1);
      bars_[i] = {axis, bar};
    }
    layout->addLayout(fields);

    auto* tools = new QHBoxLayout();
    auto tool = [this, tools](const QString& text, const char* name, auto action) {
      auto* button = new QPushButton(text, this);
      button->setObjectName(name);
      tools->addWidget(button);
      connect(button, &QPushButton::clicked, this, [this, action] { Run(action); });
      return button;
    };
    tool(tr("Expand rows"), "ExpandRows", [this] { model_.Expand(daVertDim); });
    tool(tr("Collapse rows"), "CollapseRows", [this] { model_.Collapse(daVertDim); });
    tool(tr("Expand columns"), "ExpandColumns", [this] { model_.Expand(daHorDim); });
    tool(tr("Collapse columns"), "CollapseColumns", [this] { model_.Collapse(daHorDim); });
    tool(tr("Swap"), "Swap", [this] { model_.Swap(); });
    filterButton_ = new QPushButton(tr("Filter..."), this);
    filterButton_->setObjectName("ValueFilter");
    tools->addWidget(filterButton_);
    connect(filterButton_, &QPushButton::clicked, this, [this] { EditValueFilter(); });
    dateButton_ = new QPushButton(tr("Dates..."), this);
    dateButton_->setObjectName("DateFilter");
    tools->addWidget(dateButton_);
    connect(dateButton_, &QPushButton::clicked, this, [this] { EditDateFilter(); });
    totals_ = new QCheckBox(tr("Totals"), this);
    totals_->setObjectName("Totals");
    tools->addWidget(totals_);
    connect(totals_, &QCheckBox::toggled, this, [this](bool on) {
      if (!filling_) Run([&] { model_.SetTotals(on); });
    });
    zeros_ = new QCheckBox(tr("Suppress zeros"), this);
    zeros_->setObjectName("SuppressZeros");
    tools->addWidget(zeros_);
    connect(zeros_, &QCheckBox::toggled, this, [this](bool on) {
      if (!filling_) Run([&] { model_.SetSuppressZeros(on); });
    });
    percents_ = new QComboBox(this);
    percents_->setObjectName("Percents");
    percents_->addItems({tr("Figures"), tr("Percent of column"), tr("Percent of row")});
    tools->addWidget(percents_);
    connect(percents_, &QComboBox::currentIndexChanged, this, [this](int index) {
      if (!filling_) Run([&] { model_.SetPercentState(tdPercentState(index)); });
    });
    tools->addStretch();
    layout->addLayout(tools);

    // The grid's title: the report's caption over the table.
    title_ = new QLabel(windowTitle(), this);
    title_->setObjectName("PivotTitle");
    title_->setVisible(!windowTitle().isEmpty());
    layout->addWidget(title_);

    table_ = new QTableWidget(this);
    table_->setObjectName("PivotTable");
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSortIndicatorShown(true);
    // The table takes what the bars and tools leave.
    layout->addWidget(table_, 1);
    // A figure's members reach the report's drill-down through _GetDimValue.
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) { FigureDoubleClicked(r, c); });
    // A click on a row's caption opens or closes the rows under it.
    connect(table_, &QTableWidget::cellClicked, this, [this](int r, int c) {
      if (c == 0) Run([&] { model_.ToggleRow(size_t(r)); });
    });
    // A click on a figure column's header sorts by it: ascending, descending, unsorted.
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
      if (section < 1) return;
      const int column = section - 1;
      Run([&] {
        if (model_.SortColumn() != column)
          model_.SortBy(column, false);
        else if (!model_.SortDescending())
          model_.SortBy(column, true);
        else
          model_.SortBy(-1, false);
      });
    });

    auto* buttons = new QHBoxLayout();
    const bool printable = callbacks_ != nullptr && callbacks_->PrintReport != nullptr;
    auto* print = new QPushButton(tr("Print"), this);
    print->setObjectName("Print");
    print->setEnabled(printable);
    buttons->addWidget(print);
    connect(print, &QPushButton::clicked, this, [this] { Run([&] { Print(false); }); });
    // The report's printed layout opens in its builder's designer.
    auto* design = new QPushButton(tr("Design report"), this);
    design->setObjectName("Design");
    design->setEnabled(printable);
    buttons->addWidget(design);
    connect(design, &QPushButton::clicked, this, [this] { Run([&] { Print(true); }); });
    // A stored layout is printed as it is unless the user asks for one made
    // anew from the pivot (after the report's parameters).
    rebuild_ = new QCheckBox(tr("New layout from the pivot"), this);
    rebuild_->setObjectName("Rebuild");
    rebuild_->setEnabled(printable);
    buttons->addWidget(rebuild_);
    auto* exportButton = new QPushButton(tr("Export to HTML"), this);
    exportButton->setObjectName("ExportHtml");
    buttons->addWidget(exportButton);
    connect(exportButton, &QPushButton::clicked, this, [this] { Run([&] { ExportHtml(); }); });
    auto* excelButton = new QPushButton(tr("Export to Excel"), this);
    excelButton->setObjectName("ExportXlsx");
    buttons->addWidget(excelButton);
    connect(excelButton, &QPushButton::clicked, this, [this] { Run([&] { ExportXlsx(); }); });
    buttons->addStretch();
    for (const TCubeWindowButton& b : CubeWindowButtons(handle)) {
      auto* button = new QPushButton(QString::fromStdString(b.Caption), this);
      button->setObjectName(QString("CubeButton%1").arg(b.Id));
      button->setToolTip(QString::fromStdString(b.Hint));
      if (!b.Icon.empty()) {
        QPixmap glyph;
        if (glyph.loadFromData(QByteArray::fromStdString(b.Icon))) {
          button->setIcon(QIcon(glyph));
          button->setIconSize(glyph.size());
        }
      }
      buttons->addWidget(button);
      connect(button, &QPushButton::clicked, this, [this, handle, b] {
        if (b.Click != nullptr) b.Click(b.Data, b.Id);
        if (CubeExists(handle) && CubeWindowHidden(handle)) close();
      });
    }
    layout->addLayout(buttons);
    // Below this the table shows a row or two under the bars and tools.
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    Fill();
    // Where the report placed the window; a rectangle too small for the
    // table (a report's first placement is 400 x 300) keeps the window's own size.
    CheckCubeResult(CubeEntries().SetCubeIndex(handle, 0));
    int32_t bounds[4] = {};
    CubeEntries().GetCubeWindowPos(bounds);
    const int width = bounds[2] - bounds[0], height = bounds[3] - bounds[1];
    if (width > 0 && height > 0) {
      move(bounds[0], bounds[1]);
      if (width >= kMinimumWidth && height >= kMinimumHeight) resize(width, height);
    }
  }

  // The engine keeps the window's rectangle for the report to store.
  void KeepBounds() {
    if (!CubeExists(model_.Handle()) || CubeEntries().SetCubeIndex(model_.Handle(), 0) != 0) return;
    const QRect r = geometry();
    CubeEntries().SetCubeWindowPos(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
  }

  TPivotWindowModel& Model() { return model_; }

 private:
  // The dialogs of the report that owns the cube; the program's for a cube
  // no report owns (this window is a view: nothing else could hand them in).
  TUserDialogs& Dialogs() const {
    if (TOlapReport* report = model_.Report()) return report->Dialogs();
    return ProgramDialogs();
  }
  // Runs a user's action; a failure is shown and the window stays as it was.
  template <class F>
  void Run(F&& action) {
    if (!CubeExists(model_.Handle())) return;
    try {
      action();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
      Dialogs().ShowMessage(TMessageKind::Error, e.what());
    }
    Fill();
  }

  void SelectField(QListWidget* bar, QListWidgetItem* item) {
    for (const auto& [axis, other] : bars_)
      if (other != bar) other->clearSelection();
    selected_ = item != nullptr ? item->data(Qt::UserRole).toString().toStdString() : std::string();
    UpdateFilterButtons();
  }

  void UpdateFilterButtons() {
    filterButton_->setEnabled(!selected_.empty());
    bool date = false;
    try {
      date = !selected_.empty() && model_.IsDateField(selected_);
    } catch (const std::exception&) {
    }
    dateButton_->setEnabled(date);
  }

  void EditValueFilter() {
    if (selected_.empty()) return;
    Run([&] {
      const std::vector<TPivotWindowModel::TMember> members = model_.Members(selected_);
      std::vector<std::string> keys = model_.ValueFilter(selected_);
      if (Dialogs().RunModal(&EditPivotValueFilter, static_cast<QWidget*>(this), model_.FieldCaption(selected_),
                             members, keys))
        model_.SetValueFilter(selected_, keys);
    });
  }

  void EditDateFilter() {
    if (selected_.empty()) return;
    Run([&] {
      CheckCubeResult(CubeEntries().SetCubeIndex(model_.Handle(), 0));
      double from = 0, to = 0;
      CubeEntries().GetDateFilter(selected_.c_str(), &from, &to);
      TDateTime first(from), last(to);
      if (Dialogs().RunModal(&EditPivotDateFilter, static_cast<QWidget*>(this), model_.FieldCaption(selected_), first,
                             last))
        model_.SetDateFilter(selected_, first, last);
    });
  }

  void FigureDoubleClicked(int r, int c) {
    IOlapReportEvents* events = EventsOf(model_.Handle());
    const TPivotView& view = model_.View();
    if (c < 1 || size_t(r) >= view.Rows.size() || !CubeExists(model_.Handle()) || events == nullptr) return;
    std::map<std::string, std::string> members = view.Rows[size_t(r)].Members;
    for (const auto& [dim, key] : view.ColumnMembers[size_t(c - 1)]) members[dim] = key;
    SetCubeWindowSelection(model_.Handle(), members);
    events->FactValueDblClick();
  }

  // The report's builders print, or design, the pivot as the window shows it.
  void Print(bool design) {
    TMemoryStream tree;
    StringToStream(tree, CubeWindowTree(model_.Handle()));
    tree.SetPosition(0);
    int32_t result = 0;
    callbacks_->PrintReport(callbacks_->Self, &tree, rebuild_->isChecked(), design, &result);
  }

  // A report without a name or a stored layout gets one made anew whatever
  // is chosen: the choice shows it so.
  void UpdateRebuild() {
    if (callbacks_ == nullptr || callbacks_->PrintReport == nullptr) return;
    TOlapReport* report = model_.Report();
    const bool forced = report != nullptr && (report->FRepName.empty() || report->FFRData.empty());
    // Once the report keeps a layout, it is used again unless asked otherwise.
    if (forced || forcedRebuild_) rebuild_->setChecked(forced);
    forcedRebuild_ = forced;
    rebuild_->setEnabled(!forced);
  }

  void ExportHtml() {
    TFileChoice choice;
    choice.Save = true;
    choice.Filter = "HTML|*.html";
    choice.DefaultExt = "html";
    const std::string name = Dialogs().ChooseFile(choice);
    if (name.empty()) return;
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    file << PivotViewHtml(model_.View(), windowTitle().toStdString());
    file.close();
    if (!file) throw EFCreateError(Format("Cannot create file \"%s\".", {name}));
    if (callbacks_ != nullptr && callbacks_->ExportDoneCallback != nullptr)
      callbacks_->ExportDoneCallback(callbacks_->Self, name.c_str());
  }

  void ExportXlsx() {
    TFileChoice choice;
    choice.Save = true;
    choice.Filter = "Excel|*.xlsx";
    choice.DefaultExt = "xlsx";
    const std::string name = Dialogs().ChooseFile(choice);
    if (name.empty()) return;
    const std::string bytes = PivotViewXlsx(model_.View(), windowTitle().toStdString());
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    file.close();
    if (!file) throw EFCreateError(Format("Cannot create file \"%s\".", {name}));
    if (callbacks_ != nullptr && callbacks_->ExportDoneCallback != nullptr)
      callbacks_->ExportDoneCallback(callbacks_->Self, name.c_str());
  }

  // Shows the model: the field bars, the tools' states and the table.
  void Fill() {
    if (!CubeExists(model_.Handle())) return;
    filling_ = true;
    const TCubeGridLook look = model_.Look();
    const QPalette palette = table_->palette();
    const std::optional<TCubeGridFont> titleFont = CubeLookFont(look, "DimTitleFont");
    // The outside zone is the filter zone: its own font, else the titles'.
    const auto filter = look.Fonts.find("DimFilterFont");
    const std::optional<TCubeGridFont> filterFont =
        filter != look.Fonts.end() ? std::optional<TCubeGridFont>(filter->second) : titleFont;
    for (const auto& [axis, bar] : bars_) {
      bar->clear();
      // Dimensions outside the table are the inactive ones.
      const std::optional<QColor> titleBack =
          FindLookColor(look, axis == daOutDim ? "DimTitleInactiveBkColor" : "DimTitleBkColor", palette);
      const std::optional<TCubeGridFont>& font = axis == daOutDim ? filterFont : titleFont;
      for (const std::string& field : model_.AxisFields(axis)) {
        auto* item = new QListWidgetItem(QString::fromStdString(model_.FieldCaption(field)), bar);
        item->setData(Qt::UserRole, QString::fromStdString(field));
        if (titleBack) item->setBackground(*titleBack);
        if (font) {
          item->setFont(LookFont(*font, bar->font()));
          item->setForeground(LookColor(font->Color, palette));
        }
        if (field == selected_) item->setSelected(true);
      }
    }
    UpdateRebuild();
    totals_->setChecked(model_.Totals());
    totals_->setEnabled(!model_.AxisFields(daHorDim).empty());
    zeros_->setChecked(model_.SuppressZeros());
    percents_->setCurrentIndex(int(model_.PercentState()));
    UpdateFilterButtons();

    const TPivotView& view = model_.View();
    table_->clear();
    table_->setRowCount(int(view.Rows.size()));
    table_->setColumnCount(int(view.Headers.size()) + 1);
    QStringList headers{""};
    for (const std::string& h : view.Headers) headers << QString::fromStdString(h);
    table_->setHorizontalHeaderLabels(headers);
    if (model_.SortColumn() >= 0)
      table_->horizontalHeader()->setSortIndicator(model_.SortColumn() + 1,
                                                   model_.SortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
    else
      table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    for (int r = 0; r < int(view.Rows.size()); ++r) {
      const TPivotView::TRow& row = view.Rows[size_t(r)];
      QString caption = QString::fromStdString(row.Caption);
      if (row.Level > 0 && row.HasChildren) caption = (model_.RowCollapsed(size_t(r)) ? "+ " : "- ") + caption;
      table_->setItem(r, 0, new QTableWidgetItem(caption));
      for (int c = 0; c < int(row.Cells.size()); ++c) {
        auto* item = new QTableWidgetItem(QString::fromStdString(row.Cells[size_t(c)]));
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(r, c + 1, item);
      }
      for (int c = 0; c <= int(row.Cells.size()); ++c) {
        const TPivotCellLook cell = PivotCellLook(look, view, size_t(r), c);
        QTableWidgetItem* item = table_->item(r, c);
        if (cell.Background) item->setBackground(LookColor(*cell.Background, palette));
        if (cell.Font) {
          item->setFont(LookFont(*cell.Font, table_->font()));
          item->setForeground(LookColor(cell.Font->Color, palette));
        }
      }
    }
    ApplyLook(look);
    table_->resizeColumnsToContents();
    filling_ = false;
  }

  // The window's own parts: the form's font, the title, the header, the grid lines,
  // the filter zone's background and the dragged title's colour.
  void ApplyLook(const TCubeGridLook& look) {
    const QPalette palette = table_->palette();
    if (const std::optional<TCubeGridFont> font = CubeLookFont(look, "FormFont")) setFont(LookFont(*font, font_));
    if (const std::optional<TCubeGridFont> font = CubeLookFont(look, "HeadingFont"))
      table_->horizontalHeader()->setFont(LookFont(*font, table_->font()));
    if (const std::optional<TCubeGridFont> font = CubeLookFont(look, "TitleFont")) {
      title_->setFont(LookFont(*font, font_));
      QPalette titlePalette = title_->palette();
      titlePalette.setColor(QPalette::WindowText, LookColor(font->Color, palette));
      title_->setPalette(titlePalette);
    }
    QString sheet;
    if (const auto grid = FindLookColor(look, "DataGridColor", palette))
      sheet += QString("QTableWidget#PivotTable { gridline-color: %1; }").arg(grid->name());
    if (const auto header = FindLookColor(look, "DimBkColor", palette))
      sheet += QString(" QTableWidget#PivotTable QHeaderView::section { background-color: %1; }").arg(header->name());
    table_->setStyleSheet(sheet);
    for (const auto& [axis, bar] : bars_) {
      QPalette barPalette = bar->palette();
      if (axis == daOutDim)
        if (const auto zone = FindLookColor(look, "DimFilterBkColor", palette))
          barPalette.setColor(QPalette::Base, *zone);
      if (const auto drag = FindLookColor(look, "DimTitleDragBkColor", palette))
        barPalette.setColor(QPalette::Highlight, *drag);
      bar->setPalette(barPalette);
    }
  }

  TPivotWindowModel model_;
  const TOlapReportCallbacks* callbacks_;
  // The font the window had before the look's form font.
  QFont font_ = font();
  std::pair<tdDimAxis, TFieldBar*> bars_[3];
  QLabel* title_ = nullptr;
  QTableWidget* table_ = nullptr;
  QPushButton* filterButton_ = nullptr;
  QPushButton* dateButton_ = nullptr;
  QCheckBox* totals_ = nullptr;
  QCheckBox* zeros_ = nullptr;
  QCheckBox* rebuild_ = nullptr;
  bool forcedRebuild_ = false;
  QComboBox* percents_ = nullptr;
  std::string selected_;
  bool filling_ = false;
};

}  // namespace

bool EditPivotValueFilter(QWidget* parent, const std::string& caption,
                          const std::vector<TPivotWindowModel::TMember>& members, std::vector<std::string>& keys) {
  QDialog dialog(parent);
  dialog.setObjectName("PivotValueFilter");
  dialog.setWindowTitle(QString::fromStdString(caption));
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new QListWidget(&dialog);
  const std::set<std::string> chosen(keys.begin(), keys.end());
  for (const TPivotWindowModel::TMember& m : members) {
    auto* item = new QListWidgetItem(QString::fromStdString(m.Caption), list);
    item->setData(Qt::UserRole, QString::fromStdString(m.Key));
    item->setCheckState(chosen.empty() || chosen.count(m.Key) ? Qt::Checked : Qt::Unchecked);
  }
  layout->addWidget(list);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(box);
  QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // The engine reads an empty selection as no filter: at least one member stays.
  QObject::connect(list, &QListWidget::itemChanged, &dialog, [list, box] {
    bool any = false;
    for (int i = 0; i < list->count(); ++i) any = any || list->item(i)->checkState() == Qt::Checked;
    box->button(QDialogButtonBox::Ok)->setEnabled(any);
  });
  if (dialog.exec() != QDialog::Accepted) return false;
  keys.clear();
  bool all = true;
  for (int i = 0; i < list->count(); ++i) {
    if (list->item(i)->checkState() == Qt::Checked)
      keys.push_back(list->item(i)->data(Qt::UserRole).toString().toStdString());
    else
      all = false;
  }
  if (all) keys.clear();
  return true;
}

bool EditPivotDateFilter(QWidget* parent, const std::string& caption, TDateTime& from, TDateTime& to) {
  QDialog dialog(parent);
  dialog.setObjectName("PivotDateFilter");
  dialog.setWindowTitle(QString::fromStdString(caption));
  auto* layout = new QFormLayout(&dialog);
  const QDate base(1899, 12, 30);
  const QDate today = QDate::currentDate();
  auto* first = new QDateEdit(from.Value() != 0 ? base.addDays(qint64(from.Value())) : today, &dialog);
  auto* last = new QDateEdit(to.Value() != 0 ? base.addDays(qint64(to.Value())) : today, &dialog);
  first->setCalendarPopup(true);
  last->setCalendarPopup(true);
  layout->addRow(QObject::tr("From"), first);
  layout->addRow(QObject::tr("To"), last);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addRow(box);
  QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  if (dialog.exec() != QDialog::Accepted) return false;
  from = TDateTime(double(base.daysTo(first->date())));
  // The whole last day counts.
  to = TDateTime(double(base.daysTo(last->date())) + 1 - 1.0 / 86400000);
  return true;
}

void ShowCubeWindow(int32_t handle, bool modal) {
  IOlapReportEvents* events = EventsOf(handle);
  if (events != nullptr) events->FormCreate();
  const auto* callbacks = static_cast<const TOlapReportCallbacks*>(CubeWindowCallbacks(handle));
  TMemberCaption caption = [callbacks](const std::string& dim, const std::string& key) {
    if (callbacks == nullptr || callbacks->GetMemberCaptionCallback == nullptr) return key;
    char buffer[1024] = {};
    callbacks->GetMemberCaptionCallback(callbacks->Self, dim.c_str(), key.c_str(), buffer, sizeof buffer);
    return std::string(buffer);
  };
  auto* window = new TCubeWindow(handle, caption, callbacks);
  // Closing the window ends the report that owns the cube.
  QObject::connect(window, &QDialog::finished, window, [window, handle, events] {
    window->KeepBounds();
    if (CubeExists(handle) && events != nullptr) events->FormDestroy();
  });
  window->setAttribute(Qt::WA_DeleteOnClose);
  if (modal) {
    window->exec();
  } else {
    window->show();
  }
}

void InstallCubeWindow() { CubeWindowHook.Set(&ShowCubeWindow); }

}  // namespace vq
