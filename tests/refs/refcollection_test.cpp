#include <climits>
#include <tuple>

#include "core/system/tasks.h"
#include "refs/items/refcollection.h"
#include "refs/server/servertransactions.h"
#include "refs/storage/memprovider.h"
#include "refs/sync/refremote.h"
#include "refs_fixture.h"
#include "rtl/stringlist.h"

namespace vq::test {
namespace {

using RefCollectionTest = RefsFixture;

// The base synchroniser has no server to name: a network-like one keeps it.
struct TNamedSynchronizer : TRefSynchronizer {
  using TRefSynchronizer::TRefSynchronizer;
  std::string GetServerName() const override { return name; }
  void SetServerName(const std::string& n) override { name = UpperCase(n); }
  std::string name;
};

// A memory provider that notes when it is freed.
class TNotedProvider : public TMemoryDataProvider {
 public:
  TNotedProvider(const std::string& name, bool& freed) : TMemoryDataProvider(name), freed_(freed) {}
  ~TNotedProvider() override { freed_ = true; }

 private:
  bool& freed_;
};

TEST_F(RefCollectionTest, NamingBeforeTheManagerStartsFailsUnlessTheNameIsEmpty) {
  StopBaseReferenceManager();
  auto* c = new TTestCollection();
  EXPECT_EQ(CodeOf([&] { c->SetName("TAXES"); }), 404);
  EXPECT_NO_THROW(c->SetName(""));
  c->Free();
  StartBaseReferenceManager(false, "STATION1");
}

TEST_F(RefCollectionTest, MapRefNoRaisesNumbersOnlyInTheSecondSet) {
  TTestCollection* c = NewCollection("SET2");
  struct Case {
    int16_t refNo;
    int32_t in, out;
  } cases[] = {{1005, 8, 1008}, {1005, 1008, 1008}, {5, 8, 8}, {1000, 8, 8}, {2000, 8, 8}};
  for (const Case& k : cases) {
    c->SetRefNo(k.refNo);
    EXPECT_EQ(c->MapRefNo(k.in), k.out) << k.refNo << " " << k.in;
  }
  c->SetRefNo(0);
}

TEST_F(RefCollectionTest, RemoteSourceNeedsAnEmptyCollection) {
  TTestCollection* c = NewCollection("TAXES");
  c->Add(1);
  EXPECT_EQ(CodeOf([&] { c->SetSyncMode(TReferentCollection::smEvents); }), 429);
  EXPECT_EQ(c->GetSyncMode(), TReferentCollection::smNone);
  EXPECT_FALSE(c->IsServerSynchronised());

  TTestCollection* empty = NewCollection("EMPTY", false);
  EXPECT_EQ(CodeOf([&] { empty->SetRemoteServer("refserver"); }), 370);
  empty->SetSynchronizer(std::make_unique<TNamedSynchronizer>(empty));
  empty->SetRemoteServer("refserver");
  EXPECT_EQ(empty->GetRemoteServer(), "REFSERVER");
  empty->SetSyncMode(TReferentCollection::smEvents);
  EXPECT_TRUE(empty->IsServerSynchronised());
  EXPECT_TRUE(empty->IsReadOnly());
  EXPECT_FALSE(empty->IsLoaded());
  empty->MarkLoaded();
  empty->SetRemoteServer("other");
  EXPECT_EQ(log_->Count("435: Can not change RemoteServer after loading collection"), 1);
  EXPECT_EQ(empty->GetRemoteServer(), "REFSERVER");
}

TEST_F(RefCollectionTest, CompareOfExtremeIdentsDoesNotOverflow) {
  TTestCollection* c = NewCollection("TAXES");
  TTestItem low(INT_MIN), one(1);
  EXPECT_LT(c->Compare(&low, &one), 0);
  EXPECT_GT(c->Compare(&one, &low), 0);
  c->Add(INT_MAX);
  c->Add(INT_MIN + 1);
  c->Add(0);
  EXPECT_EQ(c->GetItem(0)->GetIdent(), INT_MIN + 1);
  EXPECT_EQ(c->GetItem(2)->GetIdent(), INT_MAX);
}

TEST_F(RefCollectionTest, ClosingDownDropsItsOwnProceduresAndTellsTheSynchroniserOnlyWhenLoaded) {
  struct Counting : TRefSynchronizer {
    using TRefSynchronizer::TRefSynchronizer;
    int* told;
    void CollectionDestroying() override { ++*told; }
  };
  int told = 0;
  TTestCollection* c = NewCollection("TAXES", false);
  auto sync = std::make_unique<Counting>(c);
  sync->told = &told;
  c->SetSynchronizer(std::move(sync));
  // The collection's own procedures go with its close-down; others' stay.
  TRefNotifyProc own, other;
  own.Code = other.Code = [](void*, const TNotifyArgs&) {};
  own.Object = c;
  other.Object = &told;
  c->Notifications().Add(true, own);
  c->Notifications().AddToList(kNotifySync, own);
  c->Notifications().Add(false, other);
  c->CheckExclusiveMode();
  EXPECT_TRUE(c->IsDestroying());
  EXPECT_EQ(told, 0);
  EXPECT_FALSE(c->Notifications().Contains(kNotifyBefore, own));
  EXPECT_FALSE(c->Notifications().Contains(kNotifySync, own));
  EXPECT_TRUE(c->Notifications().Contains(kNotifyAfter, other));

  TTestCollection* loaded = NewCollection("LOADED");
  auto sync2 = std::make_unique<Counting>(loaded);
  sync2->told = &told;
  loaded->SetSynchronizer(std::move(sync2));
  loaded->Add(1)->SetEditState(true);
  loaded->CheckExclusiveMode();
  EXPECT_EQ(told, 1);
  EXPECT_FALSE(loaded->IsLoaded());
  EXPECT_EQ(loaded->EditingItemCount(), 0) << "edits are forced out";
}

TEST_F(RefCollectionTest, InterfaceReadsNameAndItems) {
  TTestCollection* c = NewCollection("TAXES");
  c->Add(3, "three");
  IPtr<IReferentCollection> intf(c);
  char buf[8];
  EXPECT_EQ(intf->GetName(buf, 8), 5);
  EXPECT_STREQ(buf, "TAXES");
  EXPECT_EQ(intf->GetName(buf, 3), 3);
  EXPECT_EQ(intf->GetRefNo(), 12);
  EXPECT_EQ(intf->ItemAt(0)->GetIdent(), 3);
  EXPECT_FALSE(intf->ItemAt(1));
  EXPECT_FALSE(intf->FindItemIntf(4));
  EXPECT_EQ(c->GetDebugName(), "TAXES(#12, 1 items, v0)");
}

// The typed reads answer null for a missing ident and for an item of
// another class, whether or not they wait.
TEST_F(RefCollectionTest, TypedFindsCheckTheItemsClass) {
  TTestCollection* c = NewCollection("TAXES");
  c->MarkLoaded();
  TTestItem* base = c->Add(3, "base");
  auto* child = static_cast<TTestItem*>(c->CreateItemOfClass(4, TTestChildItem::StaticClass()));
  struct Case {
    int32_t ident;
    TTestItem* asItem;
    TTestItem* asChild;
  };
  for (const Case& k : {Case{3, base, nullptr}, Case{4, child, child}, Case{5, nullptr, nullptr}}) {
    SCOPED_TRACE(k.ident);
    EXPECT_EQ(c->Find<TTestItem>(k.ident), k.asItem);
    EXPECT_EQ(c->Find<TTestChildItem>(k.ident), k.asChild);
    EXPECT_EQ(c->FindWait<TTestItem>(k.ident, false), k.asItem);
    EXPECT_EQ(c->FindWait<TTestChildItem>(k.ident, true), k.asChild);
  }
}

// A server operation on an item goes through its collection to the
// synchroniser: only for a server-synchronised collection without data
// provider, and an item's edit is abandoned first.
TEST_F(RefCollectionTest, ACustomPropertyGoesToTheServerThroughTheCollection) {
  struct TCustProps : TRefSynchronizer {
    using TRefSynchronizer::TRefSynchronizer;
    bool ReadRecord(TReferentItem*, int32_t, bool, bool) override { return true; }
    bool SetCustProp(int32_t refNo, int32_t ident, const std::string& name, const std::string& value,
                     uint32_t timeOut) override {
      Calls.push_back(std::to_string(refNo) + " " + std::to_string(ident) + " " + name + "=" + value + " " +
                      std::to_string(timeOut));
      return true;
    }
    std::vector<std::string> Calls;
  };
  TTestCollection* c = NewCollection("TAXES");
  auto owned = std::make_unique<TCustProps>(c);
  TCustProps* sync = owned.get();
  c->SetSynchronizer(std::move(owned));
  TTestItem* vat = c->Add(5, "VAT");

  EXPECT_FALSE(SetServerCustProp(vat, "recalc", "1", 500)) << "not synchronised with a server";
  EXPECT_TRUE(sync->Calls.empty());

  c->SetSyncModeValue(TReferentCollection::smEvents);
  vat->BeginEdit();
  vat->Title = "changed";
  EXPECT_TRUE(SetServerCustProp(vat, "recalc", "1", 500));
  EXPECT_FALSE(vat->IsEditing()) << "the edit is abandoned first";
  EXPECT_TRUE(c->SetCustProp(nullptr, "wipe", "", 700)) << "the whole collection";
  EXPECT_EQ(sync->Calls, (std::vector<std::string>{"12 5 recalc=1 500", "12 0 wipe= 700"}));
  EXPECT_FALSE(SetServerCustProp(nullptr, "recalc", "1", 500));

  sync->Calls.clear();
  c->OpenDataProvider(new TMemoryDataProvider("TAXES"));
  EXPECT_FALSE(SetServerCustProp(vat, "recalc", "1", 500)) << "a collection with a data provider";
  EXPECT_TRUE(sync->Calls.empty());
  c->SetSyncModeValue(TReferentCollection::smNone);
}

// Without a provider the collection's own mode decides, whatever is asked:
// one kept by the database synchronisation has nothing to write.
TEST_F(RefCollectionTest, ForceCollectionWriteWithoutProviderFollowsTheSynchronisationMode) {
  TTestCollection* c = NewCollection("FORCED");
  c->SetSyncModeValue(TReferentCollection::smDBSync);
  EXPECT_NO_THROW(c->ForceCollectionWrite(0));
  EXPECT_NO_THROW(c->ForceCollectionWrite(1));
  c->SetSyncModeValue(TReferentCollection::smEvents);
  EXPECT_THROW(c->ForceCollectionWrite(TReferentCollection::smDBSync), EAssertionFailed);
  EXPECT_THROW(c->ForceCollectionWrite(0), EAssertionFailed);
}

// A local transaction waits for the server transactions' lock: while another
// task commits, it gives up after its time-out.
TEST_F(RefCollectionTest, TryStartTransactionWaitsForTheServerTransactionsLock) {
  constexpr int32_t kHeld = 101, kRelease = 102, kStarted = 103;
  TTestCollection* c = NewCollection("LOCAL");
  TRefServerTransactions* transactions = ServerTransactions();
  struct Free {
    ~Free() { FreeServerTransactions(); }
  } free;
  const int holder = NewTask(
      [transactions] {
        EnterTaskCriticalSection(transactions->Lock, -1, false, true);
        SendSignal(0, kHeld, 0, 0);
        TTaskSignal release;
        WaitSignal(kRelease, release, -1);
        LeaveTaskCriticalSection(transactions->Lock);
        SendSignal(0, kHeld, 1, 0);
      },
      0, nullptr, "committer");
  Expect(kHeld);
  NewTask([c] { SendSignal(0, kStarted, c->TryStartTransaction(100, false, false) ? 1 : 0, 0); }, 0, nullptr, "local");
  EXPECT_EQ(ExpectAdvancing(kStarted, 50).Param1, 0);
  SendSignal(holder, kRelease, 0, 0);
  Expect(kHeld);
  EXPECT_TRUE(c->TryStartTransaction(100, false, false));
}

// A collection binds to its server as one step: refused with items present,
// and then marked as nothing; the exchange set's collections only take the
// mode and the mark, with no server behind them.
TEST_F(RefCollectionTest, BindingToAServerIsOneStepOrNone) {
  TTestCollection* c = NewCollection("BOUND", false);
  c->SetSynchronizer(std::make_unique<TNamedSynchronizer>(c));
  c->BindToServer("refserver", TReferentCollection::smPolling);
  EXPECT_TRUE(c->IsServerSynchronised());
  EXPECT_TRUE(c->IsServerCollection());
  EXPECT_TRUE(c->IsReadOnly());
  EXPECT_EQ(c->GetSyncMode(), TReferentCollection::smPolling);
  EXPECT_EQ(c->GetRemoteServer(), "REFSERVER");

  TTestCollection* full = NewCollection("FULL");
  full->SetSynchronizer(std::make_unique<TNamedSynchronizer>(full));
  full->Add(1);
  EXPECT_EQ(CodeOf([&] { full->BindToServer("refserver", TReferentCollection::smEvents); }), 429);
  EXPECT_FALSE(full->IsServerCollection());
  EXPECT_FALSE(full->IsServerSynchronised());
  EXPECT_EQ(full->GetRemoteServer(), "");

  TTestCollection* exchanged = NewCollection("XMLTAXES", false);
  exchanged->MarkServerCollectionUnlinked();
  EXPECT_TRUE(exchanged->IsServerCollection());
  EXPECT_EQ(exchanged->GetSyncMode(), TReferentCollection::smEvents);
  EXPECT_FALSE(exchanged->IsReadOnly()) << "no remote source: nothing to read from";
  EXPECT_EQ(exchanged->GetRemoteServer(), "");
}

// An adopted provider goes with the collection's hold on it; a borrowed one
// survives and gets back the owner class and field names it came with.
TEST_F(RefCollectionTest, ProviderOwnershipDecidesWhoFreesIt) {
  using TOwnership = TProviderOwnership;
  for (TOwnership ownership : {TOwnership::Adopt, TOwnership::Borrow}) {
    const bool adopt = ownership == TOwnership::Adopt;
    SCOPED_TRACE(adopt ? "adopt" : "borrow");
    bool freed = false;
    auto* provider = new TNotedProvider("ZONES", freed);
    provider->OwnerClass = TTestItem::StaticClass();
    provider->FieldNameFunc = [](std::string_view name) { return "F_" + std::string(name); };
    TTestCollection* c = NewCollection(adopt ? "ADOPTING" : "BORROWING");
    c->OpenDataProvider(provider, ownership);
    EXPECT_EQ(c->Storage().OwnsProvider(), adopt);
    EXPECT_EQ(provider->OwnerClass, c->ClassType());
    c->OpenDataProvider(nullptr);
    EXPECT_FALSE(c->HasDataProvider());
    EXPECT_FALSE(c->Storage().OwnsProvider());
    EXPECT_EQ(freed, adopt);
    if (adopt) continue;
    EXPECT_EQ(provider->OwnerClass, TTestItem::StaticClass());
    EXPECT_EQ(provider->FieldNameFunc("CODE"), "F_CODE");
    delete provider;
  }
}

// A collection its owner deletes outlives its interface references; given
// up, it frees itself on the last one, and while others still hold it, it
// keeps no items meanwhile.
TEST_F(RefCollectionTest, AGivenUpCollectionGoesWithItsLastReference) {
  std::vector<std::string> journal;
  struct Case {
    int others;         // references besides the owner's
    int32_t itemsKept;  // items left once given up
  };
  for (const Case& k : {Case{0, 2}, Case{1, 0}, Case{2, 0}}) {
    SCOPED_TRACE(k.others);
    journal.clear();
    auto* c = new TTestCollection();
    c->Journal = &journal;
    c->Tag = "gone";
    c->KeepUntilDeleted();
    c->Add(1);
    c->Add(2);
    { IPtr<IReferentCollection> passing(c); }
    EXPECT_TRUE(journal.empty()) << "its owner deletes it";
    IPtr<IReferentCollection> owner(c);
    std::vector<IPtr<IReferentCollection>> others(size_t(k.others), owner);
    c->LeaveToLastReference();
    EXPECT_TRUE(c->GetFreeOnRelease());
    EXPECT_EQ(c->GetCount(), k.itemsKept);
    c->LeaveToLastReference();  // given up already: nothing more
    owner.Reset();
    EXPECT_EQ(journal.empty(), k.others > 0);
    others.clear();
    EXPECT_EQ(journal, std::vector<std::string>{"gone"});
  }
}

// LastIdent only rises with the idents that come into use.
TEST_F(RefCollectionTest, AnIdentInUseOnlyRaisesTheLastIdent) {
  struct Case {
    int32_t last, noted, after;
  };
  int n = 0;
  for (const Case& k : {Case{0, 5, 5}, Case{7, 5, 7}, Case{7, 7, 7}, Case{7, 8, 8}, Case{0, -3, 0}}) {
    TTestCollection* c = NewCollection("IDENTS" + std::to_string(n++));
    c->NoteIdentInUse(k.last);
    c->NoteIdentInUse(k.noted);
    EXPECT_EQ(c->GetLastIdent(), k.after) << k.last << " " << k.noted;
  }
}

// A range must hold an ident: generation and the checks on creating and
// loading would refuse every one. Max 0 is no range at all.
TEST_F(RefCollectionTest, AnIdentRangeHoldsAnIdentOrThereIsNone) {
  struct Case {
    int32_t min, max;
    bool refused;
  } cases[] = {
      {1, 3, false}, {3, 3, false}, {10, 0, false}, {0, 0, false},
      {5, 3, true},  {1, -1, true}, {-5, -1, true}, {INT_MIN, INT_MAX, false},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.min) + ".." + std::to_string(k.max));
    TTestCollection* c = NewCollection("RANGE" + std::to_string(n++));
    c->SetIdentRange(5, 50);
    if (k.refused) {
      EXPECT_THROW(c->SetIdentRange(k.min, k.max), EBaseReferentException);
      EXPECT_EQ(c->GetMinIdent(), 5) << "a refused range leaves the one before";
      EXPECT_EQ(c->GetMaxIdent(), 50);
    } else {
      c->SetIdentRange(k.min, k.max);
      EXPECT_EQ(c->GetMinIdent(), k.min);
      EXPECT_EQ(c->GetMaxIdent(), k.max);
    }
  }
}

