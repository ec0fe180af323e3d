#include <optional>
#include <string>
#include <vector>

#include "kernel/errorkernel.h"
#include "refs/items/refregistry.h"
#include "refs/items/startup.h"
#include "refs_fixture.h"
#include "rtl/processstate.h"

namespace vq::test {
namespace {

constexpr int32_t kRegistryDone = 100;

using RefRegistryTest = RefsFixture;

TEST_F(RefRegistryTest, StartTwiceFailsWithoutLosingTheRegistryAndStopClearsIt) {
  TReferentCollection* taxes = NewCollection("TAXES");
  EXPECT_EQ(CodeOf([] { StartBaseReferenceManager(false, "X"); }), 434);
  EXPECT_EQ(FindCollectionByName("taxes", false, true), taxes) << "names compare without case";
  EXPECT_TRUE(ErrorKernel().IsExceptCode(440));
  EXPECT_TRUE(ErrorKernel().IsExceptCode(406));

  StopBaseReferenceManager();
  EXPECT_EQ(AllReferences(), nullptr);
  EXPECT_EQ(CodeOf([] { FindCollectionByName("TAXES", false, false); }), 404);
  StopBaseReferenceManager();  // a second stop only traces
  EXPECT_EQ(log_->Count("AllReferences = nil"), 0) << "the stop request is already set";
  StartBaseReferenceManager(false, "STATION1");
}

// What a test or a program start left in the reference model's process
// state is gone after the one reset: the registry is stopped with its
// collections, and the station, the server flag, the time-outs and the
// fixed-number names are as a program finds them.
TEST_F(RefRegistryTest, TheModelsStartQuietsItsStepByStepTraces) {
  for (int32_t code : {4, 21, 22, 24, 27}) {
    ErrorKernel().Reset();
    ASSERT_TRUE(ErrorKernel().NeedProcessForCode(code));
    InitReferenceModel();
    EXPECT_FALSE(ErrorKernel().NeedProcessForCode(code)) << code;
  }
  EXPECT_TRUE(ErrorKernel().NeedProcessForCode(33)) << "the failures' traces stay";
  ErrorKernel().Reset();
}

TEST_F(RefRegistryTest, TheProcessStateResetLeavesTheModelAsAProgramFindsIt) {
  NewCollection("TAXES");
  StationName = "STATION9";
  IsRefServer = true;
  RefWaitTimeouts = {1, 2, 3, 4};
  AllReferencesLoaded = true;
  RefUsageLimit = 0;
  ResetProcessState();
  EXPECT_EQ(AllReferences(), nullptr);
  EXPECT_EQ(StationName, "");
  EXPECT_FALSE(IsRefServer);
  EXPECT_EQ(RefWaitTimeouts, kDefaultRefWaitTimeouts);
  EXPECT_FALSE(AllReferencesLoaded);
  EXPECT_EQ(RefUsageLimit, 5);
  EXPECT_EQ(RefCollectionNames()[12], "");
  EXPECT_EQ(RefCollectionTable()[12], nullptr);
  StartBaseReferenceManager(false, "STATION1");
}

// Repeated look-ups of one name are answered from the last hit; a rename,
// a freed collection or a new registry must still be seen at once.
TEST_F(RefRegistryTest, RepeatedLookupsFollowRenamesFreesAndRestarts) {
  TReferentCollection* taxes = NewCollection("TAXES");
  NewCollection("OTHER");
  ASSERT_EQ(FindCollectionByName("TAXES", false, false), taxes);
  ASSERT_EQ(FindCollectionByName("TAXES", false, false), taxes);
  taxes->SetName("DUTIES");
  EXPECT_EQ(FindCollectionByName("TAXES", false, false), nullptr);
  EXPECT_EQ(FindCollectionByName("DUTIES", false, false), taxes);
  EXPECT_EQ(FindCollectionByName("duties", false, false), taxes);
  AllReferences()->FreeCollectionAt(AllReferences()->IndexOf("DUTIES"));
  EXPECT_EQ(FindCollectionByName("DUTIES", false, false), nullptr);
  TReferentCollection* again = NewCollection("DUTIES");
  EXPECT_EQ(FindCollectionByName("DUTIES", false, false), again);
  StopBaseReferenceManager();
  StartBaseReferenceManager(false, "STATION1");
  EXPECT_EQ(FindCollectionByName("DUTIES", false, false), nullptr);
  TReferentCollection* fresh = NewCollection("DUTIES");
  EXPECT_EQ(FindCollectionByName("DUTIES", false, false), fresh);
}

TEST_F(RefRegistryTest, CollectionNamedFromTheNumberTableGetsItsNumber) {
  TReferentCollection* taxes = NewCollection("taxes");
  TReferentCollection* other = NewCollection("OTHER");
  EXPECT_EQ(taxes->GetRefID(), 12);
  EXPECT_EQ(other->GetRefID(), 0);
  EXPECT_EQ(GetCollectionByRefNo(12, false, true), taxes);
  EXPECT_EQ(RefCollectionTable()[12], taxes) << "the first lookup caches the collection";
  EXPECT_EQ(CollectionByRefNo(12), taxes);
  EXPECT_EQ(GetRefNoForItemClass(TTestItem::StaticClass()), 12);
  EXPECT_EQ(FindItemClassByName("ttestitem"), TTestItem::StaticClass());

  // Renaming drops the number and the table slot.
  taxes->SetName("RENAMED");
  EXPECT_EQ(taxes->GetRefID(), 0);
  EXPECT_EQ(RefCollectionTable()[12], nullptr);
  EXPECT_EQ(CollectionByRefNo(12), nullptr);
}

TEST_F(RefRegistryTest, IllegalNumbersAndNamesRaiseTheirCodes) {
  EXPECT_EQ(CodeOf([] { GetCollectionByRefNo(0, false, true); }), 383);
  EXPECT_EQ(CodeOf([] { GetCollectionByRefNo(256, false, true); }), 383);
  EXPECT_EQ(CodeOf([] { GetCollectionByRefNo(63, false, true); }), 405) << "named in the table, not registered";
  EXPECT_EQ(CodeOf([] { GetCollectionByRefNo(5, false, true); }), 405) << "empty table entry";
  EXPECT_EQ(CollectionByRefNo(5), nullptr);

  TTestCollection* c = NewCollection("SCAN");
  c->SetRefNo(300);  // a number outside the table is found by scanning
  EXPECT_EQ(CollectionByRefNo(300), c);

  auto* unnamed = new TTestCollection();
  EXPECT_EQ(CodeOf([&] { unnamed->SetName(std::string(256, 'N')); }), 448);
  unnamed->SetName(std::string(255, 'N'));
  EXPECT_EQ(FindCollectionByName(std::string(255, 'n'), false, true), unnamed);
  EXPECT_THROW(NewCollection(std::string(255, 'N')), EStringListError) << "a taken name is refused";
}

TEST_F(RefRegistryTest, WaitingForACollectionThatNeverLoadsTimesOutWith440) {
  NewCollection("TAXES", false);
  NewTask(
      [] {
        intptr_t code = 0;
        try {
          FindCollectionByName("TAXES", true, true);
        } catch (const ProcessErrorException& e) {
          code = e.Code;
        }
        SendSignal(0, kRegistryDone, code, 0);
      },
      0, nullptr, "waiter");
  AdvanceWhenWaiting(1, 50);
  AdvanceWhenWaiting(1, 50);
  AdvanceWhenWaiting(1, static_cast<int64_t>(RefWaitTimeouts[0]));
  EXPECT_EQ(Expect(kRegistryDone).Param1, 440);
  EXPECT_EQ(log_->Count("440: Waiting for collection TAXES to load timed out."), 1);
}

TEST_F(RefRegistryTest, WaitByNumberEndsWhenTheCollectionLoadsAndTimesOutUnderLoweredTimeouts) {
  TTestCollection* taxes = NewCollection("TAXES", false);
  ASSERT_EQ(GetCollectionByRefNo(12, false, true), taxes);
  TRefWaitTimeouts saved;
  LowerWaitTimeouts(saved, 200);
  NewTask(
      [] {
        intptr_t code = 0;
        try {
          GetCollectionByRefNo(12, true, true);
        } catch (const ProcessErrorException& e) {
          code = e.Code;
        }
        SendSignal(0, kRegistryDone, code, 0);
      },
      0, nullptr, "waiter");
  for (int i = 0; i < 5; ++i) AdvanceWhenWaiting(1, 50);
  EXPECT_EQ(Expect(kRegistryDone).Param1, 440);

  NewTask([] { SendSignal(0, kRegistryDone, reinterpret_cast<intptr_t>(GetCollectionByRefNo(12, true, true)), 0); }, 0,
          nullptr, "waiter");
  AdvanceWhenWaiting(1, 50);
  taxes->MarkLoaded();
  // The waiter sees the collection loaded after its current step, if any.
  EXPECT_EQ(ExpectAdvancing(kRegistryDone, 50).Param1, reinterpret_cast<intptr_t>(taxes));
  RestoreWaitTimeouts(saved);
}

TEST_F(RefRegistryTest, ATasksWaitLimitShortensOnlyItsOwnWaits) {
  TTestCollection* taxes = NewCollection("TAXES", false);
  auto waiter = [](bool limited) {
    return [limited] {
      std::optional<TTaskWaitLimit> limit;
      if (limited) limit.emplace(200);
      intptr_t code = 0;
      try {
        FindCollectionByName("TAXES", true, true);
      } catch (const ProcessErrorException& e) {
        code = e.Code;
      }
      SendSignal(0, limited ? kRegistryDone : kRegistryDone + 1, code, 0);
    };
  };
  NewTask(waiter(true), 0, nullptr, "limited");
  NewTask(waiter(false), 0, nullptr, "plain");
  for (int i = 0; i < 5; ++i) AdvanceWhenWaiting(2, 50);
  EXPECT_EQ(Expect(kRegistryDone).Param1, 440);
  // The other task still waits with the shared time-out, and gets the collection.
  taxes->MarkLoaded();
  EXPECT_EQ(ExpectAdvancing(kRegistryDone + 1, 50).Param1, 0);
  {
    TTaskWaitLimit outer(5000);
    {
      TTaskWaitLimit higher(9000);
      EXPECT_EQ(RefWaitTimeout(0), 5000u);
    }
    TTaskWaitLimit lower(100);
    EXPECT_EQ(RefWaitTimeout(3), 100u);
  }
  EXPECT_EQ(RefWaitTimeout(0), RefWaitTimeouts[0]);
}

TEST_F(RefRegistryTest, LoaderTaskWaitingForItsOwnCollectionFailsTheAssertionAtOnce) {
  TTestCollection* taxes = NewCollection("TAXES");
  NewTask(
      [taxes] {
        std::string* message = nullptr;
        taxes->MarkUnloaded();
        try {
          FindCollectionByName("TAXES", true, true);
        } catch (const EAssertionFailed& e) {
          message = new std::string(e.what());
        }
        SendSignal(0, kRegistryDone, reinterpret_cast<intptr_t>(message), 0);
      },
      0, nullptr, "loader");
  std::unique_ptr<std::string> message(reinterpret_cast<std::string*>(Expect(kRegistryDone).Param1));
  ASSERT_NE(message, nullptr);
  EXPECT_NE(message->find("\" waiting for loaded"), std::string::npos) << *message;
  EXPECT_NE(message->find("\"loader\""), std::string::npos) << *message;
}

TEST_F(RefRegistryTest, ItemLinksAndItemLookups) {
  TTestCollection* taxes = NewCollection("TAXES");
  TTestItem* vat = taxes->Add(12, "VAT");
  taxes->Add(120, "Other");

  struct Case {
    const char* text;
    bool parsed;
    TTestItem* item;
  } cases[] = {
      {"TAXES^12", true, vat}, {"TAXES^12suffix", true, vat},  // the numeric prefix counts
      {"taxes^12", true, vat}, {"TAXES^x", true, nullptr},    {"TAXES", false, nullptr},
  };
  for (const Case& c : cases) {
    TReferentCollection* coll = nullptr;
    TReferentItem* item = nullptr;
    EXPECT_EQ(ParseItemLink(c.text, coll, item), c.parsed) << c.text;
    EXPECT_EQ(item, c.item) << c.text;
    if (c.parsed) {
      EXPECT_EQ(coll, taxes) << c.text;
    }
  }
  TReferentCollection* coll = nullptr;
  TReferentItem* item = nullptr;
  EXPECT_EQ(CodeOf([&] { ParseItemLink("NOSUCH^1", coll, item); }), 405);

  EXPECT_EQ(GetCollectionLinkPrefix(12), "TAXES^");
  EXPECT_TRUE(IsCollectionLink("TAXES^5", 12));
  EXPECT_FALSE(IsCollectionLink("taxes^5", 12)) << "case-sensitive";
  EXPECT_EQ(GetCollectionLinkPrefix(63), "");

  EXPECT_EQ(FindItem(taxes, IllegalIdent, false), nullptr);
  EXPECT_EQ(CodeOf([&] { FindItem(taxes, IllegalIdent, true); }), 406);
  EXPECT_EQ(CodeOf([&] { FindItemByRefNo(12, 7, true); }), 406);
  EXPECT_EQ(FindItemByRefNo(12, 12, true), vat);
  bool found = true;
  EXPECT_EQ(TryFindItemByRefNo(63, 1, found), nullptr);
  EXPECT_FALSE(found);
  EXPECT_EQ(GetItemDisplayName(taxes, 12), "VAT");
  EXPECT_EQ(GetItemDisplayName(taxes, 7), "id = 7");
  EXPECT_EQ(GetItemDisplayName(taxes, 0), "");
  EXPECT_EQ(GetItemCodeByRefNo(12, 12), 12);
  EXPECT_EQ(GetItemRefNo(vat), 12);
}

// The item services by fixed number, and the removal of an object's
// notification procedures from every collection.
TEST_F(RefRegistryTest, ItemServicesByNumberAndNotificationsOfAnObject) {
  TTestCollection* taxes = NewCollection("TAXES");
  taxes->SetIdentRange(1, 100);
  taxes->Add(3, "VAT");
  taxes->Add(5, "Sales");
  std::vector<std::string> seen;
  int argument = 7;
  ForEachCollectionItem(
      12,
      [](void* data, TReferentItem* item, void* arg) {
        static_cast<std::vector<std::string>*>(data)->push_back(item->GetItemName() + "/" +
                                                                std::to_string(*static_cast<int*>(arg)));
      },
      &seen, &argument);
  EXPECT_EQ(seen, (std::vector<std::string>{"VAT/7", "Sales/7"}));

  TReferentItem* made = CreateNewItemByRefNo(12);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->HasFlag(TReferentItem::rfNew));
  EXPECT_TRUE(made->IsEditing());
  made->Cancel();
  auto* pasted = static_cast<TTestItem*>(PasteItemByRefNo(12, taxes->Find(5)));
  EXPECT_EQ(pasted->Title, "Sales");
  EXPECT_NE(pasted->GetIdent(), 5);
  pasted->Cancel();
  EXPECT_EQ(taxes->GetCount(), 2);
  EXPECT_EQ(CodeOf([] { CreateNewItemByRefNo(63); }), 405) << "no collection of that number";

