// The editor window over the demo chain: the menu's tree, categories and
// dishes, the add and group commands, the tabs and the properties tab.
#include "demochain_fixture.h"
#include "kernel/programcontext.h"
#include "support/currentdialogs.h"

namespace vq::test {
namespace {

// A suite of its own: each file has its own copy of the fixture.
class EditorChainMenus : public EditorChain {};

TEST_F(EditorChainMenus, ADeleteRunWithARefusedItemDeletesNothing) {
  Login("Admin", password_);
  TChildProcess& b = Peer();
  TfmRefEdit& w = OpenDishes();
  ASSERT_GT(w.Rows().Rows().size(), 2u);
  TReferentItem* first = w.Rows().Rows()[0].second;
  TReferentItem* second = w.Rows().Rows()[1].second;
  const std::string name = first->GetCollection()->GetNameText();
  EXPECT_EQ(b.Ask("load " + name).rfind("OK", 0), 0u);
  ASSERT_EQ(b.Ask("lock " + name + " " + std::to_string(second->GetIdent())), "OK 1");
  const std::string firstBefore = PeerPrint(b, first, "Status");

  EXPECT_FALSE(w.Transfer().DeleteItems({first, second}));
  ASSERT_EQ(asked_.messages.size(), 1u);
  EXPECT_NE(asked_.messages[0].find("Items with errors were not deleted."), std::string::npos) << asked_.messages[0];
  EXPECT_FALSE(IsItemDeleted(first));
  EXPECT_FALSE(IsItemDeleted(second));
  EXPECT_FALSE(first->IsEditing());
  EXPECT_EQ(PeerPrint(b, first, "Status"), firstBefore);
  EXPECT_NE(PeerPrint(b, second, "Status"), kServerDeleted);
  EXPECT_GE(w.Rows().RowOf(first), 0);
  EXPECT_GE(w.Rows().RowOf(second), 0);
}

// The menu window: the tree's category lists its dishes on the dishes tab
// by the chosen order, and the group history walks back.
TEST_F(EditorChainMenus, TheMenuWindowListsACategorysDishesInItsOrder) {
  Login("Admin", password_);
  window_ = std::make_unique<TfmTestMenu>(ProgramDialogs());
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  ASSERT_NE(w.Tree(), nullptr);
  ASSERT_FALSE(FirstLevel(w).empty());
  int dishesTab = -1;
  for (size_t i = 0; i < w.TabSet().List().size(); ++i)
    if (w.TabSet().List()[i].Collection != nullptr && w.TabSet().List()[i].Collection->GetRefID() == kMenuItemsRefNo)
      dishesTab = static_cast<int>(i);
  ASSERT_GE(dishesTab, 0);
  ASSERT_TRUE(w.SelectTab(dishesTab));
  auto* menu = dynamic_cast<TClassifier*>(GetCollectionByRefNo(kCategListRefNo, true, true));
  TClassifierTreeSource source(*menu);
  std::vector<TReferentItem*> categories;
  for (const auto& node : FirstLevel(w)) {
    ASSERT_TRUE(w.SelectGroups({node->Item}));
    if (!w.Rows().Rows().empty()) categories.push_back(node->Item);
  }
  ASSERT_GE(categories.size(), 2u) << "two categories with dishes";
  ASSERT_TRUE(w.SelectGroups({categories[0]}));
  for (const TListRow& row : w.Rows().Rows()) {
    EXPECT_NE(ObjectAs<TVQ7MenuItem>(row.first), nullptr);
    EXPECT_EQ(source.Parent(row.first), categories[0]) << row.first->GetItemName();
  }
  bool beep = false;
  ASSERT_TRUE(w.SetListArrangeStyle(asCode, beep));
  for (size_t i = 1; i < w.Rows().Rows().size(); ++i)
    EXPECT_LE(source.Code(w.Rows().Rows()[i - 1].first), source.Code(w.Rows().Rows()[i].first));
  ASSERT_TRUE(w.SetListArrangeStyle(asName, beep));
  for (size_t i = 1; i < w.Rows().Rows().size(); ++i)
    EXPECT_LE(CompareByArrangeStyle(source, w.Rows().Rows()[i - 1].first, w.Rows().Rows()[i].first, asName), 0);

  // The table view: the grid shows the category's dishes beside the tree.
  ASSERT_TRUE(w.ApplyViewMode(vmTable));
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  ASSERT_TRUE(w.SetupGrid(grid));
  ASSERT_EQ(grid.RowCount(), static_cast<int>(w.Rows().Rows().size()));
  EXPECT_NE(grid.FindPropertyColumn("Name"), nullptr);
  {
    QSplitter splitter;
    auto* treeView = new TvqClassTreeView(*w.Tree(), &splitter);
    treeView->Reload();
    ASSERT_TRUE(treeView->SelectGroup(categories[0]));
    CreateObjectGridView(grid, &splitter);
    splitter.resize(760, 360);
    splitter.setSizes({160, 600});
    splitter.show();
    EXPECT_TRUE(uitest::SaveScreenshot(splitter, "refedit_tree_table"));
  }
  ASSERT_TRUE(w.ApplyViewMode(vmList));

  ASSERT_TRUE(w.SelectGroups({categories[1]}));
  ASSERT_TRUE(w.PreviousGroups());
  EXPECT_EQ(w.SelectedGroups(), std::vector<TReferentItem*>{categories[0]});
  ASSERT_TRUE(w.NextGroups());
  EXPECT_EQ(w.SelectedGroups(), std::vector<TReferentItem*>{categories[1]});
}

// A hierarchical tree shows the classifier's root as its one top node
// unless the form hides it, before or after the inherited InitForm; a flat
// tree shows it only when the form asks for it.
TEST_F(EditorChainMenus, TheRootNodeShowsInAHierarchicalTreeUnlessTheFormHidesIt) {
  Login("Admin", password_);
  auto* menu = dynamic_cast<TClassifier*>(GetCollectionByRefNo(kCategListRefNo, true, true));
  ASSERT_NE(menu, nullptr);
  TReferentItem* root = menu->GetRoot();
  ASSERT_NE(root, nullptr);
  struct Case {
    const char* name;
    TfmTestMenuRoot::TSetUp setUp;
    bool flat;
    bool rootShown;
  } cases[] = {
      {"as is", TfmTestMenuRoot::kAsIs, false, true},
      {"hidden before InitForm", TfmTestMenuRoot::kHideBefore, false, false},
      {"hidden after InitForm", TfmTestMenuRoot::kHideAfter, false, false},
      {"flat", TfmTestMenuRoot::kFlat, true, false},
      {"flat, root asked for", TfmTestMenuRoot::kFlatWithRoot, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TfmTestMenuRoot w(c.setUp);
    w.AfterConstruction();
    w.FormShow();
    ASSERT_NE(w.Tree(), nullptr);
    EXPECT_EQ(w.IsFlatTree(), c.flat);
    EXPECT_EQ(w.ShowRootNode(), c.rootShown);
    const auto& top = w.Tree()->TopNodes();
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top.front()->Item == root, c.rootShown);
    const auto roots = std::count_if(top.begin(), top.end(), [&](const auto& n) { return n->Item == root; });
    EXPECT_EQ(roots, c.rootShown ? 1 : 0);
    if (c.rootShown && !c.flat) {
      EXPECT_EQ(top.size(), 1u);
      EXPECT_FALSE(top.front()->Children.empty()) << "the root node comes expanded";
    }
  }
  // On a shown window the switch draws the tree again and keeps the selected category.
  window_ = std::make_unique<TfmTestMenu>(ProgramDialogs());
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  ASSERT_TRUE(w.Tree()->RootNodeDrawn());
  TReferentItem* category = FirstLevel(w).back()->Item;
  ASSERT_TRUE(w.SelectGroups({category}));
  w.SetShowRootNode(false);
  EXPECT_FALSE(w.Tree()->RootNodeDrawn());
  EXPECT_NE(w.Tree()->TopNodes().front()->Item, root);
  EXPECT_EQ(w.SelectedGroups(), std::vector<TReferentItem*>{category});
  ASSERT_NE(w.Tree()->NodeOf(category), nullptr);
  EXPECT_EQ(w.Tree()->NodeOf(category)->Parent, nullptr) << "a top node now";
}

// A region's national currency offers only the currencies its filter
// admits: rate 1, 100 % as the highest share and no group.
TEST_F(EditorChainMenus, TheNationalCurrencyDropDownOffersAdmittedCurrencies) {
  Login("Admin", password_);
  TReferentCollection* currencies = GetCollectionByRefNo(kCurrencies, true, true);
  RegisterRefPropertyType(TypeInfoOf<TLinkToCurrency>(), TCurrency::StaticClass(), 0);
  TVQ7RestaurantRegion region;
  TRefProperty editor(nullptr, 1, nullptr);
  editor.SetDialogs(test::CurrentProgramDialogs());
  editor.SetPropEntry(0, &region, region.ClassType()->FindProperty("NationalCurrency"));
  ASSERT_EQ(editor.GetRefName(), kCurrencies);
  const TRefComboItems combo = RefComboItemsOf(editor);
  ASSERT_GT(combo.Entries.size(), 1u) << "the demo data has a national currency";
  size_t offered = 0;
  for (const TRefComboEntry& entry : combo.Entries) {
    if (entry.Item == nullptr) continue;
    ++offered;
    auto* currency = ObjectAs<TCurrency>(entry.Item);
    ASSERT_NE(currency, nullptr);
    EXPECT_EQ(currency->FMaxPercent.Value() / 100, 100) << entry.Description;
    EXPECT_EQ(currency->FGroup, 0) << entry.Description;
  }
  EXPECT_LE(offered, static_cast<size_t>(currencies->GetCount()));
  // Choosing one stores it.
  editor.SetValue(combo.Entries.back().Value);
  EXPECT_EQ(std::to_string(region.FNationalCurrency.Value()), combo.Entries.back().Value);
}

// In the regions window the national currency is chosen from the drop-down
// and cleared again (in the order the region's value needs); each choice is
// saved and read by the peer.
TEST_F(EditorChainMenus, TheChosenNationalCurrencyIsSaved) {
  Login("Admin", password_);
  RegisterRefPropertyType(TypeInfoOf<TLinkToCurrency>(), TCurrency::StaticClass(), 0);
  TChildProcess& b = Peer();
  window_ = std::make_unique<TfmTestRegions>(ProgramDialogs());
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  ASSERT_FALSE(w.Rows().Rows().empty());
  ASSERT_TRUE(w.SelectRows({0}, true));
  TReferentItem* region = w.Rows().Selected().at(0);
  TvqInspectorRow* row = w.Inspector().FindRow("NationalCurrency");
  ASSERT_NE(row, nullptr);
  auto* editor = dynamic_cast<TRefProperty*>(row->Editor);
  ASSERT_NE(editor, nullptr);
  const TRefComboItems combo = RefComboItemsOf(*editor);
  const TRefComboEntry* none = nullptr;
  const TRefComboEntry* chosen = nullptr;
  for (const TRefComboEntry& entry : combo.Entries) (entry.Item == nullptr ? none : chosen) = &entry;
  ASSERT_NE(none, nullptr);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(ObjectAs<TCurrency>(chosen->Item)->FGroup, 0);

  // Whichever the region holds now, the other choice comes first.
  w.Inspector().LoadValue(row);
  const bool holdsChosen = row->Value == chosen->Value;
  for (const TRefComboEntry* entry : holdsChosen ? std::vector{none, chosen} : std::vector{chosen, none}) {
    ASSERT_TRUE(w.Inspector().CommitValue(row, entry->Value)) << entry->Description;
    EXPECT_EQ(ObjectAs<TVQ7RestaurantRegion>(region)->FNationalCurrency.Value(),
              entry->Item ? entry->Item->GetIdent() : 0);
    ASSERT_TRUE(w.Session().Save()) << (asked_.messages.empty() ? "" : asked_.messages.back());
    EXPECT_EQ(PeerPrint(b, region, "NationalCurrency"), "OK " + (entry->Value.empty() ? "0" : entry->Value));
  }
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// The demo's collection rights as the station tests them: the manager's
// link editor on a region is editable and the choice is saved; a waiter
// (whose role holds only the view privilege) reads the regions and opens the
// drop-down, but the region refuses the change.
TEST_F(EditorChainMenus, TheManagerEditsADemoCollectionAndAWaiterOnlyReadsIt) {
  struct Case {
    const char* user;
    bool edits;
  } cases[] = {{"Maria", true}, {"Anna", false}};
  TChildProcess& b = Peer();
  RegisterRefPropertyType(TypeInfoOf<TLinkToCurrency>(), TCurrency::StaticClass(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    asked_ = {};
    Login(c.user, staffPassword_);
    EXPECT_EQ(CurrentManUser().FName, c.user);
    TReferentCollection* regions = GetCollectionByRefNo(kRestaurantRegionsRefNo, true, true);
    ASSERT_NE(regions, nullptr);
    EXPECT_TRUE(UserHasCollectionPrivilege(regions, 0));
    EXPECT_EQ(UserHasCollectionPrivilege(regions, 1), c.edits);
    EXPECT_EQ(UserHasCollectionPrivilege(regions, 2), c.edits);
    window_ = std::make_unique<TfmTestRegions>(ProgramDialogs());
    TfmRefEdit& w = *window_;
    w.AfterConstruction();
    w.FormShow();
    ASSERT_FALSE(w.Rows().Rows().empty());
    ASSERT_TRUE(w.SelectRows({0}, true));
    auto* region = ObjectAs<TVQ7RestaurantRegion>(w.Rows().Selected().at(0));
    ASSERT_NE(region, nullptr);
    TvqInspectorRow* row = w.Inspector().FindRow("NationalCurrency");
    ASSERT_NE(row, nullptr);
    auto* editor = dynamic_cast<TRefProperty*>(row->Editor);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->HasAttribute(paReadOnly));
    const TRefComboItems combo = RefComboItemsOf(*editor);
    const TRefComboEntry* other = nullptr;
    for (const TRefComboEntry& entry : combo.Entries)
      if (entry.Item != nullptr && entry.Item->GetIdent() != region->FNationalCurrency.Value()) other = &entry;
    ASSERT_NE(other, nullptr);
    const int32_t before = region->FNationalCurrency.Value();
    const int32_t expected = c.edits ? other->Item->GetIdent() : before;
    const bool saved = w.Inspector().CommitValue(row, other->Value) && w.Session().Save();
    EXPECT_EQ(saved, c.edits);
    EXPECT_EQ(region->FNationalCurrency.Value(), expected);
    EXPECT_EQ(PeerPrint(b, region, "NationalCurrency"), "OK " + std::to_string(expected));
    EXPECT_EQ(asked_.messages.empty(), c.edits);
    Logout();
  }
}

// "Ins" with the tree focused: the tool-bar command of the dishes tab works
// on items, so the groups' commands are tried first and the tree's own one
// makes a subcategory. Focused where no command creates, the dish command
// goes on and the dish goes under the selected category; the peer reads its
// parent.
TEST_F(EditorChainMenus, InsHandsOverToTheTreesCommandThenAddsADishToTheCategory) {
  Login("Admin", password_);
  TChildProcess& b = Peer();
  window_ = std::make_unique<TfmTestMenu>(ProgramDialogs());
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  int dishesTab = -1;
  for (size_t i = 0; i < w.TabSet().List().size(); ++i)
    if (w.TabSet().List()[i].Collection != nullptr && w.TabSet().List()[i].Collection->GetRefID() == kMenuItemsRefNo)
      dishesTab = static_cast<int>(i);
  ASSERT_GE(dishesTab, 0);
  ASSERT_TRUE(w.SelectTab(dishesTab));
  TReferentItem* category = nullptr;
  for (const auto& node : FirstLevel(w)) {
    ASSERT_TRUE(w.SelectGroups({node->Item}));
    if (!w.Rows().Rows().empty()) {
      category = node->Item;
      break;
    }
  }
  ASSERT_NE(category, nullptr);
  const size_t dishes = w.Rows().Rows().size();

  TRefEditCommands commands(w);
  TvqAddAction* menuCommand = nullptr;
  TvqAddAction* toolbarCommand = nullptr;
  bool groupCommands = false;
  for (const std::unique_ptr<TvqAddAction>& a : commands.AddActions()) {
    groupCommands = groupCommands || a->TabIndex < 0;
    if (a->TabIndex == dishesTab && a->ItemClass == TVQ7MenuItem::StaticClass())
      (a->InToolbar ? toolbarCommand : menuCommand) = a.get();
  }
  EXPECT_TRUE(groupCommands) << "the categories' own commands";
  ASSERT_NE(menuCommand, nullptr);
  ASSERT_NE(toolbarCommand, nullptr);
  commands.SetFocusedArea(TvqArea::Groups);
  ASSERT_TRUE(commands.Update());
  // The popup command follows the tree's focus: no dishes are made as groups.
  EXPECT_FALSE(menuCommand->Visible);
  EXPECT_EQ(toolbarCommand->Area, TvqArea::Items);
  EXPECT_TRUE(toolbarCommand->Enabled);
  EXPECT_EQ(toolbarCommand->AddingToParent, category);
  EXPECT_EQ(toolbarCommand->CreatingCopyOf, nullptr) << "no copy from the tree";

  // "Ins" with the tree focused: the tree's own command makes a subcategory.
  toolbarCommand->ByShortcut = true;
  TReferentItem* sub = commands.ExecuteAddAction(*toolbarCommand);
  ASSERT_NE(sub, nullptr) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_EQ(sub->GetCollection(), category->GetCollection());
  EXPECT_EQ(w.Session().Added(), mmGroups);
  EXPECT_EQ(w.SelectedGroups(), std::vector<TReferentItem*>{sub});
  ASSERT_TRUE(w.Session().Undo());
  EXPECT_EQ(w.Tree()->NodeOf(sub), nullptr);
  ASSERT_TRUE(w.SelectTab(dishesTab));
  ASSERT_TRUE(w.SelectGroups({category}));
  ASSERT_EQ(w.Rows().Rows().size(), dishes);
  // Focused where no command creates, the dish command goes on itself.
  commands.SetFocusedArea(TvqArea::Inspector);
  toolbarCommand->ByShortcut = true;
  TReferentItem* fresh = commands.ExecuteAddAction(*toolbarCommand);
  ASSERT_NE(fresh, nullptr) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_TRUE(fresh->GetRealClass()->InheritsFrom(TVQ7MenuItem::StaticClass()));
  EXPECT_EQ(w.Rows().Selected(), std::vector<TReferentItem*>{fresh});
  EXPECT_EQ(w.Rows().Rows().size(), dishes + 1);
  EXPECT_EQ(ObjectAs<TCustomNamedClassifierItem>(fresh)->GetMainParentIdent(), category->GetIdent());
  // While it is pending, adding again is refused until the save.
  commands.SetFocusedArea(TvqArea::Items);
  ASSERT_TRUE(commands.Update());
  EXPECT_FALSE(commands.DeleteState().Enabled) << "a new item selected";
  ASSERT_TRUE(TypeName("Ins dish"));
  ASSERT_TRUE(w.Session().Save()) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_EQ(PeerPrint(b, fresh, "Name"), "OK Ins dish");
  EXPECT_EQ(PeerPrint(b, fresh, "Parent"), "OK " + std::to_string(category->GetIdent()));
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// The categories' own command with the root selected makes a category: it
// is pending as a group, selected alone in the tree and shown on the
// Properties tab; the save posts it under the root and the peer reads it.
TEST_F(EditorChainMenus, TheGroupCommandAddsACategoryUnderTheRoot) {
  Login("Admin", password_);
  TChildProcess& b = Peer();
  window_ = std::make_unique<TfmTestMenu>(ProgramDialogs());
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  auto* menu = dynamic_cast<TClassifier*>(w.Classifier());
  ASSERT_NE(menu, nullptr);
  TReferentItem* root = menu->GetRoot();
  ASSERT_NE(root, nullptr);
  // A hierarchical tree that shows its root node, so the root can be selected.
  w.Tree()->SetShowRoot(true);
  w.Tree()->drawTreeItems();
  ASSERT_TRUE(w.SelectGroups({root}));
  const size_t topGroups = w.Tree()->NodeOf(root)->Children.size();

  TRefEditCommands commands(w);
  TvqAddAction* groupCommand = nullptr;
  for (const std::unique_ptr<TvqAddAction>& a : commands.AddActions())
    if (a->TabIndex < 0 && !a->InToolbar) groupCommand = a.get();
  ASSERT_NE(groupCommand, nullptr);
  commands.SetFocusedArea(TvqArea::Groups);
  ASSERT_TRUE(commands.Update());
  EXPECT_EQ(groupCommand->Area, TvqArea::Groups);
  ASSERT_TRUE(groupCommand->Visible);
  ASSERT_TRUE(groupCommand->Enabled);
  EXPECT_EQ(groupCommand->AddingToParent, root);

  int focusAsked = 0;
  w.OnFocusInspector = [&] { ++focusAsked; };
  TReferentItem* fresh = commands.ExecuteAddAction(*groupCommand);
  ASSERT_NE(fresh, nullptr) << (asked_.messages.empty() ? "" : asked_.messages.back());
  // The inspector takes the focus on the new category's Name.
  EXPECT_EQ(focusAsked, 1);
  ASSERT_NE(w.Inspector().FocusedRow(), nullptr);
  EXPECT_EQ(w.Inspector().GetFocusedPropName(), "Name");
  EXPECT_EQ(fresh->GetCollection(), static_cast<TReferentCollection*>(menu));
  EXPECT_EQ(w.Session().Added(), mmGroups);
  EXPECT_EQ(w.SelectedGroups(), std::vector<TReferentItem*>{fresh});
  EXPECT_TRUE(w.Rows().Selected().empty());
  ASSERT_NE(w.Tree()->NodeOf(fresh), nullptr);
  EXPECT_EQ(w.Tree()->NodeOf(fresh)->Parent, w.Tree()->NodeOf(root));
  EXPECT_EQ(w.Tree()->NodeOf(root)->Children.size(), topGroups + 1);
  EXPECT_TRUE(w.PropertiesPage());
  EXPECT_EQ(w.Inspector().InspectedObject(), fresh);
  // While it is pending, no second group can be added.
  ASSERT_TRUE(commands.Update());
  EXPECT_FALSE(groupCommand->Enabled);

  ASSERT_TRUE(TypeName("Added category"));
  ASSERT_TRUE(w.Session().Save()) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_EQ(w.Session().Added(), mmNone);
  EXPECT_FALSE(fresh->HasFlag(TReferentItem::rfNew));
  EXPECT_EQ(PeerPrint(b, fresh, "Name"), "OK Added category");
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// The tree's groups show the image of the add command that makes their
// class; without a picture they show none.
TEST_F(EditorChainMenus, TheTreesGroupsShowTheirAddCommandsImage) {
  Login("Admin", password_);
  ToolImageIndexHook.Set([](const std::string&) { return 7; });
  ScopeExit resetIndex([] { ToolImageIndexHook.Reset(); });
  for (const bool pictured : {true, false}) {
    SCOPED_TRACE(pictured);
    ToolImageHook.Set([pictured](int index) {
      QImage image(16, 16, QImage::Format_ARGB32);
      image.fill(Qt::red);
      return pictured && index == 7 ? image : QImage();
    });
    ScopeExit resetImage([] { ToolImageHook.Reset(); });
    window_ = std::make_unique<TfmTestMenu>(ProgramDialogs());
    TfmRefEdit& w = *window_;
    w.AfterConstruction();
    w.FormShow();
    {
      // The view goes before the window it shows.
      TfmRefEditView view(w);
      TvqClassTreeView* tree = view.Tree();
      ASSERT_NE(tree, nullptr);
      ASSERT_EQ(tree->topLevelItemCount(), 1);
      ASSERT_GT(tree->topLevelItem(0)->childCount(), 0);
      EXPECT_EQ(tree->topLevelItem(0)->child(0)->icon(0).isNull(), !pictured);
    }
    window_.reset();
  }
}

// The window's view over the menu: the tree left of the rows, the groups'
// area while it has the focus; a category picked in the tree lists its
// dishes; "Ins" in the tree adds a category, leaving the focus in the
// inspector and the new category in the tree, which an undo takes away.
TEST_F(EditorChainMenus, TheWindowsTreePicksCategoriesAndHoldsTheGroupsArea) {
  Login("Admin", password_);
  window_ = std::make_unique<TfmTestMenu>(ProgramDialogs());
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  int dishesTab = -1;
  for (size_t i = 0; i < w.TabSet().List().size(); ++i)
    if (w.TabSet().List()[i].Collection != nullptr && w.TabSet().List()[i].Collection->GetRefID() == kMenuItemsRefNo)
      dishesTab = static_cast<int>(i);
  ASSERT_GE(dishesTab, 0);
  ASSERT_TRUE(w.SelectTab(dishesTab));
  TfmRefEditView view(w);
  view.resize(900, 420);
  view.show();
  view.activateWindow();
  QApplication::processEvents();
  TvqClassTreeView* tree = view.Tree();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->objectName(), "tvTree");
  ASSERT_EQ(tree->topLevelItemCount(), 1) << "the root node";
  QTreeWidgetItem* rootItem = tree->topLevelItem(0);

  TReferentItem* category = nullptr;
  for (const auto& node : FirstLevel(w)) {
    ASSERT_TRUE(tree->SelectGroup(node->Item));
    ASSERT_EQ(w.SelectedGroups(), std::vector<TReferentItem*>{node->Item});
    ASSERT_EQ(view.List()->count(), static_cast<int>(w.Rows().Rows().size()));
    if (view.List()->count() > 0) {
      category = node->Item;
      break;
    }
  }
  ASSERT_NE(category, nullptr) << "no category with dishes";
  EXPECT_EQ(tree->SelectedGroups(), std::vector<TReferentItem*>{category});
  struct Focus {
    QWidget* widget;
    TvqArea area;
  } focuses[] = {{tree, TvqArea::Groups}, {view.List(), TvqArea::Items}, {tree, TvqArea::Groups}};
  for (const Focus& f : focuses) {
    f.widget->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), f.widget) << "the window took no focus";
    EXPECT_EQ(view.Commands().FocusedArea(), f.area) << f.widget->objectName().toStdString();
  }
  EXPECT_TRUE(uitest::SaveScreenshot(view, "refedit_window_tree"));

  auto* menu = dynamic_cast<TClassifier*>(w.Classifier());
  ASSERT_TRUE(tree->SelectGroup(menu->GetRoot()));
  const int topGroups = rootItem->childCount();
  // "Ins" in the tree: the first command works on the dishes, so the
  // tree's own command takes over and adds a category under the root.
  tree->setFocus();
  QApplication::processEvents();
  const int32_t categories = menu->GetCount();
  QTest::keyClick(tree, Qt::Key_Insert);
  QApplication::processEvents();
  ASSERT_EQ(w.Session().Added(), mmGroups) << (asked_.messages.empty() ? "" : asked_.messages.back());
  ASSERT_EQ(w.SelectedGroups().size(), 1u);
  TReferentItem* fresh = w.SelectedGroups().front();
  EXPECT_EQ(fresh->GetCollection(), static_cast<TReferentCollection*>(menu));
  EXPECT_TRUE(fresh->HasFlag(TReferentItem::rfNew));
  EXPECT_TRUE(w.Rows().Rows().empty()) << "no dish was made";
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_TRUE(view.InspectorView()->isAncestorOf(QApplication::focusWidget()) ||
              QApplication::focusWidget() == view.InspectorView());
  EXPECT_EQ(view.Commands().FocusedArea(), TvqArea::Inspector);
  ASSERT_NE(w.Inspector().FocusedRow(), nullptr);
  EXPECT_EQ(w.Inspector().GetFocusedPropName(), "Name");
  EXPECT_EQ(view.InspectorView()->currentIndex(), view.InspectorView()->IndexOf(w.Inspector().FocusedRow(), 0));
  EXPECT_EQ(tree->SelectedGroups(), std::vector<TReferentItem*>{fresh});
  rootItem = tree->topLevelItem(0);
  EXPECT_EQ(rootItem->childCount(), topGroups + 1);
  EXPECT_TRUE(uitest::SaveScreenshot(view, "refedit_window_new_group"));
  ASSERT_TRUE(w.Session().Undo());
  QApplication::processEvents();
  EXPECT_EQ(tree->topLevelItem(0)->childCount(), topGroups);
  EXPECT_TRUE(tree->SelectedGroups().empty());
  EXPECT_EQ(menu->GetCount(), categories);
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// An undone new category leaves the tree and the selection.
TEST_F(EditorChainMenus, AnUndoneNewCategoryLeavesTheTree) {
  Login("Admin", password_);
  window_ = std::make_unique<TfmTestMenu>(ProgramDialogs());
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  auto* menu = dynamic_cast<TClassifier*>(w.Classifier());
  ASSERT_NE(menu, nullptr);
  TReferentItem* root = menu->GetRoot();
  w.Tree()->SetShowRoot(true);
  w.Tree()->drawTreeItems();
  ASSERT_TRUE(w.SelectGroups({root}));
  const size_t topGroups = w.Tree()->NodeOf(root)->Children.size();
  const int32_t count = menu->GetCount();
  TReferentItem* fresh = w.Transfer().AddNewGroup(menu, nullptr, root);
  ASSERT_NE(fresh, nullptr) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_EQ(w.Tree()->NodeOf(root)->Children.size(), topGroups + 1);
  ASSERT_TRUE(w.Session().Undo());
  EXPECT_EQ(w.Session().Added(), mmNone);
  EXPECT_TRUE(w.SelectedGroups().empty());
  EXPECT_EQ(w.Tree()->NodeOf(root)->Children.size(), topGroups);
  EXPECT_EQ(menu->GetCount(), count);
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// In the menu window an inspector edit of a dish is pending until a send;
// when the send fails (the dish's name was cleared) and the manager keeps
// the edit, the switch to another category is refused and the old category
// and its rows stay.
TEST_F(EditorChainMenus, AFailedSendRefusesTheCategorySwitch) {
  Login("Admin", password_);
  window_ = std::make_unique<TfmTestMenu>(ProgramDialogs());
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  int dishesTab = -1;
  for (size_t i = 0; i < w.TabSet().List().size(); ++i)
    if (w.TabSet().List()[i].Collection != nullptr && w.TabSet().List()[i].Collection->GetRefID() == kMenuItemsRefNo)
      dishesTab = static_cast<int>(i);
  ASSERT_GE(dishesTab, 0);
  ASSERT_TRUE(w.SelectTab(dishesTab));
  std::vector<TReferentItem*> categories;
  for (const auto& node : FirstLevel(w)) {
    ASSERT_TRUE(w.SelectGroups({node->Item}));
    if (!w.Rows().Rows().empty()) categories.push_back(node->Item);
  }
  ASSERT_GE(categories.size(), 2u);
  ASSERT_TRUE(w.SelectGroups({categories[0]}));
  ASSERT_TRUE(w.SelectRows({0}, true));
  TReferentItem* dish = w.Rows().Selected().at(0);
  const std::string before = dish->GetItemName();
  ASSERT_TRUE(TypeName(""));
  EXPECT_EQ(w.Session().Modified(), mmItems) << "the edit is pending";
  EXPECT_TRUE(w.Session().SaveUndoEnabled());

  asked_.answer = false;  // "Undo changes and continue?" No
  EXPECT_FALSE(w.SelectGroups({categories[1]}));
  ASSERT_EQ(asked_.questions.size(), 1u);
  EXPECT_EQ(asked_.questions[0], "Undo changes and continue?") << asked_.messages[0];
  EXPECT_EQ(w.SelectedGroups(), std::vector<TReferentItem*>{categories[0]});
  EXPECT_GE(w.Rows().RowOf(dish), 0) << "the old category's rows stay";
  EXPECT_EQ(w.Session().Modified(), mmItems) << "the edit is still pending";
  EXPECT_EQ(ServerName(dish), before);
}

// Tabs over several groups: a tab shows only when it applies to each group
// alone, though it applies to one of them.
TEST_F(EditorChainMenus, TabsShowOnlyWhenTheyApplyToEachSelectedGroup) {
  Login("Admin", password_);
  window_ = std::make_unique<TfmTestOddMenu>(ProgramDialogs());
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  // Shown on its first node, the root; without any group every leaf applies.
  ASSERT_EQ(w.SelectedGroups(), std::vector<TReferentItem*>{w.Tree()->TopNodes().front()->Item});
  ASSERT_TRUE(w.SelectGroups({}));
  int dishesTab = -1;
  for (size_t i = 0; i < w.TabSet().List().size(); ++i) {
    EXPECT_TRUE(w.TabSet().List()[i].Visible)
        << w.TabSet().List()[i].Caption << ": every leaf applies to the classifier";
    if (w.TabSet().List()[i].Collection != nullptr && w.TabSet().List()[i].Collection->GetRefID() == kMenuItemsRefNo)
      dishesTab = static_cast<int>(i);
  }
  ASSERT_GE(dishesTab, 0);
  TReferentItem* odd = nullptr;
  TReferentItem* even = nullptr;
  for (const auto& node : FirstLevel(w)) (node->Item->GetIdent() % 2 != 0 ? odd : even) = node->Item;
  ASSERT_NE(odd, nullptr);
  ASSERT_NE(even, nullptr);
  struct Case {
    std::vector<TReferentItem*> groups;
    bool dishes;
  } cases[] = {{{odd}, true}, {{even}, false}, {{odd, even}, false}, {{even, odd}, false}, {{odd}, true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(w.SelectGroups(c.groups));
    EXPECT_EQ(w.TabSet().List()[size_t(dishesTab)].Visible, c.dishes) << c.groups.size() << " groups";
    for (size_t i = 0; i < w.TabSet().List().size(); ++i) {
      if (static_cast<int>(i) != dishesTab) {
        EXPECT_TRUE(w.TabSet().List()[i].Visible) << w.TabSet().List()[i].Caption;
      }
    }
    if (c.dishes) {
      ASSERT_TRUE(w.SelectTab(dishesTab));
    }
  }
  EXPECT_TRUE(w.Policies().Tabs->TabAppliesTo(w.TabSet().List()[size_t(dishesTab)], {odd, even}))
      << "it applies to one of the two";
}

// The window's tab bar shows the controller's visible tabs and follows the
// groups; a click switches the rows' tab, and a switch refused by a failed
// send (the pending dish edit kept) leaves the bar on the old tab.
TEST_F(EditorChainMenus, TheTabBarFollowsTheVisibleTabsAndSwitchesThem) {
  Login("Admin", password_);
  window_ = std::make_unique<TfmTestOddMenu>(ProgramDialogs());
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  int dishesTab = -1;
  for (size_t i = 0; i < w.TabSet().List().size(); ++i)
    if (w.TabSet().List()[i].Collection != nullptr && w.TabSet().List()[i].Collection->GetRefID() == kMenuItemsRefNo)
      dishesTab = static_cast<int>(i);
  ASSERT_GE(dishesTab, 0);
  std::vector<TReferentItem*> odds;
  TReferentItem* even = nullptr;
  for (const auto& node : FirstLevel(w)) {
    if (node->Item->GetIdent() % 2 != 0)
      odds.push_back(node->Item);
    else
      even = node->Item;
  }
  ASSERT_FALSE(odds.empty());
  ASSERT_NE(even, nullptr);
  TfmRefEditView view(w);
  view.resize(900, 420);
  view.show();
  QApplication::processEvents();
  QTabBar* bar = view.TabBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->objectName(), "tabItems");
  TvqClassTreeView* tree = view.Tree();
  ASSERT_NE(tree, nullptr);
  const auto barPlace = [&](int tab) {
    for (int i = 0; i < bar->count(); ++i)
      if (view.TabOfBarIndex(i) == tab) return i;
    return -1;
  };
  const auto expectBarShowsTabs = [&](const std::string& where) {
    QStringList visible;
    for (const TvqTab& tab : w.TabSet().List())
      if (tab.Visible) visible << QString::fromStdString(tab.Caption);
    QStringList shown;
    for (int i = 0; i < bar->count(); ++i) shown << bar->tabText(i);
    EXPECT_EQ(shown, visible) << where;
    EXPECT_EQ(bar->currentIndex(), barPlace(w.TabSet().Index())) << where;
    EXPECT_GE(bar->currentIndex(), 0) << where;
  };
  expectBarShowsTabs("the classifier");
  const auto click = [&](int tab) {
    const int place = barPlace(tab);
    if (place < 0) return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(place).center());
    QApplication::processEvents();
    return true;
  };

  struct Case {
    TReferentItem* group;
    bool dishes;
  } cases[] = {{odds[0], true}, {even, false}, {odds[0], true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(tree->SelectGroup(c.group));
    QApplication::processEvents();
    EXPECT_EQ(barPlace(dishesTab) >= 0, c.dishes) << c.group->GetIdent();
    expectBarShowsTabs("group " + std::to_string(c.group->GetIdent()));
    if (c.dishes) {
      ASSERT_TRUE(click(dishesTab));
      EXPECT_EQ(w.TabSet().Index(), dishesTab) << "the click switches";
      expectBarShowsTabs("the dishes");
    }
  }
  for (TReferentItem* odd : odds) {
    ASSERT_TRUE(tree->SelectGroup(odd));
    QApplication::processEvents();
    if (!w.Rows().Rows().empty()) break;
  }
  ASSERT_EQ(w.TabSet().Index(), dishesTab);
  ASSERT_FALSE(w.Rows().Rows().empty()) << "no odd category with dishes";
  EXPECT_EQ(view.List()->count(), static_cast<int>(w.Rows().Rows().size()));
  EXPECT_TRUE(uitest::SaveScreenshot(view, "refedit_window_tabs"));

  int other = -1;
  for (int i = 0; i < bar->count() && other < 0; ++i)
    if (view.TabOfBarIndex(i) != dishesTab && bar->isTabEnabled(i)) other = view.TabOfBarIndex(i);
  ASSERT_GE(other, 0) << "no second tab to switch to";
  ASSERT_TRUE(w.SelectRows({0}, true));
  ASSERT_TRUE(TypeName(""));
  ASSERT_EQ(w.Session().Modified(), mmItems) << "the edit is pending";
  asked_.answer = false;  // "Undo changes and continue?" No
  ASSERT_TRUE(click(other));
  ASSERT_EQ(asked_.questions.size(), 1u);
  EXPECT_EQ(asked_.questions[0], "Undo changes and continue?");
  EXPECT_EQ(w.TabSet().Index(), dishesTab) << "the switch is refused";
  EXPECT_EQ(bar->currentIndex(), barPlace(dishesTab)) << "the bar is back on the dishes";
  EXPECT_EQ(w.Session().Modified(), mmItems) << "the edit is still pending";
  expectBarShowsTabs("after the refusal");
}

// The "Properties" tab of the menu window inspects the selected category:
// its rename is pending as a groups edit, saved, and read by the peer.
TEST_F(EditorChainMenus, ThePropertiesTabEditsTheSelectedCategory) {
  Login("Admin", password_);
  TChildProcess& b = Peer();
  window_ = std::make_unique<TfmTestMenu>(ProgramDialogs());
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  int properties = -1;
  for (size_t i = 0; i < w.TabSet().List().size(); ++i)
    if (w.TabSet().List()[i].Properties) properties = static_cast<int>(i);
  ASSERT_EQ(properties, static_cast<int>(w.TabSet().List().size()) - 1) << "the last tab";
  EXPECT_EQ(w.TabSet().List()[size_t(properties)].Caption, "Properties");
  EXPECT_TRUE(w.TabSet().List()[size_t(properties)].Visible);
  EXPECT_NE(w.TabSet().Index(), properties) << "an item tab comes first";
  TReferentItem* category = FirstLevel(w).front()->Item;
  ASSERT_TRUE(w.SelectGroups({category}));
  ASSERT_TRUE(w.SelectRows({0}, true));
  EXPECT_NE(w.Inspector().InspectedObject(), category) << "the list's item is inspected";

  ASSERT_TRUE(w.SelectTab(properties));
  EXPECT_TRUE(w.PropertiesPage());
  EXPECT_TRUE(w.Rows().Rows().empty());
  EXPECT_EQ(w.Inspector().InspectedObject(), category);
  ASSERT_TRUE(TypeName("Renamed category"));
  EXPECT_EQ(w.Session().Modified(), mmGroups);
  ASSERT_TRUE(w.Session().Save()) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_EQ(w.Session().Modified(), mmNone);
  EXPECT_EQ(PeerPrint(b, category, "Name"), "OK Renamed category");
  // Another category on the Properties page is inspected in its place.
  TReferentItem* other = FirstLevel(w).back()->Item;
  ASSERT_NE(other, category);
  ASSERT_TRUE(w.SelectGroups({other}));
  EXPECT_EQ(w.Inspector().InspectedObject(), other);
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

}  // namespace
}  // namespace vq::test
