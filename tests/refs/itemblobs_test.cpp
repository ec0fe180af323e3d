#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "refs/storage/itemblobs.h"
#include "refs/storage/memprovider.h"
#include "refs_fixture.h"

namespace vq::test {
namespace {

// Records every part written, and can fail reads after a number of bytes.
class TPartsProvider : public TMemoryDataProvider {
 public:
  struct Part {
    int32_t flags;
    int64_t offset;
    size_t size;
  };
  bool WriteBlobPart(TProviderKeys keys, int32_t flags, int64_t offset, std::string_view data,
                     std::string_view blobName) override {
    Parts.push_back({flags, offset, data.size()});
    return TMemoryDataProvider::WriteBlobPart(keys, flags, offset, data, blobName);
  }
  void ReadBlobPart(TProviderKeys keys, std::string& data, bool& found, int64_t length, int64_t offset, bool& more,
                    std::string_view blobName) override {
    if (FailFrom >= 0 && offset >= FailFrom) throw Exception("disk gone");
    if (ReadLimit > 0 && (length < 0 || length > ReadLimit)) length = ReadLimit;
    TMemoryDataProvider::ReadBlobPart(keys, data, found, length, offset, more, blobName);
  }
  std::vector<Part> Parts;
  int64_t FailFrom = -1;
  int64_t ReadLimit = 0;
};

// Local blob writes lock the record for the writing station, which only the
// reference server process (every station runs one) does.
class ItemBlobsTest : public RefsFixture {
 protected:
  ItemBlobsTest() { IsRefServer = true; }
  // A collection over a provider that knows the blob "Pic", with items 1 and 2.
  TTestCollection* NewBlobCollection(TPartsProvider*& provider, const std::string& name = "BLOBS") {
    TTestCollection* c = NewCollection(name);
    provider = new TPartsProvider();
    provider->AddBlobName("Pic");
    c->OpenDataProvider(provider);
    for (int32_t id : {1, 2}) {
      c->Add(id, "item");
      provider->Records()[id];
    }
    return c;
  }
  std::string StoredBlob(TPartsProvider* p, int32_t id) { return p->Records()[id].Blobs["Pic"]; }
};

TEST_F(ItemBlobsTest, ValuesAreWrittenInPartsWithTheirFlags) {
  TPartsProvider* p = nullptr;
  TTestCollection* c = NewBlobCollection(p);
  auto* item = c->Find<TTestItem>(1);
  using Parts = std::vector<std::tuple<int32_t, int64_t, size_t>>;
  const std::vector<std::pair<size_t, Parts>> cases = {
      {0, {{7, 0, 0}}},
      {524287, {{7, 0, 524287}}},
      {524288, {{7, 0, 524288}}},
      {1048577, {{5, 0, 524288}, {4, 524288, 524288}, {6, 1048576, 1}}},
  };
  for (const auto& [size, expected] : cases) {
    SCOPED_TRACE(size);
    p->Parts.clear();
    std::string value(size, 'v');
    if (size > 0) value.back() = 'z';
    item->SetBlobString("Pic", value);
    Parts got;
    for (const auto& part : p->Parts) got.emplace_back(part.flags, part.offset, part.size);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(StoredBlob(p, 1), value);
    EXPECT_EQ(item->GetBlobString("Pic"), value);
    EXPECT_EQ(item->GetBlobSize("Pic"), int32_t(size));
  }
}

TEST_F(ItemBlobsTest, BlobPropertiesAndUnknownNames) {
  TPartsProvider* p = nullptr;
  TTestCollection* c = NewBlobCollection(p);
  auto* item = c->Find<TTestItem>(1);
  item->Title = "abc";
  EXPECT_EQ(item->GetBlobSize("Title"), 3);
  EXPECT_TRUE(item->IsBlobName("Title"));
  bool more = false;
  std::string part;
  item->ReadBlobPart("Title", more, part, 1, 1);
  EXPECT_EQ(part, "b");
  EXPECT_TRUE(more);
  EXPECT_EQ(CodeOf([&] { item->GetBlobSize("Nothing"); }), 394);
  EXPECT_EQ(CodeOf([&] { item->PutBlobPart("Title", "x", false, 7, 0, "", false); }), 394);
  item->MarkNew(true);
  EXPECT_EQ(CodeOf([&] { item->SetBlobString("Pic", "x"); }), 418);
}

TEST_F(ItemBlobsTest, AFailedReadIsReportedAndNeverCopiedAsEmpty) {
  TPartsProvider* p = nullptr;
  TTestCollection* c = NewBlobCollection(p);
  auto* source = c->Find<TTestItem>(1);
  auto* target = c->Find<TTestItem>(2);
  source->SetBlobString("Pic", std::string(100, 's'));
  target->SetBlobString("Pic", "kept");
  p->ReadLimit = 40;
  p->FailFrom = 40;  // the second part fails
  std::string value = "junk";
  EXPECT_FALSE(source->GetServBLOB(nullptr, "Pic", value));
  EXPECT_TRUE(value.empty());

  // Reads from item 2 must work, so only reads at 40 and beyond fail.
  p->FailFrom = 40;
  target->AssignBlobsFrom(source, 0, "");
  EXPECT_EQ(log_->Count("Server AssignBlobs daemon raised error"), 1);
  p->FailFrom = -1;
  EXPECT_EQ(StoredBlob(p, 2), "kept");

  p->ReadLimit = 0;
  target->AssignBlobsFrom(source, 0, "");
  EXPECT_EQ(StoredBlob(p, 2), std::string(100, 's'));
}

TEST_F(ItemBlobsTest, BlobStreamReadsWritesAndCuts) {
  TPartsProvider* p = nullptr;
  TTestCollection* c = NewBlobCollection(p);
  auto* item = c->Find<TTestItem>(1);
  std::string thousand(1000, 'a');
  for (size_t i = 0; i < thousand.size(); ++i) thousand[i] = char('a' + i % 26);
  item->SetBlobString("Pic", thousand);

  p->Parts.clear();
  {
    TRefBlobStream stream(item, true, "Pic");
    char buffer[10];
    EXPECT_EQ(stream.Read(buffer, 10), 10);
    EXPECT_EQ(std::string(buffer, 10), thousand.substr(0, 10));
    EXPECT_EQ(stream.Size(), 1000);
  }
  EXPECT_TRUE(p->Parts.empty()) << "a stream only read sends nothing";

  {
    TRefBlobStream stream(item, true, "Pic");
    stream.Seek(0, soEnd);
    stream.WriteBuffer("XYZ", 3);
    char buffer[5];
    stream.Seek(998, soBeginning);
    EXPECT_EQ(stream.Read(buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), thousand.substr(998) + "XYZ");
  }
  EXPECT_EQ(StoredBlob(p, 1).size(), 1003u);

  {
    TRefBlobStream stream(item, true, "Pic");
    stream.SetSize(0);
  }
  EXPECT_EQ(StoredBlob(p, 1), "");

  p->Parts.clear();
  {
    // Unbuffered: every write goes out at once, the close sends the last part.
    TRefBlobStream stream(item, false, "Pic");
    stream.WriteBuffer("hello ", 6);
    stream.WriteBuffer("world", 5);
    EXPECT_EQ(p->Parts.size(), 0u) << "parts wait in the cache until the last one";
    stream.Close();
  }
  EXPECT_EQ(StoredBlob(p, 1), "hello world");
  ASSERT_EQ(p->Parts.size(), 1u);
  EXPECT_EQ(p->Parts[0].flags, 5 | 2);
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

struct TRecordView {
  int32_t ident, offset;
  uint8_t flags;
  std::string data;
};

std::vector<TRecordView> Records(const std::string& bytes) {
  std::vector<TRecordView> out;
  size_t at = 0;
  auto i32 = [&] {
    int32_t v = int32_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8 | uint8_t(bytes[at + 2]) << 16 |
                        uint32_t(uint8_t(bytes[at + 3])) << 24);
    at += 4;
    return v;
  };
  while (at < bytes.size()) {
    TRecordView r;
    r.ident = i32();
    r.offset = i32();
    r.flags = uint8_t(bytes[at++]);
    const int32_t n = i32();
    r.data = bytes.substr(at, size_t(n));
    at += size_t(n);
    out.push_back(r);
  }
  return out;
}

TEST_F(ItemBlobsTest, BlobStreamsCarryManyItemsAndContinue) {
  TPartsProvider* p = nullptr;
  TTestCollection* c = NewBlobCollection(p);
  c->Add(3, "item");
  p->Records()[3];
  c->Find<TTestItem>(1)->SetBlobString("Pic", std::string(10, 'a'));
  c->Find<TTestItem>(2)->SetBlobString("Pic", std::string(50, 'b'));
  c->Find<TTestItem>(3)->SetBlobString("Pic", "c");

  // 40 bytes: item 1 whole; item 2's 50 bytes do not fit behind it.
  TStringStream first;
  int32_t nextOffset = -1, nextIdent = 0;
  bool more = false;
  c->WriteBlobParts(first, "Pic", nextOffset, nextIdent, more, 40, 0, IllegalIdent);
  auto records = Records(first.DataString());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].ident, 1);
  EXPECT_EQ(records[0].flags, 0x07);
  EXPECT_TRUE(more);
  EXPECT_EQ(nextIdent, 2);
  EXPECT_EQ(nextOffset, 0);

