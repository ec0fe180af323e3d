#include <QDragEnterEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTextEdit>
#include <QUrl>

#include "ui/graphics.h"
#include "ui/iconutils.h"
#include "ui/smalldlgs.h"
#include "ui/syntaxhl.h"
#include "ui/textfit.h"
#include "ui_fixture.h"

namespace vq::uitest {
namespace {

// Every character half an em wide: layouts are plain arithmetic.
double HalfEm(const std::string& text) { return 0.5 * static_cast<double>(text.size()); }

TEST(TextFit, WrappingOutcomesAtASize) {
  std::vector<std::string> lines;
  // Width 40 at size 10 holds 8 characters.
  EXPECT_EQ(WrapTextToBox("  one two three  ", QRect(0, 0, 40, 100), 10, HalfEm, lines), 2);
  EXPECT_EQ(lines, (std::vector<std::string>{"one two", "three"}));
  EXPECT_EQ(WrapTextToBox("abcdefghijk", QRect(0, 0, 40, 100), 10, HalfEm, lines), 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"abcdefgh", "ijk"}));
  EXPECT_EQ(WrapTextToBox("one two three", QRect(0, 0, 40, 15), 10, HalfEm, lines), 0) << "two lines are too tall";
  EXPECT_EQ(WrapTextToBox("x", QRect(0, 0, 4, 100), 10, HalfEm, lines), 0) << "not one character fits";
}

TEST(TextFit, FittingSizesStopOneBelowAndSelfSizingFontsPreferWholeWords) {
  // Index 4: base size 10. "ab cd" in 25 x 30: size 10 holds 5 characters on
  // one line (outcome 2): the answer is 9.
  std::vector<std::string> lines{"ab", "cd"};
  EXPECT_EQ(FindFittingFontSize(QRect(0, 0, 25, 30), lines, 4, HalfEm), 9);
  EXPECT_EQ(lines, (std::vector<std::string>{"ab cd"}));
  // Ordinary font: a cut word (outcome 1) stops at once.
  lines = {"abcdefgh"};
  EXPECT_EQ(FindFittingFontSize(QRect(0, 0, 20, 100), lines, 4, HalfEm), 9);
  EXPECT_EQ(lines, (std::vector<std::string>{"abcd", "efgh"}));
  // Self-sizing (index 9, base 72): a cut at 72 is remembered; whole words
  // fit only at 10 x 0.5 x 8 <= 40, so it goes on down to 10.
  lines = {"abcdefgh"};
  EXPECT_EQ(FindFittingFontSize(QRect(0, 0, 40, 200), lines, 9, HalfEm), 9);
  EXPECT_EQ(lines, (std::vector<std::string>{"abcdefgh"}));
  // No whole-word size above 5: the remembered size comes back, less one.
  lines = {"abcdefghijklmnopqrstuvwxyz"};
  // (one character per line from size 20 down; 26 lines fit the height from 15)
  EXPECT_EQ(FindFittingFontSize(QRect(0, 0, 10, 400), lines, 9, HalfEm), 14);
  EXPECT_EQ(lines.size(), 26u);
  EXPECT_EQ(FindFittingFontSize(QRect(0, 0, 10, 10), lines, 0, TEmWidth()), -1) << "no scalable face";
}

class TextDrawTest : public GuiFixture {};

int InkColumns(const QImage& image, int from, int to) {
  int ink = 0;
  for (int x = from; x < to; ++x)
    for (int y = 0; y < image.height(); ++y)
      if (qGray(image.pixel(x, y)) < 128) {
        ++ink;
        break;
      }
  return ink;
}

TEST_F(TextDrawTest, LinesAlignInTheirRectangle) {
  QImage image(200, 60, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.setPen(Qt::black);
    EXPECT_FALSE(DrawTextLines(p, {"x"}, image.rect(), 0, 0, 0, 4));
    EXPECT_FALSE(DrawTextInRect(p, "x", image.rect(), 0, 0, 0, 4));
    EXPECT_TRUE(DrawTextInRect(p, "WWW", image.rect(), kAlignRight | kAlignVCenter, 20, 0, 4));
  }
  EXPECT_EQ(InkColumns(image, 0, 100), 0) << "right-aligned text leaves the left half empty";
  EXPECT_GT(InkColumns(image, 150, 200), 0);

  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.setPen(Qt::black);
    EXPECT_TRUE(DrawTextLines(p, {"WW", "WW", "WW", "WW"}, QRect(0, 0, 200, 50), 0, 20, 0, 4));
  }
  int lastInkRow = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < 60; ++x)
      if (qGray(image.pixel(x, y)) < 128) lastInkRow = y;
  EXPECT_LT(lastInkRow, 40) << "the third line would pass the bottom and is not drawn";
}

