#include "print/pdview.h"

#include "print/pddb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace vq {
namespace {

// A page with a data band at row 1 (header 1, body 2, footer 1) holding a
// memo of 20 columns at row 2.
struct Page {
  TPDReport report;
  TPDDocument* doc;
  TPDBand* band;
  TPDMemo* memo;
  Page() {
    doc = report.AddPage();
    band = new TPDBand(doc);
    band->StoreTop(1);
    band->SetBandType(btMasterData);
    band->Body()->StoreSize(2);
    band->Footer()->StoreSize(1);
    memo = new TPDMemo(band);
    memo->SetTop(1);
    memo->SetWidth(20);
  }
};

TEST(PDView, HitZonesOfARectangle) {
  const TPDRect r{10, 20, 50, 60};
  struct Case {
    int x, y, zone;
  };
  const Case cases[] = {
      {10, 20, 1}, {9, 21, 1},  {11, 19, 1}, {30, 20, 2}, {50, 20, 3}, {51, 19, 3}, {10, 40, 4}, {30, 40, 5},
      {49, 40, 6}, {10, 60, 7}, {30, 61, 8}, {50, 60, 9}, {8, 40, 0},  {52, 40, 0}, {30, 18, 0}, {30, 62, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(PDHitZone(r, c.x, c.y), c.zone) << c.x << ", " << c.y;
}

// Rows of 10 pixels: the band covers pixel rows 10-50, its header ends on
// line 20 and its footer starts on line 40.
TEST(PDView, SectionLinesOfDataBands) {
  struct Case {
    TPDBandType type;
    int y, zone;
  };
  const Case cases[] = {
      {btMasterData, 20, 10}, {btMasterData, 21, 10}, {btMasterData, 40, 11},
      {btMasterData, 39, 11}, {btMasterData, 30, 5},  {btDetailData, 20, 10},
      {btNone, 40, 11},       {btPageHeader, 20, 5},  {btReportSummary, 40, 5},
  };
  for (const Case& c : cases) {
    Page p;
    p.band->SetBandType(c.type);
    p.band->Header()->StoreSize(1);
    p.band->Body()->StoreSize(2);
    p.band->Footer()->StoreSize(1);
    const TPDRect pixels{0, 10, 320, 50};
    EXPECT_EQ(PDHitZoneOf(p.band, p.doc, pixels, 100, c.y, 10), c.zone) << static_cast<int>(c.type) << ", " << c.y;
  }
  Page p;
  // A memo has no section lines; the page and no selection have no zones.
  EXPECT_EQ(PDHitZoneOf(p.memo, p.doc, TPDRect{0, 20, 200, 30}, 100, 25, 10), 5);
  EXPECT_EQ(PDHitZoneOf(p.doc, p.doc, TPDRect{0, 0, 320, 100}, 100, 50, 10), 0);
  EXPECT_EQ(PDHitZoneOf(nullptr, p.doc, TPDRect{0, 0, 320, 100}, 100, 50, 10), 0);
}

TEST(PDView, DraggingAZone) {
  // The memo's cells: left 0, top 2, right 20, bottom 3.
  struct Case {
    int zone, x, y;
    TPDRect memo;
  };
  const Case cases[] = {
      {6, 25, 9, {0, 2, 25, 3}},  // right edge
      {4, 5, 9, {5, 2, 20, 3}},   // left edge
      {5, 3, 3, {3, 3, 23, 4}},   // moves, keeping its size
      {9, 10, 4, {0, 2, 10, 4}},  // bottom-right corner
      {8, 99, 4, {0, 2, 20, 4}},  // bottom edge: height only
      {0, 7, 7, {0, 2, 20, 3}},   // no zone, no change
  };
  for (const Case& c : cases) {
    Page p;
    PDDragZone(*p.memo, c.zone, c.x, c.y);
    EXPECT_EQ(p.memo->GetBoundsRect(), c.memo) << c.zone;
  }
  // The section lines of the band (top 1, height 4).
  Page header;
  PDDragZone(*header.band, 10, 0, 3);
  EXPECT_EQ(header.band->Header()->Size(), 2);
  Page footer;
  PDDragZone(*footer.band, 11, 0, 3);
  EXPECT_EQ(footer.band->Footer()->Size(), 2);
}

TEST(PDView, ColourRules) {
  struct Case {
    uint32_t colour, lighter, darker, contrast;
  };
  const Case cases[] = {
      {0x000000, 0x151515, 0x000000, 0xFFFFFF}, {0xFFFFFF, 0xFFFFFF, 0xDADADA, 0x000000},
      {0x7BB9B3, 0x90CEC8, 0x56948E, 0x000000},  // 0.1 R + 0.6 G + 0.3 B = 170.2
      {0xEA2425, 0xFF393A, 0xC50000, 0xFFFFFF},  // 234 and 235 lighten apart; 36 and 37 darken apart
      {0xFF8000, 0xFF9515, 0xDA5B00, 0xFFFFFF},  // 25.5 + 76.8 = 102.3
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PDLighten(c.colour), c.lighter) << std::hex << c.colour;
    EXPECT_EQ(PDDarken(c.colour), c.darker) << std::hex << c.colour;
    EXPECT_EQ(PDContrast(c.colour), c.contrast) << std::hex << c.colour;
  }
}

// The view's model over the page: cells of 8 × 16 pixels; the memo covers
// pixels 0-160 across and 32-48 down.
struct View : Page {
  TPDListModel model;
  std::vector<TPDObject*> changes;
  std::vector<TPDRect> selections;
  int drags = 0;
  View() {
    model.SetMetrics(8, 16);
    model.SetContainer(doc);
    model.OnObjectChange = [this](TPDObject* o) { changes.push_back(o); };
    model.OnGetSelection = [this](const TPDRect& r) { selections.push_back(r); };
    model.OnDragSize = [this] { ++drags; };
  }
};

TEST(PDView, EscapeWalksUpToThePage) {
  View v;
  v.model.SetSelectedObject(v.memo);
  v.model.Escape();
  EXPECT_EQ(v.model.SelectedObject(), v.band);
  v.model.Escape();
  EXPECT_EQ(v.model.SelectedObject(), v.doc);
  v.model.Escape();
  EXPECT_EQ(v.model.SelectedObject(), v.doc);
  EXPECT_EQ(v.changes, (std::vector<TPDObject*>{v.memo, v.band, v.doc}));
  std::vector<TPDObject*> deleted;
  v.model.OnDeleteObj = [&](TPDObject* o) { deleted.push_back(o); };
  v.model.Delete();  // the page itself is never offered for deletion
  v.model.SetSelectedObject(v.memo);
  v.model.Delete();
  EXPECT_EQ(deleted, std::vector<TPDObject*>{v.memo});
}

TEST(PDView, DraggingHandlesAndMoving) {
  {
    View v;
    v.model.SetSelectedObject(v.memo);
    v.model.LeftDown(0, 48);  // the bottom-left handle
    EXPECT_EQ(v.model.Mode(), TPDListModel::mmSizing);
    v.model.MouseMove(16, 64);
    EXPECT_EQ(v.memo->GetBoundsRect(), (TPDRect{2, 2, 20, 4}));
    v.model.MouseMove(16, 64);  // the same cell again: no new step reported
    EXPECT_EQ(v.drags, 1);
    v.model.LeftUp(16, 64);
    EXPECT_EQ(v.model.Mode(), TPDListModel::mmIdle);
    EXPECT_EQ(v.selections, std::vector<TPDRect>{(TPDRect{0, 3, 2, 4})});
  }
  {
    View v;
    v.model.SetSelectedObject(v.memo);
    std::vector<TPDObject*> begun;
    v.model.OnBeginDragSize = [&](TPDObject* o) { begun.push_back(o); };
    v.model.LeftDown(80, 36);  // inside: grabbed at cell 10 of the memo
    EXPECT_EQ(v.model.Mode(), TPDListModel::mmMoving);
    EXPECT_EQ(begun, std::vector<TPDObject*>{v.memo});
    v.model.MouseMove(120, 52);
    EXPECT_EQ(v.memo->GetBoundsRect(), (TPDRect{5, 3, 25, 4}));
    EXPECT_EQ(v.drags, 1);
  }
  {
    View v;  // read-only: handles do nothing
    v.model.SetReadOnly(true);
    v.model.SetSelectedObject(v.memo);
    v.model.LeftDown(0, 48);
    v.model.MouseMove(16, 64);
    EXPECT_EQ(v.memo->GetBoundsRect(), (TPDRect{0, 2, 20, 3}));
    EXPECT_EQ(v.model.Mode(), TPDListModel::mmIdle);
  }
}

// One press both selects an unselected memo and takes hold of it.
TEST(PDView, ThePressThatSelectsAnObjectAlsoDragsIt) {
  View v;  // the page is selected
  v.model.LeftDown(80, 36);
  EXPECT_EQ(v.model.SelectedObject(), v.memo);
  EXPECT_EQ(v.model.Mode(), TPDListModel::mmMoving);
  v.model.MouseMove(120, 52);
  EXPECT_EQ(v.memo->GetBoundsRect(), (TPDRect{5, 3, 25, 4}));
  EXPECT_EQ(v.drags, 1);
  v.model.LeftUp(120, 52);
  EXPECT_EQ(v.model.Mode(), TPDListModel::mmIdle);
  // On its right edge the same press sizes it; read-only it is only selected.
  View edge;
  edge.model.LeftDown(159, 40);
  EXPECT_EQ(edge.model.SelectedObject(), edge.memo);
  EXPECT_EQ(edge.model.Mode(), TPDListModel::mmSizing);
  edge.model.MouseMove(200, 40);
  EXPECT_EQ(edge.memo->GetBoundsRect(), (TPDRect{0, 2, 25, 3}));
  View readOnly;
  readOnly.model.SetReadOnly(true);
  readOnly.model.LeftDown(80, 36);
  EXPECT_EQ(readOnly.model.SelectedObject(), readOnly.memo);
  EXPECT_EQ(readOnly.model.Mode(), TPDListModel::mmIdle);
  readOnly.model.MouseMove(120, 52);
  EXPECT_EQ(readOnly.memo->GetBoundsRect(), (TPDRect{0, 2, 20, 3}));
}

// The memo covers cells 0-20 of page row 2 (band row 1, the body's first of
// two rows); the band's footer is page row 4.
TEST(PDView, ArrowKeysMoveAndSizeTheSelection) {
  struct Case {
    int dx, dy;
    bool size;
    TPDRect memo;
  };
  const Case cases[] = {
      {1, 0, false, {1, 2, 21, 3}}, {-1, 0, false, {0, 2, 20, 3}},  // at the left edge already
      {0, 1, false, {0, 3, 20, 4}}, {0, -1, false, {0, 2, 20, 3}},  // the header row is not the body's
      {1, 0, true, {0, 2, 21, 3}},  {-1, 0, true, {0, 2, 19, 3}},
      {0, 1, true, {0, 2, 20, 4}},  {0, -1, true, {0, 2, 20, 3}},  // a height of 0 is refused
  };
  for (const Case& c : cases) {
    View v;
    v.model.SetSelectedObject(v.memo);
    v.model.ArrowKey(c.dx, c.dy, c.size);
    EXPECT_EQ(v.memo->GetBoundsRect(), c.memo) << c.dx << "," << c.dy << " " << c.size;
    EXPECT_EQ(v.drags, c.memo == (TPDRect{0, 2, 20, 3}) ? 0 : 1) << c.dx << "," << c.dy << " " << c.size;
  }
  // The page itself, a read-only view and a drag in progress ignore the keys.
  View page;
  page.model.ArrowKey(1, 0, false);
  EXPECT_EQ(page.drags, 0);
  View readOnly;
  readOnly.model.SetReadOnly(true);
  readOnly.model.SetSelectedObject(readOnly.memo);
  readOnly.model.ArrowKey(1, 0, false);
  EXPECT_EQ(readOnly.memo->GetBoundsRect(), (TPDRect{0, 2, 20, 3}));
  // A memo next to another stops at it.
  View beside;
  auto* other = new TPDMemo(beside.band);
  other->StoreTop(1);
  other->StoreLeft(21);
  other->SetWidth(5);
  beside.model.SetSelectedObject(beside.memo);
  beside.model.ArrowKey(1, 0, false);
  EXPECT_EQ(beside.memo->GetBoundsRect(), (TPDRect{1, 2, 21, 3}));
  beside.model.ArrowKey(1, 0, false);
  EXPECT_EQ(beside.memo->GetBoundsRect(), (TPDRect{1, 2, 21, 3}));
}

TEST(PDView, CreationAndRubberBand) {
  struct Case {
    bool handler, accept, readOnly;
    TPDListModel::TMode after;
    size_t placed, selections;
  };
  const Case cases[] = {
      {true, true, false, TPDListModel::mmIdle, 1, 0},
      {true, false, false, TPDListModel::mmArmed, 1, 0},  // refused: creation stays armed
      {false, true, false, TPDListModel::mmIdle, 0, 0},
      {true, true, true, TPDListModel::mmIdle, 0, 1},  // read-only: a selection rectangle instead
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.handler << c.accept << c.readOnly);
    View v;
    v.model.SetReadOnly(c.readOnly);
    v.model.SetSelectedObject(v.memo);
    std::vector<TPDRect> placed;
    if (c.handler)
      v.model.OnPlaceControl = [&](const TPDRect& r, bool& accept) {
        placed.push_back(r);
        accept = c.accept;
      };
    v.model.SetPointCreate(true);
    EXPECT_TRUE(v.model.PointCreate());
    v.model.LeftDown(16, 16);
    v.model.MouseMove(80, 64);
    EXPECT_EQ(v.model.EndCell(), (TPDListModel::TCell{10, 4}));
    v.model.LeftUp(80, 64);
    EXPECT_EQ(v.model.Mode(), c.after);
    EXPECT_EQ(placed.size(), c.placed);
    if (!placed.empty()) {
      EXPECT_EQ(placed[0], (TPDRect{2, 1, 10, 4}));
    }
    EXPECT_EQ(v.selections.size(), c.selections);
    if (!c.handler) {
      EXPECT_EQ(v.model.SelectedObject(), nullptr);
    }
  }
  // A press on the bare page starts a rubber band.
  View v;
  v.model.LeftDown(200, 150);
  EXPECT_EQ(v.model.SelectedObject(), v.doc);
  EXPECT_EQ(v.model.Mode(), TPDListModel::mmRubberBand);
  v.model.LeftUp(240, 200);
  EXPECT_EQ(v.selections, std::vector<TPDRect>{(TPDRect{25, 9, 30, 13})});
}

// The memo spans pixels 0-160 across (row 2 at 32-48) after moving it to
// column 5 (pixels 40-200).
TEST(PDView, DoubleClickFitsAMemoToItsText) {
  struct Case {
    int x;
    std::vector<std::string> lines;
    int32_t left, width;
  };
  const Case cases[] = {
      {200, {"Borscht", "Chicken Kiev soup"}, 5, 17},  // right edge: grows to the right
      {40, {"Borscht", "Chicken Kiev soup"}, 8, 17},   // left edge: the right edge stays
      {40, {"Tea"}, 22, 3},                            // shrinking from the left
      {200, {}, 5, 20},                                // nothing to fit
      {120, {"Tea"}, 5, 20},                           // not on an edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    View v;
    v.memo->SetLeft(5);
    for (const std::string& line : c.lines) v.memo->Content()->Add(line);
    v.model.SetSelectedObject(v.memo);
    v.model.DoubleClick(c.x, 40);
    EXPECT_EQ(v.memo->GetLeft(), c.left);
    EXPECT_EQ(v.memo->GetWidth(), c.width);
  }
}

TEST(PDView, FontFollowsTheScale) {
  for (auto [scale, points] : {std::pair{100, 12}, {150, 18}, {50, 6}, {125, 15}, {110, 13}})
    EXPECT_EQ(PDFontPoints(scale), points) << scale;
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

TEST(PDView, IdlePointerShowsZoneCursorsAndHints) {
  View v;
  v.model.SetSelectedObject(v.memo);
  const TPDRect px = v.model.SelectionPixels();
  std::vector<std::pair<int32_t, int32_t>> cells;
  v.model.OnMouseMove = [&](int32_t c, int32_t r) { cells.emplace_back(c, r); };
  struct Case {
    int32_t x, y;
    TPDCursor cursor;
  };
  const int32_t midX = (px.Left + px.Right) / 2, midY = (px.Top + px.Bottom) / 2;
  const Case cases[] = {
      {px.Left, px.Top, TPDCursor::SizeNWSE},     {midX, px.Top, TPDCursor::SizeNS},
      {px.Right, px.Top, TPDCursor::SizeNESW},    {px.Left, midY, TPDCursor::SizeWE},
      {midX, midY, TPDCursor::HandPoint},         {px.Right, midY, TPDCursor::SizeWE},
      {px.Left, px.Bottom, TPDCursor::SizeNESW},  {midX, px.Bottom, TPDCursor::SizeNS},
      {px.Right, px.Bottom, TPDCursor::SizeNWSE}, {px.Right + 40, midY, TPDCursor::Default},
  };
  for (const Case& c : cases) {
    v.model.MouseMove(c.x, c.y);
    EXPECT_EQ(v.model.Cursor(), c.cursor) << c.x << ", " << c.y;
  }
  ASSERT_EQ(cells.size(), std::size(cases));
  EXPECT_EQ(cells[4], std::make_pair((midX + 4) / 8, (midY + 8) / 16));
  // The section lines of a selected data band split vertically.
  v.model.SetSelectedObject(v.band);
  v.model.MouseMove(30, 2 * 16);
  EXPECT_EQ(v.model.Cursor(), TPDCursor::VSplit);
  EXPECT_EQ(PDZoneCursor(11), TPDCursor::VSplit);
  EXPECT_EQ(PDZoneCursor(12), TPDCursor::Default);
  // The hint names the object under the pointer and the kind a user knows
  // it by, not its class.
  v.model.MouseMove(midX, midY);
  EXPECT_EQ(v.model.Hint(), "Memo1 : Memo");
  v.model.MouseMove(200, 20);
  EXPECT_EQ(v.model.Hint(), "Band1 : Band");
  v.model.MouseMove(2, 0);
  EXPECT_EQ(v.model.Hint(), "Sheet1 : Page");
  v.model.UserCursor = -21;
  v.model.MouseMove(midX, midY);
  EXPECT_EQ(v.model.Cursor(), TPDCursor::User);
  // While dragging nothing of this changes and no cell is reported.
  v.model.UserCursor = 0;
  const size_t reported = cells.size();
  v.model.SetSelectedObject(v.doc);
  v.model.LeftDown(2, 0);
  v.model.MouseMove(40, 40);
  EXPECT_EQ(cells.size(), reported);
  EXPECT_EQ(v.model.Cursor(), TPDCursor::User);
}

TEST(PDView, PaletteAndBandColours) {
  // All black until the designer sets the defaults.
  for (int i = 0; i < kPDPaletteSize; ++i) SetPDPaletteColor(i, 0);
  EXPECT_EQ(PDPaletteColor(5), 0u);
  SetDefaultPDPalette();
  EXPECT_EQ(PDPaletteColor(0), 0xFFFFFFu);
  EXPECT_EQ(PDPaletteColor(1), 0u);
  EXPECT_EQ(PDPaletteColor(2), 0x7BB9B3u);
  EXPECT_EQ(PDPaletteColor(13), 0x708EABu);
  EXPECT_EQ(PDPaletteColor(14), 0u);
  // Twelve band colours in turn, whatever came before: the sequence repeats.
  std::vector<uint32_t> first, second;
  for (int i = 0; i < 12; ++i) first.push_back(PDNextBandColor());
  for (int i = 0; i < 12; ++i) second.push_back(PDNextBandColor());
  EXPECT_EQ(first, second);
  std::vector<uint32_t> sorted = first;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_EQ(std::find(first.begin(), first.end(), 0xFFFFFFu), first.end());
  // After colour 13 comes colour 2.
  const auto at13 = std::find(first.begin(), first.end(), 0x708EABu) - first.begin();
  EXPECT_EQ(first[(at13 + 1) % 12], 0x7BB9B3u);
  // A band made by the designer takes the next colour; a loaded one keeps its own.
  Page p;
  auto* added = new TPDBand(p.doc);
  EXPECT_EQ(added->Color, first[(std::find(first.begin(), first.end(), p.band->Color) - first.begin() + 1) % 12]);
  TPDReport loaded;
  loaded.LoadFromString(p.report.SaveToString());
  auto* again = dynamic_cast<TPDBand*>(loaded.FindComponent(added->Name()));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Color, added->Color);
}

TEST(PDView, BandCaptions) {
  Page p;
  struct Case {
    TPDBandType type;
    const char* dataSet;
    const char* caption;
  };
  const Case cases[] = {
      {btReportTitle, "", "Report Title"},
      {btPageFooter, "Lines", "Page Footer"},
      {btMasterData, "Lines", "Lines"},
      {btMasterData, "", nullptr},
      {btNone, "", nullptr},
  };
  // nullptr: the band's own name, which a type change may renew.
  for (const Case& c : cases) {
    p.band->SetBandType(c.type);
    p.band->SetDataSetName(c.dataSet);
    EXPECT_EQ(p.band->GetCaption(), c.caption ? std::string(c.caption) : p.band->Name());
  }
  // With a data source, the dataset's caption.
  TPDDataSource source;
  auto* d = new TPDDataSet;
  d->SetName("Lines");
  d->Caption = "Receipt lines";
  source.AddDataSet(d);
  p.report.SetDataSource(&source);
  p.band->SetBandType(btMasterData);
  p.band->SetDataSetName("Lines");
  EXPECT_EQ(p.band->GetCaption(), "Receipt lines");
}

// What the view paints, one text per drawing call.
class TRecordingCanvas final : public TPDCanvas {
 public:
  std::vector<std::string> ops;
  static std::string Rect(const TPDRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom);
  }
  static std::string Rgb(uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", rgb);
    return text;
  }
  void FillRect(const TPDRect& r, uint32_t rgb) override { ops.push_back("fill " + Rect(r) + " " + Rgb(rgb)); }
  void FrameRect(const TPDRect& r, uint32_t rgb, int32_t pen) override {
    ops.push_back("frame " + Rect(r) + " " + Rgb(rgb) + " " + std::to_string(pen));
  }
  void Rectangle(const TPDRect& r, uint32_t outline, uint32_t fill) override {
    ops.push_back("rect " + Rect(r) + " " + Rgb(outline) + " " + Rgb(fill));
  }
  void Text(int32_t x, int32_t y, const std::string& text, uint32_t rgb) override {
    ops.push_back("text " + std::to_string(x) + "," + std::to_string(y) + " " + text + " " + Rgb(rgb));
  }
  void Dot(int32_t, int32_t, uint32_t rgb) override {
    // Dots come by the hundred; consecutive ones of a colour count as one entry.
    const std::string key = "dots " + Rgb(rgb);
    if (!ops.empty() && ops.back() == key) return;
    ops.push_back(key);
  }
  void FocusRect(const TPDRect& r) override { ops.push_back("focus " + Rect(r)); }
  void ButtonFace(const TPDRect& r) override { ops.push_back("button " + Rect(r)); }
  void MemoLines(const TPDRect& r, const std::vector<std::string>& lines, uint32_t rgb, uint32_t background,
                 int32_t charset, int32_t rowHeight) override {
    std::string text = "lines " + Rect(r) + " " + Rgb(rgb) + " on " + Rgb(background) + " cs" +
                       std::to_string(charset) + " rh" + std::to_string(rowHeight);
    for (const std::string& line : lines) text += " [" + line + "]";
    ops.push_back(text);
  }
};

