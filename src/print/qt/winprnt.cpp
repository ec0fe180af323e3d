#include "print/qt/winprnt.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTransform>
#include <cmath>
#include <memory>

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
  // One cell a character leaves nothing for shaping to do in the scripts a
  // printer prints (no joining, no kerning, no ligatures): unshaped, a line
  // draws the same pixels at a fraction of the cost.
  font.setStyleStrategy(QFont::PreferNoShaping);
  const int natural = QFontMetrics(font).averageCharWidth();
  if (natural > 0) font.setStretch(std::clamp(cw * 100 / natural, 1, 4000));
  // Every character takes exactly one cell, as on the printer.
  const qreal advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('X'));
  font.setLetterSpacing(QFont::AbsoluteSpacing, cw - advance);
  return font;
}

}  // namespace

TPageImage::TPageImage(const QImage& image, std::vector<TPageTextLine> lines)
    : image_(std::make_unique<QImage>(image)), lines_(std::move(lines)) {}
TPageImage::~TPageImage() = default;

void DrawTextLayer(QPainter& painter, const std::vector<TPageTextLine>& lines, const std::string& fontFace) {
  painter.save();
  painter.setPen(QColor(0, 0, 0, 0));
  const QTransform base = painter.transform();
  // Lines share a few heights: one font and its metrics per height.
  int height = 0;
  QFont font(fontFace.empty() ? QStringLiteral("DejaVu Sans Mono") : QString::fromStdString(fontFace));
  font.setStyleStrategy(QFont::PreferNoShaping);
  std::unique_ptr<QFontMetricsF> metrics;
  for (const TPageTextLine& line : lines) {
    if (line.Text.empty() || line.Width <= 0 || line.Height <= 0) continue;
    if (line.Height != height || !metrics) {
      height = line.Height;
      font.setPixelSize(height);
      painter.setFont(font);
      metrics = std::make_unique<QFontMetricsF>(font, painter.device());
    }
    const QString text = QString::fromUtf16(line.Text.data(), static_cast<qsizetype>(line.Text.size()));
    const qreal natural = metrics->horizontalAdvance(text);
    if (natural <= 0) continue;
    painter.setTransform(QTransform(line.Width / natural, 0, 0, 1, line.Left, line.Top) * base);
    painter.drawText(QPointF(0, metrics->ascent()), text);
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

namespace {

// A run of a line's characters in one charset, weight and colour, at cell x.
struct TLineRun {
  int32_t X = 0;
  QString Text;
  bool Bold = false;
  bool Red = false;
};

// A line as drawn: its runs, size and visible text.
struct TDrawnLine {
  std::vector<TLineRun> Runs;
  int WidthFactor = 1, HeightFactor = 1;
  std::u16string Visible;
  bool Last = false;
};

}  // namespace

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
  // The most a page can take (every line double height) must be a size.
  [[maybe_unused]] const int32_t most = CheckedMul<int32_t>(CheckedMul<int32_t>(2, buffer.LineCount()), lh);
  const int32_t left = RoundDots(LeftMargin() * h / 254 * s), top = RoundDots(TopMargin() * v / 254 * s);

  // The lines' runs first, so that the page is made once at its height.
  std::vector<TDrawnLine> lines;
  lines.reserve(static_cast<size_t>(buffer.LineCount()));
  int widthFactor = 1, heightFactor = 1;
  const auto has = [&](const std::string& text, uint8_t code) {
    const char pair[2] = {static_cast<char>(codes.Esc), static_cast<char>(code)};
    return codes.Esc && text.find(std::string_view(pair, 2)) != std::string::npos;
  };
  for (int i = 0; i < buffer.LineCount(); ++i) {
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
    TDrawnLine& line = lines.emplace_back();
    line.WidthFactor = widthFactor;
    line.HeightFactor = heightFactor;
    int charset = MainCharset;
    bool bold = false, red = false, inLong = false;
    int32_t x = 0;
    std::string run;
    const auto endRun = [&] {
      if (run.empty()) return;
      const std::u16string wide = DataCharsetStrToWide(charset, run);
      line.Visible += wide;
      line.Runs.push_back({x, QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size())), bold, red});
      // Every byte is one character of one cell (the fonts' letter spacing).
      x += static_cast<int32_t>(run.size()) * cw;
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
        endRun();
        if (++k >= text.size()) break;
        const auto code = static_cast<uint8_t>(text[k]);
        if (code >= codes.ParamThreshold) {
          inLong = true;
        } else if (code == codes.AltLang) {
          charset = AltCharset;
        } else if (code == codes.MainLang) {
          charset = MainCharset;
        } else if (code == codes.BoldOn) {
          bold = true;
          charset = MainCharset;
        } else if (code == codes.BoldOff) {
          bold = false;
          charset = MainCharset;
        } else if (code == codes.Color2) {
          red = true;
        } else if (code == codes.Color1) {
          red = false;
        } else if (code == codes.Cut || code == codes.EndRoll || code == codes.EndSlip) {
          line.Last = true;
        }
        continue;
      }
      if (!inLong) run += static_cast<char>(c);
    }
    endRun();
    if (line.Last) break;
  }
  int32_t height = 0;
  for (const TDrawnLine& line : lines)
    if (!line.Last) height += lh * line.HeightFactor;

  std::vector<TPageTextLine> textLines;
  const auto addText = [&](TDrawnLine& line, int32_t y) {
    // The text layer covers the characters drawn, not the blanks after them.
    while (!line.Visible.empty() && line.Visible.back() == u' ') line.Visible.pop_back();
    if (line.Visible.empty()) return;
    // Each character is one cell of the Width cells the line image holds.
    const int64_t cells = std::min<int64_t>(int64_t(line.Visible.size()), std::max(Width, 1));
    const auto drawn = static_cast<int32_t>(int64_t(pw) * line.WidthFactor * cells / std::max(Width, 1));
    textLines.push_back({left, top + y, drawn, lh * line.HeightFactor, std::move(line.Visible)});
  };
  if (height == 0) {
    // Nothing to draw: a cut first line leaves only its text.
    for (TDrawnLine& line : lines) addText(line, 0);
    return std::make_unique<TPageImage>(QImage(), std::move(textLines));
  }
  QImage page(pageWidth, height, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter pagePainter(&page);
  pagePainter.setRenderHint(QPainter::SmoothPixmapTransform);
  pagePainter.translate(left, top);

  // One font per weight for the whole page.
  const QFont normalFont = PrinterFont(FontName, lh, cw, false), boldFont = PrinterFont(FontName, lh, cw, true);
  const int ascent = QFontMetrics(normalFont).ascent();
  // One painter on the line image for the whole page: the image crops each
  // line to its cells, and is stretched for double sizes.
  QImage lineImage(lineWidth, lh, QImage::Format_RGB32);
  QPainter linePainter(&lineImage);
  bool bold = false, red = false;
  linePainter.setFont(normalFont);
  linePainter.setPen(Qt::black);
  int32_t y = 0;
  for (TDrawnLine& line : lines) {
    if (!line.Last) {
      linePainter.fillRect(lineImage.rect(), Qt::white);
      for (const TLineRun& run : line.Runs) {
        if (run.Bold != bold) linePainter.setFont(run.Bold ? boldFont : normalFont);
        if (run.Red != red) linePainter.setPen(run.Red ? Qt::red : Qt::black);
        bold = run.Bold;
        red = run.Red;
        linePainter.drawText(QPoint(run.X, ascent), run.Text);
      }
      pagePainter.drawImage(QRect(0, y, pw * line.WidthFactor, lh * line.HeightFactor), lineImage);
    }
    addText(line, y);
    if (line.Last) break;
    y += lh * line.HeightFactor;
  }
  linePainter.end();
  pagePainter.end();
  return std::make_unique<TPageImage>(page, std::move(textLines));
}

VQ_BEGIN_CLASS(TWinPrinter)
VQ_END_CLASS

}  // namespace vq
