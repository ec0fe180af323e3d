#include "print/qt/winprnt.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <cmath>

#include "core/text/charsets.h"
#include "rtl/checkedint.h"

namespace vq {

namespace {

int32_t RoundDots(double v) {
  if (!(v > -2147483648.0 && v < 2147483647.0)) throw EIntOverflow("Integer overflow");
  return static_cast<int32_t>(std::lround(v));
}

QFont PrinterFont(const std::string& face, int lh, int cw, bool bold) {
  QFont font(face.empty() ? QStringLiteral("DejaVu Sans Mono") : QString::fromStdString(face));
  font.setPixelSize(std::max(lh, 1));
  font.setBold(bold);
  const int natural = QFontMetrics(font).averageCharWidth();
  if (natural > 0) font.setStretch(std::clamp(cw * 100 / natural, 1, 4000));
  // Every character takes exactly one cell, as on the printer.
  const qreal advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('X'));
  font.setLetterSpacing(QFont::AbsoluteSpacing, cw - advance);
  return font;
}

QString Wide(int charset, const std::string& bytes) {
  const std::u16string w = DataCharsetStrToWide(charset, bytes);
  return QString::fromUtf16(w.data(), static_cast<qsizetype>(w.size()));
}

}  // namespace

TPageImage::TPageImage(const QImage& image, std::vector<TPageTextLine> lines)
    : image_(std::make_unique<QImage>(image)), lines_(std::move(lines)) {}
TPageImage::~TPageImage() = default;

void DrawTextLayer(QPainter& painter, const std::vector<TPageTextLine>& lines, const std::string& fontFace) {
  painter.save();
  painter.setPen(QColor(0, 0, 0, 0));
  for (const TPageTextLine& line : lines) {
    if (line.Text.empty() || line.Width <= 0 || line.Height <= 0) continue;
    QFont font(fontFace.empty() ? QStringLiteral("DejaVu Sans Mono") : QString::fromStdString(fontFace));
    font.setPixelSize(line.Height);
    const QString text = QString::fromUtf16(line.Text.data(), static_cast<qsizetype>(line.Text.size()));
    const QFontMetricsF metrics(font, painter.device());
    const qreal natural = metrics.horizontalAdvance(text);
    if (natural <= 0) continue;
    painter.save();
    painter.setFont(font);
    painter.translate(line.Left, line.Top);
    painter.scale(line.Width / natural, 1);
    painter.drawText(QPointF(0, metrics.ascent()), text);
    painter.restore();
  }
  painter.restore();
}

TWinPrinter::TWinPrinter() {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (QScreen* screen = app->primaryScreen()) {
      DpiX = static_cast<int>(screen->logicalDotsPerInchX());
      DpiY = static_cast<int>(screen->logicalDotsPerInchY());
    }
}

