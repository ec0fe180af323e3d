// A table as a spreadsheet: an Office Open XML workbook of one sheet, which
// libxlsxwriter writes and packs. The object grid, the graphic report and
// the pivot window write their .xlsx exports through it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vq {

// One cell. A number or a date that is not finite is written as its Text.
struct TXlsxCell {
  enum class TKind { Text, Number, DateTime, Boolean };
  TKind Kind = TKind::Text;
  std::string Text;
  // The figure, the date serial (days since 1899-12-30), or a Boolean as 0/1.
  double Value = 0;
  bool Bold = false;

  static TXlsxCell OfText(std::string text, bool bold = false);
  static TXlsxCell OfNumber(double value, bool bold = false);
  static TXlsxCell OfDateTime(double serial);
  static TXlsxCell OfBoolean(bool value);
};

// The sheet, written row by row. Not for concurrent use.
class TXlsxSheet {
 public:
  // name: the sheet's tab; characters the format forbids there become
  // blanks, and it is cut to the format's 31 characters.
  explicit TXlsxSheet(std::string name = "Sheet1");

  // The font of every cell (bold cells take its bold face).
  void SetFont(std::string name, double size);
  // A column's width in characters; column counts from 0.
  void SetColumnWidth(size_t column, double characters);

  // Starts the next row; rows count from the first one on.
  void NewRow();
  // A cell of the current row, columns counting from 0. Columns must ascend
  // within a row; an empty text leaves the cell out, and control characters
  // other than tabs and line breaks leave a text. Raises without a row.
  void Add(size_t column, const TXlsxCell& cell);
  // The cell after the last one added to this row.
  void Add(const TXlsxCell& cell);

  // The workbook's bytes. Raises EFCreateError when the sheet does not fit
  // the format (more rows or columns than a sheet has).
  std::string Workbook() const;

 private:
  struct TPlaced {
    size_t Column;
    TXlsxCell Cell;
  };
  // Writes the workbook to fileName (a file of the process's own).
  void WriteTo(const std::string& fileName) const;

  std::string name_;
  std::string fontName_ = "Calibri";
  double fontSize_ = 11;
  std::vector<double> widths_;
  std::vector<std::vector<TPlaced>> rows_;
  // The next column of the current row.
  size_t nextColumn_ = 0;
};

// The letters of a column counted from 0: 0 "A", 25 "Z", 26 "AA".
std::string XlsxColumnLetters(size_t column);

// Writes the sheet's workbook to the file; raises EFCreateError on failure.
void SaveXlsx(const TXlsxSheet& sheet, const std::string& fileName);

}  // namespace vq
