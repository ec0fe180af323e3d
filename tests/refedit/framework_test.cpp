// The editor window's framework types and its send guard without a
// server: the internal classifier a window makes over its collections, the
// add commands of its tabs, and the 500 ms refusal after a failed send on
// the injected clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "domain/money/currencies.h"
#include "inspector/base/propedit.h"
#include "inspector/grid/objgrid.h"
#include "kernel/programcontext.h"
#include "kernel/taskkernel.h"
#include "refedit/tree/chooser.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refedittypes.h"
#include "refs/items/leafcollections.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/clock.h"
#include "rtl/scopeguard.h"
#include "rtl/typinfo.h"
#include "support/currentdialogs.h"
#include "support/editordialogs.h"
#include "ui/propstore.h"

namespace vq::test {
namespace {

void Rename(TObject* item, const std::string& name) { SetStrProp(item, item->ClassType()->FindProperty("Name"), name); }

class TfmFrameworkProbe : public TfmRefEdit {
 public:
  static constexpr const char* kFormName = "TfmFrameworkProbe";
  explicit TfmFrameworkProbe(std::vector<TObject*> collections)
      : TfmRefEdit(ProgramDialogs()), collections_(std::move(collections)) {}
  std::string FormClassName() const override { return kFormName; }
  void InitForm() override {
    SetCollections(collections_);
    TfmRefEdit::InitForm();
  }
  bool OffersCreate = true;
  bool NeedsSaved = false;
  std::function<void(TvqTab&)> OnSetupTab;
  TReferentItem* CreateNewItem(TReferentCollection* collection, TClass cls, TReferentItem* owner, TReferentItem* source,
                               int32_t key) override {
    TReferentItem* item = TfmRefEdit::CreateNewItem(collection, cls, owner, source, key);
    if (OnCreated) OnCreated(item);
    return item;
  }
  std::function<void(TReferentItem*)> OnCreated;
  bool AddInOverview = false;

 private:
  std::vector<TObject*> collections_;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmFrameworkProbe, TRefEditRules> {
   public:
    using TFormRules<TfmFrameworkProbe, TRefEditRules>::TFormRules;

    // Currencies name their type as parent collection: only tabs the form
    // says so of create without an owner chosen.
    bool TabOffersCreate(const TvqTab& tab) override {
      return form_.OffersCreate || IRefEditMakePolicy::TabOffersCreate(tab);
    }
    bool PropertyNeedsSavedItem(TvqPropertyEditor*, TReferentCollection*) override { return form_.NeedsSaved; }
    void SetupTab(TvqTab& tab) override {
      if (form_.OnSetupTab) form_.OnSetupTab(tab);
    }
    bool AllowAddInOverview(const TvqTab&) override { return form_.AddInOverview; }
  };

 private:
  TRules rules_{*this};
};

// Two collections of currencies in memory.
class Framework : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& c : collections_) {
      c = std::make_unique<TReferentCollection>(TCurrency::StaticClass(), 16, 16);
      for (int32_t ident : {1, 2}) Rename(c->CreateItem(ident), "currency " + std::to_string(ident));
    }
  }
  void TearDown() override {
    window_.reset();
    NotifyAllFormsHook.Reset();
    ApplicationClosingHook.Reset();
    AllowEmptyValueHook.Reset();
    if (AllReferences() != nullptr) StopBaseReferenceManager();
  }
  TfmRefEdit& Open(int count = 1) {
    std::vector<TObject*> list;
    for (int i = 0; i < count; ++i) list.push_back(collections_[size_t(i)].get());
    window_ = std::make_unique<TfmFrameworkProbe>(list);
    window_->AfterConstruction();
    window_->FormShow();
    return *window_;
  }
  std::unique_ptr<TReferentCollection> collections_[2];
  std::unique_ptr<TfmRefEdit> window_;
};

TEST_F(Framework, TheInternalClassifierIsNamedUniquelyAndFreedWithItsLastReference) {
  StartBaseReferenceManager(false, "MAN1");
  TInternalClassifier* first = TInternalClassifier::CreateInternalClassifier("TfmX_Classifer");
  TInternalClassifier* second = TInternalClassifier::CreateInternalClassifier("TfmX_Classifer");
  EXPECT_EQ(first->GetNameText(), "TfmX_Classifer-0");
  EXPECT_EQ(second->GetNameText(), "TfmX_Classifer-1");
  EXPECT_EQ(first->Refs(), 1);
  EXPECT_TRUE(first->IsLoaded());
  ASSERT_NE(first->GetRoot(), nullptr);
  first->AddLeafCollection(collections_[0].get());
  first->AddLeafCollection(collections_[1].get());
  EXPECT_EQ(first->HelperCount(), 2);
  EXPECT_EQ(first->GetLeafCollections().Count(), 2);
  // Every item of a leaf hangs flat under the root.
  EXPECT_TRUE(first->GetRoot()->HasChildIntf(collections_[1]->Find(2)));
  first->AddRef();
  first->Release();
  EXPECT_EQ(FindCollectionByName("TfmX_Classifer-0", false, false), first) << "one reference left";
  first->Release();
  EXPECT_EQ(FindCollectionByName("TfmX_Classifer-0", false, false), nullptr);
  // The freed name is the first free one again.
  TInternalClassifier* third = TInternalClassifier::CreateInternalClassifier("TfmX_Classifer");
  EXPECT_EQ(third->GetNameText(), "TfmX_Classifer-0");
  third->Release();
  second->Release();
}

