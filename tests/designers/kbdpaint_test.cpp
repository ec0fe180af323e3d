// Painting the keyboard picture: where keys land on screen and on paper, what
// a key shows (caption, picture, characters, selection), the background
// around the keys, and a picture of a small keyboard in the build folder.
#include "designers/keyboard/kbdpaint.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QScrollBar>
#include <QTest>
#include <algorithm>

#include "designers/keyboard/kbdpanel.h"
#include "designers/keyboard/kbdpanelview.h"
#include "ui/textfit.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

class KbdPaint : public uitest::GuiFixture {
 protected:
  // The fills of one colour, in call order.
  static std::vector<TScreenRect> Fills(TRecordingKbdCanvas& canvas, TColor color) {
    std::vector<TScreenRect> fills;
    for (const TCanvasCall& call : canvas.Recorded().Calls)
      if (call.What == TCanvasCall::Fill && call.Color == color) fills.push_back(call.Rect);
    return fills;
  }
  static std::vector<TCanvasCall> Frames(TRecordingKbdCanvas& canvas) {
    std::vector<TCanvasCall> frames;
    for (const TCanvasCall& call : canvas.Recorded().Calls)
      if (call.What == TCanvasCall::Frame) frames.push_back(call);
    return frames;
  }
};

TEST_F(KbdPaint, KeysLandAtTheFactorOnScreenAndAtTheResolutionOnPaper) {
  TvqKbdPanel panel;
  TvqKbdItem* key = panel.ItemFor(1);
  key->SetBounds(100, 40, 254, 100);
  key->SetColor(0x00AA00);
  panel.SetFactor(2);
  const struct {
    int mode;
    int32_t ppi;
    TScreenRect expected;
  } cases[] = {
      // Screen: 100 / 2 and the frame of 2.
      {0, 96, {52, 22, 52 + 127, 22 + 50}},
      // Paper at 600 ppi: 254 units are one inch.
      {TvqKbdPanel::kPaintPrint, 600, {236, 94, 836, 331}},
      {TvqKbdPanel::kPaintPrint, 254, {100, 40, 354, 140}},
  };
  for (const auto& c : cases) {
    TRecordingKbdCanvas canvas({0, 0, 5000, 5000}, c.ppi);
    panel.PaintTo(canvas, 0, 0, c.mode);
    const auto fills = Fills(canvas, 0x00AA00);
    ASSERT_EQ(fills.size(), 1u) << c.mode << " " << c.ppi;
    EXPECT_EQ(fills[0], c.expected) << c.mode << " " << c.ppi;
  }
  // Paper gets a black frame around the content moved by the offset.
  TRecordingKbdCanvas paper({0, 0, 5000, 5000}, 254);
  panel.PaintTo(paper, 10, 20, TvqKbdPanel::kPaintPrint);
  const auto frames = Frames(paper);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back().Rect, (TScreenRect{10, 20, 10 + 354 + 100 + 3, 20 + 140 + 40 + 3}));
  EXPECT_EQ(frames.back().Color, 0u);
}

TEST_F(KbdPaint, OnScreenOnlyKeysInTheClipArePaintedAndTheBackgroundLeavesThemOut) {
  TvqKbdPanel panel;
  panel.SetFrameWidth(0);
  panel.ItemFor(1)->SetBounds(0, 0, 100, 100);
  panel.ItemFor(2)->SetBounds(1000, 0, 100, 100);
  panel.FindItem(1)->SetColor(0x000011);
  panel.FindItem(2)->SetColor(0x000022);
  panel.SetColor(0x777777);
  TRecordingKbdCanvas canvas({0, 0, 300, 300});
  panel.PaintTo(canvas, 0, 0, 0);
  EXPECT_EQ(Fills(canvas, 0x000011).size(), 1u);
  EXPECT_TRUE(Fills(canvas, 0x000022).empty());  // outside the clip box
  // The background covers the clip box less the painted key, without overlap.
  int64_t area = 0;
  for (const TScreenRect& r : Fills(canvas, 0x777777)) {
    EXPECT_TRUE(r.Intersect({0, 0, 100, 100}).IsEmpty());
    area += int64_t(r.Width()) * r.Height();
  }
  EXPECT_EQ(area, 300 * 300 - 100 * 100);
  // Nothing is painted on screen while updating.
  panel.BeginUpdate();
  TRecordingKbdCanvas idle({0, 0, 300, 300});
  panel.PaintTo(idle, 0, 0, 0);
  EXPECT_TRUE(idle.Recorded().Calls.empty());
  panel.EndUpdate();
}

