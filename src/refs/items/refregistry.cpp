#include "refs/items/refregistry.h"

#include <algorithm>
#include <exception>
#include <iterator>

#include "core/system/tasks.h"
#include "core/text/localize.h"
#include "core/text/readablename.h"
#include "refs/items/domainhooks.h"
#include "refs/items/referrors.h"
#include "refs/items/specialitems.h"
#include "refs/sync/transactions.h"
#include "rtl/clock.h"
#include "rtl/datetime.h"
#include "rtl/format.h"
#include "rtl/processstate.h"
#include "rtl/requiredhook.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"

namespace vq {

namespace {

// The domain model's start-up sets these: without them every class caption,
// referring link, right and edit check of a program would answer nothing.
const TRequiredHook kClassCaptionRequired{"ClassCaptionHook", ClassCaptionHook};
const TRequiredHook kClassCaptionPluralRequired{"ClassCaptionPluralHook", ClassCaptionPluralHook};
const TRequiredHook kReferringPropsRequired{"ReferringPropsHook", ReferringPropsHook};
const TRequiredHook kRestrictionRequired{"RestrictionHook", RestrictionHook};
const TRequiredHook kRightsCheckRequired{"RightsCheckHook", RightsCheckHook};
const TRequiredHook kEditCheckRequired{"EditCheckHook", EditCheckHook};
const TRequiredHook kNamesUniqueRequired{"NamesUniqueHook", NamesUniqueHook};

tErrorDescr eDifferentNumbers{
    .Code = 382, .Raise = 1, .NoLastError = 1, .Format = "Different numbers, RefID=%d and index=%d for reference %s"};
tErrorDescr eIllegalRefNo{.Code = 383, .Raise = 1, .NoLastError = 1, .Format = "Illegal fixed reference number %d"};
tErrorDescr eIllegalItem{
    .Code = 406, .Raise = 1, .NoLastError = 1, .Format = "Item <IllegalID> in collection %s is not found."};
tErrorDescr eDisconnected{
    .Code = 426, .Raise = 1, .NoLastError = 1, .Format = "Collection %s was not loaded, server disconnected."};
tErrorDescr eAlreadyStarted{.Code = 434, .Raise = 1, .NoLastError = 1, .Format = "Reference manager already started."};
tErrorDescr eLoadTimeout{
    .Code = 440, .Raise = 1, .NoLastError = 1, .Format = "Waiting for collection %s to load timed out."};
tErrorDescr eTraceStart{.Code = 33, .NoLastError = 1, .Format = "StartBaseReferenceManager %s(%s)"};
tErrorDescr eTraceStop{.Code = 4, .NoLastError = 1, .Format = "StopBaseReferenceManager"};
tErrorDescr eTraceStopNil{.Code = 4, .NoLastError = 1, .Format = "AllReferences = nil: Exit StopBaseReferenceManager"};
tErrorDescr eTraceStopExit{.Code = 4, .NoLastError = 1, .Format = "Exit StopBaseReferenceManager"};
tErrorDescr eTraceLoad{.Code = 24, .NoLastError = 1, .Format = "Task \"%s\" (%d): %s"};
tErrorDescr eTraceTransaction{.Code = 21, .NoLastError = 1, .Format = "Task \"%s\" (%d): %s"};
tErrorDescr eTraceSyncCalled{
    .Code = 33, .NoLastError = 1, .Format = "SynchronizeWith(\"%s\") called from %s, InSynchronize = %d."};
tErrorDescr eTraceSyncStarted{.Code = 33, .NoLastError = 1, .Format = "SynchronizeWith(\"%s\") started."};
tErrorDescr eTraceLoadedTotal{.Code = 24, .NoLastError = 1, .Format = "CollectionLoaded total count %d"};
tErrorDescr eTraceNotConnected{.Code = 33, .NoLastError = 1, .Format = "Not connected yet to %s"};
tErrorDescr eTraceNotLoaded{.Code = 24, .NoLastError = 1, .Format = "Collection %s was not loaded"};
tErrorDescr eTraceServerLoadFailed{
    .Code = 24, .NoLastError = 1, .Format = "Col.LoadFromServer for %s failed with %s(%s)"};
tErrorDescr eTracePollingSwitch{.Code = 33, .NoLastError = 1, .Format = "%s %s"};
tErrorDescr eTraceSwitchToEvents{.Code = 33, .NoLastError = 1, .Format = " * switch to event synchronization * "};
tErrorDescr eTraceSyncFinished{
    .Code = 33, .NoLastError = 1, .Format = "SynchronizeWith(\"%s\") call from %s finished. InSynchronize=%d. %s"};
tErrorDescr eTraceActualize{.Code = 33, .NoLastError = 1, .Format = "BlobToStream/LoadFromStream %s(%s)"};

constexpr int32_t kWaitStepMs = 50;

std::unique_ptr<TAllReferences> gAllReferences;
std::unique_ptr<std::vector<TReferentCollection*>> gSyncCollections;

// The 50 ms step of the load waits. A terminated task ends its wait; other
// failures of the sleep are not the waiter's concern.
void WaitStep() {
  try {
    TaskSleep(kWaitStepMs);
  } catch (const TTaskTerminate&) {
    throw;
  } catch (...) {
  }
}

bool LoadWaitExpired(uint32_t start) {
  return static_cast<uint32_t>(TickCountDiff(start, GetTickCount())) > RefWaitTimeout(0);
}

bool IsDisconnectedServerCollection(TReferentCollection* c) {
  return c->IsServerSynchronised() && !c->GetSynchronizerObject()->IsConnected();
}

}  // namespace

VQ_BEGIN_CLASS(TDeferredHolderItem)
VQ_END_CLASS

// --- TAllReferences

TAllReferences::TAllReferences() : list_(std::make_unique<TStringList>()) {
  list_->SetCaseSensitive(false);
  list_->SetDuplicates(vq::dupError);
  list_->SetSorted(true);
}

TAllReferences::~TAllReferences() = default;

int TAllReferences::Count() const { return list_->Count(); }

TReferentCollection* TAllReferences::GetCollection(int index) const {
  return static_cast<TReferentCollection*>(list_->GetObject(index));
}

int TAllReferences::IndexOf(std::string_view name) const {
  int index;
  return list_->Find(name, index) ? index : -1;
}

void TAllReferences::Add(const std::string& name, TReferentCollection* collection) {
  list_->AddObject(name, collection);
  registered_.push_back(collection);
}

void TAllReferences::Delete(int index) {
  TReferentCollection* c = GetCollection(index);
  list_->Delete(index);
  if (c == nullptr) return;
  for (auto it = registered_.rbegin(); it != registered_.rend(); ++it) {
    if (*it == c) {
      registered_.erase(std::next(it).base());
      break;
    }
  }
}

int TAllReferences::LastRegisteredIndex() const {
  for (auto it = registered_.rbegin(); it != registered_.rend(); ++it)
    for (int i = 0; i < list_->Count(); ++i)
      if (GetCollection(i) == *it) return i;
  return list_->Count() - 1;
}

void TAllReferences::FreeCollectionAt(int index) {
  TReferentCollection* c = GetCollection(index);
  std::erase(registered_, c);
  list_->PutObject(index, nullptr);
  if (c != nullptr) {
    c->LeaveToLastReference();
    // The slot is empty, so the collection's own unregistering finds nothing
    // to release; the registry's reference goes here.
    c->_Release();
  }
  if (index < list_->Count() && list_->GetObject(index) == nullptr) list_->Delete(index);
}

void TAllReferences::CreateTransactionManager(std::unique_ptr<TObject> manager) {
  if (transactionManager_)
    AssertFailed("TAllReferences.CreateTransactionManager: already created", "STANDART/referent", __LINE__);
  transactionManager_ = std::move(manager);
}

// --- module state

[[gnu::hot]] TAllReferences* AllReferences() { return gAllReferences.get(); }

std::array<std::string, kRefNoCount>& RefCollectionNames() {
  static std::array<std::string, kRefNoCount> names;
  return names;
}

std::array<TReferentCollection*, kRefNoCount>& RefCollectionTable() {
  static std::array<TReferentCollection*, kRefNoCount> table{};
  return table;
}

std::vector<TReferentCollection*>& SyncCollections() {
  static std::vector<TReferentCollection*> none;
  if (!gSyncCollections) {
    none.clear();
    return none;
  }
  return *gSyncCollections;
}

TRefSynchronizerClass& DefaultSynchronizerClass() {
  static TRefSynchronizerClass make = [](TReferentCollection* c) { return std::make_unique<TRefSynchronizer>(c); };
  return make;
}

// --- life cycle

void StartBaseReferenceManager(bool isServer, const std::string&) {
  TProtocolFrame frame("StartBaseReferenceManager");
  StopRequested = false;
  if (gAllReferences) RaiseRefError(eAlreadyStarted, {});
  ScopeFail undo([] {
    gAllReferences.reset();
    gSyncCollections.reset();
  });
  try {
    IsRefServer = isServer;
    gAllReferences = std::make_unique<TAllReferences>();
    gSyncCollections = std::make_unique<std::vector<TReferentCollection*>>();
    RegisterExceptErrors({361, 366, 370, 371, 372, 373, 376, 377, 378, 379, 380, 383, 384, 387, 390,
                          392, 393, 394, 399, 402, 403, 405, 406, 409, 412, 413, 414, 415, 418, 422,
                          423, 425, 426, 427, 428, 429, 430, 433, 437, 439, 440, 447, 448, 453, 460});
  } catch (...) {
    TraceCurrentException(eTraceStart, {});
    throw;
  }
}

void StopBaseReferenceManager() {
  std::exception_ptr ending;
  ProcessErrorDescrNoArgs(eTraceStop);
  if (GetRefTransactionManager() != nullptr) SetRefTransactionActive(false);
  if (!StopRequested) {
    StopRequested = true;
    if (!gAllReferences) {
      ProcessErrorDescrNoArgs(eTraceStopNil);
      return;
    }
    for (int i = 0; i < gAllReferences->Count(); ++i) {
      if (TReferentCollection* c = gAllReferences->GetCollection(i)) {
        try {
          c->CheckExclusiveMode();
        } catch (const TTaskTerminate&) {
          // The collections are still freed below; the task ends after.
          ending = std::current_exception();
        }
      }
    }
  }
  if (gAllReferences) {
    while (gAllReferences->Count() > 0) gAllReferences->FreeCollectionAt(gAllReferences->LastRegisteredIndex());
  }
  TGeneratedPropsNotifier::Release();
  gAllReferences.reset();
  gSyncCollections.reset();
  RefCollectionTable().fill(nullptr);
  ProcessErrorDescrNoArgs(eTraceStopExit);
  if (ending) std::rethrow_exception(ending);
}

TObject* GetRefTransactionManager() { return gAllReferences ? gAllReferences->GetTransactionManager() : nullptr; }

void RemoveNotifyProcsOfObject(const void* object) {
  if (!gAllReferences) return;
  for (int i = 0; i < gAllReferences->Count(); ++i)
    if (TReferentCollection* c = gAllReferences->GetCollection(i)) c->Notifications().RemoveAllOf(object);
}

void NotifyAllCollectionsLoaded() {
  if (!gAllReferences) return;
  for (int i = 0; i < gAllReferences->Count(); ++i)
    if (TReferentCollection* c = gAllReferences->GetCollection(i)) c->AfterLoaded();
}

// --- collections

namespace {

// A commit asks for the same few names once per action: the last one found
// is tried first, trusted only while the registry still holds that
// collection at that place under exactly that name.
int IndexOfCollection(std::string_view name) {
  struct TLastFound {
    const TAllReferences* all = nullptr;
    int index = -1;
    const TReferentCollection* collection = nullptr;
  };
  thread_local TLastFound last;
  if (last.all == gAllReferences.get() && last.index >= 0 && last.index < gAllReferences->Count() &&
      gAllReferences->GetCollection(last.index) == last.collection && last.collection != nullptr &&
      last.collection->GetNameText() == name)
    return last.index;
  const int index = gAllReferences->IndexOf(name);
  last = {gAllReferences.get(), index, index >= 0 ? gAllReferences->GetCollection(index) : nullptr};
  return index;
}

}  // namespace

TReferentCollection* FindCollectionByName(std::string_view name, bool wait, bool raise) {
  // The clock is read only once a wait starts: most lookups find a loaded collection.
  uint32_t start = 0;
  for (bool firstPass = true;; firstPass = false) {
    if (!gAllReferences) RaiseRefError(eNotStarted, {});
    const int index = IndexOfCollection(name);
    TReferentCollection* c = index >= 0 ? gAllReferences->GetCollection(index) : nullptr;
    if (c == nullptr) {
      if (!raise) return nullptr;
      RaiseRefError(eNotFound, {name});
    }
    if (!wait || c->IsLoaded()) return c;
    const int task = GetTaskHandle();
    if (c->GetLoadingTask() == task)
      AssertFailed(Format("Loading task %d \"%s\" waiting for loaded", {task, GetTaskName(task)}), "STANDART/referent",
                   __LINE__);
    if (firstPass && !c->HasLocalSource() && IsDisconnectedServerCollection(c))
      RaiseRefError(eDisconnected, {c->GetNameText()});
    if (firstPass) start = GetTickCount();
    WaitStep();
    if (LoadWaitExpired(start)) RaiseRefError(eLoadTimeout, {name});
  }
}

TReferentCollection* GetCollectionByRefNo(int32_t refNo, bool wait, bool raise) {
  if (refNo < 1 || refNo >= kRefNoCount) RaiseRefError(eIllegalRefNo, {refNo});
  auto& table = RefCollectionTable();
  const std::string& fixedName = RefCollectionNames()[size_t(refNo)];
  TReferentCollection* c = table[size_t(refNo)];
  if (c == nullptr) {
    c = FindCollectionByName(fixedName, wait, raise);
    if (c != nullptr && c->GetRefID() != 0 && c->GetRefID() != refNo)
      RaiseRefError(eDifferentNumbers, {c->GetRefID(), refNo, c->GetNameText()});
    table[size_t(refNo)] = c;
    return c;
  }
  if (!wait || c->IsLoaded()) return c;
  const uint32_t start = GetTickCount();
  for (bool firstPass = true;; firstPass = false) {
    if (LoadWaitExpired(start)) RaiseRefError(eLoadTimeout, {fixedName});
    if (firstPass && IsDisconnectedServerCollection(c)) RaiseRefError(eDisconnected, {c->GetNameText()});
    WaitStep();
    if (!gAllReferences) RaiseRefError(eNotStarted, {});
    c = table[size_t(refNo)];
    if (c == nullptr) {
      const int index = gAllReferences->IndexOf(fixedName);
      if (index < 0) RaiseRefError(eNotFound, {fixedName});
      c = gAllReferences->GetCollection(index);
    }
    if (c->IsLoaded()) return c;
  }
}

TReferentCollection* CollectionByRefNo(int32_t refNo) {
  if (!gAllReferences) return nullptr;
  if (refNo >= 0 && refNo < kRefNoCount) {
    TReferentCollection*& slot = RefCollectionTable()[size_t(refNo)];
    const std::string& name = RefCollectionNames()[size_t(refNo)];
    if (slot == nullptr && !name.empty()) {
      const int index = gAllReferences->IndexOf(name);
      if (index >= 0) slot = gAllReferences->GetCollection(index);
    }
    return slot;
  }
  for (int i = 0; i < gAllReferences->Count(); ++i) {
    TReferentCollection* c = gAllReferences->GetCollection(i);
    if (c != nullptr && c->GetRefID() == refNo) return c;
  }
  return nullptr;
}

TReferentCollection* GetSynchronizedCollection(std::string_view name) {
  TReferentCollection* c = FindCollectionByName(name, true, true);
  if (c->GetSynchronizerObject() == nullptr) RaiseRefError(eNoSynchronizer, {name});
  return c;
}

TReferentCollection* FindCollectionForItemClass(TClass cls) {
  if (cls == nullptr) return nullptr;
  for (int32_t refNo = 0; refNo < kRefNoCount; ++refNo) {
    TReferentCollection* c = CollectionByRefNo(refNo);
    if (c != nullptr && c->GetItemClass() != nullptr && cls->InheritsFrom(c->GetItemClass())) return c;
  }
  return nullptr;
}

int32_t GetRefNoForItemClass(TClass cls) {
  TReferentCollection* c = FindCollectionForItemClass(cls);
  return c ? c->GetRefID() : 0;
}

TClass FindItemClassByName(std::string_view name) {
  if (!gAllReferences) return nullptr;
  for (int i = 0; i < gAllReferences->Count(); ++i) {
    TReferentCollection* c = gAllReferences->GetCollection(i);
    if (c != nullptr && c->GetItemClass() != nullptr && SameText(c->GetItemClass()->ClassName(), name))
      return c->GetItemClass();
  }
  return nullptr;
}

// --- items

TReferentItem* FindItem(TReferentCollection* collection, int32_t ident, bool raise) {
  const std::string name = collection ? collection->GetNameText() : std::string();
  if (ident == IllegalIdent) {
    if (raise) RaiseRefError(eIllegalItem, {name});
    return nullptr;
  }
  auto* item = collection ? collection->Find(ident) : nullptr;
  if (item == nullptr && raise) RaiseRefError(eItemNotFound, {ident, name});
  return item;
}

TReferentItem* FindItemByRefNo(int32_t refNo, int32_t ident, bool raise) {
  TReferentCollection* c = raise ? GetCollectionByRefNo(refNo, true, true) : CollectionByRefNo(refNo);
  if (c == nullptr) return nullptr;
  return FindItem(c, ident, raise);
}

void ForEachCollectionItem(int32_t refNo, void (*proc)(void* data, TReferentItem* item, void* argument), void* data,
                           void* argument) {
  TReferentCollection* c = GetCollectionByRefNo(refNo, true, true);
  for (int32_t i = 0; c != nullptr && i < c->GetCount(); ++i) proc(data, c->Item(i), argument);
}

TReferentItem* CreateNewItemByRefNo(int32_t refNo, TClass cls, int32_t ident) {
  return GetCollectionByRefNo(refNo, true, true)->CreateNewItem(ident, cls);
}

TReferentItem* PasteItemByRefNo(int32_t refNo, TReferentItem* source) {
  return GetCollectionByRefNo(refNo, true, true)->PasteItem(source, 0);
}

TReferentItem* FindBySecondaryKeyByRefNo(int32_t refNo, int32_t orderType, std::string_view key,
                                         int32_t excludedIdent) {
  return GetCollectionByRefNo(refNo, true, true)->FindBySecondaryKey(key, orderType, excludedIdent);
}

TReferentItem* FindItemByCollName(std::string_view name, int32_t ident, bool raise) {
  return FindItem(FindCollectionByName(name, true, true), ident, raise);
}

TReferentItem* FindItemOrFail(TReferentCollection* collection, int32_t ident, bool announce, int32_t mode) {
  const std::string name = collection ? collection->GetNameText() : std::string();
  if (ident == IllegalIdent) RaiseRefError(eIllegalItem, {name});
  TReferentItem* item = collection ? collection->FindItemWait(ident, false) : nullptr;
  if (item != nullptr || mode == 2) return item;
  if (announce && collection != nullptr)
    collection->NotifyBefore(ident, nullptr, 0, nullptr, 3, static_cast<TNotifyChangeType>(mode));
  RaiseRefError(eItemNotFound, {ident, name});
}

TReferentItem* FindItemOrFailByName(std::string_view name, int32_t ident, bool announce, int32_t mode) {
  return FindItemOrFail(FindCollectionByName(name, true, true), ident, announce, mode);
}

TReferentItem* TryFindItemByRefNo(int32_t refNo, int32_t ident, bool& found) {
  TReferentItem* item = FindItemByRefNo(refNo, ident, false);
  found = item != nullptr;
  return item;
}

std::string GetItemDisplayName(TReferentCollection* collection, int32_t ident) {
  if (ident == 0) return {};
  if (TReferentItem* item = FindItem(collection, ident, false)) return item->GetItemName();
  return Format("id = %d", {ident});
}

std::string GetItemDisplayNameByRefNo(int32_t refNo, int32_t ident) {
  return GetItemDisplayName(CollectionByRefNo(refNo), ident);
}

int32_t GetItemCodeOf(TReferentCollection* collection, int32_t ident) {
  if (ident == 0) return 0;
  TReferentItem* item = FindItem(collection, ident, false);
  return item ? item->GetItemCode() : 0;
}

int32_t GetItemCodeByRefNo(int32_t refNo, int32_t ident) { return GetItemCodeOf(CollectionByRefNo(refNo), ident); }

std::string IdentToStr(int32_t ident) { return std::to_string(ident); }

int32_t GetItemRefNo(TReferentItem* item) {
  return item && item->GetCollection() ? item->GetCollection()->GetRefID() : 0;
}

bool RefItemIsUsable(TReferentItem* item) { return item != nullptr && item->IsUsable(); }

// --- item links

std::string GetCollectionLinkPrefix(int32_t refNo) {
  TReferentCollection* c = CollectionByRefNo(refNo);
  return c ? c->GetNameText() + "^" : std::string();
}

bool IsCollectionLink(std::string_view text, int32_t refNo) {
  const std::string prefix = GetCollectionLinkPrefix(refNo);
  return !prefix.empty() && text.substr(0, prefix.size()) == prefix;
}

bool ParseCollectionLink(std::string_view text, TReferentCollection*& collection) {
  collection = nullptr;
  const std::size_t caret = text.find('^');
  if (caret == std::string_view::npos) return false;
  collection = FindCollectionByName(text.substr(0, caret), true, true);
  return true;
}

bool ParseItemLink(std::string_view text, TReferentCollection*& collection, TReferentItem*& item) {
  item = nullptr;
  if (!ParseCollectionLink(text, collection)) return false;
  // The numeric prefix counts: reference-property names carry suffixes.
  std::string_view rest = text.substr(text.find('^') + 1);
  int64_t value = 0;
  bool negative = false;
  std::size_t i = 0;
  if (i < rest.size() && (rest[i] == '-' || rest[i] == '+')) negative = rest[i++] == '-';
  for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
    value = value * 10 + (rest[i] - '0');
    if (value > int64_t(INT32_MAX) + 1) break;
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) value = 0;
  item = collection->FindItemWait(static_cast<int32_t>(value), false);
  return true;
}