TEST(PDView, PaintDrawsThePageItsBandsAndMemos) {
  SetDefaultPDPalette();
  Page p;
  p.band->Color = 0x7BB9B3;
  p.memo->StoreLeft(2);
  p.memo->SetWidth(10);
  p.memo->SetHeight(1);
  p.memo->Alignment = taRightJustify;
  p.memo->Content()->Add("Soup");
  p.memo->Content()->Add("not shown: the memo is one row high");
  TPDListModel view;
  view.SetMetrics(8, 16);
  view.SetContainer(p.doc);
  const int32_t w = p.doc->GetWidth() * 8 + 1, h = p.doc->GetHeight() * 16;
  const std::string band = "0,16," + std::to_string(p.band->GetWidth() * 8) + ",80";
  const std::string body = "0,30," + std::to_string(p.band->GetWidth() * 8) + ",64";
  const std::string caption = "text 1,17 " + p.band->GetCaption() + " ";
  const auto painted = [&] {
    TRecordingCanvas canvas;
    view.Paint(canvas, w, h);
    return canvas.ops;
  };
  const std::string lines =
      "lines 16,32,96,48 000000 on 7BB9B3 cs" + std::to_string(p.memo->GetCharset()) + " rh16 [      Soup]";
  // The page shows the page: the band frames in its darkened colour, the memo
  // outlined in it; the page's grid, then the band's.
  EXPECT_EQ(painted(), (std::vector<std::string>{
                           "fill 0,0," + std::to_string(w) + "," + std::to_string(h) + " FFFFFF",
                           "dots 000000",
                           "fill " + band + " 7BB9B3",
                           caption + "000000",
                           "dots 000000",
                           "frame " + band + " 56948E 2",
                           "frame " + body + " 56948E 2",
                           "rect 17,33,96,48 56948E 90CEC8",
                           lines,
                       }));
  EXPECT_FALSE(view.Stale());

  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"the selected band gets black frames after its children",
       [&] { view.SetSelectedObject(p.band); },
       {"fill " + band + " 7BB9B3", caption + "000000", "dots 000000", "rect 17,33,96,48 56948E 90CEC8", lines,
        "frame " + band + " 000000 2", "frame " + body + " 000000 2"}},
      {"a selected memo is outlined in black",
       [&] { view.SetSelectedObject(p.memo); },
       {"fill " + band + " 7BB9B3", caption + "000000", "dots 000000", "frame " + band + " 56948E 2",
        "frame " + body + " 56948E 2", "rect 17,33,96,48 000000 90CEC8", lines}},
      {"a coloured body writes the caption in red",
       [&] {
         p.band->Body()->Colored = true;
         view.RedrawAll();
       },
       {"fill " + band + " 7BB9B3", caption + "FF0000", "dots 000000", "frame " + band + " 56948E 2",
        "frame " + body + " 56948E 2", "rect 17,33,96,48 000000 90CEC8", lines}},
      {"a dark band writes in white; a title band has no body frame",
       [&] {
         p.band->Color = 0x203040;
         p.band->Body()->Colored = false;
         p.band->SetBandType(btReportTitle);
         view.RedrawAll();
       },
       {"fill " + band + " 203040", "text 1,17 Report Title FFFFFF", "dots FFFFFF", "frame " + band + " 000B1B 2",
        "rect 17,33,96,48 000000 354555",
        "lines 16,32,96,48 FFFFFF on 203040 cs" + std::to_string(p.memo->GetCharset()) + " rh16 [      Soup]"}},
  };
  for (const Case& c : cases) {
    c.change();
    EXPECT_TRUE(view.Stale()) << c.what;
    std::vector<std::string> ops = painted();
    ASSERT_GE(ops.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(ops.begin() + 2, ops.end()), c.expected) << c.what;
  }

  // A rubber band ends the drawing with its normalised rectangle; an idle
  // pointer changes nothing drawn.
  view.SetSelectedObject(p.doc);
  view.LeftDown(5 * 8, 12 * 16);
  view.MouseMove(2 * 8, 10 * 16);
  EXPECT_EQ(painted().back(), "focus 16,160,40,192");
  view.LeftUp(2 * 8, 10 * 16);
  painted();
  view.MouseMove(3 * 8, 3 * 16);
  EXPECT_FALSE(view.Stale());

  // On a form being designed: a button face and nothing else.
  view.SetDesignTime(true);
  EXPECT_EQ(painted(), (std::vector<std::string>{"button 0,0," + std::to_string(w) + "," + std::to_string(h)}));
  view.SetDesignTime(false);
  TPDListModel empty;
  TRecordingCanvas nothing;
  empty.Paint(nothing, 10, 10);
  EXPECT_EQ(nothing.ops, (std::vector<std::string>{"fill 0,0,10,10 FFFFFF"}));
}

