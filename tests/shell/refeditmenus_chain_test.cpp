// The editor window's menus as the program opens it from the reference-book
// menu: the user's own template is named after the logged-in user, the resets
// are there, and the rows' menu moves a modifier in its group's sequence.
#include <QComboBox>
#include <QMenu>
#include <string>
#include <utility>

#include "domain/menu/modifiers.h"
#include "refedit/transfer/moving.h"
#include "refedit/window/refeditmenus.h"
#include "refmenu_chain.h"

namespace vq::test {
namespace {

class RefEditMenusChain : public RefMenuChain {};

TEST_F(RefEditMenusChain, TheProgramsEditorHasItsTemplatesAndMovesFromTheRowsMenu) {
  // The login form keeps the account's name there; this login bypasses it.
  struct TUserName {
    std::string Previous = std::exchange(ShellState().UserName, "Admin");
    ~TUserName() { ShellState().UserName = Previous; }
  } user;
  TRefFormWindow* window = menu_->OpenForm("TfmModifiers");
  ASSERT_NE(window, nullptr);
  TfmRefEdit& form = window->Form();
  TfmRefEditView& view = window->View();
  TRefEditMenus* menus = RefEditMenusOf(view);
  ASSERT_NE(menus, nullptr);
  menus->UpdateStates();

  auto* templates = view.findChild<QComboBox*>("cbEditTemplate");
  // While the window is active its tool bar's controls show in the frame's bar for it.
  if (templates == nullptr && window->GetMergedBar() != nullptr)
    templates = window->GetMergedBar()->findChild<QComboBox*>("cbEditTemplate");
  ASSERT_NE(templates, nullptr);
  ASSERT_GE(templates->count(), 1);
  EXPECT_EQ(templates->itemText(0).toStdString(), "[User: Admin]");
  auto* reset = view.findChild<QMenu*>("bsResetViewSettings");
  ASSERT_NE(reset, nullptr);
  EXPECT_TRUE(reset->menuAction()->isEnabled());

  int tab = -1;
  for (size_t i = 0; i < form.TabSet().List().size(); ++i)
    if (form.TabSet().List()[i].Collection == CollectionByRefNo(kModifiersRefNo) && !form.TabSet().List()[i].Properties)
      tab = static_cast<int>(i);
  ASSERT_GE(tab, 0);
  ASSERT_TRUE(form.SelectGroups({CollectionByRefNo(kModiGroupsRefNo)->Find<TReferentItem>(1)}));
  ASSERT_TRUE(form.SelectTab(tab));
  // The group's first modifier is its default and keeps its place: the second moves.
  ASSERT_GE(form.Rows().Rows().size(), 3u);
  TReferentItem* first = form.Rows().Rows()[1].second;
  TReferentItem* second = form.Rows().Rows()[2].second;
  ASSERT_TRUE(form.SelectRows({1}, true));
  view.Reload();

  QMenu* rows = view.PreparePopup(TvqArea::Items);
  ASSERT_NE(rows, nullptr);
  menus->UpdateStates();
  QAction* down = view.CommandAction("aMoveDown");
  ASSERT_TRUE(rows->actions().contains(down));
  ASSERT_TRUE(down->isVisible() && down->isEnabled());
  down->trigger();
  EXPECT_EQ(PriorityNeighbour(CollectionByRefNo(kModifiersRefNo), second, true, nullptr), first);
  EXPECT_EQ(form.Rows().Rows()[1].second, second);
  frame_->MdiArea()->closeAllSubWindows();
}

}  // namespace
}  // namespace vq::test