bool IsRefPropLink(TClass cls, std::string_view text) {
  TRefPropTypes types;
  if (TReferentItem::RefPropTypesOfClass(cls, types) == 0) return false;
  const std::string_view prefix = text.substr(0, text.find('^'));
  for (const TRefPropType& type : types) {
    TReferentCollection* target = CollectionByRefNo(type.RefNo);
    if (target != nullptr && SameText(target->GetNameText(), prefix)) return true;
  }
  return false;
}

// --- wait time-outs

void LowerWaitTimeouts(TRefWaitTimeouts& saved, uint32_t limit) {
  saved = RefWaitTimeouts;
  for (uint32_t& t : RefWaitTimeouts)
    if (t > limit) t = limit;
}

void RestoreWaitTimeouts(const TRefWaitTimeouts& saved) { RefWaitTimeouts = saved; }

namespace {
// A task is one OS thread, so the task's own limit is the thread's.
thread_local uint32_t tTaskWaitLimit = UINT32_MAX;
}  // namespace

uint32_t RefWaitTimeout(int index) {
  return std::min(RefWaitTimeouts[static_cast<std::size_t>(index)], tTaskWaitLimit);
}

TTaskWaitLimit::TTaskWaitLimit(uint32_t limit) : saved_(tTaskWaitLimit) { tTaskWaitLimit = std::min(saved_, limit); }

