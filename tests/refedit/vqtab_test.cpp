// A tab of the editor window as a type of its own: the collections a link
// tab's items point into, with the assertions that guard them, the link
// targets a link item resolves to, the add commands that suit a tab, and
// the orders of its rows.
#include <gtest/gtest.h>

#include <map>

#include <QListWidget>

#include "domain/money/currencies.h"
#include "kernel/programcontext.h"
#include "kernel/taskkernel.h"
#include "refedit/tree/chooser.h"
#include "refedit/tree/classtree.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refedittypes.h"
#include "refedit/window/refeditview.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refnotify.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "support/editordialogs.h"
#include "ui/dialogs.h"
#include "ui/ui_fixture.h"
#include "ui/vqapplication.h"

namespace vq::test {
namespace {

// A link item: Target holds the ident of the linked item, Kind selects the
// collection it lies in, Note is no integer.
class TLinkRow : public TReferentItem {
  VQ_OBJECT(TLinkRow, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
  int32_t FTarget = 0;
  int32_t FKind = 0;
  std::string FNote;
};
class TTargetA : public TReferentItem {
  VQ_OBJECT(TTargetA, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
};
class TTargetB : public TTargetA {
  VQ_OBJECT(TTargetB, TTargetA)

 public:
  using TTargetA::TTargetA;
};

}  // namespace

VQ_BEGIN_CLASS(TLinkRow)
VQ_PROP(Target, &Self::FTarget, &Self::FTarget);
VQ_PROP(Kind, &Self::FKind, &Self::FKind);
VQ_PROP(Note, &Self::FNote, &Self::FNote);
VQ_END_CLASS
VQ_BEGIN_CLASS(TTargetA)
VQ_END_CLASS
VQ_BEGIN_CLASS(TTargetB)
VQ_END_CLASS

namespace {

constexpr int32_t kTargetsA = 201;
constexpr int32_t kTargetsB = 202;

TLinkRow* Row(TReferentCollection& rows, int32_t ident, int32_t target, int32_t kind) {
  auto* row = static_cast<TLinkRow*>(rows.CreateItem(ident));
  row->FTarget = target;
  row->FKind = kind;
  return row;
}

// Link rows pointing into two numbered collections of targets.
class LinkTab : public ::testing::Test {
 protected:
  // The editor's questions and error boxes, answered as the test says.
  TEditorDialogs dialogs_;
  void SetUp() override {
    StartBaseReferenceManager(false, "MAN1");
    rows_ = std::make_unique<TReferentCollection>(TLinkRow::StaticClass(), 16, 16);
    targetsA_ = std::make_unique<TReferentCollection>(TTargetA::StaticClass(), 16, 16);
    targetsB_ = std::make_unique<TReferentCollection>(TTargetB::StaticClass(), 16, 16);
    for (int32_t ident : {1, 2, 3}) {
      targetsA_->CreateItem(ident);
      targetsB_->CreateItem(ident);
    }
    RefCollectionTable()[kTargetsA] = targetsA_.get();
    RefCollectionTable()[kTargetsB] = targetsB_.get();
    tab_.Collection = rows_.get();
    tab_.ItemClass = TLinkRow::StaticClass();
    tab_.Index = 0;
  }
  void TearDown() override {
    tab_.ClearRefInfos();
    RefCollectionTable()[kTargetsA] = nullptr;
    RefCollectionTable()[kTargetsB] = nullptr;
    StopBaseReferenceManager();
  }
  // Rows of kind 1 point into A, of kind 2 into B.
  void TwoSources() {
    tab_.SetLinkPropName("Target");
    tab_.SetTagPropName("Kind");
    tab_.AddRefInfo(kTargetsA, nullptr, nullptr, 1);
    tab_.AddRefInfo(
        kTargetsB, nullptr, [](TReferentItem* item) { return item->GetIdent() != 3; }, 2);
  }
  TReferentItem* A(int32_t ident) { return targetsA_->Find(ident); }
  TReferentItem* B(int32_t ident) { return targetsB_->Find(ident); }
  std::unique_ptr<TReferentCollection> rows_, targetsA_, targetsB_;
  TvqTab tab_;
};

TEST_F(LinkTab, PropertyNamesAreKeptOnlyWhenTheClassHasSuchAProperty) {
  struct Case {
    const char* name;
    bool link;
    bool kept;
  } cases[] = {{"Target", true, true}, {"Note", true, false},  {"Missing", true, false},
               {"Kind", false, true},  {"Note", false, false}, {"", false, false}};
  for (const Case& c : cases) {
    TvqTab tab;
    tab.ItemClass = TLinkRow::StaticClass();
    if (c.link) {
      tab.SetLinkPropName(c.name);
      EXPECT_EQ(tab.LinkPropName(), c.kept ? c.name : "") << c.name;
      EXPECT_EQ(tab.IsLinkTab(), c.kept) << c.name;
    } else {
      tab.SetTagPropName(c.name);
      EXPECT_EQ(tab.TagPropName(), c.kept ? c.name : "") << c.name;
    }
  }
}

TEST_F(LinkTab, AddRefInfoAssertsOnWhatCannotBeResolved) {
  auto failsWith = [](const std::function<void()>& add) -> std::string {
    try {
      add();
    } catch (const EAssertionFailed& e) {
      return e.what();
    }
    return "no assertion";
  };
  // No link property yet.
  EXPECT_NE(failsWith([&] { tab_.AddRefInfo(kTargetsA, nullptr, nullptr, 1); }), "no assertion");
  tab_.SetLinkPropName("Target");
  // Unknown or zero collection numbers.
  EXPECT_NE(failsWith([&] { tab_.AddRefInfo(0, nullptr, nullptr, 1); }), "no assertion");
  EXPECT_NE(failsWith([&] { tab_.AddRefInfo(203, nullptr, nullptr, 1); }), "no assertion");
  tab_.AddRefInfo(kTargetsA, nullptr, nullptr, 1);
  // A second entry needs the tag property.
  EXPECT_NE(failsWith([&] { tab_.AddRefInfo(kTargetsB, nullptr, nullptr, 2); }), "no assertion");
  tab_.SetTagPropName("Kind");
  // The same number and class again adds nothing, even with another tag.
  tab_.AddRefInfo(kTargetsA, nullptr, nullptr, 7);
  tab_.AddRefInfo(kTargetsA, TTargetA::StaticClass(), nullptr, 8);
  ASSERT_EQ(tab_.RefInfos().size(), 1u);
  EXPECT_EQ(tab_.RefInfos()[0].ItemClass, TTargetA::StaticClass()) << "no class means the collection's";
  EXPECT_EQ(tab_.RefInfos()[0].Collection, targetsA_.get());
  // Another class under a tag already taken.
  EXPECT_NE(
      failsWith([&] { tab_.AddRefInfo(kTargetsB, nullptr, nullptr, 1); }).find("Same RefInfoTag in TvqTab.AddRefInfo"),
      std::string::npos);
  EXPECT_EQ(tab_.RefInfos().size(), 1u);
}

TEST_F(LinkTab, LinkItemsResolveThroughTheirTagToTheirTarget) {
  TwoSources();
  struct Case {
    int32_t target;
    int32_t kind;
    TReferentItem* expected;
    TReferentCollection* collection;
  } cases[] = {
      {2, 1, A(2), targetsA_.get()},
      {2, 2, B(2), targetsB_.get()},
      {9, 1, nullptr, targetsA_.get()},  // no such ident
      {2, 5, nullptr, nullptr},          // a tag no entry has
  };
  int32_t ident = 1;
  for (const Case& c : cases) {
    TLinkRow* row = Row(*rows_, ident++, c.target, c.kind);
    EXPECT_EQ(tab_.GetTargetCollection(row), c.collection) << "kind " << c.kind;
    EXPECT_EQ(tab_.GetLinkTarget(row), c.expected) << "target " << c.target << " kind " << c.kind;
    EXPECT_EQ(tab_.MapItem(row), row) << "rows stand for themselves until the tab shows targets";
    tab_.ShowLinkTargets = true;
    EXPECT_EQ(tab_.MapItem(row), c.expected);
    tab_.ShowLinkTargets = false;
  }
  // A row of another collection links nowhere.
  TReferentCollection others(TLinkRow::StaticClass(), 16, 16);
  EXPECT_EQ(tab_.GetLinkTarget(Row(others, 1, 2, 1)), nullptr);
  // The first row (in index order) of the target's tag.
  EXPECT_EQ(tab_.FindLinkTo(B(2)), rows_->FindItem(2));
  EXPECT_EQ(tab_.FindLinkTo(A(2)), rows_->FindItem(1));
  EXPECT_EQ(tab_.FindLinkTo(A(1)), nullptr);
}

TEST_F(LinkTab, WhatTheTabAcceptsFollowsFiltersAndShownTags) {
  TwoSources();
  EXPECT_TRUE(tab_.IsRefInfoCollection(targetsA_.get()));
  EXPECT_FALSE(tab_.IsRefInfoCollection(rows_.get()));
  EXPECT_TRUE(tab_.CanLinkItem(B(1)));
  EXPECT_FALSE(tab_.CanLinkItem(B(3))) << "the source's filter refuses it";
  EXPECT_FALSE(tab_.CanLinkItem(nullptr));
  tab_.OnFilterTag = [](int32_t tag) { return tag != 2; };
  EXPECT_FALSE(tab_.IsRefInfoCollection(targetsB_.get()));
  EXPECT_FALSE(tab_.CanLinkItem(B(1)));
  EXPECT_TRUE(tab_.CanLinkItem(A(1)));
  // Tags by class: exact class first (unless its tag is 0), then inherited.
  EXPECT_EQ(tab_.GetRefInfoTagFor(A(1)), 1);
  EXPECT_EQ(tab_.GetRefInfoTagFor(B(1)), 2);
  TvqTab zeroTag;
  zeroTag.ItemClass = TLinkRow::StaticClass();
  zeroTag.SetLinkPropName("Target");
  zeroTag.SetTagPropName("Kind");
  zeroTag.AddRefInfo(kTargetsA, nullptr, nullptr, 4);
  zeroTag.AddRefInfo(kTargetsB, nullptr, nullptr, 0);
  EXPECT_EQ(zeroTag.GetRefInfoTagFor(B(1)), 4) << "a 0 tag of the exact class falls through to the inherited one";
  EXPECT_EQ(zeroTag.GetRefInfoTagFor(static_cast<TReferentItem*>(rows_->CreateItem(50))), 0);
}

TEST_F(LinkTab, AddCommandsSuitTheirTabAndItsChildren) {
  TvqTab child;
  child.Index = 1;
  child.ParentIndex = 0;
  child.ItemClass = TTargetA::StaticClass();
  struct Case {
    const TvqTab* tab;
    int actionTab;
    TClass cls;
    bool suits;
  } cases[] = {
      {&tab_, 0, TLinkRow::StaticClass(), true},   {&tab_, 1, TLinkRow::StaticClass(), false},  // another tab's
      {&tab_, 0, TTargetA::StaticClass(), false},  // a class the tab does not hold
      {&child, 1, TTargetB::StaticClass(), true},  // a subclass of the tab's class
      {&child, 0, TTargetA::StaticClass(), true},  // the parent tab's command
      {&child, 2, TTargetA::StaticClass(), false},
  };
  for (const Case& c : cases) {
    TvqAddAction action(c.actionTab, c.cls, false);
    EXPECT_EQ(c.tab->SuitableAddAction(&action), c.suits) << "tab " << c.tab->Index << " action " << c.actionTab;
  }
  EXPECT_THROW(tab_.SuitableAddAction(nullptr), EAssertionFailed);
}

// Texts, codes and statuses of items given by a table.
class TTableSource : public ITreeSource {
 public:
  struct TRow {
    std::string Caption;
    int64_t Code;
    int Status;
  };
  std::map<TReferentItem*, TRow> Rows;
  TReferentItem* Root() override { return nullptr; }
  void ClassifierItems(std::vector<TReferentItem*>&) override {}
  void Children(TReferentItem*, std::vector<TReferentItem*>&) override {}
  TReferentItem* Parent(TReferentItem*) override { return nullptr; }
  int Level(TReferentItem*) override { return 0; }
  TClass DeclaredClass(TReferentItem* item) override { return item->ClassType(); }
  bool Allowed(TReferentItem*) override { return true; }
  bool HasStatus(TReferentItem*) override { return true; }
  bool StatusDeleted(TReferentItem* item) override { return Rows[item].Status == 0; }
  std::string Caption(TReferentItem* item) override { return Rows[item].Caption; }
  std::string Name(TReferentItem* item) override { return Rows[item].Caption; }
  std::string AltName(TReferentItem* item) override { return "alt " + Rows[item].Caption; }
  int64_t Code(TReferentItem* item) override { return Rows[item].Code; }
  int Status(TReferentItem* item) override { return Rows[item].Status; }
};

TReferentCollection* gPickFrom = nullptr;

// Lists the collection the test picks link targets from.
class TfmTargetChooser : public TfmRefEdit {
 public:
  using TfmRefEdit::TfmRefEdit;
  static constexpr const char* kFormName = "TfmTargetChooser";
  std::string FormClassName() const override { return kFormName; }
  void InitForm() override {
    SetCollections({gPickFrom});
    TfmRefEdit::InitForm();
  }
};

// The add command of a link tab: the kind of target first (one line per
// shown tag), then the targets with that kind's chooser and filter.
TEST_F(LinkTab, ChooseLinkedItemsPicksTheKindThenTheTargets) {
  ScopeExit reset([this] {
    dialogs_.OnChooseString(nullptr);
    dialogs_.OnChooser(nullptr);
    ClearEditorForms();
    gPickFrom = nullptr;
  });
  EXPECT_FALSE(tab_.ChooseLinkedItems(dialogs_.Dialogs(), false)) << "not a link tab";
  TwoSources();
  gPickFrom = targetsB_.get();
  RegisterEditorForm(TTargetB::StaticClass(), RefEditFormClassOf<TfmTargetChooser>(), kRefEditModeChoose);
  std::vector<std::string> offered;
  int line = 1;
  dialogs_.OnChooseString([&](const std::string& caption, const std::vector<std::string>& lines) {
    EXPECT_EQ(caption, "Choose Items Type");
    offered = lines;
    return line;
  });
  dialogs_.OnChooser([&](TfmRefEdit& chooser) {
    EXPECT_EQ(chooser.ModalSelect(), 2);
    chooser.SelectRows({0, 1, 2}, true);
    EXPECT_FALSE(chooser.OkEnabled()) << "B 3 is refused by its entry's filter";
    chooser.SelectRows({2}, false);
    return chooser.OkEnabled();
  });
  struct Case {
    const char* what;
    std::function<bool(int32_t)> shownTags;
    int line;
    size_t lines;
    std::vector<TReferentItem*> linked;
  } cases[] = {
      {"the second kind", nullptr, 1, 2, {B(1), B(2)}},
      {"cancelled", nullptr, -1, 2, {}},
      {"a kind without a chooser form", nullptr, 0, 2, {}},
      {"a hidden tag is not offered", [](int32_t tag) { return tag == 2; }, 0, 1, {B(1), B(2)}},
  };
  for (const Case& c : cases) {
    tab_.OnFilterTag = c.shownTags;
    line = c.line;
    tab_.LinkedItems = {A(1)};
    EXPECT_TRUE(tab_.ChooseLinkedItems(dialogs_.Dialogs(), false)) << c.what;
    EXPECT_EQ(offered.size(), c.lines) << c.what;
    EXPECT_EQ(tab_.LinkedItems, c.linked) << c.what;
  }
}

TEST_F(LinkTab, SortItemsOrdersByTheArrangeStyle) {
  TTableSource source;
  // ident: caption, code, status
  source.Rows = {{A(1), {"10 x", 5, 3}}, {A(2), {"9 x", 5, 1}}, {A(3), {"b", 0, 3}}, {B(1), {"a", 7, 0}}};
  struct Case {
    TvqArrangeStyle style;
    std::vector<TReferentItem*> expected;
  } cases[] = {
      {asName, {A(2), A(1), B(1), A(3)}},     // "9 x" before "10 x"
      {asAltName, {A(1), A(2), B(1), A(3)}},  // "alt 10 x": only a leading number counts by value
      {asAuto, {A(2), A(1), B(1), A(3)}},     // by caption outside a priority collection
      {asCode, {A(3), A(2), A(1), B(1)}},     // no code first, equal codes by name
      {asStatus, {B(1), A(2), A(1), A(3)}},   // deleted first, equal statuses by name
      {asCustom, {A(1), A(2), A(3), B(1)}},   // the order stays
      {asNone, {A(1), A(2), A(3), B(1)}},
  };
  for (const Case& c : cases) {
    std::vector<TReferentItem*> items{A(1), A(2), A(3), B(1)};
    TvqTab::SortItems(source, items, c.style);
    EXPECT_EQ(items, c.expected) << ArrangeStyleName(c.style);
  }
}

// A window whose only tab links into collection A: A's changes reach the
// window while the tab holds the entry, once, and no longer after.
class TfmLinkProbe : public TfmRefEdit {
 public:
  explicit TfmLinkProbe(TReferentCollection* rows) : TfmRefEdit(ProgramDialogs()), rows_(rows) {}
  std::string FormClassName() const override { return "TfmLinkProbe"; }
  void InitForm() override {
    SetCollections({rows_});
    TfmRefEdit::InitForm();
  }

