// The goods editors of the reference-book menu over the demo chain: the trade
// group bar, the editors' own rules and price recalculation, the menu and
// classification editors, combo groups and the settings analysis.
#include "domain/money/taxes.h"
#include "refmenu_chain.h"
#include "support/editordialogs.h"

namespace vq::test {
namespace {

// The trade-group bar: its group goes to every open goods editor, its
// switches act on the active one, and it shows only over such an editor.
TEST_F(RefMenuChain, TheTradeGroupBarDrivesTheGoodsEditors) {
  TTradeGroupBar& bar = menu_->TradeGroupBar();
  bar.FillGroups();
  QComboBox* combo = bar.Combo();
  ASSERT_EQ(combo->count(), 4) << "none and the demo's three groups";
  EXPECT_EQ(combo->itemData(0).toInt(), 0);
  auto* menuForm = dynamic_cast<TfmRefTGObjects*>(&menu_->OpenForm("TfmCategEdit")->Form());
  TRefFormWindow* window = menu_->OpenForm("TfmCurrencies");
  ASSERT_NE(menuForm, nullptr);
  ASSERT_NE(window, nullptr);
  auto* currencies = dynamic_cast<TfmRefTGObjects*>(&window->Form());
  ASSERT_NE(currencies, nullptr);
  frame_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window->parentWidget()));
  bar.UpdateState();
  ASSERT_EQ(bar.ActiveEditor(), currencies);
  EXPECT_TRUE(bar.Bar()->isVisible());
  // No group: included only reads checked and cannot be changed.
  EXPECT_TRUE(bar.IncludedOnlyAction()->isChecked());
  EXPECT_FALSE(bar.IncludedOnlyAction()->isEnabled());

  combo->setCurrentIndex(combo->findData(3));
  EXPECT_EQ(currencies->GetTradeGroupIdent(), 3);
  EXPECT_EQ(menuForm->GetTradeGroupIdent(), 3) << "every open goods editor takes the group";
  EXPECT_TRUE(bar.IncludedOnlyAction()->isEnabled());
  EXPECT_FALSE(bar.IncludedOnlyAction()->isChecked());
  bar.IncludedOnlyAction()->trigger();
  EXPECT_TRUE(currencies->IncludedOnly());
  EXPECT_FALSE(menuForm->IncludedOnly()) << "the switch acts on the active editor only";
  bar.ScheduleAction()->trigger();
  EXPECT_TRUE(currencies->ScheduleMarks());
  EXPECT_TRUE(bar.ScheduleAction()->isChecked());
  uitest::SaveScreenshot(*frame_, "refmenu_trade_group_bar");

  // Back to no group: included only goes off with it.
  combo->setCurrentIndex(0);
  EXPECT_EQ(currencies->GetTradeGroupIdent(), 0);
  EXPECT_FALSE(currencies->IncludedOnly());
  // Over another editor, or with the option off, the bar hides.
  TRefFormWindow* taxes = menu_->OpenForm("TfmTaxes");
  ASSERT_NE(taxes, nullptr);
  frame_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(taxes->parentWidget()));
  bar.UpdateState();
  EXPECT_FALSE(bar.Bar()->isVisible());
  frame_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window->parentWidget()));
  bar.UpdateState();
  EXPECT_TRUE(bar.Bar()->isVisible());
  bar.ShowAction()->trigger();
  EXPECT_FALSE(bar.ShowAction()->isChecked());
  EXPECT_FALSE(bar.Bar()->isVisible());
  bar.ShowAction()->trigger();
  frame_->MdiArea()->closeAllSubWindows();
}

// The goods editors' own rules: a currency moves only between types of one
// format; usual modifiers and combo items never move or copy into each
// other's editor.
TEST_F(RefMenuChain, GoodsEditorsKeepTheirRules) {
  TRefFormWindow* window = menu_->OpenForm("TfmCurrencies");
  ASSERT_NE(window, nullptr);
  TfmRefEdit& form = window->Form();
  auto* types = GetCollectionByRefNo(kCurrencyTypesRefNo, true, true);
  auto* cash = types->Find<TCurrencyType>(1);
  auto* cards = types->Find<TCurrencyType>(2);
  auto* euro = GetCollectionByRefNo(kCurrenciesRefNo, true, true)->Find<TCurrency>(1);
  ASSERT_NE(cash, nullptr);
  ASSERT_NE(cards, nullptr);
  ASSERT_NE(euro, nullptr);
  ASSERT_EQ(cash->FCurrencyFormat, cards->FCurrencyFormat);
  EXPECT_TRUE(form.Policies().Make->AllowMoveItem(euro, cash, 0, cards));
  const TPayLineType format = cards->FCurrencyFormat;
  cards->FCurrencyFormat = pltCrCard;
  EXPECT_FALSE(form.Policies().Make->AllowMoveItem(euro, cash, 0, cards)) << "another format";
  EXPECT_TRUE(form.Policies().Make->AllowMoveItem(euro, cash, 1, cards)) << "a copy goes anywhere";
  cards->FCurrencyFormat = format;

  frame_->MdiArea()->closeAllSubWindows();

  struct Case {
    const char* form;
    const char* itemClass;
    bool allowed;
  };
  const Case cases[] = {
      {"TfmModifiers", "TModifierUsual", true},
      {"TfmModifiers", "TModifierCombo", false},
      {"TfmModifiersGroupsCombo", "TModifierCombo", true},
      {"TfmModifiersGroupsCombo", "TModifierUsual", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.form) + " " + c.itemClass);
    TRefFormWindow* editor = menu_->OpenForm(c.form);
    ASSERT_NE(editor, nullptr);
    TClass cls = GetClass(c.itemClass);
    ASSERT_NE(cls, nullptr);
    std::unique_ptr<TObject> object(cls->Create());
    auto* item = ObjectAs<TReferentItem>(object.get());
    ASSERT_NE(item, nullptr);
    for (int flag : {0, 1})
      EXPECT_EQ(editor->Form().Policies().Make->AllowMoveItem(item, nullptr, flag, nullptr), c.allowed);
    // A loaded modifier is of the collection's base class; its real class decides.
    auto* loaded = CollectionByRefNo(kModifiersRefNo)->Find<TModifier>(1);
    ASSERT_NE(loaded, nullptr);
    if (std::string(c.itemClass) == loaded->GetRealClass()->ClassName()) {
      EXPECT_EQ(editor->Form().Policies().Make->AllowMoveItem(loaded, nullptr, 0, nullptr), c.allowed);
    }
  }
  frame_->MdiArea()->closeAllSubWindows();

  // Groups of modifiers: a usual group under another shows only inside a container.
  TRefFormWindow* groups = menu_->OpenForm("TfmModiGroups");
  ASSERT_NE(groups, nullptr);
  auto* modiGroups = GetCollectionByRefNo(kModiGroupsRefNo, true, true);
  // A usual group of its own, moved under the demo's groups.
  // Never saved: an ident of its own, clear of what another test's session left in the collection.
  int32_t unused = 1;
  for (int i = 0; i < modiGroups->GetCount(); ++i) unused = std::max(unused, modiGroups->Item(i)->GetIdent() + 1);
  auto* first = ObjectAs<TModiGroup>(modiGroups->CreateNewItem(unused, GetClass("TModiGroupUsual")));
  auto* second = modiGroups->Find<TModiGroup>(2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(groups->Form().Policies().Rows->ItemVisible(first)) << "no parent";
  first->FParent = 2;
  EXPECT_FALSE(groups->Form().Policies().Rows->ItemVisible(first)) << "under a usual group";
  second->FModiGroupType = mgtUsualContainer;
  EXPECT_TRUE(groups->Form().Policies().Rows->ItemVisible(first)) << "under a container";
  second->FModiGroupType = mgtUsual;
  first->Cancel();
  frame_->MdiArea()->closeAllSubWindows();
}

