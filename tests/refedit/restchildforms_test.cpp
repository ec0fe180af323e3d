// The restaurant-bound editors over the demo chain: vq7refserv --init-demo
// makes a data folder, vq7refserv serves it on loopback and this process
// logs in and loads as the manager does. Each editor shows only its own
// child collection under a restaurant; the table editors add Rated Devices
// behind parameter 159.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>

#include "children.h"
#include "core/system/rpc.h"
#include "core/values/fixedfmt.h"
#include "demoeditors.h"
#include "domain/halls/halls.h"
#include "domain/halls/restaurants.h"
#include "domain/halls/restchildrules.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "domain/menu/prices.h"
#include "domain/menu/pricetyperules.h"
#include "domain/model/itemsof.h"
#include "domain/settings/parameters.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "inspector/domainrows/accounteditors.h"
#include "inspector/grid/objgrid.h"
#include "kernel/net_support.h"
#include "kernel/programcontext.h"
#include "refedit/commands/itemactions.h"
#include "refedit/forms/refforms.h"
#include "refedit/forms/restchildforms.h"
#include "refedit/tree/chooser.h"
#include "refedit/tree/classtree.h"
#include "refedit/tree/classtreeview.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditview.h"
#include "refload/refloader.h"
#include "refs/items/classif.h"
#include "refs/items/domainhooks.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "rtl/inifiles.h"
#include "rtl/scopeguard.h"
#include "shell/frame/managerhooks.h"
#include "shell/frame/shellhooks.h"
#include "support/currentdialogs.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/password.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

class RestaurantBoundChain : public DemoEditors {
 protected:
  // The restaurants' nodes, below the root node when the tree shows it.
  static std::vector<TvqClassTree::TNode*> RestaurantNodes(TfmRefEdit& w) {
    std::vector<TvqClassTree::TNode*> nodes;
    const auto& top = w.Tree()->TopNodes();
    const auto& level = w.Tree()->RootNodeDrawn() ? top.front()->Children : top;
    for (const auto& n : level) {
      w.Tree()->Expand(n.get());
      nodes.push_back(n.get());
    }
    // The two restaurants with halls and roles first, then the others, each by ident.
    const auto key = [](auto* node) {
      const int32_t ident = node->Item->GetIdent();
      const bool halls = std::find(std::begin(kDemoHallRestaurants), std::end(kDemoHallRestaurants), ident) !=
                         std::end(kDemoHallRestaurants);
      return std::pair{!halls, ident};
    };
    std::sort(nodes.begin(), nodes.end(), [&key](auto* a, auto* b) { return key(a) < key(b); });
    return nodes;
  }

  // The collections of the nodes under the restaurants.
  static std::set<int32_t> ChildCollections(TfmRefEdit& w) {
    std::set<int32_t> refNos;
    for (TvqClassTree::TNode* r : RestaurantNodes(w)) {
      for (const auto& c : r->Children) refNos.insert(c->Item->GetCollection()->GetRefID());
    }
    return refNos;
  }

  // The tab of that collection and tag, property tabs counted too; -1 when none.
  static int TabOf(TfmRefEdit& w, int32_t refNo, int tag) {
    for (size_t i = 0; i < w.TabSet().List().size(); ++i) {
      const TvqTab& t = w.TabSet().List()[i];
      if (TvqTab::GetCollection(&t) != nullptr && TvqTab::GetCollection(&t)->GetRefID() == refNo && t.Tag == tag)
        return static_cast<int>(i);
    }
    return -1;
  }

  static void SetRatedDevices(bool on) {
    TReferentCollection* params = CollectionByRefNo(kParametersRefNo);
    ASSERT_NE(params, nullptr);
    auto* p = ObjectAs<TParameter>(static_cast<TObject*>(params->FindItem(kRatedDevicesParam)));
    if (p == nullptr) p = ObjectAs<TParameter>(static_cast<TObject*>(params->CreateNewItem(kRatedDevicesParam)));
    ASSERT_NE(p, nullptr);
    p->SetBoolValue(on);
  }
};

