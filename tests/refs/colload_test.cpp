#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kernel/taskkernel.h"
#include "refs/items/refcollection.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/eventrecord.h"
#include "refs_fixture.h"
#include "rtl/streams.h"

namespace vq::test {
namespace {

// A record provider that serves a scripted list of (ident, title) rows in
// the given order, repeated idents included.
class TScriptedProvider : public TDataProvider {
 public:
  std::vector<std::pair<int32_t, std::string>> Rows;
  size_t Pos = 0;
  int Deletes = 0;
  uint32_t Version = 9;

  bool GetActive() override { return active_; }
  void SetActive(bool active) override { active_ = active; }
  uint32_t GetVersion() override { return Version; }
  void SetVersion(uint32_t version) override { Version = version; }
  void ReadBlobPart(TProviderKeys, std::string& data, bool& found, int64_t, int64_t, bool& more,
                    std::string_view) override {
    data.clear();
    found = false;
    more = false;
  }
  int64_t GetBlobSize(TProviderKeys, bool& found, std::string_view) override {
    found = false;
    return 0;
  }
  bool WriteBlobPart(TProviderKeys, int32_t, int64_t, std::string_view, std::string_view) override { return false; }
  bool First() override {
    Pos = 0;
    return Pos < Rows.size();
  }
  bool Next() override { return ++Pos < Rows.size(); }
  bool DeleteRecord() override {
    ++Deletes;
    Rows.erase(Rows.begin() + std::ptrdiff_t(Pos));
    return Pos >= Rows.size();
  }
  void GetRecordKeys(std::vector<int32_t>& keys) override { keys.assign(1, Rows[Pos].first); }
  TRecordHandlerClass GetHandlerClass(TClass) override {
    return [](TDataProvider* p) { return std::make_unique<THandler>(p); };
  }

