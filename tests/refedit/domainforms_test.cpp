// The trade groups, selectors, menu tree, function keys, screen forms and
// form schemes windows, and the serving positions' Content and the
// employees' delete, over the demo chain: vq7refserv --init-demo makes a
// data folder, vq7refserv serves it on loopback and this process logs in
// and loads as the manager does.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include <QAction>
#include <QApplication>
#include <QComboBox>

#include "demoeditors.h"
#include "domain/halls/halls.h"
#include "domain/halls/keyboards.h"
#include "domain/halls/operations.h"
#include "domain/halls/restchildrules.h"
#include "domain/halls/screenforms.h"
#include "domain/halls/selectors.h"
#include "domain/menu/classifications.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "domain/menu/tradegrouprules.h"
#include "domain/menu/tradegroups.h"
#include "domain/model/itemsof.h"
#include "domain/periphery/scripts.h"
#include "domain/settings/parameters.h"
#include "domain/staff/employees.h"
#include "inspector/base/objinspector.h"
#include "kernel/programcontext.h"
#include "refedit/commands/addcommands.h"
#include "refedit/forms/cashscreenforms.h"
#include "refedit/forms/refforms.h"
#include "refedit/forms/tradegroupsform.h"
#include "refedit/tree/classtree.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refedittypes.h"
#include "refedit/window/refeditview.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "refs/streams/netreader.h"
#include "refs/sync/refremote.h"
#include "refserv/demo/demodata.h"
#include "support/errorcode.h"
#include "support/scriptedcontext.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

class DomainEditorsChain : public DemoEditors {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DemoEditors::SetUp());
    RegisterRefForms();
  }

  void TearDown() override {
    window_.reset();
    ClearEditorForms();
    DemoEditors::TearDown();
  }

  static std::set<int32_t> RowIdents(TfmRefEdit& w) {
    std::set<int32_t> idents;
    for (const TListRow& row : w.Rows().Rows()) idents.insert(row.first->GetIdent());
    return idents;
  }
  static std::vector<std::string> RowCaptions(TfmRefEdit& w) {
    std::vector<std::string> captions;
    for (const TListRow& row : w.Rows().Rows()) captions.push_back(w.GetItemCaption(row.first));
    return captions;
  }
  static TReferentItem* Item(int32_t refNo, int32_t ident) {
    TReferentCollection* c = CollectionByRefNo(refNo);
    return c != nullptr ? c->Find(ident) : nullptr;
  }

  // The server has the item's record; copy (if given) is read from it.
  bool ServerHolds(TReferentItem* item, TObject* copy = nullptr) {
    TRefRemote remote(TDemoLogin::kServer, item->GetCollection()->GetNameText(), chain_.Manager().StationName());
    std::string data;
    if (!remote.ReadRecord(item->GetIdent(), false, true, data)) return false;
    return copy == nullptr || NetStringToObject(*copy, data);
  }
};

