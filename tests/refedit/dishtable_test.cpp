// The dishes as a table over the demo chain: the menu editor's table view
// shows each dish's code and its price in every price type, as the window's
// commands switch it on, and Price Types lists a type's dishes with their
// prices in list and table alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QScrollBar>
#include <QTableView>

#include "core/text/readablename.h"
#include "core/values/fixedfmt.h"
#include "demoeditors.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/prices.h"
#include "domain/model/itemsof.h"
#include "domain/staff/access.h"
#include "inspector/base/objinspector.h"
#include "inspector/grid/objgrid.h"
#include "inspector/prices/pricerows.h"
#include "refedit/tree/classtree.h"
#include "refs/items/referent.h"
#include "rtl/typinfo.h"

namespace vq::test {
namespace {

class DishTable : public DemoEditors {
 protected:
  // The demo's sales price types, each with its grid column's name.
  static std::vector<TPriceType*> SalesTypes() {
    std::vector<TPriceType*> types;
    for (TPriceType* t : RefItemsOf<TPriceType>(kPriceTypesRefNo))
      if (t->GetIdent() != 0 && t->GetRealClass() == TPriceTypeUsual::StaticClass() && IsItemAccessible(t))
        types.push_back(t);
    return types;
  }
  static std::string ColumnName(const TPriceType* type) { return "PRICETYPES^" + std::to_string(type->GetIdent()); }

  // The amount a dish's price cell begins with; empty without a price.
  static std::string Amount(TReferentItem* dish, TPriceType* type) {
    const int64_t price = GetObjectPrice(dish, type, psDish, kNoPrice);
    return price == kNoPrice ? std::string() : FixedToStr(price, 2, true, rr1Cent);
  }

  // Scrolls the table so that the column is its first in sight.
  static void ScrollTo(TfmRefEditView& view, TvqPropertyColumn* column) {
    auto* table = qobject_cast<QTableView*>(view.TableView());
    ASSERT_NE(table, nullptr);
    const std::vector<TvqPropertyColumn*> shown = view.Grid().DataColumns();
    const auto at = std::find(shown.begin(), shown.end(), column);
    ASSERT_NE(at, shown.end());
    const int section = static_cast<int>(at - shown.begin());
    QHeaderView* header = table->horizontalHeader();
    table->horizontalScrollBar()->setValue(table->horizontalScrollMode() == QAbstractItemView::ScrollPerItem
                                               ? header->visualIndex(section)
                                               : header->sectionPosition(section));
    QApplication::processEvents();
  }

