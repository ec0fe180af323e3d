#include "refedit/views/tableexport.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <vector>

#include "core/text/localize.h"
#include "inspector/grid/gridexport.h"
#include "inspector/grid/objgrid.h"
#include "kernel/programcontext.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "rtl/variant.h"
#include "rtl/xmltext.h"

namespace vq {

namespace {

std::string CellText(const Variant& value) {
  return value.IsNull() || value.IsEmpty() ? std::string() : value.AsString();
}

}  // namespace

void DefaultOpenExportedFile(const std::string& fileName) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(fileName)));
}

std::string TableExportFileName(const std::string& chosen, TTableExportKind kind) {
  std::filesystem::path path(chosen);
  path.replace_extension(kind == TTableExportKind::Excel ? ".xlsx" : ".xml");
  return path.string();
}

void ExportObjectGridToXml(TvqObjectGrid& grid, const std::string& fileName) {
  std::vector<TvqPropertyColumn*> columns;
  for (TvqPropertyColumn* c : grid.VisibleColumns())
    if (!c->IsImages()) columns.push_back(c);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<table>\n  <columns>";
  for (TvqPropertyColumn* c : columns) {
    out += "<column>";
    AppendXmlText(out, c->Caption);
    out += "</column>";
  }
  out += "</columns>\n";
  {
    grid.BeginNativeValues();
    ScopeExit end([&grid] { grid.EndNativeValues(); });
    for (int row = 0; row < grid.RowCount(); ++row) {
      out += "  <row>";
      for (TvqPropertyColumn* c : columns) {
        out += "<cell>";
        AppendXmlText(out, CellText(grid.ExportValue(row, c)));
        out += "</cell>";
      }
      out += "</row>\n";
    }
  }
  out += "</table>\n";
  std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
  if (!file || !file.write(out.data(), std::streamsize(out.size())) || !file.flush())
    throw EFCreateError("Cannot create file \"" + fileName + "\"");
}

std::string ExportTable(TvqObjectGrid& grid, TTableExportKind kind) {
  if (grid.RowCount() == 0) return {};
  // The save dialog "Export Grid to MS Excel"; empty for Cancel.
  const std::string all = "|" + Translate("All files") + "|*";
  TFileChoice choice;
  choice.Save = true;
  choice.Caption = Translate("Export Grid to MS Excel");
  choice.Filter = kind == TTableExportKind::Excel ? Translate("MS Excel file") + "|*.xlsx" + all
                                                  : Translate("XML file") + "|*.xml" + all;
  const std::string chosen = grid.Dialogs().ChooseFile(choice);
  if (chosen.empty()) return {};
  const std::string fileName = TableExportFileName(chosen, kind);
  if (kind == TTableExportKind::Excel)
    ExportObjectGridToXlsx(grid, fileName);
  else
    ExportObjectGridToXml(grid, fileName);
  grid.Dialogs().RunModal(&DefaultOpenExportedFile, fileName);
  return fileName;
}

}  // namespace vq
