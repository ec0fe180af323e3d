#include "designers/bitmaps/bitmapeditmodel.h"

#include <gtest/gtest.h>

#include <fstream>

#include "../ui/ui_fixture.h"
#include "core/data/bmppng.h"
#include "designers/bitmaps/bmpcodec.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"

namespace vq {
namespace {

constexpr TRgb kBlack = 0x000000, kWhite = 0xFFFFFF;

void Click(TBitmapEditModel& model, QPoint at, bool left = true) {
  model.Press(at, left);
  model.Release(left);
}

void Drag(TBitmapEditModel& model, QPoint from, QPoint to, bool shift = false) {
  model.Press(from, true);
  model.Move(to, shift);
  model.Release(true);
}

TEST(BitmapEditModel, StartsAsANewWhitePicture) {
  test::TScriptedContext context;
  TBitmapEditModel model(context.Dialogs, context.Random);
  EXPECT_EQ(model.Caption(), "V-Adavo <Noname.bmp 32x32>");
  EXPECT_EQ(model.Picture().BitsPerPixel(), 8);
  EXPECT_EQ(model.Picture().Colour(31, 31), kWhite);
  EXPECT_FALSE(model.Modified());
  EXPECT_EQ(model.Scale(), 2);
  EXPECT_EQ(model.Tool(), TBitmapTool::Pencil);
  EXPECT_EQ(model.PointsStatus(), "([---; ---])");
  // The grid shows only above 3.
  model.SetGrid(true);
  for (int32_t scale : {1, 2, 3, 4, 8}) {
    model.SetScale(scale);
    EXPECT_EQ(model.GridDrawn(), scale > 3) << scale;
  }
}

TEST(BitmapEditModel, KeepsElevenSnapshotsAndUndoesAtMostElevenSteps) {
  test::TScriptedContext context;
  TBitmapEditModel model(context.Dialogs, context.Random);
  for (int32_t x = 0; x < 12; ++x) Click(model, {x, 0});
  EXPECT_EQ(model.HistoryLength(), kMaxUndoSnapshots);
  for (int32_t x = 0; x < 12; ++x) ASSERT_EQ(model.Picture().Colour(x, 0), kBlack) << x;
  int32_t steps = 0;
  while (model.CanUndo()) model.Undo(), ++steps;
  EXPECT_EQ(steps, 11);
  // The first change's snapshot was dropped: its dot stays.
  EXPECT_EQ(model.Picture().Colour(0, 0), kBlack);
  for (int32_t x = 1; x < 12; ++x) EXPECT_EQ(model.Picture().Colour(x, 0), kWhite) << x;
  while (model.CanRedo()) model.Redo();
  for (int32_t x = 0; x < 12; ++x) EXPECT_EQ(model.Picture().Colour(x, 0), kBlack) << x;
  // A change after undoing drops the undone steps.
  model.Undo();
  model.Undo();
  Click(model, {5, 5});
  EXPECT_FALSE(model.CanRedo());
  EXPECT_EQ(model.HistoryLength(), 10);
}

TEST(BitmapEditModel, RefreshKeepsUndoButEveryStepRestoresTheCurrentPicture) {
  test::TScriptedContext context;
  TBitmapEditModel model(context.Dialogs, context.Random);
  Click(model, {1, 1});
  Click(model, {2, 2});
  TIndexedRaster other(8, 8, 4);
  other.SetIndex(3, 3, 9);
  model.SetPicture(other);
  ASSERT_TRUE(model.CanUndo());
  model.Undo();
  EXPECT_EQ(model.Picture(), other);
  model.Undo();
  EXPECT_EQ(model.Picture(), other);
}

TEST(BitmapEditModel, DraggingTheEdgeStopsAtTwoHundredAndOnlyShrinkingAsks) {
  test::TScriptedContext context;
  TBitmapEditModel model(context.Dialogs, context.Random);
  const struct {
    QSize picture, wanted, expected;
  } cases[] = {
      {{32, 32}, {250, 40}, {200, 40}},
      {{32, 32}, {40, 999}, {40, 200}},
      {{300, 32}, {500, 10}, {300, 10}},
      {{32, 32}, {-5, 0}, {1, 1}},
  };
  for (const auto& c : cases) {
    model.SetPicture(TIndexedRaster(c.picture.width(), c.picture.height(), 8));
    EXPECT_EQ(model.DragSize(c.wanted), c.expected) << c.wanted.width() << "x" << c.wanted.height();
  }
  model.SetPicture(TIndexedRaster(32, 32, 8));
  EXPECT_TRUE(model.ResizeTo({64, 40}));
  EXPECT_TRUE(context.Dialogs.Questions().empty());
  EXPECT_EQ(model.Picture().Colour(63, 39), kWhite);
  context.Dialogs.AnswerYesNo(false);
  EXPECT_FALSE(model.ResizeTo({10, 40}));
  EXPECT_EQ(model.Picture().Width(), 64);
  ASSERT_EQ(context.Dialogs.Questions().size(), 1u);
  EXPECT_EQ(context.Dialogs.Questions()[0],
            "Decreasing picture size results in part of the picture loss.\r\nDo you want to continue?");
  context.Dialogs.AnswerYesNo(true);
  EXPECT_TRUE(model.ResizeTo({10, 40}));
  EXPECT_EQ(model.Caption(), "V-Adavo <Noname.bmp 10x40>");
}

TEST(BitmapEditModel, TheEdgeUnderThePointAndItsDrag) {
  const struct {
    QPoint at;
    int32_t edge;
  } edges[] = {{{36, 10}, 1}, {{28, 10}, 1}, {{37, 10}, 0}, {{10, 36}, 2},
               {{36, 36}, 3}, {{27, 27}, 0}, {{10, 10}, 0}, {{31, 40}, 1}};
  for (const auto& e : edges)
    EXPECT_EQ(TBitmapEditModel::EdgeAt(e.at, {32, 32}), e.edge) << e.at.x() << "," << e.at.y();

  test::TScriptedContext context;
  TBitmapEditModel model(context.Dialogs, context.Random);
  EXPECT_FALSE(model.StartEdgeDrag({10, 10}, {32, 32}));
  EXPECT_EQ(model.DragEdge(), 0);
  // Pressed 2 pixels right of the corner: the offset stays with the mouse.
  ASSERT_TRUE(model.StartEdgeDrag({34, 33}, {32, 32}));
  EXPECT_EQ(model.EdgeDragTo({50, 41}), QSize(48, 40));
  EXPECT_EQ(model.Caption(), "V-Adavo <Noname.bmp 48x40>");
  // Back to the picture's size: nothing to resize, nothing modified.
  EXPECT_EQ(model.EdgeDragTo({34, 33}), QSize(32, 32));
  EXPECT_FALSE(model.EndEdgeDrag());
  EXPECT_FALSE(model.Modified());
  EXPECT_EQ(model.DragEdge(), 0);
  EXPECT_TRUE(context.Dialogs.Questions().empty());
}

TEST(BitmapEditModel, SaveQuestionAnswers) {
  test::TTempFolder folder;
  const struct {
    TSaveAnswer answer;
    const char* chosenFile;  // "" cancels the save dialog
    bool goesOn, staysModified;
  } cases[] = {
      {TSaveAnswer::Cancel, "", false, true},
      {TSaveAnswer::No, "", true, true},
      {TSaveAnswer::Yes, "", false, true},  // a cancelled save keeps the changes marked
      {TSaveAnswer::Yes, "saved.bmp", true, false},
  };
  for (const auto& c : cases) {
    test::TScriptedContext context;
    context.Dialogs.OnModal(&AskSaveChanges, [&](const std::string&) { return c.answer; });
    context.Dialogs.AnswerFile(*c.chosenFile ? folder.File(c.chosenFile) : "");
    TBitmapEditModel model(context.Dialogs, context.Random);
    Click(model, {4, 4});
    EXPECT_EQ(model.AskToSave(), c.goesOn) << int(c.answer) << c.chosenFile;
    EXPECT_EQ(model.Modified(), c.staysModified) << int(c.answer) << c.chosenFile;
  }
  EXPECT_EQ(LoadBitmapFile(folder.File("saved.bmp")).Colour(4, 4), kBlack);
}

TEST(BitmapEditModel, OpenReadsDeepFilesAsEightBitsAndRefusesBadOnes) {
  test::TTempFolder folder;
  test::TScriptedContext context;
  TIndexedRaster deep(300, 1, 8);
  // A 24-bit file of 300 colours.
  std::string file = WriteBitmap(TIndexedRaster(1, 1, 8));
  {
    const uint32_t stride = (300 * 3 + 3) / 4 * 4;
    std::string d(54 + stride, '\0');
    std::copy_n(file.begin(), 54, d.begin());
    const auto put = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) d[at + size_t(i)] = char(uint8_t(v >> (8 * i)));
    };
    put(10, 54), put(18, 300), put(22, 1), put(46, 0);
    d[28] = 24;
    for (int x = 0; x < 300; ++x) d[54 + size_t(x) * 3] = char(x % 256), d[54 + size_t(x) * 3 + 1] = char(x / 256);
    std::ofstream(folder.File("deep.bmp"), std::ios::binary) << d;
  }
  std::ofstream(folder.File("bad.bmp"), std::ios::binary) << "BM not really";
  TBitmapEditModel model(context.Dialogs, context.Random);
  ASSERT_TRUE(model.Open(folder.File("deep.bmp")));
  EXPECT_EQ(model.Picture().BitsPerPixel(), 8);
  EXPECT_FALSE(model.Modified());
  EXPECT_EQ(model.Caption(), "V-Adavo <" + folder.File("deep.bmp") + " 300x1>");
  const std::vector<TRgb> strip = model.PaletteStrip();
  EXPECT_EQ(strip.size(), 245u);
  EXPECT_EQ(strip.front(), kBlack);  // greys come first, darkest first
  const TIndexedRaster before = model.Picture();
  EXPECT_THROW(model.Open(folder.File("bad.bmp")), EInvalidGraphic);
  EXPECT_EQ(model.Picture(), before);
}