TEST_F(Framework, AWindowOverCollectionsKeepsThemInAnInternalClassifierOfItsOwn) {
  StartBaseReferenceManager(false, "MAN1");
  TfmRefEdit& window = Open(2);
  TInternalClassifier* internal = window.InternalClassifier();
  ASSERT_NE(internal, nullptr);
  EXPECT_EQ(internal->GetNameText(), "TfmFrameworkProbe_Classifer-0");
  ASSERT_EQ(internal->GetLeafCollections().Count(), 2);
  EXPECT_EQ(internal->GetLeafCollections().GetCollection(1), collections_[1].get());
  EXPECT_EQ(window.TabSet().List().size(), 2u);
  EXPECT_EQ(window.Tree(), nullptr) << "the collections are tabs, not a tree";
  // A classifier set afterwards replaces (and frees) the window's own.
  window.SetClassifier(collections_[0].get());
  EXPECT_EQ(window.InternalClassifier(), nullptr);
  EXPECT_EQ(FindCollectionByName("TfmFrameworkProbe_Classifer-0", false, false), nullptr);
  window_.reset();
  Open(1);
  window_.reset();
  EXPECT_EQ(FindCollectionByName("TfmFrameworkProbe_Classifer-0", false, false), nullptr)
      << "closing the window frees its classifier";
}

TEST_F(Framework, EveryTabGetsAMenuAndAToolbarAddCommand) {
  auto refused = std::make_unique<TfmFrameworkProbe>(std::vector<TObject*>{collections_[0].get()});
  refused->OffersCreate = false;
  refused->AfterConstruction();
  EXPECT_TRUE(refused->CommandSet().AddActions().empty())
      << "a tab whose items need an owner nothing can choose gets no command";
  TfmRefEdit& window = Open(2);
  const auto& actions = window.CommandSet().AddActions();
  ASSERT_EQ(actions.size(), 4u);
  struct Case {
    int tab;
    bool inToolbar;
  } cases[] = {{0, false}, {0, true}, {1, false}, {1, true}};
  for (size_t i = 0; i < actions.size(); ++i) {
    EXPECT_EQ(actions[i]->TabIndex, cases[i].tab) << i;
    EXPECT_EQ(actions[i]->InToolbar, cases[i].inToolbar) << i;
    EXPECT_EQ(actions[i]->ItemClass, TCurrency::StaticClass()) << i;
    EXPECT_EQ(actions[i]->ShortCut, "Ins");
    EXPECT_EQ(actions[i]->Caption.rfind("New ", 0), 0u) << actions[i]->Caption;
  }
  // On the first tab: its commands are shown, the second tab's only on the tool bar.
  struct Shown {
    int action;
    bool visible, enabled;
  } shown[] = {{0, true, true}, {1, true, true}, {2, false, false}, {3, true, false}};
  for (const Shown& s : shown) {
    bool visible = false, enabled = false;
    window.Policies().Make->UpdateAddAction(*actions[size_t(s.action)], visible, enabled);
    EXPECT_EQ(visible, s.visible) << s.action;
    EXPECT_EQ(enabled, s.enabled) << s.action;
  }
  // A selected item makes the command a copy of it; read-only refuses it.
  ASSERT_TRUE(window.SelectRows({0}, true));
  bool visible = false, enabled = false;
  window.Policies().Make->UpdateAddAction(*actions[0], visible, enabled);
  EXPECT_EQ(actions[0]->CreatingCopyOf, window.Rows().Selected().front());
  EXPECT_EQ(actions[0]->Caption.rfind("New (as copy) ", 0), 0u) << actions[0]->Caption;
  EXPECT_TRUE(enabled);
  window.SetReadOnly(true);
  window.Policies().Make->UpdateAddAction(*actions[0], visible, enabled);
  EXPECT_FALSE(enabled);
}