// Taxes, fiscal groups and exemptions are never moved or copied by drag and
// drop or paste; a classifier editor without that rule lets them move.
TEST_F(RefMenuChain, TaxEditorsNeverMoveOrCopyTheirItems) {
  struct Case {
    const char* form;
    int32_t refNo;
    bool allowed;
  };
  const Case cases[] = {
      {"TfmTaxes", kTaxesRefNo, false},
      {"TfmFiscalGroups", kTaxDishTypesRefNo, false},
      {"TfmExemptions", kTaxPayTypesRefNo, false},
      {"TfmPriceConstants", 167, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    TRefFormWindow* editor = menu_->OpenForm(c.form);
    ASSERT_NE(editor, nullptr);
    TReferentCollection* collection = GetCollectionByRefNo(c.refNo, true, true);
    ASSERT_NE(collection, nullptr);
    ASSERT_GE(collection->GetCount(), 1);
    TReferentItem* item = collection->Item(collection->GetCount() - 1);
    TReferentItem* target = collection->Item(0);
    for (int flag : {0, 1})
      EXPECT_EQ(editor->Form().Policies().Make->AllowMoveItem(item, nullptr, flag, target), c.allowed)
          << "flag " << flag;
  }
  frame_->MdiArea()->closeAllSubWindows();
}

// The menu and modifier editors recalculate the prices of an item not yet
// saved each time a change redraws it; saved items and other editors leave
// prices to the server.
TEST_F(RefMenuChain, GoodsEditorsRecalculateThePricesOfANewItemOnRedraw) {
  std::vector<std::pair<int32_t, int32_t>> calls;
  RecalcObjectPricesHook.Set([&](int32_t object, int32_t refNo) { calls.emplace_back(object, refNo); });
  ScopeExit reset([] { RecalcObjectPricesHook.Reset(); });
  struct Case {
    const char* form;
    int32_t itemsRefNo, groupsRefNo, group;
    const char* itemClass;
    bool recalculates;
  };
  const Case cases[] = {
      {"TfmCategEdit", kMenuItemsRefNo, kCategListRefNo, 1, "TVQ7MenuItemUsual", true},
      {"TfmModifiers", kModifiersRefNo, kModiGroupsRefNo, 1, "TModifierUsual", true},
      {"TfmCurrencies", kCurrenciesRefNo, kCurrencyTypesRefNo, 1, "TCurrency", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    calls.clear();
    TRefFormWindow* window = menu_->OpenForm(c.form);
    ASSERT_NE(window, nullptr);
    TfmRefEdit& form = window->Form();
    int tab = -1;
    for (size_t i = 0; i < form.TabSet().List().size(); ++i)
      if (form.TabSet().List()[i].Collection == CollectionByRefNo(c.itemsRefNo)) tab = static_cast<int>(i);
    ASSERT_GE(tab, 0);
    ASSERT_TRUE(form.SelectTab(tab));
    TReferentItem* group = CollectionByRefNo(c.groupsRefNo)->Find<TReferentItem>(c.group);
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(form.SelectGroups({group}));
    ASSERT_FALSE(form.Rows().Rows().empty());

    // The tab's collection makes items of its base class; the editor still adds its own classes.
    ASSERT_TRUE(form.TabSet().Current()->AllowAdd);
    TReferentItem* fresh = form.Transfer().AddNewItem(GetClass(c.itemClass), nullptr, group);
    ASSERT_NE(fresh, nullptr);
    ASSERT_TRUE(fresh->HasFlag(TReferentItem::rfNew));
    TvqInspectorRow* name = form.Inspector().FindRow("Name");
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(form.Inspector().CommitValue(name, "Made in test"));
    const std::pair<int32_t, int32_t> expected{fresh->GetIdent(), c.itemsRefNo};
    if (c.recalculates) {
      RunLoopUntil([&] {
        form.UpdatesTimerTick();
        return std::find(calls.begin(), calls.end(), expected) != calls.end();
      });
      EXPECT_NE(std::find(calls.begin(), calls.end(), expected), calls.end());
    } else {
      RunLoopUntil([&] {
        form.UpdatesTimerTick();
        return !form.SyncInProgress() && form.PendingNotifications().Count() == 0;
      });
      EXPECT_TRUE(calls.empty());
    }
    for (const auto& call : calls) EXPECT_EQ(call, expected) << "only the new item";
    EXPECT_TRUE(form.Session().Undo());

    // A stored item edited and redrawn: nothing to recalculate here.
    calls.clear();
    TReferentItem* stored = form.Rows().Rows().front().first;
    ASSERT_TRUE(form.SelectRows({0}, true));
    name = form.Inspector().FindRow("Name");
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(form.Inspector().CommitValue(name, "Renamed in test"));
    RunLoopUntil([&] {
      form.UpdatesTimerTick();
      return !form.SyncInProgress() && form.PendingNotifications().Count() == 0;
    });
    EXPECT_TRUE(calls.empty()) << "stored item " << stored->GetIdent();
    EXPECT_TRUE(form.Session().Undo());
    frame_->MdiArea()->closeAllSubWindows();
  }
}

// With the price calculation installed, a dish's prices follow its price
// types' formulas: a type whose default formula doubles the demo's main
// price gets its value for a demo dish inside the editor's pending changes,
// and undoing them takes it away again.
TEST_F(RefMenuChain, ADishsPricesFollowTheFormulasOfTheirTypes) {
  InstallPriceCalculation();
  ScopeExit reset([] { RecalcObjectPricesHook.Reset(); });
  auto* types = GetCollectionByRefNo(kPriceTypesRefNo, true, true);
  auto* formulas = GetCollectionByRefNo(kPriceFormulasRefNo, true, true);
  const int64_t main = FindPriceValue(1, 1, psDish) ? FindPriceValue(1, 1, psDish)->GetValue().Value() : kNoPrice;
  ASSERT_NE(main, kNoPrice) << "the demo prices its dishes";
  // A type of this test's own and its formula, known here only.
  auto* doubled = ObjectAs<TPriceType>(types->CreateNewItem(0, TPriceTypeUsual::StaticClass()));
  ASSERT_NE(doubled, nullptr);
  doubled->FName = dynstr040("Doubled");
  doubled->FStatus = rsActive;
  auto* formula = ObjectAs<TPriceFormula>(formulas->CreateNewItem(0, TPriceFormulaDoCalc::StaticClass()));
  ASSERT_NE(formula, nullptr);
  formula->FPriceType = doubled->GetIdent();
  formula->FScope = fsClassifier;
  formula->FDefault = true;
  formula->GetFormula()->SetText("PRICE := P1 * 2;");
  ScopeExit drop([&] {
    formula->Cancel();
    doubled->Cancel();
  });

  // An edit opens the window's pending changes; the calculation writes into them.
  TfmRefEdit* editor = nullptr;
  ASSERT_NO_FATAL_FAILURE(RenameDishInMenuEditor(1, "Priced in test", editor));
  TfmRefEdit& form = *editor;
  TReferentItem* dish = CollectionByRefNo(kMenuItemsRefNo)->Find<TReferentItem>(1);
  RecalcObjectPricesHook(dish->GetIdent(), kMenuItemsRefNo);
  TCommonPriceValue* made = FindPriceValue(dish->GetIdent(), doubled->GetIdent(), psDish);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetValue().Value(), 2 * main);
  EXPECT_EQ(FindPriceValue(dish->GetIdent(), 1, psDish)->GetValue().Value(), main) << "its source stays";
  EXPECT_TRUE(form.Session().Undo());
  EXPECT_EQ(FindPriceValue(dish->GetIdent(), doubled->GetIdent(), psDish), nullptr);
  frame_->MdiArea()->closeAllSubWindows();
}

// The demo's terrace prices follow its main prices by formula: a dish's main
// price set to 10.00 in the menu editor gives 11.00 on the terrace, saved
// with the window; the formula editor shows the formula under the main
// type's caption.
TEST_F(RefMenuChain, TheTerracePriceFollowsTheMainPrice) {
  InstallPriceCalculation();
  ScopeExit reset([] { RecalcObjectPricesHook.Reset(); });
  TfmRefEdit* editor = nullptr;
  ASSERT_NO_FATAL_FAILURE(RenameDishInMenuEditor(2, "Terrace test dish", editor));
  TfmRefEdit& form = *editor;
  TReferentItem* dish = CollectionByRefNo(kMenuItemsRefNo)->Find<TReferentItem>(2);
  TCommonPriceValue* main = FindPriceValue(dish->GetIdent(), 1, psDish);
  ASSERT_NE(main, nullptr);
  EditAndPost(main, [&] { main->SetValue(TMoney(1000)); });
  TCommonPriceValue* terrace = FindPriceValue(dish->GetIdent(), kDemoTerracePriceType, psDish);
  ASSERT_NE(terrace, nullptr);
  EXPECT_EQ(terrace->GetValue().Value(), 1100);
  EXPECT_TRUE(form.Session().Save());
  terrace = FindPriceValue(dish->GetIdent(), kDemoTerracePriceType, psDish);
  ASSERT_NE(terrace, nullptr);
  EXPECT_EQ(terrace->GetValue().Value(), 1100);
  EXPECT_FALSE(terrace->HasFlag(TReferentItem::rfNew)) << "stored with the window";
  frame_->MdiArea()->closeAllSubWindows();

  auto* formula = CollectionByRefNo(kPriceFormulasRefNo)->Find<TPriceFormula>(1);
  ASSERT_NE(formula, nullptr);
  auto* mainType = CollectionByRefNo(kPriceTypesRefNo)->Find<TReferentItem>(1);
  TPriceFormulaModel model(kDemoTerracePriceType, formula->GetIdent(), frPrice);
  model.SetFormula(formula->GetFormulaText());
  EXPECT_FALSE(model.Extended());
  EXPECT_EQ(model.Text(), "  PRICE := Price" + std::to_string(mainType->GetItemCode()) + " * 1.1;");
  EXPECT_EQ(model.GetFormula(), kDemoTerraceFormula);
}

// Every editor of the menu lists the demo's items: they are of the kinds the
// editors list and make, as a chain's own items are, and each dish hangs
// under its category.
TEST_F(RefMenuChain, EveryMenuEditorListsTheDemoItems) {
  struct Case {
    const char* form;
    int32_t refNo;       // the tab's collection
    int32_t groupRefNo;  // the group selected first (0: none)
    int32_t group;
    const char* itemClass;
  };
  const Case cases[] = {
      {"TfmCategEdit", kMenuItemsRefNo, kCategListRefNo, 1, "TVQ7MenuItemUsual"},
      {"TfmMenuGroups", kCategListRefNo, 0, 0, "TCategListItemUsual"},
      {"TfmGroupEdit", kMenuItemsRefNo, kClassificatorGroupsRefNo, kDemoColdCategory, "TVQ7MenuItemUsual"},
      {"TfmModifiers", kModifiersRefNo, kModiGroupsRefNo, 1, "TModifierUsual"},
      {"TfmModiGroups", kModiGroupsRefNo, 0, 0, "TModiGroupUsual"},
      {"TfmModiSchemes", kModiSchemeDetailsRefNo, kModiSchemesRefNo, 1, "TModiSchemeDetailUsual"},
      {"TfmModifierSchemesUsualOnly", kModiSchemesRefNo, 0, 0, "TModiSchemeUsual"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    TRefFormWindow* window = menu_->OpenForm(c.form);
    ASSERT_NE(window, nullptr);
    TfmRefEdit& form = window->Form();
    int tab = -1;
    for (size_t i = 0; i < form.TabSet().List().size(); ++i)
      if (form.TabSet().List()[i].Collection == CollectionByRefNo(c.refNo)) tab = static_cast<int>(i);
    ASSERT_GE(tab, 0);
    ASSERT_TRUE(form.SelectTab(tab));
    if (c.groupRefNo != 0) {
      TReferentItem* group = CollectionByRefNo(c.groupRefNo)->Find<TReferentItem>(c.group);
      ASSERT_NE(group, nullptr);
      ASSERT_TRUE(form.SelectGroups({group}));
    }
    ASSERT_FALSE(form.Rows().Rows().empty()) << "nothing listed";
    for (const auto& row : form.Rows().Rows())
      EXPECT_STREQ(row.first->GetRealClass()->ClassName().c_str(), c.itemClass) << row.first->GetItemName();
    frame_->MdiArea()->closeAllSubWindows();
  }
  // Each dish of a category is its child in the menu's classifier.
  TReferentItem* starters = CollectionByRefNo(kCategListRefNo)->Find<TReferentItem>(1);
  std::vector<TReferentItem*> children;
  GetChildItemsList(starters, children);
  std::set<int32_t> dishes;
  for (TReferentItem* child : children)
    if (child != nullptr && child->GetCollection() == CollectionByRefNo(kMenuItemsRefNo))
      dishes.insert(child->GetIdent());
  EXPECT_EQ(dishes.size(), static_cast<size_t>(kDemoDishesPerCategory));
  EXPECT_TRUE(dishes.count(1));
}

// "Save item(-s) to XML file..." on a dish puts the dish in the basket under
// the links of its menu groups, so the groups travel with it.
TEST_F(RefMenuChain, ADishGoesIntoTheXMLBasketUnderItsMenuGroup) {
  TXMLExchangeClassifier basket;
  TReferentItem* dish = CollectionByRefNo(kMenuItemsRefNo)->Find<TReferentItem>(121);  // category 4
  ASSERT_NE(dish, nullptr);
  TXMLExchangeLinkedItem* link = AddItemWithPath(&basket, basket.GetRootLink(), dish);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->FRefNo, kMenuItemsRefNo);
  TXMLExchangeLinkedItem* group = basket.FindLinkTo(kCategListRefNo, 4);
  ASSERT_NE(group, nullptr) << "the dish's menu group";
  EXPECT_EQ(link->GetParentLink(), group->GetIdent());
}

// The classification editor over the demo's kitchen classification: its
// categories list their dishes and the classification the dishes in none of
// them; groups move only where a classification or category belongs, dishes
// move but are never copied; deleting a dish takes it out of the selected
// category only, and deleting a category that holds dishes asks first.
TEST_F(RefMenuChain, TheClassificationEditorKeepsCategoriesUnderClassifications) {
  // The window asks the dialogs current when it opens.
  std::vector<std::string> asked;
  bool answer = true;
  test::TEditorDialogs dialogs;
  dialogs.OnConfirm = [&](const std::string& text) {
    asked.push_back(text);
    return answer;
  };
  TRefFormWindow* window = menu_->OpenForm("TfmGroupEdit");
  ASSERT_NE(window, nullptr);
  TfmRefEdit& form = window->Form();
  auto* groups = GetCollectionByRefNo(kClassificatorGroupsRefNo, true, true);
  auto* kitchen = groups->Find<TClassificatorGroup>(kDemoKitchenClassification);
  auto* cold = groups->Find<TClassificatorGroup>(kDemoColdCategory);
  auto* hot = groups->Find<TClassificatorGroup>(kDemoHotCategory);
  auto* root = groups->Find<TClassificatorGroup>(0);
  ASSERT_TRUE(kitchen && cold && hot && root);
  int dishTab = -1;
  for (size_t i = 0; i < form.TabSet().List().size(); ++i)
    if (form.TabSet().List()[i].Collection == CollectionByRefNo(kMenuItemsRefNo)) dishTab = static_cast<int>(i);
  ASSERT_GE(dishTab, 0);
  EXPECT_EQ(form.TabSet().List()[size_t(dishTab)].Kind, 2);
  ASSERT_TRUE(form.SelectTab(dishTab));

  auto listed = [&](TReferentItem* group) {
    std::set<int32_t> idents;
    if (!form.SelectGroups({group})) return idents;
    for (const auto& row : form.Rows().Rows()) idents.insert(row.first->GetIdent());
    return idents;
  };
  const std::set<int32_t> coldDishes = listed(cold);
  // Menu categories 1 and 3 of 40 dishes each are cold, 2 and 4 hot, the rest in neither.
  EXPECT_EQ(coldDishes.size(), 80u);
  EXPECT_TRUE(coldDishes.count(1) && coldDishes.count(81) && !coldDishes.count(41));
  EXPECT_EQ(listed(hot).size(), 80u);
  const std::set<int32_t> outside = listed(kitchen);
  EXPECT_EQ(outside.size(), 160u);
  EXPECT_TRUE(outside.count(161) && !outside.count(1));

  TReferentItem* dish = CollectionByRefNo(kMenuItemsRefNo)->Find<TReferentItem>(1);
  ASSERT_NE(dish, nullptr);
  struct Move {
    TReferentItem* item;
    TReferentItem* target;
    int flag;
    bool allowed;
    const char* what;
  };
  const Move moves[] = {
      {cold, root, 0, false, "a category onto the root"},
      {cold, hot, 0, false, "a category under a category"},
      {cold, kitchen, 0, true, "a category under a classification"},
      {kitchen, root, 0, true, "a classification onto the root"},
      {kitchen, kitchen, 0, false, "a classification under a classification"},
      {dish, hot, 0, true, "a dish moved to another category"},
      {dish, hot, 1, false, "a dish copied"},
  };
  for (const Move& m : moves)
    EXPECT_EQ(form.Policies().Make->AllowMoveItem(m.item, nullptr, m.flag, m.target), m.allowed) << m.what;
  EXPECT_FALSE(form.AllowDropOnRoot(groups));
  kitchen->FFlags.Include(cgfGroupingRequired);
  EXPECT_FALSE(form.Policies().Make->AllowMoveItem(dish, cold, 0, kitchen))
      << "into a classification that requires grouping";
  kitchen->FFlags.Exclude(cgfGroupingRequired);

  // The add commands: classifications on the root, categories under a classification.
  for (TReferentItem* selected : std::initializer_list<TReferentItem*>{root, kitchen}) {
    ASSERT_TRUE(form.SelectGroups({selected}));
    for (const auto& action : form.CommandSet().AddActions()) {
      if (action->ItemClass != TClassification::StaticClass() && action->ItemClass != TCategory::StaticClass())
        continue;
      bool visible = true, enabled = true;
      form.Policies().Make->UpdateAddAction(*action, visible, enabled);
      if (!visible) continue;
      const bool wanted = (action->ItemClass == TClassification::StaticClass()) == (selected == root);
      EXPECT_EQ(enabled, wanted) << action->ItemClass->ClassName() << " with " << selected->GetItemName()
                                 << " selected";
    }
  }
  // A new category takes the classification's Sifr and a free number in it,
  // a new classification a free Sifr of its own.
  struct NewGroup {
    TReferentItem* parent;
    TClass cls;
    int32_t sifr;
  };
  for (const NewGroup& g : {NewGroup{kitchen, TCategory::StaticClass(), kDemoKitchenClassification >> 8},
                            NewGroup{root, TClassification::StaticClass(), (kDemoBarClassification >> 8) + 1}}) {
    SCOPED_TRACE(g.cls->ClassName());
    ASSERT_TRUE(form.SelectGroups({g.parent}));
    TReferentItem* made = form.Transfer().AddNewGroup(groups, g.cls, g.parent);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetIdent() >> 8, g.sifr);
    EXPECT_EQ(made->GetRealClass(), g.cls);
    if (g.cls == TCategory::StaticClass()) {
      EXPECT_EQ(made->GetIdent() & 0xFF, (kDemoHotCategory & 0xFF) + 1);
    }
    EXPECT_TRUE(form.Session().Undo());
  }

  ASSERT_TRUE(form.SelectTab(dishTab));
  ASSERT_TRUE(form.SelectGroups({cold}));
  ASSERT_TRUE(form.Transfer().DeleteItems({dish}));
  EXPECT_FALSE(IsItemDeleted(dish)) << "the dish itself stays";
  RunLoopUntil([&] {
    form.UpdatesTimerTick();
    return listed(cold).count(1) == 0;
  });
  EXPECT_EQ(listed(cold).size(), 79u);
  EXPECT_EQ(listed(kitchen).count(1), 1u) << "outside every kitchen category now";

  // A category holding dishes: asked once; No deletes nothing.
  asked.clear();
  answer = false;
  ASSERT_TRUE(form.SelectGroups({kitchen}));
  EXPECT_FALSE(form.Transfer().DeleteItems({hot}));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0],
            "Menu items from category 'Hot kitchen' will be moved to classification 'Kitchen', do you want "
            "to continue?");
  EXPECT_FALSE(IsItemDeleted(hot));
  EXPECT_EQ(listed(hot).size(), 80u);
  frame_->MdiArea()->closeAllSubWindows();
  // The window goes while the dialogs it asks still live.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The classification list: the tree holds the classifications, the list
