// The menu editor as the program registers it ("TfmCategEdit"), over the
// demo chain and through its own view: a dish copied and pasted under
// another category keeps its names, "New (as copy)" starts without them,
// the inspector's rows change nothing until a value is typed, and a dish
// is found from anywhere: its category selected, its row scrolled into view.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "demoeditors.h"
#include "domain/menu/menuitems.h"
#include "inspector/base/inspectorview.h"
#include "inspector/base/objinspector.h"
#include "inspector/domainrows/designeditors.h"
#include "kernel/programcontext.h"
#include "refedit/commands/actioncommands.h"
#include "refedit/commands/addcommands.h"
#include "refedit/transfer/clipboard.h"
#include "refedit/tree/classtree.h"
#include "refedit/window/refeditreg.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/streams/netreader.h"
#include "refs/sync/refremote.h"
#include "rtl/scopeguard.h"
#include "rtl/typinfo.h"

namespace vq::test {
namespace {

class MenuForm : public DemoEditors {
 protected:
  void SetUp() override {
    DemoEditors::SetUp();
    RegisterRefForms();
  }
  void TearDown() override {
    ClearEditorForms();
    OpenItemBarCodesHook.Reset();
    GetCopyPasteProcessor().ClearIfOwn();
    DemoEditors::TearDown();
  }

  // The menu editor shown in its view, the dishes' tab current.
  TfmRefEditView& OpenMenu() {
    TfmRefEdit& w = Open("TfmCategEdit");
    view_ = std::make_unique<TfmRefEditView>(w);
    view_->resize(900, 500);
    view_->show();
    QApplication::processEvents();
    return *view_;
  }

  // The categories whose tab lists dishes, in tree order.
  std::vector<TReferentItem*> DishCategories(TfmRefEdit& w) {
    std::vector<TReferentItem*> found;
    std::function<void(const std::vector<std::unique_ptr<TvqClassTree::TNode>>&)> walk = [&](const auto& nodes) {
      for (const auto& n : nodes) {
        w.Tree()->Expand(n.get());
        if (n->Item != nullptr && n->Item->GetIdent() != 0 && w.SelectGroups({n->Item})) {
          const TvqTab* tab = w.TabSet().Current();
          if (tab != nullptr && TvqTab::GetCollection(tab) != nullptr &&
              TvqTab::GetCollection(tab)->GetRefID() == kMenuItemsRefNo && !w.Rows().Rows().empty())
            found.push_back(n->Item);
        }
        walk(n->Children);
      }
    };
    walk(w.Tree()->TopNodes());
    return found;
  }

  // Selects the category and its first dish through the list, which takes the focus.
  TReferentItem* SelectFirstDish(TfmRefEditView& view, TReferentItem* category) {
    TfmRefEdit& w = view.Controller();
    EXPECT_TRUE(w.SelectGroups({category}));
    view.Reload();
    view.List()->setFocus();
    view.List()->item(0)->setSelected(true);
    QApplication::processEvents();
    return w.Rows().Selected().empty() ? nullptr : w.Rows().Selected().front();
  }

  // The item's Name as the server holds it.
  std::string ServerName(TReferentItem* item) {
    TReferentCollection* c = item->GetCollection();
    TRefRemote remote(TDemoLogin::kServer, c->GetNameText(), chain_.Manager().StationName());
    std::string data;
    if (!remote.ReadRecord(item->GetIdent(), false, true, data)) return "(unreadable)";
    std::unique_ptr<TObject> copy(c->GetItemClass()->Create());
    if (!NetStringToObject(*copy, data)) return "(unreadable)";
    return GetStrProp(copy.get(), copy->ClassType()->FindProperty("Name"));
  }

  static QAction* Enabled(TfmRefEditView& view, const QString& name) {
    view.UpdateCommands();
    QAction* action = view.CommandAction(name);
    return action != nullptr && action->isVisible() && action->isEnabled() ? action : nullptr;
  }