TReferentCollection* gCurrencyTypes = nullptr;

// The chooser of currency types: lists the types collection of the test.
class TfmTypeChooser : public TfmRefEdit {
 public:
  using TfmRefEdit::TfmRefEdit;
  static constexpr const char* kFormName = "TfmTypeChooser";
  std::string FormClassName() const override { return kFormName; }
  void InitForm() override {
    SetCollections({gCurrencyTypes});
    TfmRefEdit::InitForm();
  }
};

// Only the second type may own currencies.
class TfmOwnerProbe : public TfmFrameworkProbe {
 public:
  using TfmFrameworkProbe::TfmFrameworkProbe;
  // Types hold no classifier helper here: the links are only recorded (a
  // root of ident 0 links nothing).
  void LinkNewItem(TReferentItem* owner, TReferentItem* item) override {
    if (owner != nullptr && owner->GetIdent() != 0) linked.emplace_back(owner, item);
  }
  std::vector<std::pair<TReferentItem*, TReferentItem*>> linked;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmOwnerProbe, TfmFrameworkProbe::TRules> {
   public:
    using TFormRules<TfmOwnerProbe, TfmFrameworkProbe::TRules>::TFormRules;

    bool AcceptOwnerCandidate(TReferentItem* item) override { return item->GetIdent() == 2; }
  };

 private:
  TRules rules_{*this};
};

// A currency names the currency types as its parent collection: a tab that
// does not offer creation has the user pick the new currency's type.
TEST_F(Framework, AnAddOnATabWithoutCreationAsksForTheOwner) {
  TEditorDialogs dialogs;
  StartBaseReferenceManager(false, "MAN1");
  TReferentCollection types(TCurrencyType::StaticClass(), 16, 16);
  for (int32_t ident : {1, 2}) Rename(types.CreateItem(ident), "type " + std::to_string(ident));
  types.MarkLoaded();
  gCurrencyTypes = &types;
  RefCollectionTable()[kCurrencyTypesRefNo] = &types;
  ScopeExit reset([] {
    RefCollectionTable()[kCurrencyTypesRefNo] = nullptr;
    gCurrencyTypes = nullptr;
    ClearEditorForms();
  });
  auto owned = std::make_unique<TfmOwnerProbe>(std::vector<TObject*>{collections_[0].get()});
  owned->AfterConstruction();
  owned->FormShow();
  TfmOwnerProbe& window = *owned;
  window_ = std::move(owned);
  window.OffersCreate = false;
  const TvqTab& tab = window.TabSet().List().front();

  // No form chooses types yet: there is nothing to pick from.
  int runs = 0;
  dialogs.OnChooser([&](TfmRefEdit&) { return ++runs, true; });
  EXPECT_EQ(window.Policies().Make->GetTabRootItem(tab), nullptr);
  EXPECT_EQ(runs, 0);

  RegisterEditorForm(TCurrencyType::StaticClass(), RefEditFormClassOf<TfmTypeChooser>(), kRefEditModeChoose);
  struct Case {
    const char* what;
    int row;
    bool ok;
    int32_t owner;
  } cases[] = {{"a refused candidate keeps OK off", 0, false, 0},
               {"the accepted candidate is the owner", 1, true, 2},
               {"cancel", 1, false, 0}};
  for (const Case& c : cases) {
    dialogs.OnChooser([&](TfmRefEdit& chooser) {
      EXPECT_EQ(chooser.ModalSelect(), 1) << c.what;
      chooser.SelectRows({c.row}, true);
      EXPECT_EQ(chooser.OkEnabled(), c.row == 1) << c.what;
      return c.ok && chooser.OkEnabled();
    });
    TReferentItem* owner = window.Policies().Make->GetTabRootItem(tab);
    EXPECT_EQ(owner, c.owner != 0 ? types.Find(c.owner) : nullptr) << c.what;
  }

  // A cancelled pick ends the add command: no item, no change.
  const size_t rows = window.Rows().Rows().size();
  TvqAddAction action(0, TCurrency::StaticClass(), false);
  EXPECT_FALSE(window.Policies().Make->ExecuteAddAction(action));
  EXPECT_EQ(window.Rows().Rows().size(), rows);
  EXPECT_EQ(window.Session().ChangeCount(), 0);
  EXPECT_EQ(window.Transfer().NewItemOwner(), nullptr);

  // Now that a form chooses types, a window whose tab does not offer
  // creation gets its commands, and the picked type owns the new currency.
  TTask0Scope task0;  // items are made on the trusted thread
  collections_[0]->SetIdentRange(1, 1000);
  auto asking = std::make_unique<TfmOwnerProbe>(std::vector<TObject*>{collections_[0].get()});
  asking->OffersCreate = false;
  asking->AfterConstruction();
  asking->FormShow();
  ASSERT_EQ(asking->CommandSet().AddActions().size(), 2u);
  dialogs.OnChooser([](TfmRefEdit& chooser) {
    chooser.SelectRows({1}, true);
    return chooser.OkEnabled();
  });
  TReferentItem* made = asking->Policies().Make->ExecuteAddAction(*asking->CommandSet().AddActions().front());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(asking->Transfer().NewItemOwner(), types.Find(2));
  using TLink = std::pair<TReferentItem*, TReferentItem*>;
  EXPECT_EQ(asking->linked, (std::vector<TLink>{{types.Find(2), made}}));
  EXPECT_EQ(asking->Rows().Selected(), std::vector<TReferentItem*>{made});
  EXPECT_EQ(asking->Session().ChangeCount(), 1);
  EXPECT_TRUE(asking->Session().Undo());
}