TEST_F(DomainEditorsChain, TradeGroupsListInclusionsExclusionsAndContentByKind) {
  TfmRefEdit& w = Open("TfmTradeGroups");
  EXPECT_EQ(w.Caption().rfind("Trade Groups", 0), 0u) << w.Caption();
  auto* combo = dynamic_cast<ITradeKindCombo*>(&w);
  ASSERT_NE(combo, nullptr);
  const int included = TabOf(w, kTradeGroupDetailsRefNo, kTradeTabIncluded);
  const int excluded = TabOf(w, kTradeGroupDetailsRefNo, kTradeTabExcluded);
  ASSERT_GE(included, 0);
  ASSERT_GE(excluded, 0);
  TReferentItem* lunch = Item(kTradeGroupsRefNo, kDemoLunchGroup);
  TReferentItem* evening = Item(kTradeGroupsRefNo, kDemoWholeMenuGroup);
  ASSERT_NE(lunch, nullptr);
  ASSERT_NE(evening, nullptr);

  // Each tab lists the objects of the chosen kind that its details name.
  ASSERT_TRUE(w.SelectGroups({lunch}));
  w.UpdateTabs();
  struct Case {
    int tab;
    TTradeObj kind;
    std::set<int32_t> rows;
  } cases[] = {{excluded, toDish, {11, 12}}, {included, toDish, {}},     {included, toModiGroup, {2}},
               {included, toModifier, {1}},  {included, toCurrency, {}}, {excluded, toModifier, {}}};
  for (const Case& c : cases) {
    ASSERT_TRUE(w.SelectTab(c.tab));
    combo->KindChanged(c.kind);
    ASSERT_EQ(combo->GetSelectedKind(), c.kind);
    EXPECT_EQ(RowIdents(w), c.rows) << w.TabSet().List()[c.tab].Caption << " kind " << c.kind;
  }
  // The add command names what it does on its tab.
  for (const auto& action : w.CommandSet().AddActions()) {
    if (action->TabIndex != included && action->TabIndex != excluded) continue;
    bool visible = false, enabled = false;
    w.Policies().Make->UpdateAddAction(*action, visible, enabled);
    EXPECT_EQ(action->Caption, action->TabIndex == included ? "Include" : "Exclude");
  }

  // A dish dropped on Excluded becomes an exclusion of the dish kind.
  ASSERT_TRUE(w.SelectTab(excluded));
  combo->KindChanged(toDish);
  std::vector<TReferentItem*> created;
  TReferentItem* dish3 = Item(kMenuItemsRefNo, 3);
  ASSERT_EQ(w.Transfer().AddItemsToTab(w.TabSet().Current(), {dish3}, lunch, created, false), 1);
  auto* detail = ObjectAs<TTradeGroupDetail>(static_cast<TObject*>(created.back()));
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->FFlag, gdfRemove);
  EXPECT_EQ(detail->FTradeObject, toDish);
  EXPECT_EQ(detail->FObjectSifr, 3);
  EXPECT_TRUE(w.Session().Undo());

  // The evening group sells every dish: no dish kind on the detail tabs,
  // marked on Content, where every active dish is listed.
  ASSERT_TRUE(w.SelectGroups({evening}));
  ASSERT_TRUE(w.SelectTab(included));
  w.UpdateTabs();
  for (const TTradeKindEntry& e : combo->KindEntries()) EXPECT_NE(e.Kind, toDish);
  int contentTab = -1;
  for (size_t i = 0; i < w.TabSet().List().size(); ++i)
    if (w.TabSet().List()[i].Tag == kTradeTabContent) contentTab = static_cast<int>(i);
  ASSERT_TRUE(w.SelectTab(contentTab));
  combo->KindChanged(toDish);
  ASSERT_EQ(combo->GetSelectedKind(), toDish);
  EXPECT_FALSE(w.TabSet().List()[included].Enabled) << "nothing to include where the group sells every dish";
  EXPECT_FALSE(w.TabSet().List()[excluded].Enabled);
  bool marked = false;
  for (const TTradeKindEntry& e : combo->KindEntries())
    if (e.Kind == toDish) marked = e.AllIncluded && e.Caption.ends_with(" [All Included]");
  EXPECT_TRUE(marked);
  EXPECT_EQ(static_cast<int>(w.Rows().Rows().size()), kDemoCategories * kDemoDishesPerCategory);
  EXPECT_EQ(w.GetItemCaption(evening), evening->GetItemName() + " [All Included]");
  EXPECT_EQ(w.GetItemCaption(lunch), lunch->GetItemName());
  Shoot(w, "TfmTradeGroups");
  {
    // The view's combo shows the entries and picks a kind.
    TfmRefEditView view(w);
    auto* kinds = view.findChild<QComboBox*>("cbKind");
    ASSERT_NE(kinds, nullptr);
    EXPECT_EQ(kinds->count(), static_cast<int>(combo->KindEntries().size()));
    EXPECT_EQ(kinds->currentData().toInt(), static_cast<int>(toDish));
    const int sides = kinds->findData(static_cast<int>(toModiGroup));
    ASSERT_GE(sides, 0);
    emit kinds->activated(sides);
    EXPECT_EQ(combo->GetSelectedKind(), toModiGroup);
    combo->KindChanged(toDish);
  }

  // Modifiers dragged in switch the combo to their kind; a live group stays put.
  w.Policies().Drop->DragEntered({Item(kModifiersRefNo, 1), Item(kModifiersRefNo, 2)});
  EXPECT_EQ(combo->GetSelectedKind(), toModifier);
  w.Policies().Drop->DragEntered({Item(kModifiersRefNo, 1), Item(kMenuItemsRefNo, 1)});
  EXPECT_EQ(combo->GetSelectedKind(), toModifier) << "mixed kinds leave the combo";
  EXPECT_FALSE(w.Policies().Make->AllowMoveItem(lunch, Item(kTradeGroupsRefNo, 1), 0, evening));
}

// A category included while the group excludes a category of another
// classification is refused with 635 and leaves no detail behind.
TEST_F(DomainEditorsChain, ACategoryOfAnotherClassificationTheOtherWayIsRefused) {
  TReferentCollection* groups = CollectionByRefNo(kClassificatorGroupsRefNo);
  TReferentCollection* details = CollectionByRefNo(kTradeGroupDetailsRefNo);
  ASSERT_TRUE(groups && details);
  // Local categories of two classifications (3.1 and 4.1), never saved.
  std::vector<TReferentItem*> local;
  for (int32_t ident : {3 * 256, 3 * 256 + 1, 4 * 256, 4 * 256 + 1}) {
    auto* g = ObjectAs<TClassificatorGroup>(static_cast<TObject*>(groups->CreateNewItem(ident, nullptr)));
    ASSERT_NE(g, nullptr);
    g->FName = dynstr040("Category " + std::to_string(ident >> 8) + "." + std::to_string(ident & 0xFF));
    local.push_back(g);
  }
  TfmRefEdit& w = Open("TfmTradeGroups");
  auto* combo = dynamic_cast<ITradeKindCombo*>(&w);
  TReferentItem* lunch = Item(kTradeGroupsRefNo, kDemoLunchGroup);
  ASSERT_TRUE(w.SelectGroups({lunch}));
  const int excluded = TabOf(w, kTradeGroupDetailsRefNo, kTradeTabExcluded);
  const int included = TabOf(w, kTradeGroupDetailsRefNo, kTradeTabIncluded);
  ASSERT_TRUE(w.SelectTab(excluded));
  combo->KindChanged(toClassifGroup);
  ASSERT_EQ(combo->GetSelectedKind(), toClassifGroup);
  std::vector<TReferentItem*> created;
  ASSERT_EQ(w.Transfer().AddItemsToTab(w.TabSet().Current(), {local[3]}, lunch, created, false), 1) << "4.1 excluded";
  ASSERT_TRUE(w.SelectTab(included));
  std::vector<std::string> shown;
  dialogs_.OnError = [&](const std::string& message, const std::string&) {
    shown.push_back(message);
    return false;
  };
  created.clear();
  EXPECT_EQ(w.Transfer().AddItemsToTab(w.TabSet().Current(), {local[1]}, lunch, created, false), 0) << "3.1 refused";
  dialogs_.OnError = nullptr;
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown.front().find("There is category 'Category 4.1' of another classification removed"), std::string::npos)
      << shown.front();
  int listing31 = 0;
  for (int32_t i = 0; i < details->GetCount(); ++i) {
    auto* d = ObjectAs<TTradeGroupDetail>(static_cast<TObject*>(details->GetItem(i)));
    if (d != nullptr && d->FObjectSifr == 3 * 256 + 1 && d->FTradeObject == toClassifGroup) ++listing31;
  }
  EXPECT_EQ(listing31, 0);
  EXPECT_TRUE(w.Session().Undo());
  window_.reset();
  for (TReferentItem* g : local) groups->DeleteAndFree(g);
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