 private:
  class THandler : public TRecordHandler {
   public:
    using TRecordHandler::TRecordHandler;
    void StoreItem(TObject*, TDataProvider*) override {}
    void LoadItem(TObject* item, TDataProvider* provider) override {
      auto* p = static_cast<TScriptedProvider*>(provider);
      const std::string& title = p->Rows[p->Pos].second;
      if (title == "boom") throw Exception("bad record");
      static_cast<TTestItem*>(item)->Title = title;
    }
    void Initialize(TClass, TDataProvider*, int32_t, const TFieldNameFunc&) override { KeyFields = {"Ident"}; }
  };
  bool active_ = false;
};

struct TChanges {
  std::vector<TNotifyArgs> Seen;
  void OnChange(const TNotifyArgs& args) { Seen.push_back(args); }
  int Count(TNotifyChangeType type) const {
    int n = 0;
    for (const TNotifyArgs& a : Seen) n += a.ChangeType == type;
    return n;
  }
};

class ColLoadTest : public RefsFixture {
 protected:
  TTestCollection* NewProviderCollection(TScriptedProvider*& provider) {
    TTestCollection* c = NewCollection("LOADED", false);
    provider = new TScriptedProvider();
    c->OpenDataProvider(provider);
    return c;
  }
  static std::vector<std::pair<int32_t, std::string>> Items(TTestCollection* c) {
    std::vector<std::pair<int32_t, std::string>> items;
    for (int32_t i = 0; i < c->GetCount(); ++i) {
      auto* item = static_cast<TTestItem*>(c->GetItem(i));
      items.emplace_back(item->GetIdent(), item->Title);
    }
    return items;
  }
};

TEST_F(ColLoadTest, ProviderLoadSkipsLogsAndDropsByTheRules) {
  TScriptedProvider* p = nullptr;
  TTestCollection* c = NewProviderCollection(p);
  c->SetIdentRange(1, 100);
  c->Add(3, "old three");
  c->Add(50, "vanished");
  p->Rows = {{0, "zero"}, {3, "three"}, {3, "three again"}, {101, "out of range"}, {7, "seven"}, {7, "dup"}};
  c->LoadFromProvider(true);
  EXPECT_EQ(Items(c), (std::vector<std::pair<int32_t, std::string>>{{3, "three"}, {7, "seven"}}));
  EXPECT_EQ(log_->Count("Item ident 101 is not valid for collection LOADED, because it is not in range [1..100]"), 1);
  EXPECT_EQ(log_->Count("Item with id 3 already exists"), 1);
  EXPECT_EQ(log_->Count("Item with id 7 already exists"), 1);
  EXPECT_EQ(p->Deletes, 2) << "repeated records are deleted from the provider";
  EXPECT_EQ(p->Rows.size(), 4u);
  EXPECT_TRUE(c->IsLoaded());
  EXPECT_EQ(c->GetLastIdent(), 7);
  EXPECT_EQ(c->GetDataVersion(), 9u);

  c->SetIdentRange(1, 0);
  p->Rows = {{101, "any ident"}};
  c->LoadFromProvider(true);
  EXPECT_EQ(Items(c), (std::vector<std::pair<int32_t, std::string>>{{101, "any ident"}}));
}

TEST_F(ColLoadTest, AFailedProviderLoadWithoutRaiseKeepsWhatWasRead) {
  TScriptedProvider* p = nullptr;
  TTestCollection* c = NewProviderCollection(p);
  ProviderLoadFailed = false;
  p->Version = 0;
  p->Rows = {{1, "one"}, {2, "boom"}, {3, "three"}};
  c->LoadFromProvider(false);
  EXPECT_TRUE(ProviderLoadFailed);
  EXPECT_TRUE(c->IsLoaded());
  EXPECT_EQ(c->GetDataVersion(), 0u);
  EXPECT_EQ(c->GetCount(), 2) << "the item being read stays, as read so far";
  EXPECT_EQ(log_->Count("LoadFromProvider LOADED(#0) Exception(bad record)"), 1);
  ProviderLoadFailed = false;

  EXPECT_THROW(c->LoadFromProvider(true), Exception);
  EXPECT_TRUE(ProviderLoadFailed);
}

TEST_F(ColLoadTest, AProviderLoadInsideAnotherReadLeavesThatReadGoingOn) {
  TScriptedProvider* p = nullptr;
  TTestCollection* c = NewProviderCollection(p);
  p->Rows = {{1, "one"}};
  EXPECT_FALSE(c->IsLoadingFromProvider());
  {
    // A local database reading rows while the collection loads again from its provider.
    TProviderReadScope reading(*c);
    c->LoadFromProvider(true);
    EXPECT_TRUE(c->IsLoadingFromProvider()) << "the outer read is still going on";
  }
  EXPECT_FALSE(c->IsLoadingFromProvider());
  c->LoadFromProvider(true);
  EXPECT_FALSE(c->IsLoadingFromProvider());
  EXPECT_EQ(Items(c), (std::vector<std::pair<int32_t, std::string>>{{1, "one"}}));
}

TEST_F(ColLoadTest, StreamLoadRemovesItemsTheStreamLacks) {
  TTestCollection* c = NewCollection("TARGET");
  c->Add(1, "one");
  c->Add(2, "two");
  const std::string bytes = ObjectToNetString(c);
  TIdentItem* one = c->FindItem(1);
  c->AtDelete(0);
  c->FreeItem(one);
  c->Find<TTestItem>(2)->Title = "old";
  c->Add(9, "gone");
  TChanges changes;
  c->Notifications().Add(false, NotifyMethod<&TChanges::OnChange>(&changes));
  TStringStream stream(bytes);
  c->LoadFromStream(stream, false);
  c->Notifications().Remove(false, NotifyMethod<&TChanges::OnChange>(&changes));
  EXPECT_EQ(Items(c), (std::vector<std::pair<int32_t, std::string>>{{1, "one"}, {2, "two"}}));
  EXPECT_EQ(changes.Count(nDeleted), 1);
  EXPECT_EQ(log_->Count("Collection TARGET: 1 items deleted on loading"), 1);
}

TEST_F(ColLoadTest, AnItemInEditKeepsItsValuesAndTurnsStale) {
  TTestCollection* c = NewCollection("TARGET");
  TTestItem* item = c->Add(1, "server");
  const std::string bytes = ObjectToNetString(c);
  item->Title = "mine";
  item->SetEditState(true);
  TStringStream stream(bytes);
  c->LoadFromStream(stream, false);
  EXPECT_EQ(item->Title, "mine");
  EXPECT_TRUE(item->HasFlag(TReferentItem::rfStale));
  EXPECT_EQ(log_->Count("while item mine(1) was being updated"), 1);
  item->SetEditState(false);
}

TEST_F(ColLoadTest, LoadingBracketsNeedAName) {
  TTestCollection unnamed;
  EXPECT_EQ(CodeOf([&] { unnamed.BeginLoading(0); }), 384);
}

}  // namespace
}  // namespace vq::test

