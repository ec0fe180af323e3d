// The editor window's parts on their own: the edit session's pending state
// and its pause after a failed send, and the row list's selection and find
// filter.
#include <gtest/gtest.h>

#include "kernel/clock.h"
#include "refedit/window/refeditrows.h"
#include "refedit/window/refeditsession.h"
#include "refs/items/referent.h"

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

}  // namespace
}  // namespace vq::test