// Scopes nest: the inner one ending leaves the outer one's writes unchecked,
// and a scope left by an exception restores what it found.
TEST_F(RefCollectionTest, NoValidationLastsAsLongAsTheOutermostScope) {
  TTestCollection* c = NewCollection("QUIET");
  EXPECT_FALSE(c->GetNoValidation());
  {
    TNoValidationScope outer(*c);
    EXPECT_TRUE(c->GetNoValidation());
    { TNoValidationScope inner(*c); }
    EXPECT_TRUE(c->GetNoValidation()) << "the outer scope still holds";
  }
  EXPECT_FALSE(c->GetNoValidation());
  EXPECT_THROW(
      [c] {
        TNoValidationScope unchecked(*c);
        throw Exception("fill failed");
      }(),
      Exception);
  EXPECT_FALSE(c->GetNoValidation());
}

// A table list row's settings come and go as a whole, also those it clears,
// and its rights are taken without the privileged-operation notice a single
// right set during a bulk fill logs.
TEST_F(RefCollectionTest, TableSettingsApplyAsAWhole) {
  TTestCollection* c = NewCollection("TABLED");
  const TTableSettings row{.DeletionForbidden = true,
                           .ViewRight = 1,
                           .UpdateRight = 2,
                           .ChildRight = 3,
                           .DeleteRight = 4,
                           .XMLExport = true,
                           .XMLMask = "A*"};
  c->SetUpdating(true);
  c->ApplyTableSettings(row);
  c->SetUpdating(false);
  EXPECT_EQ(log_->Count("Privileged operation."), 0);
  auto expectHeld = [c](const TTableSettings& want) {
    EXPECT_EQ(c->IsDeletionForbidden(), want.DeletionForbidden);
    EXPECT_EQ(c->GetViewRight(), want.ViewRight);
    EXPECT_EQ(c->GetUpdateRight(), want.UpdateRight);
    EXPECT_EQ(c->GetChildRight(), want.ChildRight);
    EXPECT_EQ(c->GetDeleteRight(), want.DeleteRight);
    EXPECT_EQ(c->GetXMLExport(), want.XMLExport);
    EXPECT_EQ(c->GetXMLMask(), want.XMLMask);
    const TTableSettings got = c->GetTableSettings();
    EXPECT_EQ(got.DeletionForbidden, want.DeletionForbidden);
    EXPECT_EQ(std::make_tuple(got.ViewRight, got.UpdateRight, got.ChildRight, got.DeleteRight),
              std::make_tuple(want.ViewRight, want.UpdateRight, want.ChildRight, want.DeleteRight));
    EXPECT_EQ(got.XMLExport, want.XMLExport);
    EXPECT_EQ(got.XMLMask, want.XMLMask);
  };
  {
    SCOPED_TRACE("the row");
    expectHeld(row);
  }
  c->ApplyTableSettings({});
  {
    SCOPED_TRACE("an empty row");
    expectHeld({});
  }
}

// Filled by hand as a server load leaves it: loaded, from the server, with no
// loading task; switching synchronisation on then asks the server nothing.
TEST_F(RefCollectionTest, MarkedLoadedFromTheServerLooksLikeAServerLoad) {
  TTestCollection* c = NewCollection("SERVED", false);
  c->SetSynchronizer(std::make_unique<TNamedSynchronizer>(c));
  c->SetSyncModeValue(TReferentCollection::smEvents);
  c->Add(4);
  c->MarkUnloaded();
  ASSERT_NE(c->GetLoadingTask(), -1);
  c->MarkLoadedFromServer();
  EXPECT_TRUE(c->IsLoaded());
  EXPECT_TRUE(c->IsLoadedFromServer());
  EXPECT_EQ(c->GetLoadingTask(), -1);
  EXPECT_TRUE(c->SwitchSync(true));
  EXPECT_EQ(c->GetCount(), 1);
}

}  // namespace
}  // namespace vq::test