// A tab that names no collection or class of its own takes its parent
// tab's, over any number of steps; a cycle of parents ends in nothing.
TEST_F(Framework, AChildTabTakesItsCollectionFromItsParents) {
  struct Case {
    const char* what;
    std::vector<int> parents;  // ParentIndex per tab; a tab with a parent names no collection
    std::vector<int> from;     // the tab whose collection each one shows, -1 none
  } cases[] = {
      {"no parents", {-1, -1}, {0, 1}},
      {"a child of the first", {-1, 0}, {0, 0}},
      {"a grandchild", {-1, 0, 1}, {0, 0, 0}},
      {"a cycle", {1, 0}, {-1, -1}},
  };
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<TReferentCollection>> own;
    std::vector<TObject*> list;
    for (size_t i = 0; i < c.parents.size(); ++i) {
      own.push_back(std::make_unique<TReferentCollection>(TCurrency::StaticClass(), 16, 16));
      list.push_back(own.back().get());
    }
    TfmFrameworkProbe window(list);
    window.OnSetupTab = [&](TvqTab& tab) {
      tab.ParentIndex = c.parents[size_t(tab.Index)];
      if (tab.ParentIndex >= 0) tab.Collection = nullptr, tab.ItemClass = nullptr;
    };
    window.AfterConstruction();
    const std::vector<TvqTab>& tabs = window.TabSet().List();
    ASSERT_EQ(tabs.size(), c.parents.size()) << c.what;
    for (size_t i = 0; i < tabs.size(); ++i) {
      TReferentCollection* expected = c.from[i] >= 0 ? own[size_t(c.from[i])].get() : nullptr;
      EXPECT_EQ(TvqTab::GetCollection(&tabs[i]), expected) << c.what << " tab " << i;
      EXPECT_EQ(TvqTab::GetItemClass(&tabs[i]), expected != nullptr ? TCurrency::StaticClass() : nullptr)
          << c.what << " tab " << i;
    }
  }
  EXPECT_EQ(TvqTab::GetCollection(nullptr), nullptr);
  TvqTab lone;
  lone.ParentIndex = 3;
  EXPECT_EQ(TvqTab::GetCollection(&lone), nullptr) << "a tab of no window has no parent";
}

// A tab without a collection of its own shows, lists and adds through its
// parent tab's; only the parent tab gets commands, which suit the child.
TEST_F(Framework, AChildTabListsAndAddsThroughItsParentsCollection) {
  StartBaseReferenceManager(false, "MAN1");
  TTask0Scope task0;  // items are made on the trusted thread
  collections_[0]->SetIdentRange(1, 1000);
  auto probe = std::make_unique<TfmFrameworkProbe>(std::vector<TObject*>{collections_[0].get(), collections_[1].get()});
  probe->OnSetupTab = [](TvqTab& tab) {
    if (tab.Index != 1) return;
    tab.ParentIndex = 0;
    tab.Collection = nullptr;
    tab.ItemClass = nullptr;
  };
  probe->AfterConstruction();
  probe->FormShow();
  TfmRefEdit& window = *probe;
  window_ = std::move(probe);
  ASSERT_EQ(window.TabSet().List().size(), 2u);
  EXPECT_TRUE(window.TabSet().List()[1].Visible);
  EXPECT_TRUE(window.TabSet().List()[1].Enabled);
  ASSERT_TRUE(window.SelectTab(1));
  std::vector<TReferentItem*> listed;
  for (const TListRow& row : window.Rows().Rows()) listed.push_back(row.second);
  const std::vector<TReferentItem*> parents{collections_[0]->Find(1), collections_[0]->Find(2)};
  EXPECT_EQ(listed, parents);
  ASSERT_EQ(window.CommandSet().AddActions().size(), 2u) << "the parent tab's two commands";
  TvqAddAction& command = *window.CommandSet().AddActions().front();
  bool visible = false, enabled = false;
  window.Policies().Make->UpdateAddAction(command, visible, enabled);
  EXPECT_TRUE(visible);
  EXPECT_TRUE(enabled);
  TReferentItem* made = window.Policies().Make->ExecuteAddAction(command);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetCollection(), collections_[0].get());
  EXPECT_EQ(window.TabSet().Index(), 1) << "the command works on the child tab";
  EXPECT_EQ(window.Rows().Selected(), std::vector<TReferentItem*>{made});
  EXPECT_TRUE(window.Session().Undo());
}