TEST(BitmapEditModel, ShiftHoldsTheSecondPointOnADiagonal) {
  test::TScriptedContext context;
  TBitmapEditModel model(context.Dialogs, context.Random);
  model.SetPicture(TIndexedRaster(40, 40, 8));
  model.Refresh(true);
  model.ChooseTool(TBitmapTool::Line);
  const struct {
    QPoint to, end;
  } cases[] = {{{30, 15}, {15, 15}}, {{12, 30}, {12, 12}}, {{0, 5}, {5, 5}}, {{10, 10}, {10, 10}}};
  for (const auto& c : cases) {
    model.Press({10, 10}, true);
    model.Move(c.to, true);
    EXPECT_EQ(model.Point(1), c.end) << c.to.x() << "," << c.to.y();
    model.Release(true);
  }
  model.Undo(), model.Undo(), model.Undo(), model.Undo();
  Drag(model, {10, 10}, {30, 15}, true);
  EXPECT_EQ(model.Picture().Colour(15, 15), kBlack);
  EXPECT_EQ(model.Picture().Colour(12, 12), kBlack);
  EXPECT_EQ(model.Picture().Colour(16, 15), kWhite);
  EXPECT_EQ(model.Picture().Colour(30, 15), kWhite);
}

TEST(BitmapEditModel, ShapesPreviewOnTheWorkingCopyUntilTheLastPoint) {
  test::TScriptedContext context;
  TBitmapEditModel model(context.Dialogs, context.Random);
  model.ChooseTool(TBitmapTool::Rectangle);
  model.Press({2, 2}, true);
  model.Move({10, 8}, false);
  EXPECT_EQ(model.Shown().Colour(2, 2), kBlack);
  EXPECT_EQ(model.Picture().Colour(2, 2), kWhite);
  model.Release(true);
  EXPECT_EQ(model.Picture().Colour(2, 2), kBlack);
  EXPECT_EQ(model.Picture().Colour(9, 7), kBlack);
  EXPECT_EQ(model.Picture().Colour(10, 8), kWhite);  // right and bottom excluded
  EXPECT_EQ(model.Picture().Colour(5, 5), kWhite);   // no fill
  // The curve takes four points: two drags.
  model.ChooseTool(TBitmapTool::Curve);
  Drag(model, {1, 20}, {20, 20});
  EXPECT_EQ(model.EnteredPoints(), 2);
  EXPECT_EQ(model.PointsStatus(), "([1; 20], [20; 20], [---; ---], [---; ---])");
  EXPECT_EQ(model.Picture().Colour(10, 20), kWhite);
  Drag(model, {5, 28}, {5, 28});
  Drag(model, {15, 28}, {15, 28});
  EXPECT_EQ(model.EnteredPoints(), 0);
  int32_t drawn = 0;
  for (int32_t x = 0; x < 32; ++x)
    for (int32_t y = 20; y < 32; ++y) drawn += model.Picture().Colour(x, y) == kBlack;
  EXPECT_GT(drawn, 18);
}

