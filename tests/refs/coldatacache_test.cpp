// The collection-data cache: answers whole-collection requests from the
// cache while the version and mask hold, and writes again after a change.
#include <gtest/gtest.h>

#include "refs/refs_fixture.h"
#include "refs/storage/coldatacache.h"
#include "refs/sync/refremote.h"
#include "rtl/streams.h"

namespace vq::test {
namespace {

class TCountingCache : public TNetStreamDatasCache {
 public:
  void WriteCollectionData(const std::string& server, const std::string& station, TStream& stream,
                           const std::string& mask, TObject* object, const std::string& clientVersion) override {
    ++Writes;
    LastObject = object;
    if (Fail) throw EConvertError("disk full");
    TNetStreamDatasCache::WriteCollectionData(server, station, stream, mask, object, clientVersion);
  }
  int Writes = 0;
  TObject* LastObject = nullptr;
  bool Fail = false;
};

class CollectionDatasCache : public RefsFixture {
 protected:
  CollectionDatasCache() {
    SetCollectionDatasCacheClass([] { return std::make_unique<TCountingCache>(); });
    cache_ = static_cast<TCountingCache*>(GetCollectionDatasCache());
    taxes_ = NewCollection("TAXES");
    taxes_->Add(1, "VAT");
    taxes_->Add(2, "Sales");
    taxes_->SetVersion(10);
  }
  ~CollectionDatasCache() override { FreeCollectionDatasCache(); }

  std::string Get(TReferentCollection* c, bool latest = true, int32_t oneItem = kWholeCollection) {
    std::string data;
    uint32_t version = 0;
    cache_->getCollectionData(c, oneItem, data, version, latest, "7.6.3.0", "CASH1", "SERVER");
    lastVersion_ = version;
    return data;
  }

  TCountingCache* cache_ = nullptr;
  TTestCollection* taxes_ = nullptr;
  uint32_t lastVersion_ = 0;
};

TEST_F(CollectionDatasCache, WholeCollectionIsWrittenOnceThenServedUntilInvalidated) {
  std::string first = Get(taxes_);
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(lastVersion_, 10u);
  EXPECT_EQ(cache_->LastObject, taxes_);
  EXPECT_EQ(Get(taxes_), first);
  EXPECT_EQ(cache_->Writes, 1);
  // After Invalidate the same version is written again.
  cache_->Invalidate(taxes_);
  EXPECT_EQ(Get(taxes_), first);
  EXPECT_EQ(cache_->Writes, 2);
  // A new version is written again when the latest is asked for.
  taxes_->Add(3, "Service");
  taxes_->SetVersion(11);
  std::string second = Get(taxes_);
  EXPECT_EQ(cache_->Writes, 3);
  EXPECT_NE(second, first);
  EXPECT_EQ(lastVersion_, 11u);
}

TEST_F(CollectionDatasCache, InvalidatedDataOfACollectionAtVersionZeroAreWrittenAgain) {
  taxes_->SetVersion(0);
  std::string first = Get(taxes_);
  cache_->Invalidate(taxes_);
  EXPECT_EQ(Get(taxes_), first);
  EXPECT_EQ(cache_->Writes, 2);
}

TEST_F(CollectionDatasCache, WithoutLatestAnOlderVersionWithTheSameMaskServes) {
  std::string first = Get(taxes_);
  taxes_->SetVersion(12);
  EXPECT_EQ(Get(taxes_, false), first);
  EXPECT_EQ(lastVersion_, 10u);  // the cached data's own version
  EXPECT_EQ(cache_->Writes, 1);
  Get(taxes_, true);
  EXPECT_EQ(cache_->Writes, 2);
}

TEST_F(CollectionDatasCache, OneItemRequestsAndUnnumberedCollectionsAreNeverCached) {
  Get(taxes_, true, 2);
  Get(taxes_, true, 2);
  EXPECT_EQ(cache_->Writes, 2);
  EXPECT_EQ(cache_->LastObject, taxes_->FindItemWait(2, false));
  Get(taxes_);  // the one-item requests left no entry behind
  EXPECT_EQ(cache_->Writes, 3);

  TTestCollection* plain = NewCollection("NOTES");
  ASSERT_EQ(plain->GetRefID(), 0);
  plain->Add(1, "x");
  Get(plain);
  Get(plain);
  EXPECT_EQ(cache_->Writes, 5);
  EXPECT_EQ(cache_->GetCachedData("LatestVersion", plain), nullptr);
}

TEST_F(CollectionDatasCache, DisabledCacheAndWriteFailures) {
  cache_->Enabled = false;
  Get(taxes_);
  Get(taxes_);
  EXPECT_EQ(cache_->Writes, 2);
  cache_->Enabled = true;
  cache_->Fail = true;
  EXPECT_EQ(CodeOf([&] { Get(taxes_); }), 458);
  EXPECT_EQ(log_->Count("Error writing collection TAXES: EConvertError(disk full)"), 1);
  // The collection is not left locked by the failure.
  cache_->Fail = false;
  EXPECT_FALSE(Get(taxes_).empty());
}

TEST_F(CollectionDatasCache, ListsMatchNumbersAndUpperCaseNames) {
  cache_->ListA->Add("12");
  cache_->ListB->Add("TAXES");
  EXPECT_TRUE(cache_->InListA(taxes_));
  EXPECT_TRUE(cache_->InListB(taxes_));
  EXPECT_FALSE(cache_->InListA(NewCollection("NOTES")));
}

TEST(CollectionDatasCacheClass, NoCacheWithoutAnInstalledClass) {
  FreeCollectionDatasCache();
  EXPECT_EQ(GetCollectionDatasCache(), nullptr);
}

}  // namespace
}  // namespace vq::test
