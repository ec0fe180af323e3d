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
  // Back one page counts the page buttons of the page it leaves: 3 - 4 + 1 + 1.
  f.Panel.Buttons(0)->PressButton();
  EXPECT_EQ(f.Panel.PageStart(), 1);
  EXPECT_EQ(f.Captions(), (Strings{"PgUp", "1", "2", "PgDn"}));
  f.Panel.Buttons(0)->PressButton();
  EXPECT_EQ(f.Panel.PageStart(), 0);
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
