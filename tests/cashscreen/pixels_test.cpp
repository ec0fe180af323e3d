#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include "cashscreen/bpanels.h"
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
