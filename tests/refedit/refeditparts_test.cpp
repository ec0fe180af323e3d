// The editor window's parts on their own: the edit session's pending state,
// its pause after a failed send and the order of its send, undo and
// rollback over a fake window; the row list's selection, find filter and
// listing of the current tab over a fake window; the tab set's building of
// the tabs and its choice of the shown tab over a fake window; the command
// set's stale marks and the transfer's add and delete runs over a small
// collection.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/system/errors.h"
#include "domain/model/namedclassifier.h"
#include "domain/model/nameditems.h"
#include "domain/money/currencies.h"
#include "domain/money/discounts.h"
#include "domain/staff/privileges.h"
#include "kernel/programcontext.h"
#include "refedit/commands/addcommands.h"
#include "refedit/tree/classsource.h"
#include "refedit/window/refeditcommands.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditrows.h"
#include "refedit/window/refeditsession.h"
#include "refedit/window/refedittabs.h"
#include "refedit/window/refedittransfer.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "rtl/clock.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "support/editordialogs.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

// The window as the edit session sees it: the selected rows it sends, and
// a log of what the session asked of it.
class TFakeSessionHost : public IRefEditSessionHost {
 public:
  std::vector<TReferentItem*> rows;
  std::vector<std::string> log;
  bool destroying = false;
  bool readOnly = false;
  bool adding = false;
  // Sending this item fails, unless the session undoes.
  TReferentItem* failing = nullptr;
  // Called with each sent item (after it is logged).
  std::function<void(TReferentItem*)> onSend;
  TRefEditSession* session = nullptr;

  std::string FormClassName() const override { return "TFakeWindow"; }
  bool Destroying() const override { return destroying; }
  bool ReadOnly() const override { return readOnly; }
  bool Adding() const override { return adding; }
  std::vector<TReferentItem*>& SelectedRows() override { return rows; }
  std::vector<TReferentItem*> SelectedGroups() override { return {}; }
  void SendObject(TReferentItem* object) override {
    const bool undoing = session != nullptr && session->Undoing();
    log.push_back((undoing ? "undo " : "send ") + std::to_string(object->GetIdent()));
    if (onSend) onSend(object);
    if (object == failing && !undoing) throw Exception("refused by the server");
  }
  void BeginUpdate() override { log.push_back("begin"); }
  void EndUpdate() override { log.push_back("end"); }
  void Uninspect(TReferentItem* item) override { log.push_back("uninspect " + std::to_string(item->GetIdent())); }
  void CheckRequiredProperties() override { log.push_back("check"); }
  void FocusErrorProperty(int) override { log.push_back("focus error"); }
  void DropNewObjects() override { log.push_back("drop new"); }
  void RolledBack() override { log.push_back("rolled back"); }
};

TEST(RefEditSession, PendingStateFollowsEditsCountsAndClear) {
  TFakeSessionHost host;
  TRefEditSession session(host);
  EXPECT_FALSE(session.Pending());
  EXPECT_FALSE(session.SaveUndoEnabled());
  // A change made outside the inspector marks the items modified.
  session.SetChangeCount(2);
  EXPECT_EQ(session.Modified(), mmItems);
  EXPECT_TRUE(session.SaveUndoEnabled());
  session.SetAdded(mmGroups);
  EXPECT_TRUE(session.Pending());
  // A cancelled edit button brings back the mode it found.
  session.SetModified(mmGroups);
  session.RememberModified();
  session.SetModified(mmNone);
  session.RestoreModified();
  EXPECT_EQ(session.Modified(), mmGroups);
  session.Clear();
  EXPECT_FALSE(session.Pending());
  EXPECT_EQ(session.ChangeCount(), 0);
  EXPECT_FALSE(session.SaveUndoEnabled());
}

TEST(RefEditSession, RunStatesNestAndRestore) {
  TFakeSessionHost host;
  TRefEditSession session(host);
  {
    auto depth = session.SendScope();
    auto undoing = session.UndoingScope(true);
    EXPECT_TRUE(session.InSend());
    EXPECT_TRUE(session.Undoing());
    {
      auto inner = session.UndoingScope(false);
      EXPECT_FALSE(session.Undoing());
    }
    EXPECT_TRUE(session.Undoing());
    auto saving = session.SavingScope();
    auto sending = session.SendingScope();
    EXPECT_TRUE(session.Saving());
    EXPECT_TRUE(session.Sending());
  }
  EXPECT_FALSE(session.InSend());
  EXPECT_FALSE(session.Undoing());
  EXPECT_FALSE(session.Saving());
  EXPECT_FALSE(session.Sending());
}