// the selected classification's categories from the classifier's own tab,
// the only tab outside the overview; the add command is named for the area
// that has the focus. Both classification editors show a classification
// group's trade-group link only while categories alone are selected.
TEST_F(RefMenuChain, TheClassificationListShowsTheCategoriesOfItsClassifications) {
  TRefFormWindow* window = menu_->OpenForm("TfmCategories");
  ASSERT_NE(window, nullptr);
  TfmRefEdit& form = window->Form();
  auto* groups = GetCollectionByRefNo(kClassificatorGroupsRefNo, true, true);
  auto* kitchen = groups->Find<TClassificatorGroup>(kDemoKitchenClassification);
  auto* cold = groups->Find<TClassificatorGroup>(kDemoColdCategory);
  auto* hot = groups->Find<TClassificatorGroup>(kDemoHotCategory);
  ASSERT_TRUE(kitchen && cold && hot);
  ASSERT_TRUE(form.SelectGroups({kitchen}));
  for (const bool overview : {false, true}) {
    form.SetOverviewMode(overview);
    for (const TvqTab& tab : form.TabSet().List()) {
      if (tab.Collection == nullptr) continue;
      const bool own = tab.Collection == groups;
      EXPECT_EQ(form.Policies().Tabs->TabAppliesTo(tab, {kitchen}),
                overview ? form.Policies().Tabs->IRefEditTabPolicy::TabAppliesTo(tab, {kitchen}) : own)
          << tab.Collection->GetRefID() << (overview ? " in the overview" : "");
    }
  }
  form.SetOverviewMode(false);
  form.UpdateTabs();
  ASSERT_NE(form.TabSet().Current(), nullptr);
  EXPECT_EQ(form.TabSet().Current()->Collection, groups);
  std::set<int32_t> rows;
  for (const auto& row : form.Rows().Rows()) rows.insert(row.first->GetIdent());
  EXPECT_EQ(rows, (std::set<int32_t>{kDemoColdCategory, kDemoHotCategory}));

  ASSERT_FALSE(form.CommandSet().AddActions().empty());
  for (const auto& [area, caption] :
       {std::pair{TvqArea::Groups, "New Classification"}, std::pair{TvqArea::Items, "New Category"}}) {
    form.CommandSet().SetFocusedArea(area);
    for (const auto& action : form.CommandSet().AddActions()) {
      bool visible = true, enabled = true;
      form.Policies().Make->UpdateAddAction(*action, visible, enabled);
      EXPECT_EQ(action->Caption, caption);
      EXPECT_EQ(action->Hint, caption);
    }
  }
  window->View().Reload();
  EXPECT_TRUE(uitest::SaveScreenshot(*window->parentWidget(), "refmenu_TfmCategories"));
  frame_->MdiArea()->closeAllSubWindows();

  struct Link {
    const char* form;
    std::vector<TReferentItem*> selected;
    int32_t refNo;
    bool shown;
  };
  const Link links[] = {
      {"TfmCategories", {kitchen}, kTradeGroupsRefNo, false},
      {"TfmCategories", {kitchen}, kPriceTypesRefNo, true},
      {"TfmGroupEdit", {cold}, kTradeGroupsRefNo, true},
      {"TfmGroupEdit", {cold, hot}, kTradeGroupsRefNo, true},
      {"TfmGroupEdit", {kitchen}, kTradeGroupsRefNo, false},
      {"TfmGroupEdit", {cold, kitchen}, kTradeGroupsRefNo, false},
  };
  for (const Link& l : links) {
    SCOPED_TRACE(std::string(l.form) + " with " + std::to_string(l.selected.size()) + " selected");
    TRefFormWindow* editor = menu_->OpenForm(l.form);
    ASSERT_NE(editor, nullptr);
    editor->Form().SelectGroups(l.selected);
    ASSERT_EQ(editor->Form().SelectedGroups(), l.selected);
    EXPECT_EQ(editor->Form().Policies().Inspect->ShowRefProperty(cold, l.refNo), l.shown);
    frame_->MdiArea()->closeAllSubWindows();
  }
}

