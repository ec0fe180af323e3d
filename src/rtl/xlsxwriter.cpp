#include "rtl/xlsxwriter.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "rtl/sysutils.h"
#include "rtl/workfiles.h"

namespace vq {

namespace {

// A cell's text holds at most this many characters.
constexpr size_t kMaxCellCharacters = 32767;

// The text without the control characters a sheet cannot hold (tabs and
// line breaks stay), cut to a cell's length in characters.
std::string CellText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t characters = 0;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
    const bool continuation = (byte & 0xC0) == 0x80;
    if (!continuation && ++characters > kMaxCellCharacters) break;
    out += c;
  }
  return out;
}

// A name the format takes for a tab: without []:*?/\, not starting or
// ending with an apostrophe, at most 31 characters.
std::string SheetName(const std::string& name) {
  std::string out;
  size_t characters = 0;
  for (char c : name) {
    const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    if (!continuation && ++characters > 31) break;
    out += std::string_view("[]:*?/\\").find(c) == std::string_view::npos ? c : ' ';
  }
  while (!out.empty() && out.front() == '\'') out.erase(0, 1);
  while (!out.empty() && out.back() == '\'') out.pop_back();
  return out.empty() ? "Sheet1" : out;
}

[[noreturn]] void RaiseWorkbookError(lxw_error error) {
  throw EFCreateError(std::string("The spreadsheet could not be written: ") + lxw_strerror(error));
}

void Check(lxw_error error) {
  if (error != LXW_NO_ERROR) RaiseWorkbookError(error);
}

// The workbook being built; freed unwritten when a step before its close raises.
class TBook {
 public:
  explicit TBook(const std::string& fileName) {
    lxw_workbook_options options{};
    options.use_zip64 = LXW_TRUE;
    book_ = workbook_new_opt(fileName.c_str(), &options);
    if (book_ == nullptr) RaiseWorkbookError(LXW_ERROR_MEMORY_MALLOC_FAILED);
  }
  ~TBook() {
    if (book_ != nullptr) lxw_workbook_free(book_);
  }
  TBook(const TBook&) = delete;
  TBook& operator=(const TBook&) = delete;

  lxw_workbook* Get() const { return book_; }
  // Writes the file; the workbook is gone afterwards, written or not.
  void Close() {
    lxw_workbook* book = book_;
    book_ = nullptr;
    Check(workbook_close(book));
  }

 private:
  lxw_workbook* book_ = nullptr;
};

// A file of this process's own in the temporary folder, removed with it.
class TTemporaryBook {
 public:
  TTemporaryBook() {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) folder = "/tmp";
    name_ = (folder / "vqxlsx-XXXXXX.xlsx").string();
    const int fd = ::mkstemps(name_.data(), 5);
    if (fd < 0) throw EFCreateError("Cannot create file \"" + name_ + "\". " + std::strerror(errno));
    ::close(fd);
  }
  ~TTemporaryBook() {
    std::error_code ec;
    std::filesystem::remove(name_, ec);
  }
  TTemporaryBook(const TTemporaryBook&) = delete;
  TTemporaryBook& operator=(const TTemporaryBook&) = delete;

  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

}  // namespace

TXlsxCell TXlsxCell::OfText(std::string text, bool bold) {
  TXlsxCell cell;
  cell.Text = std::move(text);
  cell.Bold = bold;
  return cell;
}

TXlsxCell TXlsxCell::OfNumber(double value, bool bold) {
  TXlsxCell cell;
  cell.Kind = TKind::Number;
  cell.Value = value;
  cell.Bold = bold;
  return cell;
}

TXlsxCell TXlsxCell::OfDateTime(double serial) {
  TXlsxCell cell;
  cell.Kind = TKind::DateTime;
  cell.Value = serial;
  return cell;
}

TXlsxCell TXlsxCell::OfBoolean(bool value) {
  TXlsxCell cell;
  cell.Kind = TKind::Boolean;
  cell.Value = value ? 1 : 0;
  return cell;
}

std::string XlsxColumnLetters(size_t column) {
  std::string letters;
  for (size_t n = column + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), char('A' + (n - 1) % 26));
  return letters;
}