#include "refs/sync/synchronizer.h"

namespace vq::test {
namespace {

// A synchroniser whose server answers from a script.
class TScriptedServer : public TRefSynchronizer {
 public:
  using TRefSynchronizer::TRefSynchronizer;
  std::string GetServerName() const override { return "SERVER1"; }
  void SetServerName(const std::string&) override {}
  void GetCollection(const TCollectionRequest& request, TCollectionAnswer& answer) override {
    ++Requests;
    Asked = request.ClientVersion;
    if (Terminate) throw TTaskTerminate();
    if (Fail) throw Exception("server gone");
    answer = Answer;
  }
  // An item event's re-read: counted, the values left as they are.
  bool ReadRecord(TReferentItem*, int32_t, bool, bool) override {
    ++Reads;
    return true;
  }
  TCollectionAnswer Answer;
  int Requests = 0;
  int Reads = 0;
  uint32_t Asked = 0;
  bool Fail = false;
  bool Terminate = false;
};

// A collection whose task is told to end while an answer is read into it.
class TTerminatedCollection : public TTestCollection {
  VQ_OBJECT(TTerminatedCollection, TTestCollection)

 public:
  void ItemRead(TIdentItem* item, bool isNew, bool changed) override {
    TTestCollection::ItemRead(item, isNew, changed);
    if (TerminateOnRead) throw TTaskTerminate();
  }
  bool TerminateOnRead = false;
};

VQ_BEGIN_CLASS(TTerminatedCollection)
VQ_END_CLASS

// A collection in which an edit begins while a load reads it (as another
// task does while the load yields): once its first item is read, the item
// of ident Edited enters its edit.
class TEditedOnReadCollection : public TTestCollection {
  VQ_OBJECT(TEditedOnReadCollection, TTestCollection)