TEST(RefEditSession, FailedSendPausesHalfASecond) {
  ManualClock clock;
  ScopedClock installed(clock);
  TFakeSessionHost host;
  TRefEditSession session(host);
  EXPECT_FALSE(session.RecentlyFailed());
  session.MarkFailed();
  EXPECT_TRUE(session.RecentlyFailed());
  clock.Advance(499);
  EXPECT_TRUE(session.RecentlyFailed());
  clock.Advance(1);
  EXPECT_FALSE(session.RecentlyFailed());
}

// The session's send over a fake window; its error boxes are answered here.
class RefEditSessionSend : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    host_.rows = {&a_, &b_, &c_};
    host_.session = &session_;
    dialogs_.OnError = [this](const std::string& message, const std::string& question) {
      host_.log.push_back("error " + message.substr(0, message.find('\n')) +
                          (question.empty() ? "" : " / " + question));
      return answer_;
    };
  }
  TEditorDialogs dialogs_;
  TFakeSessionHost host_;
  TRefEditSession session_{host_};
  TReferentItem a_{1}, b_{2}, c_{3};
  bool answer_ = false;
};

TEST_F(RefEditSessionSend, SavePostsEachPendingRowThenNothingIsPending) {
  session_.SetModified(mmItems);
  EXPECT_TRUE(session_.Save());
  // The rows go last to first, inside one update, after the required values were checked.
  EXPECT_EQ(host_.log, (std::vector<std::string>{"begin", "check", "send 3", "send 2", "send 1", "end"}));
  EXPECT_FALSE(session_.Pending());
  EXPECT_FALSE(session_.Saving());
  EXPECT_FALSE(session_.InSend());
  host_.log.clear();
  EXPECT_TRUE(session_.Send(false)) << "nothing pending goes at once";
  EXPECT_TRUE(host_.log.empty());
}

TEST_F(RefEditSessionSend, AFailedSendUndoesTheFailedRowsWhenTheUserAgrees) {
  host_.failing = &b_;
  answer_ = true;
  session_.SetModified(mmItems);
  EXPECT_TRUE(session_.Send(false));
  // Only the row that failed is left to take back, and nothing waits afterwards.
  EXPECT_EQ(host_.log,
            (std::vector<std::string>{"begin", "check", "send 3", "send 2", "send 1", "end",
                                      "error Following errors occured while sending: / Undo changes and continue?",
                                      "begin", "undo 2", "end"}));
  EXPECT_EQ(host_.rows, (std::vector<TReferentItem*>{&b_}));
  EXPECT_FALSE(session_.Pending());
  EXPECT_FALSE(session_.RecentlyFailed());
}

TEST_F(RefEditSessionSend, AFailedSendTheUserKeepsStaysPendingAndPausesSends) {
  ManualClock clock;
  ScopedClock installed(clock);
  host_.failing = &b_;
  session_.SetModified(mmItems);
  EXPECT_FALSE(session_.Send(false));
  EXPECT_EQ(host_.log.back(), "focus error");
  EXPECT_TRUE(session_.Pending());
  EXPECT_TRUE(session_.RecentlyFailed());
  host_.log.clear();
  EXPECT_FALSE(session_.Send(false)) << "refused at once during the pause";
  EXPECT_TRUE(host_.log.empty());
  clock.Advance(500);
  host_.failing = nullptr;
  EXPECT_TRUE(session_.Send(false));
  EXPECT_FALSE(session_.Pending());
}

TEST_F(RefEditSessionSend, AFailedSaveShowsTheErrorAndKeepsTheModes) {
  host_.failing = &c_;
  session_.SetAdded(mmItems);
  EXPECT_FALSE(session_.Save());
  // No question while saving: the error, then its property.
  ASSERT_GE(host_.log.size(), 2u);
  EXPECT_EQ(host_.log[host_.log.size() - 2], "error Following errors occured while sending:");
  EXPECT_EQ(host_.log.back(), "focus error");
  EXPECT_EQ(session_.Modified(), mmNone) << "the save put back the mode it found";
  EXPECT_EQ(session_.Added(), mmItems);
}