TXlsxSheet::TXlsxSheet(std::string name) : name_(std::move(name)) {}

void TXlsxSheet::SetFont(std::string name, double size) {
  fontName_ = std::move(name);
  fontSize_ = size;
}

void TXlsxSheet::SetColumnWidth(size_t column, double characters) {
  if (widths_.size() <= column) widths_.resize(column + 1, 0);
  widths_[column] = characters;
}

void TXlsxSheet::NewRow() {
  rows_.emplace_back();
  nextColumn_ = 0;
}

void TXlsxSheet::Add(const TXlsxCell& cell) { Add(nextColumn_, cell); }

void TXlsxSheet::Add(size_t column, const TXlsxCell& cell) {
  if (rows_.empty()) throw Exception("A spreadsheet cell needs a row");
  if (column < nextColumn_) throw Exception("Spreadsheet cells must be added left to right");
  nextColumn_ = column + 1;
  rows_.back().push_back({column, cell});
}

void TXlsxSheet::WriteTo(const std::string& fileName) const {
  TBook book(fileName);
  // A name the library still refuses (one the format reserves) leaves the default.
  std::string sheetName = SheetName(name_);
  if (workbook_validate_sheet_name(book.Get(), sheetName.c_str()) != LXW_NO_ERROR) sheetName = "Sheet1";
  lxw_worksheet* sheet = workbook_add_worksheet(book.Get(), sheetName.c_str());
  if (sheet == nullptr) RaiseWorkbookError(LXW_ERROR_MEMORY_MALLOC_FAILED);
  // Formats by (bold, date and time): the sheet's font on every cell, the
  // built-in format 22 ("m/d/yy h:mm") on dates.
  lxw_format* formats[2][2] = {};
  for (int bold = 0; bold < 2; ++bold)
    for (int date = 0; date < 2; ++date) {
      lxw_format* format = workbook_add_format(book.Get());
      format_set_font_name(format, fontName_.c_str());
      format_set_font_size(format, fontSize_);
      if (bold) format_set_bold(format);
      if (date) format_set_num_format_index(format, 22);
      formats[bold][date] = format;
    }
  for (size_t c = 0; c < widths_.size(); ++c)
    if (widths_[c] > 0) {
      if (c > LXW_COL_MAX - 1) RaiseWorkbookError(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
      Check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::clamp(widths_[c], 1.0, 255.0), nullptr));
    }
  for (size_t r = 0; r < rows_.size(); ++r) {
    if (rows_[r].empty()) continue;
    if (r > LXW_ROW_MAX - 1) RaiseWorkbookError(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
    const auto row = lxw_row_t(r);
    for (const TPlaced& placed : rows_[r]) {
      if (placed.Column > LXW_COL_MAX - 1) RaiseWorkbookError(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
      const auto column = lxw_col_t(placed.Column);
      const TXlsxCell& cell = placed.Cell;
      const bool date = cell.Kind == TXlsxCell::TKind::DateTime;
      lxw_format* format = formats[cell.Bold ? 1 : 0][date ? 1 : 0];
      if (cell.Kind == TXlsxCell::TKind::Boolean) {
        Check(worksheet_write_boolean(sheet, row, column, cell.Value != 0, format));
      } else if ((cell.Kind == TXlsxCell::TKind::Number || date) && std::isfinite(cell.Value)) {
        Check(worksheet_write_number(sheet, row, column, cell.Value, format));
      } else if (const std::string text = CellText(cell.Text); !text.empty()) {
        Check(worksheet_write_string(sheet, row, column, text.c_str(), format));
      }
    }
  }
  book.Close();
}

std::string TXlsxSheet::Workbook() const {
  TTemporaryBook file;
  WriteTo(file.Name());
  std::ifstream in(file.Name(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) throw EFCreateError("Cannot read file \"" + file.Name() + "\"");
  return bytes;
}

void SaveXlsx(const TXlsxSheet& sheet, const std::string& fileName) { WriteFileDurably(fileName, sheet.Workbook()); }

}  // namespace vq