TEST(BitmapEditModel, FloodFillsSolidWhateverTheFillBarSays) {
  test::TScriptedContext context;
  TBitmapEditModel model(context.Dialogs, context.Random);
  model.ChooseTool(TBitmapTool::Rectangle);
  Drag(model, {4, 4}, {12, 12});
  model.ChooseTool(TBitmapTool::Flood);
  model.SetFill(TFillStyle::Clear);
  model.SetPen(0xFF0000);
  Click(model, {7, 7});
  for (int32_t y = 5; y < 11; ++y)
    for (int32_t x = 5; x < 11; ++x) ASSERT_EQ(model.Picture().Colour(x, y), 0xFF0000) << x << "," << y;
  EXPECT_EQ(model.Picture().Colour(4, 4), kBlack);
  EXPECT_EQ(model.Picture().Colour(2, 2), kWhite);
}

TEST(BitmapEditModel, SprayNeedsMovementAndTakesItsDotsFromTheRandomSource) {
  test::TScriptedContext context;
  int32_t draws = 0;
  context.Random.Answer = [&](int32_t bound) { return ++draws % bound; };
  TBitmapEditModel model(context.Dialogs, context.Random);
  model.ChooseTool(TBitmapTool::Spray);
  model.SetSpraySize(10);
  const TIndexedRaster blank = model.Picture();
  Click(model, {16, 16});
  EXPECT_EQ(model.Picture(), blank);
  EXPECT_EQ(draws, 0);
  model.Press({16, 16}, true);
  model.Move({17, 16}, false);
  EXPECT_EQ(draws, 2 * (10 * 10 / 15));
  EXPECT_NE(model.Picture(), blank);
}

