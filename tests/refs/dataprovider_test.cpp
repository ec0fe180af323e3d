#include <map>
#include <set>
#include <string>
#include <vector>

#include "refs/items/validators.h"
#include "refs/storage/memprovider.h"
#include "refs_fixture.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"

namespace vq::test {
namespace {

using DataProviderTest = RefsFixture;

// A provider whose handler fails on store.
class TFailingProvider : public TMemoryDataProvider {
 public:
  TRecordHandlerClass GetHandlerClass(TClass) override {
    return [](TDataProvider* p) -> std::unique_ptr<TRecordHandler> {
      struct Failing : TRecordHandler {
        using TRecordHandler::TRecordHandler;
        void StoreItem(TObject*, TDataProvider*) override { throw EConvertError("store failed"); }
        void LoadItem(TObject*, TDataProvider*) override {}
        void Initialize(TClass, TDataProvider*, int32_t, const TFieldNameFunc&) override { KeyFields = {"Id"}; }
      };
      return std::make_unique<Failing>(p);
    };
  }
};

// A provider without handlers.
class TNoHandlerProvider : public TMemoryDataProvider {
 public:
  TRecordHandlerClass GetHandlerClass(TClass) override { return nullptr; }
};

TEST_F(DataProviderTest, WriteModesPositionStoreAndPost) {
  TMemoryDataProvider p;
  TTestItem item(5);
  item.Code = 42;
  item.Title = "Five";
  const int32_t key[] = {5};

  p.WriteItem(&item, key, TDataProvider::wmWrite);  // absent: appended
  EXPECT_EQ(p.AppendCount, 1);
  EXPECT_EQ(p.Records().at(5).Fields.at("Code"), "42");
  item.Code = 43;
  p.WriteItem(&item, key, TDataProvider::wmWrite);  // present: edited
  EXPECT_EQ(p.EditCount, 1);
  p.WriteItem(&item, key, TDataProvider::wmUpdate);
  EXPECT_EQ(p.EditCount, 2);
  EXPECT_EQ(p.Records().at(5).Fields.at("Code"), "43");
  p.WriteItem(&item, key, TDataProvider::wmInsert);
  EXPECT_EQ(p.AppendCount, 2);
  EXPECT_EQ(p.PostCount, 4);

  TTestItem loaded(5);
  ASSERT_TRUE(p.LocateKeys(key));
  p.LoadItemFromRecord(&loaded);
  EXPECT_EQ(loaded.Code, 43);
  EXPECT_EQ(loaded.Title, "Five");
}

// One provider stores items of several classes: each class gets its own handler,
// also when another class's handler was made first.
TEST_F(DataProviderTest, ItemsOfSeveralClassesAreEachStoredThroughTheirOwnHandler) {
  TMemoryDataProvider p;
  TTestItem first(1);
  first.Code = 11;
  TTestChildItem second;
  second.Code = 22;
  const int32_t k1[] = {1}, k2[] = {2};
  p.WriteItem(&first, k1, TDataProvider::wmWrite);
  p.WriteItem(&second, k2, TDataProvider::wmWrite);
  first.Code = 12;
  p.WriteItem(&first, k1, TDataProvider::wmWrite);
  EXPECT_EQ(p.Records().at(1).Fields.at("Code"), "12");
  ASSERT_TRUE(p.Records().at(2).Fields.contains("Code")) << "the second class's item was not stored";
  EXPECT_EQ(p.Records().at(2).Fields.at("Code"), "22");
  EXPECT_NE(p.FindHandler(TTestChildItem::StaticClass()), nullptr);
}

// Stored numbers read back exactly, also those a 15-digit text would round,
// whatever the decimal separator.
TEST_F(DataProviderTest, StoredNumbersReadBackExactlyUnderEitherDecimalSeparator) {
  const char before = FormatSettings().DecimalSeparator;
  ScopeExit restore([&] { FormatSettings().DecimalSeparator = before; });
  const double values[] = {0.0, -2.5, 0.1 + 0.2, 1.0 / 3.0, 1e300, -4.9e-324, 123456789012345678.0};
  for (const char separator : {'.', ','}) {
    FormatSettings().DecimalSeparator = separator;
    TMemoryDataProvider p;
    for (const double v : values) {
      SCOPED_TRACE(std::string(1, separator) + " " + std::to_string(v));
      TTestItem item(1);
      item.Rate = v;
      item.When = -v;
      item.Code = 7;
      const int32_t key[] = {1};
      p.WriteItem(&item, key, TDataProvider::wmWrite);
      TTestItem loaded(1);
      ASSERT_TRUE(p.LocateKeys(key));
      p.LoadItemFromRecord(&loaded);
      EXPECT_EQ(loaded.Rate, v);
      EXPECT_EQ(loaded.When, -v);
      EXPECT_EQ(loaded.Code, 7);
    }
  }
}

TEST_F(DataProviderTest, UpdateOfAMissingRecordRaisesRecordNotFoundAndPostsNothing) {
  TMemoryDataProvider p;
  TTestItem item(5);
  const int32_t keys[] = {5, 7};
  try {
    p.WriteItem(&item, keys, TDataProvider::wmUpdate);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Record not found for 5, 7");
  }
  EXPECT_EQ(p.PostCount, 0);
  EXPECT_TRUE(p.Records().empty());
}

TEST_F(DataProviderTest, FailingStoreCancelsOnceAndRaisesAgain) {
  TFailingProvider p;
  TTestItem item(5);
  const int32_t key[] = {5};
  EXPECT_THROW(p.WriteItem(&item, key, TDataProvider::wmWrite), EConvertError);
  EXPECT_EQ(p.CancelCount, 1);
  EXPECT_EQ(p.PostCount, 0);
  EXPECT_TRUE(p.Records().empty()) << "the appended record was dropped";
}

// A handler that writes part of the record and then fails, as a store
// refused half way does.
class THalfWritingProvider : public TMemoryDataProvider {
 public:
  TRecordHandlerClass GetHandlerClass(TClass itemClass) override {
    if (!FailNext) return TMemoryDataProvider::GetHandlerClass(itemClass);
    return [](TDataProvider* p) -> std::unique_ptr<TRecordHandler> {
      struct HalfWriting : TRecordHandler {
        using TRecordHandler::TRecordHandler;
        void StoreItem(TObject*, TDataProvider* provider) override {
          auto& fields = static_cast<TMemoryDataProvider*>(provider)->CurrentRecord().Fields;
          fields["Code"] = "999";
          fields["Added"] = "new";
          throw EConvertError("store failed");
        }
        void LoadItem(TObject*, TDataProvider*) override {}
        void Initialize(TClass, TDataProvider*, int32_t, const TFieldNameFunc&) override { KeyFields = {"Id"}; }
      };
      return std::make_unique<HalfWriting>(p);
    };
  }
  bool FailNext = false;
};

// An edit that fails leaves the record as it was, every field of it; the
// next edit writes over the fields it stores and keeps the ones it does not.
TEST_F(DataProviderTest, FailedEditRestoresTheWholeRecordAndLaterEditsKeepForeignFields) {
  THalfWritingProvider p;
  TTestItem item(5);
  item.Code = 42;
  item.Title = "Five";
  const int32_t key[] = {5};
  p.WriteItem(&item, key, TDataProvider::wmWrite);
  p.Records().at(5).Fields["Extra"] = "kept";
  using TFieldMap = std::map<std::string, std::string>;
  const TFieldMap before = p.Records().at(5).Fields;

  p.FreeHandlers();
  p.FailNext = true;
  EXPECT_THROW(p.WriteItem(&item, key, TDataProvider::wmWrite), EConvertError);
  EXPECT_EQ(p.CancelCount, 1);
  EXPECT_EQ(TFieldMap(p.Records().at(5).Fields), before);

  p.FreeHandlers();
  p.FailNext = false;
  for (int code : {43, 44}) {
    item.Code = code;
    p.WriteItem(&item, key, TDataProvider::wmWrite);
    EXPECT_EQ(p.Records().at(5).Fields.at("Code"), std::to_string(code));
  }
  EXPECT_EQ(p.Records().at(5).Fields.at("Extra"), "kept");
  EXPECT_EQ(p.Records().at(5).Fields.at("Title"), "Five");
  EXPECT_FALSE(p.Records().at(5).Fields.contains("Added"));
}

// Records are found by key through an index kept beside the ordered map: it
// follows appends, deletes (keys that share a probe run included), records
// added straight into the map and a zap. Enough records that look-ups read
// ahead, over the largest key and a record without fields too.
TEST_F(DataProviderTest, RecordsAreFoundByKeyAcrossAppendsDeletesDirectChangesAndZap) {
  TMemoryDataProvider p;
  p.AddBlobName("Picture");
  std::vector<int32_t> keys;
  for (int32_t k = 1; k <= 5000; ++k) keys.push_back(k);
  for (int32_t k = 1; k <= 300; ++k) keys.push_back(k * 65536);  // the same low bits
  for (int32_t k : {-1, -65536, 0, 2147483647, -2147483647 - 1}) keys.push_back(k);
  TTestItem item;
  for (int32_t k : keys) {
    item.Code = k;
    const int32_t key[] = {k};
    p.WriteItem(&item, key, TDataProvider::wmWrite);
  }
  const int32_t bare[] = {5001};
  ASSERT_TRUE(p.WriteBlobPartFor(bare, 7, 0, "blob only", "Picture"));
  keys.push_back(5001);
  ASSERT_EQ(p.Records().size(), keys.size());
  std::set<int32_t> deleted;
  for (std::size_t i = 0; i < keys.size(); i += 3) {
    const int32_t key[] = {keys[i]};
    ASSERT_TRUE(p.Locate(nullptr, key)) << keys[i];
    p.DeleteRecord();
    deleted.insert(keys[i]);
  }
  for (int32_t k : keys) {
    const int32_t key[] = {k};
    ASSERT_EQ(p.Locate(nullptr, key), !deleted.contains(k)) << k;
    if (!deleted.contains(k) && k != 5001) {
      EXPECT_EQ(p.GetInt64Field("Code"), k);
    }
  }

  p.Records()[123456].Fields["Code"] = "7";
  p.Records().erase(2);
  const int32_t added[] = {123456}, gone[] = {2};
  ASSERT_TRUE(p.Locate(nullptr, added));
  EXPECT_EQ(p.GetInt64Field("Code"), 7);
  EXPECT_FALSE(p.Locate(nullptr, gone));

  ASSERT_TRUE(p.Locate(nullptr, added));
  p.ZapData();
  EXPECT_FALSE(p.FieldHasValue("Code")) << "no record stays current after a zap";
  const int32_t three[] = {3};
  EXPECT_FALSE(p.Locate(nullptr, three));
  p.WriteItem(&item, three, TDataProvider::wmWrite);
  EXPECT_TRUE(p.Locate(nullptr, three));
  EXPECT_EQ(p.Records().size(), 1u);
}

TEST_F(DataProviderTest, WithoutHandlerClassNothingIsInitialisedOrMoved) {
  TNoHandlerProvider p;
  p.EnsureItemHandler(TTestItem::StaticClass());
  EXPECT_EQ(p.FindHandler(TTestItem::StaticClass()), nullptr);
  TTestItem item(1);
  item.Code = 9;
  const int32_t key[] = {1};
  p.WriteItem(&item, key, TDataProvider::wmWrite);
  EXPECT_TRUE(p.Records().at(1).Fields.empty());
  p.LoadItemFromRecord(&item);
  EXPECT_EQ(item.Code, 9);
  EXPECT_THROW(p.LoadItemFromRecord(nullptr), EAssertionFailed);
}

TEST_F(DataProviderTest, BaseOperationsThatAssertAndCountersThatStayPositive) {
  struct Minimal : TMemoryDataProvider {
    void internalAppendRecordWithInstance(TObject* i, TProviderKeys k) override {
      TDataProvider::internalAppendRecordWithInstance(i, k);
    }
    void ZapData() override { TDataProvider::ZapData(); }
  } p;
  const int32_t key[] = {1};
  try {
    p.AppendRecordFor(nullptr, key);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("TDataProvider.internalAppendRecordWithInstance: no implementation"),
              std::string::npos);
    EXPECT_EQ(e.FileName(), "STANDART/refprov");
  }
  EXPECT_THROW(p.ZapData(), EAssertionFailed);
  p.LeaveBlobLoading();
  EXPECT_EQ(p.BlobLoadDepth, 0);
  p.EnterBlobLoading();
  EXPECT_EQ(p.BlobLoadDepth, 1);
}

TEST_F(DataProviderTest, BlobReadsSetTheTransferFlagOnlyForTheCall) {
  struct Throwing : TMemoryDataProvider {
    int64_t GetBlobSize(TProviderKeys, bool&, std::string_view) override { throw EReadError("gone"); }
  } p;
  p.AddBlobName("Picture");
  const int32_t key[] = {3};
  EXPECT_TRUE(p.WriteBlobPartFor(key, 7, 0, "abcdef", "Picture"));
  EXPECT_FALSE(p.WriteBlobPartFor(key, 7, 0, "x", "Unknown"));
  std::string data;
  bool found = false, more = false;
  p.ReadBlobPartFor(key, data, found, 4, 1, more, "Picture");
  EXPECT_TRUE(found);
  EXPECT_EQ(data, "bcde");
  EXPECT_TRUE(more);
  EXPECT_EQ(p.Flags & TDataProvider::kTransferFlag, 0);
  EXPECT_THROW(p.GetBlobSizeFor(key, found, "Picture"), EReadError);
  EXPECT_EQ(p.Flags & TDataProvider::kTransferFlag, 0) << "cleared when the query fails";
}

TEST_F(DataProviderTest, LocateByStringFieldAndTheNamedRegistry) {
  TMemoryDataProvider p;
  for (int id : {1, 2, 3}) p.Records()[id].Fields["Name"] = "n" + std::to_string(id);
  EXPECT_TRUE(p.LocateKeys({}));
  std::vector<int32_t> keys;
  p.GetRecordKeys(keys);
  EXPECT_EQ(keys, std::vector<int32_t>{1});
  const int32_t two[] = {2};
  EXPECT_TRUE(p.LocateByStringField(two, "n2", "Name"));
  EXPECT_FALSE(p.LocateByStringField(two, "N2", "Name")) << "case-sensitive";

  auto* named = new TMemoryDataProvider("cache");
  TDataProvider::RegisterProvider("Cache", named);
  EXPECT_EQ(TDataProvider::FindProviderByName("CACHE"), named);
  delete named;
  EXPECT_EQ(TDataProvider::FindProviderByName("CACHE"), nullptr) << "a provider leaves the registry when freed";
}

TEST_F(DataProviderTest, FieldedCollectionRefusesDuplicatesButDropsThemWhileFilling) {
  TTestCollection* c = NewCollection("TAXES");
  c->Add(1);
  EXPECT_THROW(c->Add(1), EListError);
  c->SetUpdating(true);
  EXPECT_EQ(c->Add(1), nullptr);
  c->SetUpdating(false);
  EXPECT_EQ(c->GetCount(), 1);
  EXPECT_EQ(log_->Count("381: TFieldedSortCollection.DuplicateError: Item with id 1 already exists. Item ignored in "
                        "Test item."),
            1);
  EXPECT_EQ(c->GetFieldName("Code"), "Code");
}

TEST_F(DataProviderTest, CollectionOpensItsProviderAndKeepsOnlyRealBlobNames) {
  auto* p = new TMemoryDataProvider("TAXES");
  p->AddBlobName("Title");  // a stored, writable published property: not a blob
  p->AddBlobName("Picture");
  auto* c = new TTestCollection();
  c->OpenDataProvider(p);
  EXPECT_EQ(c->GetNameText(), "TAXES") << "named after its provider";
  EXPECT_EQ(c->GetRefID(), 12);
  EXPECT_TRUE(p->GetActive());
  ASSERT_TRUE(c->GetBlobFields());
  EXPECT_EQ(c->GetBlobFields()->Count(), 1);
  EXPECT_EQ(c->GetBlobFields()->Get(0), "Picture");
  EXPECT_NE(p->FindHandler(TTestItem::StaticClass()), nullptr);

  auto* plain = new TMemoryDataProvider("PLAIN");
  auto* d = new TTestCollection();
  d->OpenDataProvider(plain);
  EXPECT_FALSE(d->GetBlobFields()) << "no blobs: no list";
}

TEST_F(DataProviderTest, ValidationWithoutRegistryChangesNothingAndWithOneWalksMostDerivedFirst) {
  TTestChildItem item;
  EXPECT_NO_THROW(item.Validate());
  struct Recorder : TReferentItemValidators {
    std::vector<TClass>* seen;
    void Validate(TClass cls, TReferentItem*) override { seen->push_back(cls); }
  };
  std::vector<TClass> seen;
  auto recorder = std::make_unique<Recorder>();
  recorder->seen = &seen;
  ReferentItemValidators() = std::move(recorder);
  item.Validate();
  ReferentItemValidators().reset();
  EXPECT_EQ(seen, (std::vector<TClass>{TTestChildItem::StaticClass(), TTestItem::StaticClass()}));
}

}  // namespace
}  // namespace vq::test
