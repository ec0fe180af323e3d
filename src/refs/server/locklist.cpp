#include "refs/server/locklist.h"

#include "refs/items/refcollection.h"

namespace vq {

VQ_BEGIN_CLASS(TLockItem)
VQ_PROP(Kind, &TLockItem::Kind, &TLockItem::Kind);
VQ_PROP(WeakCount, &TLockItem::WeakCount, &TLockItem::WeakCount);
VQ_END_CLASS

VQ_BEGIN_CLASS(TLockItems)
VQ_END_CLASS

VQ_BEGIN_CLASS(TLockList)
VQ_END_CLASS

TLockItems::TLockItems() {
  SetLimit(10);
  SetDelta(10);
  Duplicates = dupError;
  ItemClass = TLockItem::StaticClass();
}

TLockItems::~TLockItems() = default;

TLockItem* TLockItems::AddEntry(int32_t ident, uint8_t kind) {
  auto* entry = static_cast<TLockItem*>(CreateItem(ident));
  entry->Kind = kind;
  return entry;
}

TLockList::TLockList(TReferentCollection* collection) : Collection(collection) {}

// The base destructor would free the entries without correcting the
// collection-wide list: a station that goes releases its locks.
TLockList::~TLockList() { FreeAll(); }

TLockItems& TLockList::Shared() {
  if (Collection == nullptr) AssertFailed("Lock list without collection", "STANDART/referent", __LINE__);
  return *Collection->GetLockItems();
}

void TLockList::Remove(TLockItem* entry) {
  Delete(entry);
  FreeItem(entry);
}

bool TLockList::AddWeakLock(int32_t ident) {
  TLockItems& shared = Shared();
  TLockItem* all = shared.Find(ident);
  TLockItem* own = Find(ident);
  if (all != nullptr) {
    if (own != nullptr) {
      if (own->Kind != all->Kind) AssertFailed("Lock kinds differ", "STANDART/referent", __LINE__);
    } else {
      if (all->Kind != TLockItem::lkWeak) return false;
      own = AddEntry(ident, TLockItem::lkWeak);
    }
  } else {
    all = shared.AddEntry(ident, TLockItem::lkWeak);
    own = AddEntry(ident, TLockItem::lkWeak);
  }
  ++all->WeakCount;
  ++own->WeakCount;
  return true;
}

bool TLockList::AddRecordLock(int32_t ident, bool& wasFree) {
  TLockItems& shared = Shared();
  TLockItem* all = shared.Find(ident);
  TLockItem* own = Find(ident);
  if (all != nullptr && own == nullptr) return false;
  if (all != nullptr) {
    wasFree = all->Kind == TLockItem::lkWeak;
    if (all->Kind == TLockItem::lkRecord) return true;
    if (own->WeakCount != all->WeakCount) return false;
    all->Kind = TLockItem::lkRecord;
    own->Kind = TLockItem::lkRecord;
    return true;
  }
  shared.AddEntry(ident, TLockItem::lkRecord);
  AddEntry(ident, TLockItem::lkRecord);
  wasFree = true;
  return true;
}

bool TLockList::IsRecordWriteLock(int32_t ident) {
  TLockItem* own = Find(ident);
  return own != nullptr && own->Kind == TLockItem::lkRecord;
}

bool TLockList::IsRecordWeakLock(int32_t ident) {
  TLockItem* own = Find(ident);
  return own != nullptr && own->Kind == TLockItem::lkWeak;
}

bool TLockList::UnlockRecord(int32_t ident) {
  TLockItem* own = Find(ident);
  if (own == nullptr || own->Kind != TLockItem::lkRecord) return false;
  if (own->WeakCount > 0) {
    own->Kind = TLockItem::lkWeak;
    if (TLockItem* all = Shared().Find(ident)) all->Kind = TLockItem::lkWeak;
  } else {
    Remove(own);
  }
  return true;
}

bool TLockList::UnlockWeak(int32_t ident) {
  TLockItem* own = Find(ident);
  if (own == nullptr || own->WeakCount <= 0) return false;
  if (own->WeakCount > 1 || own->Kind == TLockItem::lkRecord) {
    --own->WeakCount;
    if (TLockItem* all = Shared().Find(ident)) --all->WeakCount;
  } else {
    Remove(own);
  }
  return true;
}

void TLockList::FreeItem(void* p) {
  auto* entry = static_cast<TLockItem*>(p);
  if (entry == nullptr) return;
  if (Collection != nullptr && Collection->GetLockItems() != nullptr) {
    TLockItems& shared = *Collection->GetLockItems();
    if (TLockItem* all = shared.Find(entry->GetIdent())) {
      all->WeakCount -= entry->WeakCount;
      if (all->Kind == TLockItem::lkRecord || all->WeakCount <= 0) {
        shared.Delete(all);
        all->Free();
      }
    }
  }
  entry->Free();
}

}  // namespace vq