TEST(BitmapEditModel, NotAndXorWorkOnIndices) {
  test::TScriptedContext context;
  TBitmapEditModel model(context.Dialogs, context.Random);
  TIndexedRaster picture(4, 1, 4);
  picture.Fill(3);
  model.SetPicture(picture);
  model.SetPen(picture.Palette()[5]);
  model.SetPenMode(TPenMode::Not);
  model.ChooseTool(TBitmapTool::Line);
  Drag(model, {0, 0}, {1, 0});
  EXPECT_EQ(model.Picture().Index(0, 0), uint8_t(~5 & 15));
  model.SetPenMode(TPenMode::Xor);
  Drag(model, {2, 0}, {3, 0});
  EXPECT_EQ(model.Picture().Index(2, 0), uint8_t(~(5 ^ 3) & 15));
}

// The brush stamps the pen's colour and the eraser fills with the brush
// colour in copy mode, whatever the pen mode: a click always leaves its mark.
TEST(BitmapEditModel, BrushAndEraserDrawInCopyModeWhateverThePenMode) {
  constexpr TRgb kRed = 0xFF0000, kBlue = 0x0000FF;
  for (const TPenMode mode : {TPenMode::Copy, TPenMode::Not, TPenMode::Xor})
    for (const auto& [tool, colour] : {std::pair{TBitmapTool::Brush, kRed}, std::pair{TBitmapTool::Eraser, kBlue}}) {
      SCOPED_TRACE(testing::Message() << "mode " << int(mode) << ", tool " << int(tool));
      test::TScriptedContext context;
      TBitmapEditModel model(context.Dialogs, context.Random);
      model.SetPen(kRed);
      model.SetBrush(kBlue);
      model.SetPenMode(mode);
      model.ChooseTool(tool);
      Click(model, {16, 16});
      EXPECT_EQ(model.Picture().Colour(16, 16), colour);
      EXPECT_EQ(model.Picture().Colour(2, 2), kWhite);
    }
}