  std::unique_ptr<TfmRefEditView> view_;
};

// Menu, a category, a dish, Copy; another category, Paste: the copy is the
// dish again, names and all, and is saved so; "New (as copy)" of the same
// dish starts without them.
TEST_F(MenuForm, APastedDishKeepsItsNamesAndNewAsCopyStartsWithout) {
  TfmRefEditView& view = OpenMenu();
  TfmRefEdit& w = view.Controller();
  const std::vector<TReferentItem*> categories = DishCategories(w);
  ASSERT_GE(categories.size(), 2u);
  TReferentItem* source = SelectFirstDish(view, categories[0]);
  ASSERT_NE(source, nullptr);
  const std::string name = source->GetItemName();
  ASSERT_FALSE(name.empty());
  QAction* copy = Enabled(view, "aCopy");
  ASSERT_NE(copy, nullptr);
  copy->trigger();

  ASSERT_TRUE(w.SelectGroups({categories[1]}));
  view.Reload();
  view.List()->setFocus();
  QApplication::processEvents();
  QAction* paste = Enabled(view, "aPaste");
  ASSERT_NE(paste, nullptr);
  paste->trigger();
  ASSERT_EQ(w.Rows().Selected().size(), 1u);
  TReferentItem* pasted = w.Rows().Selected().front();
  ASSERT_NE(pasted, source);
  EXPECT_TRUE(pasted->HasFlag(TReferentItem::rfNew));
  EXPECT_EQ(pasted->GetItemName(), name);
  ASSERT_TRUE(w.Session().Save());
  EXPECT_EQ(ServerName(pasted), name);

  // The same dish as the template of "New (as copy)".
  ASSERT_EQ(SelectFirstDish(view, categories[0]), source);
  QAction* asCopy = nullptr;
  view.UpdateCommands();
  for (const auto& add : view.Commands().AddActions())
    if (QAction* a = view.CommandAction(QString::fromStdString(add->Name));
        a != nullptr && a->isVisible() && a->isEnabled() && a->text().startsWith("New (as copy)"))
      asCopy = a;
  ASSERT_NE(asCopy, nullptr);
  asCopy->trigger();
  ASSERT_EQ(w.Rows().Selected().size(), 1u);
  EXPECT_NE(w.Rows().Selected().front(), source);
  EXPECT_EQ(w.Rows().Selected().front()->GetItemName(), "");
  ASSERT_TRUE(w.Session().Undo());
}

// A dish's inspector: making its rows current, a dialog row among them,
// neither marks the dish changed nor starts its edit; only a value typed
// into a row's editor does.
TEST_F(MenuForm, InspectorRowsChangeNothingUntilAValueIsTyped) {
  TfmRefEditView& view = OpenMenu();
  TfmRefEdit& w = view.Controller();
  const std::vector<TReferentItem*> categories = DishCategories(w);
  ASSERT_FALSE(categories.empty());
  TReferentItem* dish = SelectFirstDish(view, categories[0]);
  ASSERT_NE(dish, nullptr);
  tvqObjectInspector* inspector = view.InspectorView();
  inspector->setFocus();
  for (const char* name : {"BarCodes", "Name", "ItemKind"}) {
    SCOPED_TRACE(name);
    TvqInspectorRow* row = w.Inspector().FindRow(name);
    ASSERT_NE(row, nullptr);
    inspector->setCurrentIndex(inspector->IndexOf(row, 1));
    QApplication::processEvents();
    EXPECT_FALSE(w.Session().SaveUndoEnabled());
    EXPECT_FALSE(dish->IsEditing());
  }

  TvqInspectorRow* name = w.Inspector().FindRow("Name");
  inspector->setCurrentIndex(inspector->IndexOf(name, 1));
  QApplication::processEvents();
  auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(edit, nullptr) << "the Name row's editor";
  edit->selectAll();
  QTest::keyClicks(edit, "Renamed dish");
  QTest::keyClick(edit, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(w.Session().SaveUndoEnabled());
  EXPECT_EQ(dish->GetItemName(), "Renamed dish");
  ASSERT_TRUE(w.Session().Undo());
  EXPECT_FALSE(w.Session().SaveUndoEnabled());
}

// "Find in Main Hierarchy" of a dish opens the menu editor on another
// category: the dish's own is selected, the dish's row too, and the short
// list scrolls to it (the last row of the category, below the fold).
TEST_F(MenuForm, AFoundDishSelectsItsCategoryAndScrollsToItsRow) {
  TfmRefEditView& view = OpenMenu();
  TfmRefEdit& w = view.Controller();
  const std::vector<TReferentItem*> categories = DishCategories(w);
  ASSERT_GE(categories.size(), 2u);
  ASSERT_TRUE(w.SelectGroups({categories[1]}));
  ASSERT_GE(w.Rows().Rows().size(), 6u) << "enough rows to scroll";
  TReferentItem* dish = w.Rows().Rows().back().second;
  ASSERT_TRUE(w.SelectGroups({categories[0]}));
  ASSERT_LT(w.Rows().RowOf(dish), 0) << "the dish is not listed under the first category";
  view.resize(900, 160);
  view.Reload();
  QApplication::processEvents();
  ASSERT_EQ(view.List()->verticalScrollBar()->value(), 0);

  RegisterEditorForm(dish->ClassType(), FindRefFormClass("TfmCategEdit"), 2);
  OpenRefEditFormHook.Set([&](TRefEditFormClass, TUserDialogs&) { return &w; });
  ScopeExit reset([] { OpenRefEditFormHook.Reset(); });
  ASSERT_TRUE(FindInMainHierarchy(ProgramDialogs(), dish));
  QApplication::processEvents();
  EXPECT_EQ(w.SelectedGroups(), std::vector<TReferentItem*>{categories[1]});
  EXPECT_EQ(w.Rows().Selected(), std::vector<TReferentItem*>{dish});
  TRefEditRowList& list = *view.List();
  const QRect shown = list.visualRect(list.model()->index(w.Rows().RowOf(dish), 0));
  EXPECT_TRUE(list.viewport()->rect().contains(shown)) << "the row is in sight";
  EXPECT_GT(list.verticalScrollBar()->value(), 0);
  EXPECT_TRUE(list.item(w.Rows().RowOf(dish))->isSelected());
}

}  // namespace
}  // namespace vq::test
