// The scrolling check view driven without a window: layout, painting, moves
// with vetoes and zero-height items, the blinking caption, dragging,
// numbering and scaling.
#include <gtest/gtest.h>

#include <algorithm>

#include "check/payments.h"
#include "viewfixture.h"

namespace vq::test {
namespace {

// A host that keeps invalidations and timers.
class TTimerHost : public TScreenHost {
 public:
  void InvalidateRect(const TScreenRect& r) override { Invalidated.push_back(r); }
  TVisualComponent* ActiveControl() const override { return nullptr; }
  bool SetActiveControl(TVisualComponent*) override { return false; }
  void PostMessage(TVisualComponent*, const TScreenMessage& m) override { Posted.push_back(m); }
  void StartTimer(TVisualComponent*, int id, int ms) override { Timers.emplace_back(id, ms); }
  void StopTimer(TVisualComponent*, int id) override { Stopped.push_back(id); }
  void Forget(TVisualComponent*) override {}
  TScreenCanvas& MeasureCanvas() override { return Canvas; }
  std::vector<TScreenRect> Invalidated;
  std::vector<TScreenMessage> Posted;
  std::vector<std::pair<int, int>> Timers;
  std::vector<int> Stopped;
  TRecordingCanvas Canvas;
};

struct Veto : TObject {
  bool Allow = true;
  int Asked = 0;
  void Before(TObject*, std::int32_t, bool& allow) {
    ++Asked;
    allow = Allow;
  }
};

class CheckViewTest : public ViewFixture {
 protected:
  CheckViewTest() {
    view.SetBounds(0, 0, 300, 100);
    view.SetFormat(ReceiptFormatText());
  }
  ~CheckViewTest() override { view.SetHost(nullptr); }

  // Dishes of 20 pixels each, shown in the view.
  void ShowDishes(int count) {
    auto* list = new TCheckItemList;
    for (int i = 0; i < count; ++i) {
      TDish* dish = AddDish(i % 2 ? 300 : 100, 1000);
      dish->Recalc(true);
      list->AddItem(dish);
    }
    view.SetItems(list);
    view.CalcItemPositions();
  }