TEST_F(DomainEditorsChain, SelectorPagesStayInGroupsOfTheirTypeAndCopiesAskAboutLinks) {
  TfmRefEdit& w = Open("TfmSelectors");
  EXPECT_EQ(w.Caption().rfind("Selectors", 0), 0u) << w.Caption();
  EXPECT_FALSE(w.Tree()->RootNodeDrawn());
  TReferentItem* starters = Item(kSelectorsRefNo, 1);
  TReferentItem* pay = Item(kSelectorsRefNo, 3);
  ASSERT_NE(starters, nullptr);
  ASSERT_NE(pay, nullptr);
  const int buttons = TabOf(w, kSelectorDetailsRefNo, 0);
  ASSERT_GE(buttons, 0);
  EXPECT_TRUE(w.TabSet().List()[buttons].ShowLinkTargets);
  // Menu pages (type 1, a row of kind 0) take every kind; payment pages only theirs.
  struct Case {
    TReferentItem* page;
    TTradeObj kind;
    bool shown;
  } cases[] = {{starters, toDish, true}, {starters, toCurrency, true}, {pay, toDish, false},
               {pay, toCurrency, true},  {pay, toFuncKey, true},       {starters, toNone, false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(w.SelectGroups({c.page}));
    w.UpdateTabs();
    EXPECT_EQ(w.TabSet().List()[buttons].IsTagShown(c.kind), c.shown) << c.page->GetItemName() << " kind " << c.kind;
  }
  ASSERT_TRUE(w.SelectGroups({starters}));
  w.UpdateTabs();
  ASSERT_TRUE(w.SelectTab(buttons));
  EXPECT_EQ(RowIdents(w), (std::set<int32_t>{1, 2})) << "two dishes and the drinks page (ident 2)";
  EXPECT_EQ(w.Rows().Rows().size(), 3u);
  EXPECT_FALSE(w.ApplyViewMode(vmTable)) << "no table while a page is selected";
  Shoot(w, "TfmSelectors");

  TReferentItem* barMenu = Item(kSelectorGroupsRefNo, 42);
  TReferentItem* payments = Item(kSelectorGroupsRefNo, 41);
  TReferentItem* mainMenu = Item(kSelectorGroupsRefNo, kDemoMainMenuGroup);
  EXPECT_TRUE(w.Policies().Make->AllowMoveItem(starters, mainMenu, 0, barMenu)) << "same selector type";
  EXPECT_FALSE(w.Policies().Make->AllowMoveItem(starters, mainMenu, 0, payments)) << "another selector type";
  EXPECT_FALSE(w.Policies().Make->AllowMoveItem(starters, mainMenu, 1, payments));

  // A copy with buttons that lead to another page asks first, outside its own group only.
  int asked = 0;
  dialogs_.OnConfirm = [&](const std::string& text) {
    ++asked;
    EXPECT_NE(text.find("Links to other selectors from 'Starters' copy"), std::string::npos) << text;
    return false;
  };
  EXPECT_EQ(w.CopyItem(CollectionByRefNo(kSelectorsRefNo), starters, barMenu, true), nullptr);
  EXPECT_EQ(asked, 1);
  dialogs_.OnConfirm = nullptr;

  auto* commands = dynamic_cast<IFormToolCommands*>(&w);
  ASSERT_NE(commands, nullptr);
  {
    TfmRefEditView view(w);
    EXPECT_NE(view.findChild<QAction*>("aAddContent"), nullptr);
    EXPECT_NE(view.findChild<QAction*>("aDefButtons"), nullptr);
  }
  ASSERT_TRUE(w.SelectGroups({mainMenu, payments}));
  bool visible = true, enabled = true;
  commands->UpdateToolCommand("aDefButtons", visible, enabled);
  EXPECT_FALSE(visible) << "groups are no pages";
  commands->UpdateToolCommand("aDefButtons", visible, enabled);
  EXPECT_FALSE(visible) << "hidden, it stays hidden for two groups";
  ASSERT_TRUE(w.SelectGroups({mainMenu}));
  commands->UpdateToolCommand("aDefButtons", visible, enabled);
  EXPECT_TRUE(visible && enabled) << "hidden, it comes back for one group";
  commands->UpdateToolCommand("aDefButtons", visible, enabled);
  EXPECT_FALSE(visible) << "shown, it goes for a group that is no page";
  visible = enabled = true;
  commands->UpdateToolCommand("aAddContent", visible, enabled);
  EXPECT_FALSE(visible) << "no page among the selected items";
  EXPECT_TRUE(w.ApplyViewMode(vmTable)) << "a table while no page is selected";
  ASSERT_TRUE(w.SelectGroups({starters, pay}));
  visible = false;
  commands->UpdateToolCommand("aDefButtons", visible, enabled);
  EXPECT_FALSE(visible) << "hidden, it comes back only for one group";
  visible = true;
  commands->UpdateToolCommand("aDefButtons", visible, enabled);
  EXPECT_TRUE(visible) << "shown, it stays while every group is a page";
  EXPECT_FALSE(enabled) << "enabled for one page only";
}

// "Add &Group Content" fills the pages whose operation names a parameter
// collection and reports only those.
TEST_F(DomainEditorsChain, AddGroupContentReportsThePagesItFilled) {
  test::TScriptedContext context;
  auto* starters = ObjectAs<TSelector>(static_cast<TObject*>(Item(kSelectorsRefNo, 1)));
  ASSERT_NE(starters, nullptr);
  starters->FGoToOperation = 401;  // a modifier group's modifiers
  starters->FParameter = 1;
  TfmRefEdit& w = Open("TfmSelectors");
  auto* commands = dynamic_cast<IFormToolCommands*>(&w);
  ASSERT_NE(commands, nullptr);
  ASSERT_TRUE(w.SelectGroups({Item(kSelectorGroupsRefNo, kDemoMainMenuGroup)}));
  w.UpdateTabs();
  const int pages = TabOf(w, kSelectorsRefNo, 0);
  ASSERT_GE(pages, 0);
  ASSERT_TRUE(w.SelectTab(pages));
  ASSERT_EQ(RowIdents(w), (std::set<int32_t>{1, 2}));
  std::vector<std::string> told;
  context.Dialogs.OnMessage = [&](TMessageKind, const std::string& text) { told.push_back(text); };
  struct Case {
    std::vector<int32_t> pages;
    bool filled;
  } cases[] = {{{2}, false}, {{1, 2}, true}};
  for (const Case& c : cases) {
    std::vector<int> rows;
    for (int32_t page : c.pages) rows.push_back(w.Rows().RowOf(Item(kSelectorsRefNo, page)));
    ASSERT_TRUE(w.SelectRows({0, 1}, false));
    ASSERT_TRUE(w.SelectRows(rows, true));
    bool visible = false, enabled = false;
    commands->UpdateToolCommand("aAddContent", visible, enabled);
    EXPECT_TRUE(visible && enabled);
    told.clear();
    const size_t before = starters->GetDetails().size();
    EXPECT_EQ(commands->ExecuteToolCommand("aAddContent"), c.filled);
    EXPECT_EQ(told.size(), c.filled ? 1u : 0u);
    if (!c.filled) continue;
    EXPECT_EQ(told.front(), "Items were included in the following Selector Pages: Starters.");
    const std::vector<TSelectorDetail*> buttons = starters->GetDetails();
    EXPECT_EQ(buttons.size(), before + 6) << "the six modifiers of the group";
    // The fill writes at once: the pending changes were sent before it.
    for (TSelectorDetail* button : buttons) EXPECT_TRUE(ServerHolds(button)) << button->GetIdent();
  }
}

// A send that fails stops "Add &Group Content" before any page is filled.
TEST_F(DomainEditorsChain, AddGroupContentDoesNothingWhenThePendingEditCannotBeSent) {
  auto* starters = ObjectAs<TSelector>(static_cast<TObject*>(Item(kSelectorsRefNo, 1)));
  ASSERT_NE(starters, nullptr);
  starters->FGoToOperation = 401;  // would add the modifier group's six modifiers
  starters->FParameter = 1;
  TfmRefEdit& w = Open("TfmSelectors");
  auto* commands = dynamic_cast<IFormToolCommands*>(&w);
  ASSERT_NE(commands, nullptr);
  ASSERT_TRUE(w.SelectGroups({Item(kSelectorGroupsRefNo, kDemoMainMenuGroup)}));
  w.UpdateTabs();
  const int pages = TabOf(w, kSelectorsRefNo, 0);
  ASSERT_GE(pages, 0);
  ASSERT_TRUE(w.SelectTab(pages));
  ASSERT_TRUE(w.SelectRows({w.Rows().RowOf(starters)}, true));
  // A page without a name cannot be saved; the error is answered "No" (no undo).
  TvqInspectorRow* name = w.Inspector().FindRow("Name");
  ASSERT_NE(name, nullptr);
  ASSERT_TRUE(w.Inspector().CommitValue(name, ""));
  ASSERT_EQ(w.Session().Modified(), mmItems);
  int errors = 0;
  dialogs_.OnError = [&](const std::string&, const std::string&) {
    ++errors;
    return false;
  };
  std::vector<std::string> told;
  dialogs_.Dialogs().OnMessage = [&](TMessageKind, const std::string& text) { told.push_back(text); };
  const size_t before = starters->GetDetails().size();
  bool visible = false, enabled = false;
  commands->UpdateToolCommand("aAddContent", visible, enabled);
  EXPECT_TRUE(visible && enabled);
  EXPECT_FALSE(commands->ExecuteToolCommand("aAddContent"));
  dialogs_.OnError = nullptr;
  EXPECT_EQ(errors, 1);
  EXPECT_TRUE(told.empty()) << told.front();
  EXPECT_EQ(starters->GetDetails().size(), before) << "no page was filled";
  EXPECT_EQ(w.Session().Modified(), mmItems) << "the edit is still pending";
}

// "&Add Default Buttons" puts a button on the page for every function key
// of the page's selector type, selects them as pending additions, and a
// save stores them on the server.
TEST_F(DomainEditorsChain, AddDefaultButtonsAddsTheKeysOfThePagesTypeAndSavesThem) {
  auto* starters = ObjectAs<TSelector>(static_cast<TObject*>(Item(kSelectorsRefNo, 1)));
  auto* pay = ObjectAs<TSelector>(static_cast<TObject*>(Item(kSelectorsRefNo, 3)));
  auto* key = ObjectAs<TVQ7FunctionKey>(static_cast<TObject*>(Item(kFunctionKeysRefNo, 1)));
  ASSERT_TRUE(starters && pay && key);
  ASSERT_NE(pay->GetSelectorType(), starters->GetSelectorType());
  key->GetSlctTypes()->Include(pay->GetSelectorType());  // offered on payment pages only
  TfmRefEdit& w = Open("TfmSelectors");
  auto* commands = dynamic_cast<IFormToolCommands*>(&w);
  ASSERT_NE(commands, nullptr);
  TReferentCollection* details = CollectionByRefNo(kSelectorDetailsRefNo);
  ASSERT_NE(details, nullptr);
  const int32_t count = details->GetCount();

  // A page of another type gets nothing, and nothing is pending.
  ASSERT_TRUE(w.SelectGroups({starters}));
  w.UpdateTabs();
  bool visible = true, enabled = false;
  commands->UpdateToolCommand("aDefButtons", visible, enabled);
  ASSERT_TRUE(visible && enabled);
  EXPECT_FALSE(commands->ExecuteToolCommand("aDefButtons"));
  EXPECT_EQ(details->GetCount(), count);
  EXPECT_EQ(w.Session().ChangeCount(), 0);

  ASSERT_TRUE(w.SelectGroups({pay}));
  w.UpdateTabs();
  commands->UpdateToolCommand("aDefButtons", visible, enabled);
  ASSERT_TRUE(visible && enabled);
  ASSERT_TRUE(commands->ExecuteToolCommand("aDefButtons"));
  ASSERT_EQ(details->GetCount(), count + 1);
  ASSERT_EQ(w.Rows().Selected().size(), 1u);
  auto* button = ObjectAs<TSelectorDetail>(static_cast<TObject*>(w.Rows().Selected().front()));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->FTradeObject, toFuncKey);
  EXPECT_EQ(button->FObjectSifr, key->GetIdent());
  EXPECT_EQ(button->FSelector.Value(), pay->GetIdent());
  EXPECT_EQ(w.Session().ChangeCount(), 1);
  EXPECT_EQ(w.Session().Added(), mmItems);
  EXPECT_EQ(w.Session().Modified(), mmItems);
  ASSERT_TRUE(w.Session().Save());
  EXPECT_EQ(w.Session().ChangeCount(), 0);

  TSelectorDetail stored;
  ASSERT_TRUE(ServerHolds(button, &stored)) << "the button is stored";
  EXPECT_EQ(stored.FTradeObject, toFuncKey);
  EXPECT_EQ(stored.FObjectSifr, key->GetIdent());
  EXPECT_EQ(stored.FSelector.Value(), pay->GetIdent());

  // Run again, the page already has the key's button: none is added.
  ASSERT_TRUE(w.SelectGroups({pay}));
  commands->UpdateToolCommand("aDefButtons", visible, enabled);
  commands->ExecuteToolCommand("aDefButtons");
  EXPECT_EQ(details->GetCount(), count + 1);
  w.Session().Undo();
}