TEST_F(RefEditSessionSend, WhatGivesWayAndWhatIsRefused) {
  struct Case {
    const char* what;
    bool destroying, readOnly, adding;
    bool result;
  } cases[] = {
      {"a window that goes", true, false, false, false},
      {"a read-only window", false, true, false, true},
      {"an add command running", false, false, true, true},
  };
  for (const Case& c : cases) {
    host_.destroying = c.destroying;
    host_.readOnly = c.readOnly;
    host_.adding = c.adding;
    session_.SetModified(mmItems);
    EXPECT_EQ(session_.Send(false), c.result) << c.what;
    EXPECT_TRUE(host_.log.empty()) << c.what;
    EXPECT_TRUE(session_.Pending()) << c.what;
  }
}

TEST_F(RefEditSessionSend, ASendAskedForWhileOneRunsIsRefused) {
  // With a message; an undo silently.
  std::vector<bool> inner;
  host_.onSend = [&](TReferentItem* item) {
    if (item != &c_) return;
    inner.push_back(session_.Send(false));
    inner.push_back(session_.Undo());
  };
  session_.SetModified(mmItems);
  EXPECT_TRUE(session_.Send(false));
  EXPECT_EQ(inner, (std::vector<bool>{false, false}));
  EXPECT_EQ(std::count(host_.log.begin(), host_.log.end(),
                       "error The changes are being saved. Please wait until the save ends."),
            1);
  EXPECT_FALSE(session_.Pending());
}

// The window as the row list sees it: a current tab over a collection, no
// tree, and row rules the test steers.
class TFakeRowsHost : public IRefEditRowsHost {
 public:
  struct TRules : TRefEditRules {
    TReferentItem* hidden = nullptr;
    std::vector<TListRow> extra;
    bool reverse = false;
    bool ItemVisible(TReferentItem* item) override { return item != hidden; }
    void FillTabItems(const TvqTab&, std::vector<TListRow>& rows) override {
      rows.insert(rows.end(), extra.begin(), extra.end());
    }
    bool SortItems(std::vector<TListRow>& rows, TvqArrangeStyle,
                   const std::function<int64_t(TReferentItem*)>&) override {
      if (reverse) std::reverse(rows.begin(), rows.end());
      return reverse;
    }
  };
  TvqTab* tab = nullptr;
  bool recycleBin = false;
  TRules rules;
  TClassifierTreeSource source;

  TvqTab* CurrentTab() override { return tab; }
  TvqClassTree* Tree() override { return nullptr; }
  ITreeSource& RowSource() override { return source; }
  bool RecycleBin() const override { return recycleBin; }
  IRefEditRowPolicy& RowRules() override { return rules; }
};

TEST(RefEditRows, SelectionFollowsRowsAndMode) {
  TReferentItem link(1), target(2), other(3);
  TFakeRowsHost host;
  TRefEditRows rows(host);
  rows.Rows() = {{&target, &link}, {&other, &other}};
  EXPECT_EQ(rows.RowOf(&link), 0);
  EXPECT_EQ(rows.RowOf(&target), 0);
  EXPECT_EQ(rows.RowOf(nullptr), -1);
  EXPECT_EQ(rows.RowItemOf(&target), &link);
  EXPECT_EQ(rows.RowItemOf(&link), &link);

  // The shown item is selected; rows out of range are passed over.
  rows.SelectRows({0, 1, 7, -1}, true);
  EXPECT_EQ(rows.Selected(), (std::vector<TReferentItem*>{&target, &other}));
  rows.SelectRows({0}, false);
  EXPECT_EQ(rows.Selected(), (std::vector<TReferentItem*>{&other}));
  rows.SetMultiSelect(false);
  rows.SelectRows({0}, true);
  EXPECT_EQ(rows.Selected(), (std::vector<TReferentItem*>{&target}));

  // An item no row lists leaves the selection.
  rows.SetMultiSelect(true);
  rows.SelectRows({1}, true);
  rows.Rows().erase(rows.Rows().begin());
  EXPECT_TRUE(rows.KeepListedSelection());
  EXPECT_EQ(rows.Selected(), (std::vector<TReferentItem*>{&other}));
  EXPECT_FALSE(rows.KeepListedSelection());
}