TEST(BitmapEditModel, SelectionLiftsMovesAndCommits) {
  test::TScriptedContext context;
  TBitmapEditModel model(context.Dialogs, context.Random);
  model.SetBrush(kWhite);
  Click(model, {3, 3});
  model.ChooseTool(TBitmapTool::Select);
  // A drag within one row or one column selects nothing.
  Drag(model, {5, 5}, {20, 5});
  EXPECT_FALSE(model.SelectionExists());
  Drag(model, {5, 5}, {5, 20});
  EXPECT_FALSE(model.SelectionExists());
  Drag(model, {2, 2}, {6, 6});
  ASSERT_TRUE(model.SelectionExists());
  EXPECT_EQ(model.SelectionRect(), QRect(2, 2, 4, 4));
  EXPECT_EQ(model.Floating().Colour(1, 1), kBlack);
  EXPECT_EQ(model.Picture().Colour(3, 3), kWhite);  // lifted
  Drag(model, {3, 3}, {13, 4});
  EXPECT_EQ(model.SelectionRect(), QRect(12, 3, 4, 4));
  EXPECT_EQ(model.Shown().Colour(13, 4), kBlack);
  model.EndOperation();
  EXPECT_FALSE(model.SelectionExists());
  EXPECT_EQ(model.Picture().Colour(13, 4), kBlack);
  EXPECT_EQ(model.Picture().Colour(3, 3), kWhite);
  // The move is one undo step.
  model.Undo();
  EXPECT_EQ(model.Picture().Colour(3, 3), kBlack);
}

TEST(BitmapEditModel, ACornerOfTheSelectionStretchesIt) {
  test::TScriptedContext context;
  TBitmapEditModel model(context.Dialogs, context.Random);
  TIndexedRaster piece(2, 2, 1);  // black
  model.Paste(piece);
  model.SetScale(8);
  // Corners of the (0, 0, 2, 2) frame on the 8x view: within 5 pixels in both directions.
  struct Corner {
    QPoint view;
    int32_t corner;
  };
  for (const Corner& c : {Corner{{3, 4}, 1}, Corner{{16, 16}, 3}, Corner{{12, 2}, 2}, Corner{{1, 20}, 4},
                          Corner{{8, 8}, 0}, Corner{{6, 0}, 0}})
    EXPECT_EQ(model.SelectionCorner(c.view, 8), c.corner) << c.view.x() << "," << c.view.y();
  // Dragging the bottom-right corner to (5, 3) stretches the piece over (0, 0)-(5, 3).
  model.Press({1, 1}, true, 3);
  EXPECT_TRUE(model.Resizing());
  model.Move({5, 3}, false);
  model.Release(true);
  EXPECT_FALSE(model.Resizing());
  EXPECT_EQ(model.SelectionRect(), QRect(0, 0, 6, 4));
  EXPECT_EQ(model.Floating().Width(), 2) << "the piece itself keeps its size until commit";
  EXPECT_EQ(model.Shown().Colour(5, 3), kBlack);
  EXPECT_EQ(model.Picture().Colour(5, 3), kWhite);
  // The top-left corner pulled to (2, 1) shrinks it from that side.
  model.Press({0, 0}, true, 1);
  model.Move({2, 1}, false);
  model.Release(true);
  EXPECT_EQ(model.SelectionRect(), QRect(2, 1, 4, 3));
  model.EndOperation();
  EXPECT_EQ(model.Picture().Colour(2, 1), kBlack);
  EXPECT_EQ(model.Picture().Colour(5, 3), kBlack);
  EXPECT_EQ(model.Picture().Colour(1, 1), kWhite);
  EXPECT_EQ(model.Picture().Colour(6, 3), kWhite);
}

// Pixels of a colour inside a rectangle of a raster.
int32_t CountColour(const TIndexedRaster& r, QRect in, TRgb colour) {
  int32_t count = 0;
  for (int32_t y = in.top(); y <= in.bottom(); ++y)
    for (int32_t x = in.left(); x <= in.right(); ++x)
      if (r.Contains(x, y) && r.Colour(x, y) == colour) ++count;
  return count;
}

// Text needs the fonts of a GUI application.
class BitmapText : public uitest::GuiFixture {};