// A window over the selector hierarchy with a tree of the given depth.
class TNestedLevelsProbe : public TfmRefEdit {
 public:
  explicit TNestedLevelsProbe(int depth) : TfmRefEdit(ProgramDialogs()), depth_(depth) {}
  std::string FormClassName() const override { return "TNestedLevelsProbe"; }
  void InitForm() override {
    SetClassifier(GetCollectionByRefNo(kSelectorHierarhiesRefNo, true, true));
    if (TvqClassTree* tree = Tree()) tree->Rule().TreeDepth = depth_;
    TfmRefEdit::InitForm();
  }

 private:
  int depth_;
};

// The window makes a tab per level of nested classifiers down to the tree's
// depth (groups 27, pages 28, buttons 29 below the hierarchy 26).
TEST_F(DomainEditorsChain, NestedClassifierLevelsGetTabsDownToTheTreeDepth) {
  const struct {
    int depth;
    std::vector<int32_t> tabs;
  } cases[] = {{2, {kSelectorGroupsRefNo}},
               {3, {kSelectorGroupsRefNo, kSelectorsRefNo}},
               {4, {kSelectorGroupsRefNo, kSelectorsRefNo, kSelectorDetailsRefNo}},
               {6, {kSelectorGroupsRefNo, kSelectorsRefNo, kSelectorDetailsRefNo}}};
  for (const auto& c : cases) {
    TNestedLevelsProbe w(c.depth);
    w.AfterConstruction();
    w.FormShow();
    std::vector<int32_t> tabs;
    for (const TvqTab& tab : w.TabSet().List())
      if (TReferentCollection* collection = TvqTab::GetCollection(&tab); collection != nullptr && !tab.Properties)
        tabs.push_back(collection->GetRefID());
    EXPECT_EQ(tabs, c.tabs) << "depth " << c.depth;
  }
}