std::unique_ptr<TPagePicture> TWinPrinter::DrawBuffer(const TOutBuffer& buffer, int scale) {
  const double s = scale / 100.0;
  const TPrinterCaps& caps = Caps();
  const TPrinterCodes& codes = PrinterCodes();
  const double h = std::round(DpiX / 1.28), v = DpiY;
  const int32_t lh = std::max(1, RoundDots(double(caps.CharHeight) / caps.Resolution * v * s));
  const int32_t cw = std::max(1, RoundDots(double(caps.CharWidth) / caps.Resolution * h * s));
  const int32_t lineWidth = CheckedMul<int32_t>(std::max(Width, 1), cw);
  const int32_t pw = RoundDots(double(PaperWidth() - LeftMargin() - RightMargin()) * h / 254 * s);
  const int32_t pageWidth = std::max(1, RoundDots(double(PaperWidth()) * h / 254 * s));
  const int32_t pageHeight = CheckedMul<int32_t>(CheckedMul<int32_t>(2, buffer.LineCount()), lh);

  QImage line(lineWidth, lh, QImage::Format_RGB32);
  QImage page(pageWidth, std::max(pageHeight, 1), QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter pagePainter(&page);
  pagePainter.setRenderHint(QPainter::SmoothPixmapTransform);
  pagePainter.translate(RoundDots(LeftMargin() * h / 254 * s), RoundDots(TopMargin() * v / 254 * s));

  // One font per weight for the whole page.
  const QFont normalFont = PrinterFont(FontName, lh, cw, false), boldFont = PrinterFont(FontName, lh, cw, true);
  const int ascent = QFontMetrics(normalFont).ascent();
  // One painter on the line image for the whole page.
  QPainter painter(&line);
  const int32_t left = RoundDots(LeftMargin() * h / 254 * s), top = RoundDots(TopMargin() * v / 254 * s);
  std::vector<TPageTextLine> textLines;
  int32_t y = 0;
  int widthFactor = 1, heightFactor = 1;
  const auto has = [&](const std::string& text, uint8_t code) {
    const char pair[2] = {static_cast<char>(codes.Esc), static_cast<char>(code)};
    return codes.Esc && text.find(std::string_view(pair, 2)) != std::string::npos;
  };
  for (int i = 0; i < buffer.LineCount(); ++i) {
    painter.fillRect(line.rect(), Qt::white);
    std::string text = buffer.RawLineStart(i).substr(0, 127);
    if (has(text, codes.W2)) widthFactor = 2;
    if (has(text, codes.W1)) widthFactor = 1;
    if (has(text, codes.H2)) heightFactor = 2;
    if (has(text, codes.H1)) heightFactor = 1;
    // Size codes at the start are taken out; the others are skipped below.
    while (codes.Esc && text.size() >= 2 && static_cast<uint8_t>(text[0]) == codes.Esc &&
           (static_cast<uint8_t>(text[1]) == codes.W1 || static_cast<uint8_t>(text[1]) == codes.W2 ||
            static_cast<uint8_t>(text[1]) == codes.H1 || static_cast<uint8_t>(text[1]) == codes.H2))
      text.erase(0, 2);
    int charset = MainCharset;
    bool bold = false;
    painter.setFont(normalFont);
    painter.setPen(Qt::black);
    int x = 0;
    bool last = false, inLong = false;
    std::string run;
    std::u16string visible;
    const auto drawRun = [&] {
      if (run.empty()) return;
      const QString wide = Wide(charset, run);
      visible += wide.toStdU16String();
      painter.drawText(QPoint(x, ascent), wide);
      // Every byte is one character of one cell (the fonts' letter spacing).
      x += static_cast<int>(run.size()) * cw;
      run.clear();
    };
    for (size_t k = 0; k < text.size(); ++k) {
      const auto c = static_cast<uint8_t>(text[k]);
      if (codes.Esc && c == codes.Esc) {
        if (inLong) {
          inLong = false;
          ++k;
          continue;
        }
        drawRun();
        if (++k >= text.size()) break;
        const auto code = static_cast<uint8_t>(text[k]);
        if (code >= codes.ParamThreshold) {
          inLong = true;
        } else if (code == codes.AltLang) {
          charset = AltCharset;
          painter.setFont(bold ? boldFont : normalFont);
        } else if (code == codes.MainLang) {
          charset = MainCharset;
          painter.setFont(bold ? boldFont : normalFont);
        } else if (code == codes.BoldOn) {
          bold = true;
          charset = MainCharset;
          painter.setFont(boldFont);
        } else if (code == codes.BoldOff) {
          bold = false;
          charset = MainCharset;
          painter.setFont(normalFont);
        } else if (code == codes.Color2) {
          painter.setPen(Qt::red);
        } else if (code == codes.Color1) {
          painter.setPen(Qt::black);
        } else if (code == codes.Cut || code == codes.EndRoll || code == codes.EndSlip) {
          last = true;
        }
        continue;
      }
      if (!inLong) run += static_cast<char>(c);
    }
    drawRun();
    pagePainter.drawImage(QRect(0, y, pw * widthFactor, lh * heightFactor), line);
    // The text layer covers the characters drawn, not the blanks after them.
    while (!visible.empty() && visible.back() == u' ') visible.pop_back();
    if (!visible.empty()) {
      // Each character is one cell of the Width cells the line image holds.
      const int64_t cells = std::min<int64_t>(int64_t(visible.size()), std::max(Width, 1));
      const auto drawn = static_cast<int32_t>(int64_t(pw) * widthFactor * cells / std::max(Width, 1));
      textLines.push_back({left, top + y, drawn, lh * heightFactor, std::move(visible)});
    }
    if (last) break;
    y += lh * heightFactor;
  }
  painter.end();
  pagePainter.end();
  return std::make_unique<TPageImage>(page.copy(0, 0, pageWidth, y), std::move(textLines));
}

VQ_BEGIN_CLASS(TWinPrinter)
VQ_END_CLASS

}  // namespace vq
