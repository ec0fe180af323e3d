#include "refs/storage/dataprovider.h"

#include <mutex>

#include "refs/items/referrors.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr const char* kDataProviderUnit = "STANDART/refprov";

[[noreturn]] void NotImplemented(const char* what, int line) { AssertFailed(what, kDataProviderUnit, line); }

// Name -> provider, names without case, duplicates allowed. Providers still
// registered at shutdown are freed, each failure swallowed.
struct TProviderRegistry {
  std::mutex m;
  std::vector<std::pair<std::string, TDataProvider*>> entries;
  ~TProviderRegistry() {
    std::vector<TDataProvider*> left;
    {
      std::lock_guard lock(m);
      for (auto& e : entries) left.push_back(e.second);
      entries.clear();
    }
    for (TDataProvider* p : left) {
      try {
        delete p;
      } catch (...) {
      }
    }
  }
};

TProviderRegistry& Registry() {
  static TProviderRegistry registry;
  return registry;
}

std::string KeysText(TProviderKeys keys) {
  std::string text;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i) text += ", ";
    text += std::to_string(keys[i]);
  }
  return text;
}

}  // namespace

// --- TFieldedSortCollection

VQ_BEGIN_CLASS(TFieldedSortCollection)
VQ_END_CLASS

TFieldedSortCollection::TFieldedSortCollection() { Duplicates = dupError; }

TFieldedSortCollection::TFieldedSortCollection(TClass itemClass, int32_t capacity, int32_t delta) {
  SetDelta(delta);
  SetLimit(capacity);
  SetItemClass(itemClass);
  Duplicates = dupError;
}

void TFieldedSortCollection::DuplicateError(int32_t key) {
  if (!Updating) TSortCollection::DuplicateError(key);
  ProcessErrorDescr(eDuplicateRecord, {"TFieldedSortCollection.DuplicateError", key, GetCollectionName()});
}

// --- TDataProvider

TDataProvider::TDataProvider(std::initializer_list<int32_t>) {}

TDataProvider::~TDataProvider() {
  FreeHandlers();
  TProviderRegistry& r = Registry();
  std::lock_guard lock(r.m);
  std::erase_if(r.entries, [this](const auto& e) { return e.second == this; });
}

void TDataProvider::internalAppendRecordWithInstance(TObject*, TProviderKeys) {
  NotImplemented("TDataProvider.internalAppendRecordWithInstance: no implementation", __LINE__);
}

void TDataProvider::RecordNotFound(TProviderKeys keys) { throw Exception("Record not found for " + KeysText(keys)); }

bool TDataProvider::DeleteRecord() { NotImplemented("TDataProvider.DeleteRecord: no implementation", __LINE__); }

void TDataProvider::PostItem(TObject*, bool, const std::function<void()>&) {
  NotImplemented("TDataProvider.PostItem: no implementation", __LINE__);
}

void TDataProvider::SetInt64Field(std::string_view, int64_t) {
  NotImplemented("TDataProvider.SetInt64Field: no implementation", __LINE__);
}

void TDataProvider::SetFloatField(std::string_view, double) {
  NotImplemented("TDataProvider.SetFloatField: no implementation", __LINE__);
}

void TDataProvider::ForceCollectionWrite(bool) { NotImplemented("ForceCollectionWrite not implemented", __LINE__); }

void TDataProvider::ZapData() { NotImplemented("TDataProvider.ZapData: no implementation", __LINE__); }

void TDataProvider::Edit() { NotImplemented("TDataProvider.Edit: no implementation", __LINE__); }

void TDataProvider::Post() { NotImplemented("TDataProvider.Post: no implementation", __LINE__); }

TDataProvider* TDataProvider::FindProviderByName(std::string_view name) {
  TProviderRegistry& r = Registry();
  std::lock_guard lock(r.m);
  for (auto& e : r.entries)
    if (SameText(e.first, name)) return e.second;
  return nullptr;
}

void TDataProvider::RegisterProvider(std::string_view name, TDataProvider* provider) {
  TProviderRegistry& r = Registry();
  std::lock_guard lock(r.m);
  r.entries.emplace_back(std::string(name), provider);
}