TEST(RefEditRows, BrowseModesAndFindFilter) {
  TFakeRowsHost host;
  TRefEditRows rows(host);
  struct Case {
    TBrowseMode mode;
    bool overview;
    bool subtrees;
  } cases[] = {{bmOverview, true, false}, {bmSubtrees, false, true}, {bmUsual, false, false}};
  for (const Case& c : cases) {
    rows.SetBrowseMode(c.mode);
    EXPECT_EQ(rows.Overview(), c.overview) << int(c.mode);
    EXPECT_EQ(rows.IncludeSubtrees(), c.subtrees) << int(c.mode);
    EXPECT_EQ(rows.BrowseMode(), c.mode);
  }

  TReferentItem a(1), b(2);
  rows.Rows() = {{&a, &a}, {&b, &b}};
  const auto caption = [&](TReferentItem* item) { return item == &a ? std::string("Apple") : std::string("Pear"); };
  // An inactive panel, or one without text, filters nothing.
  rows.Find().SetText("app");
  rows.ApplyFind(caption);
  EXPECT_EQ(rows.Rows().size(), 2u);
  rows.Find().SetActive(true);
  rows.Find().SetText("");
  rows.ApplyFind(caption);
  EXPECT_EQ(rows.Rows().size(), 2u);
  rows.Find().SetText("app");
  rows.ApplyFind(caption);
  ASSERT_EQ(rows.Rows().size(), 1u);
  EXPECT_EQ(rows.Rows()[0].first, &a);
  EXPECT_EQ(rows.FindColour(), -1);
  rows.Find().SetText("plum");
  rows.ApplyFind(caption);
  EXPECT_TRUE(rows.Rows().empty());
  EXPECT_EQ(rows.FindColour(), 6711039);
}

// Without tree the current tab lists its collection's items that the rules,
// the recycle bin and the find filter admit, then the rules' extra rows, in
// caption order unless the rules sort; the selection is the window's to keep.
TEST(RefEditRows, FillListsTheCurrentTabsAdmittedItems) {
  TReferentCollection currencies(TCurrency::StaticClass(), 16, 16);
  std::vector<TReferentItem*> items;
  for (const char* name : {"Pound", "Euro", "Dollar", "Yen"}) {
    auto* item = static_cast<TCurrency*>(currencies.CreateItem(static_cast<int32_t>(items.size()) + 1));
    item->SetName(dynstr040(name));
    items.push_back(item);
  }
  TReferentItem* pound = items[0];
  TReferentItem* euro = items[1];
  TReferentItem* dollar = items[2];
  TReferentItem* yen = items[3];
  static_cast<TCurrency*>(yen)->SetStatus(rsDeleted);
  TReferentItem extra(99);
  TvqTab tab;
  tab.Collection = &currencies;
  tab.ItemClass = TCurrency::StaticClass();
  tab.Kind = 3;

  using TShown = std::vector<TReferentItem*>;
  struct Case {
    const char* what;
    std::function<void(TFakeRowsHost&, TRefEditRows&)> set;
    TShown shown;
  } cases[] = {
      {"no tab", [](TFakeRowsHost& h, TRefEditRows&) { h.tab = nullptr; }, {}},
      {"a disabled tab", [&](TFakeRowsHost&, TRefEditRows&) { tab.Enabled = false; }, {}},
      {"by caption, the deleted one left out", [](TFakeRowsHost&, TRefEditRows&) {}, {dollar, euro, pound}},
      {"the recycle bin lists it",
       [](TFakeRowsHost& h, TRefEditRows&) { h.recycleBin = true; },
       {dollar, euro, pound, yen}},
      {"an item the rules hide", [&](TFakeRowsHost& h, TRefEditRows&) { h.rules.hidden = euro; }, {dollar, pound}},
      {"the rules' own row and order",
       [&](TFakeRowsHost& h, TRefEditRows&) {
         h.rules.extra = {{&extra, &extra}};
         h.rules.reverse = true;
       },
       {&extra, dollar, euro, pound}},
      {"the find filter",
       [](TFakeRowsHost&, TRefEditRows& r) {
         r.Find().SetActive(true);
         r.Find().SetText("ur");
       },
       {euro}},
  };
  for (const Case& c : cases) {
    tab.Enabled = true;
    TFakeRowsHost host;
    host.tab = &tab;
    TRefEditRows rows(host);
    rows.Rows() = {{yen, yen}};
    rows.Selected() = {yen};
    c.set(host, rows);
    rows.Fill();
    TShown shown;
    for (const TListRow& row : rows.Rows()) {
      EXPECT_EQ(row.first, row.second) << c.what;
      shown.push_back(row.first);
    }
    EXPECT_EQ(shown, c.shown) << c.what;
    EXPECT_EQ(rows.Selected(), TShown{yen}) << c.what;
  }
}