  // Item 2 comes first now: larger than the space, it still sends a part.
  TStringStream second;
  c->WriteBlobParts(second, "Pic", nextOffset, nextIdent, more, 40, nextOffset, nextIdent);
  records = Records(second.DataString());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].data, std::string(40, 'b'));
  EXPECT_EQ(records[0].flags, 0x05);
  EXPECT_TRUE(more);
  EXPECT_EQ(nextIdent, 2);
  EXPECT_EQ(nextOffset, 40);

  TStringStream third;
  c->WriteBlobParts(third, "Pic", nextOffset, nextIdent, more, 1000, nextOffset, nextIdent);
  records = Records(third.DataString());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].offset, 40);
  EXPECT_EQ(records[0].flags, 0x06) << "a continuation carries no start mark";
  EXPECT_EQ(records[1].flags, 0x07);
  EXPECT_FALSE(more);
  EXPECT_EQ(nextIdent, IllegalIdent);

  // A station stores them: an unknown ident is skipped, a cut stream ends quietly.
  TPartsProvider* q = nullptr;
  TTestCollection* d = NewBlobCollection(q, "COPY");
  std::string bytes = first.DataString() + second.DataString() + third.DataString();
  TStringStream in(bytes + std::string("\x02\x00", 2));
  d->ReadBlobParts("Pic", in, false);
  EXPECT_EQ(StoredBlob(q, 1), std::string(10, 'a'));
  EXPECT_EQ(StoredBlob(q, 2), std::string(50, 'b'));
  EXPECT_EQ(q->Records().count(3), 0u);

  // A length beyond what the stream holds is refused before it is read.
  std::string forged = first.DataString();
  forged[9] = '\x7F';
  forged[12] = '\x7F';
  TStringStream bad(forged);
  EXPECT_THROW(d->ReadBlobParts("Pic", bad, false), EReadError);
}

}  // namespace
}  // namespace vq::test