TEST_F(DomainEditorsChain, MenuTreeStartsAtGroup40) {
  TfmRefEdit& w = Open("TfmMenuTree");
  EXPECT_EQ(w.Caption().rfind("Menu Tree", 0), 0u) << w.Caption();
  std::vector<TReferentItem*> top;
  const auto& nodes = w.Tree()->TopNodes();
  const auto& level = w.Tree()->RootNodeDrawn() ? nodes.front()->Children : nodes;
  for (const auto& n : level) top.push_back(n->Item);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top.front()->GetIdent(), kDemoMainMenuGroup);
  ASSERT_TRUE(w.SelectGroups({top.front()}));
  w.UpdateTabs();
  EXPECT_EQ(RowIdents(w), (std::set<int32_t>{1, 2})) << "the main menu's pages";
  Shoot(w, "TfmMenuTree");
}

TEST_F(DomainEditorsChain, DroppedActiveOperationsBecomeKeysOfTheSelectedGroup) {
  TfmRefEdit& w = Open("TfmFunctionKeys");
  EXPECT_EQ(w.Caption().rfind("Function Keys", 0), 0u) << w.Caption();
  TReferentItem* empty = Item(kFunctionKeyGroupsRefNo, kDemoEmptyKeyGroup);
  ASSERT_NE(empty, nullptr);
  ASSERT_TRUE(w.SelectGroups({empty}));
  std::vector<TReferentItem*> ops;
  for (int32_t i = 0; i < 3; ++i) ops.push_back(Item(kOperationsRefNo, kDemoFirstOperation + i));
  ASSERT_EQ(std::count(ops.begin(), ops.end(), nullptr), 0);
  EXPECT_FALSE(w.Policies().Drop->AcceptsExternalDrop(true, ops, nullptr)) << "not on the tree";
  EXPECT_FALSE(w.Policies().Drop->AcceptsExternalDrop(false, ops, Item(kFunctionKeysRefNo, 1))) << "not on a key";
  EXPECT_FALSE(w.Policies().Drop->AcceptsExternalDrop(false, {ops[0], empty}, nullptr)) << "operations only";
  ASSERT_TRUE(w.Policies().Drop->AcceptsExternalDrop(false, ops, nullptr));
  EXPECT_EQ(w.Policies().Drop->DropExternalItems(ops, nullptr), 2) << "the inactive operation is skipped";
  std::vector<int32_t> bound;
  for (TReferentItem* item : w.Rows().Selected()) {
    auto* key = ObjectAs<TVQ7FunctionKey>(static_cast<TObject*>(item));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->FFOperation, key->FEOperation);
    EXPECT_EQ(key->FParent.Value(), kDemoEmptyKeyGroup);
    bound.push_back(key->FFOperation);
  }
  std::sort(bound.begin(), bound.end());
  EXPECT_EQ(bound, (std::vector<int32_t>{kDemoFirstOperation, kDemoFirstOperation + 1}));
  EXPECT_TRUE(w.Session().Save());
  w.drawListItems();
  EXPECT_EQ(w.Rows().Rows().size(), 2u);
  Shoot(w, "TfmFunctionKeys");
  // An operation dropped on a key's link runs the key in both modes.
  auto* printBill = ObjectAs<TVQ7FunctionKey>(static_cast<TObject*>(Item(kFunctionKeysRefNo, 1)));
  ASSERT_NE(printBill, nullptr);
  printBill->BeginEdit();
  w.AssignDroppedLink(printBill, ops[1], "FOperation");
  EXPECT_EQ(printBill->FFOperation, kDemoFirstOperation + 1);
  EXPECT_EQ(printBill->FEOperation, kDemoFirstOperation + 1);
  printBill->Cancel();
  // A new key group starts active; one brought back from the bin is active again.
  TReferentItem* group = w.Transfer().AddNewGroup(CollectionByRefNo(kFunctionKeyGroupsRefNo), nullptr, nullptr);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(ObjectAs<TVQ7FunctionKeyGroup>(static_cast<TObject*>(group))->GetStatus(), rsActive);
  EXPECT_EQ(w.RestoreStatus(group), rsActive);
  EXPECT_EQ(w.RestoreStatus(Item(kFunctionKeysRefNo, 1)), rsInactive);
  EXPECT_TRUE(w.Session().Undo());
}