// The window as the tab set sees it: each tab's state by its Tag, and
// whether the window was made over a list of collections.
class TFakeTabsHost : public IRefEditTabsHost {
 public:
  struct TState {
    bool visible = true;
    bool enabled = true;
  };
  std::map<int, TState> states;
  bool collectionsOnly = false;
  // What the tabs are built from, and the collections the window was told to hear.
  std::vector<TReferentCollection*> collections;
  bool readOnly = false;
  TRefEditRules ownRules;
  TRefEditPolicies policies{&ownRules, &ownRules, &ownRules, &ownRules, &ownRules, &ownRules, &ownRules};
  std::vector<TReferentCollection*> heard;

  void TabState(const TvqTab& tab, bool& visible, bool& enabled) override {
    const TState state = states[tab.Tag];
    visible = state.visible;
    enabled = state.enabled;
  }
  bool CollectionsOnly() const override { return collectionsOnly; }
  const std::vector<TReferentCollection*>& Collections() override { return collections; }
  TObject* Classifier() override { return nullptr; }
  TvqClassTree* Tree() override { return nullptr; }
  bool ReadOnly() const override { return readOnly; }
  const TRefEditPolicies& Policies() override { return policies; }
  TfmRefEdit* TabOwner() override { return nullptr; }
  void ListenTo(TReferentCollection* collection) override { heard.push_back(collection); }
};

void AddTabs(TRefEditTabs& tabs, const std::vector<TClass>& classes) {
  for (TClass cls : classes) {
    TvqTab tab;
    tab.Tag = static_cast<int>(tabs.List().size());
    tab.ItemClass = cls;
    tabs.List().push_back(tab);
  }
}

TEST(RefEditTabs, RefreshKeepsAnAvailableTabElseTheFirstAvailable) {
  struct Case {
    const char* what;
    std::vector<TFakeTabsHost::TState> states;
    int current;
    int shown;
  } cases[] = {
      {"an available current tab stays", {{}, {}, {}}, 2, 2},
      {"a hidden current tab gives way", {{true, false}, {}, {false, true}}, 2, 1},
      {"a disabled current tab gives way", {{}, {}, {true, false}}, 2, 0},
      {"no tab at all: the first tab", {{false, true}, {true, false}, {false, false}}, 1, 0},
      {"outside the tabs: the first available", {{false, true}, {}, {}}, -1, 1},
  };
  for (const Case& c : cases) {
    TFakeTabsHost host;
    TRefEditTabs tabs(host);
    AddTabs(tabs, {nullptr, nullptr, nullptr});
    for (size_t i = 0; i < c.states.size(); ++i) host.states[int(i)] = c.states[i];
    tabs.SetIndex(c.current);
    EXPECT_EQ(tabs.Refresh(), c.current) << c.what;
    EXPECT_EQ(tabs.Index(), c.shown) << c.what;
    // The tabs hold the states they were given.
    for (size_t i = 0; i < c.states.size(); ++i) {
      EXPECT_EQ(tabs.List()[i].Visible, c.states[i].visible) << c.what << " tab " << i;
      EXPECT_EQ(tabs.List()[i].Enabled, c.states[i].enabled) << c.what << " tab " << i;
    }
  }
  TFakeTabsHost host;
  TRefEditTabs none(host);
  EXPECT_EQ(none.Refresh(), -1);
  EXPECT_EQ(none.Index(), -1);
}

TEST(RefEditTabs, HeadersHideForOneVisibleTabOfAWindowWithoutTree) {
  struct Case {
    bool collectionsOnly;
    bool secondVisible;
    bool headers;
  } cases[] = {{true, false, false}, {true, true, true}, {false, false, true}, {false, true, true}};
  for (const Case& c : cases) {
    TFakeTabsHost host;
    host.collectionsOnly = c.collectionsOnly;
    host.states[1] = {c.secondVisible, true};
    TRefEditTabs tabs(host);
    AddTabs(tabs, {nullptr, nullptr});
    tabs.Refresh();
    EXPECT_EQ(tabs.HeadersVisible(), c.headers) << c.collectionsOnly << c.secondVisible;
  }
}

