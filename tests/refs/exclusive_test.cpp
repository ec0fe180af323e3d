#include <cstring>
#include <string>
#include <vector>

#include "edit_fixture.h"
#include "kernel/taskkernel.h"
#include "refs/server/locklist.h"
#include "refs/storage/memprovider.h"
#include "refs/sync/eventrecord.h"

namespace vq::test {
namespace {

class ExclusiveTest : public EditFixture {
 protected:
  // Until the other tasks all sit in waits with a deadline.
  void UntilWaiting(int waiters) {
    TBatonRelease release;
    clock_.WaitForTimedWaiters(waiters);
  }
};

// Keeps the types of the events the collection sends to its clients.
class TCollectionEvents : public TRefSynchronizer {
 public:
  using TRefSynchronizer::TRefSynchronizer;
  void SendEvent(TRefEventUserInfo* event, const std::string&, bool) override { Sent.push_back(event->EventType); }
  std::vector<uint8_t> Sent;
};

TEST_F(ExclusiveTest, AWaiterSleepsWarnsOnceAfterTenSecondsAndTimesOut) {
  TTestCollection* c = NewCollection("ZONES");
  c->EnterCollectionExclusive(true, "holder", -2, false);
  c->EnterCollectionExclusive(true, "again", -2, false);  // the holder is granted at once
  EXPECT_TRUE(c->IsExclusiveFree()) << "free for its holder";
  RunInTask("waiter", [c] { c->EnterCollectionExclusive(true, "test", -2, false); });

  AdvanceWhenWaiting(1, 10001);
  UntilWaiting(1);
  EXPECT_EQ(log_->Count("has been going on for 10 seconds. Now it busy: \"is in exclusive mode (again(at"), 1);
  // A sleeping waiter does not look at the collection while other tasks run.
  const uint64_t rounds = c->GetExclusiveWaitRounds();
  for (int i = 0; i < 200; ++i) TaskYield();
  EXPECT_EQ(c->GetExclusiveWaitRounds(), rounds);

  AdvanceWhenWaiting(1, 50000);
  EXPECT_EQ(Expect(kDone).Param1, 445);
  EXPECT_EQ(log_->Count("Waiting exclusive mode for collection ZONES for \"test\" timed out. Task=waiter"), 1);
  EXPECT_EQ(log_->Count("has been going on for 10 seconds"), 1) << "warned once";
  c->LeaveCollectionExclusive();
  c->LeaveCollectionExclusive();
}

TEST_F(ExclusiveTest, LeavingWakesTheWaiterWhichTakesIt) {
  TTestCollection* c = NewCollection("ZONES");
  c->EnterCollectionExclusive(true, "holder", -2, false);
  RunInTask("waiter", [c] {
    c->EnterCollectionExclusive(true, "test", -2, false);
    c->LeaveCollectionExclusive();
  });
  UntilWaiting(1);
  EXPECT_EQ(log_->Count("timed out"), 0);
  c->LeaveCollectionExclusive();
  EXPECT_EQ(Expect(kDone).Param1, 0);
  EXPECT_EQ(c->GetExclusiveReason(), "test(at waiter)");
  EXPECT_EQ(c->ExclusiveWaiterCount(), 0u);
}

// A task asked to end while BeginUpdate waits ends: the end is delivered
// once, and a BeginUpdate that answered false would let the task run on.
TEST_F(ExclusiveTest, ATaskAskedToEndWhileBeginUpdateWaitsEnds) {
  TTestCollection* c = NewCollection("ZONES");
  c->EnterCollectionExclusive(true, "holder", -2, false);
  RunInTask("waiter", [c] {
    c->BeginUpdate(-2);
    SendSignal(0, kDone, 1, 0);  // only reached when the end was swallowed
  });
  UntilWaiting(1);
  ASSERT_TRUE(TerminateEx(FindTaskByComment("waiter")));
  EXPECT_EQ(Expect(kDone).Param1, -1);
  c->LeaveCollectionExclusive();
}

TEST_F(ExclusiveTest, AnItemInEditBlocksTakingButNotWaiting) {
  TTestCollection* c = NewCollection("ZONES");
  TTestItem* item = c->Add(1);
  item->SetEditState(true);
  c->EnterCollectionExclusive(false, "look", -2, false);  // returns at once
  RunInTask("taker", [c] {
    c->EnterCollectionExclusive(true, "take", -2, false);
    c->LeaveCollectionExclusive();
  });
  UntilWaiting(1);
  EXPECT_NE(c->ExclusiveBusyText(true).find("1 items in editing mode"), std::string::npos);
  EXPECT_EQ(c->ExclusiveBusyText(false), "") << "edits keep only those who take it";
  item->SetEditState(false);
  EXPECT_EQ(Expect(kDone).Param1, 0);

  // Forcing edits out marks them stale and takes the mode at once.
  item->SetEditState(true);
  c->EnterCollectionExclusive(true, "Destroying", -2, true);
  EXPECT_FALSE(item->IsEditing());
  EXPECT_TRUE(item->HasFlag(TReferentItem::rfStale));
  c->LeaveCollectionExclusive();
}

// The clock stands still: only the items' leaving wakes the taker. It
// stays asleep while one item is still in a call, whichever leaves first.
TEST_F(ExclusiveTest, ItemsLeavingRemoteCallsWakeTheTakerOnceNoneIsLeft) {
  TTestCollection* c = NewCollection("ZONES");
  TTestItem* first = c->Add(1);
  TTestItem* second = c->Add(2);
  ASSERT_TRUE(first->EnterRPCMode("Commit"));
  ASSERT_TRUE(second->EnterRPCMode("SendItemModifiedEvent"));
  RunInTask("taker", [c] {
    c->EnterCollectionExclusive(true, "take", -2, false);
    c->LeaveCollectionExclusive();
  });
  UntilWaiting(1);
  EXPECT_NE(c->ExclusiveBusyText(true).find("has 2 records in RPC mode"), std::string::npos);
  first->LeaveRPCMode();  // not the latest entry
  UntilWaiting(1);
  EXPECT_EQ(c->RPCItemCount(), 1);
  EXPECT_EQ(c->ExclusiveWaiterCount(), 1u) << "still waiting for the second item";
  second->LeaveRPCMode();
  EXPECT_EQ(Expect(kDone).Param1, 0);
  EXPECT_EQ(c->ExclusiveWaiterCount(), 0u);
  EXPECT_EQ(log_->Count("timed out"), 0);
}

TEST_F(ExclusiveTest, NoSwitchModeRefusesToWait) {
  TTestCollection* c = NewCollection("ZONES");
  c->Add(1)->SetEditState(true);
  SetNoSwitchMode(true);
  const int32_t code = CodeOf([c] { c->EnterCollectionExclusive(true, "ns", -2, false); });
  SetNoSwitchMode(false);
  EXPECT_EQ(code, 372);
}

TEST_F(ExclusiveTest, FindItemWaitWaitsForTheExclusiveModeToBeFree) {
  TTestCollection* c = NewCollection("ZONES");
  c->Add(7);
  c->EnterCollectionExclusive(true, "load", -2, false);
  intptr_t found = 0;
  NewTask(
      [c, &found] {
        found = reinterpret_cast<intptr_t>(c->FindItemWait(7, true));
        SendSignal(0, kDone, 0, 0);
      },
      0, nullptr, "finder");
  UntilWaiting(1);
  EXPECT_EQ(found, 0);
  c->LeaveCollectionExclusive();
  Expect(kDone);
  EXPECT_EQ(found, reinterpret_cast<intptr_t>(c->FindItem(7)));
}

TEST_F(ExclusiveTest, NestedBatchUpdatesAnnounceAndUnlockOnlyAtTheLastFinish) {
  TTestCollection* c = NewCollection("ZONES");
  auto* provider = new TMemoryDataProvider("ZONES");
  c->OpenDataProvider(provider);
  auto owned = std::make_unique<TCollectionEvents>(c);
  const std::vector<uint8_t>& sent = owned->Sent;
  c->SetSynchronizer(std::move(owned));
  const uint32_t version = c->GetVersionValue();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(c->BeginUpdate(-2));
  EXPECT_EQ(c->GetUpdateDepth(), 3);
  EXPECT_EQ(c->GetTableLockOwner(), "STATION1");
  EXPECT_TRUE(c->IsExclusiveFree()) << "the batch does not keep the exclusive mode";
  c->FinishUpdate();
  c->FinishUpdate();
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(c->GetTableLockOwner(), "STATION1");
  c->FinishUpdate();
  EXPECT_EQ(sent, std::vector<uint8_t>{seCollectionModified});
  EXPECT_EQ(c->GetVersionValue(), version + 1);
  EXPECT_EQ(c->GetTableLockOwner(), "");
  c->FinishUpdate();  // nothing open: nothing happens
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(ExclusiveTest, TableLocksAndLockLists) {
  TTestCollection* c = NewCollection("ZONES");
  for (int32_t ident : {5, 6}) c->Add(ident);
  bool wasFree = false;
  ASSERT_TRUE(c->GetLockList("station2")->AddRecordLock(9, wasFree));
  EXPECT_FALSE(c->TryLockTable("station3")) << "a record lock keeps the table";
  c->FreeOwnerLocks("STATION2");
  EXPECT_TRUE(c->TryLockTable("station3"));
  EXPECT_FALSE(c->TryLockTable("station2"));
  c->ClearTableLock();

  // 5 and 6 are locked, 7 is missing: both are unlocked again.
  std::string idents(12, '\0');
  for (int i = 0; i < 3; ++i) idents[size_t(4 * i)] = char(5 + i);
  EXPECT_FALSE(c->LockItemList("station2", idents));
  EXPECT_EQ(c->GetLockedCount(), 0);
  EXPECT_FALSE(c->GetLockList("station2")->IsRecordWriteLock(5));
  EXPECT_TRUE(c->LockItemList("station2", idents.substr(0, 8)));
  EXPECT_EQ(c->GetLockedCount(), 2);
  c->ReleaseOwnerLocks("Station2");
  EXPECT_EQ(c->GetLockedCount(), 0);
  EXPECT_EQ(c->GetOwnerLocks("STATION2", false), nullptr);
}

TEST_F(ExclusiveTest, ZapAllRefusesEditsAndChildrenThenEmptiesTheCollection) {
  TTestCollection* c = NewCollection("ZONES");
  auto* provider = new TMemoryDataProvider("ZONES");
  c->OpenDataProvider(provider);
  for (int32_t ident : {1, 2, 3}) c->Add(ident);
  TNotifyJournal journal;
  journal.Attach(c);

  static_cast<TTestItem*>(c->At(1))->SetEditState(true);
  EXPECT_EQ(CodeOf([c] { c->ZapAll(0, "STATION1"); }), 392);
  EXPECT_EQ(c->GetCount(), 3);
  EXPECT_EQ(c->GetTableLockOwner(), "") << "the table lock is given back";
  EXPECT_TRUE(c->IsExclusiveFree());
  static_cast<TTestItem*>(c->At(1))->SetEditState(false);

  static_cast<TTestItem*>(c->At(2))->Children = "SUBZONES";
  EXPECT_EQ(CodeOf([c] { c->ZapAll(0, "STATION1"); }), 414);
  EXPECT_EQ(c->GetCount(), 3);
  static_cast<TTestItem*>(c->At(2))->Children.clear();

  journal.Entries.clear();
  c->ZapAll(0, "STATION1");
  EXPECT_EQ(c->GetCount(), 0);
  for (int ident : {1, 2, 3}) EXPECT_EQ(journal.Count("a2:" + std::to_string(ident)), 1);
  EXPECT_EQ(journal.Count("b3:1") + journal.Count("a3:1"), 0) << "zapped items go without their own notices";
  EXPECT_TRUE(provider->Records().empty());
}

}  // namespace
}  // namespace vq::test
