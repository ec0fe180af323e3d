#include "refs/items/refcollection.h"

#include <algorithm>
#include <cstring>

#include "kernel/taskkernel.h"
#include "refs/items/referrors.h"
#include "refs/items/refindex.h"
#include "refs/items/refregistry.h"
#include "refs/items/specialitems.h"
#include "refs/items/unindexedcreate.h"
#include "refs/server/locklist.h"
#include "refs/streams/netreader.h"
#include "rtl/stringlist.h"

namespace vq {

namespace {

// Stamps are unique across collections, so a stamp seen on a freed
// collection never matches a new one at the same address.
uint64_t NextItemsStamp() {
  static std::atomic<uint64_t> counter{0};
  return ++counter;
}

tErrorDescr eIllegalName{
    .Code = 448, .Raise = 1, .NoLastError = 1, .Format = "Illegal name for collection: \"%s\", max length=%d"};
tErrorDescr eItemsExist{
    .Code = 429, .Raise = 1, .NoLastError = 1, .Format = "Can not set RemoteSource for collection %s, items exist."};
tErrorDescr eLockedItemsExist{
    .Code = 385, .NoLastError = 1, .Format = "Can not clear RemoteSource for collection %s, locked items exist."};
tErrorDescr eServerAfterLoad{
    .Code = 435, .NoLastError = 1, .Format = "Can not change RemoteServer after loading collection"};
tErrorDescr eBlobsDeferred{
    .Code = 373, .Raise = 1, .NoLastError = 1, .Format = "Can not use Blobs with deffered collection %s"};
tErrorDescr eTraceOpenProvider{.Code = 33, .NoLastError = 1, .Format = "OpenDataProvider %s(%s)"};
tErrorDescr eTraceDestroy{.Code = 4, .NoLastError = 1, .Format = "Destroy collection #%d, ItemClassName=%s"};
tErrorDescr eTraceInheritedDestroy{.Code = 4, .NoLastError = 1, .Format = "Inherited destroy #%d, ItemClassName=%s"};

constexpr std::size_t kMaxNameLength = 255;

}  // namespace

VQ_BEGIN_CLASS(TReferentCollection)
VQ_PROP(MaxIdent, &TReferentCollection::MaxIdent, &TReferentCollection::MaxIdent);
VQ_PROP(MinIdent, &TReferentCollection::MinIdent, &TReferentCollection::MinIdent);
VQ_PROP(Name, &TReferentCollection::Name, &TReferentCollection::SetName);
VQ_PROP(XMLExport, &TReferentCollection::XMLExport, &TReferentCollection::XMLExport);
VQ_PROP(XMLMask, &TReferentCollection::XMLMask, &TReferentCollection::XMLMask);
VQ_PROP(UpdateRight, &TReferentCollection::UpdateRight, &TReferentCollection::SetUpdateRight);
VQ_PROP(ChildRight, &TReferentCollection::ChildRight, &TReferentCollection::SetChildRight);
VQ_PROP(DeleteRight, &TReferentCollection::DeleteRight, &TReferentCollection::SetDeleteRight);
VQ_PROP(ViewRight, &TReferentCollection::ViewRight, &TReferentCollection::SetViewRight);
VQ_IMPLEMENTS(IReferentCollection);
VQ_END_CLASS

TReferentCollection::TReferentCollection() { Init(); }

TReferentCollection::TReferentCollection(TClass itemClass, int32_t capacity, int32_t delta)
    : TFieldedSortCollection(itemClass, capacity, delta) {
  Init();
}

void TReferentCollection::Init() {
  ItemsStamp = NextItemsStamp();
  IndexList = std::make_unique<TRefCollectionIndexList>(*this);
  FreeOnRelease = true;
  Duplicates = dupError;
  if (const TRefSynchronizerClass& make = DefaultSynchronizerClass()) Synchronizer = make(this);
  EditingItems = std::make_unique<TStringList>();
  RPCItems = std::make_unique<TRPCItemList>();
  LockItems = std::make_unique<TLockItems>();
  InitTaskCriticalSection(CollectionLock);
}

TReferentCollection::~TReferentCollection() {
  inDestruction_ = true;
  const std::string itemClassName = GetItemClassName();
  ProcessErrorDescr(eTraceDestroy, {int32_t(RefNo), itemClassName});
  while (!UsingClassifiers.empty()) RemoveUsingClassifier(UsingClassifiers.back());
  // Freed without Free(): the registry must not keep a dangling entry.
  Unregister(false);
  ObjectDestroied(this);
  ReleaseStructures();
  ProcessErrorDescr(eTraceInheritedDestroy, {int32_t(RefNo), itemClassName});
}

void TReferentCollection::ReleaseStructures() {
  for (TReferentCollection*& slot : RefCollectionTable())
    if (slot == this) slot = nullptr;
  StoragePart.Release();
  Synchronizer.reset();
  // Waiters of a collection that goes must not wait for it any longer.
  SignalVersionWaiters(false, true);
  WakeExclusiveWaiters();
  OwnerLocks.clear();
  FreeAll();
  IndexList->FreeAll();
  StoragePart.ClearBlobFields();
}

void TReferentCollection::BeforeDestruction() {
  inDestruction_ = true;
  if (Loaded) CheckExclusiveMode();
  SetName("");
  StoragePart.BindItemSaveLoad(nullptr);
  TFieldedSortCollection::BeforeDestruction();
}

// --- naming

void TReferentCollection::SetName(const std::string& name) {
  TAllReferences* registry = AllReferences();
  if (registry == nullptr) {
    if (!name.empty()) RaiseRefError(eNotStarted, {});
    return;
  }
  if (name == Name) return;
  if (name.size() > kMaxNameLength) RaiseRefError(eIllegalName, {name, int32_t(kMaxNameLength)});
  if (!name.empty()) {
    const int taken = registry->IndexOf(name);
    if (taken >= 0 && registry->GetCollection(taken) != this)
      throw EStringListError("String list does not allow duplicates");
    ++refCount_;  // the registry's reference
  }
  Unregister(true);
  Name = name;
  if (Name.empty()) return;
  registry->Add(Name, this);
  for (int i = 1; i < kRefNoCount; ++i) {
    if (SameText(RefCollectionNames()[size_t(i)], Name)) {
      RefNo = static_cast<int16_t>(i);
      break;
    }
  }
}

void TReferentCollection::Unregister(bool releaseReference) {
  TAllReferences* registry = AllReferences();
  if (Name.empty() || registry == nullptr) return;
  const int index = registry->IndexOf(Name);
  if (index < 0) return;
  if (RefNo >= 1 && RefNo < kRefNoCount && RefCollectionTable()[size_t(RefNo)] == this)
    RefCollectionTable()[size_t(RefNo)] = nullptr;
  // The registry's reference goes without destroying: SetName is still running.
  if (registry->GetCollection(index) == this && releaseReference) --refCount_;
  registry->Delete(index);
  RefNo = 0;
}

int32_t TReferentCollection::MapRefNo(int32_t number) const {
  if (RefNo > 1000 && RefNo < 2000 && number < 1000) return number + 1000;
  return number;
}

std::string TReferentCollection::GetCollectionName() const {
  std::string caption = ItemClass ? GetClassCaptionPlural(ItemClass) : std::string();
  return caption.empty() ? Name : caption;
}

std::string TReferentCollection::GetDebugName() const {
  return Name + "(#" + std::to_string(RefNo) + ", " + std::to_string(Count) + " items, v" +
         std::to_string(DataVersion) + ")";
}

// --- provider

void TReferentCollection::OpenDataProvider(TDataProvider* provider, TProviderOwnership ownership) {
  if (provider == StoragePart.Provider()) return;
  StoragePart.Release();
  if (provider == nullptr) return;
  std::string providerName;
  if (Name.empty()) {
    provider->GetName(providerName);
    SetName(providerName);
  }
  provider->GetName(providerName);
  StoragePart.SetTableName(providerName);
  StoragePart.Bind(provider, ownership);
  try {
    EnsureProviderOpen();
  } catch (...) {
    TraceCurrentException(eTraceOpenProvider, {});
    try {
      provider->SetActive(false);
    } catch (...) {
    }
  }
}

void TReferentCollection::OpenInactiveProvider() {
  StoragePart.OpenProvider();
  if (StoragePart.BlobFields() && DeferredSource != nullptr) RaiseRefError(eBlobsDeferred, {Name});
}

void TReferentCollection::SetProviderMode(int mode) {
  if (StoragePart.Provider() == nullptr) return;
  if (mode == 0)
    StoragePart.Provider()->SetActive(false);
  else if (mode == 1)
    EnsureProviderOpen();
}

// --- server

void TReferentCollection::SetRemoteSource(bool on) {
  if (IsServerSynchronised() == on) return;
  if (on) {
    if (!Synchronizer && DefaultSynchronizerClass()) Synchronizer = DefaultSynchronizerClass()(this);
    if (Count > 0) RaiseRefError(eItemsExist, {Name});
    ReadOnly = true;
    MarkUnloaded();
  } else {
    if (LockedCount > 0 || !TableLockOwner.empty()) ProcessErrorDescr(eLockedItemsExist, {Name});
    ReadOnly = false;
  }
  SyncMode = on ? smEvents : smNone;
}

void TReferentCollection::SetSyncMode(uint8_t mode) {
  if (mode == SyncMode) return;
  if (IsServerSynchronised() != (mode != smNone)) SetRemoteSource(mode != smNone);
  SyncMode = mode;
}

void TReferentCollection::BindToServer(const std::string& server, uint8_t mode) {
  SetRemoteSource(true);
  SetRemoteServer(server);
  SetSyncMode(mode);
  ServerCollection = true;
}

void TReferentCollection::MarkServerCollectionUnlinked() {
  SyncMode = smEvents;
  ServerCollection = true;
}

void TReferentCollection::SetRemoteServer(const std::string& name) {
  const std::string upper = UpperCase(name);
  if (upper == GetRemoteServer()) return;
  if (Loaded) {
    ProcessErrorDescrNoArgs(eServerAfterLoad);
    return;
  }
  if (!Synchronizer && DefaultSynchronizerClass()) Synchronizer = DefaultSynchronizerClass()(this);
  if (Synchronizer) Synchronizer->SetServerName(upper);
}

std::string TReferentCollection::GetRemoteServer() const {
  return Synchronizer ? UpperCase(Synchronizer->GetServerName()) : std::string();
}

void TReferentCollection::SetSynchronizer(std::unique_ptr<TRefSynchronizer> synchronizer) {
  if (synchronizer.get() == Synchronizer.get()) {
    (void)synchronizer.release();
    return;
  }
  Synchronizer = std::move(synchronizer);
}

void TReferentCollection::MarkLoaded() {
  Loaded = true;
  LoadingTask = -1;
  RebuildIndexes();
}

void TReferentCollection::MarkUnloaded() {
  Loaded = false;
  LoadingTask = GetTaskHandle();
}

void TReferentCollection::MarkLoadedFromServer() {
  MarkLoaded();
  LoadedFromServer = true;
}

[[gnu::hot]] void TReferentCollection::GetProviderKey(TReferentItem* item, std::vector<int32_t>& keys) {
  keys.assign(1, item ? item->GetIdent() : 0);
}

void TReferentCollection::SetGeneratedProps(bool on) {
  if (GeneratedProps == on) return;
  GeneratedProps = on;
  if (Loaded) RegisterGeneratedProps(on);
}

void TReferentCollection::RegisterGeneratedProps(bool on) {
  TGeneratedPropsNotifier::UnregisterDependency(RefNo);
  if (!on || ItemClass == nullptr || !ItemClass->InheritsFrom(TReferentItem::StaticClass())) return;
  TRefPropTypes types;
  TReferentItem::RefPropTypesOfClass(ItemClass, types);
  for (const TRefPropType& type : types)
    TGeneratedPropsNotifier::RegisterDependency(RefNo, type.RefNo, type.ValuesRefNo);
}

void TReferentCollection::CheckExclusiveMode() {
  Destroying = true;
  NotifyLists.RemoveAllOf(this);
  if (GeneratedProps) RegisterGeneratedProps(false);
  std::erase(SyncCollections(), this);
  if (!Loaded) return;
  try {
    // Items still in edit state are forced out of it.
    while (EditingItems && EditingItems->Count() > 0) {
      auto* item = static_cast<TReferentItem*>(EditingItems->GetObject(EditingItems->Count() - 1));
      item->SetEditState(false);
    }
    if (Synchronizer) Synchronizer->CollectionDestroying();
  } catch (const TTaskTerminate&) {
    // Delivered once: the collection still closes, and the task then ends.
    MarkUnloaded();
    throw;
  } catch (...) {
    TraceCurrentException(eTraceCheckExclusive, {});
  }
  MarkUnloaded();
}

// --- sorted collection

int TReferentCollection::Compare(const void* key1, const void* key2) {
  const int64_t a = static_cast<const TIdentItem*>(key1)->GetIdent();
  const int64_t b = static_cast<const TIdentItem*>(key2)->GetIdent();
  return a < b ? -1 : a > b ? 1 : 0;
}

namespace {

// Per task: the collection whose new items wait for their values.
thread_local const TReferentCollection* gUnindexedCreation = nullptr;

}  // namespace

TUnindexedCreation::TUnindexedCreation(const TReferentCollection* collection) : previous_(gUnindexedCreation) {
  gUnindexedCreation = collection;
}

TUnindexedCreation::~TUnindexedCreation() { gUnindexedCreation = previous_; }

bool TUnindexedCreation::Covers(const TReferentCollection* collection) {
  return collection != nullptr && gUnindexedCreation == collection;
}

void TReferentCollection::AtInsert(int32_t index, void* p) {
  TFieldedSortCollection::AtInsert(index, p);
  auto* item = static_cast<TReferentItem*>(p);
  ItemsStamp = NextItemsStamp();
  item->SetCollection(this);
  // A bulk fill or a load rebuilds the indexes once at its end.
  if (IndexList->Used() && Loaded && !Updating && !item->HasFlag(TReferentItem::rfEditing) &&
      !TUnindexedCreation::Covers(this))
    AddToIndexes(item);
}

void TReferentCollection::AtDelete(int32_t index) {
  if (auto* item = static_cast<TReferentItem*>(At(index))) {
    item->SetEditState(false);
    if (IndexList->Used()) RemoveFromIndexes(item, true);
  }
  TFieldedSortCollection::AtDelete(index);
  ItemsStamp = NextItemsStamp();
}

void TReferentCollection::FreeItem(void* p) {
  auto* item = static_cast<TReferentItem*>(p);
  if (item == nullptr) return;
  if (Clearing || StopRequested) {
    item->SetEditState(false);
    if (item->RefCount() > 0) {
      item->SetFlag(TReferentItem::rfFreeOnRelease, true);
      if (item->GetCollection() == this) item->SetCollection(nullptr);
    } else {
      item->Free();
    }
    return;
  }
  const int32_t ident = item->GetIdent();
  NotifyBefore(ident, item, 0, nullptr, 0, nItemDestroied);
  if (item->HasFlag(TReferentItem::rfInRPC)) item->LeaveRPCMode();
  IPtr<IReferentItem> hold(item);
  item->SetFlag(TReferentItem::rfFreeOnRelease, true);
  item->SetEditState(false);
  if (item->GetCollection() == this) {
    if (IndexOf(item) >= 0) Delete(item);
    item->SetCollection(nullptr);
  }
  NotifyAfter(ident, item, 0, nullptr, 0, nItemDestroied);
}

void TReferentCollection::RemoveUsingClassifier(TReferentCollection* classifier) {
  if (std::find(UsingClassifiers.begin(), UsingClassifiers.end(), classifier) != UsingClassifiers.end())
    classifier->RemoveLeafCollection(this);
  std::erase(UsingClassifiers, classifier);
}

TReferentCollection* TReferentCollection::GetUsingClassifierAt(int32_t index) const {
  return index >= 0 && index < UsingClassifierCount() ? UsingClassifiers[size_t(index)] : nullptr;
}

void TReferentCollection::FreeAll() {
  // The indexes must not keep pointers to freed items.
  IndexList->ClearAll();
  TFieldedSortCollection::FreeAll();
  ItemsStamp = NextItemsStamp();
  if (EditingItems) EditingItems->Clear();
  if (RPCItems) RPCItems->Clear();
}

// --- interface

int32_t TReferentCollection::CopyToBuffer(const std::string& text, char* buffer, int32_t length) {
  const int64_t n = std::min<int64_t>(static_cast<int64_t>(text.size()), length);
  if (n <= 0) {
    if (buffer != nullptr && length > 0) buffer[0] = '\0';
    return static_cast<int32_t>(n);
  }
  std::memcpy(buffer, text.data(), static_cast<std::size_t>(n));
  if (n < length) buffer[n] = '\0';
  return static_cast<int32_t>(n);
}

int32_t TReferentCollection::GetName(char* buffer, int32_t length) { return CopyToBuffer(Name, buffer, length); }

IPtr<IReferentItem> TReferentCollection::ItemAt(int32_t index) {
  auto* item = static_cast<TReferentItem*>(At(index));
  return item ? IPtr<IReferentItem>(item) : IPtr<IReferentItem>();
}

IPtr<IReferentItem> TReferentCollection::FindItemIntf(int32_t ident) {
  auto* item = Find(ident);
  return item ? IPtr<IReferentItem>(item) : IPtr<IReferentItem>();
}

int32_t TReferentCollection::GetRemoteServer(char* buffer, int32_t length) {
  return CopyToBuffer(GetRemoteServer(), buffer, length);
}

int32_t TReferentCollection::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

int32_t TReferentCollection::_AddRef() { return ++refCount_; }

void TReferentCollection::LeaveToLastReference() {
  if (FreeOnRelease) return;
  FreeOnRelease = true;
  if (RefCount() > 1) ReleaseStructures();
}

int32_t TReferentCollection::_Release() {
  const int32_t n = --refCount_;
  if (n <= 0 && FreeOnRelease && !inDestruction_) {
    Free();
    return 0;
  }
  return n;
}

}  // namespace vq
