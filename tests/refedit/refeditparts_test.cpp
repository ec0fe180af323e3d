// The editor window's parts on their own: the edit session's pending state
// and its pause after a failed send, the row list's selection and find
// filter, the command set's stale marks and the transfer's add and delete
// runs over a small collection.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "domain/model/namedclassifier.h"
#include "domain/money/currencies.h"
#include "refedit/commands/addcommands.h"
#include "refedit/window/refeditcommands.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditrows.h"
#include "refedit/window/refeditsession.h"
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

TEST(RefEditSession, PendingStateFollowsEditsCountsAndClear) {
  TRefEditSession session;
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
  TRefEditSession session;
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
  TRefEditSession session;
  EXPECT_FALSE(session.RecentlyFailed());
  session.MarkFailed();
  EXPECT_TRUE(session.RecentlyFailed());
  clock.Advance(499);
  EXPECT_TRUE(session.RecentlyFailed());
  clock.Advance(1);
  EXPECT_FALSE(session.RecentlyFailed());
}

TEST(RefEditRows, SelectionFollowsRowsAndMode) {
  TReferentItem link(1), target(2), other(3);
  TRefEditRows rows;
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
  TRefEditRows rows;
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

// A window over a collection of currencies that records what its delete
// run looked like from inside.
class TPartsWindow : public TfmRefEdit {
 public:
  explicit TPartsWindow(TReferentCollection* collection) : collection_(collection) {}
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
    EXPECT_EQ(window_->DeleteItems({first, second}), c.result) << c.what;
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
  const size_t rows = window_->ListItems().size();
  window_->offersCreate = false;
  bool refused = false;
  EXPECT_EQ(transfer.AddCommandItems(TCurrency::StaticClass(), nullptr, nullptr, refused), nullptr);
  EXPECT_TRUE(refused);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_FALSE(transfer.Adding());
  EXPECT_EQ(transfer.NewItemOwner(), nullptr);
  EXPECT_EQ(window_->ListItems().size(), rows);
  EXPECT_TRUE(window_->SelectedItems().empty());
  EXPECT_EQ(window_->AddedMode(), mmNone);
}

}  // namespace
}  // namespace vq::test