// The menu editor: a dish made as a copy starts without the source's names,
// and tariff details are never made there.
TEST_F(RefMenuChain, TheMenuEditorCopiesADishWithoutItsNames) {
  TRefFormWindow* window = menu_->OpenForm("TfmCategEdit");
  ASSERT_NE(window, nullptr);
  TfmRefEdit& form = window->Form();
  EXPECT_FALSE(form.Policies().Make->CollectionAllowAdd(nullptr, GetClass("TTariffDetail")));
  int dishTab = -1;
  for (size_t i = 0; i < form.TabSet().List().size(); ++i)
    if (form.TabSet().List()[i].Collection == CollectionByRefNo(kMenuItemsRefNo)) dishTab = static_cast<int>(i);
  ASSERT_GE(dishTab, 0);
  ASSERT_TRUE(form.SelectTab(dishTab));
  TReferentItem* category = CollectionByRefNo(kCategListRefNo)->Find<TReferentItem>(1);
  ASSERT_TRUE(form.SelectGroups({category}));
  auto* source = CollectionByRefNo(kMenuItemsRefNo)->Find<TVQ7MenuItem>(1);
  ASSERT_NE(source, nullptr);
  ASSERT_FALSE(source->GetItemName().empty());
  auto* copy = ObjectAs<TVQ7MenuItem>(form.Transfer().AddNewItem(source->GetRealClass(), source, category));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, source);
  for (const char* name : {"Name", "AltName", "ShortName", "AltShortName"})
    EXPECT_EQ(GetStrProp(copy, copy->ClassType()->FindProperty(name)), "") << name;
  EXPECT_EQ(copy->FParent, source->FParent) << "the rest is copied";
  EXPECT_TRUE(form.Session().Undo());
  frame_->MdiArea()->closeAllSubWindows();
}