TEST_F(TextDrawTest, SyntaxColouringOfNumbersKeywordsCommentsAndResolvedNames) {
  const TSyntaxResolver resolver = [](const QString& name, TColor& color) {
    if (name == "PRICE" || name == "[TOTAL]" || name == "TOTAL" || name == "<PAGE>") {
      color = 0x0000FF;
      return true;
    }
    return false;
  };
  const QString text = "if price > 10 then [Total] // note\n x := 'abc' <page> unknown";
  const auto full = SyntaxSpans(text, true, resolver);
  auto spanAt = [&](const std::vector<TSyntaxSpan>& spans, const QString& piece) -> const TSyntaxSpan* {
    const int at = static_cast<int>(text.indexOf(piece));
    for (const auto& s : spans)
      if (s.Start == at && s.Length == piece.size()) return &s;
    return nullptr;
  };
  ASSERT_NE(spanAt(full, "if"), nullptr);
  EXPECT_EQ(spanAt(full, "if")->Color, clNavy);
  EXPECT_EQ(spanAt(full, "price")->Color, 0x0000FFu);
  EXPECT_EQ(spanAt(full, "10")->Color, clTeal);
  EXPECT_EQ(spanAt(full, "[Total]")->Color, 0x0000FFu);
  ASSERT_NE(spanAt(full, "// note"), nullptr);
  ASSERT_NE(spanAt(full, "'abc'"), nullptr);
  EXPECT_EQ(spanAt(full, "'abc'")->Color, clGreen);
  EXPECT_NE(spanAt(full, "<page>"), nullptr);
  EXPECT_EQ(spanAt(full, "unknown"), nullptr);

  const auto reduced = SyntaxSpans(text, false, resolver);
  EXPECT_EQ(spanAt(reduced, "if"), nullptr) << "keywords only in the full mode";
  EXPECT_EQ(spanAt(reduced, "// note"), nullptr);
  EXPECT_NE(spanAt(reduced, "[Total]"), nullptr);
  EXPECT_TRUE(SyntaxSpans("   \n ", true, resolver).empty());
  EXPECT_THROW(SyntaxSpans("x", true, TSyntaxResolver()), EAssertionFailed);

  QTextEdit editor;
  editor.setPlainText(text);
  QTextCursor caret = editor.textCursor();
  caret.setPosition(5);
  editor.setTextCursor(caret);
  HighlightSyntax(editor, true, resolver);
  EXPECT_EQ(editor.textCursor().position(), 5);
  QTextCursor probe(editor.document());
  probe.setPosition(1);
  EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Bold);
  EXPECT_EQ(probe.charFormat().foreground().color(), QColor(0, 0, 0x80));
}

TEST_F(TextDrawTest, DroppedFilesArriveInOrderAndPanelsPaintTheirBevels) {
  TvqDropFilesListView list;
  list.resize(100, 100);
  list.show();
  std::vector<std::string> dropped;
  list.OnDropFiles = [&](TvqDropFilesListView*, const std::vector<std::string>& files) { dropped = files; };
  QMimeData data;
  data.setUrls(
      {QUrl::fromLocalFile("/tmp/b.csv"), QUrl("https://example.invalid/x"), QUrl::fromLocalFile("/tmp/a.csv")});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(list.viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted()) << "files are welcome";
  list.DropData(data);
  EXPECT_EQ(dropped, (std::vector<std::string>{"/tmp/b.csv", "/tmp/a.csv"}));
  dropped.clear();
  QMimeData text;
  text.setText("not a file");
  QDragEnterEvent textEnter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(list.viewport(), &textEnter);
  EXPECT_FALSE(textEnter.isAccepted());
  list.SetAcceptDropFiles(false);
  QDragEnterEvent refusedEnter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(list.viewport(), &refusedEnter);
  EXPECT_FALSE(refusedEnter.isAccepted());
  list.DropData(data);
  EXPECT_TRUE(dropped.empty());

  TvqPanel raised;
  raised.resize(80, 30);
  raised.Caption = "Panel";
  const QImage up = raised.grab().toImage();
  const QColor light = raised.palette().color(QPalette::Light), dark = raised.palette().color(QPalette::Dark);
  EXPECT_EQ(up.pixel(0, 0), light.rgb());
  EXPECT_EQ(up.pixel(79, 29), dark.rgb());
  raised.BevelOuter = TvqPanel::bvLowered;
  const QImage down = raised.grab().toImage();
  EXPECT_EQ(down.pixel(0, 0), dark.rgb());
  raised.BevelOuter = TvqPanel::bvNone;
  const QImage flat = raised.grab().toImage();
  EXPECT_NE(flat.pixel(0, 0), dark.rgb());
  SaveScreenshot(raised, "panel");
}

TEST_F(TextDrawTest, BitmapsFromResourcesAndTheCopyBitmapCache) {
  QImage bitmap;
  EXPECT_TRUE(LoadBitmapFromResource("ENTERBMP", &bitmap));
  EXPECT_FALSE(bitmap.isNull());
  EXPECT_FALSE(LoadBitmapFromResource("NOSUCHBMP", &bitmap));
  EXPECT_FALSE(LoadBitmapFromResource("ENTERBMP", nullptr));
  EXPECT_FALSE(LoadBitmapFromResource("../icons/x", &bitmap));

  FreeCopyBitmaps();
  const int before = CopyBitmapsMade();
  InitCopyBitmaps(16, 16);
  TCopyBitmaps& same = InitCopyBitmaps(16, 16);
  EXPECT_EQ(CopyBitmapsMade(), before + 1) << "kept while the size stays";
  EXPECT_EQ(same.Grey.colorCount(), 256);
  EXPECT_EQ(same.Grey.color(200), qRgb(200, 200, 200));
  InitCopyBitmaps(32, 32);
  EXPECT_EQ(CopyBitmapsMade(), before + 2);
  FreeCopyBitmaps();
  InitCopyBitmaps(32, 32);
  EXPECT_EQ(CopyBitmapsMade(), before + 3);
  FreeCopyBitmaps();
}

}  // namespace
}  // namespace vq::uitest