  // Switches the view by its command, as the tool bar's "View Mode" does.
  static void Trigger(TfmRefEditView& view, const char* name) {
    QAction* action = view.CommandAction(name);
    ASSERT_NE(action, nullptr) << name;
    view.UpdateCommands();
    ASSERT_TRUE(action->isEnabled()) << name;
    action->trigger();
    QApplication::processEvents();
  }
};

TEST_F(DishTable, TheMenuEditorsTableShowsEachDishsCodeAndPrices) {
  TfmRefEdit& w = Open("TfmCategEdit");
  ASSERT_NE(w.Tree(), nullptr);
  const int dishesTab = TabOf(w, kMenuItemsRefNo);
  ASSERT_GE(dishesTab, 0);
  ASSERT_TRUE(w.SelectTab(dishesTab));
  // The first category with dishes.
  std::function<TReferentItem*(const std::vector<std::unique_ptr<TvqClassTree::TNode>>&)> withDishes =
      [&](const auto& nodes) -> TReferentItem* {
    for (const auto& node : nodes) {
      if (w.SelectGroups({node->Item}) && !w.Rows().Rows().empty()) return node->Item;
      w.Tree()->Expand(node.get());
      if (TReferentItem* found = withDishes(node->Children)) return found;
    }
    return nullptr;
  };
  TReferentItem* category = withDishes(w.Tree()->TopNodes());
  ASSERT_NE(category, nullptr) << "a demo category with dishes";
  ASSERT_TRUE(w.SelectGroups({category}));
  const std::vector<TPriceType*> types = SalesTypes();
  ASSERT_FALSE(types.empty()) << "the demo's price types";

  TfmRefEditView view(w);
  view.resize(1800, 460);
  view.show();
  QApplication::processEvents();
  EXPECT_FALSE(view.TableView()->isVisible()) << "the list first";
  Trigger(view, "aTable");
  EXPECT_EQ(w.Rows().ViewMode(), vmTable);
  EXPECT_TRUE(view.CommandAction("aTable")->isChecked());
  EXPECT_FALSE(view.CommandAction("aList")->isChecked());
  EXPECT_TRUE(view.TableView()->isVisible());
  EXPECT_FALSE(view.List()->isVisible());

  TvqObjectGrid& grid = view.Grid();
  ASSERT_EQ(grid.RowCount(), static_cast<int>(w.Rows().Rows().size()));
  TvqPropertyColumn* code = grid.FindPropertyColumn("Code");
  ASSERT_NE(code, nullptr);
  EXPECT_TRUE(code->Shown());
  int priced = 0;
  for (TPriceType* type : types) {
    SCOPED_TRACE(type->GetItemName());
    TvqPropertyColumn* column = grid.FindPropertyColumn(ColumnName(type));
    ASSERT_NE(column, nullptr) << "a price column per sales price type";
    EXPECT_TRUE(column->Shown());
    EXPECT_NE(column->Caption.find(type->GetItemName()), std::string::npos)
        << "headed by the type's name: " << column->Caption;
    for (int row = 0; row < grid.RowCount(); ++row) {
      auto* dish = ObjectAs<TReferentItem>(grid.RowObject(row));
      ASSERT_NE(dish, nullptr);
      const std::string amount = Amount(dish, type);
      const std::string& text = grid.CellText(row, column);
      EXPECT_EQ(text.substr(0, amount.size()), amount) << dish->GetItemName() << ": " << text;
      if (amount.empty()) {
        EXPECT_EQ(text, "") << dish->GetItemName();
      }
      priced += amount.empty() ? 0 : 1;
    }
  }
  EXPECT_GT(priced, 0) << "the demo's dishes have prices";
  for (int row = 0; row < grid.RowCount(); ++row)
    EXPECT_EQ(grid.CellText(row, code), ObjectAs<TReferentItem>(grid.RowObject(row))->GetCodeStr());
  EXPECT_TRUE(grid.ReadOnly()) << "values are typed in the inspector, which records them";
  for (TvqPropertyColumn* column : grid.VisibleColumns()) {
    EXPECT_EQ(column->Caption.find('^'), std::string::npos) << column->Caption;
    if (ReadableName(column->PropertyName) != column->PropertyName) {
      EXPECT_NE(column->Caption, column->PropertyName) << "a caption, not the property's name";
    }
  }

  // The grid's current row is the window's selection, inspected.
  ASSERT_GT(grid.RowCount(), 1);
  TObject* second = grid.RowObject(1);
  ASSERT_TRUE(grid.FocusCell(1, code));
  ASSERT_EQ(w.Rows().Selected().size(), 1u);
  EXPECT_EQ(static_cast<TObject*>(w.Rows().Selected().front()), second);
  EXPECT_EQ(w.Inspector().InspectedObjects().GetCount(), 1);
  EXPECT_EQ(w.Inspector().InspectedObjects().GetItem(0), second);
  EXPECT_EQ(grid.CurrentObject(), second) << "the redraw keeps the grid's row";

  // A price typed in the inspector shows in the table at once; Undo takes it back.
  TvqPropertyColumn* main = grid.FindPropertyColumn(ColumnName(types.front()));
  const std::string before = grid.CellText(1, main);
  TvqInspectorRow* priceRow = w.Inspector().FindRow(ColumnName(types.front()));
  ASSERT_NE(priceRow, nullptr);
  ASSERT_TRUE(w.Inspector().CommitValue(priceRow, "42.5"));
  EXPECT_EQ(grid.CellText(grid.RowOfObject(second), main), "42.50");
  ASSERT_TRUE(w.Session().Undo());
  view.Reload();
  EXPECT_EQ(grid.CellText(grid.RowOfObject(second), main), before);
  ScrollTo(view, code);
  EXPECT_TRUE(uitest::SaveScreenshot(view, "TfmCategEdit_table"));
  ScrollTo(view, grid.FindPropertyColumn(ColumnName(types.front())));
  EXPECT_TRUE(uitest::SaveScreenshot(view, "TfmCategEdit_table_prices"));

  Trigger(view, "aList");
  EXPECT_EQ(w.Rows().ViewMode(), vmList);
  EXPECT_TRUE(view.List()->isVisible());
  EXPECT_FALSE(view.TableView()->isVisible());
  EXPECT_EQ(grid.GetObjects().GetCount(), 0) << "the hidden grid holds no item";
  EXPECT_EQ(view.List()->count(), static_cast<int>(w.Rows().Rows().size()));
}

// Price Types: a type's dishes with their prices in that type, "name:
// price" in the list and the type's own column in the table.
TEST_F(DishTable, PriceTypesListAndTabulateTheSelectedTypesDishPrices) {
  TfmRefEdit& w = Open("TfmPriceTypes");
  auto* type = RefItemOf<TPriceType>(kPriceTypesRefNo, 1);
  ASSERT_NE(type, nullptr) << "the demo's main prices";
  int prices = -1;
  for (size_t i = 0; i < w.TabSet().List().size(); ++i)
    if (!w.TabSet().List()[i].Properties && w.TabSet().List()[i].Tag == -1) prices = static_cast<int>(i);
  ASSERT_GE(prices, 0);
  ASSERT_TRUE(w.SelectGroups({type}));
  ASSERT_TRUE(w.SelectTab(prices));
  ASSERT_FALSE(w.Rows().Rows().empty());

  TfmRefEditView view(w);
  view.resize(1600, 460);
  view.show();
  QApplication::processEvents();
  ASSERT_EQ(view.List()->count(), static_cast<int>(w.Rows().Rows().size()));
  int priced = 0;
  for (int row = 0; row < view.List()->count(); ++row) {
    TReferentItem* dish = w.Rows().Rows()[size_t(row)].first;
    const std::string amount = Amount(dish, type);
    const std::string shown = view.List()->item(row)->text().toStdString();
    EXPECT_EQ(shown, amount.empty() ? dish->GetItemName() : dish->GetItemName() + ": " + amount);
    priced += amount.empty() ? 0 : 1;
  }
  EXPECT_GT(priced, 0);
  EXPECT_TRUE(uitest::SaveScreenshot(view, "TfmPriceTypes_prices_list"));

  Trigger(view, "aTable");
  TvqObjectGrid& grid = view.Grid();
  ASSERT_EQ(grid.RowCount(), static_cast<int>(w.Rows().Rows().size()));
  TvqPropertyColumn* column = grid.FindPropertyColumn(ColumnName(type));
  TvqPropertyColumn* code = grid.FindPropertyColumn("Code");
  ASSERT_NE(column, nullptr);
  ASSERT_NE(code, nullptr);
  for (int row = 0; row < grid.RowCount(); ++row) {
    auto* dish = ObjectAs<TReferentItem>(grid.RowObject(row));
    const std::string amount = Amount(dish, type);
    EXPECT_EQ(grid.CellText(row, column).substr(0, amount.size()), amount) << dish->GetItemName();
    EXPECT_EQ(grid.CellText(row, code), dish->GetCodeStr());
  }
  ScrollTo(view, code);
  EXPECT_TRUE(uitest::SaveScreenshot(view, "TfmPriceTypes_prices_table"));
  Trigger(view, "aList");
}

}  // namespace
}  // namespace vq::test