 public:
  void ItemRead(TIdentItem* item, bool isNew, bool changed) override {
    TTestCollection::ItemRead(item, isNew, changed);
    if (Edited == 0 || item->GetIdent() == Edited) return;
    auto* edited = Find<TTestItem>(std::exchange(Edited, 0));
    edited->Title = "mine";
    edited->SetEditState(true);
  }
  int32_t Edited = 0;
};

VQ_BEGIN_CLASS(TEditedOnReadCollection)
VQ_END_CLASS

class ServerLoadTest : public ColLoadTest {
 protected:
  TTestCollection* NewServerCollection(TScriptedServer*& server, uint8_t mode) {
    TTestCollection* c = NewCollection("SERVED", false);
    server = ServeScripted(c, mode);
    return c;
  }
  // Gives c a scripted server in the sync mode given.
  static TScriptedServer* ServeScripted(TTestCollection* c, uint8_t mode) {
    auto owned = std::make_unique<TScriptedServer>(c);
    TScriptedServer* server = owned.get();
    c->SetSynchronizer(std::move(owned));
    c->SetSyncModeValue(mode);
    return server;
  }
  // The net form of a collection holding (ident, title) items.
  std::string StreamOf(TTestCollection* c, const std::vector<std::pair<int32_t, std::string>>& items) {
    std::vector<std::pair<int32_t, std::string>> kept = Items(c);
    c->FreeAll();
    for (const auto& [id, title] : items) c->Add(id, title);
    std::string bytes = ObjectToNetString(c);
    c->FreeAll();
    for (const auto& [id, title] : kept) c->Add(id, title);
    return bytes;
  }
};

TEST_F(ServerLoadTest, TheSourceFollowsModeAndPollingHook) {
  TScriptedServer* server = nullptr;
  TTestCollection* c = NewServerCollection(server, TReferentCollection::smDBSync);
  c->LoadFromServer(false, "test");
  EXPECT_EQ(server->Requests, 0) << "mode 3 loads from its local sources";
  EXPECT_TRUE(c->IsLoaded());

  bool hookCalled = false;
  SyncPollingHook.Set([&](const std::string& name, const std::vector<TReferentCollection*>& list, bool& on) {
    hookCalled = name == "SERVER1" && list.size() == 1;
    on = false;
  });
  c->SetSyncModeValue(TReferentCollection::smPolling);
  c->SetVersion(5);
  c->LoadFromServer(false, "test");
  EXPECT_TRUE(hookCalled);
  EXPECT_EQ(server->Requests, 0) << "polling, not switched: the collection is current";

  c->SetSyncModeValue(TReferentCollection::smEvents);
  server->Answer.Data = StreamOf(c, {{4, "four"}});
  server->Answer.Version = 8;
  server->Answer.ReadOnly = false;
  c->LoadFromServer(false, "test");
  SyncPollingHook.Reset();
  EXPECT_EQ(server->Requests, 1);
  EXPECT_EQ(server->Asked, 5u);
  EXPECT_EQ(Items(c), (std::vector<std::pair<int32_t, std::string>>{{4, "four"}}));
  EXPECT_EQ(c->GetDataVersion(), 8u);
  EXPECT_TRUE(c->IsLoadedFromServer());
  EXPECT_FALSE(c->IsReadOnly());
}

TEST_F(ServerLoadTest, AnEmptyAnswerKeepsItemsButTakesVersionAndState) {
  TScriptedServer* server = nullptr;
  TTestCollection* c = NewServerCollection(server, TReferentCollection::smEvents);
  c->Add(1, "one");
  c->MarkLoaded();
  server->Answer.Version = 12;
  server->Answer.ReadOnly = true;
  c->LoadFromServer(true, "test");
  EXPECT_EQ(Items(c), (std::vector<std::pair<int32_t, std::string>>{{1, "one"}}));
  EXPECT_EQ(c->GetDataVersion(), 12u);
  EXPECT_TRUE(c->IsReadOnly());
  EXPECT_TRUE(c->IsLoaded());
}

TEST_F(ServerLoadTest, AFailedRequestRestoresTheLoadedStateAndRaises) {
  TScriptedServer* server = nullptr;
  TTestCollection* c = NewServerCollection(server, TReferentCollection::smEvents);
  c->MarkLoaded();
  server->Fail = true;
  EXPECT_THROW(c->LoadFromServer(true, "test"), Exception);
  EXPECT_TRUE(c->IsLoaded());
  EXPECT_EQ(log_->Count("Error loading collection SERVED from server SERVER1"), 1);
}

// A task told to end during a server load leaves the collection loaded while
// its data are whole; once the answer was being applied they are neither
// the old version nor the new, and the collection stays not loaded.
TEST_F(ServerLoadTest, ATerminatedLoadKeepsTheLoadedStateOnlyWhileTheDataAreWhole) {
  struct Case {
    const char* name;
    bool inRequest;
    bool loaded;
  };
  const Case cases[] = {
      {"before the answer came", true, true},
      {"while the answer was applied", false, false},
  };
  int number = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto* c = new TTerminatedCollection();
    c->SetName("TERMINATED" + std::to_string(++number));
    TScriptedServer* server = ServeScripted(c, TReferentCollection::smEvents);
    c->Add(1, "one");
    c->Add(2, "two");
    c->MarkLoaded();
    server->Answer.Data = StreamOf(c, {{1, "uno"}, {2, "dos"}});
    server->Answer.Version = 9;
    server->Terminate = k.inRequest;
    c->TerminateOnRead = !k.inRequest;
    EXPECT_THROW(c->LoadFromServer(true, "test"), TTaskTerminate);
    EXPECT_EQ(c->IsLoaded(), k.loaded);
  }
}

// The items a reload reads hold the version it brought. Item events queued
// behind it, of that version or older, neither read an item again nor mark
// an edit begun since as stale; a later one still does. An item the reload
// could not change (its edit began while the reload read) keeps its own
// version and stays stale.
TEST_F(ServerLoadTest, QueuedItemEventsUpToTheReloadsVersionBringNothing) {
  auto* c = new TEditedOnReadCollection();
  c->SetName("EDITED");
  TScriptedServer* server = ServeScripted(c, TReferentCollection::smEvents);
  c->Add(1, "one");
  c->Add(2, "two");
  c->Add(3, "three");
  server->Answer.Data = StreamOf(c, {{1, "uno"}, {2, "dos"}, {3, "tres"}});
  server->Answer.Version = 14;
  c->MarkLoaded();
  c->SetVersion(10);
  auto* free = c->Find<TTestItem>(1);
  auto* later = c->Find<TTestItem>(2);
  auto* during = c->Find<TTestItem>(3);
  during->SetReadVersion(9);
  c->Edited = 3;
  c->LoadFromServer(true, "test");
  ASSERT_EQ(server->Requests, 1);
  EXPECT_EQ(free->Title, "uno");
  EXPECT_EQ(later->Title, "dos");
  EXPECT_EQ(free->GetReadVersion(), 14u);
  EXPECT_EQ(later->GetReadVersion(), 14u);
  EXPECT_EQ(during->Title, "mine");
  EXPECT_EQ(during->GetReadVersion(), 9u) << "not read by the reload";
  EXPECT_TRUE(during->HasFlag(TReferentItem::rfStale));

  later->SetEditState(true);
  later->Title = "edited";
  const auto deliver = [&](int32_t ident, int32_t version) {
    auto event = TRefEventUserInfo::CreateEvent(nullptr, c, seItemModified, "STATION2", ident, 0);
    event->DataVersion = version;
    c->ProcessEvent("server1", *event);
  };
  struct Case {
    const char* what;
    int32_t ident, version;
    int reads;
    bool laterStale;
  } const cases[] = {
      {"an older event of a free item", 1, 12, 0, false},
      {"the reload's own event of a free item", 1, 14, 0, false},
      {"the reload's own event of an edit begun since", 2, 14, 0, false},
      {"a later event of a free item", 1, 15, 1, false},
      {"a later event of the edit", 2, 16, 1, true},
  };
  for (const Case& x : cases) {
    SCOPED_TRACE(x.what);
    deliver(x.ident, x.version);
    EXPECT_EQ(server->Reads, x.reads);
    EXPECT_EQ(later->HasFlag(TReferentItem::rfStale), x.laterStale);
    EXPECT_TRUE(later->IsEditing());
    EXPECT_EQ(later->Title, "edited");
    EXPECT_EQ(c->GetDataVersion(), uint32_t(x.version));
  }
  later->SetEditState(false);
  during->SetEditState(false);
}

}  // namespace
}  // namespace vq::test
