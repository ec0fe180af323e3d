#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "refs/streams/netwriter.h"
#include "refs/sync/eventrecord.h"
#include "refs/sync/synchronizer.h"
#include "refs_fixture.h"

namespace vq::test {
namespace {

// A connected server whose item reads and fired events are counted.
class TEventServer : public TRefSynchronizer {
 public:
  using TRefSynchronizer::TRefSynchronizer;
  std::string GetServerName() const override { return "SERVER1"; }
  void SetServerName(const std::string&) override {}
  bool IsConnected() override { return true; }
  bool ReadRecord(TReferentItem* item, int32_t ident, bool, bool) override {
    ++Reads;
    if (item == nullptr) {
      auto* fresh = static_cast<TTestItem*>(GetCollection()->CreateItem(ident));
      fresh->Title = "read";
    }
    return true;
  }
  bool WriteRecord(TReferentItem* item, bool, bool& lockLost, bool) override {
    lockLost = false;
    Written.push_back(ObjectToNetString(item));
    return !FailWrites;
  }
  bool LockRecord(TReferentItem*, bool, bool& missing, uint32_t& version, uint32_t) override {
    missing = false;
    version = 0;
    return true;
  }
  void FireEvent(TRefEventUserInfo*) override { ++Fired; }
  std::vector<std::string> Written;  // the item images, in order
  bool FailWrites = false;
  int Reads = 0;
  int Fired = 0;
};

struct TSeen {
  std::vector<std::pair<uint8_t, TNotifyChangeType>> Calls;  // (origin, kind)
  void OnChange(const TNotifyArgs& a) { Calls.emplace_back(a.Origin, a.ChangeType); }
};

class ApplyEventsTest : public RefsFixture {
 protected:
  ApplyEventsTest() { StationName = "STATION1"; }
};

struct EventCase {
  const char* name;
  std::function<void(TTestCollection*)> arrange;
  uint8_t type;
  int32_t ident;
  std::string source;
  int32_t version;  // of the event; the collection stands at 10
  std::function<void(TTestCollection*, TEventServer*, TSeen&, LogCapture&)> check;
};

TEST_F(ApplyEventsTest, EachKindFollowsItsRule) {
  const std::string self = "STATION1";
  const std::vector<EventCase> cases = {
      {"sent item, own event: no re-read, bit cleared",
       [](TTestCollection* c) { c->Add(1, "mine")->SetFlag(TReferentItem::rfWritten, true); }, seItemModified, 1, self,
       11,
       [](TTestCollection* c, TEventServer* s, TSeen&, LogCapture&) {
         EXPECT_EQ(s->Reads, 0);
         EXPECT_FALSE(c->Find<TTestItem>(1)->HasFlag(TReferentItem::rfWritten));
         EXPECT_EQ(c->GetDataVersion(), 11u);
       }},
      {"sent item, other's event: no re-read, bit kept",
       [](TTestCollection* c) { c->Add(1, "mine")->SetFlag(TReferentItem::rfWritten, true); }, seItemModified, 1,
       "STATION2", 11,
       [](TTestCollection* c, TEventServer* s, TSeen&, LogCapture&) {
         EXPECT_EQ(s->Reads, 0);
         EXPECT_TRUE(c->Find<TTestItem>(1)->HasFlag(TReferentItem::rfWritten));
       }},
      {"modified item is re-read", [](TTestCollection* c) { c->Add(1, "old"); }, seItemModified, 1, "STATION2", 11,
       [](TTestCollection* c, TEventServer* s, TSeen&, LogCapture&) {
         EXPECT_EQ(s->Reads, 1);
         EXPECT_EQ(c->GetDataVersion(), 11u);
       }},
      {"equal version logged, stepped back and forth", [](TTestCollection* c) { c->Add(1, "old"); }, seItemModified, 1,
       "STATION2", 10,
       [](TTestCollection* c, TEventServer*, TSeen&, LogCapture& log) {
         EXPECT_EQ(log.Count("Collection EVENTS: data version 10 received, but version is 10 already"), 1);
         EXPECT_EQ(c->GetDataVersion(), 10u);
       }},
      {"edited item: stale, 417", [](TTestCollection* c) { c->Add(1, "mine")->SetEditState(true); }, seItemModified, 1,
       "STATION2", 11,
       [](TTestCollection* c, TEventServer* s, TSeen& seen, LogCapture& log) {
         auto* item = c->Find<TTestItem>(1);
         EXPECT_EQ(s->Reads, 0);
         EXPECT_TRUE(item->HasFlag(TReferentItem::rfStale));
         EXPECT_EQ(log.Count("Update notification received in collection"), 1);
         EXPECT_EQ(seen.Calls.front(), std::make_pair(uint8_t(2), nUpdated));
         item->SetEditState(false);
       }},
      {"new item read from the server", [](TTestCollection*) {}, seItemModified, 5, "STATION2", 11,
       [](TTestCollection* c, TEventServer* s, TSeen&, LogCapture&) {
         EXPECT_EQ(s->Reads, 1);
         ASSERT_NE(c->FindItem(5), nullptr);
         EXPECT_EQ(c->Find<TTestItem>(5)->Title, "read");
       }},
      {"delete of an edited item: kept, stale, 416, version kept",
       [](TTestCollection* c) { c->Add(1, "mine")->SetEditState(true); }, seItemDeleted, 1, "STATION2", 11,
       [](TTestCollection* c, TEventServer*, TSeen&, LogCapture& log) {
         auto* item = c->Find<TTestItem>(1);
         ASSERT_NE(item, nullptr);
         EXPECT_TRUE(item->HasFlag(TReferentItem::rfStale));
         EXPECT_EQ(log.Count("Deletion notification received in collection"), 1);
         EXPECT_EQ(c->GetDataVersion(), 10u);
         item->SetEditState(false);
       }},
      {"delete of a free item removes it", [](TTestCollection* c) { c->Add(1, "gone"); }, seItemDeleted, 1, "STATION2",
       11, [](TTestCollection* c, TEventServer*, TSeen&, LogCapture&) { EXPECT_EQ(c->FindItem(1), nullptr); }},
      {"delete of an unknown ident: notified, version taken", [](TTestCollection*) {}, seItemDeleted, 3, "STATION2", 11,
       [](TTestCollection* c, TEventServer*, TSeen& seen, LogCapture&) {
         ASSERT_FALSE(seen.Calls.empty());
         EXPECT_EQ(seen.Calls.front(), std::make_pair(uint8_t(2), nDeleted));
         EXPECT_EQ(c->GetDataVersion(), 11u);
       }},
      {"one-item mode, blob of another ident: version only",
       [](TTestCollection* c) {
         c->Add(1, "one");
         c->Add(2, "two");
         c->SetOneItemIdent(1);
       },
       seItemBlobModified, 2, "STATION2", 11,
       [](TTestCollection* c, TEventServer*, TSeen& seen, LogCapture&) {
         EXPECT_TRUE(seen.Calls.empty());
         EXPECT_EQ(c->GetDataVersion(), 11u);
       }},
      {"blob of another station notifies", [](TTestCollection* c) { c->Add(2, "two"); }, seItemBlobModified, 2,
       "STATION2", 11,
       [](TTestCollection* c, TEventServer*, TSeen& seen, LogCapture&) {
         ASSERT_EQ(seen.Calls.size(), 1u);
         EXPECT_EQ(seen.Calls[0], std::make_pair(uint8_t(1), nBlobChanged));
         EXPECT_EQ(c->GetDataVersion(), 11u);
       }},
      {"no-op takes the version", [](TTestCollection*) {}, seNOP, 0, "STATION2", 11,
       [](TTestCollection* c, TEventServer*, TSeen&, LogCapture&) { EXPECT_EQ(c->GetDataVersion(), 11u); }},
  };
  for (const EventCase& row : cases) {
    SCOPED_TRACE(row.name);
    auto* c = new TTestCollection();
    c->SetName("EVENTS");
    auto owned = std::make_unique<TEventServer>(c);
    TEventServer* server = owned.get();
    c->SetSynchronizer(std::move(owned));
    c->SetSyncModeValue(TReferentCollection::smEvents);
    row.arrange(c);
    c->MarkLoaded();
    c->SetVersion(10);
    TSeen seen;
    c->Notifications().Add(true, NotifyMethod<&TSeen::OnChange>(&seen));
    c->Notifications().Add(false, NotifyMethod<&TSeen::OnChange>(&seen));
    auto event = TRefEventUserInfo::CreateEvent(nullptr, c, row.type, row.source, row.ident, 0);
    event->DataVersion = row.version;
    if (row.type == seItemBlobModified) event->SetData("Pic", 3);
    c->ProcessEvent("server1", *event);
    row.check(c, server, seen, *log_);
    c->Notifications().Remove(true, NotifyMethod<&TSeen::OnChange>(&seen));
    c->Notifications().Remove(false, NotifyMethod<&TSeen::OnChange>(&seen));
    c->SetName("");
    c->Free();
  }
}

// An item event whose version the item's values were read at (or later)
// brings nothing: the item is neither read again nor given the event's older
// values, and an edit begun since is not marked stale (its save would be
// refused as over a change it saw); the collection still takes the version.
// An event after the read, or one for an item of unknown read, applies as
// before. Versions wrap.
TEST_F(ApplyEventsTest, AnEventTheItemWasReadAtBringsNothing) {
  struct Case {
    const char* what;
    uint32_t read, event;
    bool editing, withProps, held;
  } cases[] = {
      {"edit read at the event's version", 11, 11, true, false, true},
      {"edit read after it", 12, 11, true, false, true},
      {"edit read before it", 10, 11, true, false, false},
      {"edit of an unknown read", 0, 11, true, false, false},
      {"free item read at the event's version", 11, 11, false, false, true},
      {"free item read before it", 10, 11, false, false, false},
      {"values read after an event with values", 12, 11, false, true, true},
      {"values read before an event with values", 10, 11, false, true, false},
      {"edit read just after the versions wrapped", 3, 0xFFFFFFF0u, true, false, true},
      {"edit read just before they wrapped", 0xFFFFFFF0u, 3, true, false, false},
  };
  TTestItem image(1);
  image.Title = "sent";
  const std::string values = ObjectToNetString(&image);
  for (const Case& x : cases) {
    SCOPED_TRACE(x.what);
    auto* c = NewCollection("EVENTS");
    auto owned = std::make_unique<TEventServer>(c);
    TEventServer* server = owned.get();
    c->SetSynchronizer(std::move(owned));
    c->SetSyncModeValue(TReferentCollection::smEvents);
    c->SetVersion(10);
    auto* item = c->Add(1, "mine");
    item->SetReadVersion(x.read);
    if (x.editing) item->SetEditState(true);
    TSeen seen;
    c->Notifications().Add(true, NotifyMethod<&TSeen::OnChange>(&seen));
    auto event = TRefEventUserInfo::CreateEvent(nullptr, c, x.withProps ? seItemModifiedWithProps : seItemModified,
                                                "STATION2", 1, 0);
    event->DataVersion = int32_t(x.event);
    if (x.withProps) event->SetData(values.data(), static_cast<int32_t>(values.size()));
    const int before = log_->Count("Update notification received in collection");
    c->ProcessEvent("server1", *event);
    c->Notifications().Remove(true, NotifyMethod<&TSeen::OnChange>(&seen));
    EXPECT_EQ(c->GetDataVersion(), x.event);
    EXPECT_EQ(item->HasFlag(TReferentItem::rfStale), x.editing && !x.held);
    EXPECT_EQ(log_->Count("Update notification received in collection") - before, x.editing && !x.held ? 1 : 0);
    // Only a free item takes a change: read again, or given the event's values.
    const bool applied = !x.held && !x.editing;
    EXPECT_EQ(server->Reads, applied && !x.withProps ? 1 : 0);
    EXPECT_EQ(item->Title, applied && x.withProps ? "sent" : "mine");
    if (x.held) {
      EXPECT_TRUE(seen.Calls.empty());
    }
    EXPECT_EQ(c->FindItem(1), item);
    item->SetEditState(false);
    c->SetName("");
    c->Free();
  }
}

TEST_F(ApplyEventsTest, ANewItemWithItsValuesIsMadeOfTheClassTheyName) {
  RegisterClass(TTestChildItem::StaticClass());
  auto* c = NewCollection("EVENTS");
  c->SetSynchronizer(std::make_unique<TEventServer>(c));
  c->SetSyncModeValue(TReferentCollection::smEvents);
  c->MarkLoaded();
  c->SetVersion(10);
  struct Row {
    int32_t ident;
    TClass sent;
    TClass made;
  } rows[] = {
      {5, TTestChildItem::StaticClass(), TTestChildItem::StaticClass()},
      {6, TTestItem::StaticClass(), TTestItem::StaticClass()},
  };
  int32_t version = 10;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ident);
    std::unique_ptr<TObject> made = row.sent->Create();
    auto* image = static_cast<TTestItem*>(made.get());
    image->Create(row.ident);
    image->Title = "sent";
    auto event = TRefEventUserInfo::CreateEvent(nullptr, c, seItemModifiedWithProps, "STATION2", row.ident, 0);
    event->DataVersion = ++version;
    const std::string values = ObjectToNetString(image);
    event->SetData(values.data(), static_cast<int32_t>(values.size()));
    c->ProcessEvent("server1", *event);
    TIdentItem* item = c->FindItem(row.ident);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ClassType(), row.made);
  }
  EXPECT_EQ(c->Find<TTestItem>(5)->Title, "sent");
  EXPECT_EQ(c->GetDataVersion(), 12u);
}

