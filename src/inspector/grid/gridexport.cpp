#include "inspector/grid/gridexport.h"

#include <cmath>
#include <vector>

#include "inspector/grid/objgrid.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "rtl/variant.h"
#include "rtl/xlsxwriter.h"

namespace vq {

namespace {

bool IsNumber(TVarType type) {
  switch (type) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64:
      return true;
    default:
      return false;
  }
}

TXlsxCell CellOf(const Variant& value) {
  const TVarType type = value.VarType();
  if (type == varBoolean) return TXlsxCell::OfBoolean(value.AsBoolean());
  if (IsNumber(type)) {
    const double d = value.AsDouble();
    // A date serial shows as a date and time.
    if (std::isfinite(d)) return type == varDate ? TXlsxCell::OfDateTime(d) : TXlsxCell::OfNumber(d);
  }
  return TXlsxCell::OfText(value.IsNull() || value.IsEmpty() ? std::string() : value.AsString());
}

}  // namespace

void ExportObjectGridToXlsx(TvqObjectGrid& grid, const std::string& fileName) {
  std::vector<TvqPropertyColumn*> columns;
  for (TvqPropertyColumn* c : grid.VisibleColumns())
    if (!c->IsImages()) columns.push_back(c);

  TXlsxSheet sheet;
  sheet.NewRow();
  for (TvqPropertyColumn* c : columns) sheet.Add(TXlsxCell::OfText(c->Caption));
  grid.BeginNativeValues();
  {
    ScopeExit end([&grid] { grid.EndNativeValues(); });
    for (int row = 0; row < grid.RowCount(); ++row) {
      sheet.NewRow();
      for (TvqPropertyColumn* c : columns) sheet.Add(CellOf(grid.ExportValue(row, c)));
    }
  }
  SaveXlsx(sheet, fileName);
}

}  // namespace vq