  TCheckView view;
};

TEST_F(CheckViewTest, WithoutAListPaintsItsColourOnly) {
  view.SetItems(nullptr);
  TRecordingCanvas canvas = PaintAll(view);
  EXPECT_TRUE(Texts(canvas).empty());
  const TColor colour = ResolveColor(view.FormatPanel()->ColorScheme()->Color.Value());
  EXPECT_TRUE(std::any_of(canvas.Calls.begin(), canvas.Calls.end(), [&](const TCanvasCall& c) {
    return c.What == TCanvasCall::Fill && c.Color == colour && c.Rect.Left == 0 && c.Rect.Bottom == 100;
  }));
}

TEST_F(CheckViewTest, RowsShowTheirItemsFieldsAndPositionsFollowHeights) {
  ShowDishes(3);
  ASSERT_EQ(view.Positions().size(), 3u);
  EXPECT_EQ(view.Positions()[2].Top, 40);
  EXPECT_EQ(view.Positions()[2].Height, 20);
  TRecordingCanvas canvas = PaintAll(view);
  const std::vector<std::string> texts = Texts(canvas);
  for (const char* text : {"Soup", "6.00", "Wine", "6.50"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
  // The first soup's sum stands on the first row.
  auto sum = std::find_if(canvas.Calls.begin(), canvas.Calls.end(),
                          [](const TCanvasCall& c) { return c.What == TCanvasCall::TextOut && c.Caption == "6.00"; });
  ASSERT_NE(sum, canvas.Calls.end());
  EXPECT_LT(sum->Y, 20);
}

TEST_F(CheckViewTest, TheSameFormatTextLoadsOnce) {
  (new TLineFormat(view.FormatPanel()))->SetParent(view.FormatPanel());
  const int controls = view.FormatPanel()->ComponentCount();
  view.SetFormat(view.Format());
  EXPECT_EQ(view.FormatPanel()->ComponentCount(), controls);
  view.SetFormat(view.Format() + "\n");
  EXPECT_EQ(view.FormatPanel()->ComponentCount(), controls - 1);
}

TEST_F(CheckViewTest, MovesStopAtTheEndsAndSkipHiddenItems) {
  ShowDishes(3);
  view.MoveSelection(3, true);
  EXPECT_EQ(view.ItemIndex(), 2);
  view.MoveSelection(1, true);
  EXPECT_EQ(view.ItemIndex(), 2);
  view.MoveSelection(2, true);
  view.MoveSelection(4, true);  // the list fits: page down selects the last
  EXPECT_EQ(view.ItemIndex(), 2);

  // A payment has no line in this format: it is 0 high and skipped.
  auto* pay = new TPayLine;
  session->GetLines()->Add(pay);
  view.Items()->SetItem(1, pay);
  view.CalcItemPositions();
  EXPECT_EQ(view.Positions()[1].Height, 0);
  view.MoveSelection(2, true);
  view.MoveSelection(1, true);
  EXPECT_EQ(view.ItemIndex(), 2);
  view.MoveSelection(0, true);
  EXPECT_EQ(view.ItemIndex(), 0);
  // Moving onto it at the end turns the move round.
  view.Items()->SetItem(1, view.Items()->Items(2));
  view.Items()->SetItem(2, pay);
  view.CalcItemPositions();
  view.MoveSelection(3, true);
  EXPECT_EQ(view.ItemIndex(), 1);
  view.Items()->SetItem(1, view.Items()->Items(0));  // the list detaches the same item once only
}

TEST_F(CheckViewTest, AVetoKeepsIndexScrollAndRowsButRepaintsTheCaption) {
  Field(Line(view.FormatPanel(), 21, 300, 18), "Caption");
  view.FormatPanel()->Loaded();
  ShowDishes(10);
  TTimerHost host;
  view.SetHost(&host);
  view.SetShowCaption(true);
  view.SelectIndex(4);
  Veto veto;
  veto.Allow = false;
  view.BeforeCurItemChanged = MethodOf<&Veto::Before>(&veto);
  const std::int32_t scroll = view.ScrollPos();
  const auto rows = view.Positions();
  host.Invalidated.clear();
  view.MoveSelection(1, true);
  EXPECT_EQ(veto.Asked, 1);
  EXPECT_EQ(view.ItemIndex(), 4);
  EXPECT_EQ(view.ScrollPos(), scroll);
  EXPECT_EQ(view.Positions().size(), rows.size());
  EXPECT_EQ(host.Invalidated, (std::vector<TScreenRect>{TScreenRect::Bounds(0, 0, 300, 18)}));
  veto.Allow = true;
  view.MoveSelection(1, true);
  EXPECT_EQ(view.ItemIndex(), 5);
}

TEST_F(CheckViewTest, CaptionBlinksEverySecondTickUntilItIsHidden) {
  Field(Line(view.FormatPanel(), 21, 300, 18), "Caption");
  view.FormatPanel()->Loaded();
  ShowDishes(1);
  TTimerHost host;
  view.SetHost(&host);
  view.SetCaption("Table 5");
  EXPECT_EQ(view.CaptionLine()->Caption, "Table 5");
  view.SetCaptionBlink(true);
  EXPECT_TRUE(host.Timers.empty());  // no caption shown yet
  view.SetShowCaption(true);
  EXPECT_EQ(view.CaptionHeight(), 18);
  EXPECT_EQ(host.Timers, (std::vector<std::pair<int, int>>{{12, 1000}}));
  ASSERT_EQ(host.Posted.size(), 1u);
  std::vector<TDrawItemState> states;
  for (int tick = 0; tick < 4; ++tick) {
    view.Timer(12);
    states.push_back(view.CaptionLine()->GetState());
  }
  int changes = 0;
  for (size_t i = 1; i < states.size(); ++i) changes += states[i] != states[i - 1];
  EXPECT_GE(changes, 1);
  EXPECT_NE(states[0] == states[1], states[1] == states[2]);  // every second tick
  for (TDrawItemState s : states) EXPECT_TRUE(s == disPrinted || s == disOpened);
  view.SetShowCaption(false);
  view.Timer(12);
  EXPECT_FALSE(view.BlinkTimerRunning());
  EXPECT_EQ(host.Stopped, (std::vector<int>{12}));
}

TEST_F(CheckViewTest, ADragOfFivePixelsScrollsNothing) {
  ShowDishes(10);
  view.SetScrollBarWidth(0);
  view.MoveSelection(3, true);
  ASSERT_EQ(view.ScrollPos(), 100);
  view.DoMouseDown(10, 50);
  EXPECT_EQ(view.ItemIndex(), 7);
  view.DoMouseMove(10, 55);
  EXPECT_EQ(view.ScrollPos(), 100);
  view.DoMouseMove(10, 62);
  EXPECT_EQ(view.ScrollPos(), 88);
  view.DoMouseUp(10, 62);
  view.DoMouseMove(10, 90);
  EXPECT_EQ(view.ScrollPos(), 88);
}

TEST_F(CheckViewTest, RenumberCountsOnlyNumeratedLines) {
  ShowDishes(2);
  auto* session2 = new TOrderSession;
  sessions->Add(session2);
  view.Items()->AddItem(session2);
  view.CalcItemPositions();
  view.Renumber(-1);
  EXPECT_EQ(view.Items()->Items(0)->FNumber, 1);
  EXPECT_EQ(view.Items()->Items(1)->FNumber, 2);
  EXPECT_EQ(view.Items()->Items(2)->FNumber, 0);
  view.Items()->Items(1)->FNumber = 0;
  view.Renumber(1);
  EXPECT_EQ(view.Items()->Items(1)->FNumber, 2);
  view.Items()->Extract(session2);
}

TEST_F(CheckViewTest, SelectingAnItemOutsideTheListTakesTheNearestOfItsClass) {
  ShowDishes(4);
  view.SelectItem(view.Items()->CheckItem(2));
  EXPECT_EQ(view.ItemIndex(), 2);
  view.SelectItem(nullptr);  // the empty line is not in the list: the last item
  EXPECT_EQ(view.ItemIndex(), 3);
  TDish stranger;
  view.SelectIndex(1);
  view.SelectItem(&stranger);
  EXPECT_EQ(view.ItemIndex(), 1);
}

TEST_F(CheckViewTest, ScalingByOneWritesTheSameFormat) {
  const std::string before = view.Format();
  view.ScaleBounds(1, 1, 1, 1);
  EXPECT_EQ(view.Format(), before);
  view.ScaleBounds(1, 2, 1, 2);
  EXPECT_EQ(view.FormatPanel()->GetLine(3)->Height(), 40);
  EXPECT_EQ(view.ScrollBarWidth(), 14);
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

struct ChangeCounter : TObject {
  int Changes = 0;
  void Changed(TObject*) { ++Changes; }
};

TEST_F(CheckViewTest, AnUpdateHoldsCurrentItemEventsBackAndRaisesThemOnce) {
  ShowDishes(4);
  ChangeCounter counter;
  view.CurItemChanged = MethodOf<&ChangeCounter::Changed>(&counter);
  view.BeginUpdate();
  view.SetItemIndex(2);
  view.SetItemIndex(3);
  EXPECT_EQ(counter.Changes, 0);
  view.EndUpdate();
  EXPECT_EQ(counter.Changes, 1);
  EXPECT_EQ(view.GetCurItem(), view.Items()->CheckItem(3));
  view.SetItemIndex(1);
  EXPECT_EQ(counter.Changes, 2);
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

struct PressLog : TObject {
  int Captions = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> Clicks;
  void Caption(TObject*) { ++Captions; }
  void Click(TObject*, std::int32_t x, std::int32_t y) { Clicks.emplace_back(x, y); }
};

TEST_F(CheckViewTest, PressesPickItemsClickElementsAndRaiseTheCaptionClick) {
  Field(Line(view.FormatPanel(), 21, 300, 18), "Caption");
  view.FormatPanel()->Loaded();
  ShowDishes(3);
  view.SetShowCaption(true);
  PressLog log;
  view.OnCaptionClick = MethodOf<&PressLog::Caption>(&log);
  TxFormat* sum = view.FormatPanel()->GetLine(3)->Children().back();
  sum->OnClick = MethodOf<&PressLog::Click>(&log);
  view.DoMouseDown(10, 5);
  EXPECT_EQ(log.Captions, 1);
  EXPECT_EQ(view.ItemIndex(), 0);
  // The second dish's row starts at the client top (18) + 20.
  view.DoMouseDown(210, 18 + 20 + 7);
  view.DoMouseUp(210, 18 + 20 + 7);
  EXPECT_EQ(view.ItemIndex(), 1);
  EXPECT_EQ(log.Clicks, (std::vector<std::pair<std::int32_t, std::int32_t>>{{210, 7}}));
  Veto veto;
  veto.Allow = false;
  view.BeforeCurItemChanged = MethodOf<&Veto::Before>(&veto);
  view.DoMouseDown(10, 18 + 45);
  EXPECT_EQ(view.ItemIndex(), 1);
}

}  // namespace
}  // namespace vq::test