// Hot: run for every action of a server commit (see servertransactions.cpp).
[[gnu::hot]] void TDataProvider::EnsureItemHandler(TClass itemClass) {
  TRecordHandler* prev = nullptr;
  TRecordHandler* h = Handlers;
  while (h != nullptr && h->ItemClass != itemClass) {
    prev = h;
    h = h->Next;
  }
  if (h != nullptr) {
    if (prev != nullptr) {
      prev->Next = h->Next;
      h->Next = Handlers;
      Handlers = h;
    }
    if (!h->KeyFields.empty()) return;
  } else {
    TRecordHandlerClass make = GetHandlerClass(itemClass);
    if (!make) return;
    std::unique_ptr<TRecordHandler> made = make(this);
    if (!made) return;
    h = made.release();
    h->ItemClass = itemClass;
    h->Next = Handlers;
    Handlers = h;
  }
  h->Initialize(itemClass, this, 0, FieldNameFunc);
}

[[gnu::hot]] TRecordHandler* TDataProvider::FindHandler(TClass itemClass) const {
  for (TRecordHandler* h = Handlers; h != nullptr; h = h->Next)
    if (h->ItemClass == itemClass) return h;
  return nullptr;
}

void TDataProvider::LoadItemFromRecord(TObject* item) {
  if (item == nullptr) AssertFailed("TDataProvider.LoadItemFromRecord: no item", kDataProviderUnit, __LINE__);
  if (TRecordHandler* h = FindHandler(item->ClassType())) h->LoadItem(item, this);
}

[[gnu::hot]] void TDataProvider::StoreItemToRecord(TObject* item) {
  if (item == nullptr) return;
  if (TRecordHandler* h = FindHandler(item->ClassType())) h->StoreItem(item, this);
}

void TDataProvider::ReadBlobPartFor(TProviderKeys keys, std::string& data, bool& found, int64_t length, int64_t offset,
                                    bool& more, std::string_view blobName) {
  Flags |= kTransferFlag;
  ScopeExit cleanup([&] { Flags &= static_cast<uint8_t>(~kTransferFlag); });
  ReadBlobPart(keys, data, found, length, offset, more, blobName);
}

int64_t TDataProvider::GetBlobSizeFor(TProviderKeys keys, bool& found, std::string_view blobName) {
  Flags |= kTransferFlag;
  int64_t size = 0;
  ScopeExit cleanup([&] { Flags &= static_cast<uint8_t>(~kTransferFlag); });
  size = GetBlobSize(keys, found, blobName);
  return size;
}

bool TDataProvider::WriteBlobPartFor(TProviderKeys keys, int32_t flags, int64_t offset, std::string_view data,
                                     std::string_view blobName) {
  return WriteBlobPart(keys, flags, offset, data, blobName);
}

void TDataProvider::AppendRecordFor(TObject*, TProviderKeys keys) { internalAppendRecordWithInstance(nullptr, keys); }

bool TDataProvider::LocateKeys(TProviderKeys keys) { return keys.empty() ? First() : Locate(nullptr, keys); }

bool TDataProvider::LocateByStringField(TProviderKeys keys, std::string_view value, std::string_view fieldName) {
  if (!LocateKeys(keys)) return false;
  std::string text;
  while (RecordMatchesKeys(keys)) {
    GetStringField(fieldName, text);
    if (text == value) return true;
    if (!Next()) return false;
  }
  return false;
}

[[gnu::hot]] void TDataProvider::WriteItem(TObject* item, TProviderKeys keys, int mode) {
  switch (mode) {
    case wmInsert:
      internalAppendRecordWithInstance(item, keys);
      break;
    case wmUpdate:
      if (!Locate(item, keys)) RecordNotFound(keys);
      Edit();
      break;
    default:
      if (Locate(item, keys))
        Edit();
      else
        internalAppendRecordWithInstance(item, keys);
      break;
  }
  ScopeFail undo([&] { Cancel(); });
  // Cheap when this class wrote last: its handler stands first in the list.
  EnsureItemHandler(item->ClassType());
  StoreItemToRecord(item);
  Post();
}

void TDataProvider::FreeHandlers() {
  while (TRecordHandler* h = Handlers) {
    Handlers = h->Next;
    delete h;
  }
}

}  // namespace vq
