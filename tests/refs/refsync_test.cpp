// Synchronisation passes over the server collections, refreshing a
// collection from the collection-data cache, lookups that must find an item,
// reference-property links and the early clean-up of a collection still
// referenced when the registry frees it.
#include <string>
#include <vector>

#include "core/text/datalangs.h"
#include "refs/items/refregistry.h"
#include "refs/streams/netwriter.h"
#include "refs_fixture.h"

namespace vq::test {
namespace {

// A synchroniser whose connection the test sets.
class TFakeSync : public TRefSynchronizer {
 public:
  using TRefSynchronizer::TRefSynchronizer;
  bool IsConnected() override { return connected; }
  std::string GetServerName() const override { return server; }
  void SetServerName(const std::string& name) override { server = UpperCase(name); }
  std::string server;
  void SynchronizationStarted() override { ++started; }
  bool connected = true;
  int started = 0;
};

// A server collection that records its reloads instead of calling a server.
class TServerCollection : public TTestCollection {
 public:
  void LoadFromServer(bool reloadAll, const std::string& reason) override {
    if (fail) throw EBaseReferentException("server gone");
    loads.push_back(std::string(reloadAll ? "all " : "") + reason);
  }
  void AfterLoaded() override { ++afterLoaded; }
  TFakeSync* Sync() { return static_cast<TFakeSync*>(GetSynchronizerObject()); }
  std::vector<std::string> loads;
  int afterLoaded = 0;
  bool fail = false;
};

class RefSyncTest : public RefsFixture {
 protected:
  // A loaded collection of server "SRV" in mode, listed for synchronisation.
  TServerCollection* ServerCollection(const std::string& name, uint8_t mode = TReferentCollection::smEvents,
                                      const std::string& server = "srv") {
    auto* c = new TServerCollection();
    c->SetName(name);
    c->SetSynchronizer(std::make_unique<TFakeSync>(c));
    c->SetRemoteServer(server);
    c->SetSyncModeValue(mode);
    c->MarkLoaded();
    SyncCollections().push_back(c);
    return c;
  }
};

TEST_F(RefSyncTest, PassReloadsNewlyLoadedEventCollectionsOrAllOfThem) {
  TServerCollection* events = ServerCollection("EVENTS");
  TServerCollection* polling = ServerCollection("POLLING", TReferentCollection::smPolling);
  TServerCollection* otherServer = ServerCollection("ELSEWHERE", TReferentCollection::smEvents, "OTHER");
  TServerCollection* seen = ServerCollection("SEEN");
  seen->NoteLoadedInPass();

  std::vector<int> progress;
  auto record = [&](void*, int position, int total, bool&) { progress.push_back(position * 10 + total); };
  EXPECT_TRUE(SynchronizeWith("srv", false, false, record, nullptr));
  EXPECT_EQ(events->loads, (std::vector<std::string>{"SynchronizeWith, NeedSync=0"}));
  EXPECT_TRUE(polling->loads.empty()) << "polling collections reload only with reload-all";
  EXPECT_TRUE(otherServer->loads.empty());
  EXPECT_TRUE(seen->loads.empty());
  EXPECT_EQ(progress, (std::vector<int>{14, 24, 34, 44}));
  EXPECT_EQ(events->Sync()->started + polling->Sync()->started, 1) << "announced once, before the first";
  EXPECT_EQ(otherServer->afterLoaded, 1) << "after-load goes to every collection after a reload";
  EXPECT_TRUE(polling->WasLoadedBefore());
  EXPECT_FALSE(events->WasLoadedBefore());
  EXPECT_TRUE(AllReferencesLoaded);
  EXPECT_EQ(InSynchronize, 0);

  EXPECT_TRUE(SynchronizeWith("SRV", false, true, nullptr, nullptr));
  EXPECT_EQ(polling->loads, (std::vector<std::string>{"all SynchronizeWith, NeedSync=1"}));
  EXPECT_EQ(seen->loads.size(), 1u);
}

TEST_F(RefSyncTest, DisconnectedFailedOrCancelledPassesFail) {
  TServerCollection* first = ServerCollection("FIRST");
  TServerCollection* second = ServerCollection("SECOND");

  second->Sync()->connected = false;
  EXPECT_FALSE(SynchronizeWith("SRV", false, false, nullptr, nullptr));
  EXPECT_EQ(log_->Count("Not connected yet to SRV"), 1);
  EXPECT_EQ(first->afterLoaded, 0) << "a failed pass calls no after-load";

  second->Sync()->connected = true;
  first->fail = true;
  EXPECT_FALSE(SynchronizeWith("SRV", false, false, nullptr, nullptr));
  EXPECT_EQ(log_->Count("Col.LoadFromServer for FIRST failed with EBaseReferentException(server gone)"), 1);
  EXPECT_TRUE(second->loads.empty()) << "the walk stops at the failure";

  first->fail = false;
  const std::size_t loadsBefore = first->loads.size();
  auto cancel = [](void*, int, int, bool& go) { go = false; };
  EXPECT_FALSE(SynchronizeWith("SRV", false, false, cancel, nullptr));
  EXPECT_EQ(first->loads.size(), loadsBefore + 1);
  EXPECT_TRUE(second->loads.empty());
  EXPECT_FALSE(LastSyncResult);
}

TEST_F(RefSyncTest, NestedCallRunsNoPassAndAnswersTheLastResult) {
  TServerCollection* c = ServerCollection("NESTED");
  bool nestedResult = true;
  auto nested = [&](void*, int, int, bool&) {
    LastSyncResult = false;
    nestedResult = SynchronizeWith("SRV", false, true, nullptr, nullptr);
  };
  EXPECT_TRUE(SynchronizeWith("SRV", false, false, nested, nullptr));
  EXPECT_FALSE(nestedResult);
  EXPECT_EQ(c->loads.size(), 1u) << "the nested call reloaded nothing";
}

TEST_F(RefSyncTest, PollingHookSwitchesToEventsAndThePassRunsAgain) {
  TServerCollection* polled = ServerCollection("POLLED", TReferentCollection::smPolling);
  std::vector<TReferentCollection*> offered;
  SyncPollingHook.Set([&](const std::string& server, const std::vector<TReferentCollection*>& list, bool& toEvents) {
    EXPECT_EQ(server, "SRV");
    offered = list;
    toEvents = true;
  });
  EXPECT_TRUE(SynchronizeWith("SRV", false, false, nullptr, nullptr));
  EXPECT_EQ(offered, (std::vector<TReferentCollection*>{polled}));
  EXPECT_EQ(polled->GetSyncMode(), TReferentCollection::smEvents);
  EXPECT_EQ(polled->loads.size(), 1u) << "the second run reloads it as an event collection";
  EXPECT_EQ(log_->Count(" * switch to event synchronization * "), 1);
}

// A cache item holding a collection's data in memory.
class THolder : public TDeferredHolderItem {
 public:
  std::string GetHeldCollectionName() override { return held; }
  uint32_t GetDataVersion() override { return version; }
  void SetDataVersion(uint32_t v) override { version = v; }
  bool GetChanged() override { return changed; }
  void SetChanged(bool on) override { changed = on; }
  void SetTimeStamp(TDateTime dateTime) override { stamp = dateTime; }
  std::string GetData() override { return data; }
  void SetData(const std::string& bytes) override { data = bytes; }
  void SaveHolder() override { ++saves; }
  std::string held, data;
  uint32_t version = 0;
  bool changed = false;
  TDateTime stamp;
  int saves = 0;
};

TEST_F(RefSyncTest, CacheItemRefreshesAStaleCollectionAndClearing) {
  TTestCollection* target = NewCollection("TARGET");
  target->Add(4, "four");
  target->Add(9, "nine");
  THolder holder;
  holder.held = "TARGET";
  holder.data = ObjectToNetString(target);
  holder.version = 7;

  target->FreeAll();
  target->Add(1, "stale");
  target->SetVersion(7);
  ActualizeFromCacheItem(&holder, false);
  EXPECT_EQ(target->GetCount(), 1) << "same version, not changed: nothing to do";
  EXPECT_EQ(holder.saves, 0);

  holder.changed = true;
  ActualizeFromCacheItem(&holder, false);
  ASSERT_EQ(target->GetCount(), 2);
  EXPECT_EQ(target->Find<TTestItem>(9)->Title, "nine");
  EXPECT_EQ(target->GetDataVersion(), 7u);
  EXPECT_TRUE(target->IsLoaded());
  EXPECT_FALSE(holder.changed);
  EXPECT_NE(holder.stamp, TDateTime());
  EXPECT_EQ(holder.saves, 1);

  ActualizeFromCacheItem(&holder, true);
  EXPECT_EQ(holder.version, 0u);
  EXPECT_TRUE(holder.data.empty());
  EXPECT_EQ(target->GetCount(), 2) << "clearing drops the cached data, not the items";
  EXPECT_EQ(holder.saves, 2);
}

TEST_F(RefSyncTest, CacheItemWithBadDataRestoresTheVersionAndRaises) {
  TTestCollection* target = NewCollection("TARGET");
  target->SetVersion(3);
  THolder holder;
  holder.held = "TARGET";
  holder.data = "\x01\x02not a stream";
  holder.version = 5;
  EXPECT_ANY_THROW(ActualizeFromCacheItem(&holder, false));
  EXPECT_EQ(target->GetDataVersion(), 3u);
  EXPECT_FALSE(target->IsLoaded()) << "its data are no longer current";
  EXPECT_EQ(log_->Count("BlobToStream/LoadFromStream"), 1);
  EXPECT_EQ(holder.saves, 0);

  target->MarkLoaded();
  holder.data.clear();  // no data: not refreshed even though newer
  ActualizeFromCacheItem(&holder, false);
  EXPECT_EQ(target->GetDataVersion(), 3u);
}

// A collection that records its before-notifications.
class TAnnouncingCollection : public TTestCollection {
 public:
  void NotifyBefore(int32_t ident, TReferentItem* item, int32_t, TReferentItem*, uint8_t origin,
                    TNotifyChangeType changeType) override {
    notes.push_back({ident, origin, changeType});
    EXPECT_EQ(item, nullptr);
  }
  std::vector<std::vector<int32_t>> notes;
};

TEST_F(RefSyncTest, FindItemOrFailByModeAndAnnouncement) {
  auto* c = new TAnnouncingCollection();
  c->SetName("ANNOUNCING");
  c->MarkLoaded();
  TTestItem* five = c->Add(5);
  EXPECT_EQ(FindItemOrFail(c, 5, true, 0), five);
  EXPECT_EQ(FindItemOrFailByName("announcing", 5, false, 0), five);
  EXPECT_EQ(FindItemOrFail(c, 6, true, 2), nullptr);
  EXPECT_EQ(CodeOf([&] { FindItemOrFail(c, IllegalIdent, true, 2); }), 406);
  EXPECT_EQ(CodeOf([&] { FindItemOrFail(c, 6, false, 1); }), 406);
  EXPECT_TRUE(c->notes.empty());
  EXPECT_EQ(CodeOf([&] { FindItemOrFail(c, 7, true, 4); }), 406);
  EXPECT_EQ(c->notes, (std::vector<std::vector<int32_t>>{{7, 3, 4}}));
  EXPECT_EQ(log_->Count("Item 7 in collection ANNOUNCING is not found."), 1);
}

// An item whose link property points to the taxes collection (number 12).
class TLinkingItem : public TTestItem {
  VQ_OBJECT(TLinkingItem, TTestItem)