TEST(RefEditTabs, ChooserOpensOnTheFirstTabOfARelatedClass) {
  TFakeTabsHost host;
  TRefEditTabs tabs(host);
  // Unrelated, derived, the base, and a Properties tab of the derived class.
  AddTabs(tabs, {TDiscountDetail::StaticClass(), TPrivilege::StaticClass(), TReferentItem::StaticClass(),
                 TNamedItem::StaticClass()});
  tabs.List()[3].Properties = true;
  tabs.SetIndex(0);
  EXPECT_EQ(tabs.ChooserTab(TNamedItem::StaticClass()), 1) << "a derived class's tab comes first";
  EXPECT_EQ(tabs.ChooserTab(nullptr), -1) << "no chooser";
  EXPECT_EQ(tabs.ChooserTab(TDiscountDetail::StaticClass()), -1) << "the current tab fits";
  tabs.SetIndex(2);
  EXPECT_EQ(tabs.ChooserTab(TNamedItem::StaticClass()), -1) << "a base class's tab fits too";
  tabs.SetIndex(0);
  host.states[1] = {true, false};
  tabs.Refresh();
  EXPECT_EQ(tabs.ChooserTab(TNamedItem::StaticClass()), 2) << "a disabled tab is passed over";
  host.states[2] = {false, true};
  tabs.Refresh();
  EXPECT_EQ(tabs.ChooserTab(TNamedItem::StaticClass()), -1) << "not even the Properties tab of the class";
}

TEST(RefEditTabs, ShowPropertiesTakesTheLastVisiblePropertiesTab) {
  TFakeTabsHost host;
  TRefEditTabs tabs(host);
  AddTabs(tabs, {nullptr, nullptr, nullptr, nullptr});
  tabs.List()[1].Properties = true;
  tabs.List()[3].Properties = true;
  host.states[3] = {false, true};
  tabs.Refresh();
  EXPECT_TRUE(tabs.ShowProperties());
  EXPECT_EQ(tabs.Index(), 1);
  host.states[1] = {false, true};
  tabs.Refresh();
  tabs.SetIndex(0);
  EXPECT_FALSE(tabs.ShowProperties());
  EXPECT_EQ(tabs.Index(), 0);
}

// A form's tab rules: one collection refused a tab, currencies not made
// here, a tab of its own, and the tab's tag kept as its image to show that
// every built tab was set up.
class TBuildRules : public TRefEditRules {
 public:
  TReferentCollection* refused = nullptr;
  bool AcceptsTabCollection(TReferentCollection*, TReferentCollection* collection, bool inherited) override {
    return inherited && collection != refused;
  }
  bool CollectionAllowAdd(TReferentCollection*, TClass cls) override { return cls != TCurrency::StaticClass(); }
  void SetupTab(TvqTab& tab) override { tab.ImageIndex = tab.Tag; }
  void AddTabs(std::vector<TvqTab>& tabs) override {
    TvqTab own;
    own.Caption = "own";
    own.Tag = 99;
    tabs.push_back(own);
  }
};

