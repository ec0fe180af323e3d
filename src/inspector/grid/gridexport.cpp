#include "inspector/grid/gridexport.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "inspector/grid/objgrid.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "rtl/variant.h"
#include "rtl/xmltext.h"

namespace vq {

namespace {

// --- a zip archive of stored (uncompressed) entries ---------------------------

std::uint32_t Crc32(const std::string& data) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : data) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

class TZipWriter {
 public:
  void Add(const std::string& name, const std::string& data) {
    if (data.size() > 0xFFFFFFFEu || out_.size() > 0xFFFFFFFEu)
      throw EFCreateError("The spreadsheet is too large for its format");
    TEntry e{name, Crc32(data), std::uint32_t(data.size()), std::uint32_t(out_.size())};
    Put32(out_, 0x04034b50);
    Put16(out_, 20);      // version needed
    Put16(out_, 0x0800);  // names are UTF-8
    Put16(out_, 0);       // stored
    Put16(out_, 0);       // time 00:00
    Put16(out_, kDosDate);
    Put32(out_, e.Crc);
    Put32(out_, e.Size);
    Put32(out_, e.Size);
    Put16(out_, std::uint16_t(name.size()));
    Put16(out_, 0);
    out_ += name;
    out_ += data;
    entries_.push_back(std::move(e));
  }
  std::string Finish() {
    const std::uint32_t directory = std::uint32_t(out_.size());
    for (const TEntry& e : entries_) {
      Put32(out_, 0x02014b50);
      Put16(out_, 20);
      Put16(out_, 20);
      Put16(out_, 0x0800);
      Put16(out_, 0);
      Put16(out_, 0);
      Put16(out_, kDosDate);
      Put32(out_, e.Crc);
      Put32(out_, e.Size);
      Put32(out_, e.Size);
      Put16(out_, std::uint16_t(e.Name.size()));
      Put16(out_, 0);  // extra
      Put16(out_, 0);  // comment
      Put16(out_, 0);  // disk
      Put16(out_, 0);  // internal attributes
      Put32(out_, 0);  // external attributes
      Put32(out_, e.Offset);
      out_ += e.Name;
    }
    const std::uint32_t size = std::uint32_t(out_.size()) - directory;
    Put32(out_, 0x06054b50);
    Put16(out_, 0);
    Put16(out_, 0);
    Put16(out_, std::uint16_t(entries_.size()));
    Put16(out_, std::uint16_t(entries_.size()));
    Put32(out_, size);
    Put32(out_, directory);
    Put16(out_, 0);
    return std::move(out_);
  }

 private:
  // 1 January 1980: the entries carry no meaningful time.
  static constexpr std::uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
  struct TEntry {
    std::string Name;
    std::uint32_t Crc, Size, Offset;
  };
  static void Put16(std::string& s, std::uint16_t v) {
    s += char(v & 0xFF);
    s += char(v >> 8);
  }
  static void Put32(std::string& s, std::uint32_t v) {
    Put16(s, std::uint16_t(v & 0xFFFF));
    Put16(s, std::uint16_t(v >> 16));
  }
  std::string out_;
  std::vector<TEntry> entries_;
};

// --- the workbook parts ---------------------------------------------------------

std::string ColumnLetters(int index) {
  std::string letters;
  for (int n = index + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), char('A' + (n - 1) % 26));
  return letters;
}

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

void AppendCell(std::string& out, const std::string& ref, const Variant& value) {
  const TVarType type = value.VarType();
  char number[40];
  if (type == varBoolean) {
    out += "<c r=\"" + ref + "\" t=\"b\"><v>" + (value.AsBoolean() ? "1" : "0") + "</v></c>";
    return;
  }
  if (IsNumber(type)) {
    const double d = value.AsDouble();
    if (std::isfinite(d)) {
      std::snprintf(number, sizeof number, "%.17g", d);
      // Style 1 shows a date serial as a date and time.
      out += "<c r=\"" + ref + "\"" + (type == varDate ? " s=\"1\"" : "") + "><v>" + number + "</v></c>";
      return;
    }
  }
  const std::string text = value.IsNull() || value.IsEmpty() ? std::string() : value.AsString();
  if (text.empty()) return;
  out += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">";
  AppendXmlText(out, text);
  out += "</t></is></c>";
}

constexpr const char* kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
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
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";
constexpr const char* kWorkbookRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";
constexpr const char* kWorkbook =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
// Style 0 plain, style 1 the built-in date-and-time format 22.
constexpr const char* kStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"22\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

}  // namespace

void ExportObjectGridToXlsx(TvqObjectGrid& grid, const std::string& fileName) {
  std::vector<TvqPropertyColumn*> columns;
  for (TvqPropertyColumn* c : grid.VisibleColumns())
    if (!c->IsImages()) columns.push_back(c);

  std::string sheet =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  sheet += "<row r=\"1\">";
  for (size_t i = 0; i < columns.size(); ++i)
    AppendCell(sheet, ColumnLetters(int(i)) + "1", Variant(columns[i]->Caption));
  sheet += "</row>";
  grid.BeginNativeValues();
  {
    ScopeExit end([&grid] { grid.EndNativeValues(); });
    for (int row = 0; row < grid.RowCount(); ++row) {
      const std::string r = std::to_string(row + 2);
      sheet += "<row r=\"" + r + "\">";
      for (size_t i = 0; i < columns.size(); ++i)
        AppendCell(sheet, ColumnLetters(int(i)) + r, grid.ExportValue(row, columns[i]));
      sheet += "</row>";
    }
  }
  sheet += "</sheetData></worksheet>";

  TZipWriter zip;
  zip.Add("[Content_Types].xml", kContentTypes);
  zip.Add("_rels/.rels", kRootRels);
  zip.Add("xl/workbook.xml", kWorkbook);
  zip.Add("xl/_rels/workbook.xml.rels", kWorkbookRels);
  zip.Add("xl/styles.xml", kStyles);
  zip.Add("xl/worksheets/sheet1.xml", sheet);
  const std::string bytes = zip.Finish();
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (out) out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out || !out.flush()) throw EFCreateError("Cannot create file \"" + fileName + "\"");
}

}  // namespace vq
