// Event blocks as stations exchange them: header, signature, collection name
// and record bytes, and the blocks a receiver refuses.
#include <gtest/gtest.h>

#include "kernel/net_support.h"
#include "refs/items/referent.h"
#include "refs/refs_fixture.h"
#include "refs/server/regconnections.h"
#include "refs/storage/coldatacache.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/eventstream.h"
#include "refs/sync/netsync.h"
#include "rtl/streams.h"

namespace vq::test {
namespace {

TEST(EventStream, BlockCarriesHeaderSignatureNameAndRecord) {
  const std::string record("\x05STAT1\x02\x0C\x00\x00\x00", 11);
  TNetBytes block = BuildEventBlock("TAXES", record, 201);
  ASSERT_EQ(block.size(), 44u + 1 + 6 + record.size());
  EXPECT_EQ(I32At(block, 0), static_cast<int32_t>(block.size()));
  EXPECT_EQ(I32At(block, 36), 201);
  EXPECT_EQ(block[44], 0x5E);
  EXPECT_EQ(ShortStringAt(block, 45), "TAXES");
  EXPECT_EQ(std::string(block.begin() + 51, block.end()), record);

  TRefEventPayload p = ParseEventPayload(block);
  EXPECT_EQ(p.CollectionName, "TAXES");
  EXPECT_EQ(p.Record, record);
}

TEST(EventStream, RefusedBlocks) {
  TNetBytes block = BuildEventBlock("TAXES", "rec", 300);
  block[44] = 0x5D;
  try {
    ParseEventPayload(block);
    ADD_FAILURE() << "no exception";
  } catch (const EBaseReferentException& e) {
    EXPECT_EQ(e.Message(), "Illegal referent synchronization event signature: 5D");
  }
  // A name that runs past the block, and a block without payload.
  TNetBytes cut = BuildEventBlock("TAXES", "", 300);
  cut.resize(48);
  cut[0] = 48;
  EXPECT_THROW(ParseEventPayload(cut), EReadError);
  TNetBytes empty = BuildEventBlock("", "", 300);
  empty.resize(44);
  empty[0] = 44;
  EXPECT_THROW(ParseEventPayload(empty), EBaseReferentException);
  // Blocks shorter than their header, as a polled record of length 4 gives.
  for (const TNetBytes& shorter : {TNetBytes{4, 0, 0, 0}, TNetBytes{}})
    EXPECT_THROW(ParseEventPayload(shorter), EBaseReferentException);
  EXPECT_THROW(BuildEventPayload(std::string(256, 'N'), ""), ERangeError);
}

TEST(EventStream, CollectionEventNumbers) {
  EXPECT_FALSE(IsCollectionEventNumber(7));
  EXPECT_FALSE(IsCollectionEventNumber(199));
  EXPECT_TRUE(IsCollectionEventNumber(200));
  EXPECT_TRUE(IsCollectionEventNumber(999999));
  EXPECT_FALSE(IsCollectionEventNumber(1000000));
}

// Records the client versions an item was written for.
class TVersionsCache : public TNetStreamDatasCache {
 public:
  void WriteItemForClients(TReferentItem* item, TStream& stream, const std::vector<std::string>& versions) override {
    Versions = versions;
    TNetStreamDatasCache::WriteItemForClients(item, stream, versions);
  }
  std::vector<std::string> Versions{"not called"};
};

class NetEventRecord : public RefsFixture {
 protected:
  ~NetEventRecord() override {
    FreeCollectionDatasCache();
    FreeRegisteredConnects();
  }
};

TEST_F(NetEventRecord, ItemDataAreWrittenForTheConnectedClientVersions) {
  TTestCollection* taxes = NewCollection("TAXES");
  TTestItem* vat = taxes->Add(1, "VAT");
  GetRegisteredConnects().Add({"CASH1", "7.6.3.0", 1});
  GetRegisteredConnects().Add({"MAN1", "7.4.0.0", 3});
  GetRegisteredConnects().Add({"WEB1", "7.5.0.0", 5});
  TVersionsCache* cache = nullptr;
  SetCollectionDatasCacheClass([&] {
    auto c = std::make_unique<TVersionsCache>();
    cache = c.get();
    return c;
  });
  GetCollectionDatasCache();
  TNETRefEventUserInfo record;
  record.SetItemData(vat);
  EXPECT_EQ(cache->Versions, (std::vector<std::string>{"7.6.3.0", "7.5.0.0"}));
  EXPECT_EQ(record.GetDataString(), ObjectToNetString(vat));
  // Without a cache the base writes the item.
  FreeCollectionDatasCache();
  TNETRefEventUserInfo plain;
  plain.SetItemData(vat);
  EXPECT_EQ(plain.GetDataString(), record.GetDataString());
}

TEST_F(NetEventRecord, RecordsAreReadInTheirCollectionsRecordClass) {
  TTestCollection* taxes = NewCollection("TAXES");
  taxes->SetVersion(4);
  EXPECT_EQ(CodeOf([&] { ReadSyncEvent(BuildEventBlock("NOSUCH", "", 300)); }), 405);
  taxes->SetSynchronizer(std::make_unique<TNetSynchronizer>(taxes));
  auto sent = TRefEventUserInfo::CreateEvent(TNETRefEventUserInfo::StaticClass(), taxes, seItemDeleted, "CASH1", 9, 0);
  TBytesStream bytes;
  sent->WriteToStream(bytes);
  const std::string record(reinterpret_cast<const char*>(bytes.Bytes().data()), bytes.Size());
  auto got = ReadSyncEvent(BuildEventBlock("TAXES", record, 300));
  EXPECT_EQ(got->ClassType(), TNETRefEventUserInfo::StaticClass());
  EXPECT_EQ(got->CollectionName, "TAXES");
  EXPECT_EQ(got->EventType, seItemDeleted);
  EXPECT_EQ(got->Source, "CASH1");
  EXPECT_EQ(got->Ident, 9);
  EXPECT_EQ(got->DataVersion, 4);
  EXPECT_THROW(ReadSyncEvent(BuildEventBlock("TAXES", record.substr(0, 3), 300)), EReadError);
}

TEST_F(NetEventRecord, DispatchAppliesOnlyTheEventsItsCollectionListensTo) {
  TTestCollection* taxes = NewCollection("TAXES", false);
  auto sync = std::make_unique<TNetSynchronizer>(taxes);
  sync->SetServerName("S");
  sync->ServerEventNumber = 300;
  taxes->SetSynchronizer(std::move(sync));
  taxes->SetSyncModeValue(TReferentCollection::smEvents);
  taxes->SetVersion(4);
  taxes->MarkLoaded();
  // A seNOP only moves the data version, which shows whether it was applied.
  auto block = [&](const std::string& name, int32_t eventNo, int32_t version, char sender) {
    auto e = TRefEventUserInfo::CreateEvent(TNETRefEventUserInfo::StaticClass(), taxes, seNOP, "CASH1", 0, 0);
    e->DataVersion = version;
    TBytesStream bytes;
    e->WriteToStream(bytes);
    TNetBytes b =
        BuildEventBlock(name, std::string(reinterpret_cast<const char*>(bytes.Bytes().data()), bytes.Size()), eventNo);
    b[4] = 1;
    b[5] = static_cast<uint8_t>(sender);
    return b;
  };
  struct Row {
    const char* what;
    TNetBytes block;
    bool polled;
    bool dispatched;
    uint32_t version;
  } rows[] = {
      {"unregistered collection: dropped silently", block("NOSUCH", 300, 9, 'S'), false, false, 4},
      {"another event number", block("TAXES", 301, 9, 'S'), false, false, 4},
      {"signalled under the server's number", block("TAXES", 300, 6, 'S'), false, true, 6},
      {"polled at the same version", block("TAXES", 999, 6, 'S'), true, false, 6},
      {"polled at a higher version", block("TAXES", 999, 7, 'S'), true, true, 7},
      {"another server's event reaches the collection, which ignores it", block("TAXES", 300, 8, 'T'), false, true, 7},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(DispatchSyncEvent(row.block, row.polled), row.dispatched) << row.what;
    EXPECT_EQ(taxes->GetVersionValue(), row.version) << row.what;
  }
}

}  // namespace
}  // namespace vq::test
