#include "print/qt/pdlist.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

#include <filesystem>

namespace vq {
namespace {

void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "tests_print";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down among the exit handlers crashes.
  new QApplication(argc, argv);
}

// A page with a band at row 1 holding a right-aligned memo of 10 columns.
struct ShownPage {
  TPDReport report;
  TPDDocument* doc;
  TPDBand* band;
  TPDMemo* memo;
  ShownPage() {
    doc = report.AddPage();
    band = new TPDBand(doc);
    band->StoreTop(1);
    band->SetBandType(btMasterData);
    band->Color = 0x7BB9B3;
    memo = new TPDMemo(band);
    memo->SetTop(1);
    memo->StoreLeft(2);
    memo->SetWidth(10);
    memo->Alignment = taRightJustify;
    memo->Content()->Add("Soup");
  }
};

TEST(PDList, RendersThePageAndForwardsInput) {
  EnsureApplication();
  SetDefaultPDPalette();
  ShownPage p;
  TPDList view;
  view.SetContainer(p.doc);
  const int cw = view.Model().CellWidth(), rh = view.Model().RowHeight();
  ASSERT_GT(cw, 0);
  EXPECT_EQ(view.font().pointSize(), 12);
  EXPECT_EQ(view.width(), p.doc->GetWidth() * cw + 1);
  EXPECT_EQ(view.height(), p.doc->GetHeight() * rh);

  view.Model().SetSelectedObject(p.memo);
  const QImage image = view.Render();
  std::filesystem::create_directories("samples-out");
  EXPECT_TRUE(image.save("samples-out/page-view.png", "PNG"));
  // Six spaces before the text: the memo's left part shows only its fill,
  // the band around it its own colour.
  const int memoRow = p.memo->GetAbsTop() * rh + rh / 2;
  EXPECT_EQ(image.pixel(2 * cw + cw * 3 + cw / 2, memoRow) & 0xFFFFFF, PDLighten(0x7BB9B3));
  EXPECT_EQ(image.pixel(14 * cw + cw / 2, memoRow) & 0xFFFFFF, 0x7BB9B3u);
  // The text stands in the last four cells.
  bool ink = false;
  for (int x = 8 * cw; x < 12 * cw && !ink; ++x)
    for (int y = p.memo->GetAbsTop() * rh; y < (p.memo->GetAbsTop() + 1) * rh && !ink; ++y)
      ink = (image.pixel(x, y) & 0xFFFFFF) == 0;
  EXPECT_TRUE(ink);

  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &escape);
  EXPECT_EQ(view.Model().SelectedObject(), p.band);
  const QPointF inside(3 * cw + 2, p.memo->GetAbsTop() * rh + rh / 2);
  QMouseEvent press(QEvent::MouseButtonPress, inside, inside, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &press);
  EXPECT_EQ(view.Model().SelectedObject(), p.memo);

  // The page in palette colours 0 and 1, the band's caption at its top left.
  EXPECT_EQ(image.pixel(view.width() - 2, view.height() - 3) & 0xFFFFFF, PDPaletteColor(0));
  EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, PDPaletteColor(1));
  SetPDPaletteColor(0, 0x102030);
  EXPECT_EQ(view.Render().pixel(view.width() - 2, view.height() - 3) & 0xFFFFFF, 0x102030u);
  SetDefaultPDPalette();
  // The zone under the pointer sets the cursor; the object there, the hint.
  const QPointF middle(6 * cw, p.memo->GetAbsTop() * rh + rh / 2);
  QMouseEvent move(QEvent::MouseMove, middle, middle, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &move);
  EXPECT_EQ(view.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(view.toolTip().toStdString(), "Memo1 : Memo");
  const QCursor cross(Qt::CrossCursor);
  view.SetUserCursor(&cross);
  QCoreApplication::sendEvent(&view, &move);
  EXPECT_EQ(view.cursor().shape(), Qt::CrossCursor);
  view.SetUserCursor(nullptr);

  view.SetScale(150);
  EXPECT_EQ(view.font().pointSize(), 18);
  EXPECT_GT(view.Model().RowHeight(), rh);
}

TEST(PDList, SelectedBandDesignTimeAndTheKeptBitmap) {
  EnsureApplication();
  SetDefaultPDPalette();
  ShownPage p;
  TPDList view;
  view.SetContainer(p.doc);
  const int rh = view.Model().RowHeight();
  std::filesystem::create_directories("samples-out");
  // A selected band is framed in black, above its memo.
  view.Model().SetSelectedObject(p.band);
  const QImage band = view.Render();
  EXPECT_TRUE(band.save("samples-out/page-view-band.png", "PNG"));
  EXPECT_EQ(band.pixel(0, p.band->GetAbsTop() * rh + rh / 2) & 0xFFFFFF, 0u);
  EXPECT_EQ(band.pixel(view.width() - 3, p.band->GetAbsTop() * rh + rh / 2) & 0xFFFFFF, 0u);

  // Shown on a form being designed: a raised button face.
  view.SetDesignTime(true);
  const QImage design = view.Render();
  EXPECT_TRUE(design.save("samples-out/page-view-design.png", "PNG"));
  EXPECT_EQ(design.pixel(view.width() / 2, view.height() / 2), view.palette().color(QPalette::Button).rgb());
  EXPECT_EQ(design.pixel(0, view.height() / 2), view.palette().color(QPalette::Light).rgb());
  EXPECT_EQ(design.pixel(view.width() - 1, view.height() / 2), view.palette().color(QPalette::Dark).rgb());
  view.SetDesignTime(false);

  // Painting on screen keeps its bitmap until the model marks it stale.
  const QPoint page(view.width() - 2, view.height() - 3);
  EXPECT_EQ(view.grab().toImage().pixel(page) & 0xFFFFFF, 0xFFFFFFu);
  SetPDPaletteColor(0, 0x102030);
  EXPECT_EQ(view.grab().toImage().pixel(page) & 0xFFFFFF, 0xFFFFFFu);
  view.Model().RedrawAll();
  EXPECT_EQ(view.grab().toImage().pixel(page) & 0xFFFFFF, 0x102030u);
  SetDefaultPDPalette();
}

}  // namespace
}  // namespace vq
