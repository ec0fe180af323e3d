// The editor window over the demo chain: usage forms, drops on usage lists,
// drags between windows and combo dishes made on the server.
#include "demochain_fixture.h"
#include "kernel/programcontext.h"
#include "support/currentdialogs.h"

namespace vq::test {
namespace {

// A suite of its own: each file has its own copy of the fixture.
class EditorChainUsage : public EditorChain {};

class TfmTestPriceTypes : public TfmRefEdit {
 public:
  static constexpr const char* kFormName = "TfmTestPriceTypes";
  TfmTestPriceTypes(TUserDialogs& dialogs, std::vector<TClass> usageClasses)
      : TfmRefEdit(dialogs), usageClasses_(std::move(usageClasses)) {}
  std::string FormClassName() const override { return kFormName; }
  void InitForm() override {
    SetClassifier(GetCollectionByRefNo(kPriceTypesRefNo, true, true));
    SetUsageForm(FindUsageFormClass("TfmFilterPriceTypes"), usageClasses_, "");
    TfmRefEdit::InitForm();
  }

 private:
  std::vector<TClass> usageClasses_;
};

TEST_F(EditorChainUsage, ADefaultUsageAddedInThePriceTypesUsageFormComesFirstOnTheServer) {
  Login("Admin", password_);
  TRefEditFormClass formClass = FindUsageFormClass("TfmFilterPriceTypes");
  ASSERT_NE(formClass, nullptr);
  window_.reset(formClass->Create(ProgramDialogs()));
  window_->AfterConstruction();
  window_->FormShow();
  auto& form = dynamic_cast<TfmFilters&>(*window_);
  EXPECT_EQ(form.Caption(), "Usage of Price Types");
  EXPECT_FALSE(form.PivotBarVisible());
  EXPECT_TRUE(form.RestaurantSelectorVisible());
  EXPECT_EQ(form.AddDefaultCaption(), "&Add as Default Usage");
  ASSERT_FALSE(form.TabSet().List().empty());
  EXPECT_EQ(form.TabSet().List().front().Caption, "Usages");
  EXPECT_EQ(form.TabSet().List().front().Collection->GetRefID(), kFiltersRefNo);

  TReferentItem* mainPrices = GetCollectionByRefNo(kPriceTypesRefNo, true, true)->Find(1);
  ASSERT_NE(mainPrices, nullptr);
  ASSERT_NE(form.Tree()->FindTreeNode(mainPrices), nullptr) << "the tree offers the demo's price type";
  // Nothing chosen in the tree: nothing to add. (The form opens on its first node.)
  ASSERT_TRUE(form.SelectGroups({}));
  EXPECT_FALSE(form.AddFilterEnabled(false));
  ASSERT_TRUE(form.SelectGroups({mainPrices}));
  EXPECT_TRUE(form.AddFilterEnabled(false));
  EXPECT_TRUE(form.AddFilterEnabled(true));

  ASSERT_TRUE(form.ExecuteAddFilter(false));
  ASSERT_EQ(form.Rows().Selected().size(), 1u);
  auto* plain = dynamic_cast<TFilter*>(form.Rows().Selected().front());
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->FMObject, 1);
  EXPECT_EQ(plain->FFilterType, ftPriceType);
  ASSERT_TRUE(form.Session().Save()) << (asked_.messages.empty() ? "" : asked_.messages.back());
  ASSERT_TRUE(form.ExecuteAddFilter(true));
  auto* first = dynamic_cast<TFilter*>(form.Rows().Selected().at(0));
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(form.Session().Save()) << (asked_.messages.empty() ? "" : asked_.messages.back());

  auto* filters = dynamic_cast<TFilters*>(GetCollectionByRefNo(kFiltersRefNo, true, true));
  const std::vector<TFilter*> group = filters->Group(0, ftPriceType);
  ASSERT_EQ(group.size(), 2u);
  EXPECT_EQ(group.front(), first) << "the default goes in front of its group";
  EXPECT_TRUE(first->IsDefaultUsage());
  // Both rows are listed, and the server holds the order.
  EXPECT_GE(form.Rows().RowOf(first), 0);
  EXPECT_GE(form.Rows().RowOf(plain), 0);
  TChildProcess& b = Peer();
  EXPECT_EQ(b.Ask("load " + filters->GetNameText()).rfind("OK", 0), 0u);
  const auto priority = [&](TFilter* f) { return std::stoi(PeerPrint(b, f, "Priority").substr(3)); };
  EXPECT_LT(priority(first), priority(plain));
  EXPECT_EQ(PeerPrint(b, first, "MObject"), "OK 1");