TEST_F(DomainEditorsChain, ScreenFormsHideNotesAndAddVariantsOnlyUnderTheUserForms) {
  TfmRefEdit& w = Open("TfmCashForms");
  EXPECT_EQ(w.Caption().rfind("Forms", 0), 0u) << w.Caption();
  std::set<int32_t> nodes;
  std::vector<const TvqClassTree::TNode*> pending;
  for (const auto& n : w.Tree()->TopNodes()) pending.push_back(n.get());
  while (!pending.empty()) {
    const TvqClassTree::TNode* n = pending.back();
    pending.pop_back();
    if (n->Item != nullptr) nodes.insert(n->Item->GetIdent());
    w.Tree()->Expand(const_cast<TvqClassTree::TNode*>(n));
    for (const auto& c : n->Children) pending.push_back(c.get());
  }
  EXPECT_EQ(nodes.count(kDemoNoteForm), 0u) << "screen-saver notes have their own editor";
  EXPECT_EQ(nodes.count(kDemoCheckForm), 1u);
  TReferentItem* order = Item(kFormsRefNo, kDemoOrderForm);
  TReferentItem* check = Item(kFormsRefNo, kDemoCheckForm);
  ASSERT_TRUE(w.SelectGroups({check}));
  EXPECT_FALSE(w.Policies().Inspect->ShowProperty("TouchScreen"));
  ASSERT_TRUE(w.SelectGroups({order}));
  EXPECT_TRUE(w.Policies().Inspect->ShowProperty("touchscreen"));
  EXPECT_FALSE(w.Policies().Make->CollectionAllowAdd(CollectionByRefNo(kFormsRefNo), TVQ7Form::StaticClass()));
  w.UpdateTabs();
  EXPECT_EQ(w.Rows().Rows().size(), 5u) << "three resolutions of the order form and its two scripted instances";
  Shoot(w, "TfmCashForms");

  TvqAddAction add(-1, TVQ7FormDetail::StaticClass(), false);
  add.Collection = CollectionByRefNo(kFormDetailsRefNo);
  struct Case {
    TReferentItem* owner;
    int32_t error;
  } cases[] = {{check, 5111}, {order, 0}};
  for (const Case& c : cases) {
    add.AddingToParent = c.owner;
    EXPECT_EQ(CodeOf([&] { w.Policies().Make->ExecuteAddAction(add); }), c.error) << c.owner->GetItemName();
  }
}

