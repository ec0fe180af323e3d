#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fake_saveload.h"
#include "kernel/taskprobe.h"
#include "refs/storage/memprovider.h"
#include "refs_fixture.h"
#include "support/spinuntil.h"

namespace vq::test {
namespace {

constexpr int32_t kVersionsDone = 100;

// A collection whose server load sets a chosen version and counts itself.
class TVersionCollection : public TTestCollection {
  VQ_OBJECT(TVersionCollection, TTestCollection)

 public:
  void LoadFromServer(bool, const std::string&) override {
    ++Reloads;
    if (ReloadTo != 0) SetVersion(ReloadTo);
  }
  int Reloads = 0;
  uint32_t ReloadTo = 0;
};

VQ_BEGIN_CLASS(TVersionCollection)
VQ_END_CLASS

// Result codes a waiting task reports: 1 reached, 0 not reached, else the error code.
constexpr intptr_t kReached = 1;
constexpr intptr_t kFailed = -1;

class RefVersionsTest : public RefsFixture {
 protected:
  TVersionCollection* NewVersioned(uint32_t version, const std::string& name = "VERSIONED") {
    auto* c = new TVersionCollection();
    c->SetName(name);
    c->MarkLoaded();
    c->SetVersion(version);
    return c;
  }
  // Starts a task that waits for version and signals kVersionsDone with its result
  // and the version in Param2.
  void StartWaiter(TVersionCollection* c, uint32_t version, int32_t timeOut) {
    NewTask(
        [c, version, timeOut] {
          intptr_t result = 0;
          try {
            result = c->WaitDataVersion(version, timeOut, "test") ? kReached : 0;
          } catch (const ProcessErrorException& e) {
            result = e.Code;
          } catch (const Exception&) {
            result = kFailed;
          }
          SendSignal(0, kVersionsDone, result, intptr_t(version));
        },
        0, nullptr, "waiter");
  }
};

TEST_F(RefVersionsTest, WaitDataVersionTable) {
  struct Case {
    uint32_t current, awaited, reloadTo;
    intptr_t result;
    int reloads;
  };
  const std::vector<Case> cases = {
      {12, 10, 0, kReached, 0},          // already a little ahead
      {10, 10, 0, kReached, 0},          // equal
      {110, 10, 0, kReached, 0},         // 100 ahead is still ahead
      {111, 10, 0, 0, 1},                // 101 ahead: waits, reloads, still 101 ahead
      {5, 10, 10, kReached, 1},          // behind: waits, the reload brings it exactly there
      {5, 10, 9, 0, 1},                  // the reload stays behind
      {3, 0xFFFFFFF0u, 0, kReached, 0},  // 19 ahead across the wrap
  };
  int number = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.current << " awaiting " << k.awaited);
    TVersionCollection* c = NewVersioned(k.current, "V" + std::to_string(++number));
    c->ReloadTo = k.reloadTo;
    StartWaiter(c, k.awaited, 500);
    if (k.reloads > 0) AdvanceWhenWaiting(1, 500);
    EXPECT_EQ(Expect(kVersionsDone).Param1, k.result);
    EXPECT_EQ(c->Reloads, k.reloads);
    EXPECT_EQ(c->VersionWaiterCount(), 0u);
  }
  EXPECT_EQ(log_->Count("Version waiting timed out (wait 10, now 111) for collection V4 after \"test\""), 1);
  EXPECT_EQ(log_->Count("Version waiting timed out (wait 10, now 9)"), 1);
}

TEST_F(RefVersionsTest, OnlyAnEqualVersionWakesAWaiter) {
  TVersionCollection* c = NewVersioned(1);
  StartWaiter(c, 5, 10000);
  StartWaiter(c, 6, 10000);
  AdvanceWhenWaiting(2, 0);
  ASSERT_EQ(c->VersionWaiterCount(), 2u);
  c->SetVersion(5);
  TTaskSignal done = Expect(kVersionsDone);
  EXPECT_EQ(done.Param2, 5);
  EXPECT_EQ(done.Param1, kReached);
  c->SetVersion(7);
  EXPECT_EQ(c->VersionWaiterCount(), 1u) << "7 is not 6: the second still waits";
  AdvanceWhenWaiting(1, 10000);
  done = Expect(kVersionsDone);
  EXPECT_EQ(done.Param2, 6);
  EXPECT_EQ(done.Param1, kReached) << "after the time-out 7 - 6 = 1 counts as reached";
  EXPECT_EQ(c->Reloads, 1);
}

