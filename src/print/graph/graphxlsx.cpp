// The prepared pages as a spreadsheet: an Office Open XML workbook of one
// sheet. Items that start at the same left edge share a column, so the
// columns of a printed table stay columns; a memo that printed one numeric
// expression gives a number cell.
#include <algorithm>
#include <map>

#include "print/graph/graphreport.h"
#include "rtl/xlsxwriter.h"

namespace vq {

std::string GraphPagesToXlsx(const std::vector<TGraphPreparedPage>& pages) {
  // Columns: the distinct left edges of the texts, with the widest item there.
  std::map<int32_t, int32_t> columnWidth;
  for (const auto& page : pages)
    for (const auto& item : page.Items)
      if (item.Type == TGraphItem::Kind::Text && !item.Text.empty())
        columnWidth[item.Left] = std::max(columnWidth[item.Left], item.Width);
  std::map<int32_t, size_t> columnOf;
  for (const auto& [left, width] : columnWidth) columnOf.emplace(left, columnOf.size());

  std::vector<std::map<size_t, TXlsxCell>> rows;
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
      TXlsxCell& cell = rows.back()[columnOf.at(item.Left)];
      std::string text = item.Text;
      std::replace(text.begin(), text.end(), '\r', ' ');
      // Items stacked at one place share their cell.
      if (!cell.Text.empty()) {
        cell.Text += ' ' + text;
        cell.Kind = TXlsxCell::TKind::Text;
        continue;
      }
      cell = item.IsNumber ? TXlsxCell::OfNumber(item.Number, item.FontBold) : TXlsxCell::OfText(text, item.FontBold);
      cell.Text = text;
    }
  }

  TXlsxSheet sheet("Report");
  sheet.SetFont("Arial", 10);
  // Layout units are pixels at 96 per inch; a character is about 7 of them.
  for (const auto& [left, width] : columnWidth) sheet.SetColumnWidth(columnOf.at(left), width / 7.0);
  for (const auto& row : rows) {
    sheet.NewRow();
    for (const auto& [column, cell] : row) sheet.Add(column, cell);
  }
  return sheet.Workbook();
}

}  // namespace vq
