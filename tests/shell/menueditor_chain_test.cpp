// The menu editor as the manager opens it from Menu → Menu over the demo
// chain: a dish made there, its inspector rows, their in-place controls.
#include "refmenu_chain.h"

#include <QToolButton>
#include <QTreeView>

#include "inspector/base/inspectorview.h"

namespace vq::test {
namespace {

class MenuEditorChain : public RefMenuChain {
 protected:
  // The menu editor opened by its menu entry, on its dishes' tab with the
  // category of that name selected.
  TRefFormWindow* OpenMenuEditorOn(const std::string& category) {
    const TRefMenuEntry* entry = EntryOf("TfmCategEdit");
    if (entry == nullptr) return nullptr;
    menu_->Trigger(*entry);
    TRefFormWindow* window = nullptr;
    for (QMdiSubWindow* sub : frame_->MdiArea()->subWindowList())
      if (auto* w = qobject_cast<TRefFormWindow*>(sub->widget()); w && w->FormClassName() == "TfmCategEdit") window = w;
    if (window == nullptr) return nullptr;
    TfmRefEdit& form = window->Form();
    for (size_t i = 0; i < form.Tabs().size(); ++i)
      if (form.Tabs()[i].Collection == CollectionByRefNo(kMenuItemsRefNo)) form.SelectTab(static_cast<int>(i));
    TReferentCollection* categories = CollectionByRefNo(kCategListRefNo);
    for (int32_t i = 0; i < categories->GetCount(); ++i)
      if (auto* item = static_cast<TReferentItem*>(categories->Item(i)); item->GetItemName() == category)
        if (!form.SelectGroups({item})) return nullptr;
    window->View().Reload();
    return window;
  }

  // The window's action that reads caption (without its accelerator).
  static QAction* ActionOf(QWidget& window, const QString& caption) {
    for (QAction* action : window.findChildren<QAction*>())
      if (action->text().remove(QLatin1Char('&')) == caption && action->isVisible()) return action;
    return nullptr;
  }

  // The in-place control the inspector opens on the value cell of row.
  static QWidget* OpenCellEditor(tvqObjectInspector& view, TvqInspectorRow* row) {
    const QModelIndex cell = view.IndexOf(row, 1);
    view.scrollTo(cell);
    // Making the cell current opens its control, as a click does.
    view.setCurrentIndex(cell);
    QApplication::processEvents();
    for (QWidget* child : view.viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (child->isVisible() && child->geometry().intersects(view.visualRect(cell))) return child;
    return nullptr;
  }
};

// "New Dish" makes a draft dish without a fiscal group; its "Tax dish type"
// row offers the groups by name, picking one links the dish to it, and the
// dish can then be activated and saved.
TEST_F(MenuEditorChain, ANewDishTakesItsFiscalGroupFromItsRowAndIsActivated) {
  TRefFormWindow* window = OpenMenuEditorOn("Grill");
  ASSERT_NE(window, nullptr);
  TfmRefEdit& form = window->Form();
  QAction* newDish = ActionOf(*window, "New Dish");
  ASSERT_NE(newDish, nullptr);
  RunLoopUntil([&] { return newDish->isEnabled(); });
  newDish->trigger();
  TVQ7MenuItem* dish = nullptr;
  RunLoopUntil([&] {
    dish = dynamic_cast<TVQ7MenuItem*>(form.Inspector().InspectedObject());
    return dish != nullptr && dish->HasFlag(TReferentItem::rfNew);
  });
  ASSERT_NE(dish, nullptr);
  ASSERT_TRUE(dish->HasFlag(TReferentItem::rfNew));
  EXPECT_EQ(dish->FTaxDishType.Value(), 0);

  auto* view = window->findChild<tvqObjectInspector*>();
  ASSERT_NE(view, nullptr);
  TvqInspectorRow* row = form.Inspector().FindRow("TaxDishType");
  ASSERT_NE(row, nullptr);
  auto* combo = qobject_cast<QComboBox*>(OpenCellEditor(*view, row));
  ASSERT_NE(combo, nullptr);
  QStringList offered;
  for (int i = 0; i < combo->count(); ++i) offered << combo->itemText(i);
  // The "no link" entry, then the demo's two fiscal groups by name.
  EXPECT_EQ(offered.join(QLatin1Char('|')).toStdString(), "|1 Food|2 Beverages");
  const int food = combo->findText(QStringLiteral("1 Food"));
  ASSERT_GE(food, 0);
  combo->setCurrentIndex(food);
  emit combo->activated(food);
  QApplication::processEvents();
  EXPECT_EQ(dish->FTaxDishType.Value(), 1);
  EXPECT_EQ(view->model()->data(view->IndexOf(form.Inspector().FindRow("TaxDishType"), 1)).toString().toStdString(),
            "1 Food");
  // "12" hides the codes; the list keeps the chosen group.
  combo = qobject_cast<QComboBox*>(OpenCellEditor(*view, form.Inspector().FindRow("TaxDishType")));
  ASSERT_NE(combo, nullptr);
  auto* codes = combo->findChild<QToolButton*>("btnCodes");
  ASSERT_NE(codes, nullptr);
  ASSERT_TRUE(codes->isEnabled());
  codes->click();
  offered.clear();
  for (int i = 0; i < combo->count(); ++i) offered << combo->itemText(i);
  EXPECT_EQ(offered.join(QLatin1Char('|')).toStdString(), "|Beverages|Food");
  EXPECT_EQ(combo->currentText().toStdString(), "Food");
  EXPECT_EQ(dish->FTaxDishType.Value(), 1);

  TScriptedContext context;
  ASSERT_TRUE(form.Inspector().CommitValue(form.Inspector().FindRow("Name"), "Saffron risotto"));
  ASSERT_TRUE(form.Inspector().CommitValue(form.Inspector().FindRow("Status"), "Active"));
  EXPECT_TRUE(form.SaveChanges());
  const std::vector<std::string> shown = context.Dialogs.MessageTexts();
  EXPECT_TRUE(shown.empty()) << shown.front();
  EXPECT_FALSE(dish->HasFlag(TReferentItem::rfNew));
  EXPECT_EQ(GetItemStatus(dish), rsActive);
  frame_->MdiArea()->closeAllSubWindows();
}

}  // namespace
}  // namespace vq::test