// The server sends each write back to the station that made it, with the
// values written; the events can come after a later write of the item.
TEST_F(ApplyEventsTest, TheEventOfAnEarlierOwnWriteDoesNotRollBackALaterOne) {
  auto* c = NewCollection("EVENTS");
  auto owned = std::make_unique<TEventServer>(c);
  TEventServer* server = owned.get();
  c->SetSynchronizer(std::move(owned));
  c->SetSyncModeValue(TReferentCollection::smEvents);
  c->MarkLoaded();
  c->SetVersion(10);
  auto* item = c->Add(1, "zero");
  auto write = [&](const char* title) {
    item->BeginEdit();
    item->Title = title;
    item->Post();
  };
  int32_t version = 10;
  auto echo = [&](size_t written, const char* source) {
    auto event = TRefEventUserInfo::CreateEvent(nullptr, c, seItemModifiedWithProps, source, 1, 0);
    event->DataVersion = ++version;
    event->SetData(server->Written[written].data(), static_cast<int32_t>(server->Written[written].size()));
    c->ProcessEvent("server1", *event);
  };
  write("first");
  write("second");
  ASSERT_EQ(server->Written.size(), 2u);
  echo(0, "STATION1");
  EXPECT_EQ(item->Title, "second") << "the first write's event came after the second write";
  echo(1, "STATION1");
  EXPECT_EQ(item->Title, "second");
  EXPECT_EQ(c->GetDataVersion(), 12u);

  // A write the server refused sends no event and holds back none.
  server->FailWrites = true;
  EXPECT_FALSE(item->WriteItem("", false, false));
  server->FailWrites = false;
  write("third");
  echo(3, "STATION1");
  EXPECT_EQ(item->Title, "third");

  // Another station's values always apply.
  write("fourth");
  echo(0, "STATION2");
  EXPECT_EQ(item->Title, "first");
}

TEST_F(ApplyEventsTest, EventsOfAnotherServerAreIgnored) {
  auto* c = NewCollection("EVENTS");
  auto owned = std::make_unique<TEventServer>(c);
  TEventServer* server = owned.get();
  c->SetSynchronizer(std::move(owned));
  c->SetSyncModeValue(TReferentCollection::smEvents);
  c->Add(1, "one");
  c->SetVersion(10);
  auto event = TRefEventUserInfo::CreateEvent(nullptr, c, seItemModified, "STATION2", 1, 0);
  event->DataVersion = 11;
  c->ProcessEvent("SERVER2", *event);
  EXPECT_EQ(server->Reads, 0);
  EXPECT_EQ(c->GetDataVersion(), 10u);
}

}  // namespace
}  // namespace vq::test
