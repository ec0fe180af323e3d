#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/text/charsets.h"

#include "print/esc_fixture.h"
#include "print/pdprnt.h"
#include "print/qt/winprnt.h"

namespace vq {
namespace {

void EnsureGuiApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "tests_print";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down among the exit handlers crashes.
  new QApplication(argc, argv);
}

class PageImage : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureGuiApplication();
    LoadPrinterCodesFromText("W1 = #20;\nW2 = #15;\nH1 = #21;\nH2 = #16;\nColor1 = #22;\nColor2 = #17;\nCut = #25;\n",
                             "test table");
    printer.DpiX = 96;
    printer.DpiY = 96;
  }
  void TearDown() override { ClearPrinterCodes(); }

  QImage Draw(const TOutBuffer& b, int scale = 100) {
    auto picture = printer.DrawBuffer(b, scale);
    return static_cast<TPageImage&>(*picture).Image();
  }
  // Whether any pixel of the rows [top, bottom) at column x is not white.
  static bool Ink(const QImage& image, int x, int top, int bottom) {
    for (int y = top; y < bottom && y < image.height(); ++y)
      if (x < image.width() && image.pixelColor(x, y) != QColor(Qt::white)) return true;
    return false;
  }
  static bool InkRight(const QImage& image, int fromX, int top, int bottom) {
    for (int x = fromX; x < image.width(); ++x)
      if (Ink(image, x, top, bottom)) return true;
    return false;
  }

  TWinPrinter printer;
  // At 96 dpi: 24 / 203 * 96 rounds to 11 pixels a line, 12 / 203 * 75 to 4 a character.
  static constexpr int kLine = 11;
};

TEST_F(PageImage, SizesFollowThePrinter) {
  TOutBuffer b(40, 3);
  for (int i = 0; i < 3; ++i) b.PutText(0, i, "line");
  const QImage image = Draw(b);
  EXPECT_EQ(image.height(), 3 * kLine);
  EXPECT_EQ(image.width(), std::lround(printer.PaperWidth() * 75.0 / 254));
  const QImage twice = Draw(b, 200);
  EXPECT_NEAR(twice.width(), 2 * image.width(), 1);
  EXPECT_EQ(twice.height(), 3 * std::lround(24.0 / 203 * 96 * 2));
  EXPECT_TRUE(Draw(TOutBuffer(40, 0)).isNull());  // no lines, no height
}

TEST_F(PageImage, DoubleWidthLastsUntilSingleWidth) {
  TOutBuffer b(40, 3);
  for (int i = 0; i < 3; ++i) b.PutText(0, i, std::string(40, 'X'));
  b.SetLineAttr(0, laW2);
  b.SetLineAttr(2, laW1);
  const QImage image = Draw(b);
  const int left = std::lround(37 * 75.0 / 254);
  const int printable = std::lround((printer.PaperWidth() - 74) * 75.0 / 254);
  // Single width ends at the printable width; double width runs past it.
  EXPECT_TRUE(InkRight(image, left + printable + 2, 0, kLine));
  EXPECT_TRUE(InkRight(image, left + printable + 2, kLine, 2 * kLine));  // persists
  EXPECT_FALSE(InkRight(image, left + printable + 2, 2 * kLine, 3 * kLine));
}

TEST_F(PageImage, CutEndsTheImageAndColoursShow) {
  TOutBuffer b(40, 3);
  b.PutText(0, 0, "red");
  b.SetLineAttr(0, laColor2);
  b.PutText(0, 1, "end" + Esc(25));
  b.PutText(0, 2, "never");
  const QImage image = Draw(b);
  EXPECT_EQ(image.height(), kLine);  // the cut line itself is outside
  bool red = false;
  for (int x = 0; x < image.width() && !red; ++x)
    for (int y = 0; y < kLine && !red; ++y) {
      const QColor c = image.pixelColor(x, y);
      red = c.red() > 150 && c.green() < 100 && c.blue() < 100;
    }
  EXPECT_TRUE(red);
}

TEST_F(PageImage, OnlyTheFirst127CharactersAreDrawn) {
  printer.Width = 200;
  TOutBuffer b(200, 1);
  b.PutText(0, 0, std::string(200, 'X'));
  const QImage image = Draw(b);
  const int left = std::lround(37 * 75.0 / 254);
  const double printable = (printer.PaperWidth() - 74) * 75.0 / 254;
  bool near = false;  // ink just before the 127th character's cell
  for (int x = left + static_cast<int>(printable * 120 / 200); x < left + printable * 126 / 200; ++x)
    near = near || Ink(image, x, 0, kLine);
  EXPECT_TRUE(near);
  EXPECT_FALSE(InkRight(image, left + static_cast<int>(printable * 129 / 200), 0, kLine));
}

// The printer's font leaves shaping out (one cell a character): every line
// must still show the pixels of its text drawn shaped, in the same font and
// cells, into a white line image. Printable ASCII, descenders and accented
// and Cyrillic letters of the data charset included.
TEST_F(PageImage, UnshapedLinesShowTheShapedTextsPixels) {
  std::vector<std::string> texts;
  std::string ascii;
  for (int c = 32; c < 127; ++c) ascii += static_cast<char>(c);
  for (size_t at = 0; at < ascii.size(); at += 40) texts.push_back(ascii.substr(at, 40));
  texts.push_back("gjpqy ,;_ Ag|[]{} 1,234.50 x 2 = 2,469.00");
  std::string high;
  for (int c = 0xC0; c < 0xE8; ++c) high += static_cast<char>(c);
  texts.push_back(high);
  TOutBuffer b(40, static_cast<int>(texts.size()));
  for (size_t i = 0; i < texts.size(); ++i) b.PutText(0, static_cast<int>(i), texts[i]);
  const QImage page = Draw(b);
  const int cell = 4, width = 40 * cell, left = static_cast<int>(std::lround(37 * 75.0 / 254));
  ASSERT_EQ(std::lround((printer.PaperWidth() - 74) * 75.0 / 254), width) << "the line image is copied unscaled";
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(kLine);
  const int natural = QFontMetrics(font).averageCharWidth();
  font.setStretch(std::clamp(cell * 100 / natural, 1, 4000));
  font.setLetterSpacing(QFont::AbsoluteSpacing, cell - QFontMetricsF(font).horizontalAdvance(QLatin1Char('X')));
  for (size_t i = 0; i < texts.size(); ++i) {
    QImage line(width, kLine, QImage::Format_RGB32);
    line.fill(Qt::white);
    QPainter painter(&line);
    painter.setFont(font);
    const std::u16string wide = DataCharsetStrToWide(printer.MainCharset, texts[i]);
    painter.drawText(QPoint(0, QFontMetrics(font).ascent()),
                     QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size())));
    painter.end();
    EXPECT_EQ(page.copy(left, static_cast<int>(i) * kLine, width, kLine), line) << texts[i];
  }
}

}  // namespace
}  // namespace vq
