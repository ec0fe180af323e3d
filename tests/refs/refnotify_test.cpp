#include <string>
#include <vector>

#include "refs/items/refnotify.h"
#include "refs_fixture.h"

namespace vq::test {
namespace {

constexpr int32_t kDone = 100;

// Records every call it gets; raises when asked to.
class TListener {
 public:
  void OnChange(const TNotifyArgs& args) {
    Calls.push_back(args.ChangeType);
    NoSwitch.push_back(GetNoSwitchMode());
    if (Raise) throw EBaseReferentException("listener failed");
  }
  std::vector<int> Calls;
  std::vector<bool> NoSwitch;
  bool Raise = false;
};

TRefNotifyProc ProcOf(TListener& l) { return NotifyMethod<&TListener::OnChange>(&l); }

using RefNotifyTest = RefsFixture;

TEST_F(RefNotifyTest, ListHoldsAHundredProceduresAndRefusesTheNext) {
  TTestCollection* c = NewCollection("TAXES");
  std::vector<TListener> listeners(101);
  for (int i = 0; i < 100; ++i) c->Notifications().Add(false, ProcOf(listeners[size_t(i)]));
  try {
    c->Notifications().Add(false, ProcOf(listeners[100]));
    FAIL() << "the 101st procedure must be refused";
  } catch (const EBaseReferentException& e) {
    EXPECT_EQ(std::string(e.Message()), "Too many Notify procs on collection TAXES(#12)");
  }
  // The other lists have room of their own.
  c->Notifications().Add(true, ProcOf(listeners[100]));
  EXPECT_EQ(c->Notifications().Count(kNotifyAfter), 100);
  EXPECT_EQ(c->Notifications().Count(kNotifyBefore), 1);
}

TEST_F(RefNotifyTest, DuplicateIsLoggedRunsTwiceAndOneRemovalTakesBoth) {
  TTestCollection* c = NewCollection("TAXES");
  TListener a, b;
  c->Notifications().Add(false, ProcOf(a));
  c->Notifications().Add(false, ProcOf(b));
  c->Notifications().Add(false, ProcOf(a));
  EXPECT_EQ(log_->Count("this notification procedure already added"), 1);
  c->NotifyAfter(1, nullptr, 0, nullptr, 0, nUpdated);
  EXPECT_EQ(a.Calls.size(), 2u);
  EXPECT_EQ(b.Calls.size(), 1u);

  c->Notifications().Remove(false, ProcOf(a));
  EXPECT_EQ(c->Notifications().Count(kNotifyAfter), 1);
  c->NotifyAfter(1, nullptr, 0, nullptr, 0, nUpdated);
  EXPECT_EQ(a.Calls.size(), 2u);
  EXPECT_EQ(b.Calls.size(), 2u) << "the entry behind moved down and still runs";
}

TEST_F(RefNotifyTest, RaisingProcedureIsLoggedAndTheOthersStillRun) {
  TTestCollection* c = NewCollection("TAXES");
  TListener first, raising, last;
  raising.Raise = true;
  for (TListener* l : {&first, &raising, &last}) {
    c->Notifications().Add(true, ProcOf(*l));
    c->Notifications().Add(false, ProcOf(*l));
  }
  c->NotifyBefore(1, nullptr, 0, nullptr, 0, nDeleted);
  c->NotifyAfter(1, nullptr, 0, nullptr, 0, nDeleted);
  EXPECT_EQ(last.Calls, (std::vector<int>{nDeleted, nDeleted}));
  EXPECT_EQ(
      log_->Count(
          "NotifyBefore: Notification procedure  of collection Test item: EBaseReferentException(listener failed)"),
      1);
  EXPECT_EQ(log_->Count("NotifyAfter: Notification procedure "), 1);
}

TEST_F(RefNotifyTest, NoSwitchModeExceptForWholeLoadsAndLeafKindsReachNobody) {
  TTestCollection* c = NewCollection("TAXES");
  TListener l;
  c->Notifications().Add(true, ProcOf(l));
  c->Notifications().Add(false, ProcOf(l));
  c->NotifyBefore(IllegalIdent, nullptr, 0, nullptr, 1, nCollectionLoaded);
  c->NotifyAfter(5, nullptr, 0, nullptr, 0, nUpdated);
  c->NotifyBefore(5, nullptr, 0, nullptr, 0, nLeafAdded);
  c->NotifyAfter(5, nullptr, 0, nullptr, 0, nLeafRemoved);
  EXPECT_EQ(l.Calls, (std::vector<int>{nCollectionLoaded, nUpdated}));
  EXPECT_EQ(l.NoSwitch, (std::vector<bool>{false, true}));
  EXPECT_FALSE(GetNoSwitchMode()) << "switched off again";
}

TEST_F(RefNotifyTest, InsertedItemLosesItsNewBitUnlessTheOriginIsThree) {
  TTestCollection* c = NewCollection("TAXES");
  TTestItem* item = c->Add(1);
  item->MarkNew(true);
  c->NotifyAfter(1, item, 0, nullptr, 3, nInserted);
  EXPECT_TRUE(item->HasFlag(TReferentItem::rfNew));
  c->NotifyAfter(1, item, 0, nullptr, 0, nInserted);
  EXPECT_FALSE(item->HasFlag(TReferentItem::rfNew));
}

TEST_F(RefNotifyTest, SynchronisedProcedureRunsOnTaskZeroUnlessRemovedFirst) {
  TTestCollection* c = NewCollection("TAXES");
  TListener kept, removed;
  c->Notifications().AddToList(kNotifySync, ProcOf(kept));
  c->Notifications().AddToList(kNotifySync, ProcOf(removed));
  TTestItem* item = c->Add(7);
  NewTask(
      [c, item] {
        c->NotifyAfter(7, item, 0, nullptr, 1, nUpdated);
        SendSignal(0, kDone, 0, 0);
      },
      0, nullptr, "changer");
  Expect(kDone);
  EXPECT_TRUE(kept.Calls.empty()) << "queued, not yet run";
  EXPECT_EQ(item->RefCount(), 2) << "each queued call holds the item";
  c->Notifications().RemoveFromList(kNotifySync, ProcOf(removed));
  EXPECT_EQ(ExecuteSynchroProcs(), 2);
  EXPECT_EQ(kept.Calls, (std::vector<int>{nUpdated}));
  EXPECT_TRUE(removed.Calls.empty());
  EXPECT_EQ(item->RefCount(), 0) << "both references released";
}

TEST_F(RefNotifyTest, RemovingAnObjectClearsItFromEveryList) {
  TTestCollection* c = NewCollection("TAXES");
  TListener a, b;
  for (int list = 0; list < 3; ++list) {
    c->Notifications().AddToList(list, ProcOf(a));
    c->Notifications().AddToList(list, ProcOf(b));
  }
  c->Notifications().RemoveAllOf(&a);
  for (int list = 0; list < 3; ++list) {
    EXPECT_EQ(c->Notifications().Count(list), 1);
    EXPECT_EQ(c->Notifications().At(list, 0).Object, &b);
  }
}

}  // namespace
}  // namespace vq::test