TEST_F(RestaurantBoundChain, EachEditorShowsOnlyItsOwnCollectionUnderARestaurant) {
  struct Case {
    const char* form;
    const char* caption;
    int32_t child;
  } cases[] = {
      {"TfmEmployees", "Employees", kRolesRefNo},
      {"TfmServPositions", "Serving Positions", kServingPositionsRefNo},
      {"TfmRestaurantsServingPositions", "Serving Positions", kServingPositionsRefNo},
      {"TfmHallPlans", "Hall Plans", kHallPlansRefNo},
      {"TfmHallPlansTables", "Hall Plans And Tables", kHallPlansRefNo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    TfmRefEdit& w = Open(c.form);
    EXPECT_EQ(w.FormClassName(), c.form);
    EXPECT_EQ(w.Caption().rfind(c.caption, 0), 0u) << w.Caption();
    ASSERT_NE(w.Tree(), nullptr);
    EXPECT_TRUE(w.Tree()->RootNodeDrawn());
    ASSERT_EQ(RestaurantNodes(w).size(), size_t(kDemoRestaurants)) << "the demo restaurants";
    // Deep trees show the child collection's items as nodes, shallow ones on its tab.
    for (int32_t refNo : ChildCollections(w)) EXPECT_EQ(refNo, c.child);
    for (const TvqTab& tab : w.TabSet().List()) {
      TReferentCollection* col = TvqTab::GetCollection(&tab);
      if (col == nullptr || !IsRestaurantChildCollection(col) || tab.Tag == 256) continue;
      EXPECT_EQ(col->GetRefID(), c.child) << tab.Caption;
    }
    Shoot(w, c.form);
  }
}

TEST_F(RestaurantBoundChain, RatedDevicesFollowParameter159AndHallPlanSelections) {
  TfmRefEdit& w = Open("TfmHallPlansTables");
  const int rated = TabOf(w, kTablesRefNo, kRatedDevicesTab);
  ASSERT_GE(rated, 0);
  TvqClassTree::TNode* restaurant = RestaurantNodes(w).front();
  ASSERT_FALSE(restaurant->Children.empty());
  TReferentItem* plan = restaurant->Children.front()->Item;
  ASSERT_NE(ObjectAs<THallPlan>(static_cast<TObject*>(plan)), nullptr);
  struct Case {
    bool param;
    TReferentItem* group;
    bool visible;
  } cases[] = {{false, plan, false}, {true, plan, true}, {true, restaurant->Item, false}};
  for (const Case& c : cases) {
    SetRatedDevices(c.param);
    ASSERT_TRUE(w.SelectGroups({c.group}));
    w.UpdateTabs();
    EXPECT_EQ(w.TabSet().List()[rated].Visible, c.visible) << c.param << " " << c.group->GetCaption(false);
  }
  // The demo plans hold tables only: Rated Devices lists none of them.
  ASSERT_TRUE(w.SelectGroups({plan}));
  ASSERT_TRUE(w.SelectTab(rated));
  for (const TListRow& row : w.Rows().Rows())
    EXPECT_TRUE(ObjectAs<Tvq7Table>(static_cast<TObject*>(row.first))->IsRated());
  // Its help topic is its own in the list; the tree keeps the window's.
  EXPECT_EQ(RefEditHelpContext(w, TvqArea::Items), kRatedDevicesHelp);
  EXPECT_EQ(RefEditHelpContext(w, TvqArea::Groups), kHallPlansRefNo * 10);
  // An item made on Rated Devices is a rated device and stays there.
  TReferentItem* made = w.Transfer().AddNewItem(nullptr, nullptr, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(ObjectAs<Tvq7Table>(static_cast<TObject*>(made))->IsRated());
  EXPECT_GE(w.Rows().RowOf(made), 0);
  Shoot(w, "TfmHallPlansTables_rated");
  EXPECT_TRUE(w.Session().Undo());
}

// Table groups gather the tables of every restaurant: each row of Table
// Types names the restaurant and the hall of its table.
TEST_F(RestaurantBoundChain, TableTypesNameTheRestaurantAndHallOfEachTable) {
  TfmRefEdit& w = Open("TfmTables");
  ASSERT_NE(w.Tree(), nullptr);
  ASSERT_TRUE(w.Tree()->RootNodeDrawn());
  ASSERT_FALSE(w.Tree()->TopNodes().empty());
  ASSERT_TRUE(w.SelectGroups({w.Tree()->TopNodes().front()->Item}));
  int tables = 0;
  std::set<std::string> places;
  for (const auto& row : w.Rows().Rows()) {
    auto* table = ObjectAs<Tvq7Table>(static_cast<TObject*>(row.first));
    if (table == nullptr) continue;
    THallPlan* hall = table->GetHallPlan();
    ASSERT_NE(hall, nullptr) << table->GetItemName();
    auto* restaurant = RefItemOf<TReferentItem>(kRestaurantsRefNo, hall->FRestaurant.Value());
    ASSERT_NE(restaurant, nullptr) << hall->GetItemName();
    const std::string place = restaurant->GetItemName() + ", " + hall->GetItemName();
    EXPECT_EQ(w.GetItemCaption(table), table->GetItemName() + " (" + place + ")");
    places.insert(place);
    ++tables;
  }
  EXPECT_GT(tables, 0);
  EXPECT_GE(places.size(), 2u) << "the demo's tables stand in more than one hall";
  Shoot(w, "TfmTables");
}

TEST_F(RestaurantBoundChain, RolesAreCopiedOntoRestaurantsAndStayUnderThem) {
  TfmRefEdit& w = Open("TfmEmployees");
  TvqClassTree::TNode* first = RestaurantNodes(w).front();
  TvqClassTree::TNode* second = RestaurantNodes(w).at(1);
  ASSERT_FALSE(first->Children.empty());
  TReferentItem* role = first->Children.front()->Item;
  TReferentItem* otherRole = second->Children.front()->Item;
  EXPECT_TRUE(w.Policies().Make->AllowMoveItem(role, first->Item, 1, second->Item)) << "copied onto a restaurant";
  EXPECT_FALSE(w.Policies().Make->AllowMoveItem(role, first->Item, 1, otherRole)) << "not onto a role";
  EXPECT_FALSE(w.Policies().Make->AllowMoveItem(role, first->Item, 0, second->Item))
      << "a role under a restaurant stays";
  EXPECT_TRUE(w.Policies().Make->AllowMoveItem(role, nullptr, 0, second->Item));
  EXPECT_FALSE(w.Policies().Inspect->ShowProperty("role"));
  EXPECT_TRUE(w.Policies().Inspect->ShowProperty("Name"));
}

// Personnel, Employees, a restaurant's "Waiters 1", "New Employee" on the
// tool bar: the employee is made under the selected role without a role
// being asked for, takes a password from its LoginInfo row once saved, and
// logs in with it; the server gives the session the role.
TEST_F(RestaurantBoundChain, ANewEmployeeOfTheSelectedRoleLogsInWithThePasswordGiven) {
  RegisterRefForms();
  ScopeExit reset([this] {
    dialogs_.OnChooser(nullptr);
    ClearEditorForms();
  });
  std::vector<std::string> choosers;
  dialogs_.OnChooser([&](TfmRefEdit& chooser) {
    choosers.push_back(chooser.Caption());
    return false;
  });
  TfmRefEdit& w = Open("TfmEmployees");
  auto* waiters = Demo<TRole>(kRolesRefNo, 12);
  ASSERT_NE(waiters, nullptr);
  ASSERT_EQ(waiters->GetItemName(), "Waiters 1");
  int32_t ident = 0;
  {
    TfmRefEditView view(w);
    view.show();
    ASSERT_TRUE(w.SelectGroups({waiters}));
    view.Reload();
    QAction* add = nullptr;
    for (const auto& a : view.Commands().AddActions())
      if (a->ItemClass == TEmployee::StaticClass() && a->InToolbar)
        add = view.CommandAction(QString::fromStdString(a->Name));
    ASSERT_NE(add, nullptr) << "the employees tab offers New Employee";
    view.UpdateCommands();
    EXPECT_EQ(add->text().toStdString(), "New Employee");
    ASSERT_TRUE(add->isVisible() && add->isEnabled());
    auto* links = ObjectAs<TEmployeeRoleItems>(static_cast<TObject*>(CollectionByRefNo(kEmployeeRolesRefNo)));
    ASSERT_NE(links, nullptr);
    const int32_t linkCount = links->GetCount();
    // An undone employee takes its role link along.
    add->trigger();
    ASSERT_EQ(w.Rows().Selected().size(), 1u);
    EXPECT_EQ(links->GetCount(), linkCount + 1);
    ASSERT_TRUE(w.Session().Undo());
    EXPECT_EQ(links->GetCount(), linkCount);
    view.UpdateCommands();
    add->trigger();
    EXPECT_TRUE(choosers.empty()) << "asked for an owner: " << choosers.front();
    ASSERT_EQ(w.Rows().Selected().size(), 1u);
    auto* made = ObjectAs<TEmployee>(static_cast<TObject*>(w.Rows().Selected().front()));
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(w.Inspector().CommitValue(w.Inspector().FindRow("Name"), "Nina Newhire"));
    ASSERT_TRUE(w.Session().Save());
    ident = made->GetIdent();
    EXPECT_EQ(made->GetRole(), waiters);

    std::vector<std::string> errors;
    dialogs_.Dialogs().OnModal(&RunLoginEdit, [&](TLoginEditModel& model) {
      model.Pass1Changed("nina-pass-7", true);
      model.Pass2Changed("nina-pass-7", true);
      return model.Ok([&](std::exception_ptr e) {
        try {
          std::rethrow_exception(e);
        } catch (const std::exception& x) {
          errors.push_back(x.what());
        }
      });
    });
    TvqInspectorRow* login = w.Inspector().FindRow("LoginInfo");
    ASSERT_NE(login, nullptr);
    w.Inspector().ButtonClick(login, 0);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_FALSE(w.Session().SaveUndoEnabled()) << "the password goes to the server, not into the item";
  }
  window_.reset();
  chain_.Logout();
  chain_.Login("Nina Newhire", "nina-pass-7");
  EXPECT_EQ(CurrentManUser().FIdent, ident);
  EXPECT_EQ(CurrentManUser().FRole, 12) << "the server holds the employee under Waiters 1";
}

// The employees' window as the chooser of a role (a role link's editor or
// an owner's choice opens it), shown by the program's own dialog: a role
// picked in the tree enables OK and is the answer; a restaurant picked lists
// its roles, and a role row enables OK as well. An employee row does not.
TEST_F(RestaurantBoundChain, TheRoleChooserTakesARoleFromTheTreeOrItsRestaurantsList) {
  RegisterRefForms();
  dialogs_.Dialogs().ShowWindow(&ShowChooserModal);
  ScopeExit clear([] { ClearEditorForms(); });
  const TRefEditFormClass form = FindRefEditFormClass(TRole::StaticClass(), kRefEditModeChoose);
  ASSERT_EQ(form, FindRefFormClass("TfmEmployees"));
  auto* waiters = Demo<TRole>(kRolesRefNo, 12);
  auto* bistro = Demo<TVQ7Restaurant>(kRestaurantsRefNo, 1);
  ASSERT_TRUE(waiters != nullptr && bistro != nullptr);
  // Runs step in the chooser's dialog once it is shown; answers with OK when enabled.
  const auto inDialog = [](std::function<void(TfmRefEditView&, QPushButton&)> step) {
    QTimer::singleShot(0, [step = std::move(step)] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* view = dialog->findChild<TfmRefEditView*>();
      auto* buttons = dialog->findChild<QDialogButtonBox*>();
      ASSERT_TRUE(view != nullptr && buttons != nullptr);
      QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
      step(*view, *ok);
      if (ok->isEnabled())
        ok->click();
      else
        dialog->reject();
    });
  };
  inDialog([&](TfmRefEditView& view, QPushButton& ok) {
    EXPECT_NE(view.Controller().Caption().find("[Choose Role]"), std::string::npos) << view.Controller().Caption();
    ASSERT_TRUE(view.Tree()->SelectGroup(waiters));
    QApplication::processEvents();
    EXPECT_EQ(view.Controller().SelectedGroups(), std::vector<TReferentItem*>{waiters});
    ASSERT_FALSE(view.Controller().Rows().Rows().empty()) << "Waiters 1 lists its employees";
    view.List()->item(0)->setSelected(true);
    EXPECT_TRUE(ok.isEnabled()) << "the role picked in the tree counts, the employee row not";
  });
  EXPECT_EQ(ChooseItem(ProgramDialogs(), form, TRole::StaticClass(), nullptr), waiters);

  inDialog([&](TfmRefEditView& view, QPushButton& ok) {
    ASSERT_TRUE(view.Tree()->SelectGroup(bistro));
    QApplication::processEvents();
    const TvqTab* tab = view.Controller().TabSet().Current();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(TvqTab::GetCollection(tab)->GetRefID(), kRolesRefNo) << "the restaurant lists its roles";
    EXPECT_FALSE(ok.isEnabled()) << "a restaurant is no role";
    const int row = view.Controller().Rows().RowOf(waiters);
    ASSERT_GE(row, 0);
    view.List()->item(row)->setSelected(true);
    EXPECT_TRUE(ok.isEnabled());
  });
  EXPECT_EQ(ChooseItem(ProgramDialogs(), form, TRole::StaticClass(), nullptr), waiters);
}

// A chooser given the current role opens on it: its restaurant selected in
// the tree, the roles listed, the role's row selected, OK enabled; an
// employee located in the employees' window takes its role's node and row.
TEST_F(RestaurantBoundChain, TheRoleChooserAndTheEmployeesWindowLocateAnItemInItsGroup) {
  RegisterRefForms();
  const TRefEditFormClass form = FindRefEditFormClass(TRole::StaticClass(), kRefEditModeChoose);
  auto* waiters = Demo<TRole>(kRolesRefNo, 12);
  auto* bistro = Demo<TVQ7Restaurant>(kRestaurantsRefNo, 1);
  ScopeExit reset([this] {
    dialogs_.OnChooser(nullptr);
    ClearEditorForms();
  });
  int runs = 0;
  dialogs_.OnChooser([&](TfmRefEdit& chooser) {
    ++runs;
    EXPECT_EQ(chooser.SelectedGroups(), std::vector<TReferentItem*>{bistro});
    EXPECT_EQ(chooser.Rows().Selected(), std::vector<TReferentItem*>{waiters});
    EXPECT_TRUE(chooser.OkEnabled());
    return chooser.OkEnabled();
  });
  EXPECT_EQ(ChooseItem(ProgramDialogs(), form, TRole::StaticClass(), nullptr, waiters), waiters);
  EXPECT_EQ(runs, 1);

  TfmRefEdit& w = Open("TfmEmployees");
  ASSERT_TRUE(w.SelectGroups({bistro}));
  TEmployee* employee = nullptr;
  for (TEmployee* e : RefItemsOf<TEmployee>(kEmployeesRefNo))
    if (employee == nullptr && e->GetRole() == waiters) employee = e;
  ASSERT_NE(employee, nullptr) << "a demo waiter of Waiters 1";
  ASSERT_TRUE(w.LocateItem(employee));
  EXPECT_EQ(w.SelectedGroups(), std::vector<TReferentItem*>{waiters});
  EXPECT_EQ(TvqTab::GetCollection(w.TabSet().Current())->GetRefID(), kEmployeesRefNo);
  EXPECT_EQ(w.Rows().Selected(), std::vector<TReferentItem*>{employee});
}

// The price types' window: seven tabs with their scope sets, formulas
// listed by scope, no Consummation and Bonus for a type that is no price.
TEST_F(RestaurantBoundChain, PriceTypesSplitTheirFormulasOverTabsByScope) {
  TfmRefEdit& w = Open("TfmPriceTypes");
  EXPECT_EQ(w.Caption().rfind("Price Types", 0), 0u) << w.Caption();
  std::vector<int> scopes;
  for (const TvqTab& tab : w.TabSet().List())
    if (!tab.Properties) scopes.push_back(tab.Tag);
  EXPECT_EQ(scopes, (std::vector<int>{0, 2, 256, 192, 48, 4, 8, -1})) << "the seven, then Prices";
  ASSERT_GE(w.TabSet().List().size(), 7u);
  TPriceFormulaDoCalc modifier, group, combo;
  modifier.FScope = fsModifier;
  group.FScope = fsModiGroup;
  combo.FScope = fsModiGroupCombo;
  const TvqTab& modifiers = w.TabSet().List()[4];
  const TvqTab& combos = w.TabSet().List()[3];
  EXPECT_TRUE(w.Policies().Rows->TabShowItem(&modifier, modifiers));
  EXPECT_TRUE(w.Policies().Rows->TabShowItem(&group, modifiers));
  EXPECT_FALSE(w.Policies().Rows->TabShowItem(&group, combos));
  EXPECT_TRUE(w.Policies().Rows->TabShowItem(&combo, combos));

  TPriceType* type = nullptr;
  for (TPriceType* t : RefItemsOf<TPriceType>(kPriceTypesRefNo))
    if (t->GetRealClass() == TPriceTypeUsual::StaticClass()) type = t;
  ASSERT_NE(type, nullptr) << "a demo sales price type";
  const TvqTab& consummation = w.TabSet().List()[5];
  const TvqTab& bonus = w.TabSet().List()[6];
  EXPECT_TRUE(w.Policies().Tabs->TabAppliesToItem(consummation, type));
  type->SetFlagBit(ptNotPrice, true);
  EXPECT_FALSE(w.Policies().Tabs->TabAppliesToItem(consummation, type));
  EXPECT_FALSE(w.Policies().Tabs->TabAppliesToItem(bonus, type));
  type->SetFlagBit(ptNotPrice, false);
  EXPECT_TRUE(w.Policies().Tabs->TabAppliesToItem(bonus, type));

  EXPECT_TRUE(w.Policies().Make->CollectionAllowAdd(modifiers.Collection, TPriceFormulaDoCalc::StaticClass()));
  EXPECT_FALSE(w.Policies().Make->CollectionAllowAdd(modifiers.Collection, TPriceFormulaManual::StaticClass()));
  EXPECT_FALSE(w.Policies().Make->CollectionAllowAdd(modifiers.Collection, TPriceFormulaConsts::StaticClass()));
  EXPECT_TRUE(w.Policies().Make->AllowMoveItem(&modifier, type, 1, type)) << "copied";
  EXPECT_FALSE(w.Policies().Make->AllowMoveItem(&modifier, type, 0, type)) << "not moved";
  ASSERT_TRUE(w.SelectGroups({type}));
  Shoot(w, "TfmPriceTypes");
}

// Prices: every dish of the menu with its price in the selected usual price
// type; a dish without one keeps its plain name.
TEST_F(RestaurantBoundChain, PriceTypesListTheDishesWithTheirPricesInTheSelectedType) {
  TfmRefEdit& w = Open("TfmPriceTypes");
  int prices = -1;
  for (size_t i = 0; i < w.TabSet().List().size(); ++i)
    if (!w.TabSet().List()[i].Properties && w.TabSet().List()[i].Tag == -1) prices = static_cast<int>(i);
  ASSERT_GE(prices, 0);
  EXPECT_EQ(w.TabSet().List()[prices].Caption, "Prices");
  ASSERT_NE(TvqTab::GetCollection(&w.TabSet().List()[prices]), nullptr);
  EXPECT_EQ(TvqTab::GetCollection(&w.TabSet().List()[prices])->GetRefID(), kMenuItemsRefNo);
  EXPECT_FALSE(w.TabSet().List()[prices].AllowAdd) << "dishes are made in the menu editor";
  auto* type = RefItemOf<TPriceType>(kPriceTypesRefNo, 1);
  ASSERT_NE(type, nullptr) << "the demo's main prices";
  ASSERT_EQ(type->GetRealClass(), TPriceTypeUsual::StaticClass());
  EXPECT_FALSE(w.Policies().Tabs->TabAppliesToItem(w.TabSet().List()[prices], nullptr)) << "no type, no prices";
  ASSERT_TRUE(w.SelectGroups({type}));
  ASSERT_TRUE(w.SelectTab(prices));

  std::set<TReferentItem*> dishes, shown;
  TReferentCollection* menu = CollectionByRefNo(kMenuItemsRefNo);
  for (int32_t i = 0; i < menu->GetCount(); ++i)
    if (menu->Item(i)->GetIdent() != 0 && IsObjectOfSpecies(menu->Item(i), psDish) && !IsItemDeleted(menu->Item(i)))
      dishes.insert(menu->Item(i));
  int priced = 0;
  for (const auto& row : w.Rows().Rows()) {
    shown.insert(row.first);
    const int64_t price = GetObjectPrice(row.first, type, psDish, kNoPrice);
    const std::string name = row.first->GetItemName();
    if (price == kNoPrice) {
      EXPECT_EQ(w.GetItemCaption(row.first), name);
      continue;
    }
    EXPECT_EQ(w.GetItemCaption(row.first), name + ": " + MoneyToStr(price, true, type->FRoundRule));
    ++priced;
  }
  EXPECT_EQ(shown, dishes);
  EXPECT_GT(priced, 0) << "the demo's dishes have main prices";
  Shoot(w, "TfmPriceTypes_prices");

  // The table view of the same rows, with the dishes' codes.
  ASSERT_TRUE(w.ApplyViewMode(vmTable));
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  ASSERT_TRUE(w.SetupGrid(grid));
  ASSERT_EQ(grid.RowCount(), static_cast<int>(w.Rows().Rows().size()));
  TvqPropertyColumn* code = grid.FindPropertyColumn("Code");
  ASSERT_NE(code, nullptr);
  for (int row = 0; row < grid.RowCount(); ++row)
    EXPECT_EQ(grid.CellText(row, code), w.Rows().Rows()[static_cast<size_t>(row)].first->GetCodeStr());
  ASSERT_TRUE(w.ApplyViewMode(vmList));
}

// A formula on the modifiers tab: the scope is chosen, then the object of
// its kind is looked up; a cancel at either step makes nothing.
TEST_F(RestaurantBoundChain, ANewFormulaTakesTheChosenScopeAndTheLookedUpObject) {
  RegisterRefForms();
  TfmRefEdit& w = Open("TfmPriceTypes");
  TReferentItem* type = nullptr;
  for (TPriceType* t : RefItemsOf<TPriceType>(kPriceTypesRefNo))
    if (t->GetRealClass() == TPriceTypeUsual::StaticClass()) type = t;
  ASSERT_NE(type, nullptr);
  ASSERT_TRUE(w.SelectGroups({type}));
  int modifiersTab = -1;
  for (size_t i = 0; i < w.TabSet().List().size(); ++i)
    if (w.TabSet().List()[i].Tag == 48) modifiersTab = static_cast<int>(i);
  ASSERT_TRUE(w.SelectTab(modifiersTab));
  // A group no formula is bound to yet, so the new one is the only one.
  std::set<int32_t> bound;
  for (TPriceFormula* f : RefItemsOf<TPriceFormula>(kPriceFormulasRefNo)) bound.insert(f->FFilter);
  TModiGroup* modiGroup = nullptr;
  for (TModiGroup* g : RefItemsOf<TModiGroup>(kModiGroupsRefNo))
    if (g->GetRealClass() == TModiGroupUsual::StaticClass() && modiGroup == nullptr && bound.count(g->GetIdent()) == 0)
      modiGroup = g;
  ASSERT_NE(modiGroup, nullptr) << "a demo modifier group without formula";

  struct Case {
    const char* name;
    int scopeAnswer;  // -1 cancels the scope question
    bool pick;        // false cancels the look-up
    bool made;
  } cases[] = {{"scope cancelled", -1, true, false}, {"look-up cancelled", 1, false, false}, {"made", 1, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string title;
    std::vector<std::string> lines;
    int lookUps = 0;
    dialogs_.OnChooseString([&](const std::string& caption, const std::vector<std::string>& offered) {
      title = caption;
      lines = offered;
      return c.scopeAnswer;
    });
    dialogs_.OnChooser([&](TfmRefEdit& chooser) {
      ++lookUps;
      const int row = chooser.Rows().RowOf(modiGroup);
      return c.pick && row >= 0 && chooser.SelectRows({row}, true) && chooser.OkEnabled();
    });
    const int changes = w.Session().ChangeCount();
    TReferentItem* made = w.Transfer().AddNewItem(TPriceFormulaDoCalc::StaticClass(), nullptr, nullptr);
    dialogs_.OnChooseString(nullptr);
    dialogs_.OnChooser(nullptr);
    EXPECT_EQ(title, "Choose Formula Scope");
    EXPECT_EQ(lines.size(), 2u) << "fsModifier and fsModiGroup";
    EXPECT_EQ(lookUps, c.scopeAnswer < 0 ? 0 : 1);
    EXPECT_EQ(made != nullptr, c.made);
    if (!c.made) {
      EXPECT_EQ(w.Session().ChangeCount(), changes) << "nothing left behind";
      continue;
    }
    auto* formula = ObjectAs<TPriceFormula>(static_cast<TObject*>(made));
    ASSERT_NE(formula, nullptr);
    EXPECT_EQ(formula->FScope, fsModiGroup);
    EXPECT_EQ(formula->FFilter, modiGroup->GetIdent());
    EXPECT_GE(w.Rows().RowOf(made), 0) << "listed on the modifiers tab";
    EXPECT_TRUE(w.Session().Save());
  }
  ClearEditorForms();
}

}  // namespace
}  // namespace vq::test