TTaskWaitLimit::~TTaskWaitLimit() { tTaskWaitLimit = saved_; }

bool IsWaitTimeoutError(int32_t code) { return code == 407 || code == 440 || code == 445 || code == 447; }

// --- other services

void SetChangedBlobNames(const std::vector<std::string>& names) { ChangedBlobNames = names; }

void SetAllBlobNamesChanged(TReferentCollection* collection) {
  ChangedBlobNames.clear();
  if (collection == nullptr || !collection->GetBlobFields()) return;
  for (int i = 0; i < collection->GetBlobFields()->Count(); ++i)
    ChangedBlobNames.push_back(collection->GetBlobFields()->Get(i));
}

std::string GetStationDisplayName(const std::string& stationName) {
  std::string text = StationDisplayNameHook(stationName);
  return text.empty() ? Translate("unknown") : text;
}

std::string GetClassCaption(TClass cls) {
  if (cls == nullptr) return {};
  std::string text;
  ClassCaptionHook(cls, text);
  return text.empty() ? ReadableName(cls->ClassName()) : text;
}

std::string GetClassCaptionPlural(TClass cls) {
  if (cls == nullptr) return {};
  std::string text;
  ClassCaptionPluralHook(cls, text);
  return text.empty() ? GetClassCaption(cls) : text;
}