 private:
  TReferentCollection* rows_;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmLinkProbe, TRefEditRules> {
   public:
    using TFormRules<TfmLinkProbe, TRefEditRules>::TFormRules;

    void SetupTab(TvqTab& tab) override {
      tab.SetLinkPropName("Target");
      tab.SetTagPropName("Kind");
      tab.AddRefInfo(kTargetsA, nullptr, nullptr, 1);
      tab.AddRefInfo(kTargetsA, nullptr, nullptr, 1);
    }
  };

 private:
  TRules rules_{*this};
};

TEST_F(LinkTab, AWindowHearsItsLinkSourcesOnceWhileItsTabsHoldThem) {
  const int before = targetsA_->Notifications().Count(kNotifySync);
  {
    TfmLinkProbe window(rows_.get());
    window.AfterConstruction();
    window.FormShow();
    ASSERT_EQ(window.TabSet().List().size(), 1u);
    EXPECT_EQ(window.TabSet().List()[0].RefInfos().size(), 1u);
    EXPECT_EQ(window.TabSet().List()[0].Owner, &window);
    EXPECT_EQ(targetsA_->Notifications().Count(kNotifySync), before + 1);
    EXPECT_EQ(targetsB_->Notifications().Count(kNotifySync), 0);
  }
  EXPECT_EQ(targetsA_->Notifications().Count(kNotifySync), before) << "closing the window unregisters it";
}

TEST_F(LinkTab, ItemsOfASourceCollectionBecomeRowsThatLinkToThem) {
  TTask0Scope task0;              // items are edited on the trusted thread
  rows_->SetIdentRange(1, 1000);  // the rows' idents come from their range
  TfmLinkProbe window(rows_.get());
  window.AfterConstruction();
  window.FormShow();
  std::vector<std::string> errors;
  dialogs_.OnError = [&](const std::string& message, const std::string&) {
    errors.push_back(message);
    return false;
  };
  TvqTab* tab = window.TabSet().Current();
  ASSERT_NE(tab, nullptr);
  ASSERT_TRUE(tab->IsLinkTab());
  ASSERT_TRUE(tab->CanLinkItem(A(2)));
  std::vector<TReferentItem*> created;
  // An item of the source, one of a collection the tab does not link into, and none.
  EXPECT_EQ(window.Transfer().AddItemsToTab(tab, {A(2), B(1), nullptr}, nullptr, created, true), 1);
  ASSERT_EQ(created.size(), 2u) << "the source goes ahead of its row " << (errors.empty() ? "" : errors.front());
  EXPECT_EQ(created[0], A(2));
  auto* row = dynamic_cast<TLinkRow*>(created[1]);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->GetCollection(), rows_.get());
  EXPECT_EQ(row->FTarget, 2);
  EXPECT_EQ(row->FKind, 1) << "the tag of the source's entry";
  EXPECT_EQ(tab->GetLinkTarget(row), A(2));
  // The same source again reuses its row; a row of the tab itself stands for its target.
  const int32_t rowsBefore = rows_->GetCount();
  for (TReferentItem* source : {A(2), static_cast<TReferentItem*>(row)}) {
    created.clear();
    EXPECT_EQ(window.Transfer().AddItemsToTab(tab, {source}, nullptr, created, true), 1);
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0], A(2));
    EXPECT_EQ(created[1], row);
  }
  EXPECT_EQ(rows_->GetCount(), rowsBefore);
  // A source refused by the tab's tag filter makes nothing.
  tab->OnFilterTag = [](int32_t) { return false; };
  created.clear();
  EXPECT_EQ(window.Transfer().AddItemsToTab(tab, {A(3)}, nullptr, created, true), 0);
  EXPECT_TRUE(created.empty());
  EXPECT_TRUE(errors.empty()) << errors.front();
  dialogs_.OnError = nullptr;
}

// A window whose tab shows its links' targets (or the links themselves),
// with a form test that refuses one target.
class TfmLinkTargets : public TfmRefEdit {
 public:
  TfmLinkTargets(TReferentCollection* rows, bool showTargets, TReferentItem* refused)
      : TfmRefEdit(ProgramDialogs()), rows_(rows), showTargets_(showTargets), refused_(refused) {}
  std::string FormClassName() const override { return "TfmLinkTargets"; }
  void InitForm() override {
    SetCollections({rows_});
    TfmRefEdit::InitForm();
  }
  std::vector<TReferentItem*> asked;
  bool OnlyA = false;