  TfmFiltersWindow window(form);
  window.resize(760, 420);
  window.show();
  EXPECT_TRUE(window.PivotCombo()->isHidden());
  EXPECT_FALSE(window.RestaurantInspector()->isHidden());
  // The selector's row takes the conditions' caption of the restaurant.
  std::vector<std::string> captions;
  QAbstractItemModel* rows = window.RestaurantInspector()->model();
  std::vector<QModelIndex> pending{QModelIndex()};
  while (!pending.empty()) {
    const QModelIndex parent = pending.back();
    pending.pop_back();
    for (int row = 0; row < rows->rowCount(parent); ++row) {
      const QModelIndex index = rows->index(row, 0, parent);
      captions.push_back(index.data().toString().toStdString());
      pending.push_back(index);
    }
  }
  EXPECT_NE(std::find(captions.begin(), captions.end(), "Restaurant"), captions.end());
  EXPECT_EQ(std::find(captions.begin(), captions.end(), "filter_Restaurant"), captions.end());
  EXPECT_TRUE(uitest::SaveScreenshot(window, "refedit_usage_form"));
}

TEST_F(EditorChainUsage, OpenUsageHandsTheSelectedPriceTypeToItsUsageForm) {
  Login("Admin", password_);
  TReferentItem* mainPrices = GetCollectionByRefNo(kPriceTypesRefNo, true, true)->Find(1);
  ASSERT_NE(mainPrices, nullptr);
  {
    // Only nil classes: no usage command.
    TfmTestPriceTypes none(ProgramDialogs(), {nullptr});
    none.AfterConstruction();
    EXPECT_FALSE(none.UsageVisible());
    EXPECT_EQ(none.UsageHint(), "");
    EXPECT_EQ(none.ExecuteUsage(), nullptr);
  }
  std::unique_ptr<TfmRefEdit> opened;
  int opens = 0;
  OpenRefEditFormHook.Set([&](TRefEditFormClass formClass, TUserDialogs& dialogs) {
    ++opens;
    if (!opened) {
      opened.reset(formClass->Create(dialogs));
      opened->AfterConstruction();
      opened->FormShow();
    }
    return opened.get();
  });
  ScopeExit reset([] { OpenRefEditFormHook.Reset(); });
  auto editor =
      std::make_unique<TfmTestPriceTypes>(ProgramDialogs(), std::vector<TClass>{nullptr, mainPrices->ClassType()});
  editor->AfterConstruction();
  editor->FormShow();
  EXPECT_TRUE(editor->UsageVisible());
  EXPECT_EQ(editor->UsageHint(), "Open usage conditions list of " + GetClassCaptionPlural(mainPrices->ClassType()));
  ASSERT_TRUE(editor->SelectGroups({mainPrices}));
  TReferentItem* item = nullptr;
  TReferentItem* group = nullptr;
  editor->FindUsageTarget(item, group);
  EXPECT_EQ(group, mainPrices);
  TfmRefEdit* usage = editor->ExecuteUsage();
  ASSERT_NE(usage, nullptr);
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(usage->SelectedGroups(), std::vector<TReferentItem*>{mainPrices});
  // A class the selection only descends from is not declared: nothing to hand over.
  TfmTestPriceTypes other(ProgramDialogs(), {TReferentItem::StaticClass()});
  other.AfterConstruction();
  other.FormShow();
  ASSERT_TRUE(other.SelectGroups({mainPrices}));
  other.FindUsageTarget(item, group);
  EXPECT_EQ(item, nullptr);
  EXPECT_EQ(group, nullptr);
  editor.reset();
  opened.reset();
}

// The view's "Open usage": shown and enabled with a declaration, its hint
// naming the items; triggered, it hands the selection over.
TEST_F(EditorChainUsage, TheViewsOpenUsageActionFollowsTheDeclaration) {
  Login("Admin", password_);
  TReferentItem* mainPrices = GetCollectionByRefNo(kPriceTypesRefNo, true, true)->Find(1);
  ASSERT_NE(mainPrices, nullptr);
  std::unique_ptr<TfmRefEdit> opened;
  OpenRefEditFormHook.Set([&](TRefEditFormClass formClass, TUserDialogs& dialogs) {
    if (!opened) {
      opened.reset(formClass->Create(dialogs));
      opened->AfterConstruction();
      opened->FormShow();
    }
    return opened.get();
  });
  ScopeExit reset([] { OpenRefEditFormHook.Reset(); });
  struct Case {
    std::vector<TClass> classes;
    bool shown;
  };
  const Case cases[] = {{{nullptr}, false}, {{nullptr, mainPrices->ClassType()}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    TfmTestPriceTypes editor(ProgramDialogs(), c.classes);
    editor.AfterConstruction();
    editor.FormShow();
    TfmRefEditView view(editor);
    view.UpdateCommands();
    QAction* usage = view.CommandAction("aUsage");
    ASSERT_NE(usage, nullptr);
    EXPECT_EQ(usage->text(), "Open usage");
    EXPECT_EQ(usage->isVisible(), c.shown);
    EXPECT_EQ(usage->isEnabled(), c.shown);
    if (!c.shown) continue;
    EXPECT_EQ(usage->toolTip().toStdString(),
              "Open usage conditions list of " + GetClassCaptionPlural(mainPrices->ClassType()));
    ASSERT_TRUE(editor.SelectGroups({mainPrices}));
    usage->trigger();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->FormClassName(), "TfmFilterPriceTypes");
    EXPECT_EQ(opened->SelectedGroups(), std::vector<TReferentItem*>{mainPrices});
  }
  opened.reset();
}

TEST_F(EditorChainUsage, APasteAsksToEndTheSearchAndOverviewTakesNone) {
  Login("Admin", password_);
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
  TfmRefEdit& a = *windows[0];
  TfmRefEdit& b = *windows[1];
  const auto& level = FirstLevel(a);
  ASSERT_GE(level.size(), 2u);
  ASSERT_TRUE(a.SelectGroups({level[0]->Item}));
  ASSERT_FALSE(a.Rows().Rows().empty());
  ASSERT_TRUE(a.SelectRows({0}, true));
  TvqCopyPasteProcessor& clip = GetCopyPasteProcessor();
  TRefEditClipCommands fromA(a, clip), intoB(b, clip);
  ASSERT_TRUE(fromA.Copy(TvqArea::Items));
  ASSERT_TRUE(b.SelectGroups({level[1]->Item}));
  ASSERT_TRUE(intoB.PasteState(TvqArea::Items, false).Enabled);

  // Overview lists every dish, whatever the category: nothing to paste into.
  b.SetBrowseMode(bmOverview);
  EXPECT_FALSE(intoB.PasteState(TvqArea::Items, false).Enabled);
  EXPECT_EQ(intoB.Paste(TvqArea::Items, false), -1);
  b.SetBrowseMode(bmUsual);
  ASSERT_TRUE(intoB.PasteState(TvqArea::Items, false).Enabled);

  // A search that lists nothing: the paste asks to end it first.
  b.CommandSet().SetFocusedArea(TvqArea::Items);
  b.SetFindFilter(true, "no dish is called this");
  EXPECT_TRUE(b.Rows().Rows().empty());
  std::vector<std::string> questions;
  bool answer = false;
  dialogs_.OnConfirm = [&](const std::string& q) { return questions.push_back(q), answer; };
  EXPECT_EQ(intoB.Paste(TvqArea::Items, false), -1) << "No keeps the search";
  EXPECT_TRUE(b.Rows().Find().Active());
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0],
            "Can not execute requested action: search filter is active, reset filter criteria and continue?");
  answer = true;
  ASSERT_EQ(intoB.Paste(TvqArea::Items, false), 1) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_FALSE(b.Rows().Find().Active());
  ASSERT_EQ(b.Rows().Selected().size(), 1u);
  EXPECT_GE(b.Rows().RowOf(b.Rows().Selected().front()), 0) << "the copy is listed once the search is gone";
  b.Session().Undo();
}