// "&Import Menu": offered outside the recycle bin; with one tree item
// selected it asks for a text file and sends it to the server under that
// item. The demo server has no menu import: its refusal is shown, nothing
// changes here, and a cancelled dialog or a selection of two sends nothing.
TEST_F(RefMenuChain, TheMenuEditorImportsAMenuFileUnderTheSelectedTreeItem) {
  test::TScriptedContext context;
  TRefFormWindow* window = menu_->OpenForm("TfmCategEdit");
  ASSERT_NE(window, nullptr);
  TfmRefEdit& form = window->Form();
  auto* tools = dynamic_cast<IFormToolCommands*>(&form);
  ASSERT_NE(tools, nullptr);
  const std::vector<TFormToolCommand> commands = tools->ToolCommands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_STREQ(commands[0].Name, "aImportMenu");
  EXPECT_STREQ(commands[0].Caption, "&Import Menu");
  EXPECT_EQ(commands[0].Position, 2);
  EXPECT_EQ(commands[0].Flags, 10);
  EXPECT_NE(window->View().findChild<QAction*>("aImportMenu"), nullptr);
  for (const bool bin : {false, true, false}) {
    form.SetRecycleBin(bin);
    bool visible = true, enabled = !bin;
    tools->UpdateToolCommand("aImportMenu", visible, enabled);
    EXPECT_EQ(enabled, !bin) << "recycle bin " << bin;
    EXPECT_TRUE(visible);
  }

  TTempFolder folder;
  const std::string file = folder.File("menu.txt");
  std::ofstream(file, std::ios::binary) << "Soup;1.50\r\nTea;0.80\r\n";
  std::vector<TFileChoice> asked;
  std::string answer;
  context.Dialogs.OnFile = [&](const TFileChoice& request) {
    asked.push_back(request);
    return answer;
  };
  std::vector<std::string> errors;
  test::TEditorDialogs dialogs(context.Dialogs);
  dialogs.OnError = [&](const std::string& message, const std::string&) {
    errors.push_back(message);
    return false;
  };
  TReferentCollection* menuItems = CollectionByRefNo(kMenuItemsRefNo);
  const int32_t dishes = menuItems->GetCount();
  TReferentItem* starters = CollectionByRefNo(kCategListRefNo)->Find<TReferentItem>(1);
  TReferentItem* mains = CollectionByRefNo(kCategListRefNo)->Find<TReferentItem>(2);
  ASSERT_TRUE(starters && mains);

  struct Case {
    std::vector<TReferentItem*> groups;
    std::string file;
    bool asks, runs;
    const char* what;
  };
  const Case cases[] = {
      {{starters, mains}, file, false, false, "two tree items: no dialog"},
      {{starters}, "", true, false, "the dialog cancelled"},
      {{starters}, file, true, true, "a file under one category"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    asked.clear();
    errors.clear();
    answer = c.file;
    ASSERT_TRUE(form.SelectGroups(c.groups));
    EXPECT_EQ(tools->ExecuteToolCommand("aImportMenu"), c.runs);
    ASSERT_EQ(asked.size(), c.asks ? 1u : 0u);
    if (c.asks) {
      EXPECT_EQ(asked[0].DefaultExt, "txt");
      EXPECT_EQ(asked[0].Filter, "Text files|*.txt|All files|*.*");
    }
    ASSERT_EQ(errors.size(), c.runs ? 1u : 0u);
    if (c.runs) {
      EXPECT_NE(errors[0].find("RefImportMenuFromFile is not available"), std::string::npos) << errors[0];
    }
    EXPECT_EQ(menuItems->GetCount(), dishes);
  }
  EXPECT_FALSE(tools->ExecuteToolCommand("aAddContent")) << "not a command of this form";
  frame_->MdiArea()->closeAllSubWindows();
}

// A combo group saved under the root of the combo groups editor (the demo has none).
TReferentItem* SaveComboGroup(TfmRefEdit& combo, const std::string& name) {
  TReferentItem* root = ObjectAs<TClassifier>(combo.Classifier())->GetRoot();
  if (root == nullptr || !combo.SelectGroups({root})) return nullptr;
  TReferentItem* group = combo.Transfer().AddNewGroup(GetCollectionByRefNo(kModiGroupsRefNo, true, true),
                                                      TModiGroupCombo::StaticClass(), root);
  TvqInspectorRow* row = combo.Inspector().FindRow("Name");
  if (group == nullptr || row == nullptr || !combo.Inspector().CommitValue(row, name)) return nullptr;
  return combo.Session().Send(false) ? group : nullptr;
}

// Dishes dragged from the menu editor's tree and moved onto one selected
// combo group become its combo modifiers, named like the dishes and linked
// to them; a copy drop, a drag from the list or from the window itself, a
// non-dish among the dishes and two selected groups make nothing.
TEST_F(RefMenuChain, DishesDroppedOnAComboGroupBecomeItsComboModifiers) {
  TRefFormWindow* menuWindow = menu_->OpenForm("TfmCategEdit");
  ASSERT_NE(menuWindow, nullptr);
  TfmRefEdit& menuForm = menuWindow->Form();
  TRefFormWindow* comboWindow = menu_->OpenForm("TfmModifiersGroupsCombo");
  ASSERT_NE(comboWindow, nullptr);
  TfmRefEdit& combo = comboWindow->Form();
  TReferentItem* group = SaveComboGroup(combo, "Menu of the day");
  ASSERT_NE(group, nullptr);
  TReferentItem* root = ObjectAs<TClassifier>(combo.Classifier())->GetRoot();
  TReferentCollection* menuItems = CollectionByRefNo(kMenuItemsRefNo);
  std::vector<TReferentItem*> dishes;
  for (int32_t ident : {1, 2, 41}) dishes.push_back(menuItems->Find<TReferentItem>(ident));
  for (TReferentItem* dish : dishes) ASSERT_NE(dish, nullptr);
  TReferentItem* category = CollectionByRefNo(kCategListRefNo)->Find<TReferentItem>(1);
  ASSERT_NE(category, nullptr);
  TReferentCollection* modifiers = CollectionByRefNo(kModifiersRefNo);
  const int32_t before = modifiers->GetCount();

  TRefEditDrops fromMenu(menuForm), fromCombo(combo), onCombo(combo);
  struct Refused {
    TRefEditDrops* source;
    std::vector<TReferentItem*> dragged;
    bool fromTree;
    std::vector<TReferentItem*> selected;
    const char* what;
  };
  std::vector<TReferentItem*> withCategory = dishes;
  withCategory.push_back(category);
  const Refused refused[] = {
      {&fromMenu, dishes, false, {group}, "from the menu editor's list"},
      {&fromCombo, dishes, true, {group}, "from the combo window itself"},
      {&fromMenu, withCategory, true, {group}, "a category among the dishes"},
      {&fromMenu, {}, true, {group}, "nothing dragged"},
      {&fromMenu, dishes, true, {root, group}, "two groups selected"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    combo.SelectGroups(r.selected);
    ASSERT_EQ(combo.SelectedGroups(), r.selected);
    r.source->StartDrag(r.dragged, r.fromTree);
    EXPECT_NE(onCombo.Compute(TDropSpot::List, nullptr).Kind, dkExternal);
    EXPECT_FALSE(onCombo.Drop(TDropSpot::List, nullptr));
    onCombo.EndDrag();
  }
  EXPECT_EQ(modifiers->GetCount(), before);

  ASSERT_TRUE(combo.SelectGroups({group}));
  ASSERT_TRUE(fromMenu.StartDrag(dishes, true));
  EXPECT_EQ(GetDragSource().Window, &menuForm);
  EXPECT_EQ(onCombo.Compute(TDropSpot::List, nullptr).Kind, dkExternal);
  EXPECT_FALSE(onCombo.Drop(TDropSpot::List, nullptr, true)) << "a copy makes nothing";
  EXPECT_EQ(modifiers->GetCount(), before);
  ASSERT_TRUE(onCombo.Drop(TDropSpot::List, nullptr));
  onCombo.EndDrag();
  EXPECT_EQ(GetDragSource().Window, nullptr);
  std::vector<TReferentItem*> made;
  for (int32_t i = 0; i < modifiers->GetCount(); ++i)
    if (auto* modifier = ObjectAs<TModifier>(static_cast<TObject*>(modifiers->Item(i)));
        modifier && modifier->FParent == group->GetIdent())
      made.push_back(modifier);
  std::sort(made.begin(), made.end(), [](TReferentItem* a, TReferentItem* b) { return a->GetIdent() < b->GetIdent(); });
  ASSERT_EQ(made.size(), dishes.size());
  EXPECT_EQ(modifiers->GetCount(), before + 3);
  for (size_t i = 0; i < made.size(); ++i) {
    auto* modifier = ObjectAs<TModifier>(made[i]);
    ASSERT_NE(modifier, nullptr);
    EXPECT_TRUE(modifier->ClassType()->InheritsFrom(TModifierCombo::StaticClass()));
    EXPECT_EQ(modifier->FDish.Value(), dishes[i]->GetIdent());
    EXPECT_EQ(modifier->GetItemName(), dishes[i]->GetItemName());
    EXPECT_EQ(GetStrProp(modifier, modifier->ClassType()->FindProperty("AltName")),
              GetStrProp(dishes[i], dishes[i]->ClassType()->FindProperty("AltName")));
  }
  EXPECT_TRUE(combo.Session().Undo());
  EXPECT_EQ(modifiers->GetCount(), before);
  frame_->MdiArea()->closeAllSubWindows();
}

// A container of modifier groups is made on the root only: the modifiers
// editor wants the root as the one selected group, the combo groups editor
// the root first.
TEST_F(RefMenuChain, ContainersOfModifierGroupsAreMadeOnTheRoot) {
  struct Case {
    const char* form;
    const char* container;
    bool combo, onRoot, onGroup, onRootAndGroup;
  };
  const Case cases[] = {
      {"TfmModifiers", "TModiGroupUsualContainer", false, true, false, false},
      // Two groups: the editor's own rule already refuses.
      {"TfmModifiersGroupsCombo", "TModiGroupComboContainer", true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    TRefFormWindow* window = menu_->OpenForm(c.form);
    ASSERT_NE(window, nullptr);
    TfmRefEdit& form = window->Form();
    TReferentItem* root = ObjectAs<TClassifier>(form.Classifier())->GetRoot();
    TReferentItem* group =
        c.combo ? SaveComboGroup(form, "Combo test") : CollectionByRefNo(kModiGroupsRefNo)->Find<TReferentItem>(1);
    ASSERT_TRUE(root && group);
    TvqAddAction* container = nullptr;
    for (const auto& action : form.CommandSet().AddActions())
      if (action->ItemClass == GetClass(c.container)) container = action.get();
    ASSERT_NE(container, nullptr);
    const std::pair<std::vector<TReferentItem*>, bool> selections[] = {
        {{root}, c.onRoot}, {{group}, c.onGroup}, {{root, group}, c.onRootAndGroup}};
    // The group commands are the tree's.
    form.CommandSet().SetFocusedArea(TvqArea::Groups);
    for (const auto& [selected, wanted] : selections) {
      form.SelectGroups(selected);
      ASSERT_EQ(form.SelectedGroups(), selected);
      bool visible = true, enabled = true;
      form.Policies().Make->UpdateAddAction(*container, visible, enabled);
      EXPECT_EQ(visible && enabled, wanted)
          << selected.size() << " selected, first the root: " << (selected[0] == root);
    }
    frame_->MdiArea()->closeAllSubWindows();
  }
}

// The login's last preparation runs the settings analysis for the
// administrator (privilege 102) unless Shift is held; every run first brings
// the server's settings files, and the stored option decides whether the
// login run shows anything. The menu runs it forced and opens the styles editor.
TEST_F(RefMenuChain, TheSettingsAnalysisRunsAfterLoginAndFromTheMenu) {
  test::TScriptedContext context;
  TTempFolder folder{"vqanalysis"};
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  ConnectSettingsAnalysis(*frame_);
  int shown = 0;
  bool shift = false;
  context.Dialogs.OnModal(&ShowSysInfo, [&](TfmSysInfo& form) {
    ++shown;
    EXPECT_EQ(form.OnStart()->isChecked(), frame_->FormComponent()->FDoWarnChecks);
  });
  ShiftHeldHook.Set([&] { return shift; });
  // The demo passes its own checks; a second waiter's card beginning with 9,
  // outside the standard codes, gives the analysis a finding.
  auto* ben = CollectionByRefNo(kEmployeesRefNo)->Find<TEmployee>(101);
  ASSERT_NE(ben, nullptr);
  ben->SetCardCode("9876");
  ScopeExit restore([&] {
    ben->SetCardCode("");
    DisconnectSettingsAnalysis();
    ShiftHeldHook.Reset();
    std::filesystem::current_path(was);
  });
  ASSERT_TRUE(UserHasPrivilege(102));

  struct Case {
    const char* what;
    bool shift, option;
    bool fetched;
    int shown;
  };
  for (const Case& c : {Case{"Shift held", true, true, false, 0}, Case{"option off", false, false, true, 0},
                        Case{"option on", false, true, true, 1}}) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("dflt.ini");
    shown = 0;
    shift = c.shift;
    frame_->Store()->SetActive(false);
    frame_->FormComponent()->FDoWarnChecks = c.option;
    PrepareManagerAfterLoad();
    EXPECT_EQ(std::filesystem::exists("dflt.ini"), c.fetched);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(frame_->Store()->Active(), c.fetched) << "the frame's store is read after the fetch";
  }

  auto entry = [](const char* name) {
    for (const TRefMenuEntry& e : RefMenuEntries())
      if (e.Kind == TRefMenuKind::Button && std::string_view(e.Name) == name) return e;
    ADD_FAILURE() << name;
    return TRefMenuEntry{};
  };
  shown = 0;
  shift = true;
  frame_->FormComponent()->FDoWarnChecks = false;
  menu_->Trigger(entry("bbSystemInfo"));
  EXPECT_EQ(shown, 1) << "the menu command ignores the option and Shift";

  menu_->Trigger(entry("bbStylesEditor"));
  TfmStylesEditor* editor = nullptr;
  for (QMdiSubWindow* sub : frame_->MdiArea()->subWindowList())
    if (auto* e = qobject_cast<TfmStylesEditor*>(sub->widget()); e && e->isVisible()) editor = e;
  ASSERT_NE(editor, nullptr) << "a window of the frame";
  menu_->Trigger(entry("bbStylesEditor"));
  EXPECT_EQ(&ShowStylesEditor(*frame_), editor) << "one editor for the program";
  editor->Cancel();
}

}  // namespace
}  // namespace vq::test