TEST_F(RefVersionsTest, FailedWaitersRaise) {
  TVersionCollection* c = NewVersioned(1);
  StartWaiter(c, 5, 10000);
  AdvanceWhenWaiting(1, 0);
  c->SignalVersionWaiters(false, true);
  EXPECT_EQ(Expect(kVersionsDone).Param1, kFailed);
  EXPECT_EQ(c->VersionWaiterCount(), 0u);
}

// The waiter's time-out has passed, but before it has the baton back the
// version arrives: the wait reports it reached, once, without a reload.
TEST_F(RefVersionsTest, AVersionArrivingWhileTheTimedOutWaiterRetakesTheBatonCounts) {
  TVersionCollection* c = NewVersioned(1);
  StartWaiter(c, 5, 1000);
  {
    TBatonRelease release;
    clock_.WaitForTimedWaiters(1);
  }
  // Task 0 keeps the baton: the waiter wakes timed out and queues for it.
  clock_.Advance(1000);
  ASSERT_TRUE(SpinUntil([] { return TasksWaitingForBaton() > 0; }))
      << "the timed-out waiter never queued for the baton";
  c->SetVersion(5);
  EXPECT_EQ(c->VersionWaiterCount(), 0u);
  const TTaskSignal done = Expect(kVersionsDone);
  EXPECT_EQ(done.Param1, kReached);
  EXPECT_EQ(c->Reloads, 0) << "a reached version needs no reload";
  EXPECT_EQ(log_->Count("Version waiting timed out"), 0);
}

TEST_F(RefVersionsTest, LocalVersionStepsWrapToOneAndProviderMirrorsIt) {
  TVersionCollection* c = NewVersioned(0);
  auto* provider = new TMemoryDataProvider("VERSIONED");
  c->OpenDataProvider(provider);
  c->SetVersion(0xFFFFFFFEu);
  EXPECT_EQ(provider->GetVersion(), 0xFFFFFFFEu);
  c->StepLocalVersion();
  EXPECT_EQ(c->GetVersionValue(), 0xFFFFFFFFu);
  c->StepLocalVersion();
  EXPECT_EQ(c->GetVersionValue(), 1u) << "never 0";
  provider->SetVersion(40);
  EXPECT_EQ(c->GetVersionValue(), 40u) << "read back from the provider";
}

// With a save/load store the store's version is the answer, the provider's
// only checked against it: three or more apart is an error (719), and
// without a provider the store alone answers.
TEST_F(RefVersionsTest, AStoredVersionAnswersWhileTheProviderKeepsNearIt) {
  struct Case {
    const char* what;
    bool provider;
    uint32_t stored;
    uint32_t kept;  // the provider's
    int32_t code;
    uint32_t answer;
  } cases[] = {
      {"the store alone", false, 7, 0, 0, 7},     {"the provider the same", true, 7, 7, 0, 7},
      {"two ahead of it", true, 9, 7, 0, 9},      {"two behind it", true, 5, 7, 0, 5},
      {"three ahead of it", true, 10, 7, 719, 0}, {"three behind it", true, 4, 7, 719, 0},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string name = "STORED" + std::to_string(++n);
    TVersionCollection* c = NewVersioned(0, name);
    auto* store = new TFakeItemSaveLoad();
    c->Storage().BindItemSaveLoad(IPtr<IInterface>(static_cast<IItemSaveLoadIntf*>(store)));
    store->Versions[name] = k.stored;
    if (k.provider) {
      auto* provider = new TMemoryDataProvider(name);
      c->OpenDataProvider(provider);
      provider->SetVersion(k.kept);
    }
    int32_t code = 0;
    uint32_t answer = 0;
    try {
      answer = c->GetVersionValue();
    } catch (const ProcessErrorException& e) {
      code = e.Code;
    }
    EXPECT_EQ(code, k.code);
    EXPECT_EQ(answer, k.answer);
    if (k.code == 0) {
      EXPECT_EQ(store->Versions[name], k.stored) << "the store is only read";
    }
  }
}