#include "fake_saveload.h"

namespace vq::test {
namespace {

// A save/load interface that keeps whole blobs per item and blob name.
class TBlobStore : public TFakeItemSaveLoad {
 public:
  bool loadBlob(TReferentItem* item, std::string_view name, std::string& data) override {
    auto it = Blobs.find({item->GetIdent(), std::string(name)});
    data = it == Blobs.end() ? std::string() : it->second;
    return item->GetIdent() != 404;
  }
  bool storeBlob(TReferentItem* item, std::string_view name, const std::string& data) override {
    ++Stores;
    if (Refuse) return false;
    Blobs[{item->GetIdent(), std::string(name)}] = data;
    return true;
  }
  int32_t getBlobSize(TReferentItem* item, std::string_view name) override {
    auto it = Blobs.find({item->GetIdent(), std::string(name)});
    return it == Blobs.end() ? 0 : int32_t(it->second.size());
  }
  std::map<std::pair<int32_t, std::string>, std::string> Blobs;
  int Stores = 0;
  bool Refuse = false;
};

TEST_F(ItemBlobsTest, TheSaveLoadInterfaceTakesWholeValuesOnly) {
  TTestCollection* c = NewCollection("STORED");
  auto* store = new TBlobStore();
  c->Storage().BindItemSaveLoad(IPtr<IInterface>(static_cast<IItemSaveLoadIntf*>(store)));
  c->EnsureBlobFields().SetSorted(true);
  c->GetBlobFields()->Add("Pic");
  TTestItem* item = c->Add(1, "one");

  const std::string big(1048577, 'q');
  item->SetBlobString("Pic", big);
  EXPECT_EQ(store->Stores, 1) << "three parts, one stored value";
  const std::pair<int32_t, std::string> key{1, "Pic"};
  EXPECT_EQ(store->Blobs[key], big);
  EXPECT_EQ(item->GetBlobSize("Pic"), 1048577);
  EXPECT_EQ(item->GetBlobString("Pic"), big);

  store->Refuse = true;
  EXPECT_EQ(CodeOf([&] { item->SetBlobString("Pic", "x"); }), 403);
  EXPECT_EQ(store->Blobs[key], big);

  TTestItem* missing = c->Add(404, "no row");
  std::string value;
  EXPECT_FALSE(missing->GetServBLOB(nullptr, "Pic", value));

  // A later part without its first one is an inconsistent sequence.
  EXPECT_THROW(item->PutBlobPart("Pic", "tail", false, 2, 10, "", false), EReferentError);
}

TEST_F(ItemBlobsTest, VersionsComeFromTheInterfaceAndMustMatchTheProvider) {
  TTestCollection* c = NewCollection("VERSIONED");
  auto* store = new TBlobStore();
  c->Storage().BindItemSaveLoad(IPtr<IInterface>(static_cast<IItemSaveLoadIntf*>(store)));
  store->Versions["VERSIONED"] = 7;
  EXPECT_EQ(c->GetVersionValue(), 7u);
  c->SetVersion(9);
  EXPECT_EQ(store->Versions["VERSIONED"], 9u) << "without a provider the interface keeps the version";

  auto* provider = new TMemoryDataProvider();
  c->OpenDataProvider(provider);
  provider->SetVersion(10);
  EXPECT_EQ(c->GetVersionValue(), 9u) << "two apart is tolerated";
  provider->SetVersion(12);
  EXPECT_EQ(CodeOf([&] { c->GetVersionValue(); }), 719);
  provider->SetVersion(6);
  EXPECT_EQ(CodeOf([&] { c->GetVersionValue(); }), 719);
}

}  // namespace
}  // namespace vq::test

#include "refs/sync/transactions.h"

namespace vq::test {
namespace {

TEST_F(ItemBlobsTest, RollbackInformationOnlyForWritesAndDeletes) {
  TTestCollection* c = NewCollection("ROLLBACK");
  TTestItem* item = c->Add(1, "one");
  TActionItem action;
  action.ColName = "ROLLBACK";
  action.ItemIdent = 1;
  std::string data;
  action.Operation = otRefWriteRecord;
  c->GetRollbackInfo(&action, item, data);
  EXPECT_FALSE(data.empty());
  action.Operation = otMoveBeforePriorityItem;
  try {
    c->GetRollbackInfo(&action, item, data);
    ADD_FAILURE() << "a move has no rollback information here";
  } catch (const EBaseReferentException& e) {
    EXPECT_NE(e.Message().find("TReferentCollection.GetRollbackInfo: not supported operation otMoveBeforePriorityItem"),
              std::string::npos)
        << e.Message();
  }
}

}  // namespace
}  // namespace vq::test
