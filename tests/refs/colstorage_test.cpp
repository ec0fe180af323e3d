// The storage part of a collection: binding and letting go of its provider,
// and its blob field list.
#include <memory>
#include <optional>
#include <string>

#include "refs/storage/colstorage.h"
#include "refs/storage/memprovider.h"
#include "refs_fixture.h"
#include "rtl/stringlist.h"

namespace vq::test {
namespace {

// An owner whose fields are named apart from its properties, so a provider
// that names fields by its owner is seen to.
class TPrefixedCollection : public TFieldedSortCollection {
 public:
  TPrefixedCollection() : TFieldedSortCollection(TTestItem::StaticClass(), 4, 4) {}
  std::string GetFieldName(std::string_view propName) const override { return "OWN_" + std::string(propName); }
};

// A memory provider that notes when it is freed.
class TFreedNotingProvider : public TMemoryDataProvider {
 public:
  TFreedNotingProvider(const std::string& name, bool& freed) : TMemoryDataProvider(name), freed_(freed) {}
  ~TFreedNotingProvider() override { freed_ = true; }

 private:
  bool& freed_;
};

// The provider as it comes: its own owner class and field names.
void GiveOwnNames(TDataProvider& provider) {
  provider.OwnerClass = TTestItem::StaticClass();
  provider.FieldNameFunc = [](std::string_view name) { return "F_" + std::string(name); };
}

// However the bound provider goes (another one bound, none bound, the
// storage itself gone), an adopted one is freed and a borrowed one gets its
// own owner class and field names back: kept pointing at the owner, it would
// name fields through a collection that may be gone.
TEST(CollectionStorageTest, TheBoundProviderGoesTheSameWayHoweverItIsLetGo) {
  enum class TWay { BindAnother, BindNone, StorageGone };
  struct Case {
    const char* what;
    TProviderOwnership ownership;
    TWay way;
  } cases[] = {
      {"adopted, another bound", TProviderOwnership::Adopt, TWay::BindAnother},
      {"adopted, none bound", TProviderOwnership::Adopt, TWay::BindNone},
      {"adopted, storage gone", TProviderOwnership::Adopt, TWay::StorageGone},
      {"borrowed, another bound", TProviderOwnership::Borrow, TWay::BindAnother},
      {"borrowed, none bound", TProviderOwnership::Borrow, TWay::BindNone},
      {"borrowed, storage gone", TProviderOwnership::Borrow, TWay::StorageGone},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TPrefixedCollection owner;
    std::optional<TCollectionStorage> storage(std::in_place, owner);
    bool freed = false;
    auto* provider = new TFreedNotingProvider("ZONES", freed);
    GiveOwnNames(*provider);
    storage->Bind(provider, k.ownership);
    EXPECT_EQ(storage->Provider(), provider);
    EXPECT_EQ(storage->OwnsProvider(), k.ownership == TProviderOwnership::Adopt);
    EXPECT_TRUE(storage->HasLocalSource());
    EXPECT_EQ(provider->OwnerClass, owner.ClassType());
    EXPECT_EQ(provider->FieldNameFunc("CODE"), "OWN_CODE");

    TMemoryDataProvider other("OTHER");
    switch (k.way) {
      case TWay::BindAnother:
        storage->Bind(&other, TProviderOwnership::Borrow);
        EXPECT_EQ(storage->Provider(), &other);
        EXPECT_FALSE(storage->OwnsProvider());
        break;
      case TWay::BindNone:
        storage->Bind(nullptr, TProviderOwnership::Adopt);
        EXPECT_EQ(storage->Provider(), nullptr);
        EXPECT_FALSE(storage->OwnsProvider());
        EXPECT_FALSE(storage->HasLocalSource());
        break;
      case TWay::StorageGone:
        storage.reset();
        break;
    }
    if (k.ownership == TProviderOwnership::Adopt) {
      EXPECT_TRUE(freed);
    } else {
      EXPECT_FALSE(freed);
      EXPECT_EQ(provider->OwnerClass, TTestItem::StaticClass());
      EXPECT_EQ(provider->FieldNameFunc("CODE"), "F_CODE");
      delete provider;
    }
    storage.reset();  // the other provider goes back before it is destroyed
  }
}

// Binding the provider already bound changes nothing: taken again, the
// owner's names would be saved as the provider's own and its own lost.
TEST(CollectionStorageTest, BindingTheBoundProviderAgainKeepsWhatItCameWith) {
  TPrefixedCollection owner;
  TMemoryDataProvider provider("ZONES");
  GiveOwnNames(provider);
  {
    TCollectionStorage storage(owner);
    storage.Bind(&provider, TProviderOwnership::Borrow);
    storage.Bind(&provider, TProviderOwnership::Adopt);
    EXPECT_FALSE(storage.OwnsProvider()) << "still borrowed";
    EXPECT_EQ(provider.FieldNameFunc("CODE"), "OWN_CODE");
  }
  EXPECT_EQ(provider.OwnerClass, TTestItem::StaticClass());
  EXPECT_EQ(provider.FieldNameFunc("CODE"), "F_CODE");
}

TEST(CollectionStorageTest, ABlobFieldListGoesOnlyWhenEmpty) {
  TPrefixedCollection owner;
  TCollectionStorage storage(owner);
  EXPECT_EQ(storage.BlobFields(), nullptr);
  EXPECT_EQ(storage.BlobFieldCount(), 0);
  storage.EnsureBlobFields().Add("Picture");
  storage.DropEmptyBlobFields();
  ASSERT_NE(storage.BlobFields(), nullptr);
  EXPECT_EQ(storage.BlobFieldCount(), 1);
  storage.BlobFields()->Clear();
  storage.DropEmptyBlobFields();
  EXPECT_EQ(storage.BlobFields(), nullptr);
}

}  // namespace
}  // namespace vq::test
