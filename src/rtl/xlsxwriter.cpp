#include "rtl/xlsxwriter.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "rtl/sysutils.h"
#include "rtl/workfiles.h"
#include "rtl/xmltext.h"

namespace vq {

namespace {

void Put16(std::string& s, uint16_t v) {
  s += char(v & 0xFF);
  s += char(v >> 8);
}

void Put32(std::string& s, uint32_t v) {
  Put16(s, uint16_t(v & 0xFFFF));
  Put16(s, uint16_t(v >> 16));
}

// Stored (uncompressed) entries in the classic zip format.
class TZipWriter {
 public:
  void Add(const std::string& name, const std::string& data) {
    if (data.size() > 0xFFFFFFFEu - out_.size()) throw EFCreateError("The spreadsheet is too large for its format");
    TEntry e{name, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()))),
             uint32_t(data.size()), uint32_t(out_.size())};
    Put32(out_, 0x04034b50);
    PutCommon(e);
    out_ += name;
    out_ += data;
    entries_.push_back(std::move(e));
  }

  std::string Finish() {
    const auto directory = uint32_t(out_.size());
    for (const TEntry& e : entries_) {
      Put32(out_, 0x02014b50);
      Put16(out_, 20);  // made by
      PutCommon(e);
      Put16(out_, 0);  // comment
      Put16(out_, 0);  // disk
      Put16(out_, 0);  // internal attributes
      Put32(out_, 0);  // external attributes
      Put32(out_, e.Offset);
      out_ += e.Name;
    }
    const auto size = uint32_t(out_.size()) - directory;
    Put32(out_, 0x06054b50);
    Put16(out_, 0);
    Put16(out_, 0);
    Put16(out_, uint16_t(entries_.size()));
    Put16(out_, uint16_t(entries_.size()));
    Put32(out_, size);
    Put32(out_, directory);
    Put16(out_, 0);
    return std::move(out_);
  }

 private:
  struct TEntry {
    std::string Name;
    uint32_t Crc, Size, Offset;
  };
  // 1 January 1980: the entries carry no meaningful time.
  static constexpr uint16_t kDosDate = (1 << 5) | 1;

  // The fields the local header and the directory entry share.
  void PutCommon(const TEntry& e) {
    Put16(out_, 20);      // version needed
    Put16(out_, 0x0800);  // names are UTF-8
    Put16(out_, 0);       // stored
    Put16(out_, 0);       // time
    Put16(out_, kDosDate);
    Put32(out_, e.Crc);
    Put32(out_, e.Size);
    Put32(out_, e.Size);
    Put16(out_, uint16_t(e.Name.size()));
    Put16(out_, 0);  // extra
  }

  std::string out_;
  std::vector<TEntry> entries_;
};

constexpr const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// A part's text after the XML head. Appended, not summed: GCC 12's bounds
// check reads a sum of a string and a literal as a copy past the string.
std::string WithHead(std::string_view body) {
  std::string text(kXmlHead);
  text.append(body);
  return text;
}
constexpr const char* kContentTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";
constexpr const char* kRootRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";
constexpr const char* kWorkbookRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";

std::string NumberText(double value, const char* format) {
  char text[40];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Styles: 0 plain, 1 date and time (the built-in format 22), 2 bold, 3 bold
// date and time.
std::string Styles(const std::string& fontName, double fontSize) {
  std::string font = "<sz val=\"" + NumberText(fontSize, "%g") + "\"/><name val=\"";
  AppendXmlText(font, fontName);
  font += "\"/>";
  std::string xfs;
  for (int bold = 0; bold < 2; ++bold)
    for (int date = 0; date < 2; ++date)
      xfs += std::string("<xf numFmtId=\"") + (date ? "22" : "0") + "\" fontId=\"" + (bold ? "1" : "0") +
             "\" fillId=\"0\" borderId=\"0\" xfId=\"0\"" + (date ? " applyNumberFormat=\"1\"" : "") +
             (bold ? " applyFont=\"1\"" : "") + "/>";
  return "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<fonts count=\"2\"><font>" +
         font + "</font><font><b/>" + font +
         "</font></fonts>"
         "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
         "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
         "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
         "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
         "<cellXfs count=\"4\">" +
         xfs +
         "</cellXfs>"
         "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
         "</styleSheet>";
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
  if (rowOpen_) rows_ += "</row>";
  ++rowCount_;
  rows_ += "<row r=\"" + std::to_string(rowCount_) + "\">";
  rowOpen_ = true;
  nextColumn_ = 0;
}

void TXlsxSheet::Add(const TXlsxCell& cell) { Add(nextColumn_, cell); }

void TXlsxSheet::Add(size_t column, const TXlsxCell& cell) {
  if (!rowOpen_) throw Exception("A spreadsheet cell needs a row");
  if (column < nextColumn_) throw Exception("Spreadsheet cells must be added left to right");
  nextColumn_ = column + 1;
  const std::string ref = XlsxColumnLetters(column) + std::to_string(rowCount_);
  const bool date = cell.Kind == TXlsxCell::TKind::DateTime;
  const int style = (cell.Bold ? 2 : 0) + (date ? 1 : 0);
  const std::string styled = style != 0 ? " s=\"" + std::to_string(style) + "\"" : "";
  if (cell.Kind == TXlsxCell::TKind::Boolean) {
    rows_ += "<c r=\"" + ref + "\"" + styled + " t=\"b\"><v>" + (cell.Value != 0 ? "1" : "0") + "</v></c>";
    return;
  }
  if ((cell.Kind == TXlsxCell::TKind::Number || date) && std::isfinite(cell.Value)) {
    rows_ += "<c r=\"" + ref + "\"" + styled + "><v>" + NumberText(cell.Value, "%.17g") + "</v></c>";
    return;
  }
  if (cell.Text.empty()) return;
  rows_ += "<c r=\"" + ref + "\"" + styled + " t=\"inlineStr\"><is><t xml:space=\"preserve\">";
  AppendXmlText(rows_, cell.Text);
  rows_ += "</t></is></c>";
}

std::string TXlsxSheet::Workbook() const {
  std::string sheet = WithHead("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">");
  bool anyWidth = false;
  for (size_t c = 0; c < widths_.size(); ++c) {
    if (widths_[c] <= 0) continue;
    if (!anyWidth) sheet += "<cols>";
    anyWidth = true;
    const std::string n = std::to_string(c + 1);
    sheet += "<col min=\"" + n + "\" max=\"" + n + "\" width=\"" +
             NumberText(std::clamp(widths_[c], 1.0, 255.0), "%.2f") + "\" customWidth=\"1\"/>";
  }
  if (anyWidth) sheet += "</cols>";
  sheet += "<sheetData>" + rows_ + (rowOpen_ ? "</row>" : "") + "</sheetData></worksheet>";

  std::string workbook = WithHead(
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet name=\"");
  AppendXmlText(workbook, SheetName(name_));
  workbook += "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

  TZipWriter zip;
  zip.Add("[Content_Types].xml", WithHead(kContentTypes));
  zip.Add("_rels/.rels", WithHead(kRootRels));
  zip.Add("xl/workbook.xml", workbook);
  zip.Add("xl/_rels/workbook.xml.rels", WithHead(kWorkbookRels));
  zip.Add("xl/styles.xml", WithHead(Styles(fontName_, fontSize_)));
  zip.Add("xl/worksheets/sheet1.xml", sheet);
  return zip.Finish();
}

void SaveXlsx(const TXlsxSheet& sheet, const std::string& fileName) { WriteFileDurably(fileName, sheet.Workbook()); }

}  // namespace vq