TEST(PDView, PaintDrawsBandsInsideBands) {
  SetDefaultPDPalette();
  Page p;
  p.band->Color = 0x7BB9B3;
  auto* inner = new TPDBand(p.band);
  inner->StoreTop(2);
  inner->SetBandType(btReportTitle);
  inner->Color = 0x9696D1;
  auto* memo = new TPDMemo(inner);
  memo->SetWidth(4);
  memo->Content()->Add("In");
  TPDListModel view;
  view.SetMetrics(8, 16);
  view.SetContainer(p.doc);
  TRecordingCanvas canvas;
  view.Paint(canvas, 100, 100);
  const std::string innerArea = TRecordingCanvas::Rect({inner->GetAbsLeft() * 8, inner->GetAbsTop() * 16,
                                                        (inner->GetAbsLeft() + inner->GetWidth()) * 8,
                                                        (inner->GetAbsTop() + inner->GetHeight()) * 16});
  const auto at = [&](const std::string& op) {
    return std::find(canvas.ops.begin(), canvas.ops.end(), op) - canvas.ops.begin();
  };
  // The inner band after the outer one's frames, its memo in its colours.
  const auto outerFrame = at("frame " + TRecordingCanvas::Rect({0, 16, p.band->GetWidth() * 8, 80}) + " 56948E 2");
  const auto innerFill = at("fill " + innerArea + " 9696D1");
  const auto innerFrame = at("frame " + innerArea + " 7171AC 2");
  ASSERT_LT(innerFrame, static_cast<std::ptrdiff_t>(canvas.ops.size()));
  EXPECT_LT(outerFrame, innerFill);
  EXPECT_LT(innerFill, innerFrame);
  ASSERT_LT(innerFrame + 1, static_cast<std::ptrdiff_t>(canvas.ops.size()));
  EXPECT_EQ(canvas.ops[static_cast<size_t>(innerFrame + 1)].substr(0, 4), "rect");
  EXPECT_NE(canvas.ops[static_cast<size_t>(innerFrame + 1)].find("ABABE6"), std::string::npos);
}

TEST(PDView, PageChangedIsTheOwnersToRaise) {
  Page p;
  TPDListModel view;
  view.SetMetrics(8, 16);
  int raised = 0;
  view.OnPageChanged = [&] { ++raised; };
  view.OnDeleteObj = [](TPDObject*) {};
  view.SetContainer(p.doc);
  view.SetSelectedObject(p.memo);
  view.LeftDown(3 * 8, 2 * 16 + 8);
  view.MouseMove(5 * 8, 4 * 16);
  view.LeftUp(5 * 8, 4 * 16);
  view.Escape();
  view.Delete();
  view.SetPointCreate(true);
  view.LeftDown(0, 0);
  view.LeftUp(16, 16);
  view.SetContainer(nullptr);
  EXPECT_EQ(raised, 0);
  ASSERT_TRUE(view.OnPageChanged);
  view.OnPageChanged();
  EXPECT_EQ(raised, 1);
}

}  // namespace
}  // namespace vq
