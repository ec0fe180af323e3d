#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cashscreen/menupanel.h"
#include "cashscreen/screenio.h"
#include "fakehost.h"

namespace vq {
namespace {

using Strings = std::vector<std::string>;

// A 1 x 4 menu panel over items with these texts.
struct TMenuFixture {
  tMenuPanel Panel;
  explicit TMenuFixture(const Strings& texts) {
    Panel.SetBounds(0, 0, 400, 50);
    Panel.SetShowServiceButtons({sbUpLevel});
    for (const std::string& t : texts) static_cast<TGMenuItem*>(Panel.Items()->Add())->SetText(t);
    Panel.SetRowCount(1);
    Panel.SetColCount(4);
    Panel.RedrawLevel();
  }
  TGMenuItem* Item(int i) const { return Panel.Items()->Items(i); }
  Strings Texts(TObject* parent) {
    Strings out;
    TList* list = Panel.GetChilds(parent, true);
    for (int i = 0; i < list->Count(); ++i) out.push_back(static_cast<TGMenuItem*>(list->Items(i))->Text());
    return out;
  }
  Strings Shown() const {
    Strings out;
    for (int i = 0; i < Panel.ButtonCount(); ++i)
      if (Panel.Buttons(i)->Visible()) out.push_back(Panel.Buttons(i)->Text());
    return out;
  }
};

TEST(MenuPanel, LeadingSpacesMakeTheHierarchyAndABackslashEndsAChildRun) {
  TMenuFixture f({"A", " A1", " A2", "B", "  B1", "C", " C1", "\\end", " X"});
  EXPECT_EQ(f.Texts(nullptr), (Strings{"A", "B", "C"}));
  EXPECT_EQ(f.Texts(f.Item(0)), (Strings{" A1", " A2"}));
  EXPECT_FALSE(f.Panel.HasChilds(f.Item(3))) << "B1 is two levels deeper";
  EXPECT_TRUE(f.Texts(f.Item(3)).empty());
  EXPECT_EQ(f.Texts(f.Item(5)), (Strings{" C1"})) << "the backslash item ends C's children";
  EXPECT_EQ(f.Item(7)->ItemLevel(), -1);
  EXPECT_EQ(f.Shown(), (Strings{"A", "B", "C"}));
  EXPECT_TRUE(f.Panel.Buttons(0)->Markers().Contains(slSubItems));

  f.Panel.Buttons(0)->PressButton();
  EXPECT_EQ(f.Shown(), (Strings{"Back", " A1", " A2"}));
  EXPECT_EQ(f.Item(1)->DisplayName(), std::string(10, ' ') + " A1") << "two groups of five, then the text";
  EXPECT_EQ(f.Item(7)->DisplayName(), "\\end");
}

TEST(MenuPanel, AfterGetChildsIsAskedBelowTheRootOnly) {
  TMenuFixture f({"A", " A1"});
  struct Spy : TObject {
    int Calls = 0;
    void After(TCustomButtonPanel*, TList*&, TObject*) { ++Calls; }
  } spy;
  f.Panel.AfterGetChilds = MethodOf<&Spy::After>(&spy);
  f.Texts(nullptr);
  EXPECT_EQ(spy.Calls, 0);
  f.Texts(f.Item(0));
  EXPECT_EQ(spy.Calls, 1);
}

TEST(MenuPanel, AnItemWithAnOperationPostsItToThePanel) {
  test::TFakeScreenHost host;
  TMenuFixture f({"Pay", "Print"});
  f.Panel.SetHost(&host);
  f.Item(0)->Operation = 143;
  f.Item(0)->Parameter = 7;
  f.Panel.RedrawLevel();
  host.Posted.clear();
  f.Panel.Buttons(0)->PressButton();
  ASSERT_EQ(host.Posted.size(), 1u);
  EXPECT_EQ(host.Posted[0].first, &f.Panel);
  EXPECT_EQ(host.Posted[0].second.Msg, BCM_OPERATION);
  EXPECT_EQ(host.Posted[0].second.WParam, 143);
  EXPECT_EQ(host.Posted[0].second.LParam, 7);

  struct Ops : TObject {
    std::vector<int> Seen;
    void Op(TBasePanel*, std::int32_t op, std::int32_t, std::int32_t& res) {
      Seen.push_back(op);
      res = 1;
    }
  } ops;
  f.Panel.OnOperation = MethodOf<&Ops::Op>(&ops);
  f.Panel.Perform(host.Posted[0].second);
  EXPECT_EQ(ops.Seen, std::vector<int>{143});
  f.Panel.SetHost(nullptr);
}

TEST(MenuPanel, ItemChangesReachTheirButtonAndAssignSkipsTheOperation) {
  TMenuFixture f({"Soup", "Tea"});
  std::vector<int> kinds;
  f.Panel.Items()->OnChange = [&](int kind, TGMenuItem*) { kinds.push_back(kind); };
  f.Item(1)->SetText("Coffee");
  EXPECT_EQ(f.Panel.Buttons(1)->Text(), "Coffee");
  f.Item(1)->SetEnabled(false);
  EXPECT_FALSE(f.Panel.Buttons(1)->Enabled());
  f.Panel.IncludeState(csDesigning);
  f.Item(0)->SetEnabled(false);
  EXPECT_TRUE(f.Panel.Buttons(0)->Enabled()) << "at design time buttons stay enabled";
  f.Panel.ExcludeState(csDesigning);
  EXPECT_EQ(kinds, std::vector<int>{1}) << "only the text notifies";

  f.Item(0)->Operation = 5;
  f.Item(0)->Parameter = 6;
  f.Item(0)->SetColor(screen::TColor(0x123456));
  f.Item(0)->SetItemTag(9);
  auto* copy = static_cast<TGMenuItem*>(f.Panel.Items()->Add());
  copy->Assign(f.Item(0));
  EXPECT_EQ(copy->Text(), "Soup");
  EXPECT_EQ(copy->Color().Value(), 0x123456);
  EXPECT_FALSE(copy->Enabled());
  EXPECT_EQ(copy->ItemTag(), 9);
  EXPECT_EQ(copy->Operation, 0);
  EXPECT_EQ(copy->Parameter, 0);
  EXPECT_EQ(kinds.back(), 1);
  delete copy;
  EXPECT_EQ(kinds.back(), 2);
}

TEST(MenuPanel, ItemsTravelWithThePanelInAStoredScreen) {
  TGPanel screen;
  screen.SetName("Screen");
  auto* menu = new tMenuPanel(&screen);
  menu->SetParent(&screen);
  menu->SetName("Menu");
  auto* item = static_cast<TGMenuItem*>(menu->Items()->Add());
  item->SetText("Pay");
  item->Operation = 143;
  static_cast<TGMenuItem*>(menu->Items()->Add())->SetText(" Cash");
  const std::string text = SaveScreenText(&screen);
  std::unique_ptr<TVisualComponent> back = CreateScreen(text);
  auto* loaded = ObjectAs<tMenuPanel>(back->Controls(0));
  ASSERT_NE(loaded, nullptr) << text;
  ASSERT_EQ(loaded->Items()->Count(), 2);
  EXPECT_EQ(loaded->Items()->Items(0)->Operation, 143);
  EXPECT_EQ(loaded->Items()->Items(1)->Text(), " Cash");
  EXPECT_EQ(SaveScreenText(back.get()), text);
}

}  // namespace
}  // namespace vq
