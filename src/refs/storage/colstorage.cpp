#include "refs/storage/colstorage.h"

#include "rtl/stringlist.h"
#include "rtl/typinfo.h"

namespace vq {

// Out of line: the blob field list is complete here only.
TCollectionStorage::TCollectionStorage(TFieldedSortCollection& owner) : owner_(owner) {}

TCollectionStorage::~TCollectionStorage() { Release(); }

void TCollectionStorage::Bind(TDataProvider* provider, TProviderOwnership ownership) {
  if (provider == provider_) return;
  Release();
  if (provider == nullptr) return;
  provider_ = provider;
  ownsProvider_ = ownership == TProviderOwnership::Adopt;
  savedOwnerClass_ = provider->OwnerClass;
  savedFieldNameFunc_ = provider->FieldNameFunc;
  provider->OwnerClass = owner_.ClassType();
  TFieldedSortCollection& owner = owner_;
  provider->FieldNameFunc = [&owner](std::string_view prop) { return owner.GetFieldName(prop); };
}

void TCollectionStorage::Release() {
  if (provider_ == nullptr) return;
  if (TRecordHandler* handler = provider_->FindHandler(owner_.GetItemClass())) handler->Release();
  if (ownsProvider_) {
    delete provider_;
  } else {
    provider_->OwnerClass = savedOwnerClass_;
    provider_->FieldNameFunc = std::move(savedFieldNameFunc_);
  }
  provider_ = nullptr;
  ownsProvider_ = false;
  savedOwnerClass_ = nullptr;
  savedFieldNameFunc_ = nullptr;
}

void TCollectionStorage::OpenProvider() {
  provider_->SetActive(true);
  if (!blobFields_) {
    blobFields_ = std::make_unique<TStringList>();
    blobFields_->SetCaseSensitive(false);
    blobFields_->SetDuplicates(vq::dupIgnore);
    blobFields_->SetSorted(true);
  }
  provider_->EnumBlobNames(*blobFields_);
  // A published property stored with the item itself is no blob of its own.
  if (const TClass itemClass = owner_.GetItemClass()) {
    for (int i = blobFields_->Count() - 1; i >= 0; --i) {
      const TPropInfo* prop = itemClass->FindProperty(blobFields_->Get(i));
      if (prop != nullptr && prop->StoredIsConstant() && prop->StoredConst &&
          (prop->HasSetter() || prop->Kind == tkClass))
        blobFields_->Delete(i);
    }
  }
  DropEmptyBlobFields();
  provider_->EnsureItemHandler(owner_.GetItemClass());
  provider_->AfterOpen();
}

TStringList& TCollectionStorage::EnsureBlobFields() {
  if (!blobFields_) blobFields_ = std::make_unique<TStringList>();
  return *blobFields_;
}

int32_t TCollectionStorage::BlobFieldCount() const { return blobFields_ ? blobFields_->Count() : 0; }

void TCollectionStorage::ClearBlobFields() { blobFields_.reset(); }

void TCollectionStorage::DropEmptyBlobFields() {
  if (blobFields_ && blobFields_->Count() == 0) blobFields_.reset();
}

}  // namespace vq