// A version read from the store wakes its waiters without being written
// back; a restored one neither wakes nor writes: nothing moved on.
TEST_F(RefVersionsTest, AStoredVersionWakesWaitersAndARestoredOneDoesNot) {
  TVersionCollection* c = NewVersioned(1);
  StartWaiter(c, 5, 10000);
  StartWaiter(c, 6, 10000);
  AdvanceWhenWaiting(2, 0);
  c->RestoreVersionWithoutNotice(5);
  EXPECT_EQ(c->VersionWaiterCount(), 2u) << "a restore wakes nobody";
  c->SetVersion(5, TReferentCollection::TVersionSource::Stored);
  TTaskSignal done = Expect(kVersionsDone);
  EXPECT_EQ(done.Param2, 5);
  EXPECT_EQ(done.Param1, kReached);
  c->SetVersion(6);
  done = Expect(kVersionsDone);
  EXPECT_EQ(done.Param2, 6);
  EXPECT_EQ(c->VersionWaiterCount(), 0u);

  auto* provider = new TMemoryDataProvider("VERSIONED");
  c->OpenDataProvider(provider);
  c->SetVersion(3);
  struct Step {
    const char* name;
    std::function<void()> apply;
    uint32_t held, stored;
  };
  const Step steps[] = {
      {"read from the store", [c] { c->SetVersion(9, TReferentCollection::TVersionSource::Stored); }, 9, 3},
      {"restored after a failure", [c] { c->RestoreVersionWithoutNotice(4); }, 4, 3},
      {"a change made here", [c] { c->SetVersion(8); }, 8, 8},
  };
  for (const Step& step : steps) {
    step.apply();
    EXPECT_EQ(c->GetDataVersion(), step.held) << step.name;
    EXPECT_EQ(provider->GetVersion(), step.stored) << step.name;
  }
}

TEST_F(RefVersionsTest, FindItemWaitGivesUpOnAnItemThatStaysInARemoteCall) {
  TVersionCollection* c = NewVersioned(1);
  c->Add(3)->SetFlag(TReferentItem::rfInRPC, true);
  EXPECT_EQ(c->FindItemWait(4, false), nullptr) << "a missing ident answers at once";
  RefWaitTimeouts[1] = 200;
  NewTask(
      [c] {
        intptr_t code = 0;
        try {
          c->FindItemWait(3, false);
        } catch (const ProcessErrorException& e) {
          code = e.Code;
        }
        SendSignal(0, kVersionsDone, code, 0);
      },
      0, nullptr, "finder");
  EXPECT_EQ(ExpectAdvancing(kVersionsDone, 20).Param1, 447);
  EXPECT_EQ(log_->Count("FindItemWait: isInRPC waiting timed out for item 3 in"), 1);

  // An item that leaves its remote call is found.
  NewTask([c] { SendSignal(0, kVersionsDone, reinterpret_cast<intptr_t>(c->FindItemWait(3, false)), 0); }, 0, nullptr,
          "finder");
  AdvanceWhenWaiting(1, 20);
  c->Find(3)->SetFlag(TReferentItem::rfInRPC, false);
  EXPECT_EQ(ExpectAdvancing(kVersionsDone, 20).Param1, reinterpret_cast<intptr_t>(c->FindItem(3)));
}

TEST_F(RefVersionsTest, PauseCheckedNoticesAnUnregisteredCollection) {
  TVersionCollection* c = NewVersioned(1);
  NewTask(
      [c] {
        intptr_t code = 0;
        try {
          c->PauseChecked(50);
        } catch (const ProcessErrorException& e) {
          code = e.Code;
        }
        SendSignal(0, kVersionsDone, code, 0);
      },
      0, nullptr, "pauser");
  {
    TBatonRelease release;
    clock_.WaitForTimedWaiters(1);
  }
  c->SetName("OTHER");
  AdvanceWhenWaiting(1, 50);
  EXPECT_EQ(Expect(kVersionsDone).Param1, 437);
}

}  // namespace
}  // namespace vq::test
