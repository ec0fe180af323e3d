// The editor window over the demo chain: locks of departed holders, add
// commands, copies, pastes and drags between categories, browse modes, the
// inspector's help and the find box.
#include "demochain_fixture.h"
#include "kernel/programcontext.h"
#include "support/currentdialogs.h"

namespace vq::test {
namespace {

// A suite of its own: each file has its own copy of the fixture.
class EditorChainCopies : public EditorChain {};

// A station that dies holding a lock leaves no lock behind: the server
// frees it with the station's connection.
TEST_F(EditorChainCopies, AKilledHolderReleasesItsLock) {
  Login("Admin", password_);
  TfmRefEdit& w = Open();
  ASSERT_TRUE(w.SelectRows({1}, true));
  TReferentItem* item = w.Rows().Selected().at(0);
  TChildProcess& b = Peer();
  const std::string name = item->GetCollection()->GetNameText();
  EXPECT_EQ(b.Ask("load " + name).rfind("OK", 0), 0u);
  ASSERT_EQ(b.Ask("lock " + name + " " + std::to_string(item->GetIdent())), "OK 1");
  EXPECT_FALSE(TypeName("Not mine"));
  b.Kill();
  // The server notices the closed connection on its own time: each try is a round trip to it.
  bool edited = false;
  for (int attempt = 0; attempt < 200 && !edited; ++attempt) {
    edited = TypeName("Mine after the kill");
    if (!edited) ServerName(item);
  }
  ASSERT_TRUE(edited) << (asked_.messages.empty() ? "" : asked_.messages.back());
  ASSERT_TRUE(w.Session().Save()) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_EQ(ServerName(item), "Mine after the kill");
}

// The menu's categories as a chooser lists them: a window without tree over
// the category classifier.
class TfmTestCategories : public TfmRefEdit {
 public:
  using TfmRefEdit::TfmRefEdit;
  static constexpr const char* kFormName = "TfmTestCategories";
  std::string FormClassName() const override { return kFormName; }
  void InitForm() override {
    SetCollectionNo(kCategListRefNo);
    TfmRefEdit::InitForm();
  }
};

// Dishes name the categories as their parent collection: in the dishes
// window without tree the add command has the user pick the category (a
// cancel makes nothing), the dish goes under it and the peer reads both.
TEST_F(EditorChainCopies, AnAddOnTheDishesWindowAsksForTheCategory) {
  Login("Admin", password_);
  TChildProcess& b = Peer();
  TReferentCollection* categories = GetCollectionByRefNo(kCategListRefNo, true, true);
  ASSERT_NE(categories, nullptr);
  RegisterEditorForm(categories->GetItemClass(), RefEditFormClassOf<TfmTestCategories>(), kRefEditModeChoose);
  ScopeExit reset([this] {
    dialogs_.OnChooser(nullptr);
    ClearEditorForms();
  });
  TfmRefEdit& w = OpenDishes();
  ASSERT_FALSE(w.CommandSet().AddActions().empty()) << "a category can be chosen, so the dishes get commands";
  TvqAddAction& command = *w.CommandSet().AddActions().front();
  const size_t rows = w.Rows().Rows().size();
  TReferentItem* picked = nullptr;
  for (bool ok : {false, true}) {
    dialogs_.OnChooser([&](TfmRefEdit& chooser) {
      EXPECT_EQ(chooser.ModalSelect(), 1);
      if (!chooser.SelectRows({0}, true) || chooser.Rows().Selected().empty()) return false;
      picked = chooser.Rows().Selected().front();
      return ok && chooser.OkEnabled();
    });
    TReferentItem* made = w.Policies().Make->ExecuteAddAction(command);
    if (!ok) {
      EXPECT_EQ(made, nullptr) << "a cancelled pick";
      EXPECT_EQ(w.Rows().Rows().size(), rows);
      EXPECT_EQ(w.Session().ChangeCount(), 0);
      continue;
    }
    ASSERT_NE(made, nullptr) << (asked_.messages.empty() ? "" : asked_.messages.back());
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(w.Transfer().NewItemOwner(), picked);
    EXPECT_EQ(ObjectAs<TCustomNamedClassifierItem>(made)->GetMainParentIdent(), picked->GetIdent());
    EXPECT_EQ(w.Rows().Selected(), std::vector<TReferentItem*>{made});
    ASSERT_TRUE(TypeName("Owned dish"));
    ASSERT_TRUE(w.Session().Save()) << (asked_.messages.empty() ? "" : asked_.messages.back());
    EXPECT_EQ(PeerPrint(b, made, "Name"), "OK Owned dish");
    EXPECT_EQ(PeerPrint(b, made, "Parent"), "OK " + std::to_string(picked->GetIdent()));
  }
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// The dishes editor of a form whose dishes need no category chosen.
class TfmTestOwnedDishes : public TfmTestDishes {
 public:
  using TfmTestDishes::TfmTestDishes;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmTestOwnedDishes, TfmTestDishes::TRules> {
   public:
    using TFormRules<TfmTestOwnedDishes, TfmTestDishes::TRules>::TFormRules;

    bool TabOffersCreate(const TvqTab&) override { return true; }
  };

 private:
  TRules rules_{*this};
};

// The add command, a copy into the tab and a transfer under a group, each
// reaching the server through the window's one commit.
TEST_F(EditorChainCopies, AddCommandsCopiesAndTransfersAreSavedOnTheServer) {
  Login("Admin", password_);
  TChildProcess& b = Peer();
  window_ = std::make_unique<TfmTestOwnedDishes>(ProgramDialogs());
  window_->AfterConstruction();
  window_->FormShow();
  dialogs_.OnConfirm = [](const std::string&) { return true; };
  TfmRefEdit& w = *window_;
  ASSERT_GT(w.Rows().Rows().size(), 1u);
  ASSERT_FALSE(w.CommandSet().AddActions().empty());
  TvqAddAction& command = *w.CommandSet().AddActions().front();
  bool visible = false, enabled = false;
  w.Policies().Make->UpdateAddAction(command, visible, enabled);
  ASSERT_TRUE(enabled);
  ASSERT_TRUE(command.Execute()) << (asked_.messages.empty() ? "" : asked_.messages.back());
  ASSERT_EQ(w.Rows().Selected().size(), 1u);
  TReferentItem* made = w.Rows().Selected().front();
  ASSERT_TRUE(TypeName("Command dish"));
  ASSERT_TRUE(w.Session().Save()) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_EQ(PeerPrint(b, made, "Name"), "OK Command dish");

  TReferentItem* source = w.Rows().Rows().front().second;
  std::vector<TReferentItem*> created;
  EXPECT_EQ(w.Transfer().AddItemsToTab(w.TabSet().Current(), {source, nullptr}, nullptr, created, false), 1);
  ASSERT_EQ(created.size(), 1u);
  TReferentItem* copy = created.front();
  EXPECT_NE(copy, source);
  EXPECT_TRUE(copy->HasFlag(TReferentItem::rfNew));
  EXPECT_EQ(w.Session().ChangeCount(), 1);
  w.Transfer().SelectCreated(created);
  ASSERT_TRUE(TypeName("Copied dish"));
  ASSERT_TRUE(w.Session().Save()) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_EQ(w.Session().ChangeCount(), 0);
  EXPECT_FALSE(copy->HasFlag(TReferentItem::rfNew));
  EXPECT_EQ(PeerPrint(b, copy, "Name"), "OK Copied dish");
  for (const char* kept : {"Parent", "ModiScheme", "TaxDishType"}) {
    const std::string value = PeerPrint(b, source, kept);
    EXPECT_EQ(value.rfind("OK", 0), 0u) << kept << ": " << value;
    EXPECT_EQ(PeerPrint(b, copy, kept), value) << "the copy keeps the source's " << kept;
  }

  // A deleted dish moved into the ordinary view comes back.
  ASSERT_TRUE(w.Transfer().DeleteItems({copy})) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_EQ(PeerPrint(b, copy, "Status"), kServerDeleted);
  ASSERT_TRUE(w.Transfer().AddItemsToGroup(w.TabSet().Current(), {copy}, nullptr))
      << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_FALSE(IsItemDeleted(copy));
  EXPECT_EQ(PeerPrint(b, copy, "Status"), kServerInactive);
  EXPECT_NE(std::find(w.Rows().Selected().begin(), w.Rows().Selected().end(), copy), w.Rows().Selected().end());
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// Three dishes copied in one menu window and pasted into another category
// in a second window: new dishes under that category, saved in one commit,
// which the peer reads; a cut then moves a dish and empties the clipboard.
TEST_F(EditorChainCopies, DishesCopiedInOneWindowArePastedIntoAnotherCategory) {
  Login("Admin", password_);
  TChildProcess& b = Peer();
  dialogs_.OnConfirm = [](const std::string&) { return true; };
  std::unique_ptr<TfmRefEdit> windows[2];
  int dishesTab = -1;
  for (auto& w : windows) {
    w = std::make_unique<TfmTestMenu>(ProgramDialogs());
    w->AfterConstruction();
    w->FormShow();
    for (size_t i = 0; i < w->TabSet().List().size(); ++i)
      if (w->TabSet().List()[i].Collection != nullptr &&
          w->TabSet().List()[i].Collection->GetRefID() == kMenuItemsRefNo)
        dishesTab = static_cast<int>(i);
    ASSERT_GE(dishesTab, 0);
    ASSERT_TRUE(w->SelectTab(dishesTab));
  }
  TfmRefEdit& a = *windows[0];
  TfmRefEdit& target = *windows[1];
  std::vector<TReferentItem*> categories;
  for (const auto& node : FirstLevel(a)) {
    ASSERT_TRUE(a.SelectGroups({node->Item}));
    if (a.Rows().Rows().size() >= 3) categories.push_back(node->Item);
  }
  ASSERT_GE(categories.size(), 2u);
  ASSERT_TRUE(a.SelectGroups({categories[0]}));
  ASSERT_TRUE(a.SelectRows({0, 1, 2}, true));
  const std::vector<TReferentItem*> sources = a.Rows().Selected();
  ASSERT_EQ(sources.size(), 3u);
  TvqCopyPasteProcessor& clip = GetCopyPasteProcessor();
  TRefEditClipCommands fromA(a, clip), intoB(target, clip);
  ASSERT_TRUE(fromA.Copy(TvqArea::Items));
  ASSERT_EQ(clip.EntryCount(), 3);

  ASSERT_TRUE(target.SelectGroups({categories[1]}));
  const size_t before = target.Rows().Rows().size();
  // The tree takes no dishes as groups; the list does.
  EXPECT_FALSE(intoB.PasteState(TvqArea::Groups, false).Enabled);
  EXPECT_TRUE(intoB.PasteState(TvqArea::Items, false).Enabled);
  ASSERT_EQ(intoB.Paste(TvqArea::Items, false), 3) << (asked_.messages.empty() ? "" : asked_.messages.back());
  const std::vector<TReferentItem*> copies = target.Rows().Selected();
  ASSERT_EQ(copies.size(), 3u);
  EXPECT_EQ(target.Rows().Rows().size(), before + 3);
  ASSERT_TRUE(target.Session().Save()) << (asked_.messages.empty() ? "" : asked_.messages.back());
  for (size_t i = 0; i < copies.size(); ++i) {
    EXPECT_EQ(std::find(sources.begin(), sources.end(), copies[i]), sources.end());
    EXPECT_FALSE(copies[i]->HasFlag(TReferentItem::rfNew));
    EXPECT_EQ(PeerPrint(b, copies[i], "Parent"), "OK " + std::to_string(categories[1]->GetIdent()));
    EXPECT_EQ(PeerPrint(b, copies[i], "Name"), PeerPrint(b, sources[i], "Name"));
  }
  EXPECT_EQ(clip.EntryCount(), 3) << "a copy can be pasted again";

  // A cut: the dish moves under the other category at once.
  ASSERT_TRUE(a.SelectRows({1, 2}, false));
  ASSERT_EQ(a.Rows().Selected().size(), 1u);
  TReferentItem* moved = a.Rows().Selected().front();
  ASSERT_TRUE(fromA.Cut(TvqArea::Items));
  EXPECT_TRUE(clip.IsCut(moved));
  EXPECT_EQ(GetItemStateWithCut(moved, false), 5);
  EXPECT_FALSE(intoB.PasteState(TvqArea::Items, true).Visible) << "no subitems for a cut";
  ASSERT_EQ(intoB.Paste(TvqArea::Items, false), 1) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_EQ(PeerPrint(b, moved, "Parent"), "OK " + std::to_string(categories[1]->GetIdent()));
  EXPECT_EQ(clip.EntryCount(), 0) << "a pasted cut is used up";
  EXPECT_FALSE(clip.IsCut(moved));
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// A dish dragged from one menu window onto another category's node in a
// second window moves there at once; onto its own category it is refused.
TEST_F(EditorChainCopies, ADishDraggedOntoAnotherCategoryMovesThere) {
  Login("Admin", password_);
  TChildProcess& b = Peer();
  std::unique_ptr<TfmRefEdit> windows[2];
  for (auto& w : windows) {
    w = std::make_unique<TfmTestMenu>(ProgramDialogs());
    w->AfterConstruction();
    w->FormShow();
    for (size_t i = 0; i < w->TabSet().List().size(); ++i) {
      if (w->TabSet().List()[i].Collection != nullptr &&
          w->TabSet().List()[i].Collection->GetRefID() == kMenuItemsRefNo) {
        ASSERT_TRUE(w->SelectTab(static_cast<int>(i)));
      }
    }
  }
  TfmRefEdit& from = *windows[0];
  std::vector<TReferentItem*> categories;
  for (const auto& node : FirstLevel(from)) {
    ASSERT_TRUE(from.SelectGroups({node->Item}));
    if (!from.Rows().Rows().empty()) categories.push_back(node->Item);
  }
  ASSERT_GE(categories.size(), 2u);
  ASSERT_TRUE(from.SelectGroups({categories[0]}));
  TReferentItem* dish = from.Rows().Rows().front().second;
  TRefEditDrops source(from), target(*windows[1]);
  ASSERT_TRUE(source.StartDrag({dish}));
  EXPECT_EQ(GetDragItems(), std::vector<TReferentItem*>{dish});
  EXPECT_EQ(target.Compute(TDropSpot::Tree, categories[0]).Kind, dkNone) << "its own category";
  const TDropState onOther = target.Compute(TDropSpot::Tree, categories[1]);
  EXPECT_EQ(onOther.Kind, dkMove);
  EXPECT_EQ(DropCursor(onOther.Kind), -3004);
  windows[1]->SetReadOnly(true);
  EXPECT_FALSE(target.Accepts(TDropSpot::Tree, categories[1])) << "a read-only window takes no drop";
  windows[1]->SetReadOnly(false);
  ASSERT_TRUE(target.Drop(TDropSpot::Tree, categories[1])) << (asked_.messages.empty() ? "" : asked_.messages.back());
  target.EndDrag();
  EXPECT_TRUE(GetDragItems().empty());
  EXPECT_EQ(PeerPrint(b, dish, "Parent"), "OK " + std::to_string(categories[1]->GetIdent()));
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// The referring items of a fiscal group are the dishes that carry it: the
// reference links give at most 255 of them in the dishes' order, the
// link-editor collector the rest; a deleted dish gets no row.
TEST_F(EditorChainCopies, AFiscalGroupsReferringItemsListItsDishes) {
  Login("Admin", password_);
  // The demo data ships no link catalogue: the record that a dish's
  // TaxDishType names a fiscal group is given here as the catalogue gives it.
  ReferringPropsHook.Set([](int32_t refNo, TRefLinkInfos& infos, bool fromCollection) {
    if (!fromCollection && refNo == kTaxDishTypesRefNo) infos.push_back({kMenuItemsRefNo, "TaxDishType"});
    return static_cast<int>(infos.size());
  });
  TReferentCollection* groups = GetCollectionByRefNo(kTaxDishTypesRefNo, true, true);
  TReferentCollection* dishes = GetCollectionByRefNo(kMenuItemsRefNo, true, true);
  // Each group's dishes in the collection's order.
  std::map<int32_t, std::vector<TReferentItem*>> carriers;
  for (int i = 0; i < dishes->GetCount(); ++i)
    if (auto* dish = dynamic_cast<TVQ7MenuItem*>(dishes->Item(i)); dish && !IsItemDeleted(dish))
      carriers[dish->FTaxDishType.Value()].push_back(dish);
  carriers.erase(0);
  ASSERT_GE(carriers.size(), 2u) << "the demo's dishes carry two fiscal groups";

  const auto dishesOf = [dishes](TReferentItem* group) {
    std::vector<TReferentItem*> listed;
    for (TReferentItem* row : ReferringItems(group))
      if (row->GetCollection() == dishes) listed.push_back(row);
    return listed;
  };
  std::size_t beyondLimit = 0;
  for (const auto& [ident, carrying] : carriers) {
    TReferentItem* group = groups->Find(ident);
    ASSERT_NE(group, nullptr);
    {
      UnregisterReferLinksCollector(&TReferLinksByGeneratedPropsCollector::Make);
      ScopeExit back([] { RegisterReferLinksCollector(&TReferLinksByGeneratedPropsCollector::Make); });
      const std::size_t kept = std::min<std::size_t>(carrying.size(), kReferLinksLimit);
      EXPECT_EQ(dishesOf(group), std::vector<TReferentItem*>(carrying.begin(), carrying.begin() + kept))
          << "group " << ident;
    }
    // TaxDishType's inspector editor is a link editor: every carrier is found.
    const std::vector<TReferentItem*> all = dishesOf(group);
    EXPECT_EQ(std::set<TReferentItem*>(all.begin(), all.end()),
              std::set<TReferentItem*>(carrying.begin(), carrying.end()))
        << "group " << ident;
    EXPECT_EQ(all.size(), carrying.size()) << "each dish once";
    if (carrying.size() > kReferLinksLimit) ++beyondLimit;
    EXPECT_EQ(ReferLinksCaption(group),
              "Items that refers to " + group->GetClassCaption() + " '" + group->GetCaption(false) + "'");
  }
  EXPECT_EQ(ReferLinksCaption(nullptr), "Items that refers to  '<Unknown>'");

  // A deleted dish is found but gets no row.
  const auto& [ident, carrying] = *std::min_element(
      carriers.begin(), carriers.end(), [](const auto& x, const auto& y) { return x.second.size() < y.second.size(); });
  TReferentItem* group = groups->Find(ident);
  const std::size_t before = ReferringItems(group).size();
  ASSERT_GT(before, 0u);
  TfmRefEdit& w = OpenDishes();
  TReferentItem* gone = carrying.front();
  ASSERT_TRUE(w.Transfer().DeleteItems({gone})) << (asked_.messages.empty() ? "" : asked_.messages.back());
  ASSERT_TRUE(IsItemDeleted(gone));
  const std::vector<TReferentItem*> after = ReferringItems(group);
  EXPECT_EQ(std::count(after.begin(), after.end(), gone), 0);
  EXPECT_EQ(after.size(), carrying.size() - 1);
  EXPECT_GT(beyondLimit, 0u) << "a group carried by more dishes than the reference links give";
}

// The menu editor whose add commands may work in overview mode.
class TfmTestOverviewMenu : public TfmTestMenu {
 public:
  using TfmTestMenu::TfmTestMenu;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmTestOverviewMenu, TfmTestMenu::TRules> {
   public:
    using TFormRules<TfmTestOverviewMenu, TfmTestMenu::TRules>::TFormRules;

    bool AllowAddInOverview(const TvqTab&) override { return true; }
  };

 private:
  TRules rules_{*this};
};

// The place of the dishes tab among a window's tabs; -1 without one.
int DishesTab(TfmRefEdit& w) {
  for (size_t i = 0; i < w.TabSet().List().size(); ++i)
    if (w.TabSet().List()[i].Collection != nullptr && w.TabSet().List()[i].Collection->GetRefID() == kMenuItemsRefNo)
      return static_cast<int>(i);
  return -1;
}

std::set<TReferentItem*> RowSet(TfmRefEdit& w) {
  std::set<TReferentItem*> rows;
  for (const TListRow& row : w.Rows().Rows()) rows.insert(row.first);
  return rows;
}

// The browse modes over the menu's categories: the root's own dishes in the
// usual mode, every category's dishes below it with "Include Subtrees",
// every dish of the collection in overview with the tree hidden; the
// commands switch and check them, a selected dish stays selected, and add
// commands work in overview only where the form allows it.
TEST_F(EditorChainCopies, TheBrowseModesListTheMenusDishesByCategory) {
  Login("Admin", password_);
  window_ = std::make_unique<TfmTestMenu>(ProgramDialogs());
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  const int dishesTab = DishesTab(w);
  ASSERT_GE(dishesTab, 0);
  ASSERT_TRUE(w.SelectTab(dishesTab));
  TReferentCollection* dishes = w.TabSet().List()[size_t(dishesTab)].Collection;
  auto* menu = dynamic_cast<TClassifier*>(w.Classifier());
  ASSERT_NE(menu, nullptr);
  TReferentItem* root = menu->GetRoot();

  // What the usual mode lists for each category, gathered one by one.
  std::set<TReferentItem*> byCategory;
  std::map<TReferentItem*, std::set<TReferentItem*>> ofCategory;
  for (const auto& node : FirstLevel(w)) {
    ASSERT_TRUE(w.SelectGroups({node->Item}));
    ofCategory[node->Item] = RowSet(w);
    byCategory.insert(ofCategory[node->Item].begin(), ofCategory[node->Item].end());
  }
  ASSERT_GE(ofCategory.size(), 2u);
  std::set<TReferentItem*> everyDish;
  for (int32_t i = 0; i < dishes->GetCount(); ++i) {
    auto* dish = static_cast<TReferentItem*>(dishes->GetItem(i));
    if (dish->GetIdent() != 0 && !IsItemDeleted(dish)) everyDish.insert(dish);
  }
  ASSERT_TRUE(w.SelectGroups({root}));
  const std::set<TReferentItem*> rootOwn = RowSet(w);
  std::set<TReferentItem*> subtree = rootOwn;
  subtree.insert(byCategory.begin(), byCategory.end());
  ASSERT_GT(byCategory.size(), rootOwn.size()) << "the dishes lie in the categories";

  TfmRefEditView view(w);
  view.resize(900, 420);
  view.show();
  QApplication::processEvents();
  QAction* usual = view.CommandAction("aUsualMode");
  QAction* groups = view.CommandAction("aGroupMode");
  QAction* scan = view.CommandAction("aScanMode");
  ASSERT_TRUE(usual && groups && scan);
  struct Step {
    QAction* action;
    TBrowseMode mode;
    const std::set<TReferentItem*>* rows;
    bool treeShown;
  } steps[] = {
      {groups, bmSubtrees, &subtree, true},  {groups, bmUsual, &rootOwn, true},
      {scan, bmOverview, &everyDish, false}, {groups, bmSubtrees, &subtree, true},
      {scan, bmOverview, &everyDish, false}, {scan, bmUsual, &rootOwn, true},
      {scan, bmOverview, &everyDish, false}, {usual, bmUsual, &rootOwn, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.action->objectName().toStdString() + " to " + std::to_string(step.mode));
    view.UpdateCommands();
    ASSERT_TRUE(step.action->isVisible() && step.action->isEnabled());
    step.action->trigger();
    EXPECT_EQ(w.Rows().BrowseMode(), step.mode);
    EXPECT_EQ(RowSet(w), *step.rows);
    EXPECT_EQ(view.List()->count(), static_cast<int>(step.rows->size()));
    EXPECT_EQ(view.Tree()->isVisible(), step.treeShown);
    view.UpdateCommands();
    EXPECT_EQ(usual->isChecked(), step.mode == bmUsual);
    EXPECT_EQ(groups->isChecked(), step.mode == bmSubtrees);
    EXPECT_EQ(scan->isChecked(), step.mode == bmOverview);
  }

  // A dish selected in its category stays selected across the modes.
  TReferentItem* category = ofCategory.rbegin()->first;
  ASSERT_FALSE(ofCategory.rbegin()->second.empty());
  ASSERT_TRUE(w.SelectGroups({category}));
  const int row = static_cast<int>(w.Rows().Rows().size()) - 1;
  ASSERT_TRUE(w.SelectRows({row}, true));
  TReferentItem* dish = w.Rows().Selected().at(0);
  for (TBrowseMode mode : {bmOverview, bmSubtrees, bmUsual}) {
    ASSERT_TRUE(w.SetBrowseMode(mode));
    EXPECT_EQ(w.Rows().Selected(), std::vector<TReferentItem*>{dish}) << mode;
    EXPECT_EQ(w.Inspector().InspectedObject(), dish) << mode;
  }

  // The dishes' add command in overview, as the form decides.
  for (const bool allowed : {false, true}) {
    SCOPED_TRACE(allowed);
    std::unique_ptr<TfmRefEdit> form = allowed ? std::unique_ptr<TfmRefEdit>(new TfmTestOverviewMenu(ProgramDialogs()))
                                               : std::make_unique<TfmTestMenu>(ProgramDialogs());
    form->AfterConstruction();
    form->FormShow();
    ASSERT_TRUE(form->SelectTab(DishesTab(*form)));
    ASSERT_TRUE(form->SelectGroups({category}));
    TvqAddAction* add = nullptr;
    for (const std::unique_ptr<TvqAddAction>& a : form->CommandSet().AddActions())
      if (a->TabIndex == DishesTab(*form) && a->InToolbar) add = a.get();
    ASSERT_NE(add, nullptr);
    for (TBrowseMode mode : {bmUsual, bmOverview}) {
      ASSERT_TRUE(form->SetBrowseMode(mode));
      bool visible = false, enabled = false;
      form->Policies().Make->UpdateAddAction(*add, visible, enabled);
      EXPECT_EQ(enabled, mode == bmUsual || allowed) << mode;
    }
  }
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// A window starts on its first node; the next window of the same form class
// starts on the groups the last one showed, with their rows.
TEST_F(EditorChainCopies, TheNextMenuWindowStartsOnTheLastWindowsCategories) {
  Login("Admin", password_);
  auto first = std::make_unique<TfmTestMenu>(ProgramDialogs());
  first->AfterConstruction();
  first->FormShow();
  ASSERT_FALSE(first->Tree()->TopNodes().empty());
  EXPECT_EQ(first->SelectedGroups(), std::vector<TReferentItem*>{first->Tree()->TopNodes().front()->Item});
  const auto& level = FirstLevel(*first);
  ASSERT_GE(level.size(), 3u);
  const std::vector<TReferentItem*> picked{level[1]->Item, level[2]->Item};
  ASSERT_TRUE(first->SelectTab(DishesTab(*first)));
  ASSERT_TRUE(first->SelectGroups(picked));
  const std::set<TReferentItem*> rows = RowSet(*first);
  ASSERT_FALSE(rows.empty());
  first.reset();

  window_ = std::make_unique<TfmTestMenu>(ProgramDialogs());
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  EXPECT_EQ(w.SelectedGroups(), picked);
  ASSERT_TRUE(w.SelectTab(DishesTab(w)));
  EXPECT_EQ(RowSet(w), rows);
}

// The inspector hides what the inspected class hides: the category's on the
// Properties page, the dish's on the dishes tab; the table view hides what
// its rows' class hides.
TEST_F(EditorChainCopies, TheInspectorHidesWhatTheInspectedClassHides) {
  Login("Admin", password_);
  HiddenPropertiesHook.Set([](TObject* object, bool) {
    return ObjectAs<TVQ7MenuItem>(object) != nullptr ? std::vector<std::string>{"Comment"}
                                                     : std::vector<std::string>{"Status"};
  });
  window_ = std::make_unique<TfmTestMenu>(ProgramDialogs());
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  int properties = -1;
  for (size_t i = 0; i < w.TabSet().List().size(); ++i)
    if (w.TabSet().List()[i].Properties) properties = static_cast<int>(i);
  ASSERT_GE(properties, 0);
  TReferentItem* category = FirstLevel(w).front()->Item;
  ASSERT_TRUE(w.SelectGroups({category}));
  ASSERT_TRUE(w.SelectTab(properties));
  ASSERT_EQ(w.Inspector().InspectedObject(), category);
  EXPECT_NE(w.Inspector().FindRow("Name"), nullptr);
  EXPECT_EQ(w.Inspector().FindRow("Status"), nullptr) << "hidden for the category";

  ASSERT_TRUE(w.SelectTab(DishesTab(w)));
  ASSERT_FALSE(w.Rows().Rows().empty());
  ASSERT_TRUE(w.SelectRows({0}, true));
  EXPECT_NE(w.Inspector().FindRow("Status"), nullptr) << "a dish shows it";
  EXPECT_EQ(w.Inspector().FindRow("Comment"), nullptr);
  ASSERT_TRUE(w.ApplyViewMode(vmTable));
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  ASSERT_TRUE(w.SetupGrid(grid));
  EXPECT_NE(grid.FindPropertyColumn("Status"), nullptr);
  EXPECT_EQ(grid.FindPropertyColumn("Comment"), nullptr);
  ASSERT_TRUE(w.ApplyViewMode(vmList));
}

// The help bar under the inspector shows the focused property's caption
// and help; its command hides and shows it, kept in the form's HelpVisible.
TEST_F(EditorChainCopies, TheHelpBarShowsTheFocusedPropertysHelp) {
  Login("Admin", password_);
  window_ = std::make_unique<TfmTestMenu>(ProgramDialogs());
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  const int dishesTab = DishesTab(w);
  ASSERT_GE(dishesTab, 0);
  ASSERT_TRUE(w.SelectTab(dishesTab));
  ASSERT_TRUE(w.SetBrowseMode(bmOverview));
  ASSERT_FALSE(w.Rows().Rows().empty());
  ASSERT_TRUE(w.SelectRows({0}, true));
  TfmRefEditView view(w);
  view.resize(900, 460);
  view.show();
  QApplication::processEvents();
  EXPECT_FALSE(view.ItemHelp()->isVisible()) << "the menu form has no item help";
  QAction* help = view.CommandAction("aShowHelp");
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(w.HelpVisible()) << "shown by default";
  EXPECT_TRUE(help->isChecked());

  TvqInspectorRow* name = w.Inspector().FindRow("Name");
  ASSERT_NE(name, nullptr);
  view.InspectorView()->setCurrentIndex(view.InspectorView()->IndexOf(name, 0));
  QApplication::processEvents();
  EXPECT_TRUE(view.InspHelp()->isVisible());
  const std::string text = view.InspHelp()->text().toStdString();
  EXPECT_EQ(text, w.Inspector().HelpText());
  EXPECT_EQ(text.rfind(name->Caption + "::", 0), 0u) << text;
  EXPECT_TRUE(uitest::SaveScreenshot(view, "refedit_window_help_bar"));

  help->trigger();
  EXPECT_FALSE(w.HelpVisible());
  EXPECT_FALSE(view.InspHelp()->isVisible());
  EXPECT_FALSE(help->isChecked());
  help->trigger();
  EXPECT_TRUE(w.HelpVisible());
  EXPECT_TRUE(view.InspHelp()->isVisible());
}

// The find box under the dishes: Ctrl+F opens it with the focus in its
// edit, the typed text filters the rows at once, a text without rows turns
// it red, closing it lists every row again (leaving "Include Subtrees"),
// and the text comes back with it. A tab without a collection closes it.
TEST_F(EditorChainCopies, TheFindBoxFiltersTheDishesAsTheUserTypes) {
  Login("Admin", password_);
  window_ = std::make_unique<TfmTestMenu>(ProgramDialogs());
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  const int dishesTab = DishesTab(w);
  ASSERT_GE(dishesTab, 0);
  ASSERT_TRUE(w.SelectTab(dishesTab));
  auto* menu = dynamic_cast<TClassifier*>(w.Classifier());
  ASSERT_TRUE(w.SelectGroups({menu->GetRoot()}));
  TfmRefEditView view(w);
  view.resize(900, 460);
  view.show();
  view.activateWindow();
  QApplication::processEvents();
  QLineEdit* edit = view.FindEdit();
  ASSERT_NE(edit, nullptr);
  EXPECT_FALSE(view.FindBar()->isVisible()) << "closed at start";
  ASSERT_TRUE(w.SetBrowseMode(bmSubtrees));
  const std::set<TReferentItem*> all = RowSet(w);
  ASSERT_GT(all.size(), 10u);
  // A piece of one dish's name, typed in another case.
  const std::string name = w.Rows().Rows().front().first->GetItemName();
  const QString piece = QString::fromStdString(name).mid(1, 4).toUpper();
  ASSERT_EQ(piece.size(), 4);

  view.List()->setFocus();
  QApplication::processEvents();
  QTest::keyClick(view.List(), Qt::Key_F, Qt::ControlModifier);
  QApplication::processEvents();
  ASSERT_TRUE(view.FindBar()->isVisible());
  EXPECT_TRUE(view.CommandAction("aLookUp")->isChecked());
  EXPECT_TRUE(w.Rows().Find().Active());
  EXPECT_EQ(QApplication::focusWidget(), edit);
  EXPECT_EQ(RowSet(w), all) << "no text filters nothing";

  QTest::keyClicks(edit, piece);
  QApplication::processEvents();
  std::set<TReferentItem*> expected;
  for (TReferentItem* dish : all)
    if (QString::fromStdString(dish->GetItemName()).contains(piece, Qt::CaseInsensitive)) expected.insert(dish);
  ASSERT_FALSE(expected.empty());
  EXPECT_LT(expected.size(), all.size());
  EXPECT_EQ(RowSet(w), expected);
  EXPECT_EQ(view.List()->count(), static_cast<int>(expected.size()));
  EXPECT_EQ(QApplication::focusWidget(), edit) << "typing keeps the focus";
  EXPECT_EQ(edit->cursorPosition(), piece.size());
  const QColor normal = edit->palette().color(QPalette::Base);
  EXPECT_NE(normal, QColor(255, 102, 102));
  view.UpdateCommands();
  EXPECT_TRUE(view.CommandAction("aGroupMode")->isChecked());
  EXPECT_TRUE(uitest::SaveScreenshot(view, "refedit_window_find"));

  QTest::keyClicks(edit, "qqzz");
  QApplication::processEvents();
  EXPECT_TRUE(w.Rows().Rows().empty());
  EXPECT_EQ(w.Rows().FindColour(), 6711039);
  EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(255, 102, 102));
  for (int i = 0; i < 4; ++i) QTest::keyClick(edit, Qt::Key_Backspace);
  QApplication::processEvents();
  EXPECT_EQ(RowSet(w), expected);
  EXPECT_EQ(edit->palette().color(QPalette::Base), normal);

  // The close button: every row again, and the usual mode.
  auto* close = view.FindBar()->findChild<QToolButton*>("bbLookUpDone");
  ASSERT_NE(close, nullptr);
  QTest::mouseClick(close, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(view.FindBar()->isVisible());
  EXPECT_FALSE(w.Rows().Find().Active());
  EXPECT_EQ(w.Rows().BrowseMode(), bmUsual);
  std::set<TReferentItem*> rootOwn;
  ASSERT_TRUE(w.SetBrowseMode(bmUsual));
  rootOwn = RowSet(w);
  EXPECT_EQ(view.List()->count(), static_cast<int>(rootOwn.size()));

  // Reopened in overview: the text is back and filters again; closing keeps overview.
  ASSERT_TRUE(w.SetBrowseMode(bmOverview));
  view.CommandAction("aLookUp")->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(view.FindBar()->isVisible());
  EXPECT_EQ(edit->text(), piece);
  for (const TListRow& row : w.Rows().Rows())
    EXPECT_TRUE(QString::fromStdString(row.first->GetItemName()).contains(piece, Qt::CaseInsensitive));
  EXPECT_GE(w.Rows().Rows().size(), expected.size());

  // The Properties tab has no collection: the find box closes.
  int properties = -1;
  for (size_t i = 0; i < w.TabSet().List().size(); ++i)
    if (w.TabSet().List()[i].Properties) properties = static_cast<int>(i);
  ASSERT_GE(properties, 0);
  ASSERT_TRUE(w.SetBrowseMode(bmUsual));
  ASSERT_TRUE(w.SelectTab(properties));
  QApplication::processEvents();
  EXPECT_FALSE(w.Rows().Find().Active());
  EXPECT_FALSE(view.FindBar()->isVisible());
  view.UpdateCommands();
  EXPECT_FALSE(view.CommandAction("aLookUp")->isEnabled());

  // An add or a paste with the box open asks first; Yes closes the box as
  // its Close button does, leaving "Include Subtrees".
  ASSERT_TRUE(w.SelectTab(dishesTab));
  view.CommandAction("aLookUp")->trigger();
  ASSERT_TRUE(w.Rows().Find().Active());
  ASSERT_TRUE(w.SetBrowseMode(bmSubtrees));
  w.CommandSet().SetFocusedArea(TvqArea::Items);
  dialogs_.OnConfirm = [this](const std::string& text) {
    confirms_.push_back(text);
    return true;
  };
  EXPECT_TRUE(w.ConfirmFindReset());
  EXPECT_EQ(confirms_, std::vector<std::string>{kSearchResetQuestion});
  EXPECT_FALSE(w.Rows().Find().Active());
  EXPECT_EQ(w.Rows().BrowseMode(), bmUsual);
  QApplication::processEvents();
  EXPECT_FALSE(view.FindBar()->isVisible());
  EXPECT_TRUE(edit->text().isEmpty());
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// The tree's pictures follow the groups: the root node shows the root
// picture; a category made inactive shows its picture greyed until the
// change is undone; a category the peer renames shows the new name.
TEST_F(EditorChainCopies, TheTreesNodesFollowTheirCategoriesStateAndName) {
  Login("Admin", password_);
  ToolImageIndexHook.Set([](const std::string&) { return 7; });
  ScopeExit resetIndex([] { ToolImageIndexHook.Reset(); });
  ToolImageHook.Set([](int) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    image.setPixel(0, 0, qRgb(255, 255, 255));  // the transparent key
    return image;
  });
  ScopeExit resetImage([] { ToolImageHook.Reset(); });
  window_ = std::make_unique<TfmTestMenu>(ProgramDialogs());
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  TfmRefEditView view(w);
  TvqClassTreeView* tree = view.Tree();
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* rootItem = tree->topLevelItem(0);
  EXPECT_FALSE(rootItem->icon(0).isNull()) << "the root node's picture";
  ASSERT_GT(rootItem->childCount(), 1);
  const auto picture = [](QTreeWidgetItem* item) { return item->icon(0).pixmap(16, 16).toImage(); };
  TReferentItem* category = FirstLevel(w).front()->Item;
  const auto itemOf = [&] {
    EXPECT_TRUE(tree->ShowSelection({category}));
    return tree->currentItem();
  };
  ASSERT_NE(itemOf(), nullptr);
  const QImage active = picture(itemOf());
  ASSERT_FALSE(active.isNull());

  int properties = -1;
  for (size_t i = 0; i < w.TabSet().List().size(); ++i)
    if (w.TabSet().List()[i].Properties) properties = static_cast<int>(i);
  ASSERT_TRUE(w.SelectGroups({category}));
  ASSERT_TRUE(w.SelectTab(properties));
  TvqInspectorRow* status = w.Inspector().FindRow("Status");
  ASSERT_NE(status, nullptr);
  ASSERT_TRUE(w.Inspector().CommitValue(status, "rsInactive")) << status->Value;
  ASSERT_EQ(GetItemStatus(category), rsInactive);
  view.Reload();
  ASSERT_NE(itemOf(), nullptr);
  EXPECT_NE(picture(itemOf()), active) << "the inactive picture";
  ASSERT_TRUE(w.Session().Undo());
  view.Reload();
  ASSERT_NE(itemOf(), nullptr);
  EXPECT_EQ(picture(itemOf()), active);

  // The peer's rename reaches the node through the server's events.
  TChildProcess& b = Peer();
  const std::string collection = category->GetCollection()->GetNameText();
  ASSERT_EQ(b.Ask("load " + collection).rfind("OK", 0), 0u);
  ASSERT_EQ(b.Ask("edit " + collection + " " + std::to_string(category->GetIdent()) + " Renamed"), "OK");
  RunLoopUntil([&] {
    w.UpdatesTimerTick();
    return category->GetItemName() == "Renamed" && !w.SyncInProgress();
  });
  QApplication::processEvents();
  ASSERT_NE(itemOf(), nullptr);
  EXPECT_TRUE(itemOf()->text(0).contains("Renamed")) << itemOf()->text(0).toStdString();
  EXPECT_EQ(picture(itemOf()), active);
  // The category's dishes in the list show their pictures the same way.
  ASSERT_TRUE(w.SelectGroups({category}));
  ASSERT_TRUE(w.SelectTab(DishesTab(w)));
  QApplication::processEvents();
  ASSERT_GT(view.List()->count(), 0);
  for (int i = 0; i < view.List()->count(); ++i)
    EXPECT_EQ(view.List()->item(i)->icon().pixmap(16, 16).toImage(), active) << i;
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// The price types editor declaring the price types' usage form.

}  // namespace
}  // namespace vq::test