TEST_F(KbdPaint, AKeyShowsItsCaptionPictureAndCharacters) {
  TvqKbdPanel panel;
  panel.SetFrameWidth(0);
  TvqKbdItem* key = panel.ItemFor(1);
  key->SetBounds(0, 0, 180, 180);
  key->SetCaption("Coffee");
  key->SetTextColor(0x123456);
  // Image mode without a picture still shows the caption.
  key->SetMode(kbdimImage);
  TRecordingKbdCanvas empty;
  panel.PaintTo(empty, 0, 0, 0);
  ASSERT_EQ(empty.Texts.size(), 1u);
  EXPECT_EQ(empty.Texts[0].Lines, std::vector<std::string>{"Coffee"});
  EXPECT_EQ(empty.Texts[0].Font, 9);
  EXPECT_EQ(empty.Texts[0].Color, 0x123456u);
  EXPECT_EQ(empty.Texts[0].Flags, kAlignHCenter | kAlignVCenter);
  EXPECT_GT(empty.Texts[0].LineHeight, 0);
  EXPECT_TRUE(empty.Images.empty());

  // With a picture it is drawn (centred, scaled to fit) instead of the caption.
  QImage picture(40, 20, QImage::Format_RGB32);
  picture.fill(Qt::red);
  key->SetImage(picture);
  TRecordingKbdCanvas shown;
  panel.PaintTo(shown, 0, 0, 0);
  EXPECT_TRUE(shown.Texts.empty());
  ASSERT_EQ(shown.Images.size(), 1u);
  EXPECT_EQ(shown.Images[0].Rect, (TScreenRect{5, 47, 175, 132}));
  EXPECT_TRUE(shown.Images[0].Transparent);

  // Characters: the main one left in font 13, the alternative right; a blank shows as 0x14.
  key->SetMode(kbdimCaption);
  key->SetMainChar(' ');
  key->SetAltChar('b');
  TRecordingKbdCanvas chars;
  panel.PaintTo(chars, 0, 0, 0);
  ASSERT_EQ(chars.Texts.size(), 3u);
  EXPECT_EQ(chars.Texts[1].Lines, std::vector<std::string>{"\x14"});
  EXPECT_EQ(chars.Texts[1].Font, 13);
  EXPECT_EQ(chars.Texts[1].Flags, 0);
  EXPECT_EQ(chars.Texts[1].Color, panel.Colors().MainCharColor);
  EXPECT_EQ(chars.Texts[1].LineHeight, panel.CellHeight());
  EXPECT_EQ(chars.Texts[2].Lines, std::vector<std::string>{"b"});
  EXPECT_EQ(chars.Texts[2].Flags, kAlignRight);
  EXPECT_EQ(chars.Texts[2].Color, panel.Colors().AltCharColor);
}

TEST_F(KbdPaint, TheSelectedKeyIsFramedTwiceAndFocusedOnlyWithTheFocus) {
  TvqKbdPanel panel;
  panel.SetFrameWidth(0);
  panel.SetSelBorder(0x0000FF);
  TvqKbdItem* key = panel.ItemFor(1);
  key->SetBounds(0, 0, 100, 100);
  key->SetBorderColor(0x00FF00);
  auto selectionFrames = [&] {
    TRecordingKbdCanvas canvas;
    panel.PaintTo(canvas, 0, 0, 0);
    int count = 0;
    for (const TCanvasCall& frame : Frames(canvas)) count += frame.Color == 0x0000FF;
    return std::pair{count, canvas.Focus.size()};
  };
  EXPECT_EQ(selectionFrames(), (std::pair{0, size_t(0)}));
  panel.SelectItem(key);
  EXPECT_EQ(selectionFrames(), (std::pair{2, size_t(0)}));
  panel.SetFocused(true);
  EXPECT_EQ(selectionFrames(), (std::pair{2, size_t(1)}));
  // The drag image shows the key unselected at its size plus one pixel.
  const QImage drag = KbdDragImage(panel, *key);
  EXPECT_EQ(drag.size(), QSize(101, 101));
  EXPECT_EQ(drag.pixelColor(0, 0), QColor(0, 255, 0));
}