 public:
  int GetRefPropTypes(TRefPropTypes& types) const override {
    TRefPropType tax;
    tax.RefNo = 12;
    tax.ValuesRefNo = 63;
    types.push_back(tax);
    return static_cast<int>(types.size());
  }
};

VQ_BEGIN_CLASS(TLinkingItem)
VQ_END_CLASS

TEST_F(RefSyncTest, RefPropLinksNameTheTargetCollections) {
  NewCollection("TAXES");
  EXPECT_TRUE(IsRefPropLink(TLinkingItem::StaticClass(), "taxes^12"));
  EXPECT_TRUE(IsRefPropLink(TLinkingItem::StaticClass(), "TAXES"));
  EXPECT_FALSE(IsRefPropLink(TLinkingItem::StaticClass(), "EMPLOYEES^3"));
  EXPECT_FALSE(IsRefPropLink(TTestItem::StaticClass(), "TAXES^12")) << "no reference properties";
  EXPECT_FALSE(IsRefPropLink(TTestCollection::StaticClass(), "TAXES^12")) << "not an item class";
  EXPECT_FALSE(IsRefPropLink(nullptr, "TAXES^12"));
}

TEST_F(RefSyncTest, CollectionStillReferencedIsCleanedUpEarlyAndFreedOnLastRelease) {
  std::vector<std::string> journal;
  TTestCollection* c = NewCollection("TAXES");
  c->Journal = &journal;
  c->Tag = "taxes";
  c->Add(1);
  c->KeepUntilDeleted();
  ASSERT_EQ(GetCollectionByRefNo(12, false, true), c);
  IPtr<IReferentCollection> held(c);

  AllReferences()->FreeCollectionAt(AllReferences()->IndexOf("TAXES"));
  EXPECT_EQ(AllReferences()->IndexOf("TAXES"), -1);
  EXPECT_TRUE(journal.empty()) << "still referenced";
  EXPECT_EQ(c->GetCount(), 0) << "its items went at once";
  EXPECT_EQ(c->GetSynchronizerObject(), nullptr);
  EXPECT_EQ(RefCollectionTable()[12], nullptr);
  held.Reset();
  EXPECT_EQ(journal, (std::vector<std::string>{"taxes"}));
}

TEST_F(RefSyncTest, DisplayNamesFollowTheAlternativeDataLanguage) {
  struct TBilingual : TTestItem {
    std::string GetCaption(bool alternative) override { return alternative ? "Steuer" : "Tax"; }
  } item;
  EXPECT_EQ(item.GetItemName(), "Tax");
  SetAltLanguageActive(true, 0);
  EXPECT_EQ(item.GetItemName(), "Steuer");
  SetAltLanguageActive(false, 0);
  EXPECT_EQ(GetStationDisplayName("ST1"), "unknown");
}

}  // namespace

}  // namespace vq::test
