#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <vector>

#include "cashscreen/bpanels.h"
#include "cashscreen/gfonts.h"
#include "cashscreen/qtcanvas.h"
#include "ui/vqapplication.h"

namespace vq {
namespace {

constexpr TColor kFace = RGB(100, 50, 20);
constexpr TColor kBorder = RGB(0, 0, 200);
constexpr TColor kWhite = RGB(255, 255, 255);
constexpr TColor kBlack = 0;

TColor At(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

// A 40 x 30 panel of the style with one border ring and two shadow lines, on white.
QImage PaintStyle(TPanelStyle style) {
  TGPanel panel;
  panel.SetBounds(0, 0, 40, 30);
  panel.SetBorderWidth(1);
  panel.SetShadowWidth(2);
  panel.SetBorderColor(screen::TColor(static_cast<std::int32_t>(kBorder)));
  panel.SetColor(static_cast<std::int32_t>(kFace));
  panel.SetPanelStyle(style);
  return PaintScreenImage(&panel);
}

struct PixelCase {
  TPanelStyle Style;
  int X, Y;
  TColor Expected;
  const char* What;
};

TEST(PanelPixels, EveryStyleOnTheQPainterCanvas) {
  EnsureApplication();
  const TColor light = AddToChannels(kFace, 220);
  const PixelCase cases[] = {
      {ps3d, 0, 0, kBorder, "ring"},
      {ps3d, 1, 1, light, "light top-left line"},
      {ps3d, 38, 28, kBlack, "shadow bottom-right line"},
      {ps3d, 20, 15, kFace, "face"},
      {ps3dPressed, 1, 1, kBlack, "shadow top-left"},
      {ps3dPressed, 38, 28, light, "light bottom-right"},
      {psButtonPressed, 1, 1, kBlack, "shadow top-left"},
      {psButtonPressed, 38, 28, kFace, "face-coloured bottom-right"},
      {psNormal, 0, 0, kBorder, "ring"},
      {psNormal, 1, 1, kFace, "face right inside the ring"},
      {psNumberPanel, 1, 1, kFace, "face right inside the ring"},
      {ps3dGrad, 1, 15, kWhite, "left column in the lightened colour"},
      {ps3dGrad, 5, 1, kWhite, "gradient top"},
      {ps3dGrad, 5, 28, kFace, "gradient bottom"},
      {ps3dGrad, 38, 15, kFace, "right column"},
      {ps3dGradPressed, 5, 1, kFace, "gradient top"},
      {ps3dGradPressed, 5, 28, AddToChannels(kFace, 100), "gradient bottom"},
      {ps3dGradPressed, 37, 15, kWhite, "the column left of the right edge stays unpainted"},
      {psFlaredUp, 20, 15, kFace, "rounded face"},
      {psFlaredUp, 10, 1, kBlack, "outline in the shadow colour (background equals border)"},
      {psFlaredUp, 10, 28, kBlack, "shadow row"},
      {psFlaredUp, 1, 1, kBorder, "corner outside the rounded face"},
      {psFlaredUpPressed, 20, 15, kBorder, "pressed face in the background colour"},
      {psFlaredUpPressed, 10, 3, kBlack, "outline moved down by the shadow"},
      {psFlaredUpPressed, 10, 2, kBlack, "shadow above"},
  };
  for (const PixelCase& c : cases) {
    const QImage image = PaintStyle(c.Style);
    EXPECT_EQ(At(image, c.X, c.Y), c.Expected) << c.Style << " (" << c.X << "," << c.Y << ") " << c.What;
  }
}

TEST(PanelPixels, ACoveredPanelPaintsOnlyItsVisiblePart) {
  EnsureApplication();
  TGPanel root;
  root.SetBounds(0, 0, 60, 40);
  root.SetColor(static_cast<std::int32_t>(kFace));
  auto* cover = new TGPanel(&root);
  cover->SetParent(&root);
  cover->SetBounds(10, 10, 20, 20);
  cover->SetColor(static_cast<std::int32_t>(kBorder));
  auto* under = new TGPanel(&root);
  under->SetParent(&root);
  under->SetBounds(20, 20, 30, 15);
  under->SetColor(0x00FF00);
  // The later sibling is in front: swap so the cover lies over the other one.
  under->SetParent(nullptr);
  under->SetParent(&root);
  cover->SetParent(nullptr);
  cover->SetParent(&root);
  const QImage image = PaintScreenImage(&root);
  EXPECT_EQ(At(image, 25, 25), kBorder) << "overlap belongs to the front panel";
  EXPECT_EQ(At(image, 40, 25), 0x00FF00u);
  EXPECT_EQ(At(image, 5, 5), kFace);
}

// The canvas draws a text shaped once and kept: every draw, the first and
// the later ones, shows the pixels QPainter::drawText gives at the baseline,
// in each kind of face, bold, and cut by a clip.
TEST(PanelPixels, TextOutShowsTheSamePixelsAsDrawTextAtEveryDraw) {
  EnsureApplication();
  struct Case {
    TFontType Type;
    bool Bold;
    const char* Text;
  };
  const Case cases[] = {{ftProp13, false, "Dish of the day 12"},
                        {ftProp13, true, "AVATAR Toffee, Wy"},
                        {ftProp20, false, "Total 1,234.00"},
                        {ftFixed16, false, "Courier 0123"},
                        {ftProp8, false, "fiffl ij"},
                        {ftPropAuto, true, "Soup 7"}};
  for (const Case& c : cases)
    for (const bool clipped : {false, true}) {
      TGFont font;
      font.SetFontType(c.Type);
      font.SetBold(c.Bold);
      const QFont qfont = RealiseFont(font);
      const int x = 7, y = 5;
      const TScreenRect clip = clipped ? TScreenRect::Bounds(10, 8, 40, 6) : TScreenRect::Bounds(0, 0, 200, 60);
      QImage expected(200, 60, QImage::Format_RGB32);
      expected.fill(Qt::white);
      {
        QPainter painter(&expected);
        painter.setClipRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height()));
        painter.setFont(qfont);
        painter.setPen(QColor(20, 40, 60));
        painter.drawText(x, y + QFontMetrics(qfont).ascent(), QString::fromUtf8(c.Text));
      }
      for (int draw = 0; draw < 2; ++draw) {
        QImage image(200, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
          QPainter painter(&image);
          TQtScreenCanvas canvas(painter);
          canvas.TextOut(x, y, clip, c.Text, font, RGB(20, 40, 60));
        }
        EXPECT_EQ(image, expected) << c.Text << (clipped ? " clipped" : "") << " draw " << draw;
      }
    }
}

// Gradient stripes fill their rectangle exactly, a row (or column) a colour,
// and nothing outside it; the same canvas fills stripes of other sizes.
TEST(PanelPixels, StripesFillTheirRectangleAColourEach) {
  EnsureApplication();
  QImage image(60, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  const std::vector<TColor> rows = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(9, 8, 7)};
  const std::vector<TColor> columns = {RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9)};
  {
    QPainter painter(&image);
    TQtScreenCanvas canvas(painter);
    canvas.FillStripes(TScreenRect::Bounds(2, 3, 10, 4), rows, true);
    canvas.FillStripes(TScreenRect::Bounds(20, 10, 3, 7), columns, false);
    canvas.FillStripes(TScreenRect::Bounds(30, 20, 5, 4), rows, true);
  }
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      TColor want = kWhite;
      if (x >= 2 && x < 12 && y >= 3 && y < 7) want = rows[static_cast<size_t>(y - 3)];
      if (x >= 20 && x < 23 && y >= 10 && y < 17) want = columns[static_cast<size_t>(x - 20)];
      if (x >= 30 && x < 35 && y >= 20 && y < 24) want = rows[static_cast<size_t>(y - 20)];
      ASSERT_EQ(At(image, x, y), want) << x << "," << y;
    }
}