// Reports that reach the window while an add command makes its item are
// dropped (the window shows the item itself); reports about other items stay.
TEST_F(Framework, AnAddDropsTheQueuedReportsAboutWhatItMade) {
  StartBaseReferenceManager(false, "MAN1");
  TTask0Scope task0;  // items are made on the trusted thread
  collections_[0]->SetIdentRange(1, 1000);
  auto probe = std::make_unique<TfmFrameworkProbe>(std::vector<TObject*>{collections_[0].get()});
  probe->AfterConstruction();
  probe->FormShow();
  TfmFrameworkProbe& window = *probe;
  window_ = std::move(probe);
  TReferentItem* other = collections_[0]->Find(1);
  auto report = [&](TReferentItem* item, TNotifyChangeType kind) {
    TNotifyArgs args;
    args.Collection = collections_[0].get();
    args.Item = item;
    args.Ident = item->GetIdent();
    args.ChangeType = kind;
    window.CollectionChanged(args);
  };
  window.OnCreated = [&](TReferentItem* item) {
    report(item, nInserted);
    report(item, nUpdated);
    report(other, nUpdated);
  };
  ASSERT_FALSE(window.CommandSet().AddActions().empty());
  TReferentItem* made = window.Policies().Make->ExecuteAddAction(*window.CommandSet().AddActions().front());
  ASSERT_NE(made, nullptr);
  const TNotifyList& queue = window.PendingNotifications();
  std::vector<TReferentItem*> live;
  for (int i = 0; i < queue.Count(); ++i)
    if (!queue.At(i).Skipped) live.push_back(queue.At(i).Item);
  EXPECT_EQ(live, std::vector<TReferentItem*>{other});
  EXPECT_EQ(queue.KindsOf(made), 0u);
  // A later change of the new item is reported again.
  report(made, nUpdated);
  EXPECT_EQ(queue.KindsOf(made), 1u << nUpdated);
  EXPECT_TRUE(window.Session().Undo());
}

// Overview mode lists the whole collection and stops the add commands
// unless the form allows adding there.
TEST_F(Framework, OverviewModeStopsAddingUnlessTheFormAllowsIt) {
  StartBaseReferenceManager(false, "MAN1");
  auto probe = std::make_unique<TfmFrameworkProbe>(std::vector<TObject*>{collections_[0].get()});
  probe->AfterConstruction();
  probe->FormShow();
  TfmFrameworkProbe& window = *probe;
  window_ = std::move(probe);
  ASSERT_FALSE(window.CommandSet().AddActions().empty());
  TvqAddAction& command = *window.CommandSet().AddActions().front();
  struct Case {
    const char* what;
    bool overview, allowed, enabled;
  } cases[] = {{"usual mode", false, false, true},
               {"overview", true, false, false},
               {"overview where the form allows adding", true, true, true}};
  for (const Case& c : cases) {
    window.AddInOverview = c.allowed;
    window.SetOverviewMode(c.overview);
    EXPECT_EQ(window.Rows().Overview(), c.overview) << c.what;
    EXPECT_EQ(window.Rows().Rows().size(), 2u) << c.what;
    bool visible = false, enabled = false;
    window.Policies().Make->UpdateAddAction(command, visible, enabled);
    EXPECT_EQ(enabled, c.enabled) << c.what;
  }
}