  TTestCollection* zones = NewCollection("ZONES");
  int calls = 0;
  TRefNotifyProc proc;
  proc.Code = [](void* counter, const TNotifyArgs&) { ++*static_cast<int*>(counter); };
  proc.Object = &calls;
  taxes->Notifications().Add(false, proc);
  zones->Notifications().Add(true, proc);
  RemoveNotifyProcsOfObject(&calls);
  EXPECT_TRUE(taxes->Notifications().Empty());
  EXPECT_TRUE(zones->Notifications().Empty());
}

TEST_F(RefRegistryTest, LoweringTimeoutsKeepsSmallerOnesAndRestoreBringsAllBack) {
  RefWaitTimeouts = {120000, 3000, 10000, 60000};
  TRefWaitTimeouts saved;
  LowerWaitTimeouts(saved, 5000);
  EXPECT_EQ(RefWaitTimeouts, (TRefWaitTimeouts{5000, 3000, 5000, 5000}));
  RestoreWaitTimeouts(saved);
  EXPECT_EQ(RefWaitTimeouts, (TRefWaitTimeouts{120000, 3000, 10000, 60000}));
  for (int32_t code : {407, 440, 445, 447}) EXPECT_TRUE(IsWaitTimeoutError(code)) << code;
  EXPECT_FALSE(IsWaitTimeoutError(426));
}

TEST_F(RefRegistryTest, StopDestroysCollectionsInReverseRegistrationOrder) {
  std::vector<std::string> journal;
  for (const char* name : {"B", "A", "C"}) {  // the registry sorts by name; destruction follows registration
    TTestCollection* c = NewCollection(name);
    c->Journal = &journal;
    c->Tag = name;
  }
  // A collection still referenced elsewhere outlives the stop until released.
  TTestCollection* held = NewCollection("D");
  held->Journal = &journal;
  held->Tag = "D";
  IPtr<IReferentCollection> ref(held);

  StopBaseReferenceManager();
  EXPECT_EQ(journal, (std::vector<std::string>{"C", "A", "B"}));
  ref.Reset();
  EXPECT_EQ(journal, (std::vector<std::string>{"C", "A", "B", "D"}));
  StartBaseReferenceManager(false, "STATION1");
}

TEST_F(RefRegistryTest, StationDisplayNameAndClassCaptionsFallBack) {
  EXPECT_EQ(GetStationDisplayName("S1"), "unknown");
  StationDisplayNameHook.Set([](const std::string& s) { return s == "S1" ? std::string("Bar") : std::string(); });
  EXPECT_EQ(GetStationDisplayName("S1"), "Bar");
  EXPECT_EQ(GetStationDisplayName("S2"), "unknown");
  StationDisplayNameHook.Reset();
  // Without captions a class reads as words, its plural as its singular.
  EXPECT_EQ(GetClassCaption(TTestItem::StaticClass()), "Test item");
  EXPECT_EQ(GetClassCaptionPlural(TTestItem::StaticClass()), "Test item");
  EXPECT_EQ(GetClassCaptionPlural(nullptr), "");
}

}  // namespace
}  // namespace vq::test
