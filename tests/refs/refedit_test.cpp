#include <string>

#include "edit_fixture.h"
#include "refs/items/domainhooks.h"
#include "refs/server/locklist.h"
#include "refs/storage/memprovider.h"
#include "refs/sync/eventrecord.h"
#include "refs/sync/synchronizer.h"
#include "refs/sync/transactions.h"
#include "rtl/scopeguard.h"

namespace vq::test {
namespace {

class RefEditTest : public EditFixture {
 protected:
  // The message of the ProcessErrorException f raises; empty when none.
  static std::string MessageOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const ProcessErrorException& e) {
      return e.what();
    }
    return {};
  }
};

TEST_F(RefEditTest, BeginEditTwiceFailsAndPostAnnouncesTheChange) {
  TTestCollection* c = NewCollection("ZONES");
  TTestItem* item = c->Add(1, "Hall");
  TNotifyJournal journal;
  journal.Attach(c);
  item->BeginEdit();
  EXPECT_TRUE(item->IsEditing());
  EXPECT_EQ(c->EditingItemCount(), 1);
  EXPECT_EQ(MessageOf([item] { item->BeginEdit(); }), "TTestItem Hall (ID = 1) is already editing now");
  item->Title = "Terrace";
  item->Post();
  EXPECT_FALSE(item->IsEditing());
  EXPECT_EQ(c->EditingItemCount(), 0);
  EXPECT_EQ(journal.Entries, (std::vector<std::string>{"b1:1", "a1:1"}));
}

// Keeps "<type>:<ident> from <source> at <version>" of each event it is asked to send.
class TEventsSent : public TRefSynchronizer {
 public:
  using TRefSynchronizer::TRefSynchronizer;
  void SendEvent(TRefEventUserInfo* event, const std::string&, bool) override {
    Sent.push_back(std::to_string(event->EventType) + ":" + std::to_string(event->Ident) + " from " + event->Source +
                   " at " + std::to_string(event->DataVersion) + (event->DataSize > 0 ? " with data" : ""));
  }
  std::vector<std::string> Sent;
};

// The reference server's own post of an item of a collection it serves
// tells the stations with the item's values, at a new version; a station's
// post (a server-synchronised collection) and a batch without an event
// cache tell nobody from here.
TEST_F(RefEditTest, TheServersOwnPostTellsTheStations) {
  TTestCollection* c = NewCollection("ZONES");
  c->SetVersion(4);
  auto owned = std::make_unique<TEventsSent>(c);
  TEventsSent* sync = owned.get();
  c->SetSynchronizer(std::move(owned));
  TTestItem* item = c->Add(1, "Hall");
  item->BeginEdit();
  item->Title = "Terrace";
  item->Post();
  EXPECT_EQ(sync->Sent, std::vector<std::string>{"7:1 from Station1 at 5 with data"});
  EXPECT_EQ(c->GetVersionValue(), 5u);

  sync->Sent.clear();
  ASSERT_TRUE(c->BeginUpdate(-2));
  item->BeginEdit();
  item->Post();
  EXPECT_TRUE(sync->Sent.empty()) << "the batch tells the stations at its end";
  c->FinishUpdate();

  sync->Sent.clear();
  IsRefServer = false;
  item->BeginEdit();
  item->Post();
  EXPECT_TRUE(sync->Sent.empty()) << "only the reference server tells";
  IsRefServer = true;
}

TEST_F(RefEditTest, AStaleItemIsReadAgainBeforeItsEdit) {
  TTestCollection* c = NewCollection("ZONES");
  c->OpenDataProvider(new TMemoryDataProvider("ZONES"));
  TTestItem* item = c->Add(4, "Stored");
  item->BeginEdit();
  item->Post();
  item->Title = "Not stored";
  item->SetFlag(TReferentItem::rfStale, true);
  item->BeginEdit();
  EXPECT_EQ(item->Title, "Stored");
  EXPECT_FALSE(item->HasFlag(TReferentItem::rfStale));
  EXPECT_TRUE(item->IsEditing());
  // Cancel brings the stored values back too.
  item->Title = "Changed";
  item->Cancel();
  EXPECT_EQ(item->Title, "Stored");
  EXPECT_FALSE(item->IsEditing());
}