// --- synchronisation

namespace {

// Collections every pass reloads while the outermost SynchronizeWith runs.
std::vector<TReferentCollection*> gReloadSet;

}  // namespace

bool InReloadSet(TReferentCollection* c) {
  return std::find(gReloadSet.begin(), gReloadSet.end(), c) != gReloadSet.end();
}

void AddToReloadSet(TReferentCollection* c) {
  if (!InReloadSet(c)) gReloadSet.push_back(c);
}

namespace {

// One pass over SyncCollections; false when it failed or was cut short.
bool RunSyncPass(const std::string& serverName, bool reloadAll, const TSyncProgressProc& progress, void* progressData) {
  const std::string upperServer = UpperCase(serverName);
  std::vector<TReferentCollection*>& all = SyncCollections();
  if (reloadAll)
    for (TReferentCollection* c : all)
      if (c->IsServerSynchronised() && !InReloadSet(c)) gReloadSet.push_back(c);
  ProcessErrorDescr(eTraceSyncStarted, {serverName});
  ProcessErrorDescr(eTraceLoadedTotal, {int32_t(all.size())});
  bool ok = true;
  bool started = false;
  TRefSynchronizer* lastReloaded = nullptr;
  const std::vector<TReferentCollection*> walk = all;  // a reload may change the list
  for (std::size_t i = 0; i < walk.size() && ok && !StopRequested; ++i) {
    TReferentCollection* c = walk[i];
    TRefSynchronizer* sync = c->GetSynchronizerObject();
    const bool ofServer =
        (c->GetSyncMode() == TReferentCollection::smEvents || c->GetSyncMode() == TReferentCollection::smPolling) &&
        sync != nullptr && c->GetRemoteServer() == upperServer;
    if (ofServer) {
      if (!sync->IsConnected()) {
        ProcessErrorDescr(eTraceNotConnected, {sync->GetServerName()});
        if (!c->IsLoaded()) ProcessErrorDescr(eTraceNotLoaded, {c->GetNameText()});
        ok = false;
        break;
      }
      if (!started) {
        started = true;
        sync->SynchronizationStarted();
      }
      const bool reload = InReloadSet(c);
      if (c->IsLoaded() && ((!c->WasLoadedBefore() && c->GetSyncMode() == TReferentCollection::smEvents) || reload)) {
        try {
          c->LoadFromServer(reload, Format("SynchronizeWith, NeedSync=%d", {int32_t(reload)}));
          lastReloaded = sync;
        } catch (const TTaskTerminate&) {
          throw;
        } catch (...) {
          TraceCurrentException(eTraceServerLoadFailed, {c->GetNameText()});
          ok = false;
        }
      }
    }
    if (progress) {
      bool go = true;
      progress(progressData, int(i) + 1, int(walk.size()), go);
      if (!go) ok = false;
    }
  }
  {
    std::vector<TReferentCollection*> polling;
    for (TReferentCollection* c : SyncCollections())
      if (c->GetSyncMode() == TReferentCollection::smPolling) polling.push_back(c);
    bool toEvents = false;
    if (!polling.empty()) SyncPollingHook(serverName, polling, toEvents);
    if (toEvents) {
      ProcessErrorDescr(eTracePollingSwitch, {"<all(polling)>", serverName});
      ProcessErrorDescrNoArgs(eTraceSwitchToEvents);
      for (TReferentCollection* c : polling) c->SetSyncModeValue(TReferentCollection::smEvents);
      if (!RunSyncPass(serverName, false, progress, progressData)) ok = false;
    }
  }
  if (ok && lastReloaded != nullptr) {
    for (TReferentCollection* c : SyncCollections())
      if (c->GetSyncMode() != TReferentCollection::smDBSync) c->AfterLoaded();
    for (TReferentCollection* c : SyncCollections())
      if (c->GetSyncMode() == TReferentCollection::smPolling || c->GetSyncMode() == TReferentCollection::smDBSync)
        c->NoteLoadedInPass();
    lastReloaded->AllReferencesLoaded();
  } else {
    AllReferencesLoaded = true;
  }
  return ok;
}

}  // namespace

