// The export of an editor window's table view: "Export to &Excel" writes an
// .xlsx workbook, "Export to &XML" a plain XML table of the same rows and
// columns; the written file is then opened. The file name comes from the
// user (the file dialog of the grid's dialogs), so a cancelled dialog writes
// nothing. GUI thread only.
#pragma once

#include <string>

#include "rtl/hook.h"

namespace vq {

class TvqObjectGrid;

enum class TTableExportKind { Excel, Xml };

// Opens a written file with the desktop's program for it.
void DefaultOpenExportedFile(const std::string& fileName);

// The name written: the chosen one with the extension of the kind (".xlsx"
// in place of the dialog's ".xls", ".xml").
std::string TableExportFileName(const std::string& chosen, TTableExportKind kind);

// Writes the grid's shown rows and columns (the images column left out)
// as <table> with a <columns> row of captions and one <row> of <cell>s per
// row, texts escaped. Raises EFCreateError when the file cannot be written.
void ExportObjectGridToXml(TvqObjectGrid& grid, const std::string& fileName);

// The export command: asks for the file, writes it, opens it, all through
// the grid's dialogs. The file written, or empty when nothing was
// (cancelled, or an empty grid).
std::string ExportTable(TvqObjectGrid& grid, TTableExportKind kind);

}  // namespace vq