// The find panel's text filters the rows by caption (any case); closing the
// panel lists them all again.
TEST_F(Framework, TheFindPanelsTextFiltersTheRows) {
  StartBaseReferenceManager(false, "MAN1");
  TfmRefEdit& window = Open();
  struct Case {
    const char* what;
    bool active;
    const char* text;
    std::vector<int32_t> idents;
  } cases[] = {{"caption part in another case", true, "Y 2", {2}},
               {"common part", true, "currency", {1, 2}},
               {"no match", true, "zz", {}},
               {"panel closed", false, "zz", {1, 2}},
               {"empty text", true, "", {1, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window.SetFindFilter(c.active, c.text);
    std::vector<int32_t> listed;
    for (const TListRow& row : window.Rows().Rows()) listed.push_back(row.first->GetIdent());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, c.idents);
    EXPECT_EQ(window.Rows().Find().Colour(listed.empty()), c.idents.empty() ? 6711039 : -1);
  }
}

// An add command from a focused view with the find panel on first asks to
// reset the search: No leaves the panel and makes nothing, Yes closes it.
TEST_F(Framework, AnAddWithTheFindPanelOnAsksToResetTheSearch) {
  TEditorDialogs dialogs;
  StartBaseReferenceManager(false, "MAN1");
  TTask0Scope task0;  // items are made on the trusted thread
  collections_[0]->SetIdentRange(1, 1000);
  std::vector<std::string> questions;
  bool answer = false;
  dialogs.OnConfirm = [&](const std::string& text) {
    questions.push_back(text);
    return answer;
  };
  struct Case {
    const char* what;
    bool active;
    TvqArea focus;
    bool answer;
    size_t asked;
    bool made;
  } cases[] = {
      {"panel off", false, TvqArea::Items, false, 0, true},
      {"no view focused", true, TvqArea::None, false, 0, true},
      {"No", true, TvqArea::Items, false, 1, false},
      {"Yes", true, TvqArea::Items, true, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    questions.clear();
    answer = c.answer;
    auto probe = std::make_unique<TfmFrameworkProbe>(std::vector<TObject*>{collections_[0].get()});
    probe->AfterConstruction();
    probe->FormShow();
    TfmFrameworkProbe& window = *probe;
    window_ = std::move(probe);
    window.CommandSet().SetFocusedArea(c.focus);
    window.Rows().Find().SetActive(c.active);
    window.Rows().Find().SetText(c.active ? "zz" : "");
    // The tool-bar command works on the current tab whatever has the focus.
    ASSERT_EQ(window.CommandSet().AddActions().size(), 2u);
    TvqAddAction& command = *window.CommandSet().AddActions().back();
    ASSERT_TRUE(command.InToolbar);
    EXPECT_EQ(command.Execute(), c.made);
    ASSERT_EQ(questions.size(), c.asked);
    if (c.asked != 0) {
      EXPECT_EQ(questions.front(), kSearchResetQuestion);
    }
    EXPECT_EQ(window.Rows().Find().Active(), c.active && !(c.asked != 0 && c.answer));
    EXPECT_EQ(window.Rows().Find().Text().empty(), !window.Rows().Find().Active());
    if (c.made) {
      EXPECT_TRUE(window.Session().Undo());
    }
  }
}

class TWindowCount : public IRefEditOwner {
 public:
  explicit TWindowCount(int count) : count_(count) {}
  int CountWindowsOfClass(const std::string&) override { return count_; }

 private:
  int count_;
};

// A send the user did not ask for (another window's 1428) offers to undo.
TEST_F(Framework, AFailedSendOutsideTheSaveOffersToUndo) {
  TEditorDialogs dialogs;
  ManualClock clock;
  ScopedClock scoped(clock);
  std::vector<std::string> questions;
  bool answer = false;
  dialogs.OnError = [&](const std::string&, const std::string& question) {
    questions.push_back(question);
    return answer;
  };
  AllowEmptyValueHook.Set([](TvqPropertyEditor*) { return false; });
  TfmRefEdit& window = Open();
  ASSERT_TRUE(window.SelectRows({0}, true));
  window.Session().SetChangeCount(1);
  EXPECT_EQ(window.HandleWindowMessage(wmCanContinue), 1);
  ASSERT_EQ(questions, std::vector<std::string>{"Undo changes and continue?"});
  EXPECT_EQ(window.Session().Modified(), mmItems) << "No keeps the changes";
  clock.Advance(500);
  answer = true;
  EXPECT_EQ(window.HandleWindowMessage(wmCanContinue), 0);
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_EQ(window.Session().Modified(), mmNone) << "Yes undid them";
  EXPECT_EQ(window.Session().ChangeCount(), 0);
}

// An undo that fails leaves nothing to go back to: the window offers to end the program.
class TfmFailingUndo : public TfmFrameworkProbe {
 public:
  using TfmFrameworkProbe::TfmFrameworkProbe;
  std::string FailUndoWith;

 protected:
  void SendObject(TReferentItem* object) override {
    if (Session().Undoing() && !FailUndoWith.empty()) throw Exception(FailUndoWith);
    TfmFrameworkProbe::SendObject(object);
  }
};

TEST_F(Framework, AFailedUndoOffersToEndTheProgram) {
  TEditorDialogs dialogs;
  // The undo's errors are collected like a send's.
  const std::string kUndoFailed =
      "Following errors occured while sending:\nthe store is gone|Can not continue. Exit program?";
  ManualClock clock;
  ScopedClock scoped(clock);
  struct Case {
    const char* failure;  // empty: the undo works
    bool exitAnswer;
    std::vector<std::string> asked;
    int closeRequests;
  } cases[] = {
      {"", true, {"|Undo changes and continue?"}, 0},
      {"the store is gone", true, {"|Undo changes and continue?", kUndoFailed}, 1},
      {"the store is gone", false, {"|Undo changes and continue?", kUndoFailed}, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> asked;
    dialogs.OnError = [&](const std::string& message, const std::string& question) {
      // The first failure is the empty required name; only the undo's message matters here.
      asked.push_back((question == "Undo changes and continue?" ? std::string() : message) + "|" + question);
      return question == "Undo changes and continue?" || c.exitAnswer;
    };
    int closeRequests = 0;
    RequestApplicationCloseHook.Set([&] { ++closeRequests; });
    AllowEmptyValueHook.Set([](TvqPropertyEditor*) { return false; });
    auto window = std::make_unique<TfmFailingUndo>(std::vector<TObject*>{collections_[0].get()});
    window->FailUndoWith = c.failure;
    window->AfterConstruction();
    window->FormShow();
    ASSERT_TRUE(window->SelectRows({0}, true));
    window->Session().SetChangeCount(1);
    EXPECT_EQ(window->HandleWindowMessage(wmCanContinue), *c.failure == 0 ? 0 : 1) << c.failure;
    EXPECT_EQ(asked, c.asked) << c.failure;
    EXPECT_EQ(closeRequests, c.closeRequests) << c.failure;
    window.reset();
    clock.Advance(500);
  }
  RequestApplicationCloseHook.Reset();
}

// A property whose editor needs stored items asks to save a new item first:
// a Yes/No question, not an error box.
TEST_F(Framework, ANewItemIsSavedBeforeAPropertyThatNeedsStoredItems) {
  TEditorDialogs dialogs;
  std::vector<std::string> asked;
  dialogs.OnConfirm = [&](const std::string& question) {
    asked.push_back(question);
    return false;
  };
  dialogs.OnError = [&](const std::string& message, const std::string& question) {
    ADD_FAILURE() << "shown as an error: " << message << "|" << question;
    return false;
  };
  auto& window = static_cast<TfmFrameworkProbe&>(Open());
  struct Case {
    bool needsSaved, newItem;
    bool asks;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const Case& c : cases) {
    asked.clear();
    window.NeedsSaved = c.needsSaved;
    // An item made here but never stored carries the new mark.
    collections_[0]->Find(1)->SetFlag(TReferentItem::rfNew, c.newItem);
    ASSERT_TRUE(window.SelectRows({window.Rows().RowOf(collections_[0]->Find(1))}, true));
    TvqInspectorRow* row = window.Inspector().FindRow("Name");
    ASSERT_NE(row, nullptr);
    bool allow = true;
    window.Inspector().OnEditButtonClick(row->Editor, allow);
    if (c.asks) {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0], "You should save new item(s) before editing this property.\n\nSave and continue?");
      EXPECT_FALSE(allow) << "No leaves the property alone";
    } else {
      EXPECT_TRUE(asked.empty()) << asked.front();
      EXPECT_TRUE(allow);
    }
  }
}

TEST_F(Framework, TheWindowsSettingsAreKeptUnderItsStorePrefix) {
  {
    TfmRefEdit& window = Open();
    bool beep = false;
    ASSERT_TRUE(window.SetListArrangeStyle(asName, beep));
    ASSERT_TRUE(window.ApplyViewMode(vmTable));
    window.SetHelpVisible(false);
    window.SetTmplVisible(true);
    window.SetPropPanelClosed(true);
    window.SetGridNavigation(eaDown);
    ASSERT_TRUE(window.SelectRows({0}, true));
    ASSERT_TRUE(window.Inspector().FocusProperty("Code"));
    window.RememberPanelWidths(180, 300, 240);
    window.FormResize(1000, 8);
    window_.reset();
  }
  FlushSharedIniImage();
  std::ifstream file(StoreBaseFolder() + "/user.ini");
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("TfmFrameworkProbe"), std::string::npos) << text;
  EXPECT_NE(text.find("TreePanelWidth"), std::string::npos) << text;

  TfmRefEdit& again = Open();
  EXPECT_EQ(again.Rows().ArrangeStyle(), asName);
  EXPECT_EQ(again.Rows().ViewMode(), vmTable);
  EXPECT_FALSE(again.HelpVisible());
  EXPECT_TRUE(again.TmplVisible());
  EXPECT_TRUE(again.PropPanelClosed());
  EXPECT_EQ(again.GridNavigation(), eaDown);
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  again.SetupGrid(grid);
  EXPECT_EQ(grid.EnterAction, eaDown);
  EXPECT_EQ(again.ActiveOIProperty(), "Code");
  ASSERT_TRUE(again.SelectRows({1}, true));
  EXPECT_EQ(again.Inspector().GetFocusedPropName(), "Code") << "the row focused before comes back";
  EXPECT_EQ(again.TreePanelWidth(), 180);
  EXPECT_EQ(again.PropPanelWidth(), 240);
  window_.reset();

  // A further window of the class keeps its settings apart.
  TWindowCount second(2);
  TfmFrameworkProbe next({collections_[0].get()});
  next.AfterConstruction(&second);
  next.FormShow();
  EXPECT_EQ(next.StorePrefix(), "TfmFrameworkProbe_next");
  EXPECT_EQ(next.Rows().ArrangeStyle(), asAuto);
  EXPECT_EQ(next.Rows().ViewMode(), vmList);
  EXPECT_TRUE(next.HelpVisible());
  EXPECT_FALSE(next.TmplVisible());
  EXPECT_FALSE(next.PropPanelClosed());
  EXPECT_EQ(next.GridNavigation(), eaStay);
  EXPECT_TRUE(next.ActiveOIProperty().empty());
}