// A window without tree: a tab per collection once, the form's own tab,
// then each custom tab over the first tab (else collection) that holds its
// class, even one the form refused a tab; the window hears exactly the
// collections the tabs list, and a second build starts afresh.
TEST(RefEditTabs, BuildListsCollectionsOnceThenTheFormsTabsThenTheCustomTabs) {
  TReferentCollection privileges(TPrivilege::StaticClass(), 4, 4);
  TReferentCollection currencies(TCurrency::StaticClass(), 4, 4);
  TReferentCollection details(TDiscountDetail::StaticClass(), 4, 4);
  TBuildRules rules;
  rules.refused = &details;
  struct Expected {
    TReferentCollection* collection;
    TClass cls;
    int tag;
    bool addable;
  };
  const std::vector<Expected> expected = {
      {&privileges, TPrivilege::StaticClass(), 0, true},
      {&currencies, TCurrency::StaticClass(), 0, false},
      {nullptr, nullptr, 99, false},
      {&currencies, TCurrency::StaticClass(), 7, false},
      {&details, TDiscountDetail::StaticClass(), 4, true},
  };
  struct Case {
    bool collectionsOnly;
    bool readOnly;
  } cases[] = {{true, false}, {false, false}, {true, true}};
  for (const Case& c : cases) {
    TFakeTabsHost host;
    host.policies = {&rules, &rules, &rules, &rules, &rules, &rules, &rules};
    host.collectionsOnly = c.collectionsOnly;
    host.readOnly = c.readOnly;
    host.collections = {&privileges, &currencies, &currencies, &details};
    TRefEditTabs tabs(host);
    tabs.AddCustom(TCurrency::StaticClass(), 7);
    tabs.AddCustom(TDiscountDetail::StaticClass(), 4);
    tabs.AddCustom(TNamedItem::StaticClass(), 3);  // no collection holds it
    tabs.AddCustom(nullptr, 5);
    for (int build = 1; build <= 2; ++build) {
      const std::string what = "collections only " + std::to_string(c.collectionsOnly) + ", read-only " +
                               std::to_string(c.readOnly) + ", build " + std::to_string(build);
      host.heard.clear();
      tabs.SetIndex(3);
      tabs.Build();
      EXPECT_EQ(tabs.Index(), 0) << what;
      ASSERT_EQ(tabs.List().size(), expected.size()) << what;
      for (size_t i = 0; i < expected.size(); ++i) {
        const TvqTab& tab = tabs.List()[i];
        const Expected& e = expected[i];
        EXPECT_EQ(tab.Collection, e.collection) << what << " tab " << i;
        EXPECT_EQ(tab.ItemClass, e.cls) << what << " tab " << i;
        EXPECT_EQ(tab.Tag, e.tag) << what << " tab " << i;
        EXPECT_FALSE(tab.Properties) << what << " tab " << i;
        if (e.tag == 99) continue;  // the form's own tab is the form's to fill
        EXPECT_EQ(tab.Index, int(i)) << what << " tab " << i;
        EXPECT_EQ(tab.ImageIndex, e.tag) << what << " tab " << i;
        EXPECT_EQ(tab.AllowAdd, e.addable && !c.readOnly) << what << " tab " << i;
        EXPECT_EQ(tab.Kind, c.collectionsOnly ? 3 : 1) << what << " tab " << i;
      }
      std::vector<TReferentCollection*> heard = host.heard;
      std::sort(heard.begin(), heard.end());
      heard.erase(std::unique(heard.begin(), heard.end()), heard.end());
      std::vector<TReferentCollection*> listed = {&privileges, &currencies, &details};
      std::sort(listed.begin(), listed.end());
      EXPECT_EQ(heard, listed) << what;
    }
  }
  TFakeTabsHost empty;
  TRefEditTabs none(empty);
  none.SetIndex(0);
  none.Build();
  EXPECT_TRUE(none.List().empty());
  EXPECT_EQ(none.Index(), -1);
}

// A window over a collection of currencies that records what its delete
// run looked like from inside.
class TPartsWindow : public TfmRefEdit {
 public:
  explicit TPartsWindow(TReferentCollection* collection) : TfmRefEdit(ProgramDialogs()), collection_(collection) {}
  std::string FormClassName() const override { return "TPartsWindow"; }
  void InitForm() override {
    SetCollections({collection_});
    TfmRefEdit::InitForm();
  }
  bool offersCreate = true;
  // The items the form's own deletion took, whether the run said it
  // deletes meanwhile, and the item it refuses.
  std::vector<TReferentItem*> deleted;
  std::vector<bool> deletingSeen;
  TReferentItem* refuse = nullptr;

 protected:
  // Stands in for a server-side deletion, which this collection has none of.
  void DeleteItem(TReferentItem* item) override {
    deletingSeen.push_back(Transfer().Deleting());
    if (item == refuse) throw Exception("refused by the form");
    deleted.push_back(item);
  }

 private:
  TReferentCollection* collection_;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TPartsWindow, TRefEditRules> {
   public:
    using TFormRules<TPartsWindow, TRefEditRules>::TFormRules;

    bool TabOffersCreate(const TvqTab&) override { return form_.offersCreate; }
    // The user picks no owner.
    TReferentItem* GetTabRootItem(const TvqTab&) override { return nullptr; }
  };

 private:
  TRules rules_{*this};
};

class RefEditWindowParts : public uitest::GuiFixture {
 protected:
  // The editor's questions and error boxes, answered as the test says.
  TEditorDialogs dialogs_;
  void SetUp() override {
    collection_ = std::make_unique<TReferentCollection>(TCurrency::StaticClass(), 16, 16);
    for (int32_t ident : {1, 2, 3}) collection_->CreateItem(ident);
    window_ = std::make_unique<TPartsWindow>(collection_.get());
    window_->AfterConstruction();
    window_->FormShow();
    // The window's failures come here rather than in a message box.
    dialogs_.OnError = [this](const std::string& message, const std::string&) {
      errors_.push_back(message);
      return false;
    };
  }
  void TearDown() override {
    dialogs_.OnConfirm = nullptr;
    dialogs_.OnError = nullptr;
    window_.reset();
    collection_.reset();
  }
  std::unique_ptr<TReferentCollection> collection_;
  std::unique_ptr<TPartsWindow> window_;
  std::vector<std::string> errors_;
};

