// The menu editor's "&Buttons" view over the demo chain: a category's dishes
// on the cash-screen button panel the manager installs at start-up, paged
// with the page buttons when they outnumber the cells.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <functional>
#include <string>
#include <vector>

#include "cashscreen/buttonpanelwidget.h"
#include "demoeditors.h"
#include "domain/halls/visualitems.h"
#include "domain/menu/menuitems.h"
#include "refedit/tree/classtree.h"
#include "refedit/views/buttonsview.h"
#include "refs/items/referent.h"
#include "shell/hooks/cashbuttonpanel.h"

namespace vq::test {
namespace {

class MenuButtons : public DemoEditors {
 protected:
  void SetUp() override {
    DemoEditors::SetUp();
    InstallCashScreenButtonPanels();
  }
  void TearDown() override {
    MakeButtonPanelHook.Reset();
    DemoEditors::TearDown();
  }
};

TEST_F(MenuButtons, ACategorysDishesPageOnTheCashScreenPanel) {
  TfmRefEdit& w = Open("TfmCategEdit");
  ASSERT_NE(w.Tree(), nullptr);
  const int dishesTab = TabOf(w, kMenuItemsRefNo);
  ASSERT_GE(dishesTab, 0);
  ASSERT_TRUE(w.SelectTab(dishesTab));
  // The category with the most dishes.
  TReferentItem* category = nullptr;
  size_t most = 0;
  std::function<void(const std::vector<std::unique_ptr<TvqClassTree::TNode>>&)> walk = [&](const auto& nodes) {
    for (const auto& node : nodes) {
      if (w.SelectGroups({node->Item}) && w.Rows().Rows().size() > most) {
        most = w.Rows().Rows().size();
        category = node->Item;
      }
      w.Tree()->Expand(node.get());
      walk(node->Children);
    }
  };
  walk(w.Tree()->TopNodes());
  ASSERT_NE(category, nullptr) << "a demo category with dishes";
  ASSERT_TRUE(w.SelectGroups({category}));
  ASSERT_GE(w.Rows().Rows().size(), 3u);

  TfmRefEditView view(w);
  view.resize(620, 330);
  view.show();
  QApplication::processEvents();
  QAction* buttons = view.CommandAction("aButtons");
  ASSERT_NE(buttons, nullptr) << "\"&Buttons\" under View Mode";
  view.UpdateCommands();
  ASSERT_TRUE(buttons->isEnabled()) << "every dish has a button face";
  buttons->trigger();
  QApplication::processEvents();
  EXPECT_EQ(w.Rows().ViewMode(), vmButtons);
  EXPECT_TRUE(buttons->isChecked());
  auto* panel = dynamic_cast<TButtonPanelWidget*>(view.ButtonsView()->Widget());
  ASSERT_NE(panel, nullptr) << "the cash-screen panel, not the plain push buttons";
  EXPECT_TRUE(panel->isVisible());
  EXPECT_FALSE(view.List()->isVisible());
  // A small grid, so that the dishes outnumber the cells.
  panel->SetGridLimit(2, 2);
  panel->Rebuild();

  auto visualText = [](TReferentItem* item) {
    auto* visual = ObjectAs<TCustomVisualNamedClassifierItem>(item);
    return visual ? visual->GetVisualText() : std::string();
  };
  const int cells = panel->Columns() * panel->Rows();
  ASSERT_GT(static_cast<int>(w.Rows().Rows().size()), cells) << "enough dishes to page";
  EXPECT_EQ(panel->LevelCount(), static_cast<int>(w.Rows().Rows().size()));
  std::vector<std::string> captions = panel->Captions();
  ASSERT_EQ(static_cast<int>(captions.size()), cells);
  EXPECT_EQ(captions.front(), visualText(w.Rows().Rows()[0].first));
  EXPECT_EQ(captions.back(), "PgDn");
  EXPECT_TRUE(uitest::SaveScreenshot(view, "TfmCategEdit_buttons"));

  panel->PressCell(cells - 1);
  QApplication::processEvents();
  EXPECT_EQ(panel->PageStart(), cells - 1);
  captions = panel->Captions();
  EXPECT_EQ(captions.front(), "PgUp");
  EXPECT_EQ(captions[1], visualText(w.Rows().Rows()[static_cast<size_t>(cells - 1)].first));
  EXPECT_TRUE(uitest::SaveScreenshot(view, "TfmCategEdit_buttons_page2"));

  // A chosen button selects its dish in the window.
  panel->PressCell(1);
  ASSERT_EQ(w.Rows().Selected().size(), 1u);
  EXPECT_EQ(w.Rows().Selected().front(), w.Rows().Rows()[static_cast<size_t>(cells - 1)].first);
  panel->PressCell(0);
  EXPECT_EQ(panel->PageStart(), 0);
}

}  // namespace
}  // namespace vq::test