bool SynchronizeWith(const std::string& serverName, bool wait, bool reloadAll, const TSyncProgressProc& progress,
                     void* progressData) {
  const std::string taskName = GetTaskName(GetTaskHandle());
  ProcessErrorDescr(eTraceSyncCalled, {serverName, taskName, InSynchronize});
  if (gSyncCollections && InSynchronize == 0) {
    ++InSynchronize;
    struct Depth {
      ~Depth() {
        if (--InSynchronize == 0) gReloadSet.clear();
      }
    } depth;
    LastSyncResult = RunSyncPass(serverName, reloadAll, progress, progressData);
  }
  while (wait && InSynchronize > 0) WaitStep();
  ProcessErrorDescr(eTraceSyncFinished,
                    {serverName, taskName, InSynchronize, LastSyncResult ? "last sync success" : "last sync failed"});
  return LastSyncResult;
}

void ActualizeFromCacheItem(TDeferredHolderItem* cacheItem, bool clear) {
  if (cacheItem == nullptr) return;
  TReferentCollection* c = FindCollectionByName(cacheItem->GetHeldCollectionName(), true, true);
  const uint32_t cached = cacheItem->GetDataVersion();
  std::string data;
  bool refresh = (cached != c->GetVersionValue() || cacheItem->GetChanged()) && cached != 0 &&
                 c->GetSyncMode() != TReferentCollection::smDBSync;
  if (refresh) {
    data = cacheItem->GetData();
    refresh = !data.empty();
  }
  if (!refresh && !clear) return;
  // Loads and the clearing keep other users of the collection out meanwhile.
  c->LockCollection();
  struct Unlock {
    TReferentCollection* c;
    ~Unlock() { c->UnlockCollection(); }
  } unlock{c};
  if (refresh) {
    c->NotifyBefore(IllegalIdent, nullptr, 0, nullptr, 0, nCollectionLoaded);
    // The stream is read into the items in place: a failure leaves them no
    // version at all, so the collection stays not loaded.
    TCollectionLoadScope load(*c, TCollectionLoadScope::TOnFailure::DataGone);
    const uint32_t before = c->GetDataVersion();
    {
      ScopeFail restore([&] { c->RestoreVersionWithoutNotice(before); });
      try {
        TStringStream stream(data);
        c->LoadFromStream(stream, false);
      } catch (...) {
        TraceCurrentException(eTraceActualize, {});
        throw;
      }
    }
    load.Done();
    c->SetVersion(cached, TReferentCollection::TVersionSource::Stored);
    cacheItem->SetTimeStamp(Now());
    cacheItem->SetChanged(false);
  }
  if (clear) {
    cacheItem->SetDataVersion(0);
    cacheItem->SetData({});
    c->ForgetDeferredSource();
  }
  cacheItem->SaveHolder();
}

void TraceLoad(std::string_view text) {
  const int task = GetTaskHandle();
  ProcessErrorDescr(eTraceLoad, {GetTaskName(task), task, text});
}

void TraceTransaction(std::string_view text) {
  const int task = GetTaskHandle();
  ProcessErrorDescr(eTraceTransaction, {GetTaskName(task), task, text});
}

void ResetReferenceModelState() {
  if (gAllReferences) StopBaseReferenceManager();
  StationName.clear();
  IsRefServer = false;
  RefWaitTimeouts = kDefaultRefWaitTimeouts;
  AllReferencesLoaded = false;
  StopRequested = false;
  InSynchronize = 0;
  gReloadSet.clear();
  LastSyncResult = false;
  ChangedBlobNames.clear();
  RefUsageLimit = 5;
  ProviderLoadFailed = false;
  RefCollectionNames().fill("");
  RefCollectionTable().fill(nullptr);
}

namespace {
const TProcessStateReset kReferenceModelReset{&ResetReferenceModelState};
}  // namespace

}  // namespace vq
