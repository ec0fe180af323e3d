// The storage part of a reference collection: the local sources its rows
// live in (a data provider it adopts or borrows, the local database's
// save/load interface), the table they are kept under and the names of its
// blob fields. The collection holds one and loads, saves and versions its
// items through it (colload.cpp, collblobs.cpp, refversions.cpp).
//
// Threads: used as its collection is, by kernel tasks holding the baton.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "refs/storage/dataprovider.h"
#include "rtl/intf.h"

namespace vq {

class TStringList;

// Whether a collection frees its provider when it lets it go, or hands a
// borrowed one back as it found it (owner class, field names).
enum class TProviderOwnership : uint8_t { Adopt, Borrow };

class TCollectionStorage {
 public:
  // owner: the collection whose class, item class and field names a bound
  // provider takes on.
  explicit TCollectionStorage(TFieldedSortCollection& owner);
  // Lets the provider go as Release does.
  ~TCollectionStorage();
  TCollectionStorage(const TCollectionStorage&) = delete;
  TCollectionStorage& operator=(const TCollectionStorage&) = delete;

  // --- the data provider
  // The bound provider, null when none.
  TDataProvider* Provider() const { return provider_; }
  // The bound provider is freed when it goes.
  bool OwnsProvider() const { return ownsProvider_; }
  bool HasRecordProvider() const { return provider_ != nullptr && provider_->IsRecordBased(); }
  // Lets the provider before go, then binds provider (null: none): it names
  // its fields by the owner's GetFieldName and its owner class is the
  // owner's class until it goes; a borrowed one's own are kept to hand back.
  // Nothing when provider is the one bound.
  void Bind(TDataProvider* provider, TProviderOwnership ownership);
  // Gives the provider up: the handler of the owner's item class is
  // released, then an adopted provider is freed and a borrowed one gets its
  // owner class and field names back. Nothing without a provider.
  void Release();
  // Activates the provider (which must be bound), reads its blob names less
  // the item class's constantly stored published properties that have a
  // setter or are objects, makes its item handler ready and calls AfterOpen.
  // Raises what the provider raises.
  void OpenProvider();
  // The provider's bulk update around a batch or a stream load; nothing
  // without a provider.
  void BeginBulkWrite() {
    if (provider_ != nullptr) provider_->BeginUpdate();
  }
  void EndBulkWrite() {
    if (provider_ != nullptr) provider_->EndUpdate();
  }

  // --- the local database
  // The local database's save/load interface, null when none.
  const IPtr<IInterface>& ItemSaveLoad() const { return itemSaveLoad_; }
  // Binds the local database's save/load interface (null: unbinds it).
  void BindItemSaveLoad(IPtr<IInterface> intf) { itemSaveLoad_ = std::move(intf); }
  // A provider or a local database holds the rows.
  bool HasLocalSource() const { return provider_ != nullptr || itemSaveLoad_; }

  // --- table and blob fields
  // The table the rows are kept in, as the loader or the provider names it
  // (empty: the collection's name).
  const std::string& TableName() const { return tableName_; }
  void SetTableName(std::string name) { tableName_ = std::move(name); }
  // The names of the blob fields, null until the first is named.
  TStringList* BlobFields() const { return blobFields_.get(); }
  // The list, made empty (unsorted) when there is none.
  TStringList& EnsureBlobFields();
  int32_t BlobFieldCount() const;
  // A list left empty goes: the collection then has no blob fields.
  void DropEmptyBlobFields();
  void ClearBlobFields();

 private:
  TFieldedSortCollection& owner_;
  TDataProvider* provider_ = nullptr;
  bool ownsProvider_ = false;
  // What a borrowed provider held before it was bound.
  TClass savedOwnerClass_ = nullptr;
  TFieldNameFunc savedFieldNameFunc_;
  IPtr<IInterface> itemSaveLoad_;
  std::string tableName_;
  std::unique_ptr<TStringList> blobFields_;
};

}  // namespace vq
