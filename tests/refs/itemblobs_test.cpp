#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "refs/itemblobs.h"
#include "refs/memprovider.h"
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

class ItemBlobsTest : public RefsFixture {
 protected:
  // A collection over a provider that knows the blob "Pic", with items 1 and 2.
  TTestCollection* NewBlobCollection(TPartsProvider*& provider, const std::string& name = "BLOBS") {
    TTestCollection* c = NewCollection(name);
    provider = new TPartsProvider();
    provider->AddBlobName("Pic");
    c->OwnsProvider = true;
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
  auto* item = static_cast<TTestItem*>(c->FindItem(1));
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
  auto* item = static_cast<TTestItem*>(c->FindItem(1));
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
  auto* source = static_cast<TTestItem*>(c->FindItem(1));
  auto* target = static_cast<TTestItem*>(c->FindItem(2));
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
  auto* item = static_cast<TTestItem*>(c->FindItem(1));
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
