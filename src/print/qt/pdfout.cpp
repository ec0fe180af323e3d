#include "print/qt/pdfout.h"

#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

#include "core/text/charsets.h"
#include "print/pdprnt.h"

namespace vq {

namespace {

// The visible text of a raw line with its width factor; codes are dropped.
std::string VisibleText(const std::string& raw, const TPrinterCodes& codes, bool& last) {
  std::string out;
  bool inLong = false;
  for (size_t k = 0; k < raw.size(); ++k) {
    const auto c = static_cast<uint8_t>(raw[k]);
    if (codes.Esc && c == codes.Esc) {
      if (inLong) {
        inLong = false;
        ++k;
        continue;
      }
      if (++k >= raw.size()) break;
      const auto code = static_cast<uint8_t>(raw[k]);
      if (code >= codes.ParamThreshold) inLong = true;
      if (code == codes.Cut || code == codes.EndRoll || code == codes.EndSlip) last = true;
      continue;
    }
    if (!inLong) out += static_cast<char>(c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

void WritePagesPdf(const TPDPrinter& printer, const TOutBufferList& pages, const std::string& path) {
  const TPrinterCaps& caps = printer.Caps();
  const TPrinterCodes& codes = PrinterCodes();
  QPdfWriter pdf(QString::fromStdString(path));
  pdf.setResolution(caps.Resolution);  // one unit, one printer dot
  pdf.setCreator(QStringLiteral("vq7-print"));
  const double widthMm = printer.PaperWidth() / 10.0;
  const double lineMm = caps.CharHeight * 25.4 / caps.Resolution;
  auto pageSize = [&](int lines) {
    return QPageSize(QSizeF(widthMm, std::max(1, lines) * lineMm + 2 * printer.TopMargin() / 10.0),
                     QPageSize::Millimeter);
  };
  pdf.setPageLayout(QPageLayout(pageSize(pages.Count() ? pages.Items(0)->LineCount() : 1), QPageLayout::Portrait,
                                QMarginsF(0, 0, 0, 0)));
  QPainter painter;
  if (!painter.begin(&pdf)) throw Exception("cannot write " + path);
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(caps.CharHeight * 5 / 6);
  // Printed text needs no shaping (see PrinterFont in winprnt.cpp).
  font.setStyleStrategy(QFont::PreferNoShaping);
  const int natural = QFontMetrics(font, &pdf).averageCharWidth();
  if (natural > 0) font.setStretch(std::clamp(caps.CharWidth * 100 / natural, 1, 4000));
  painter.setFont(font);
  const int ascent = QFontMetrics(font, &pdf).ascent();
  const int left = printer.LeftMargin() * caps.Resolution / 254;
  const int top = printer.TopMargin() * caps.Resolution / 254;
  // As on the page image, a line fills the printable width.
  const double printable =
      (printer.PaperWidth() - printer.LeftMargin() - printer.RightMargin()) * caps.Resolution / 254.0;
  const double squeeze = printable / (std::max(printer.Width, 1) * caps.CharWidth);
  for (int p = 0; p < pages.Count(); ++p) {
    const TOutBuffer& page = *pages.Items(p);
    if (p > 0) {
      pdf.setPageSize(pageSize(page.LineCount()));
      pdf.newPage();
    }
    int y = top;
    for (int i = 0; i < page.LineCount(); ++i) {
      bool last = false;
      const std::string raw = page.RawLineStart(i);
      const std::string text = VisibleText(raw, codes, last);
      const bool wide = (page.LineAttr(i) & laW2) && !(page.LineAttr(i) & laW1);
      const std::u16string w = DataCharsetStrToWide(printer.MainCharset, text);
      painter.save();
      painter.translate(left, y);
      painter.scale(wide ? 2 * squeeze : squeeze, 1);
      painter.drawText(QPoint(0, ascent), QString::fromUtf16(w.data(), static_cast<qsizetype>(w.size())));
      painter.restore();
      if (last) break;
      y += caps.CharHeight;
    }
  }
  if (!painter.end()) throw Exception("cannot write " + path);
}

}  // namespace vq
