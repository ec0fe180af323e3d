// The hall-plan map panel: item layout and its limits, hit-testing and its
// ties, clicks, keys, synchronisation, the drag inside the panel, and the
// painted look (blended zones, index 0 on top).
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <algorithm>

#include "cashscreen/mappanel.h"
#include "cashscreen/qtcanvas.h"
#include "fakehost.h"
#include "ui/vqapplication.h"

namespace vq::test {
namespace {

struct MapEvents : TObject {
  std::vector<TMapItem*> Clicked, Selected, Moved;
  int Synchronizations = 0;
  void Click(TObject*, TMapItem* item) { Clicked.push_back(item); }
  void Select(TObject*, TMapItem* item) { Selected.push_back(item); }
  void Move(TObject*, TMapItem* item) { Moved.push_back(item); }
  void Synchronize(TObject*, TMapItem* item) {
    ++Synchronizations;
    item->SetText("Table 7");
  }
  void IsSynchronizing(TObject*, TMapItem*, const std::string& name, bool& synchronizing) {
    synchronizing = name == "Text";
  }
  // A 20 x 16 picture: solid colour by index, key colour (bottom-left) white.
  void Image(TObject*, std::int32_t index, TBMP* image) {
    QImage picture(20, 16, QImage::Format_RGB32);
    picture.fill(index == 1 ? QColor(0, 0, 200) : QColor(0, 160, 0));
    picture.setPixel(0, 15, qRgb(255, 255, 255));
    image->SetImage(picture);
  }
};

TMapItem* Place(TMapPanel& panel, std::int32_t ident, std::int32_t x, std::int32_t y, std::int32_t range = 25) {
  TMapItem* item = panel.AddItem(ident);
  item->SetTouchRange(range);
  item->SetPosition(x, y);
  return item;
}

TEST(MapItemTest, TouchRangeAndFontTypeKeepTheirLimits) {
  THallPlanMapPanel panel;
  TMapItem* item = panel.AddItem(1);
  const struct { std::int32_t Set, Read; } ranges[] = {{5, 10}, {10, 10}, {60, 60}, {150, 150}, {400, 150}};
  for (const auto& c : ranges) {
    item->SetTouchRange(c.Set);
    EXPECT_EQ(item->TouchRange(), c.Read) << c.Set;
  }
  item->SetFontType(ftProp16);
  item->SetFontType(ftPropAuto);
  item->SetFontType(ftFixedAuto);
  EXPECT_EQ(item->FontType(), ftProp16);
}

TEST(MapItemTest, LayoutCentresTheImageAndPutsTheCaptionBesideTheZone) {
  THallPlanMapPanel panel;
  MapEvents events;
  panel.SetOnGetImage(MethodOf<&MapEvents::Image>(&events));
  TMapItem* item = Place(panel, 1, 200, 150, 30);
  // An even image: half on each side of the point; the touch zone is the point grown by the range.
  EXPECT_EQ(item->ImageRect(), (TScreenRect{190, 142, 210, 158}));
  EXPECT_EQ(item->TouchRect(), (TScreenRect{170, 120, 230, 180}));
  item->SetText("T12");
  TGFont font;
  font.SetFontType(ftFixed13);
  const TScreenSize size = FixedGlyphExtent(font, "T12");
  const struct {
    TMapItemTextAlign Align;
    std::int32_t CentreX, CentreY;
  } cases[] = {{mtaCenter, 200, 150},
               {mtaLeft, 200 - 30 - size.Width / 2, 150},
               {mtaRight, 200 + 30 + size.Width / 2, 150},
               {mtaTop, 200, 150 - 30 - size.Height / 2},
               {mtaBottom, 200, 150 + 30 + size.Height / 2}};
  for (const auto& c : cases) {
    item->SetTextAlign(c.Align);
    const TScreenRect& t = item->TextRect();
    EXPECT_EQ(t.Width(), size.Width + size.Width % 2) << int(c.Align);
    EXPECT_NEAR((t.Left + t.Right) / 2, c.CentreX, 1) << int(c.Align);
    EXPECT_NEAR((t.Top + t.Bottom) / 2, c.CentreY, 1) << int(c.Align);
    // Bounds: the union of image, text and zone, grown by 3.
    EXPECT_EQ(item->Bounds().Left, std::min({t.Left, 190, 170}) - 3) << int(c.Align);
    EXPECT_EQ(item->Bounds().Bottom, std::max({t.Bottom, 158, 180}) + 3) << int(c.Align);
  }
}

// A caption is bold at every font type, the items' fixed default included:
// the layout measures it bold and the panel draws it bold.
TEST(MapItemTest, CaptionsAreMeasuredAndDrawnBoldAtEveryType) {
  // Bold glyphs twice as wide, so the caption's width tells which font measured it.
  struct TBoldWideHost : TFakeScreenHost {
    struct TCanvas : TRecordingCanvas {
      TScreenSize TextExtent(const TGFont& font, const std::string& text) override {
        TScreenSize size = FixedGlyphExtent(font, text);
        if (font.RealisedBold()) size.Width *= 2;
        return size;
      }
    } Wide;
    TScreenCanvas& MeasureCanvas() override { return Wide; }
  } host;
  THallPlanMapPanel panel;
  panel.SetHost(&host);
  TMapItem* item = Place(panel, 1, 200, 150);
  item->SetText("T12");
  for (TFontType type : {ftFixed13, ftFixed20, ftProp13, ftProp8}) {
    item->SetFontType(type);
    TGFont plain;
    plain.SetFontType(type);
    const std::int32_t bold = 2 * FixedGlyphExtent(plain, "T12").Width;
    EXPECT_EQ(item->TextRect().Width(), bold + bold % 2) << "measured bold at type " << int(type);
    TRecordingCanvas canvas;
    panel.PaintVisible(canvas, {TScreenRect{0, 0, panel.Width(), panel.Height()}});
    const auto caption = std::find_if(canvas.Calls.begin(), canvas.Calls.end(),
                                      [](const TCanvasCall& c) { return c.What == TCanvasCall::TextOut; });
    ASSERT_NE(caption, canvas.Calls.end()) << int(type);
    EXPECT_EQ(caption->Caption, "T12");
    EXPECT_TRUE(caption->Bold) << "drawn bold at type " << int(type);
  }
  EXPECT_FALSE(TGFont().Bold()) << "a font's own Bold keeps the type's rule";
  panel.SetHost(nullptr);
}

TEST(MapItemTest, CaptionIsPulledInsideWhileTheZoneMayOverhang) {
  THallPlanMapPanel panel;
  panel.SetBorderWidth(2);
  TMapItem* right = Place(panel, 1, 390, 150);
  right->SetTextAlign(mtaRight);
  right->SetText("Terrace corner");
  EXPECT_LT(right->Left(), 390);
  EXPECT_EQ(right->TextRect().Right, panel.Width() - 2);
  // Without a caption or image nothing needs pulling in: the zone alone hangs over the edge.
  TMapItem* edge = Place(panel, 2, 5, 150);
  EXPECT_EQ(edge->Left(), 5);
  EXPECT_LT(edge->TouchRect().Left, 0);
}

TEST(MapItemTest, WhiteZoneUsesAnotherKeyColourAndStillShows) {
  THallPlanMapPanel panel;
  TMapItem* item = Place(panel, 1, 100, 100, 20);
  EXPECT_EQ(item->ZoneKeyColor(), TColor(0xFFFFFF));
  item->SetTouchZoneColor(screen::TColor(0xFFFFFF));
  EXPECT_EQ(item->ZoneKeyColor(), TColor(0xFFFFFE));
  const QImage& zone = item->ZoneBitmap();
  ASSERT_FALSE(zone.isNull());
  EXPECT_EQ(zone.pixel(20, 20) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(zone.pixel(0, 0) & 0xFFFFFF, 0xFEFFFFu);  // the key 0xFFFFFE: red FE, green and blue FF
  item->SetTouchZoneColor(screen::TColor(static_cast<std::int32_t>(clNone)));
  EXPECT_TRUE(item->ZoneBitmap().isNull());
}

TEST(MapPanelTest, TouchedItemAtBreaksTiesByDistanceRangeThenIndex) {
  const struct {
    const char* Name;
    std::int32_t X0, R0, X1, R1, ClickX;
    int Expected;  // index of the item touched
  } cases[] = {
      {"nearer point wins", 100, 40, 110, 20, 108, 1},
      {"nearer point wins over a larger range", 100, 40, 110, 10, 104, 0},
      {"equal distance: larger range", 100, 20, 120, 30, 110, 1},
      {"all equal: lower index", 100, 25, 120, 25, 110, 0},
      {"outside every circle", 100, 10, 200, 10, 150, -1},
  };
  for (const auto& c : cases) {
    THallPlanMapPanel panel;
    // AddItem puts each new item first: add index 1 before index 0.
    Place(panel, 2, c.X1, 100, c.R1);
    Place(panel, 1, c.X0, 100, c.R0);
    ASSERT_EQ(panel.GetItem(0)->Ident(), 1);
    EXPECT_EQ(panel.TouchedItemAt(c.ClickX, 100), panel.GetItem(c.Expected)) << c.Name;
  }
}

TEST(MapPanelTest, ClickFiresOnlyWhenReleasedInsideTheCandidatesCircle) {
  THallPlanMapPanel panel;
  MapEvents events;
  panel.OnClickItem = MethodOf<&MapEvents::Click>(&events);
  TMapItem* b = Place(panel, 2, 200, 100, 20);
  TMapItem* a = Place(panel, 1, 100, 100, 20);
  // Pressed on a, released over b: nothing.
  panel.DoMouseDown(100, 100);
  panel.DoMouseUp(200, 100);
  EXPECT_TRUE(events.Clicked.empty());
  // Released inside a's circle (a few pixels off): a.
  panel.DoMouseDown(100, 100);
  panel.DoMouseUp(110, 110);
  ASSERT_EQ(events.Clicked.size(), 1u);
  EXPECT_EQ(events.Clicked[0], a);
  // The candidate is forgotten after a release.
  panel.DoMouseUp(200, 100);
  EXPECT_EQ(events.Clicked.size(), 1u);
  (void)b;
}

TEST(MapPanelTest, PressSelectsAndEmptySpaceDeselects) {
  THallPlanMapPanel panel;
  MapEvents events;
  panel.OnSelectItem = MethodOf<&MapEvents::Select>(&events);
  TMapItem* a = Place(panel, 1, 100, 100);
  panel.DoMouseDown(100, 100);
  EXPECT_EQ(panel.Selected(), a);
  panel.DoMouseDown(350, 250);
  EXPECT_EQ(panel.Selected(), nullptr);
  ASSERT_EQ(events.Selected.size(), 2u);
  EXPECT_EQ(events.Selected[1], nullptr);
  // Removing the selected item deselects it with the event.
  panel.SelectItem(a);
  panel.ClearItems();
  EXPECT_EQ(panel.Selected(), nullptr);
  EXPECT_EQ(events.Selected.back(), nullptr);
}

TEST(MapPanelTest, KeysSelectByDirectionAndMoveByAPixelWithAModifier) {
  THallPlanMapPanel panel;
  TMapItem* right = Place(panel, 3, 300, 150);
  TMapItem* up = Place(panel, 2, 200, 50);
  TMapItem* middle = Place(panel, 1, 200, 150);
  // Escape with nothing selected is not the panel's key.
  EXPECT_EQ(panel.KeyDown(kVKEscape, 1), 0);
  // Nothing selected: from the panel's centre (200, 150), Up finds the upper item.
  EXPECT_NE(panel.KeyDown(kVKUp, 1), 0);
  EXPECT_EQ(panel.Selected(), up);
  panel.SelectItem(middle);
  panel.KeyDown(kVKRight, 1);
  EXPECT_EQ(panel.Selected(), right);
  // Shift or Ctrl with an arrow moves the selected item one pixel.
  const struct {
    int Key;
    std::uint32_t Modifier;
    std::int32_t DX, DY;
  } moves[] = {{kVKRight, kKeyDataShift, 1, 0},
               {kVKLeft, kKeyDataCtrl, -1, 0},
               {kVKDown, kKeyDataShift, 0, 1},
               {kVKUp, kKeyDataShift, 0, -1}};
  for (const auto& m : moves) {
    const std::int32_t x = right->Left(), y = right->Top();
    EXPECT_NE(panel.KeyDown(m.Key, 1 | m.Modifier), 0);
    EXPECT_EQ(right->Left(), x + m.DX);
    EXPECT_EQ(right->Top(), y + m.DY);
    EXPECT_EQ(panel.Selected(), right);
  }
  EXPECT_NE(panel.KeyDown(kVKEscape, 1), 0);
  EXPECT_EQ(panel.Selected(), nullptr);
}

TEST(MapPanelTest, SynchronizedKeepsItsFlagAfterTheHandlerAndALaterEditClearsIt) {
  THallPlanMapPanel panel;
  MapEvents events;
  TMapItem* item = Place(panel, 7, 100, 100);
  // Without a handler the item never reads as synchronised.
  EXPECT_FALSE(item->Synchronized());
  panel.OnSynchronize = MethodOf<&MapEvents::Synchronize>(&events);
  panel.OnIsSynchronizing = MethodOf<&MapEvents::IsSynchronizing>(&events);
  item->SetSynchronized(false);
  item->SetSynchronized(true);
  EXPECT_EQ(events.Synchronizations, 1);
  EXPECT_EQ(item->Text(), "Table 7");
  EXPECT_TRUE(item->Synchronized());
  item->SetFontColor(screen::TColor(0x0000FF));  // not a synchronised property
  EXPECT_TRUE(item->Synchronized());
  item->SetText("Own name");
  EXPECT_FALSE(item->Synchronized());
}

TEST(MapPanelTest, DropWithoutMovingPutsThePointAtTheBoundsCentreAndTheItemFirst) {
  THallPlanMapPanel panel;
  MapEvents events;
  panel.OnItemMoved = MethodOf<&MapEvents::Move>(&events);
  TMapItem* item = Place(panel, 1, 200, 150);
  Place(panel, 2, 60, 60);
  item->SetTextAlign(mtaBottom);
  item->SetText("Long table name");
  ASSERT_EQ(item->Index(), 1);
  const TScreenRect b = item->Bounds();
  events.Moved.clear();
  panel.StartItemDrag(item, 200, 150);
  EXPECT_EQ(panel.DraggedItem(), item);
  panel.DropDraggedItem(200, 150);
  EXPECT_EQ(panel.DraggedItem(), nullptr);
  EXPECT_EQ(item->Index(), 0);
  EXPECT_EQ(item->Left(), b.Left + b.Width() / 2);
  EXPECT_EQ(item->Top(), b.Top + b.Height() / 2);
  EXPECT_FALSE(events.Moved.empty());
}

TEST(MapPanelTest, MouseDragBeginsPastTheStartDistanceAndEscapeCancelsIt) {
  EnsureApplication();
  THallPlanMapPanel panel;
  panel.SetDragMode(dmAutomatic);
  TMapItem* item = Place(panel, 1, 200, 150);
  const std::int32_t d = StartDragDistance();
  panel.DoMouseDown(200, 150);
  panel.DoMouseMove(200 + d, 150);
  EXPECT_EQ(panel.DraggedItem(), nullptr);
  panel.DoMouseMove(200 + d + 40, 150);
  EXPECT_EQ(panel.DraggedItem(), item);
  std::int32_t key = kVKEscape;
  EXPECT_TRUE(panel.HandleKey(key, false));
  EXPECT_EQ(panel.DraggedItem(), nullptr);
  EXPECT_EQ(item->Left(), 200);
  // A full drag moves the point by the pointer's travel.
  panel.DoMouseDown(200, 150);
  panel.DoMouseMove(260, 170);
  const TScreenRect b = item->Bounds();
  panel.DoMouseUp(260, 170);
  EXPECT_EQ(item->Left(), b.Left + 60 + b.Width() / 2);
  EXPECT_EQ(item->Top(), b.Top + 20 + b.Height() / 2);
}

TEST(MapPanelTest, TheScrollerBringsTheSelectedItemIntoView) {
  TMapPanelScroller scroller;
  scroller.SetBounds(0, 0, 200, 150);
  auto* panel = new THallPlanMapPanel(&scroller);
  panel->SetParent(&scroller);
  TMapItem* far = Place(*panel, 2, 340, 240);
  TMapItem* near = Place(*panel, 1, 40, 40);
  panel->SelectItem(far);
  // The far item's bounds end at the scroller's client edges.
  EXPECT_EQ(scroller.HorzPosition(), far->Bounds().Right - 200);
  EXPECT_EQ(scroller.VertPosition(), far->Bounds().Bottom - 150);
  EXPECT_EQ(panel->Left(), -scroller.HorzPosition());
  EXPECT_EQ(panel->Top(), -scroller.VertPosition());
  // Back to an item before the view: its bounds start at the client's edge.
  panel->SelectItem(near);
  EXPECT_EQ(scroller.HorzPosition(), near->Bounds().Left);
  EXPECT_EQ(scroller.VertPosition(), near->Bounds().Top);
  // Positions stay within the panel.
  scroller.SetScrollPositions(1000, -5);
  EXPECT_EQ(scroller.HorzPosition(), 200);
  EXPECT_EQ(scroller.VertPosition(), 0);
}

TEST(MapPanelTest, UpdateDefersLayoutUntilItsEnd) {
  TFakeScreenHost host;
  THallPlanMapPanel panel;
  panel.SetHost(&host);
  panel.BeginUpdate();
  TMapItem* item = Place(panel, 1, 100, 100);
  item->SetText("Bar 1");
  EXPECT_TRUE(item->Dirty());
  EXPECT_TRUE(item->TextRect().IsEmpty());
  panel.EndUpdate();
  EXPECT_FALSE(item->Dirty());
  EXPECT_FALSE(item->TextRect().IsEmpty());
  EXPECT_FALSE(host.Invalidated.empty());
  panel.SetHost(nullptr);
}

TEST(MapPanelTest, PaintsBlendedZonesWithIndexZeroOnTop) {
  EnsureApplication();
  THallPlanMapPanel panel;
  MapEvents events;
  panel.SetOnGetImage(MethodOf<&MapEvents::Image>(&events));
  panel.SetShowTouch(true);
  TMapItem* under = Place(panel, 2, 110, 100, 30);
  under->SetImageIndex(1);
  under->SetText("Under");
  TMapItem* top = Place(panel, 1, 100, 100, 30);
  top->SetText("Top");
  top->SetTextAlign(mtaBottom);
  TMapItem* white = Place(panel, 3, 300, 200, 40);
  white->SetTouchZoneColor(screen::TColor(0xFFFFFF));
  panel.SetColor(0xE0E0E0);
  panel.SelectItem(white);
  const QImage image = PaintScreenImage(&panel);
  ASSERT_FALSE(image.isNull());
  // Where both pictures overlap, index 0 (green) is drawn last.
  EXPECT_EQ(QColor(image.pixel(105, 100)), QColor(0, 160, 0));
  // The red zone over the grey face at 150 of 255: red rises, green and blue fall.
  const QColor zone(image.pixel(100, 78));
  EXPECT_GT(zone.red(), 0xE0);
  EXPECT_LT(zone.green(), 0xA0);
  // The white zone still shows over the grey face.
  EXPECT_GT(QColor(image.pixel(300, 175)).green(), 0xE8);
  QDir().mkpath("screenshots");
  EXPECT_TRUE(image.save("screenshots/mappanel.png"));
}

}  // namespace
}  // namespace vq::test