TEST(PanelPixels, Screenshots) {
  EnsureApplication();
  QDir().mkpath("screenshots");
  const TPanelStyle styles[] = {ps3d,          ps3dPressed,     ps3dGrad,   ps3dGradPressed,  psNormal,
                                psNumberPanel, psButtonPressed, psFlaredUp, psFlaredUpPressed};
  QImage sheet(9 * 50, 40, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  {
    QPainter painter(&sheet);
    int x = 5;
    for (TPanelStyle s : styles) {
      painter.drawImage(x, 5, PaintStyle(s));
      x += 50;
    }
  }
  EXPECT_TRUE(sheet.save("screenshots/panel_styles.png"));

  TGPanel screen;
  screen.SetBounds(0, 0, 240, 80);
  screen.SetPanelStyle(ps3d);
  screen.SetShadowWidth(2);
  const struct {
    const char* Caption;
    TFontType Type;
    TextHorAlign Hor;
  } labels[] = {
      {"Table 12", ftProp13, thLeft}, {"Total 1,234.00", ftPropAuto, thRight}, {"Courier", ftFixed16, thCenter}};
  int y = 5;
  for (const auto& l : labels) {
    auto* label = new TGLabel(&screen);
    label->SetParent(&screen);
    label->SetBounds(5, y, 230, 22);
    label->Font()->SetFontType(l.Type);
    label->SetHorAlign(l.Hor);
    label->SetVerAlign(tvCenter);
    label->SetCaption(l.Caption);
    y += 24;
  }
  EXPECT_TRUE(PaintScreenImage(&screen).save("screenshots/labels.png"));
}

}  // namespace
}  // namespace vq