TEST_F(Framework, AFailedSendRefusesFurtherSendsFor500Milliseconds) {
  TEditorDialogs dialogs;
  ManualClock clock;
  ScopedClock scoped(clock);
  int errors = 0, notices = 0;
  dialogs.OnError = [&](const std::string&, const std::string&) {
    ++errors;
    return false;
  };
  NotifyAllFormsHook.Set([&] { ++notices; });
  TfmRefEdit& window = Open();
  // Every value counts as missing: every send fails its required check.
  AllowEmptyValueHook.Set([](TvqPropertyEditor*) { return false; });
  ASSERT_TRUE(window.SelectRows({window.Rows().RowOf(collections_[0]->Find(1))}, true));
  window.Session().SetChangeCount(1);
  EXPECT_FALSE(window.Session().Save());
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(notices, 1) << "message 1433 after the failure";
  EXPECT_EQ(window.HandleWindowMessage(wmCanContinue), 1) << "1428 answers at once: the window cannot go on";
  struct Step {
    int64_t advanceMs;
    int errorsAfter;
  } steps[] = {{100, 1}, {100, 1}, {299, 1}, {1, 2}, {499, 2}, {1, 3}};
  for (const Step& s : steps) {
    clock.Advance(s.advanceMs);
    EXPECT_FALSE(window.Session().Save());
    EXPECT_EQ(errors, s.errorsAfter) << "after " << s.advanceMs;
  }
  // A closing program is not held back by the guard.
  clock.Advance(10);
  EXPECT_FALSE(window.FormCloseQuery());
  ApplicationClosingHook.Set([] { return true; });
  EXPECT_TRUE(window.FormCloseQuery());
  EXPECT_EQ(errors, 3);
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

TEST(RefEditPanels, RememberedWidthsAreFittedIntoTheWindow) {
  struct Case {
    int tree, right, client;
    int fittedTree, fittedRight;
  } cases[] = {
      {200, 250, 1000, 200, 250},  // room for all
      {200, 250, 500, 147, 250},   // the tree gives way first
      {200, 250, 400, 95, 202},    // then the right panel, down to leave two minimums
      {200, 250, 200, 95, 95},     // never below the minimum
      {50, 60, 1000, 95, 95},      // remembered below the minimum
  };
  for (const Case& c : cases) {
    TfmRefEdit window(ProgramDialogs());
    window.RememberPanelWidths(c.tree, 300, c.right);
    window.FormResize(c.client, 8);
    EXPECT_EQ(window.TreePanelWidth(), c.fittedTree) << c.client;
    EXPECT_EQ(window.PropPanelWidth(), c.fittedRight) << c.client;
  }
  struct Drag {
    int width, room;
    bool tree, right;
  } drags[] = {{95, 400, true, true},   {94, 400, false, false}, {206, 400, true, true},
               {207, 400, false, true}, {305, 400, false, true}, {306, 400, false, false}};
  for (const Drag& d : drags) {
    EXPECT_EQ(TPanelWidths::CanResizeTree(d.width, d.room, 4), d.tree) << d.width;
    EXPECT_EQ(TPanelWidths::CanResizeRight(d.width, d.room), d.right) << d.width;
  }
}

}  // namespace
}  // namespace vq::test