TEST_F(KbdPaint, ASmallKeyboardIsSavedAsAPicture) {
  TvqKbdPanel panel;
  const char* const captions[] = {"Coffee", "Tea with lemon", "Orange juice", "Mineral water"};
  for (int i = 0; i < 8; ++i) {
    TvqKbdItem* key = panel.ItemFor(i + 1);
    key->SetBounds(10 + (i % 4) * 190, 10 + (i / 4) * 190, 180, 180);
    key->SetCaption(captions[i % 4]);
    key->SetColor(i % 2 ? 0xE0F0FF : 0xFFFFFF);
    if (i % 3 == 0) key->SetMainChar(char('A' + i));
    if (i % 3 == 1) key->SetAltChar(char('a' + i));
  }
  const QImage image = PaintKbdImage(panel, 96);
  const TScreenSize size = panel.PrintContentSize(96);
  EXPECT_EQ(image.size(), QSize(size.Width, size.Height));
  EXPECT_EQ(image.format(), QImage::Format_RGB888);
  QDir().mkpath("screenshots");
  EXPECT_TRUE(image.save("screenshots/KbdPanel.png"));
}

TEST_F(KbdPaint, TheViewSelectsByMouseAndKeysAndScrollsOverTheContent) {
  TvqKbdPanel panel;
  for (int i = 0; i < 20; ++i) panel.ItemFor(i + 1)->SetBounds((i % 10) * 100, (i / 10) * 100, 90, 90);
  TvqKbdPanelView view(panel);
  view.resize(300, 150);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // The scroll bars cover the content: 10 keys of 100 less the page.
  const TScreenSize content = panel.ContentSize();
  EXPECT_EQ(content.Width, 990 + 3);
  EXPECT_EQ(view.horizontalScrollBar()->maximum(), content.Width - view.viewport()->width());
  EXPECT_EQ(view.horizontalScrollBar()->singleStep(), 8);

  // A press selects the key under it (client less frame, plus scrolling).
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(2 + 150, 2 + 40));
  ASSERT_NE(panel.Selected(), nullptr);
  EXPECT_EQ(panel.Selected()->KeyObject(), 2);
  EXPECT_TRUE(panel.Focused());
  // Arrows move to the nearest key; none that way keeps it; Escape deselects.
  QTest::keyClick(&view, Qt::Key_Down);
  EXPECT_EQ(panel.Selected()->KeyObject(), 12);
  QTest::keyClick(&view, Qt::Key_Down);
  EXPECT_EQ(panel.Selected()->KeyObject(), 12);
  for (int i = 0; i < 8; ++i) QTest::keyClick(&view, Qt::Key_Right);
  EXPECT_EQ(panel.Selected()->KeyObject(), 20);
  // The key was scrolled into view.
  EXPECT_GT(view.horizontalScrollBar()->value(), 0);
  EXPECT_EQ(view.horizontalScrollBar()->value(), panel.ScrollX());
  const TKbdRect shown = panel.ClientRect(*panel.Selected());
  EXPECT_LE(shown.Right, view.viewport()->width());
  QTest::keyClick(&view, Qt::Key_Escape);
  EXPECT_EQ(panel.Selected(), nullptr);
  // A press between keys selects none.
  EXPECT_EQ(view.verticalScrollBar()->value(), panel.ScrollY());
  view.horizontalScrollBar()->setValue(0);
  view.verticalScrollBar()->setValue(0);
  EXPECT_EQ(panel.ScrollX(), 0);
  EXPECT_EQ(panel.ScrollY(), 0);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(2 + 40, 2 + 40));
  ASSERT_NE(panel.Selected(), nullptr);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(2 + 95, 2 + 40));
  EXPECT_EQ(panel.Selected(), nullptr);
}

}  // namespace
}  // namespace vq::test
