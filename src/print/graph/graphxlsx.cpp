// The prepared pages as a spreadsheet: an Office Open XML workbook of one
// sheet, packed here into a zip of stored entries. Items that start at the
// same left edge share a column, so the columns of a printed table stay
// columns; a memo that printed one numeric expression gives a number cell.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "print/graph/graphreport.h"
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
    if (data.size() > 0xFFFFFFFEu - out_.size()) throw EGraphReportError("The report is too large for a workbook");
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

std::string ColumnLetters(size_t index) {
  std::string letters;
  for (size_t n = index + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), char('A' + (n - 1) % 26));
  return letters;
}

constexpr const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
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
constexpr const char* kWorkbook =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"Report\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
// Style 0 plain, style 1 bold (the report's bold memos).
constexpr const char* kStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"2\"><font><sz val=\"10\"/><name val=\"Arial\"/></font>"
    "<font><b/><sz val=\"10\"/><name val=\"Arial\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

struct TCell {
  std::string Text;
  bool Number = false;
  double Value = 0;
  bool Bold = false;
};

void AppendCell(std::string& out, const std::string& ref, const TCell& cell) {
  const char* style = cell.Bold ? " s=\"1\"" : "";
  if (cell.Number && std::isfinite(cell.Value)) {
    char number[40];
    std::snprintf(number, sizeof number, "%.17g", cell.Value);
    out += "<c r=\"" + ref + "\"" + style + "><v>" + number + "</v></c>";
    return;
  }
  out += "<c r=\"" + ref + "\"" + style + " t=\"inlineStr\"><is><t xml:space=\"preserve\">";
  AppendXmlText(out, cell.Text);
  out += "</t></is></c>";
}

}  // namespace

std::string GraphPagesToXlsx(const std::vector<TGraphPreparedPage>& pages) {
  // Columns: the distinct left edges of the texts, with the widest item there.
  std::map<int32_t, int32_t> columnWidth;
  for (const auto& page : pages)
    for (const auto& item : page.Items)
      if (item.Type == TGraphItem::Kind::Text && !item.Text.empty())
        columnWidth[item.Left] = std::max(columnWidth[item.Left], item.Width);
  std::map<int32_t, size_t> columnOf;
  for (const auto& [left, width] : columnWidth) columnOf.emplace(left, columnOf.size());

  std::vector<std::map<size_t, TCell>> rows;
  for (const auto& page : pages) {
    std::vector<const TGraphItem*> texts;
    for (const auto& item : page.Items)
      if (item.Type == TGraphItem::Kind::Text && !item.Text.empty()) texts.push_back(&item);
    std::stable_sort(texts.begin(), texts.end(),
                     [](auto* a, auto* b) { return a->Top != b->Top ? a->Top < b->Top : a->Left < b->Left; });
    int32_t top = 0;
    for (size_t k = 0; k < texts.size(); ++k) {
      const TGraphItem& item = *texts[k];
      if (k == 0 || item.Top != top) rows.emplace_back();
      top = item.Top;
      TCell& cell = rows.back()[columnOf.at(item.Left)];
      std::string text = item.Text;
      std::replace(text.begin(), text.end(), '\r', ' ');
      // Items stacked at one place share their cell.
      if (!cell.Text.empty()) {
        cell.Text += ' ' + text;
        cell.Number = false;
        continue;
      }
      cell = {text, item.IsNumber, item.Number, item.FontBold};
    }
  }

  std::string sheet = std::string(kXmlHead) + "<worksheet xmlns=\"" + kMain + "\">";
  if (!columnWidth.empty()) {
    sheet += "<cols>";
    for (const auto& [left, width] : columnWidth) {
      const std::string n = std::to_string(columnOf.at(left) + 1);
      // Layout units are pixels at 96 per inch; a character is about 7 of them.
      char chars[32];
      std::snprintf(chars, sizeof chars, "%.2f", std::clamp(width / 7.0, 1.0, 255.0));
      sheet += "<col min=\"" + n + "\" max=\"" + n + "\" width=\"" + chars + "\" customWidth=\"1\"/>";
    }
    sheet += "</cols>";
  }
  sheet += "<sheetData>";
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::string rowNo = std::to_string(r + 1);
    sheet += "<row r=\"" + rowNo + "\">";
    for (const auto& [column, cell] : rows[r]) AppendCell(sheet, ColumnLetters(column) + rowNo, cell);
    sheet += "</row>";
  }
  sheet += "</sheetData></worksheet>";

  TZipWriter zip;
  zip.Add("[Content_Types].xml", std::string(kXmlHead) + kContentTypes);
  zip.Add("_rels/.rels", std::string(kXmlHead) + kRootRels);
  zip.Add("xl/workbook.xml", std::string(kXmlHead) + kWorkbook);
  zip.Add("xl/_rels/workbook.xml.rels", std::string(kXmlHead) + kWorkbookRels);
  zip.Add("xl/styles.xml", std::string(kXmlHead) + kStyles);
  zip.Add("xl/worksheets/sheet1.xml", sheet);
  return zip.Finish();
}

}  // namespace vq
