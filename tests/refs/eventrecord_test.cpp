#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "netobjects.h"
#include "refs/server/servertransactions.h"
#include "refs/streams/imagecopy.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/eventrecord.h"
#include "refs/sync/netsecrets.h"
#include "refs/sync/synchronizer.h"
#include "refs_fixture.h"
#include "rtl/streams.h"

namespace vq::test {
namespace {

using Bytes = std::vector<uint8_t>;

std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

Bytes Written(const TRefEventUserInfo& record) {
  TStringStream stream;
  record.WriteToStream(stream);
  const std::string& s = stream.DataString();
  return Bytes(s.begin(), s.end());
}

std::unique_ptr<TRefEventUserInfo> ReadBack(const Bytes& bytes) {
  TStringStream stream(Str(bytes));
  auto record = std::make_unique<TRefEventUserInfo>();
  record->ReadFromStream(stream);
  return record;
}

// A record class of a synchroniser: the constructors still fill every field.
class TMarkedEventInfo : public TRefEventUserInfo {
  VQ_OBJECT(TMarkedEventInfo, TRefEventUserInfo)
 public:
  void Init(TReferentCollection* collection) override {
    TRefEventUserInfo::Init(collection);
    Marked = true;
  }
  bool Marked = false;
};

VQ_BEGIN_CLASS(TMarkedEventInfo)
VQ_END_CLASS

class EventRecordTest : public RefsFixture {};

struct ByteCase {
  const char* name;
  uint8_t type;
  int32_t ident;
  int32_t child;
  uint16_t procNo;
  std::string data;
  Bytes expected;
};

TEST_F(EventRecordTest, ByteFormRoundTripsWithItsConditionalFields) {
  // Source "ST", version 0x01020304.
  const Bytes head = {2, 'S', 'T'};
  auto with = [&](uint8_t type, Bytes tail) {
    Bytes b = head;
    b.push_back(type);
    for (uint8_t v : {0x04, 0x03, 0x02, 0x01}) b.push_back(v);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  const std::vector<ByteCase> cases = {
      {"modified", seItemModified, 7, 0, 0, "", with(8, {7, 0, 0, 0})},
      {"child added, child 0 not written", seItemChildAdded, 7, 0, 0, "", with(10, {7, 0, 0, 0})},
      {"child deleted with child", seItemChildDeleted, 7, -2, 0, "", with(11, {7, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF})},
      {"priority with child", sePriorityOrderChanged, 1, 9, 0, "", with(15, {1, 0, 0, 0, 9, 0, 0, 0})},
      {"child ident ignored for other kinds", seItemDeleted, 3, 9, 0, "", with(9, {3, 0, 0, 0})},
      {"run proc with data", seCollectionRunProc, 0, 0, 0x0102, "ab",
       with(2, {0, 0, 0, 0, 0x02, 0x01, 2, 0, 0, 0, 'a', 'b'})},
      {"run proc without data", seCollectionRunProc, 5, 0, 3, "", with(2, {5, 0, 0, 0, 3, 0})},
      {"blob name as data", seItemBlobModified, 4, 0, 0, "Pic", with(13, {4, 0, 0, 0, 3, 0, 0, 0, 'P', 'i', 'c'})},
  };
  for (const ByteCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRefEventUserInfo record;
    record.Source = "ST";
    record.EventType = c.type;
    record.DataVersion = 0x01020304;
    record.Ident = c.ident;
    record.ChildIdent = c.child;
    record.ProcNo = c.procNo;
    record.SetData(c.data.data(), int32_t(c.data.size()));
    ASSERT_EQ(Written(record), c.expected);
    const auto owned = ReadBack(c.expected);
    const TRefEventUserInfo& back = *owned;
    EXPECT_EQ(back.Source, "ST");
    EXPECT_EQ(back.EventType, c.type);
    EXPECT_EQ(back.DataVersion, 0x01020304);
    EXPECT_EQ(back.Ident, c.ident);
    EXPECT_EQ(back.ChildIdent, IsChildEventType(c.type) ? c.child : 0);
    EXPECT_EQ(back.ProcNo, c.procNo);
    EXPECT_EQ(back.GetDataString(), c.data);
    EXPECT_EQ(back.DataSize, int32_t(c.data.size()));
    EXPECT_EQ(Written(back), c.expected);
  }
}

TEST_F(EventRecordTest, ARecordEndingAfterTheVersionIsValidAndEmpty) {
  const auto owned = ReadBack({0, seItemModified, 5, 0, 0, 0});
  const TRefEventUserInfo& back = *owned;
  EXPECT_EQ(back.EventType, seItemModified);
  EXPECT_EQ(back.DataVersion, 5);
  EXPECT_EQ(back.Ident, 0);
  EXPECT_EQ(back.ChildIdent, 0);
  EXPECT_EQ(back.DataSize, 0);
}

TEST_F(EventRecordTest, TruncatedOrOversizedRecordsAreRefused) {
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"source cut", {5, 'a', 'b'}},
      {"version cut", {0, 8, 1, 2}},
      {"ident cut", {0, 8, 1, 0, 0, 0, 7, 0}},
      {"data shorter than its size", {0, 7, 1, 0, 0, 0, 7, 0, 0, 0, 4, 0, 0, 0, 'x', 'y'}},
      // Two gigabytes announced in a record of twenty bytes: refused before
      // any block is made.
      {"huge size", {0, 7, 1, 0, 0, 0, 7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'x'}},
      {"negative size", {0, 7, 1, 0, 0, 0, 7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'x'}},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_THROW(ReadBack(bytes), EReadError);
  }
}

TEST_F(EventRecordTest, ConstructorsFillTheRecordFromTheCollection) {
  TTestCollection* c = NewCollection("EVENTS");
  c->SetVersion(41);
  auto event =
      TRefEventUserInfo::CreateEvent(TMarkedEventInfo::StaticClass(), c, seItemChildAdded, std::string(300, 'x'), 3, 4);
  EXPECT_TRUE(static_cast<TMarkedEventInfo*>(event.get())->Marked);
  EXPECT_EQ(event->CollectionName, "EVENTS");
  EXPECT_EQ(event->DataVersion, 41);
  EXPECT_EQ(event->Source, std::string(255, 'x'));
  EXPECT_EQ(event->ChildIdent, 4);

  auto blob = TRefEventUserInfo::CreateBlobEvent(nullptr, c, "S2", 3, "Picture");
  EXPECT_EQ(blob->EventType, seItemBlobModified);
  EXPECT_EQ(blob->GetDataString(), "Picture");

  auto proc = TRefEventUserInfo::CreateProcEvent(nullptr, c, 7, "S2", 0, "abc", 0);
  EXPECT_EQ(proc->ProcNo, 7);
  EXPECT_EQ(proc->DataSize, 0);
  EXPECT_THROW(TRefEventUserInfo::Create(TTestItem::StaticClass(), c), EClassError);
}

TEST_F(EventRecordTest, ItemDataCarriesEveryProperty) {
  TTestCollection* c = NewCollection("EVENTS");
  TTestItem* item = c->Add(5, "Five");
  item->Code = 12;
  auto event = TRefEventUserInfo::CreateEvent(nullptr, c, seItemModifiedWithProps, "S", 5, 0);
  event->SetItemData(item);
  ASSERT_GT(event->DataSize, 0);
  TTestItem copy;
  ASSERT_TRUE(NetStringToObject(copy, event->GetDataString()));
  EXPECT_EQ(copy.Title, "Five");
  EXPECT_EQ(copy.Code, 12);
}

// Keeps what each record sent to the stations held, and its addressees.
class TSentRecords : public TRefSynchronizer {
 public:
  using TRefSynchronizer::TRefSynchronizer;
  struct TSent {
    std::string collection, source;
    uint8_t type;
    int32_t ident, child, version, dataSize;
    uint16_t procNo;
    std::string data, target;
  };
  void SendEvent(TRefEventUserInfo* e, const std::string& target, bool) override {
    Sent.push_back({e->CollectionName, e->Source, e->EventType, e->Ident, e->ChildIdent, e->DataVersion, e->DataSize,
                    e->ProcNo, e->Data, target});
  }
  std::vector<TSent> Sent;
};

// A collection sends its item events through one record that it takes again:
// events of other collections, stations, kinds and items in turn each carry
// their own names and fields, nothing left from the one before.
TEST_F(EventRecordTest, ItemEventsInTurnCarryTheirOwnNamesAndFields) {
  TTestCollection* a = NewCollection("ZONES");
  TTestCollection* b = NewCollection("ZONEZ");  // the same length, other bytes
  TTestCollection* longer = NewCollection("ZONES_AND_TABLES");
  a->SetVersion(10);
  b->SetVersion(20);
  longer->SetVersion(30);
  std::vector<TSentRecords::TSent>* sent = nullptr;
  for (TTestCollection* c : {a, b, longer}) {
    auto owned = std::make_unique<TSentRecords>(c);
    if (c == a) sent = &owned->Sent;
    c->SetSynchronizer(std::move(owned));
    c->Add(5, "Five")->Code = 12;
  }
  auto* sentB = &static_cast<TSentRecords*>(b->GetSynchronizerObject())->Sent;
  auto* sentLonger = &static_cast<TSentRecords*>(longer->GetSynchronizerObject())->Sent;
  struct Case {
    const char* what;
    TTestCollection* collection;
    uint8_t type;
    std::string source;
    int32_t child;
    std::string clients;
    std::string wantSource;
    std::string wantTarget;
  };
  const std::string wide(300, 'w');
  const Case cases[] = {
      {"with values", a, seItemModifiedWithProps, "S1", 0, "", "S1", ""},
      {"another collection, same station", b, seItemModified, "S1", 0, "", "S1", ""},
      {"back, another station of that length", a, seItemModified, "S2", 0, "C1", "S2", "C1"},
      {"a longer collection name", longer, seItemModifiedWithProps, "S2", 0, "", "S2", ""},
      {"a child event", a, seItemChildAdded, "STATION3", 7, "", "STATION3", ""},
      {"a source past 255 bytes", a, seItemModified, wide, 0, "", std::string(255, 'w'), ""},
      {"no source", b, seItemModifiedWithProps, "", 0, "", "", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto* to = k.collection == a ? sent : k.collection == b ? sentB : sentLonger;
    to->clear();
    k.collection->SendItemModifiedEvent(5, k.type, k.collection->Find(5), k.child, k.clients, k.source);
    ASSERT_EQ(to->size(), 1u);
    const TSentRecords::TSent& r = to->front();
    EXPECT_EQ(r.collection, k.collection->GetNameText());
    EXPECT_EQ(r.source, k.wantSource);
    EXPECT_EQ(r.type, k.type);
    EXPECT_EQ(r.ident, 5);
    EXPECT_EQ(r.child, k.child);
    EXPECT_EQ(r.procNo, 0);
    EXPECT_EQ(r.version, int32_t(k.collection->GetVersionValue()));
    const bool withData = k.type == seItemModifiedWithProps;
    EXPECT_EQ(r.data, withData ? ObjectToNetString(k.collection->Find(5)) : std::string());
    EXPECT_EQ(r.dataSize, int32_t(r.data.size()));
    EXPECT_EQ(r.target, k.wantTarget);
  }
}

// A write's event may carry the station's image instead of a new one, but
// only while that image is all the item holds: whatever the case, a station
// reading the event gets the server item's values.
TEST_F(EventRecordTest, AnAppliedImageIsTheEventDataOnlyWhileTheItemHoldsJustThat) {
  TTestCollection* c = NewCollection("APPLIED");
  auto image = [](TTestItem& from, std::string_view mask) {
    std::string out;
    TNetWriter w(out, mask);
    w.WriteObject(&from);
    w.Finish();
    return out;
  };
  struct Case {
    const char* what;
    std::function<std::string(TTestItem& station)> make;
    std::function<void(TTestItem& item)> afterRead;  // what else the apply does
    bool inScope;
    bool reused;
  };
  const Case cases[] = {
      {"the station's whole image", [&](TTestItem& s) { return image(s, "*"); }, nullptr, true, true},
      {"outside an applied write", [&](TTestItem& s) { return image(s, "*"); }, nullptr, false, false},
      {"an image without one property", [&](TTestItem& s) { return image(s, "!Big"); }, nullptr, true, false},
      {"a value the apply changed after the read", [&](TTestItem& s) { return image(s, "*"); },
       [](TTestItem& item) { item.Code = 99; }, true, false},
      {"an image of another ident",
       [&](TTestItem& s) {
         TTestItem other(9);
         other.Code = s.Code;
         other.Title = s.Title;
         other.Big = s.Big;
         other.When = s.When;
         other.Rate = s.Rate;
         other.Active = s.Active;
         return image(other, "*");
       },
       nullptr, true, false},
      {"an image of a descendant class",
       [&](TTestItem& s) {
         TTestChildItem child;
         child.Assign(&s);
         return image(child, "*");
       },
       nullptr, true, false},
      {"bytes after the image", [&](TTestItem& s) { return image(s, "*") + "x"; }, nullptr, true, false},
  };
  for (const Case& k : cases) {
    TTestItem* item = c->Add(5, "Old");
    item->Big = 7;
    item->Rate = 1.5;
    TTestItem station(5);
    station.Code = 12;
    station.Title = "New";
    station.Big = 8;
    station.When = 45000.25;
    station.Rate = 0.1;
    station.Active = true;
    const std::string bytes = k.make(station);
    auto event = TRefEventUserInfo::CreateEvent(nullptr, c, seItemModifiedWithProps, "S", 5, 0);
    {
      std::optional<TAppliedImageScope> applied;
      if (k.inScope) applied.emplace(item, bytes);
      ReadItemKeepingSecrets(*item, bytes, AppliedImageEcho(item, bytes));
      if (k.afterRead) k.afterRead(*item);
      EXPECT_EQ(AppliedImageOf(item) != nullptr, k.reused) << k.what;
      event->SetItemData(item);
    }
    EXPECT_EQ(AppliedImageOf(item), nullptr) << k.what << ": the scope has ended";
    EXPECT_EQ(NetStreamClassName(event->GetDataString()), "TTestItem") << k.what;
    TTestItem told;
    ASSERT_TRUE(NetStringToObject(told, event->GetDataString())) << k.what;
    EXPECT_EQ(told.Code, item->Code) << k.what;
    EXPECT_EQ(told.Title, item->Title) << k.what;
    EXPECT_EQ(told.Big, item->Big) << k.what;
    EXPECT_EQ(told.When, item->When) << k.what;
    EXPECT_EQ(told.Rate, item->Rate) << k.what;
    EXPECT_EQ(told.Active, item->Active) << k.what;
    EXPECT_EQ(event->GetDataString(), k.reused ? bytes : ObjectToNetString(item)) << k.what;
    c->DeleteByIdent(5);
  }
}

// A commit keeps a written item's undo image as its values and writes the
// stream only when a failure needs it: those bytes are the ones the item's
// own stream had when the copy was taken, whatever the item holds since.
// Objects whose stream holds more than plain values are not copied. A copy
// taken again, object after object of other classes and past refusals,
// holds only the last object's values.
TEST_F(EventRecordTest, ACopiedImageWritesTheStreamTheObjectHadWhenCopied) {
  auto testItem = [](TTestItem& item) {
    item.Code = -7;
    item.Title = "Grüße, 𝄞 and \"quotes\"";
    item.Big = INT64_MIN;
    item.When = 46000.25;
    item.Rate = -0.0;
    item.Active = true;
  };
  struct Case {
    const char* what;
    std::function<std::unique_ptr<TObject>()> make;
    bool copied;
  };
  const Case cases[] = {
      {"an item of plain values",
       [&] {
         auto item = std::make_unique<TTestItem>(5);
         testItem(*item);
         return item;
       },
       true},
      {"an item left at its defaults", [] { return std::make_unique<TTestItem>(6); }, true},
      {"an item of a descendant class",
       [&] {
         auto item = std::make_unique<TTestChildItem>();
         testItem(*item);
         return item;
       },
       true},
      {"a keyed item of two values",
       [] {
         auto bar = std::make_unique<TBar>(8);
         bar->Code = 3;
         bar->Note = std::string(300, 'n');
         return bar;
       },
       true},
      {"an item with a sub-object", [] { return std::make_unique<TKinds>(9); }, false},
      {"an item with a nested collection", [] { return std::make_unique<TBarTagged>(10); }, false},
      {"an object that is no keyed item", [] { return std::make_unique<TStyled>(); }, false},
  };
  TNetImageCopy reused;
  for (const Case& k : cases) {
    std::unique_ptr<TObject> object = k.make();
    const std::string stream = ObjectToNetString(object.get());
    TNetImageCopy copy;
    EXPECT_EQ(TNetWriter::CopyImage(object.get(), copy), k.copied) << k.what;
    EXPECT_EQ(copy.Empty(), !k.copied) << k.what;
    EXPECT_EQ(TNetWriter::CopyImage(object.get(), reused), k.copied) << k.what;
    EXPECT_EQ(reused.Empty(), !k.copied) << k.what;
    if (!k.copied) continue;
    if (auto* item = dynamic_cast<TTestItem*>(object.get())) {
      item->Code = 1234;
      item->Title = "changed since";
      item->Active = !item->Active;
    }
    if (auto* bar = dynamic_cast<TBar*>(object.get())) bar->Note = "changed since";
    std::string out = "bytes a previous stream left";
    NetImageCopyToString(copy, out);
    EXPECT_EQ(out, stream) << k.what;
    std::string again;
    NetImageCopyToString(reused, again);
    EXPECT_EQ(again, stream) << k.what;
  }
}

}  // namespace
}  // namespace vq::test