// The dishes window that hides their fiscal group.
class TfmTestMenuNoFiscal : public TfmTestMenu {
 public:
  using TfmTestMenu::TfmTestMenu;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmTestMenuNoFiscal, TfmTestMenu::TRules> {
   public:
    using TFormRules<TfmTestMenuNoFiscal, TfmTestMenu::TRules>::TFormRules;

    bool ShowProperty(const std::string& name) override { return name != "TaxDishType"; }
  };

 private:
  TRules rules_{*this};
};

// A fiscal group dropped on a dish becomes the dish's fiscal group, saved at
// once; a window that hides the property, or two dragged groups, take no
// such drop.
TEST_F(EditorChainUsage, AFiscalGroupDroppedOnADishBecomesItsGroup) {
  Login("Admin", password_);
  TChildProcess& b = Peer();
  const TPropInfo* prop = TVQ7MenuItem::StaticClass()->FindProperty("TaxDishType");
  ASSERT_NE(prop, nullptr);
  if (FindRefPropInfoForClass(TVQ7MenuItem::StaticClass(), kTaxDishTypesRefNo) == nullptr)
    RegisterRefPropertyByRefNo(prop->PropType, TVQ7MenuItem::StaticClass(), "TaxDishType", nullptr, nullptr, nullptr,
                               kTaxDishTypesRefNo);
  const auto open = [](std::unique_ptr<TfmRefEdit> w) {
    w->AfterConstruction();
    w->FormShow();
    for (size_t i = 0; i < w->TabSet().List().size(); ++i) {
      if (w->TabSet().List()[i].Collection != nullptr &&
          w->TabSet().List()[i].Collection->GetRefID() == kMenuItemsRefNo) {
        EXPECT_TRUE(w->SelectTab(static_cast<int>(i)));
      }
    }
    return w;
  };
  std::unique_ptr<TfmRefEdit> w = open(std::make_unique<TfmTestMenu>(ProgramDialogs()));
  std::unique_ptr<TfmRefEdit> hiding = open(std::make_unique<TfmTestMenuNoFiscal>(ProgramDialogs()));
  ASSERT_TRUE(w->SelectGroups({FirstLevel(*w).front()->Item}));
  ASSERT_FALSE(w->Rows().Rows().empty());
  auto* dish = dynamic_cast<TVQ7MenuItem*>(w->Rows().Rows().front().second);
  ASSERT_NE(dish, nullptr);
  TReferentCollection* groups = GetCollectionByRefNo(kTaxDishTypesRefNo, true, true);
  TReferentItem* other = nullptr;
  TReferentItem* second = nullptr;
  for (int i = 0; i < groups->GetCount(); ++i) {
    auto* g = static_cast<TReferentItem*>(groups->GetItem(i));
    if (g->GetIdent() == 0 || IsItemDeleted(g)) continue;
    if (other == nullptr && g->GetIdent() != dish->FTaxDishType.Value())
      other = g;
    else if (second == nullptr && g != other)
      second = g;
  }
  ASSERT_NE(other, nullptr);
  ASSERT_NE(second, nullptr);

  TRefEditDrops drops(*w), hidingDrops(*hiding);
  ASSERT_TRUE(drops.StartDrag({other, second}));
  EXPECT_EQ(drops.Compute(TDropSpot::List, dish).Kind, dkNone) << "two dragged groups";
  ASSERT_TRUE(drops.StartDrag({other}));
  EXPECT_EQ(hidingDrops.Compute(TDropSpot::List, dish).Kind, dkNone) << "the property is hidden there";
  const TDropState state = drops.Compute(TDropSpot::List, dish);
  ASSERT_EQ(state.Kind, dkLinkObject);
  EXPECT_EQ(DropCursor(state.Kind), -3002);
  ASSERT_TRUE(drops.Drop(TDropSpot::List, dish)) << (asked_.messages.empty() ? "" : asked_.messages.back());
  drops.EndDrag();
  EXPECT_EQ(dish->FTaxDishType.Value(), other->GetIdent());
  EXPECT_FALSE(dish->IsEditing());
  EXPECT_EQ(PeerPrint(b, dish, "TaxDishType"), "OK " + std::to_string(other->GetIdent()));
  EXPECT_EQ(w->Rows().Selected(), std::vector<TReferentItem*>{dish});
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// A price type dragged from its editor onto the usage list becomes a
// condition in front of the condition under the mouse; the usage form's
// tree takes no such drop.
TEST_F(EditorChainUsage, APriceTypeDroppedOnTheUsageListGoesInFrontOfTheTarget) {
  Login("Admin", password_);
  window_.reset(FindUsageFormClass("TfmFilterPriceTypes")->Create(ProgramDialogs()));
  window_->AfterConstruction();
  window_->FormShow();
  auto& form = dynamic_cast<TfmFilters&>(*window_);
  TReferentItem* mainPrices = GetCollectionByRefNo(kPriceTypesRefNo, true, true)->Find(1);
  ASSERT_TRUE(form.SelectGroups({mainPrices}));
  ASSERT_TRUE(form.ExecuteAddFilter(false));
  ASSERT_TRUE(form.ExecuteAddFilter(false));
  // The second usage without conditions is stored once the user agrees.
  asked_.answer = true;
  ASSERT_TRUE(form.Session().Save()) << (asked_.messages.empty() ? "" : asked_.messages.back());
  asked_.answer = false;
  ASSERT_EQ(asked_.messages.size(), 1u);
  EXPECT_EQ(asked_.messages[0], "No condition specified, this usage will be used always. Do you want to continue?");
  auto* filters = dynamic_cast<TFilters*>(GetCollectionByRefNo(kFiltersRefNo, true, true));
  const std::vector<TFilter*> before = filters->Group(0, ftPriceType);
  ASSERT_EQ(before.size(), 2u);

  TfmTestPriceTypes editor(ProgramDialogs(), {mainPrices->ClassType()});
  editor.AfterConstruction();
  editor.FormShow();
  TRefEditDrops source(editor), target(form);
  ASSERT_TRUE(source.StartDrag({mainPrices}));
  EXPECT_NE(target.Compute(TDropSpot::Tree, mainPrices).Kind, dkExternal);
  const TDropState onSecond = target.Compute(TDropSpot::List, before[1]);
  ASSERT_EQ(onSecond.Kind, dkExternal);
  EXPECT_EQ(DropCursor(onSecond.Kind), -3008);
  ASSERT_TRUE(target.Drop(TDropSpot::List, before[1]));
  target.EndDrag();
  ASSERT_EQ(form.Rows().Selected().size(), 1u);
  TReferentItem* made = form.Rows().Selected().front();
  ASSERT_TRUE(form.Session().Save()) << (asked_.messages.empty() ? "" : asked_.messages.back());
  const std::vector<TFilter*> after = filters->Group(0, ftPriceType);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1], made);
  EXPECT_EQ(after[2], before[1]);
}

