#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cashscreen/screenio.h"
#include "cashscreen/tabcontrols.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {
namespace {

// A page control on a screen with one page per caption.
struct TPagesFixture {
  TGPanel Screen;
  TGPageControl* Pages;
  explicit TPagesFixture(std::initializer_list<const char*> captions) {
    Screen.SetName("Screen");
    Screen.SetBounds(0, 0, 400, 300);
    Pages = new TGPageControl(&Screen);
    Pages->SetParent(&Screen);
    Pages->SetName("Pages");
    Pages->SetBounds(0, 0, 400, 300);
    for (const char* c : captions) static_cast<TGMenuItem*>(Pages->Items()->Add())->SetText(c);
    Pages->BuildTabRow();
  }
  std::string Active() const { return Pages->ActivePage() ? Pages->ActivePage()->Caption() : "none"; }
  void Operation(int op) {
    TScreenMessage m{.Msg = BCM_OPERATION, .WParam = op};
    Pages->Perform(m);
    EXPECT_EQ(m.Result, 1);
  }
};

// The start-up puts the tab pieces on scheme colours as it does the panels:
// a new sheet's border on entry 100, a highlighted sheet's tab text on 106.
TEST(TabControls, SheetBordersAndHighlightedTabsFollowTheSchemeAfterStartUp) {
  const TPanelDefaults saved = PanelDefaults();
  ScopeExit restore([saved] { PanelDefaults() = saved; });
  SetupSchemeDefaults();
  TPagesFixture f({"One", "Two"});
  EXPECT_EQ(f.Pages->Pages(0)->BorderColor().Value(), SchemeColorValue(100));
  EXPECT_EQ(f.Pages->Pages(1)->BorderColor().Value(), SchemeColorValue(100));
  f.Pages->Pages(1)->SetHighlighted(true);
  EXPECT_EQ(f.Pages->TabRow()->Buttons(1)->FontColor().Value(), SchemeColorValue(106));
}

TEST(TabControls, TheTabRowTakesThreeRowsWhenMultiLine) {
  TGTabControl tabs;
  tabs.SetBounds(0, 0, 300, 200);
  for (int i = 0; i < 5; ++i) static_cast<TGMenuItem*>(tabs.Items()->Add())->SetText("Tab " + std::to_string(i));
  tabs.SetMultiLine(true);
  ASSERT_NE(tabs.TabRow(), nullptr);
  EXPECT_EQ(tabs.TabRow()->EffectiveRowCount(), 3);
  EXPECT_EQ(tabs.TabRow()->EffectiveColCount(), 2);
  EXPECT_TRUE(tabs.TabRow()->Visible());
  EXPECT_EQ(tabs.PageCount(), 5);
  EXPECT_EQ(tabs.Pages(0), tabs.Pages(4)) << "a tab control shares one sheet";

  try {
    tabs.SetStyle(tsButtons);
    tabs.SetTabPosition(tpBottom);
    FAIL() << "a bottom position with button tabs";
  } catch (const EInvalidOperation& e) {
    EXPECT_STREQ(e.what(), "Tab position incompatible with current tab style");
  }
  EXPECT_EQ(tabs.TabPosition(), tpTop);

  TGTabSheet* shared = tabs.Pages(0);
  EXPECT_EQ(shared->Name(), "TabSheet1");
  while (tabs.Items()->Count() > 1) tabs.Items()->Delete(0);
  EXPECT_EQ(tabs.PageCount(), 1);
  tabs.Items()->Delete(0);
  EXPECT_EQ(tabs.PageCount(), 0);
  EXPECT_EQ(tabs.ControlCount(), 1) << "the last entry frees the sheet; the tab row stays";
}

TEST(TabControls, OperationsStepThroughVisiblePagesAndWrap) {
  TPagesFixture f({"One", "Two", "Three"});
  ASSERT_EQ(f.Pages->PageCount(), 3);
  EXPECT_EQ(f.Pages->Pages(2)->Name(), "TabSheet3");
  f.Pages->SetActivePageIndex(2);
  EXPECT_EQ(f.Active(), "Three");
  f.Operation(kOpNextPage);
  EXPECT_EQ(f.Active(), "One") << "143 on the last page wraps";
  f.Operation(kOpPreviousPage);
  EXPECT_EQ(f.Active(), "Three");
  f.Pages->Pages(0)->SetTabVisible(false);
  f.Operation(kOpNextPage);
  EXPECT_EQ(f.Active(), "Two") << "a hidden tab is stepped over";

  f.Pages->Pages(1)->SetTabVisible(false);
  EXPECT_EQ(f.Active(), "Three") << "hiding the active tab moves to the next visible page";

  f.Pages->Pages(2)->Operation = 700;
  f.Pages->SetActivePageIndex(0);
  f.Operation(700);
  EXPECT_EQ(f.Active(), "Three");
}

TEST(TabControls, RemovingTheActivePageActivatesTheNextVisibleOne) {
  TPagesFixture f({"One", "Two", "Three"});
  f.Pages->SetActivePageIndex(1);
  f.Pages->Pages(2)->SetTabVisible(false);
  delete f.Pages->Pages(1);
  EXPECT_EQ(f.Pages->PageCount(), 2);
  EXPECT_EQ(f.Pages->Items()->Count(), 2);
  EXPECT_EQ(f.Active(), "One") << "the page after it hides its tab, so the search wraps";
  delete f.Pages->Pages(0);
  EXPECT_EQ(f.Active(), "none");
}

TEST(TabControls, PageIndexBeyondTheLastPageIsRefusedWithItsText) {
  TPagesFixture f({"One", "Two"});
  try {
    f.Pages->Pages(0)->SetPageIndex(5);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "5 is an invalid PageIndex value.  PageIndex must be between 0 and 1");
  }
  f.Pages->Pages(0)->SetPageIndex(1);
  EXPECT_EQ(f.Pages->Pages(1)->Caption(), "One");
  EXPECT_EQ(f.Pages->Items()->Items(1)->Text(), "One");
}