TEST_F(RefEditTest, LockOnEditRefusedNamesTheHolderAndLeavesTheItemIdle) {
  TTestCollection* c = NewCollection("ZONES");
  c->SetLockOnEdit(true);
  TTestItem* item = c->Add(2, "Bar");
  bool wasFree = false;
  ASSERT_TRUE(c->GetLockList("station2")->AddRecordLock(2, wasFree));
  StationDisplayNameHook.Set([](const std::string& s) { return s == "STATION2" ? std::string("Bar till") : ""; });
  // The refusal names the collection by its caption, never by its table.
  ClassCaptionPluralHook.Set([](TClass, std::string& text) { text = "Zones"; });
  ScopeExit resetCaption([] { ClassCaptionPluralHook.Reset(); });
  TNotifyJournal journal;
  journal.Attach(c);
  EXPECT_EQ(MessageOf([item] { item->BeginEdit(); }),
            "Can not lock item Bar(2) in collection Zones for editing: item locked by STATION2 (Bar till)");
  EXPECT_FALSE(item->IsEditing());
  EXPECT_EQ(c->GetLockedCount(), 0);
  EXPECT_TRUE(journal.Entries.empty());

  c->FreeOwnerLocks("STATION2");
  item->BeginEdit();
  EXPECT_TRUE(item->HasFlag(TReferentItem::rfLocked));
  EXPECT_EQ(item->GetLockOwner(false), "STATION1");
  item->Post();
  EXPECT_FALSE(item->HasFlag(TReferentItem::rfLocked)) << "the post unlocks";
  EXPECT_EQ(c->GetLockedCount(), 0);
  EXPECT_EQ(item->GetLockOwner(false), "");
}

TEST_F(RefEditTest, IdentRangesOnCreation) {
  TTestCollection* c = NewCollection("ZONES");
  c->SetIdentRange(1, 3);
  c->Add(1);
  c->Add(3);
  c->NoteIdentInUse(1);
  TReferentItem* item = c->CreateNewItem(0);
  EXPECT_EQ(item->GetIdent(), 2);
  EXPECT_TRUE(item->HasFlag(TReferentItem::rfNew));
  EXPECT_TRUE(item->IsEditing());
  EXPECT_EQ(c->GetLastIdent(), 2);
  item->Post();
  EXPECT_FALSE(item->HasFlag(TReferentItem::rfNew));
  EXPECT_EQ(CodeOf([c] { c->CreateNewItem(0); }), 453);
  // Nothing generated yet, LastIdent 0 lies outside the range: a full range still ends.
  TTestCollection* full = NewCollection("FULLZONES");
  full->SetIdentRange(1, 3);
  for (int32_t ident : {1, 2, 3}) full->Add(ident);
  ASSERT_EQ(full->GetLastIdent(), 0);
  EXPECT_EQ(CodeOf([full] { full->CreateNewItem(0); }), 453);

  // After MaxIdent the search wraps to MinIdent.
  c->DeleteItem(c->Find(1), 0, false, 0, false, StationName);
  c->NoteIdentInUse(3);
  EXPECT_EQ(c->CreateNewItem(0)->GetIdent(), 1);

  EXPECT_THROW(c->CreateNewItem(7), EBaseReferentException);
  EXPECT_EQ(log_->Count("Generated ident 7 is not valid in collection ZONES, because it is not in range [1..3]"), 1);
  c->SetIdentRange(1, 0);
  EXPECT_EQ(c->CreateNewItem(1000)->GetIdent(), 1000) << "without a range any ident goes";
  EXPECT_EQ(CodeOf([c] { c->CreateNewItem(0); }), 415) << "no generator without a store";
}

TEST_F(RefEditTest, CancellingANewItemRemovesIt) {
  TTestCollection* c = NewCollection("ZONES");
  TNotifyJournal journal;
  journal.Attach(c);
  TReferentItem* item = c->CreateNewItem(9);
  EXPECT_EQ(c->FindItem(9), item);
  item->Cancel();
  EXPECT_EQ(c->FindItem(9), nullptr);
  EXPECT_EQ(c->EditingItemCount(), 0);
  EXPECT_EQ(journal.Count("b0:9"), 1);
  EXPECT_EQ(journal.Count("a2:9"), 1);
}

TEST_F(RefEditTest, OneItemMode) {
  TTestCollection* c = NewCollection("ZONES");
  c->SetOneItemIdent(5);
  TTestItem* kept = c->Add(5);
  c->Add(6);
  EXPECT_EQ(CodeOf([c] { c->CreateNewItem(5); }), 380);
  EXPECT_EQ(CodeOf([kept] { kept->Delete(0, false); }), 379);
  c->Find(6)->Delete(0, false);
  EXPECT_EQ(c->FindItem(6), nullptr);
  EXPECT_EQ(c->FindItem(5), kept);
}

