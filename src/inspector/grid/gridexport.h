// The object grid written as a spreadsheet: an Office Open XML workbook
// (.xlsx) of one sheet, made by the program's own spreadsheet writer.
#pragma once

#include <string>

namespace vq {

class TvqObjectGrid;

// Writes the shown rows and columns (the images column left out) in the
// view's order: a header row of column captions, then one row per shown
// row. A column with a native converter gives numbers, dates and Booleans
// as such (read between BeginNativeValues and EndNativeValues); every other
// cell is text. Raises EFCreateError when the file cannot be written.
void ExportObjectGridToXlsx(TvqObjectGrid& grid, const std::string& fileName);

}  // namespace vq