TEST(TabControls, APageControlWithItsSheetsComesBackFromAStoredScreen) {
  TPagesFixture f({"One", "Two", "Three"});
  f.Pages->SetActivePageIndex(1);
  auto* label = new TGLabel(&f.Screen);
  label->SetParent(f.Pages->Pages(1));
  label->SetName("OnPageTwo");
  const std::string text = SaveScreenText(&f.Screen);
  std::unique_ptr<TVisualComponent> back = CreateScreen(text);
  auto* pages = ObjectAs<TGPageControl>(back->Controls(0));
  ASSERT_NE(pages, nullptr) << text;
  ASSERT_EQ(pages->PageCount(), 3);
  EXPECT_EQ(pages->ActivePageIndex(), 1);
  EXPECT_EQ(pages->Pages(1)->ControlCount(), 1);
  EXPECT_EQ(pages->Items()->Items(2)->Text(), "Three");
  EXPECT_EQ(SaveScreenText(back.get()), text);
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

TEST(TabControls, TheSelectedTabJoinsItsPageAndHighlightedSheetsColourTheirTabs) {
  TPagesFixture f({"One", "Two", "Three"});
  f.Pages->SetActivePageIndex(1);
  TTabMenuPanel* row = f.Pages->TabRow();
  ASSERT_NE(row, nullptr);
  f.Pages->Pages(2)->SetHighlighted(true);
  EXPECT_EQ(row->Buttons(2)->FontColor().Value(), PanelDefaults().TabHighlightColor);
  EXPECT_NE(row->Buttons(0)->FontColor().Value(), PanelDefaults().TabHighlightColor);

  TGCustomButton* tab = row->FocusedButton();
  ASSERT_EQ(tab, row->Buttons(1));
  TRecordingCanvas canvas;
  PaintScreenTree(row, canvas, {TScreenRect::Bounds(0, 0, row->Width(), row->Height())});
  const std::int32_t strip = row->Height() - row->BorderWidth();
  std::vector<TCanvasCall> bottom;
  for (const TCanvasCall& call : canvas.Calls)
    if (call.What == TCanvasCall::Fill && call.Rect.Top == strip && call.Rect.Height() == row->BorderWidth())
      bottom.push_back(call);
  ASSERT_GE(bottom.size(), 3u);
  const TCanvasCall& under = bottom[bottom.size() - 2];
  EXPECT_EQ(under.Rect.Left, tab->Left());
  EXPECT_EQ(under.Rect.Width(), tab->Width());
  EXPECT_EQ(under.Color, ResolveColor(row->ColorValue())) << "the page's colour under the selected tab";
  EXPECT_EQ(bottom.back().Color, 0xFFFFFFu);
}

}  // namespace
}  // namespace vq