TEST_F(DomainEditorsChain, FormSchemesListFormScriptsAndLeaveNoHandlerBehind) {
  TReferentCollection* details = CollectionByRefNo(kFormDetailsRefNo);
  ASSERT_NE(details, nullptr);
  const int before = details->Notifications().Count(2);
  TfmRefEdit& w = Open("TfmFormSchemes");
  EXPECT_EQ(w.Caption().rfind("Form Schemes", 0), 0u) << w.Caption();
  EXPECT_EQ(details->Notifications().Count(2), before + 1);
  EXPECT_FALSE(w.ApplyViewMode(vmTable));
  EXPECT_TRUE(w.ApplyViewMode(vmList));
  ASSERT_TRUE(w.SelectGroups({Item(kFormSchemesRefNo, 1)}));
  w.UpdateTabs();
  const int scripts = TabOf(w, kFormSchemeChildsRefNo, 0);
  ASSERT_GE(scripts, 0);
  ASSERT_TRUE(w.SelectTab(scripts));
  ASSERT_EQ(RowIdents(w), (std::set<int32_t>{kDemoFormScript}));
  Shoot(w, "TfmFormSchemes");
  window_.reset();
  EXPECT_EQ(details->Notifications().Count(2), before) << "the handler goes with the window";
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

// Bar 1 serves the main hall 1, whose tables have no serving position of
// their own: Content lists the plan and its tables "By hall".
TEST_F(DomainEditorsChain, ServingPositionContentListsTheTablesOfItsHallPlans) {
  TfmRefEdit& w = Open("TfmServPositions");
  TReferentItem* bar = Item(kServingPositionsRefNo, 1);
  TReferentItem* plan = Item(kHallPlansRefNo, 1);
  TReferentItem* terrace = Item(kHallPlansRefNo, 2);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(w.SelectGroups({bar}));
  w.UpdateTabs();
  int content = -1;
  for (size_t i = 0; i < w.TabSet().List().size(); ++i)
    if (w.TabSet().List()[i].Tag == 256) content = static_cast<int>(i);
  ASSERT_GE(content, 0);
  ASSERT_TRUE(w.SelectTab(content));
  std::set<int32_t> tables, plans;
  for (const TListRow& row : w.Rows().Rows()) {
    const int32_t refNo = row.first->GetCollection()->GetRefID();
    (refNo == kTablesRefNo ? tables : plans).insert(row.first->GetIdent());
    if (refNo == kTablesRefNo) {
      EXPECT_EQ(w.GetItemCaption(row.first), "By hall: " + row.first->GetItemName());
    }
  }
  EXPECT_EQ(plans, (std::set<int32_t>{1}));
  EXPECT_EQ(static_cast<int>(tables.size()), kDemoTablesPerHall) << "the main hall's tables, not the terrace's";
  EXPECT_EQ(tables.count(1), 1u);
  // A table that the selected position serves itself reads plain.
  auto* table = ObjectAs<Tvq7Table>(static_cast<TObject*>(Item(kTablesRefNo, 1)));
  table->FServingPosition = TLinkToServingPosition(1);
  EXPECT_EQ(w.GetItemCaption(table), table->GetItemName());
  table->FServingPosition = TLinkToServingPosition(0);
  Shoot(w, "TfmServPositions_content");

  // Content is no place to delete; hall plans dropped on a position become its children.
  TRefEditCommands commands(w);
  commands.SetFocusedArea(TvqArea::Items);
  ASSERT_TRUE(w.SelectRows({0}, true));
  commands.Update();
  EXPECT_FALSE(commands.DeleteState().Visible);
  EXPECT_EQ(w.Policies().Drop->GetDropPlacement(bar, {plan, terrace}, 0), 1);
  EXPECT_EQ(w.Policies().Drop->GetDropPlacement(bar, {plan, table}, 0), 0);
  EXPECT_EQ(w.Policies().Drop->GetDropPlacement(plan, {terrace}, 2), 2);
}

// An inspected table's serving-position row asks its inspector to rebuild
// (message 1535) when a serving position changes; other changes do not.
TEST_F(DomainEditorsChain, ServingPositionChangesRebuildTheInspectorsThatShowThem) {
  TfmRefEdit& w = Open("TfmServPositions");
  TReferentItem* bar = Item(kServingPositionsRefNo, 1);
  ASSERT_TRUE(w.SelectGroups({bar}));
  w.UpdateTabs();
  int content = -1;
  for (size_t i = 0; i < w.TabSet().List().size(); ++i)
    if (w.TabSet().List()[i].Tag == 256) content = static_cast<int>(i);
  ASSERT_TRUE(w.SelectTab(content));
  TReferentItem* table = Item(kTablesRefNo, 1);
  ASSERT_GE(w.Rows().RowOf(table), 0);
  ASSERT_TRUE(w.SelectRows({w.Rows().RowOf(table)}, true));
  TvqInspectorRow* row = w.Inspector().FindRow("ServingPosition");
  ASSERT_NE(row, nullptr);
  w.Inspector().LoadValue(row);
  EXPECT_EQ(row->Value, "By hall: " + bar->GetCaption(false));
  std::vector<bool> asked;
  w.Inspector().OnDeferredRefresh = [&](bool rebuild) { asked.push_back(rebuild); };
  TReferentItem* other = Item(kServingPositionsRefNo, 2);
  other->BeginEdit();
  ObjectAs<TServingPosition>(static_cast<TObject*>(other))->SetName(dynstr040("Bar two"));
  other->Post();
  EXPECT_EQ(asked, (std::vector<bool>{true}));
  TReferentItem* plan = Item(kHallPlansRefNo, 2);
  plan->BeginEdit();
  ObjectAs<THallPlan>(static_cast<TObject*>(plan))->SetName(dynstr040("Garden 1"));
  plan->Post();
  EXPECT_EQ(asked.size(), 1u) << "a hall plan is no serving position";
  w.Inspector().OnDeferredRefresh = nullptr;
}

// A rated device served by a position is taken away from it by "&Remove":
// it stays, under no position.
TEST_F(DomainEditorsChain, RemovingARatedDeviceFromItsServingPositionKeepsIt) {
  TReferentCollection* params = CollectionByRefNo(kParametersRefNo);
  ASSERT_NE(params, nullptr);
  auto* rated = ObjectAs<TParameter>(static_cast<TObject*>(params->FindItem(kRatedDevicesParam)));
  if (rated == nullptr) rated = ObjectAs<TParameter>(static_cast<TObject*>(params->CreateNewItem(kRatedDevicesParam)));
  ASSERT_NE(rated, nullptr);
  rated->SetBoolValue(true);
  auto* table = ObjectAs<Tvq7Table>(static_cast<TObject*>(Item(kTablesRefNo, 11)));
  ASSERT_NE(table, nullptr);
  table->BeginEdit();
  table->FHallPlanItemKind = pikRated;
  table->SetStatus(rsInactive);  // a live rated device needs a tariff
  table->SetServingPosition(TLinkToServingPosition(1));
  table->Post();
  TfmRefEdit& w = Open("TfmServPositions");
  ASSERT_TRUE(w.SelectGroups({Item(kServingPositionsRefNo, 1)}));
  w.UpdateTabs();
  const int tables = TabOf(w, kTablesRefNo, kRatedDevicesTab);
  ASSERT_GE(tables, 0);
  ASSERT_TRUE(w.SelectTab(tables));
  ASSERT_GE(w.Rows().RowOf(table), 0);
  ASSERT_TRUE(w.SelectRows({w.Rows().RowOf(table)}, true));
  TRefEditCommands commands(w);
  commands.SetFocusedArea(TvqArea::Items);
  commands.Update();
  EXPECT_EQ(commands.DeleteState().Caption, "&Remove");
  dialogs_.OnConfirm = [](const std::string&) { return true; };
  EXPECT_TRUE(w.Transfer().DeleteItems({table}));
  dialogs_.OnConfirm = nullptr;
  EXPECT_FALSE(IsItemDeleted(table));
  EXPECT_EQ(table->FServingPosition.Value(), 0);
  EXPECT_LT(w.Rows().RowOf(table), 0);
}

// Deleting an employee another active role holds only unlinks it from the
// selected role; one no other role holds is deleted.
TEST_F(DomainEditorsChain, DeletingAnEmployeeOfTwoRolesOnlyUnlinksIt) {
  auto* waiters = ObjectAs<TRole>(static_cast<TObject*>(Item(kRolesRefNo, 12)));
  auto* admins = ObjectAs<TRole>(static_cast<TObject*>(Item(kRolesRefNo, 11)));
  auto* anna = ObjectAs<TEmployee>(static_cast<TObject*>(Item(kEmployeesRefNo, 100)));
  auto* clara = ObjectAs<TEmployee>(static_cast<TObject*>(Item(kEmployeesRefNo, 102)));
  ASSERT_TRUE(waiters && admins && anna && clara);
  AddEmployeeToRole(admins, anna);
  TfmRefEdit& w = Open("TfmEmployees");
  ASSERT_TRUE(w.SelectGroups({waiters}));
  w.UpdateTabs();
  dialogs_.OnConfirm = [](const std::string&) { return true; };
  EXPECT_TRUE(w.Transfer().DeleteItems({anna}));
  EXPECT_FALSE(IsItemDeleted(anna));
  EXPECT_FALSE(ItemHasChild(waiters, anna));
  EXPECT_TRUE(ItemHasChild(admins, anna));
  EXPECT_TRUE(w.Transfer().DeleteItems({clara}));
  EXPECT_TRUE(IsItemDeleted(clara));
  dialogs_.OnConfirm = nullptr;
}

// The service schemes and price types windows name the usage lists of their items.
TEST_F(DomainEditorsChain, ServiceSchemesAndPriceTypesOpenTheirUsageLists) {
  const struct {
    const char* form;
    const char* items;
  } cases[] = {{"TfmServiceCheckes", "Service scheme"}, {"TfmPriceTypes", "Price type"}};
  for (const auto& c : cases) {
    TfmRefEdit& w = Open(c.form);
    EXPECT_TRUE(w.UsageVisible()) << c.form;
    EXPECT_NE(w.UsageHint().find(c.items), std::string::npos) << c.form << ": " << w.UsageHint();
  }
}

}  // namespace
}  // namespace vq::test