TEST_F(RefEditTest, RightsOfTheEditOperationsAndReadOnlyCollections) {
  TTestCollection* c = NewCollection("ZONES");
  c->SetUpdateRight(10);
  c->SetDeleteRight(20);
  c->SetChildRight(30);
  c->SetViewRight(40);
  const int32_t expected[] = {10, 10, 20, 30, 30, 30, 10, 10, 40, 10};
  std::vector<int32_t> asked;
  RightsCheckHook.Set([&](TReferentCollection*, int32_t right) { asked.push_back(right); });
  for (int32_t op = 0; op < 10; ++op) c->CheckCanEdit(op, nullptr);
  EXPECT_EQ(asked, std::vector<int32_t>(std::begin(expected), std::end(expected)));

  c->SetExternalSource(true);
  for (int32_t op : {0, 2, 4, 6, 7}) EXPECT_EQ(CodeOf([c, op] { c->CheckCanEdit(op, nullptr); }), 430) << op;
  for (int32_t op : {1, 3, 5, 8, 9}) EXPECT_EQ(CodeOf([c, op] { c->CheckCanEdit(op, nullptr); }), 0) << op;
  TTestItem* item = c->Add(1);
  EXPECT_EQ(CodeOf([item] { item->BeginEdit(); }), 430);
  EXPECT_EQ(CodeOf([c] { c->CreateNewItem(2); }), 430);
  // The refusal names the collection by its caption: the item class's
  // plural, its words without one.
  EXPECT_EQ(MessageOf([item] { item->BeginEdit(); }), "Can not edit, collection Test item is read only.");
  ClassCaptionPluralHook.Set([](TClass, std::string& text) { text = "Zones"; });
  ScopeExit resetCaption([] { ClassCaptionPluralHook.Reset(); });
  EXPECT_EQ(MessageOf([item] { item->BeginEdit(); }), "Can not edit, collection Zones is read only.");

  // A right read from a stream of a local collection is logged, and kept.
  c->SetUpdating(true);
  c->SetUpdateRight(11);
  c->SetUpdating(false);
  EXPECT_EQ(log_->Count("Privileged operation."), 1);
  EXPECT_EQ(c->GetUpdateRight(), 11);
}

TEST_F(RefEditTest, DeletionChecksReferencesChildrenAndStorage) {
  TTestCollection* taxes = NewCollection("TAXES");
  TTestCollection* employees = NewCollection("EMPLOYEES");
  auto* provider = new TMemoryDataProvider("TAXES");
  taxes->OpenDataProvider(provider);
  ReferringPropsHook.Set([](int32_t refNo, TRefLinkInfos& infos, bool) {
    if (refNo != 12) return 0;
    infos.push_back({63, "Code"});
    return 1;
  });
  TTestItem* vat = taxes->Add(12, "VAT");
  vat->BeginEdit();
  vat->Post();
  ASSERT_EQ(provider->Records().count(12), 1u);
  employees->Add(1, "Ann")->Code = 12;

  const std::string refused = MessageOf([vat] { vat->Delete(0, false); });
  EXPECT_NE(refused.find("while following item(s) reference it: "), std::string::npos) << refused;
  EXPECT_NE(refused.find("Ann(ID: 1)"), std::string::npos) << refused;
  EXPECT_EQ(taxes->FindItem(12), vat);

  vat->Children = "RATES";
  EXPECT_EQ(CodeOf([vat] { vat->Delete(0, true); }), 414);
  vat->Children.clear();

  employees->Find<TTestItem>(1)->Code = 0;
  TNotifyJournal journal;
  journal.Attach(taxes);
  vat->Delete(0, false);
  EXPECT_EQ(taxes->FindItem(12), nullptr);
  EXPECT_EQ(provider->Records().count(12), 0u);
  EXPECT_EQ(journal.Count("b2:12"), 1);
  EXPECT_EQ(journal.Count("a2:12"), 1);
  EXPECT_EQ(journal.Count("a3:12"), 1) << "the item is destroyed last";

  TTableSettings settings = taxes->GetTableSettings();
  settings.DeletionForbidden = true;
  taxes->ApplyTableSettings(settings);
  EXPECT_EQ(CodeOf([taxes] { taxes->Add(13)->Delete(0, false); }), 460);
}

TEST_F(RefEditTest, EditsInsideATransactionBecomeItsActions) {
  TTestCollection* c = NewCollection("CLIENT");
  c->SetSynchronizer(std::make_unique<TRefSynchronizer>(c));
  c->SetSyncModeValue(TReferentCollection::smEvents);
  c->SetLockOnEdit(true);
  TTestItem* item = c->Add(1, "One");
  SetRefTransactionActive(true);
  TRefTransactionManager* m = GetRefTransactionManagerObject();
  item->BeginEdit();
  item->BeginEdit();  // allowed inside a transaction
  EXPECT_TRUE(item->HasFlag(TReferentItem::rfLocked)) << "counted; the commit locks on the server";
  EXPECT_EQ(CodeOf([item] { item->ServerLockRecord(false, 0, false); }), 366);
  item->Post();
  EXPECT_FALSE(item->IsEditing());
  EXPECT_EQ(m->Actions->GetCount(), 1);
  EXPECT_NE(c->ExclusiveBusyText(true).find("has records in RefTransactionManager"), std::string::npos);
  EXPECT_EQ(CodeOf([c] { c->ZapAll(0, "STATION1"); }), 392);

  // Created and deleted within the transaction: no action is left.
  TReferentItem* fresh = c->CreateNewItem(5);
  EXPECT_EQ(m->Actions->GetCount(), 2);
  fresh->Delete(0, false);
  EXPECT_EQ(c->FindItem(5), nullptr);
  EXPECT_EQ(m->Actions->GetCount(), 1);
  SetRefTransactionActive(false);
  EXPECT_EQ(c->ExclusiveBusyText(true), "");
}

}  // namespace
}  // namespace vq::test