 private:
  TReferentCollection* rows_;
  bool showTargets_;
  TReferentItem* refused_;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmLinkTargets, TRefEditRules> {
   public:
    using TFormRules<TfmLinkTargets, TRefEditRules>::TFormRules;

    void SetupTab(TvqTab& tab) override {
      tab.SetLinkPropName("Target");
      tab.SetTagPropName("Kind");
      tab.AddRefInfo(kTargetsA, nullptr, nullptr, 1);
      if (!form_.OnlyA) tab.AddRefInfo(kTargetsB, nullptr, nullptr, 2);
      tab.ShowLinkTargets = form_.showTargets_;
    }
    bool TabShowItem(TReferentItem* rowItem, const TvqTab& tab) override {
      form_.asked.push_back(rowItem);
      return rowItem != form_.refused_;
    }
  };

 private:
  TRules rules_{*this};
};

TEST_F(LinkTab, ATabOfLinkTargetsShowsEachTargetForItsLink) {
  TLinkRow* toA2 = Row(*rows_, 11, 2, 1);
  TLinkRow* toB1 = Row(*rows_, 12, 1, 2);
  TLinkRow* toB3 = Row(*rows_, 13, 3, 2);
  TLinkRow* dangling = Row(*rows_, 14, 9, 1);  // no such target
  struct Case {
    const char* name;
    bool showTargets;
    TReferentItem* refused;
    std::vector<TListRow> rows;
  } cases[] = {
      {"targets", true, nullptr, {{A(2), toA2}, {B(1), toB1}, {B(3), toB3}}},
      {"a target the form refuses", true, B(1), {{A(2), toA2}, {B(3), toB3}}},
      {"the links themselves", false, nullptr, {{toA2, toA2}, {toB1, toB1}, {toB3, toB3}, {dangling, dangling}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TfmLinkTargets window(rows_.get(), c.showTargets, c.refused);
    window.AfterConstruction();
    window.FormShow();
    bool beep = false;
    window.SetListArrangeStyle(asNone, beep);  // the collection's order
    ASSERT_NE(window.TabSet().Current(), nullptr);
    std::vector<TListRow> rows = window.Rows().Rows();
    EXPECT_EQ(rows, c.rows);
    if (c.showTargets) {
      // The form is asked about targets, never about the links.
      for (TReferentItem* asked : window.asked) EXPECT_EQ(dynamic_cast<TLinkRow*>(asked), nullptr);
      EXPECT_EQ(window.Rows().RowOf(A(2)), 0);
      EXPECT_EQ(window.Rows().RowOf(toA2), 0) << "the link finds its row too";
    }
    // The selection and the inspector take the shown item, also when the
    // link locates the row.
    TReferentItem* first = c.rows.front().first;
    ASSERT_TRUE(window.SelectRows({1}, true));
    ASSERT_TRUE(window.LocateItem(toA2));
    EXPECT_EQ(window.Rows().Selected(), std::vector<TReferentItem*>{first});
    EXPECT_EQ(window.Inspector().InspectedObject(), first);
    // The window's list shows the rows' shown items.
    EnsureApplication();
    TfmRefEditView view(window);
    view.resize(600, 300);
    view.show();
    ASSERT_EQ(view.List()->count(), static_cast<int>(c.rows.size()));
    EXPECT_TRUE(view.List()->item(0)->isSelected()) << "the selected target's row";
    EXPECT_FALSE(view.List()->item(1)->isSelected());
    for (size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(view.List()->item(int(i))->text(), DataStrToWide(c.rows[i].first->GetItemName()));
    if (c.showTargets && c.refused == nullptr) {
      EXPECT_TRUE(uitest::SaveScreenshot(view, "refedit_link_targets"));
    }
  }
}

// The add command of a tab that shows its links' targets: the user picks
// the kind of target, then the targets; each gets a new link row and the
// targets are selected and inspected. A cancelled pick makes nothing.
TEST_F(LinkTab, ALinkTabsAddCommandLinksTheChosenTargets) {
  TTask0Scope task0;  // items are made on the trusted thread
  rows_->SetIdentRange(1, 1000);
  ScopeExit reset([this] {
    dialogs_.OnChooseString(nullptr);
    dialogs_.OnChooser(nullptr);
    dialogs_.OnError = nullptr;
    ClearEditorForms();
    gPickFrom = nullptr;
  });
  std::vector<std::string> errors;
  dialogs_.OnError = [&](const std::string& message, const std::string&) {
    errors.push_back(message);
    return false;
  };
  gPickFrom = targetsA_.get();
  RegisterEditorForm(TTargetA::StaticClass(), RefEditFormClassOf<TfmTargetChooser>(), kRefEditModeChoose);
  std::vector<TReferentItem*> picks;
  dialogs_.OnChooser([&](TfmRefEdit& chooser) {
    for (TReferentItem* pick : picks) chooser.SelectRows({chooser.Rows().RowOf(pick)}, true);
    return chooser.OkEnabled();
  });
  struct Case {
    const char* what;
    int kind;  // the line picked in "Choose Items Type"; -1 cancels
    std::vector<TReferentItem*> picks;
    bool made;
    size_t newRows;
  } cases[] = {
      {"two targets", 0, {A(1), A(2)}, true, 2},
      {"the kind cancelled", -1, {A(3)}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs_.OnChooseString([&](const std::string&, const std::vector<std::string>&) { return c.kind; });
    picks = c.picks;
    TfmLinkTargets window(rows_.get(), true, nullptr);
    window.AfterConstruction();
    window.FormShow();
    ASSERT_EQ(window.CommandSet().AddActions().size(), 2u);
    TvqAddAction& command = *window.CommandSet().AddActions().front();
    bool visible = false, enabled = false;
    window.Policies().Make->UpdateAddAction(command, visible, enabled);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(command.Caption.rfind("Add ", 0), 0u) << command.Caption;
    EXPECT_EQ(command.CreatingCopyOf, nullptr) << "a link tab never copies";
    const size_t rowsBefore = window.Rows().Rows().size();
    TReferentItem* made = window.Policies().Make->ExecuteAddAction(command);
    EXPECT_EQ(made != nullptr, c.made);
    EXPECT_EQ(window.Rows().Rows().size(), rowsBefore + c.newRows);
    if (!c.made) {
      EXPECT_TRUE(window.Rows().Selected().empty());
      continue;
    }
    EXPECT_EQ(made, A(1));
    EXPECT_EQ(window.Rows().Selected(), c.picks);
    for (TReferentItem* target : c.picks) {
      auto* fresh = dynamic_cast<TLinkRow*>(window.Rows().RowItemOf(target));
      ASSERT_NE(fresh, nullptr);
      EXPECT_TRUE(fresh->HasFlag(TReferentItem::rfNew));
      EXPECT_EQ(fresh->FTarget, target->GetIdent());
      EXPECT_EQ(fresh->FKind, 1);
    }
    EXPECT_EQ(window.Inspector().InspectedObject(), A(1));
    EXPECT_TRUE(window.Session().Undo());
  }
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// An add command shows the tool image of what it makes: a link tab with one
// source the source's class, with more the tab's own class.
TEST_F(LinkTab, AnAddCommandsToolImageNamesTheClassItMakesOrLinks) {
  std::vector<std::string> asked;
  ToolImageIndexHook.Set([&](const std::string& name) {
    asked.push_back(name);
    return name == "TTARGETA" ? 7 : name == "TLINKROW" ? 3 : -1;
  });
  ScopeExit reset([] { ToolImageIndexHook.Reset(); });
  struct Case {
    const char* what;
    bool onlyA;
    const char* name;
    int image;
  } cases[] = {{"one source", true, "TTARGETA", 7}, {"two sources", false, "TLINKROW", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    asked.clear();
    TfmLinkTargets window(rows_.get(), true, nullptr);
    window.OnlyA = c.onlyA;
    window.AfterConstruction();
    ASSERT_EQ(window.CommandSet().AddActions().size(), 2u);
    EXPECT_EQ(asked, std::vector<std::string>{c.name}) << "asked once for both commands";
    for (const std::unique_ptr<TvqAddAction>& command : window.CommandSet().AddActions())
      EXPECT_EQ(command->ImageIndex, c.image);
  }
}

}  // namespace
}  // namespace vq::test