// Every holder of command states hears the marks, and one that goes takes
// its listener along: the window's own states keep following.
TEST_F(RefEditWindowParts, StaleMarksReachEveryHolderUntilItGoes) {
  TRefEditCommandSet& set = window_->CommandSet();
  TRefEditCommands& own = window_->Commands();
  int heard = 0;
  const int id = set.AddStaleListener([&heard] { ++heard; });
  {
    TRefEditCommands second(*window_);
    own.Update();
    second.Update();
    set.SetFocusedArea(TvqArea::Groups);
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(own.Update());
    EXPECT_TRUE(second.Update());
    // The same area again changes nothing.
    set.SetFocusedArea(TvqArea::Groups);
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(own.Update());
    EXPECT_FALSE(second.Update());
  }
  set.RemoveStaleListener(id);
  set.SetInspectorEditing(true);
  EXPECT_EQ(heard, 1);
  EXPECT_TRUE(own.Update()) << "the window's states lost their listener to the one that went";
  EXPECT_TRUE(set.InspectorEditing());
}

// A delete run goes through the form's own deletion while it says it
// deletes; a window that may not delete, or a No, deletes nothing, and one
// refused item fails the whole run with the form's message.
TEST_F(RefEditWindowParts, DeleteRunRefusalsAndTheFormsDeletion) {
  TReferentItem* first = collection_->Find(1);
  TReferentItem* second = collection_->Find(2);
  struct Case {
    const char* what;
    bool readOnly;
    bool recycleBin;
    bool answer;
    TReferentItem* refuse;
    bool result;
    int asked;
    std::vector<TReferentItem*> deleted;
  } cases[] = {
      {"a read-only window", true, false, true, nullptr, false, 0, {}},
      {"the recycle bin", false, true, true, nullptr, false, 0, {}},
      {"the question answered No", false, false, false, nullptr, false, 1, {}},
      // The run takes the list from its end.
      {"the question answered Yes", false, false, true, nullptr, true, 1, {second, first}},
      {"the first refused, after the second went", false, false, true, first, false, 1, {second}},
  };
  std::vector<std::string>& errors = errors_;
  for (const Case& c : cases) {
    int asked = 0;
    dialogs_.OnConfirm = [&](const std::string&) { return ++asked, c.answer; };
    window_->SetReadOnly(c.readOnly);
    window_->SetRecycleBin(c.recycleBin);
    window_->refuse = c.refuse;
    window_->deleted.clear();
    window_->deletingSeen.clear();
    errors.clear();
    EXPECT_EQ(window_->Transfer().DeleteItems({first, second}), c.result) << c.what;
    EXPECT_EQ(asked, c.asked) << c.what;
    EXPECT_EQ(window_->deleted, c.deleted) << c.what;
    for (bool seen : window_->deletingSeen) EXPECT_TRUE(seen) << c.what;
    EXPECT_FALSE(window_->Transfer().Deleting()) << c.what;
    if (c.refuse != nullptr) {
      ASSERT_EQ(errors.size(), 1u) << c.what;
      EXPECT_NE(errors[0].find("refused by the form"), std::string::npos) << errors[0];
      EXPECT_NE(errors[0].find("Items with errors were not deleted."), std::string::npos) << errors[0];
    } else {
      EXPECT_TRUE(errors.empty()) << c.what << ": " << errors.front();
    }
  }
}

// An add command on a tab that needs an owner nobody picked is refused
// before anything is made: no row, no selection, nothing pending, the run
// closed again.
TEST_F(RefEditWindowParts, AddCommandWithoutOwnerIsRefusedLeavingNothing) {
  TRefEditTransfer& transfer = window_->Transfer();
  const size_t rows = window_->Rows().Rows().size();
  window_->offersCreate = false;
  bool refused = false;
  EXPECT_EQ(transfer.AddCommandItems(TCurrency::StaticClass(), nullptr, nullptr, refused), nullptr);
  EXPECT_TRUE(refused);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_FALSE(transfer.Adding());
  EXPECT_EQ(transfer.NewItemOwner(), nullptr);
  EXPECT_EQ(window_->Rows().Rows().size(), rows);
  EXPECT_TRUE(window_->Rows().Selected().empty());
  EXPECT_EQ(window_->Session().Added(), mmNone);
}

}  // namespace
}  // namespace vq::test
