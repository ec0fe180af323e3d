#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cashscreen/buttonpanel.h"
#include "cashscreen/savingpanel.h"
#include "fakehost.h"
#include "rtl/sysutils.h"

namespace vq {
namespace {

// A hierarchy of show items handed to a panel through its events: a node's
// children are its list; a node without a list has no children.
struct TTree : TObject {
  std::vector<std::unique_ptr<TCShowItem>> Items;
  std::map<TObject*, std::unique_ptr<TList>> Children;
  TList Root;

  TCShowItem* Add(const std::string& text, TObject* parent = nullptr) {
    Items.push_back(std::make_unique<TCShowItem>());
    TCShowItem* item = Items.back().get();
    item->Text = text;
    item->Color = kShowItemNoColor;
    item->FontColor = kShowItemNoColor;
    item->ButtonStyle = bsPictureLeft;
    ListOf(parent).Add(item);
    return item;
  }
  TList& ListOf(TObject* parent) {
    if (!parent) return Root;
    auto& list = Children[parent];
    if (!list) list = std::make_unique<TList>();
    return *list;
  }
  TList* GetChilds(TObject* parent) { return &ListOf(parent); }
  bool HaveChilds(TObject* object) {
    auto it = Children.find(object);
    return it != Children.end() && it->second->Count() > 0;
  }
  void Attach(TCustomButtonPanel& p) {
    p.OnGetChilds = MethodOf<&TTree::GetChilds>(this);
    p.OnHaveChilds = MethodOf<&TTree::HaveChilds>(this);
  }
};

// A panel of rows x cols that does not shrink, over count items "0", "1", ...
struct TPanelFixture {
  TTree Tree;
  TButtonPanel Panel;
  TPanelFixture(int rows, int cols, int count, int minRows = -1, int minCols = -1) {
    Panel.SetBounds(0, 0, 100 * cols, 50 * rows);
    for (int i = 0; i < count; ++i) Tree.Add(std::to_string(i));
    Tree.Attach(Panel);
    Panel.SetRowCount(rows);
    Panel.SetColCount(cols);
    Panel.SetMinRowCount(minRows < 0 ? rows : minRows);
    Panel.SetMinColCount(minCols < 0 ? cols : minCols);
    // A panel made in code at the default 2 x 2 has no grid until it is built (a read panel builds at Loaded).
    Panel.BuildGrid();
    Panel.LayoutGrid();
    Panel.RedrawLevel();
  }
  // The captions of the visible cells ("-" for a hidden one).
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (int i = 0; i < Panel.ButtonCount(); ++i)
      out.push_back(Panel.Buttons(i)->Visible() ? Panel.Buttons(i)->Text() : "-");
    return out;
  }
  TSetOfLabels Markers(int cell) const { return Panel.Buttons(cell)->Markers(); }
  std::int64_t Key(int key, std::uint32_t data = 1) {
    TScreenMessage m{.Msg = CN_KEYDOWN, .WParam = key, .LParam = data};
    Panel.Perform(m);
    return m.Result;
  }
};

using Strings = std::vector<std::string>;

TEST(ButtonPanelGrid, ShrinksTowardTheMinimumsKeepingItsProportions) {
  const struct { int Objects, Rows, Cols; } cases[] = {{3, 2, 2}, {7, 3, 3}, {20, 4, 5}, {25, 4, 5}, {0, 1, 1}};
  for (const auto& c : cases) {
    TPanelFixture f(4, 5, c.Objects, 1, 1);
    EXPECT_EQ(f.Panel.EffectiveRowCount(), c.Rows) << c.Objects << " objects";
    EXPECT_EQ(f.Panel.EffectiveColCount(), c.Cols) << c.Objects << " objects";
    EXPECT_EQ(f.Panel.ButtonCount(), c.Rows * c.Cols);
  }
  // Setting the count while the minimum equals the grid moves the minimum along.
  TButtonPanel moving;
  moving.SetColCount(4);
  EXPECT_EQ(moving.MinColCount(), 4);
}

TEST(ButtonPanelGrid, CellsSplitTheClientAreaAndIntervalInsetsEveryButton) {
  TButtonPanel narrow;
  narrow.SetBounds(0, 0, 100, 40);
  narrow.SetRowCount(1);
  narrow.SetColCount(3);
  EXPECT_EQ(narrow.CellWidth(), 33);
  EXPECT_EQ(narrow.GridLeft(), 0) << "the odd pixel goes to the far side";
  EXPECT_EQ(narrow.Buttons(2)->Left(), 66);

  TButtonPanel spaced;
  spaced.SetBounds(0, 0, 180, 100);
  spaced.SetColCount(3);
  spaced.SetInterval(4);
  ASSERT_EQ(spaced.ButtonCount(), 6);
  TBPButton* b = spaced.Buttons(4);  // row 1, column 1 of 60 x 50 cells
  EXPECT_EQ(b->Left(), 64);
  EXPECT_EQ(b->Top(), 54);
  EXPECT_EQ(b->Width(), 52);
  EXPECT_EQ(b->Height(), 42);
  EXPECT_EQ(b->Name(), "Button4");
}

TEST(ButtonPanelFocus, ArrowsWalkTheGridWrapAtItsEdgesAndSkipDisabledButtons) {
  TPanelFixture f(2, 5, 10);
  ASSERT_TRUE(f.Panel.SetFocusedIndex(7));  // bottom row, column 2
  EXPECT_EQ(f.Key(40), 1);
  EXPECT_EQ(f.Panel.FocusedIndex(), 3) << "down from the bottom row goes to the top of the next column";
  ASSERT_TRUE(f.Panel.SetFocusedIndex(0));
  f.Key(38);
  EXPECT_EQ(f.Panel.FocusedIndex(), 0) << "up from the first cell stays";
  f.Key(39, 3);
  EXPECT_EQ(f.Panel.FocusedIndex(), 3) << "the repeat count moves three times";

  TPanelFixture sparse(2, 5, 7);
  ASSERT_TRUE(sparse.Panel.SetFocusedIndex(6));
  EXPECT_FALSE(sparse.Panel.Buttons(8)->Enabled());
  sparse.Key(39);
  EXPECT_EQ(sparse.Panel.FocusedIndex(), 6) << "every button to the right is disabled";
  EXPECT_FALSE(sparse.Panel.SetFocusedIndex(9));
}

TEST(ButtonPanelFocus, DigitsFocusByIndexAndAltCodesPressByBadge) {
  TPanelFixture f(2, 3, 6);
  ASSERT_TRUE(f.Panel.SetFocusedIndex(1));
  EXPECT_EQ(f.Key('7'), 1) << "consumed";
  EXPECT_EQ(f.Panel.FocusedIndex(), 1) << "no button 7";
  f.Key('4');
  EXPECT_EQ(f.Panel.FocusedIndex(), 4);
  f.Panel.SetProcessDigits(false);
  f.Key('2');
  EXPECT_EQ(f.Panel.FocusedIndex(), 4) << "digits pass on";

  struct Presses : TObject {
    std::vector<std::string> Seen;
    void Press(TGCustomButton* b) { Seen.push_back(b->Text()); }
  } presses;
  f.Panel.OnButtonPressed = MethodOf<&Presses::Press>(&presses);
  f.Panel.RedrawLevel();
  TScreenMessage alt{.Msg = BCM_ALTCODE, .LParam = 2};
  f.Panel.Perform(alt);
  EXPECT_TRUE(presses.Seen.empty()) << "without a visible badge Alt codes go on";
  f.Panel.BLabel()->SetVisible(true);
  alt.Result = 0;
  f.Panel.Perform(alt);
  EXPECT_EQ(alt.Result, 1);
  EXPECT_EQ(presses.Seen, Strings{"2"});
  f.Key(13);
  EXPECT_EQ(presses.Seen, (Strings{"2", "4"})) << "Enter presses the focused button";
}

TEST(ButtonPanelPaging, PagesShowMarkersAndHideTheCellsBeyondTheLevel) {
  TPanelFixture f(2, 2, 10);
  f.Panel.SetShowSpecLabels({slPgUp, slPgDn});
  f.Panel.RedrawLevel();
  EXPECT_EQ(f.Captions(), (Strings{"0", "1", "2", "3"}));
  EXPECT_TRUE(f.Markers(3).Contains(slPgDn));
  EXPECT_FALSE(f.Markers(0).Contains(slPgUp));
  f.Panel.PageNavigation(sbPgDn, 1);
  EXPECT_EQ(f.Captions(), (Strings{"4", "5", "6", "7"}));
  EXPECT_TRUE(f.Markers(0).Contains(slPgUp));
  EXPECT_TRUE(f.Markers(3).Contains(slPgDn));
  f.Panel.PageNavigation(sbPgDn, 1);
  EXPECT_EQ(f.Captions(), (Strings{"8", "9", "-", "-"}));
  EXPECT_FALSE(f.Panel.Buttons(2)->Enabled());
  EXPECT_FALSE(f.Markers(1).Contains(slPgDn));
  f.Panel.PageNavigation(sbHome, 1);
  EXPECT_EQ(f.Captions(), (Strings{"0", "1", "2", "3"}));
  f.Panel.PageNavigation(sbEnd, 1);
  EXPECT_EQ(f.Captions(), (Strings{"6", "7", "8", "9"}));

  TPanelFixture five(2, 2, 5);
  five.Panel.PageNavigation(sbPgDn, 1);
  EXPECT_EQ(five.Captions(), (Strings{"4", "-", "-", "-"}));
}

TEST(ButtonPanelPaging, PageButtonsTakeCellsOfTheirOwn) {
  TPanelFixture f(2, 2, 10);
  f.Panel.SetShowServiceButtons({sbPgUp, sbPgDn});
  f.Panel.RedrawLevel();
  EXPECT_EQ(f.Captions(), (Strings{"0", "1", "2", "PgDn"}));
  EXPECT_EQ(f.Panel.Buttons(3)->ServiceType(), sbPgDn);
  EXPECT_EQ(f.Panel.Buttons(3)->ImageIndex(), -6);
  f.Panel.Buttons(3)->PressButton();
  EXPECT_EQ(f.Panel.PageStart(), 3);
  EXPECT_EQ(f.Captions(), (Strings{"PgUp", "3", "4", "PgDn"}));
  f.Panel.Buttons(3)->PressButton();
  EXPECT_EQ(f.Captions(), (Strings{"PgUp", "5", "6", "PgDn"}));
  // Back one page lands where the page before began, the first page included
  // (which has no page-up cell of its own).
  f.Panel.Buttons(0)->PressButton();
  EXPECT_EQ(f.Panel.PageStart(), 3);
  f.Panel.Buttons(0)->PressButton();
  EXPECT_EQ(f.Panel.PageStart(), 0);
  EXPECT_EQ(f.Captions(), (Strings{"0", "1", "2", "PgDn"}));
}

TEST(ButtonPanelPaging, RelinkOfOneObjectRefreshesOnlyItsButtonOnThisPage) {
  TPanelFixture f(2, 2, 10);
  auto* onPage = static_cast<TCShowItem*>(f.Tree.Root.Items(1));
  auto* elsewhere = static_cast<TCShowItem*>(f.Tree.Root.Items(6));
  onPage->Text = "one";
  elsewhere->Text = "six";
  TScreenMessage m{.Msg = BPM_RELINK, .WParam = 1, .Object = elsewhere};
  f.Panel.Perform(m);
  EXPECT_EQ(m.Result, 0);
  EXPECT_EQ(f.Captions(), (Strings{"0", "1", "2", "3"})) << "nothing changes for an object on another page";
  m = TScreenMessage{.Msg = BPM_RELINK, .WParam = 1, .Object = onPage};
  f.Panel.Perform(m);
  EXPECT_EQ(m.Result, 1);
  EXPECT_EQ(f.Captions(), (Strings{"0", "one", "2", "3"}));
}

TEST(ButtonPanelLevels, PressDescendsBackReturnsAndTheRootStays) {
  TTree tree;
  TButtonPanel panel;
  panel.SetBounds(0, 0, 300, 100);
  panel.SetColCount(3);
  panel.SetShowServiceButtons({sbStartLevel, sbUpLevel});
  TCShowItem* soups = tree.Add("Soups");
  tree.Add("Salads");
  TCShowItem* cold = tree.Add("Cold", soups);
  tree.Add("Borsch", soups);
  tree.Add("Okroshka", cold);
  tree.Attach(panel);
  int newPaths = 0;
  struct Count : TObject {
    int* N;
    void Path(TPathItem*) { ++*N; }
  } counter;
  counter.N = &newPaths;
  panel.OnNewPath = MethodOf<&Count::Path>(&counter);
  panel.RedrawLevel();
  ASSERT_EQ(panel.Buttons(0)->Text(), "Soups");
  EXPECT_TRUE(panel.Buttons(0)->Markers().Contains(slSubItems));
  panel.Buttons(0)->PressButton();
  EXPECT_EQ(panel.PathCount(), 2);
  EXPECT_EQ(panel.Buttons(0)->Text(), "Back");
  EXPECT_EQ(panel.Buttons(0)->ImageIndex(), -2);
  EXPECT_EQ(panel.Buttons(1)->Text(), "Cold");
  panel.Buttons(1)->PressButton();
  EXPECT_EQ(panel.Buttons(0)->Text(), "Home");
  EXPECT_EQ(panel.Buttons(1)->Text(), "Back");
  EXPECT_EQ(panel.Buttons(2)->Text(), "Okroshka");
  panel.Buttons(0)->PressButton();
  EXPECT_EQ(panel.PathCount(), 1);
  EXPECT_EQ(panel.Buttons(0)->Text(), "Soups");
  const int before = newPaths;
  TScreenMessage back{.Msg = CN_KEYDOWN, .WParam = 8, .LParam = 1};
  panel.Perform(back);
  EXPECT_EQ(panel.PathCount(), 1) << "Backspace on the root keeps the root";
  EXPECT_EQ(newPaths, before + 1);
}

TEST(ButtonPanelLevels, SingleObjectLevelsAreSkippedAtMostFourTimes) {
  TTree tree;
  TObject* parent = nullptr;
  for (int depth = 0; depth < 6; ++depth) parent = tree.Add("level " + std::to_string(depth), parent);
  tree.Add("leaf", parent);
  TButtonPanel panel;
  panel.SetBounds(0, 0, 200, 100);
  tree.Attach(panel);
  panel.SetGoDownOnOne(true);
  panel.BuildGrid();
  panel.RedrawLevel();
  EXPECT_EQ(panel.Buttons(0)->Text(), "level 4");
  EXPECT_EQ(panel.PathCount(), 1) << "the path does not change";
}

// The single objects skipped on the way down: a temporary one is freed once
// the descent is past it; the parent of the level shown and items that are
// not temporary stay.
TEST(ButtonPanelLevels, TheDescentFreesTheTemporaryParentsItPasses) {
  struct TItem : TCShowItem {
    std::vector<std::string>* Freed = nullptr;
    ~TItem() override { Freed->push_back(Text); }
  };
  struct THierarchy : TObject {
    std::vector<std::string> Freed;
    std::map<TObject*, std::unique_ptr<TList>> Children;
    std::vector<TItem*> Made;
    TItem* Add(const std::string& text, TObject* parent, bool temporary) {
      auto* item = new TItem;
      item->Text = text;
      item->Freed = &Freed;
      item->SetTemporary(temporary);
      Made.push_back(item);
      auto& list = Children[parent];
      if (!list) list = std::make_unique<TList>();
      list->Add(item);
      return item;
    }
    TList* GetChilds(TObject* parent) { return Children.count(parent) ? Children[parent].get() : nullptr; }
    bool HaveChilds(TObject* object) { return Children.count(object) > 0; }
  } tree;
  // root -> g1 (temporary) -> g2 (temporary) -> g3 -> g4 (temporary) -> x, y
  TItem* g1 = tree.Add("g1", nullptr, true);
  TItem* g2 = tree.Add("g2", g1, true);
  TItem* g3 = tree.Add("g3", g2, false);
  TItem* g4 = tree.Add("g4", g3, true);
  tree.Add("x", g4, false);
  tree.Add("y", g4, true);
  {
    TButtonPanel panel;
    panel.SetBounds(0, 0, 200, 100);
    panel.OnGetChilds = MethodOf<&THierarchy::GetChilds>(&tree);
    panel.OnHaveChilds = MethodOf<&THierarchy::HaveChilds>(&tree);
    panel.SetGoDownOnOne(true);
    panel.BuildGrid();
    panel.RedrawLevel();
    EXPECT_EQ(panel.Buttons(0)->Text(), "x");
    EXPECT_EQ(panel.Buttons(1)->Text(), "y");
  }
  EXPECT_EQ(tree.Freed, (Strings{"g1", "g2"})) << "g3 is not temporary; g4 is the parent shown";
  for (TItem* item : tree.Made)
    if (item != g1 && item != g2) delete item;
}

TEST(ButtonPanelLifetime, APressHandlerMayShrinkTheGridHoldingItsButton) {
  test::TFakeScreenHost host;
  TPanelFixture f(2, 2, 4);
  f.Panel.SetHost(&host);
  struct Shrink : TObject {
    TCustomButtonPanel* Panel;
    bool StillThere = false;
    void Press(TGCustomButton* b) {
      Panel->SetMinRowCount(1);
      Panel->SetRowCount(1);
      StillThere = static_cast<TBPButton*>(b)->PendingFree();
    }
  } shrink;
  shrink.Panel = &f.Panel;
  f.Panel.OnButtonPressed = MethodOf<&Shrink::Press>(&shrink);
  f.Panel.RedrawLevel();
  host.Posted.clear();
  f.Panel.Buttons(3)->PressButton();
  EXPECT_TRUE(shrink.StillThere) << "the pressed button waits for its handler";
  EXPECT_EQ(f.Panel.ButtonCount(), 2);
  ASSERT_NE(f.Panel.FindComponent("Button3"), nullptr);
  auto posted = host.Posted;
  for (auto& [target, message] : posted)
    if (message.Msg == BPM_FREEBUTTON) target->Perform(message);
  EXPECT_EQ(f.Panel.FindComponent("Button3"), nullptr);
  EXPECT_EQ(f.Panel.FindComponent("Button2"), nullptr) << "a button outside its press goes at once";
  f.Panel.SetHost(nullptr);
}

TEST(ButtonPanelLifetime, RefreshIntervalMustFitThirtyTwoBits) {
  TButtonPanel panel;
  panel.SetSecondsToRefresh(2147483);
  EXPECT_THROW(panel.SetSecondsToRefresh(2147484), EIntOverflow);
  panel.SetSecondsToRefresh(0);
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

TEST(ButtonPanelForms, DesignedButtonsBindByIdentAndUnknownOnesStayDisabled) {
  TTree tree;
  TCShowItem* soup = tree.Add("Soup");
  soup->Create(11);
  TCShowItem* tea = tree.Add("Tea");
  tea->Create(12);
  struct TForms : TObject {
    TGPanel* Form = nullptr;
    int Asked = 0;
    TGPanel* Get(TObject*, bool& changed) {
      changed = Asked++ == 0;
      return Form;
    }
  } forms;
  forms.Form = new TGPanel(nullptr);
  forms.Form->SetBounds(0, 0, 100, 50);
  const std::int32_t idents[] = {11, 12, 99};
  const char* texts[] = {"", "Kept", ""};
  std::vector<TBPButton*> designed;
  for (int i = 0; i < 3; ++i) {
    auto* b = new TBPButton(forms.Form);
    b->SetParent(forms.Form);
    b->SetObjID(idents[i]);
    b->SetText(texts[i]);
    b->SetTabOrder(2 - i);
    designed.push_back(b);
  }
  TButtonPanel panel;
  panel.SetBounds(0, 0, 200, 100);
  tree.Attach(panel);
  panel.OnGetForm = MethodOf<&TForms::Get>(&forms);
  panel.BuildGrid();
  panel.RedrawLevel();
  ASSERT_TRUE(panel.InFormMode());
  EXPECT_EQ(forms.Form->Parent(), &panel);
  EXPECT_EQ(forms.Form->Width(), 200) << "the form is fitted into the panel";
  EXPECT_EQ(designed[0]->Data(), soup);
  EXPECT_EQ(designed[0]->Text(), "Soup");
  EXPECT_EQ(designed[1]->Data(), tea);
  EXPECT_EQ(designed[1]->Text(), "Kept") << "a designed caption stays";
  EXPECT_FALSE(designed[2]->Enabled());
  EXPECT_EQ(designed[2]->Data(), nullptr);
  for (int i = 0; i < panel.ButtonCount(); ++i) EXPECT_FALSE(panel.Buttons(i)->Visible());
  ASSERT_TRUE(panel.SetFocusedIndex(1));
  EXPECT_EQ(panel.FocusedButton(), designed[1]) << "the active list follows the tab order";
  EXPECT_EQ(panel.GetFocusedData(), tea);
}

TEST(ButtonPanelLevels, ALevelRedrawnInsideABatchIsReadOnceAtItsEnd) {
  struct TCounting : TTree {
    int Reads = 0;
    TList* Get(TObject* parent) {
      ++Reads;
      return GetChilds(parent);
    }
  } tree;
  tree.Add("One");
  TButtonPanel panel;
  panel.SetBounds(0, 0, 200, 100);
  panel.BuildGrid();
  panel.OnGetChilds = MethodOf<&TCounting::Get>(&tree);
  panel.BeginButtonsUpdate();
  panel.RedrawLevel();
  panel.RedrawLevel();
  panel.SetColCount(3);
  EXPECT_EQ(tree.Reads, 0);
  panel.EndButtonsUpdate();
  EXPECT_EQ(tree.Reads, 1);
  EXPECT_EQ(panel.Buttons(0)->Text(), "One");
}

TEST(ButtonPanelLifetime, TheRefreshTimerRedrawsAVisibleLevel) {
  struct TTimers : test::TFakeScreenHost {
    std::vector<int> Started;
    void StartTimer(TVisualComponent*, int, int ms) override { Started.push_back(ms); }
  } host;
  TPanelFixture f(1, 2, 2);
  f.Panel.SetHost(&host);
  f.Panel.SetSecondsToRefresh(3);
  EXPECT_EQ(host.Started, std::vector<int>{3000});
  static_cast<TCShowItem*>(f.Tree.Root.Items(0))->Text = "changed";
  f.Panel.SetVisible(false);
  f.Panel.Timer(1);
  EXPECT_EQ(f.Panel.Buttons(0)->Text(), "0") << "a hidden panel waits";
  f.Panel.SetVisible(true);
  f.Panel.Timer(1);
  EXPECT_EQ(f.Panel.Buttons(0)->Text(), "changed");
  f.Panel.SetHost(nullptr);
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

TEST(ButtonPanelFocus, AltArrowsMoveAnUnfocusedPanelOnlyWhileItShowsItsSelection) {
  const struct {
    const char* Name;
    bool Focused, HideSelection;
    int Expected;
  } cases[] = {{"unfocused, selection shown", false, false, 1},
               {"unfocused, selection hidden", false, true, 0},
               {"focused", true, false, 0}};
  for (const auto& c : cases) {
    test::TFakeScreenHost host;
    TPanelFixture f(1, 4, 4);
    f.Panel.SetHost(&host);
    if (c.Focused) host.Active = &f.Panel;
    f.Panel.SetHideSelection(c.HideSelection);
    f.Key(39, 1 | kKeyDataAlt);
    EXPECT_EQ(f.Panel.FocusedIndex(), c.Expected) << c.Name;
    f.Panel.SetHost(nullptr);
  }
}

TEST(ButtonPanelGrid, PanelColourSetsTheButtonBorderColourForLaterButtonsOnly) {
  TPanelFixture f(1, 2, 2);
  const std::int32_t before = f.Panel.Buttons(1)->BorderColor().Value();
  f.Panel.SetColor(0x00FF00);
  EXPECT_EQ(f.Panel.ButtonBorderColor().Value(), 0x00FF00);
  EXPECT_EQ(f.Panel.Buttons(1)->BorderColor().Value(), before);
  f.Panel.SetButtonBorderColor(screen::TColor(0x0000FF));
  EXPECT_EQ(f.Panel.Buttons(1)->BorderColor().Value(), 0x0000FF);
  EXPECT_EQ(f.Panel.SelectedButtonBorderColor().Value(), 0x0000FF);
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

TEST(ButtonPanelPaging, MarkersArePaintedAsTrianglesWithTheBadgeHidden) {
  TPanelFixture f(2, 2, 10);
  f.Panel.SetShowSpecLabels({slPgDn});
  f.Panel.RedrawLevel();
  f.Panel.BLabel()->Font()->SetColor(screen::TColor(0x0000FE));
  f.Panel.RedrawLevel();
  TRecordingCanvas canvas;
  PaintScreenTree(&f.Panel, canvas, {TScreenRect::Bounds(0, 0, f.Panel.Width(), f.Panel.Height())});
  const std::int32_t s = f.Panel.BLabel()->BandHeight() / 3;
  std::vector<std::int32_t> widths;
  for (const TCanvasCall& call : canvas.Calls)
    if (call.What == TCanvasCall::Fill && call.Color == 0x0000FEu && call.Rect.Height() == 1)
      widths.push_back(call.Rect.Width());
  ASSERT_EQ(widths.size(), static_cast<size_t>(s + 1)) << "one row per step, on cell 3 only";
  EXPECT_EQ(widths.front(), 2 * s + 1);
  EXPECT_EQ(widths.back(), 1) << "a triangle pointing down";
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

TEST(ButtonPanelFocus, FocusArrivingOnADisabledButtonMovesRight) {
  test::TFakeScreenHost host;
  TPanelFixture f(1, 4, 4);
  f.Panel.SetHost(&host);
  ASSERT_TRUE(f.Panel.SetFocusedIndex(1));
  f.Panel.Buttons(1)->SetEnabled(false);
  host.SetActiveControl(&f.Panel);
  EXPECT_EQ(f.Panel.FocusedIndex(), 2);
  EXPECT_EQ(f.Panel.Buttons(2)->BorderColor().Value(), f.Panel.SelectedButtonBorderColor().Value());
  host.SetActiveControl(nullptr);
  f.Panel.SetHost(nullptr);
}

}  // namespace
}  // namespace vq