TEST_F(BitmapText, FloatsAtItsPressPointAndASecondPressCommitsIt) {
  test::TScriptedContext context;
  TBitmapEditModel model(context.Dialogs, context.Random);
  TIndexedRaster canvas(120, 100, 8);
  canvas.Fill(canvas.NearestIndex(kWhite));
  model.SetPicture(canvas);
  model.ChooseTool(TBitmapTool::Text);
  EXPECT_TRUE(model.TextStarted());
  model.Press({10, 10}, true);
  model.Release(true);
  // An empty text: 3 pixels wide, one line of 1 - height pixels.
  ASSERT_TRUE(model.SelectionExists());
  EXPECT_EQ(model.SelectionRect(), QRect(10, 10, 3, 12));
  EXPECT_EQ(model.HistoryLength(), 0) << "starting a text takes no snapshot";
  TTextFont font;
  font.Height = -16;
  model.SetText({"Hi", "Ho!"}, font, TTextAlign::Left);
  EXPECT_EQ(model.HistoryLength(), 1) << "its first change does";
  model.SetText({"Hi", "Ho!!"}, font, TTextAlign::Right);
  EXPECT_EQ(model.HistoryLength(), 1);
  const QRect first = model.SelectionRect();
  EXPECT_EQ(first.topLeft(), QPoint(10, 10));
  EXPECT_EQ(first.height(), 2 * 17);
  EXPECT_GT(first.width(), 3);
  EXPECT_GT(CountColour(model.Shown(), first, kBlack), 0);
  EXPECT_EQ(CountColour(model.Picture(), first, kBlack), 0) << "the text floats until committed";

  // Dragging the text moves it.
  model.Press({12, 12}, true);
  model.Move({22, 14}, false);
  model.Release(true);
  const QRect moved = model.SelectionRect();
  EXPECT_EQ(moved.topLeft(), QPoint(20, 12));
  // A press elsewhere draws it into the picture and starts an empty text there.
  model.Press({5, 60}, true);
  model.Release(true);
  EXPECT_GT(CountColour(model.Picture(), moved, kBlack), 0);
  EXPECT_TRUE(model.TextStarted());
  EXPECT_TRUE(model.TextLines().empty());
  EXPECT_EQ(model.SelectionRect(), QRect(5, 60, 3, 17));
  model.SetText({"x"}, font, TTextAlign::Left);
  EXPECT_EQ(model.HistoryLength(), 3) << "the move and the second text are undo steps of their own";
  model.EndOperation();
  model.Undo();
  EXPECT_GT(CountColour(model.Picture(), moved, kBlack), 0);
  EXPECT_EQ(CountColour(model.Picture(), QRect(5, 60, 10, 17), kBlack), 0);
}

TEST(BitmapEditModel, PastingTwiceCommitsTheFirstPiece) {
  test::TScriptedContext context;
  TBitmapEditModel model(context.Dialogs, context.Random);
  TIndexedRaster piece(2, 2, 1);  // black
  model.Paste(piece);
  Drag(model, {0, 0}, {10, 10});  // moved to (10, 10)
  EXPECT_EQ(model.Picture().Colour(10, 10), kWhite);
  model.Paste(piece);
  EXPECT_EQ(model.Picture().Colour(10, 10), kBlack);
  EXPECT_EQ(model.Picture().Colour(11, 11), kBlack);
  EXPECT_EQ(model.Picture().Colour(0, 0), kWhite);
  EXPECT_TRUE(model.SelectionExists());
  EXPECT_EQ(model.SelectionRect(), QRect(0, 0, 2, 2));
  EXPECT_EQ(model.Shown().Colour(0, 0), kBlack);
}

TEST(BitmapEditModel, StatusShowsThePointAndItsColour) {
  test::TScriptedContext context;
  TBitmapEditModel model(context.Dialogs, context.Random);
  model.SetPen(kTransparentColour);
  Click(model, {3, 4});
  model.Move({3, 4}, false);
  EXPECT_EQ(model.PointStatus(true), "[3; 4] : (Trasparent)");
  model.Move({5, 6}, false);
  EXPECT_EQ(model.PointStatus(true), "[5; 6] : (255, 255, 255)");
  model.Move({50, 6}, false);
  EXPECT_EQ(model.PointStatus(true), "[50; 6]");
  EXPECT_EQ(model.PointStatus(false), "[---, ---]");
}

}  // namespace
}  // namespace vq
