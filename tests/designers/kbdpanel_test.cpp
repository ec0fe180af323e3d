// The keyboard picture's model: character cells shared by all keys, the
// parts of a key, display and printer coordinates, content size, scrolling a
// key into view, the arrow keys' nearest key, and when a drag may start.
#include "designers/keyboard/kbdpanel.h"

#include <gtest/gtest.h>

namespace vq::test {
namespace {

using TArrow = TvqKbdPanel::TArrow;

TEST(KbdPanelCells, TheSmallestKeySizesTheCharactersOfEveryKey) {
  const struct { int32_t side, cell; } sides[] = {{0, 0}, {11, 0}, {12, 7}, {21, 7}, {24, 8}, {30, 10}, {150, 50}};
  for (const auto& s : sides) EXPECT_EQ(KbdCharCell(s.side), s.cell) << s.side;

  TvqKbdPanel panel;
  panel.ItemFor(1)->SetBounds(0, 0, 150, 150);
  panel.ItemFor(2)->SetBounds(200, 0, 30, 12);
  panel.ItemFor(3)->SetBounds(400, 0, 60, 11);  // too low for a cell: no height cell
  EXPECT_EQ(panel.CellWidth(), 10);
  EXPECT_EQ(panel.CellHeight(), 7);
  // The big key's characters use the shared cell.
  TvqKbdItem* big = panel.FindItem(1);
  big->SetMainChar('A');
  EXPECT_EQ(big->Parts().CharHeight, 7);
  EXPECT_EQ(big->Parts().Chars, (TScreenRect{4, 136, 146, 143}));
  // Growing the small key changes everyone's cells and parts.
  panel.FindItem(2)->SetHeight(30);
  EXPECT_EQ(panel.CellHeight(), 10);
  EXPECT_EQ(big->Parts().Chars, (TScreenRect{4, 133, 146, 143}));
}

TEST(KbdPanelCells, CharactersGoBelowTheCaptionOfANarrowKeyAndBesideAWideOne) {
  TvqKbdPanel panel;
  TvqKbdItem* narrow = panel.ItemFor(1);
  narrow->SetBounds(0, 0, 60, 60);  // cells 20 x 20
  TvqKbdItem* wide = panel.ItemFor(2);
  wide->SetBounds(100, 0, 300, 60);
  EXPECT_EQ(narrow->Parts().Caption, (TScreenRect{4, 4, 56, 56}));
  EXPECT_EQ(narrow->Parts().Image, (TScreenRect{5, 5, 55, 55}));
  EXPECT_TRUE(narrow->Parts().Chars.IsEmpty());

  narrow->SetAltChar('b');
  EXPECT_EQ(narrow->Parts().Chars, (TScreenRect{4, 33, 56, 53}));
  EXPECT_EQ(narrow->Parts().Caption, (TScreenRect{4, 4, 56, 32}));  // raised by cell + 4
  EXPECT_EQ(narrow->Parts().Image, (TScreenRect{5, 5, 55, 45}));    // cell / 4 in, half a cell up
  wide->SetMainChar('a');
  EXPECT_EQ(wide->Parts().Caption, (TScreenRect{124, 4, 376, 56}));  // a cell off each side
}

TEST(KbdPanelGeometry, DisplayAndPrinterCoordinates) {
  TvqKbdPanel panel;
  TvqKbdItem* key = panel.ItemFor(7);
  key->SetBounds(100, 40, -40, 30);
  EXPECT_EQ(key->Width(), 40);  // a negative width is stored as its size
  panel.SetFactor(2);
  EXPECT_EQ(panel.ClientRect(*key).Left, 50 + panel.FrameWidth());
  EXPECT_EQ(panel.DisplayRect(*key), (TScreenRect{50, 20, 70, 35}));
  EXPECT_EQ(panel.ItemAt(55, 25), key);
  EXPECT_EQ(panel.ItemAt(49, 25), nullptr);
  panel.SetFactor(0);
  EXPECT_EQ(panel.Factor(), 1);
  panel.SetFactor(-3);
  EXPECT_EQ(panel.Factor(), 1);

  const struct {
    int32_t value, ppi, pixels;
  } printed[] = {{254, 600, 600}, {254, 300, 300}, {100, 600, 236}, {127, 1, 0}, {381, 1, 2}, {0, 600, 0}};
  for (const auto& p : printed) EXPECT_EQ(KbdToPrinter(p.value, p.ppi), p.pixels) << p.value << " at " << p.ppi;
}

TEST(KbdPanelGeometry, ContentSizeRepeatsTheMarginAndScrollingStaysInside) {
  TvqKbdPanel panel;
  EXPECT_EQ(panel.ContentSize().Width, 3);
  panel.ItemFor(1)->SetBounds(20, 10, 100, 100);
  panel.ItemFor(2)->SetBounds(600, 300, 100, 100);
  EXPECT_EQ(panel.ContentSize().Width, 700 + 20 + 3);
  EXPECT_EQ(panel.ContentSize().Height, 400 + 10 + 3);

  panel.SetClientSize(300, 200, 16, 16);
  panel.ScrollTo(10000, -5);
  EXPECT_EQ(panel.ScrollX(), 723 - 300);
  EXPECT_EQ(panel.ScrollY(), 0);
  // The first key comes back into view at the edge; the far one just inside
  // the scroll bar, as far as the content reaches.
  panel.MakeVisible(panel.FindItem(1));
  EXPECT_EQ(panel.ScrollX(), 20);
  panel.MakeVisible(panel.FindItem(2));
  EXPECT_EQ(panel.ScrollX(), 700 + 16 - 300 + 2);
  EXPECT_EQ(panel.ScrollY(), 413 - 200);
}

// Keys in a plus shape around key 5, and one far off to the right.
class KbdPanelArrows : public ::testing::Test {
 protected:
  KbdPanelArrows() {
    const struct {
      int32_t code, left, top;
    } keys[] = {{5, 100, 100}, {2, 100, 0}, {8, 100, 200}, {4, 0, 100}, {6, 200, 100}, {9, 900, 130}};
    for (const auto& k : keys) panel_.ItemFor(k.code)->SetBounds(k.left, k.top, 80, 80);
    panel_.OnSelectItem = [this](TvqKbdItem* item) { told_.push_back(item ? item->KeyObject() : 0); };
  }
  int32_t SelectedCode() const { return panel_.Selected() ? panel_.Selected()->KeyObject() : 0; }
  TvqKbdPanel panel_;
  std::vector<int32_t> told_;
};

TEST_F(KbdPanelArrows, EachArrowTakesTheNearestKeyThatWay) {
  panel_.MoveSelection(TArrow::Down);  // without a selection: the first key
  EXPECT_EQ(SelectedCode(), 5);
  const struct {
    TArrow arrow;
    int32_t code;
  } moves[] = {{TArrow::Up, 2}, {TArrow::Left, 4}, {TArrow::Down, 8}, {TArrow::Right, 6}};
  for (const auto& m : moves) {
    panel_.SelectItem(panel_.FindItem(5));
    EXPECT_EQ(panel_.NearestItem(m.arrow)->KeyObject(), m.code);
  }
  // From 6 to the right only the far key lies that way.
  panel_.SelectItem(panel_.FindItem(6));
  panel_.MoveSelection(TArrow::Right);
  EXPECT_EQ(SelectedCode(), 9);
  EXPECT_EQ(told_, (std::vector<int32_t>{5, 5, 5, 5, 5, 6, 9}));
}

TEST_F(KbdPanelArrows, AnArrowWithNoKeyThatWayKeepsTheSelection) {
  panel_.SelectItem(panel_.FindItem(2));
  told_.clear();
  panel_.MoveSelection(TArrow::Up);
  EXPECT_EQ(SelectedCode(), 2);
  EXPECT_TRUE(told_.empty());
  panel_.SelectItem(nullptr);
  EXPECT_EQ(panel_.Selected(), nullptr);
  EXPECT_EQ(told_, (std::vector<int32_t>{0}));
}

TEST(KbdPanelDrag, StartsOnlyFromASelectedKeyTheOwnerAllows) {
  TvqKbdPanel panel;
  panel.ItemFor(1)->SetBounds(0, 0, 50, 50);
  panel.ItemFor(2)->SetBounds(60, 0, 50, 50);
  EXPECT_FALSE(panel.CanStartDrag());
  panel.SelectItem(panel.FindItem(1));
  EXPECT_TRUE(panel.CanStartDrag());
  panel.OnCanDrag = [](TvqKbdItem* item) { return item->KeyObject() == 2; };
  EXPECT_FALSE(panel.CanStartDrag());
  panel.SelectItem(panel.FindItem(2));
  EXPECT_TRUE(panel.CanStartDrag());
}

TEST(KbdPanelUpdates, PaintingWaitsForTheLastEndUpdate) {
  TvqKbdPanel panel;
  int paints = 0;
  panel.OnInvalidate = [&] { ++paints; };
  panel.BeginUpdate();
  panel.BeginUpdate();
  panel.ItemFor(1)->SetBounds(0, 0, 30, 12);
  panel.ItemFor(1)->SetCaption("Tea");
  panel.EndUpdate();
  EXPECT_EQ(paints, 0);
  EXPECT_EQ(panel.CellWidth(), 0);  // counted at the end
  panel.EndUpdate();
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(panel.CellWidth(), 10);
  // ItemFor finds the key it made; Reset brings the defaults back.
  TvqKbdItem* key = panel.ItemFor(1);
  EXPECT_EQ(panel.Count(), 1);
  key->SetColor(0x123456);
  key->SetMainChar('x');
  key->SetMode(kbdimImage);
  key->Reset();
  EXPECT_EQ(key->Caption(), "");
  EXPECT_EQ(key->Color(), clWhite);
  EXPECT_EQ(key->MainChar(), 0);
  EXPECT_EQ(key->Mode(), kbdimCaption);
  EXPECT_EQ(key->Width(), 30);  // the place stays
  panel.Clear();
  EXPECT_EQ(panel.Count(), 0);
}

}  // namespace
}  // namespace vq::test