// A dish dragged from one window's list to another window: resting on the
// other window's dishes tab for 500 ms makes it current, resting on a
// folded node for 1,000 ms opens it, and the drop on a category moves the
// dish there on the server. The cursor follows the drop kind.
TEST_F(EditorChainUsage, ADishDraggedBetweenTwoWindowsSwitchesTabOpensANodeAndMoves) {
  Login("Admin", password_);
  TChildProcess& peer = Peer();
  std::unique_ptr<TfmRefEdit> windows[2];
  std::unique_ptr<TfmRefEditView> views[2];
  int dishesTab = -1;
  for (int i = 0; i < 2; ++i) {
    windows[i] = std::make_unique<TfmTestMenu>(ProgramDialogs());
    windows[i]->AfterConstruction();
    windows[i]->FormShow();
    for (size_t t = 0; t < windows[i]->TabSet().List().size(); ++t)
      if (windows[i]->TabSet().List()[t].Collection != nullptr &&
          windows[i]->TabSet().List()[t].Collection->GetRefID() == kMenuItemsRefNo)
        dishesTab = static_cast<int>(t);
    ASSERT_GE(dishesTab, 0);
  }
  TfmRefEdit& a = *windows[0];
  TfmRefEdit& b = *windows[1];
  ASSERT_TRUE(a.SelectTab(dishesTab));
  const auto& level = FirstLevel(a);
  ASSERT_GE(level.size(), 2u);
  TReferentItem* from = level[0]->Item;
  TReferentItem* into = level[1]->Item;
  ASSERT_TRUE(a.SelectGroups({from}));
  ASSERT_FALSE(a.Rows().Rows().empty());
  ASSERT_TRUE(a.SelectRows({0}, true));
  TReferentItem* dish = a.Rows().Selected().front();
  // B shows another tab than the dishes.
  int otherTab = -1;
  for (size_t t = 0; t < b.TabSet().List().size(); ++t)
    if (static_cast<int>(t) != dishesTab && b.TabSet().List()[t].Visible && b.TabSet().List()[t].Enabled)
      otherTab = static_cast<int>(t);
  ASSERT_GE(otherTab, 0);
  ASSERT_TRUE(b.SelectTab(otherTab));
  for (int i = 0; i < 2; ++i) {
    views[i] = std::make_unique<TfmRefEditView>(*windows[i]);
    views[i]->resize(700, 400);
    views[i]->show();
  }
  auto* source = views[0]->findChild<TRefEditDragBinder*>();
  auto* target = views[1]->findChild<TRefEditDragBinder*>();
  ASSERT_NE(source, nullptr);
  ASSERT_NE(target, nullptr);
  std::unique_ptr<QMimeData> data(source->StartDrag(false));
  ASSERT_NE(data, nullptr);
  // The source ends its drag once the drop is done, as after a real one.
  ScopeExit ended([] {
    GetDragItems().clear();
    GetDragSource() = {};
  });
  EXPECT_TRUE(TRefEditDragBinder::IsOwnDrag(data.get()));
  QMimeData foreign;
  foreign.setData(TRefEditDragBinder::kMimeType, QByteArray(4, '\0'));
  EXPECT_FALSE(TRefEditDragBinder::IsOwnDrag(&foreign)) << "another instance's token";

  const auto send = [&](QWidget* widget, QEvent::Type type, QPoint pos) {
    if (type == QEvent::Drop) {
      QDropEvent drop(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(widget, &drop);
      return drop.isAccepted();
    }
    QDragMoveEvent move(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier, type);
    QApplication::sendEvent(widget, &move);
    return move.isAccepted();
  };
  QTabBar* tabs = views[1]->TabBar();
  int barIndex = -1;
  for (int i = 0; i < tabs->count(); ++i)
    if (views[1]->TabOfBarIndex(i) == dishesTab) barIndex = i;
  ASSERT_GE(barIndex, 0);
  TvqClassTreeView* tree = views[1]->Tree();
  ASSERT_NE(tree, nullptr);
  QTreeWidgetItem* intoNode = tree->NodeItemOf(into);
  ASSERT_NE(intoNode, nullptr);
  QTreeWidgetItem* folded = intoNode->parent();
  ASSERT_NE(folded, nullptr) << "the categories hang under the root's node";
  {
    ManualClock clock;
    ScopedClock installed(clock);
    send(tabs, QEvent::DragEnter, tabs->tabRect(barIndex).center());
    send(tabs, QEvent::DragMove, tabs->tabRect(barIndex).center());
    clock.Advance(499);
    target->TimerTick();
    EXPECT_EQ(b.TabSet().Index(), otherTab);
    clock.Advance(1);
    target->TimerTick();
    EXPECT_EQ(b.TabSet().Index(), dishesTab) << "the dishes tab after 500 ms";

    folded->setExpanded(false);
    const QPoint onFolded = tree->visualItemRect(folded).center();
    send(tree->viewport(), QEvent::DragEnter, onFolded);
    clock.Advance(999);
    target->TimerTick();
    EXPECT_FALSE(folded->isExpanded());
    send(tree->viewport(), QEvent::DragMove, onFolded);  // resting on it keeps the wait
    clock.Advance(1);
    target->TimerTick();
    EXPECT_TRUE(folded->isExpanded()) << "the node opens after 1,000 ms";
  }
  const QPoint onFrom = tree->visualItemRect(tree->NodeItemOf(from)).center();
  EXPECT_FALSE(send(tree->viewport(), QEvent::DragMove, onFrom)) << "its own category";
  EXPECT_EQ(target->LastCursor(), -3001);
  const QPoint onInto = tree->visualItemRect(tree->NodeItemOf(into)).center();
  EXPECT_EQ(tree->GroupOf(tree->itemAt(onInto)), into);
  EXPECT_TRUE(send(tree->viewport(), QEvent::DragMove, onInto));
  EXPECT_EQ(target->LastCursor(), -3004);
  EXPECT_TRUE(send(tree->viewport(), QEvent::Drop, onInto));
  GetDragItems().clear();
  EXPECT_EQ(PeerPrint(peer, dish, "Parent"), "OK " + std::to_string(into->GetIdent()));
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
  views[1].reset();
  views[0].reset();
}

// The mouse starts a drag on a window's list: a press on a row and a move
// with the left button beyond the start distance hand the row's dish to
// QDrag with this instance's token, and the drag list empties when the drag
// ends; a short move or one without the button starts none. (The offscreen
// platform ends a drag at once, as a drop nowhere.)
TEST_F(EditorChainUsage, TheMouseStartsADragOfTheListsSelectedDish) {
  Login("Admin", password_);
  TfmTestMenu window(ProgramDialogs());
  window.AfterConstruction();
  window.FormShow();
  int dishesTab = -1;
  for (size_t t = 0; t < window.TabSet().List().size(); ++t)
    if (window.TabSet().List()[t].Collection != nullptr &&
        window.TabSet().List()[t].Collection->GetRefID() == kMenuItemsRefNo)
      dishesTab = static_cast<int>(t);
  ASSERT_GE(dishesTab, 0);
  ASSERT_TRUE(window.SelectTab(dishesTab));
  for (const auto& node : FirstLevel(window))
    if (window.SelectGroups({node->Item}) && !window.Rows().Rows().empty()) break;
  ASSERT_FALSE(window.Rows().Rows().empty());
  TfmRefEditView view(window);
  view.resize(700, 400);
  view.show();
  TRefEditRowList* list = view.List();
  ASSERT_GT(list->count(), 0);
  QWidget* viewport = list->viewport();
  const QPoint row = list->visualRect(list->model()->index(0, 0)).center();
  const int far = QApplication::startDragDistance() + 5;
  struct Case {
    const char* name;
    int distance;
    Qt::MouseButtons buttons;
    bool drags;
  };
  const Case cases[] = {
      {"a short move", 1, Qt::LeftButton, false},
      {"a move without the button", far, Qt::NoButton, false},
      {"a move beyond the start distance", far, Qt::LeftButton, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The drags of earlier cases are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(viewport->findChild<QDrag*>(), nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, row, viewport->mapToGlobal(row), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    ASSERT_EQ(window.Rows().Selected().size(), 1u) << "the press selects the row";
    TReferentItem* dish = window.Rows().Selected().front();
    EXPECT_EQ(dish, window.Rows().Rows()[0].first);
    const QPoint to = row + QPoint(c.distance, 0);
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, c.buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDrag* drag = viewport->findChild<QDrag*>();
    EXPECT_EQ(drag != nullptr, c.drags);
    if (drag != nullptr) {
      EXPECT_TRUE(TRefEditDragBinder::IsOwnDrag(drag->mimeData()));
      // A move unless Ctrl asks for a copy.
      EXPECT_EQ(drag->supportedActions(), Qt::MoveAction | Qt::CopyAction);
      EXPECT_EQ(drag->defaultAction(), Qt::MoveAction);
    }
    EXPECT_TRUE(GetDragItems().empty()) << "the ended drag leaves no items behind";
    EXPECT_EQ(GetDragSource().Window, nullptr) << "nor its source";
    QMouseEvent release(QEvent::MouseButtonRelease, to, viewport->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
  }
}

// A combo made of two dishes: a combo group with one modifier per dish, a
// combo scheme with one detail per group (limits 1 to 1, the group's
// modifier as default), and the combo dish named after the first dish under
// the chosen category, all on the server; a second combo finds the system
// containers again.
TEST_F(EditorChainUsage, AComboDishIsMadeFromTwoDishesOnTheServer) {
  Login("Admin", password_);
  TChildProcess& b = Peer();
  TReferentCollection* dishes = GetCollectionByRefNo(kMenuItemsRefNo, true, true);
  std::vector<TReferentItem*> components;
  for (int i = 0; i < dishes->GetCount() && components.size() < 2; ++i)
    if (auto* dish = dynamic_cast<TVQ7MenuItem*>(dishes->Item(i));
        dish && !dynamic_cast<TVQ7MenuItemCombo*>(dish) && IsItemUsable(dish))
      components.push_back(dish);
  ASSERT_EQ(components.size(), 2u);
  TMenuItemComboCompsSettings settings;
  settings.SetArgs({TVarRec(components[0]->GetIdent()), TVarRec(components[1]->GetIdent())});
  ASSERT_EQ(settings.Components(), components);
  // The dialog offers one property beyond the components, named by index.
  RegisterComboCompsProperties();
  const auto offered = [](TMenuItemComboCompsSettings& s) {
    std::vector<const TPropInfo*> props;
    CustomPropsOfInstance(&s, props, 0);
    std::vector<std::string> names;
    for (const TPropInfo* p : props) names.push_back(p->Name);
    return names;
  };
  EXPECT_EQ(offered(settings), (std::vector<std::string>{"MenuItem0000", "MenuItem0001", "MenuItem0002"}));
  TMenuItemComboCompsSettings empty;
  EXPECT_EQ(offered(empty), std::vector<std::string>{"MenuItem0000"});
  std::vector<const TPropInfo*> props;
  ASSERT_EQ(CustomPropsOfInstance(&settings, props, 0), 3);
  EXPECT_EQ(GetOrdProp(&settings, props[1]), components[1]->GetIdent());
  EXPECT_EQ(GetOrdProp(&settings, props[2]), 0) << "the next one is empty";
  SetOrdProp(&settings, props[2], components[0]->GetIdent());
  EXPECT_EQ(settings.Components().size(), 3u) << "written past the end, it appends";
  // Writing 0 removes a component and closes the gap; past the end appends.
  TMenuItemComboCompsSettings edited;
  edited.SetArgs({TVarRec(components[0]->GetIdent()), TVarRec(components[1]->GetIdent())});
  edited.SetComponent(0, 0);
  EXPECT_EQ(edited.Components(), std::vector<TReferentItem*>{components[1]});
  TReferentItem* category = dynamic_cast<TClassifier*>(dishes)->GetParentItem(components[1]);
  ASSERT_NE(category, nullptr);
  const auto print = [&](int32_t refNo, int32_t ident, const char* property) {
    return b.Ask("print " + CollectionByRefNo(refNo)->GetNameText() + " " + std::to_string(ident) + " " + property);
  };
  const auto number = [](const std::string& answer) {
    return answer.rfind("OK ", 0) == 0 ? std::stoi(answer.substr(3)) : -1;
  };

  TReferentItem* combo = CreateComboMenuItem(components, category);
  ASSERT_NE(combo, nullptr);
  EXPECT_TRUE(dynamic_cast<TVQ7MenuItemCombo*>(combo) != nullptr);
  EXPECT_EQ(PeerPrint(b, combo, "Name"), PeerPrint(b, components[0], "Name"));
  EXPECT_EQ(PeerPrint(b, combo, "Parent"), "OK " + std::to_string(category->GetIdent()));
  const int32_t schemeIdent = number(PeerPrint(b, combo, "ModiScheme"));
  ASSERT_GT(schemeIdent, 0);
  auto* scheme = dynamic_cast<TModiSchemeCombo*>(CollectionByRefNo(kModiSchemesRefNo)->Find(schemeIdent));
  ASSERT_NE(scheme, nullptr);
  EXPECT_EQ(scheme->GetItemName(), components[0]->GetItemName());
  // The scheme's details, one per component, in the components' order.
  TReferentCollection* details = GetCollectionByRefNo(kModiSchemeDetailsRefNo, true, true);
  std::vector<TModiSchemeDetail*> own;
  for (int i = 0; i < details->GetCount(); ++i)
    if (auto* d = dynamic_cast<TModiSchemeDetail*>(details->Item(i)); d && d->FModiScheme == schemeIdent)
      own.push_back(d);
  ASSERT_EQ(own.size(), 2u);
  for (size_t i = 0; i < own.size(); ++i) {
    TModiSchemeDetail* d = own[i];
    EXPECT_EQ(number(print(kModiSchemeDetailsRefNo, d->GetIdent(), "UpLimit")), 1);
    EXPECT_EQ(number(print(kModiSchemeDetailsRefNo, d->GetIdent(), "DownLimit")), 1);
    const int32_t group = number(print(kModiSchemeDetailsRefNo, d->GetIdent(), "ModiGroup"));
    const int32_t modifier = number(print(kModiSchemeDetailsRefNo, d->GetIdent(), "DefaultModifier"));
    ASSERT_GT(group, 0);
    ASSERT_GT(modifier, 0);
    EXPECT_TRUE(dynamic_cast<TModiGroupCombo*>(CollectionByRefNo(kModiGroupsRefNo)->Find(group)) != nullptr);
    EXPECT_EQ(print(kModiGroupsRefNo, group, "Name"), PeerPrint(b, components[i], "Name"));
    EXPECT_EQ(number(print(kModifiersRefNo, modifier, "Dish")), components[i]->GetIdent());
    EXPECT_EQ(number(print(kModifiersRefNo, modifier, "Parent")), group);
  }
  // The containers carry the system GUID and are made once.
  const auto containers = [](int32_t refNo) {
    int count = 0;
    TReferentCollection* c = CollectionByRefNo(refNo);
    for (int i = 0; i < c->GetCount(); ++i)
      if (static_cast<TReferentItem*>(c->GetItem(i))->GetGUIDString() == "{9C0FCA81-E8A1-4E31-A331-5B713F5391A9}")
        ++count;
    return count;
  };
  ASSERT_NE(CreateComboMenuItem({components[1]}, category), nullptr);
  EXPECT_EQ(containers(kModiSchemesRefNo), 1);
  EXPECT_EQ(containers(kModiGroupsRefNo), 1);
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// The price types editor as the registered main editor of price types.
class TfmTestPriceTypesMain : public TfmTestPriceTypes {
 public:
  static constexpr const char* kFormName = "TfmTestPriceTypesMain";
  explicit TfmTestPriceTypesMain(TUserDialogs& dialogs) : TfmTestPriceTypes(dialogs, {}) {}
  std::string FormClassName() const override { return kFormName; }
};

// "Find In Main Hierarchy" of a usage condition goes to its price type in
// the price types' editor; a condition whose object is gone goes nowhere. A
// dish is offered it in the dishes window (outside its categories), not in
// the menu window. The modifiers list of a dish holds its scheme's groups,
// their parents and modifiers, and opens restricted to them. The wipe of
// the check database is the server's to refuse.
TEST_F(EditorChainUsage, MainHierarchyModifiersListAndWipeCommands) {
  Login("Admin", password_);
  TReferentItem* mainPrices = GetCollectionByRefNo(kPriceTypesRefNo, true, true)->Find(1);
  auto* filters = dynamic_cast<TFilters*>(GetCollectionByRefNo(kFiltersRefNo, true, true));
  auto* condition = static_cast<TFilter*>(filters->CreateNewItem(0));
  condition->FFilterType = ftPriceType;
  condition->FMObject = 1;
  ScopeExit drop([condition] { condition->Cancel(); });
  EXPECT_EQ(MainHierarchyTarget(condition), mainPrices);

  RegisterEditorForm(mainPrices->ClassType(), RefEditFormClassOf<TfmTestPriceTypesMain>(), 7);
  std::unique_ptr<TfmRefEdit> opened;
  OpenRefEditFormHook.Set([&](TRefEditFormClass formClass, TUserDialogs& dialogs) {
    if (!opened) {
      opened.reset(formClass->Create(dialogs));
      opened->AfterConstruction();
      opened->FormShow();
    }
    return opened.get();
  });
  ScopeExit reset([] { OpenRefEditFormHook.Reset(); });
  ASSERT_TRUE(FindInMainHierarchy(ProgramDialogs(), condition));
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->FormClassName(), "TfmTestPriceTypesMain");
  EXPECT_EQ(opened->SelectedGroups(), std::vector<TReferentItem*>{mainPrices});
  condition->FMObject = 999999;
  EXPECT_EQ(MainHierarchyTarget(condition), nullptr);
  EXPECT_FALSE(FindInMainHierarchy(ProgramDialogs(), condition)) << "its object is gone";
  opened.reset();

  TReferentCollection* dishes = GetCollectionByRefNo(kMenuItemsRefNo, true, true);
  auto* dish = dynamic_cast<TVQ7MenuItem*>(dishes->Item(1));
  ASSERT_NE(dish, nullptr);
  EXPECT_TRUE(FindInMainHierarchyOffered(dishes, dish)) << "the dishes window";
  EXPECT_FALSE(FindInMainHierarchyOffered(GetCollectionByRefNo(kCategListRefNo, true, true), dish))
      << "the menu window";
  EXPECT_TRUE(FindInMainHierarchyOffered(dishes, condition)) << "a usage condition anywhere";

  // A dish with a scheme: its groups, then their parents and modifiers.
  TVQ7MenuItem* withScheme = nullptr;
  for (int i = 0; i < dishes->GetCount() && withScheme == nullptr; ++i)
    if (auto* d = dynamic_cast<TVQ7MenuItem*>(dishes->Item(i)); d && d->FModiScheme != 0) withScheme = d;
  ASSERT_NE(withScheme, nullptr);
  const std::vector<TReferentItem*> items = ModifiersListItems(withScheme);
  TReferentCollection* details = GetCollectionByRefNo(kModiSchemeDetailsRefNo, true, true);
  std::vector<TReferentItem*> groups;
  for (int i = 0; i < details->GetCount(); ++i)
    if (auto* d = dynamic_cast<TModiSchemeDetail*>(details->Item(i)); d && d->FModiScheme == withScheme->FModiScheme)
      groups.push_back(CollectionByRefNo(kModiGroupsRefNo)->Find(d->FModiGroup));
  ASSERT_FALSE(groups.empty());
  for (TReferentItem* group : groups) {
    EXPECT_NE(std::find(items.begin(), items.end(), group), items.end()) << group->GetItemName();
    auto* node = dynamic_cast<TClassifierItem*>(group);
    ASSERT_NE(node, nullptr);
    for (int32_t i = 0; i < node->GetChildCountIntf(); ++i)
      EXPECT_NE(std::find(items.begin(), items.end(), node->GetChildIntf(i)), items.end());
  }
  TModiSchemeDetail* anyDetail = nullptr;
  for (int i = 0; i < details->GetCount() && anyDetail == nullptr; ++i)
    anyDetail = dynamic_cast<TModiSchemeDetail*>(details->Item(i));
  ASSERT_NE(anyDetail, nullptr);
  EXPECT_EQ(MainHierarchyTarget(anyDetail), CollectionByRefNo(kModiGroupsRefNo)->Find(anyDetail->FModiGroup));
  DefaultShowModifiersList(ProgramDialogs(), "Modifiers list for '" + withScheme->GetItemName() + "'", items);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->Caption().rfind("Modifiers list for '" + withScheme->GetItemName() + "'", 0), 0u)
      << opened->Caption();
  ASSERT_NE(opened->Tree(), nullptr);
  for (TReferentItem* group : groups) EXPECT_NE(opened->Tree()->FindTreeNode(group), nullptr);
  TReferentCollection* allGroups = CollectionByRefNo(kModiGroupsRefNo);
  for (int i = 0; i < allGroups->GetCount(); ++i) {
    auto* group = static_cast<TReferentItem*>(allGroups->GetItem(i));
    if (std::find(items.begin(), items.end(), group) == items.end() && group->GetIdent() != 0) {
      EXPECT_EQ(opened->Tree()->FindTreeNode(group), nullptr) << group->GetItemName() << " is not offered";
    }
  }
  opened.reset();

  // The reference server does not serve the wipe: its refusal reaches the command.
  TReferentCollection* shifts = CollectionByRefNo(kGlobalShiftsRefNo);
  ASSERT_TRUE(shifts != nullptr && shifts->IsServerSynchronised());
  try {
    WipeCheckDataBase();
    ADD_FAILURE() << "the server has no such operation";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("WipeDataBase"), std::string::npos) << e.what();
  }
}

// The discounts' editor, without tree.
class TfmDiscountsProbe : public TfmRefEdit {
 public:
  using TfmRefEdit::TfmRefEdit;
  std::string FormClassName() const override { return "TfmDiscountsProbe"; }
  void InitForm() override {
    SetCollectionNo(kDiscountsRefNo);
    TfmRefEdit::InitForm();
  }
};

// The discounts' usage form picks its pivot among the discounts, sorted by
// name, the first chosen; a deleted discount leaves the bar and the choice
// falls back to the first one left. Setting the same
// pivot collection again keeps the form following it.
TEST_F(EditorChainUsage, TheDiscountsUsageFormFollowsItsPivotDiscounts) {
  Login("Admin", password_);
  window_.reset(FindUsageFormClass("TfmFilterDiscounts")->Create(ProgramDialogs()));
  window_->AfterConstruction();
  window_->FormShow();
  auto& form = dynamic_cast<TfmFilters&>(*window_);
  EXPECT_TRUE(form.PivotBarVisible());
  EXPECT_EQ(form.AddDefaultCaption(), "&Add Utmost Usage");
  const auto nodes = [&form] {
    std::vector<TReferentItem*> items;
    for (const TfmFilters::TPivotNode& node : form.PivotNodes()) items.push_back(node.Item);
    return items;
  };
  const std::vector<TReferentItem*> before = nodes();
  ASSERT_EQ(before.size(), 2u);
  EXPECT_LE(CompareText(before[0]->GetItemName(), before[1]->GetItemName()), 0);
  EXPECT_EQ(form.CurrentPivot(), before[0]);
  ASSERT_TRUE(form.SelectPivot(before[1]));
  EXPECT_EQ(form.CurrentPivot(), before[1]);
  form.SetPivotCollection(kDiscountsRefNo);

  TfmFiltersWindow window(form);
  window.resize(760, 420);
  window.show();
  EXPECT_FALSE(window.PivotCombo()->isHidden());
  EXPECT_EQ(window.PivotCombo()->currentIndex(), 1);
  EXPECT_TRUE(uitest::SaveScreenshot(window, "refedit_usage_form_pivot"));

  // Deleted in the discounts' own window.
  TfmDiscountsProbe editor(ProgramDialogs());
  editor.AfterConstruction();
  editor.FormShow();
  dialogs_.OnConfirm = [](const std::string&) { return true; };
  ASSERT_TRUE(editor.Transfer().DeleteItems({before[1]})) << (asked_.messages.empty() ? "" : asked_.messages.back());
  RunLoopUntil([&] { return form.CurrentPivot() != before[1]; });
  EXPECT_EQ(nodes(), std::vector<TReferentItem*>{before[0]});
  EXPECT_EQ(form.CurrentPivot(), before[0]) << "the first node left";
}

// Setting a parent price type's price deletes the children's own prices.
// Outside a transaction each is locked on the server first, so one the peer
// holds refuses the setting; inside the editor's transaction the commit
// fails as a whole. Either way the server keeps every price until it is free.
TEST_F(EditorChainUsage, AParentPriceIsRefusedWhileThePeerHoldsAChildsOwnPrice) {
  Login("Admin", password_);
  TReferentCollection* types = GetCollectionByRefNo(kPriceTypesRefNo, false, false);
  ASSERT_NE(types, nullptr);
  auto* main = types->Find<TPriceType>(1);
  ASSERT_NE(main, nullptr);
  auto* child = static_cast<TPriceType*>(types->CreateNewItem(0));
  child->FName = dynstr040("Happy hour");
  child->FStatus = rsActive;
  child->FParentPriceType = TLinkToPriceTypeUsual(1);
  child->Post();
  TReferentCollection* menu = FindCollectionForItemClass(TVQ7MenuItem::StaticClass());
  ASSERT_NE(menu, nullptr);
  std::vector<TVQ7MenuItem*> dishes;
  for (int32_t i = 0; i < menu->GetCount() && dishes.size() < 2; ++i)
    if (auto* d = ObjectAs<TVQ7MenuItem>(static_cast<TObject*>(menu->GetItem(i))); d && d->GetIdent() != 0)
      dishes.push_back(d);
  ASSERT_EQ(dishes.size(), 2u);
  std::vector<int32_t> owns;
  // Own prices of the child type for both dishes, the server's idents kept.
  auto makeOwns = [&] {
    owns.clear();
    for (TVQ7MenuItem* dish : dishes) {
      TCommonPriceValue* own = CreatePriceValue(dish, child, psDish);
      ASSERT_NE(own, nullptr);
      EditAndPost(own, [&] { own->SetValue(TMoney(900)); });
      owns.push_back(own->GetIdent());
    }
  };
  makeOwns();
  TReferentCollection* prices = FindCollectionForItemClass(TPriceUsual::StaticClass());
  ASSERT_NE(prices, nullptr);
  const std::string name = prices->GetNameText();
  // Which of the own prices the server still holds.
  auto onServer = [&] {
    std::string held;
    TRefRemote remote(kDemoServer, name, chain_.Manager().StationName());
    for (int32_t ident : owns) {
      std::string data;
      held += remote.ReadRecord(ident, false, true, data) && !data.empty() ? "1" : "0";
    }
    return held;
  };
  ASSERT_EQ(onServer(), "11");

  TChildProcess& b = Peer();
  EXPECT_EQ(b.Ask("load " + name).rfind("OK", 0), 0u);
  const std::vector<TReferentItem*> both = {dishes[0], dishes[1]};
  TPriceRowValues rows{test::CurrentProgramDialogs()};
  ASSERT_EQ(b.Ask("lock " + name + " " + std::to_string(owns[1])), "OK 1");
  EXPECT_EQ(CodeOf([&] { rows.SetValue(both, main, psDish, "15"); }), 428);
  EXPECT_EQ(onServer(), "11");
  EXPECT_NE(FindPriceValue(dishes[0]->GetIdent(), child->GetIdent(), psDish), nullptr);
  ASSERT_EQ(b.Ask("unlock " + name + " " + std::to_string(owns[1])).rfind("OK", 0), 0u);
  rows.SetValue(both, main, psDish, "15");
  EXPECT_EQ(onServer(), "00");

  makeOwns();
  ASSERT_EQ(b.Ask("lock " + name + " " + std::to_string(owns[1])), "OK 1");
  TRefTransactionManager* transaction = GetRefTransactionManagerObject();
  SetRefTransactionActive(true);
  rows.SetValue(both, main, psDish, "16");
  EXPECT_ANY_THROW(transaction->Commit());
  transaction->Rollback();
  SetRefTransactionActive(false);
  EXPECT_EQ(onServer(), "11");
}

}  // namespace
}  // namespace vq::test
