// TReferentCollection, the container of one kind of reference data: items in
// ident order under a registered name and fixed reference number, an ident
// range, a data version, a local data provider, a synchroniser slot, the
// synchronisation mode, rights, and the counted interface
// IReferentCollection through which other modules read it.
//
// Threads: only kernel tasks use a collection, each while it holds the task
// kernel's baton, so its fields take no lock of their own; a task that must
// keep others out across a kernel call takes the collection's exclusive mode
// or its CollectionLock, and the loading task owns it until the load ends
// (others wait for the load). Independent OS threads never touch it.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/system/tasks.h"
#include "refs/items/referent.h"
#include "refs/items/refnotify.h"
#include "refs/storage/colstorage.h"
#include "refs/storage/dataprovider.h"
#include "refs/streams/netreadnotify.h"
#include "refs/sync/synchronizer.h"

namespace vq {

class TStream;
class TStringList;
class TRefCollectionIndex;
class TRefCollectionIndexList;
class TSecondaryOrder;
class TLockItems;
class TLockList;
class TSavedErrorInfo;
class TStrings;
class TDeferredHolderItem;
class TRefEventUserInfo;
class TActionItem;
class TCollectionLoadScope;

// A task waiting in WaitDataVersion.
struct TVersionWaiter {
  int Task = -1;
  uint32_t Version = 0;
  bool Reached = false;
  bool Failed = false;
};

// A task waiting in EnterCollectionExclusive; Woken once a signal is on its way.
struct TExclusiveWaiter {
  int Task = -1;
  bool Woken = false;
};

// The tasks waiting for a collection's data version, each waiter on its own
// task's stack: a waiter leaves the list when it is signalled, or itself.
class TVersionWaiters {
 public:
  void Add(TVersionWaiter* waiter) { waiters_.push_back(waiter); }
  void Remove(TVersionWaiter* waiter) { std::erase(waiters_, waiter); }
  size_t Count() const { return waiters_.size(); }
  // Marks the waiters of version reached or, without reachedCheck, every
  // waiter failed; with send, signals the marked ones and drops them.
  void Signal(uint32_t version, bool reachedCheck, bool send);

 private:
  std::vector<TVersionWaiter*> waiters_;
};

// The tasks waiting for a collection's exclusive mode (each waiter on its
// own task's stack), and how often waiters looked at the collection's state
// (diagnostics: a sleeping waiter looks once per change).
class TExclusiveWaiters {
 public:
  void Add(TExclusiveWaiter* waiter) { waiters_.push_back(waiter); }
  void Remove(TExclusiveWaiter* waiter) { std::erase(waiters_, waiter); }
  bool Empty() const { return waiters_.empty(); }
  size_t Count() const { return waiters_.size(); }
  // Signals every waiter not woken yet, once.
  void Wake();
  void NoteRound() { ++rounds_; }
  uint64_t Rounds() const { return rounds_; }

 private:
  std::vector<TExclusiveWaiter*> waiters_;
  uint64_t rounds_ = 0;
};

// The task signal that tells exclusive-mode waiters to look again.
inline constexpr int32_t kExclusiveSignal = 16452;

// WakeExclusiveWaiters of every registered collection: for changes whose
// collections are not known one by one (a transaction's actions going).
void WakeAllExclusiveWaiters();

// The task signal that ends a version wait: Param1 0 reached, 1 failed (then
// its payload holds the saved TSavedErrorInfo).
inline constexpr int32_t kVersionSignal = 16451;

// Set when a load from the local sources failed; the loader reads it.
inline bool ProviderLoadFailed = false;

// The reading interface of a collection for other modules.
class IReferentCollection : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{606BBFF1-B078-4E90-87B9-1D36C2817293}");
  virtual uint32_t GetVersion() = 0;
  virtual int32_t GetRefNo() = 0;
  // Copies the name: n = min(length of the text, length); n <= 0 puts a zero
  // at the start of a non-empty buffer; otherwise n bytes, plus a zero when
  // the text is shorter than the buffer. Answers n.
  virtual int32_t GetName(char* buffer, int32_t length) = 0;
  // The item at a position, null outside the range.
  virtual IPtr<IReferentItem> ItemAt(int32_t index) = 0;
  virtual IPtr<IReferentItem> FindItemIntf(int32_t ident) = 0;
  // The upper-cased server name, copied as GetName copies.
  virtual int32_t GetRemoteServer(char* buffer, int32_t length) = 0;

 protected:
  ~IReferentCollection() = default;
};

// Items now in remote calls, each with the reason it came for, in the
// order they came. Every item a commit reads and announces comes and goes
// here twice: a literal reason is kept as a view, and an entry that goes
// keeps its text's buffer for the next copied one, so the list stops
// allocating once it has held its most entries.
class TRPCItemList {
 public:
  int Count() const { return count_; }
  // A copy of the reason, for texts built at run time.
  void AddObject(std::string_view reason, TObject* object) {
    TEntry& e = Next(object);
    e.owned.assign(reason);
    e.literal = {};
  }
  // The reason as it is: the caller keeps it alive (a literal).
  void AddLiteral(std::string_view reason, TObject* object) { Next(object).literal = reason; }
  int IndexOfObject(const TObject* object) const {
    for (int i = 0; i < count_; ++i)
      if (entries_[size_t(i)].object == object) return i;
    return -1;
  }
  // The latest entry of the object goes: calls nest, so it is mostly the
  // last one, found at once and dropped without moving the others.
  void RemoveObject(const TObject* object) {
    for (int i = count_; i-- > 0;)
      if (entries_[size_t(i)].object == object) {
        if (i + 1 == count_)
          --count_;
        else
          Delete(i);
        return;
      }
  }
  // Out of line: the entries after it move up.
  void Delete(int index);
  std::string_view Get(int index) const {
    const TEntry& e = entries_.at(size_t(index));
    return e.literal.data() != nullptr ? e.literal : std::string_view(e.owned);
  }
  TObject* Objects(int index) const { return entries_.at(size_t(index)).object; }
  void Clear() { count_ = 0; }

 private:
  struct TEntry {
    // Set for a literal reason; else the reason is owned.
    std::string_view literal;
    std::string owned;
    TObject* object = nullptr;
  };
  TEntry& Next(TObject* object) {
    if (size_t(count_) == entries_.size()) entries_.emplace_back();
    TEntry& e = entries_[size_t(count_++)];
    e.object = object;
    return e;
  }
  std::vector<TEntry> entries_;
  int count_ = 0;
};

// Writes of this station to the server whose own event has not come back
// yet, counted by item: the event of an earlier write carries older values
// and must not roll back what a later write set. A write is noted before
// its call goes out, since the event can come back before the answer.
class TOwnWrites {
 public:
  void Note(int32_t ident) { ++pending_[ident]; }
  // A write that did not reach the server: its event will not come.
  void Drop(int32_t ident);
  // Takes one own event of the item; true when no later write is pending.
  bool TakeEvent(int32_t ident);

 private:
  std::unordered_map<int32_t, int32_t> pending_;
};

// What a table list row sets on its collection, all at once.
struct TTableSettings {
  bool DeletionForbidden = false;
  // The privileges that viewing, updating, adding children and deleting need.
  int32_t ViewRight = 0;
  int32_t UpdateRight = 0;
  int32_t ChildRight = 0;
  int32_t DeleteRight = 0;
  // Listed for the XML export, with the mask of the item names it exports.
  bool XMLExport = false;
  std::string XMLMask{};
};

class TReferentCollection : public TFieldedSortCollection, public IReferentCollection, public INetReadNotify {
  VQ_OBJECT(TReferentCollection, TFieldedSortCollection)

 public:
  // Synchronisation modes.
  enum : uint8_t { smNone = 0, smEvents = 1, smPolling = 2, smDBSync = 3 };

  TReferentCollection();
  // Item class, capacity and growth step; the collection frees itself when
  // its last interface reference goes.
  TReferentCollection(TClass itemClass, int32_t capacity, int32_t delta);
  ~TReferentCollection() override;

  // The item at index in ident order: every item of a reference collection
  // is a reference item.
  TReferentItem* Item(int32_t index) const { return static_cast<TReferentItem*>(GetItem(index)); }
  // The item of that ident as a T, null when there is none or it is of
  // another class; no waiting for the load.
  template <class T = TReferentItem>
  T* Find(int32_t ident) {
    // Every item is a reference item (AtInsert takes it as one): only a
    // narrower class is asked of the item's class record.
    if constexpr (std::is_same_v<T, TReferentItem>)
      return static_cast<TReferentItem*>(FindItem(ident));
    else
      return ObjectAs<T>(static_cast<TObject*>(FindItem(ident)));
  }

  // --- naming and registration
  // Registers the collection under name and finds its RefNo in
  // RefCollectionNames. Fails with 404 before the reference manager starts
  // (an empty name then does nothing) and with 448 above 255 characters. A
  // name held by another collection raises EStringListError.
  virtual void SetName(const std::string& name);
  const std::string& GetNameText() const { return Name; }
  virtual std::string GetTableName() { return Name; }
  int32_t GetRefID() const { return RefNo; }
  // The number alone, outside the registry's number table (SetName finds it).
  void SetRefNo(int16_t number) { RefNo = number; }
  // Below 1000 raised by 1000 for a collection numbered 1001..1999.
  int32_t MapRefNo(int32_t number) const;
  // The class's plural caption, Name when that is empty.
  std::string GetCollectionName() const override;
  // "%s(#%d, %d items, v%d)".
  std::string GetDebugName() const override;

  // --- storage: the data provider, the local database, table and blob fields
  // The storage part: the provider binding, the save/load interface, the
  // table name and the blob field names.
  TCollectionStorage& Storage() { return StoragePart; }
  const TCollectionStorage& Storage() const { return StoragePart; }
  // Takes provider (letting the one before go); names the collection after
  // it when unnamed; opens it at once. A failure to open is traced (33) and
  // leaves the provider inactive.
  virtual void OpenDataProvider(TDataProvider* provider, TProviderOwnership ownership = TProviderOwnership::Adopt);
  // Opens an inactive provider: blob names (less the stored published
  // properties), the item handler, AfterOpen. 373 with a deferred source.
  // Asked several times per item a commit writes: the open provider's answer
  // stays inline.
  void EnsureProviderOpen() {
    if (TDataProvider* provider = StoragePart.Provider(); provider != nullptr && !provider->GetActive())
      OpenInactiveProvider();
  }
  // 0 closes the provider, 1 opens it.
  virtual void SetProviderMode(int mode);
  bool HasDataProvider() const { return StoragePart.Provider() != nullptr; }
  bool HasLocalSource() const { return StoragePart.HasLocalSource(); }
  bool HasRecordProvider() const { return StoragePart.HasRecordProvider(); }
  // The bound data provider, null when none.
  TDataProvider* GetProvider() const { return StoragePart.Provider(); }
  // The local database's save/load interface (bound by the loader), null when none.
  const IPtr<IInterface>& GetItemSaveLoad() const { return StoragePart.ItemSaveLoad(); }
  // The names of the blob fields, null until the first is named.
  TStringList* GetBlobFields() const { return StoragePart.BlobFields(); }
  TStringList& EnsureBlobFields() { return StoragePart.EnsureBlobFields(); }

  // --- server
  bool IsServerSynchronised() const { return SyncMode != smNone && Synchronizer != nullptr; }
  bool HasExternalSource() const { return ReadOnly || DeferredSource != nullptr; }
  void SetExternalSource(bool on) { ReadOnly = on; }
  // On: 429 with items present; marks the collection read-only and unloaded.
  // Off: 385 (logged) while locks are held.
  void SetRemoteSource(bool on);
  void SetSyncMode(uint8_t mode);
  // A collection of server's: remote source on, the server named, mode,
  // and marked as a server collection (its blob fields come with its data).
  void BindToServer(const std::string& server, uint8_t mode);
  // A server collection's mode (events) without any link to the server: the
  // exchange set takes the data of server collections but never calls one.
  void MarkServerCollectionUnlinked();
  // 435 (logged, name kept) once loaded.
  void SetRemoteServer(const std::string& name);
  std::string GetRemoteServer() const;
  // Replaces (and frees) the synchroniser.
  void SetSynchronizer(std::unique_ptr<TRefSynchronizer> synchronizer);
  TRefSynchronizer* GetSynchronizerObject() const { return Synchronizer.get(); }

  // --- load state (colload.cpp)
  bool IsLoaded() const { return Loaded; }
  // The general (re)load: the local sources for a collection without a
  // server or in mode 3; otherwise, after the polling hook, the server.
  virtual void LoadFromServer(bool reloadAll, const std::string& reason);
  // Reads the collection from a net object stream, keeping the items in
  // step by ident; intoProvider writes it through the provider in bulk.
  // A failure restores the version and raises.
  virtual void LoadFromStream(TStream& stream, bool intoProvider);
  // Loaded, no loading task; the indexes are rebuilt (a collection filled by
  // hand; a load runs in a TCollectionLoadScope).
  void MarkLoaded();
  // Not loaded; the calling task becomes the loading task.
  void MarkUnloaded();
  // Loaded, and the load came from the server (filled by hand as a server
  // load would leave it).
  void MarkLoadedFromServer();

  // --- loading (colload.cpp)
  // The before-notification nCollectionLoaded; unless mode is 1 the
  // collection is marked unloaded. 384 without a name.
  virtual void BeginLoading(int mode);
  // Version 1 for a fresh local load, SyncCollections, the loaded event, the
  // secondary-order check, loaded, and the after-notification.
  virtual void EndLoading(int mode);
  // From the local sources, in the brackets. A failure sets
  // ProviderLoadFailed and is logged (354); with raise it is raised,
  // otherwise what was read stays and a version of 1 goes back to 0.
  void LoadFromProvider(bool raise);
  virtual void InternalLoadFromProvider(bool wasLoaded);
  // The ident of the provider's current record.
  virtual int32_t GetProviderIdent();
  // Lets other tasks run during a long load; 437 when the collection was
  // taken out of the registry meanwhile.
  void SafeIdle(bool force, const std::string& reason);
  // The object reader's hooks.
  bool BeforeItemChange(TIdentItem*& item, int change) override;
  bool DetectsChanges(TNetReader& reader) override;
  void ItemRead(TIdentItem* item, bool isNew, bool changed) override;
  void ItemReadError(TIdentItem* item, bool isNew, bool& reraise) override;
  // Removes an item the stream no longer holds, with its notifications.
  void DeleteByIdent(int32_t ident) override;

  // The server load proper, in the brackets; a failure while the answer was
  // applied reloads from the local sources, and the error is raised.
  void LoadFromServerOnly(bool force, const std::string& caller, bool forceRead);
  // One collection request and the application of its answer.
  virtual void InternalLoadFromServer(bool& cleared, bool force);
  // The item of DeferredSource that keeps this collection's data (made
  // when missing), and the re-read through it.
  TDeferredHolderItem* GetDeferredHolder();
  void RereadDeferred(uint32_t version, bool force);
  // Server-synchronised collections only (false otherwise): on loads from
  // the server unless already loaded from it; off clears every sent mark
  // and stops listening to the server's events.
  bool SwitchSync(bool on);
  // Connections to the collection's server lost while it was synchronised.
  uint32_t GetDisconnectCount() const { return DisconnectCount; }
  void NoteDisconnect() { ++DisconnectCount; }

  // --- server events (applyevents.cpp)
  // Applies an event of server (compared without case); an event of another
  // server is traced as ignored.
  void ProcessEvent(const std::string& server, TRefEventUserInfo& event);
  virtual void ProcessSyncEvent(const std::string& server, TRefEventUserInfo& event);
  // Not in edit state and without actions in an open transaction.
  bool CanTakeChange(TReferentItem* item);
  // This station's writes whose events have not come back yet.
  TOwnWrites& OwnWrites() { return OwnWritesPending; }
  // A new item of an event, read from the server, or made from the data.
  bool ReadNewItem(int32_t ident);
  bool ReadNewItemWithProps(int32_t ident, const std::string& data);
  // In the reference server: forwards a received event to the clients.
  void AnnounceEvent(TRefEventUserInfo& event);
  // In the reference server: a collection-wide event, to clients (empty:
  // those the synchroniser names).
  void SendCollectionEvent(uint8_t eventType, const std::string& clients, bool flag);
  void SendItemModifiedEvent(int32_t ident, uint8_t eventType, TReferentItem* item, int32_t value,
                             const std::string& clients, const std::string& source);
  // An event fired at the server for an item (after a local version step).
  void FireItemEvent(int32_t ident, uint8_t eventType, int32_t childIdent);

 private:
  void ApplyItemModified(TRefEventUserInfo& event);
  void ApplyItemDeleted(TRefEventUserInfo& event);
  void ApplyBlobModified(const std::string& server, TRefEventUserInfo& event);
  void ApplyOtherModified(TRefEventUserInfo& event);

 public:
  // --- collection blobs and the local transaction brackets (collblobs.cpp)
  int32_t GetBlobFieldCount() const { return StoragePart.BlobFieldCount(); }
  // The reference server's side of a blob request: records of (ident,
  // offset, flags, length, data) for the named blob from the start point
  // on, bounded by maxSize and 5,000 ms once a record was written.
  void WriteBlobParts(TStream& stream, const std::string& name, int32_t& nextOffset, int32_t& nextIdent, bool& more,
                      int32_t maxSize, int32_t startOffset, int32_t startIdent);
  // Stores the parts of a blob stream into the items that exist.
  void ReadBlobParts(const std::string& name, TStream& stream, bool idle);
  // Reads every blob of the collection from the server (reference server,
  // after a server load).
  void ReceiveBlobs();
  virtual void ForceCollectionWrite(int mode);
  bool TryStartTransaction(int32_t timeOut, bool report, bool allowNested);
  void CommitTransaction();
  void RollbackTransaction();

  // --- overridable operations
  virtual bool CanCopyProperty(const TPropInfo* prop) { return true; }
  virtual std::string GetFileMask(int index) { return "*"; }
  virtual bool CanReload(TObject* classifier) { return true; }
  virtual void AfterLoaded() {}
  virtual void AfterItemWritten(TReferentItem* item) {}
  virtual void SendChildModifiedEvent(TReferentItem* item, TReferentItem* child) {}
  virtual void RemoveLeafCollection(TReferentCollection* collection) {}
  virtual void ItemHook(intptr_t value, intptr_t a, intptr_t b) {}
  // Runs replication procedure procNo here, for source (the station that
  // asked for it); fromEvent: it arrived as the server's event rather than
  // running on the station that asked. Empty in this class.
  virtual void ExecuteReplProc(const std::string& source, int32_t procNo, bool fromEvent, int32_t ident,
                               const std::string& data) {}
  // Runs procedure procNo on every station: a server-synchronised
  // collection has its server run it (which tells every station, this one
  // included) and waits for the version it answered; a collection of its
  // own runs it locally. Nothing for a collection with an external source.
  void RunReplProc(int32_t procNo, int32_t ident, const std::string& data);
  // A named custom property (a server operation) of item, or with null of
  // the whole collection, set on the server through the synchroniser, which
  // answers; false for a collection that is not server-synchronised or has a
  // data provider. An item in edit state abandons its edit first.
  bool SetCustProp(TReferentItem* item, const std::string& name, const std::string& value, uint32_t timeOut);
  // The procedure here, a version step, and (reference server) the event
  // that makes every client run it too.
  void ExecuteReplProcLocal(const std::string& source, int32_t procNo, int32_t ident, const std::string& data);
  // One key: the item's ident.
  virtual void GetProviderKey(TReferentItem* item, std::vector<int32_t>& keys);
  virtual void CollectItemClasses(std::vector<TClass>& list) { list.push_back(ItemClass); }
  // Close-down at stop: Destroying set, left out of SyncCollections; a
  // loaded collection tells its synchroniser and is marked unloaded.
  virtual void CheckExclusiveMode();

  // Releases the items, provider, synchroniser and number-table slots of a
  // collection that stays referenced after it was taken out of the
  // registry; the object itself lives until its last release.
  void ReleaseStructures();

  // --- classifiers that use the collection as a leaf collection
  void AddUsingClassifier(TReferentCollection* classifier) { UsingClassifiers.push_back(classifier); }
  // Tells a listed classifier to drop the collection, then forgets it.
  void RemoveUsingClassifier(TReferentCollection* classifier);
  TReferentCollection* GetUsingClassifierAt(int32_t index) const;
  int32_t UsingClassifierCount() const { return static_cast<int32_t>(UsingClassifiers.size()); }

  void LockCollection() { EnterTaskCriticalSection(CollectionLock, -1, false, true); }
  void UnlockCollection() { LeaveTaskCriticalSection(CollectionLock); }

  // --- overrides of the sorted collection
  // Idents compared as signed numbers without overflow.
  int Compare(const void* key1, const void* key2) override;
  void AtInsert(int32_t index, void* item) override;
  void AtDelete(int32_t index) override;
  // Ends a bulk fill; the indexes are rebuilt.
  void EndUpdate(TObject* updater, int32_t removedCount) override;
  // While clearing (zap, stop, destruction) at once; otherwise between the
  // before- and after-notifications nItemDestroied, out of RPC mode and out
  // of the collection. An item still referenced through its interface is
  // freed on its last release.
  void FreeItem(void* item) override;
  void FreeAll() override;
  void BeforeDestruction() override;

  // --- IReferentCollection and counting
  uint32_t GetVersion() override { return GetVersionValue(); }
  int32_t GetRefNo() override { return RefNo; }
  int32_t GetName(char* buffer, int32_t length) override;
  IPtr<IReferentItem> ItemAt(int32_t index) override;
  IPtr<IReferentItem> FindItemIntf(int32_t ident) override;
  int32_t GetRemoteServer(char* buffer, int32_t length) override;
  int32_t QueryInterface(const TGUID& iid, void** obj) override;
  int32_t _AddRef() override;
  // Destroys the collection when the count falls to 0 and FreeOnRelease is
  // set (never while it is being destroyed); answers the new count.
  int32_t _Release() override;
  int32_t RefCount() const { return refCount_.load(); }

  // Copies text into a caller's buffer by the rule of GetName.
  static int32_t CopyToBuffer(const std::string& text, char* buffer, int32_t length);

  // --- change notifications (refnotify.cpp)
  // The listeners: the before, after and synchronised procedures.
  TRefNotifyLists& Notifications() { return NotifyLists; }
  const TRefNotifyLists& Notifications() const { return NotifyLists; }
  // Calls the before procedures in no-switch mode (task switching stays on
  // for nCollectionLoaded); one that raises is logged (452) and the next
  // runs. nLeafAdded and nLeafRemoved reach no list.
  virtual void NotifyBefore(int32_t ident, TReferentItem* item, int32_t value, TReferentItem* other, uint8_t origin,
                            TNotifyChangeType changeType);
  // Clears the new bit of an inserted item (origin not 3), calls the after
  // procedures and queues the synchronised ones for task 0, which skips a
  // procedure removed meanwhile; the items stay referenced until then.
  virtual void NotifyAfter(int32_t ident, TReferentItem* item, int32_t value, TReferentItem* other, uint8_t origin,
                           TNotifyChangeType changeType);

  // --- indexes and secondary orders (refindexes.cpp)
  // The index part: the indexes and secondary orders the collection owns.
  TRefCollectionIndexList& Indexes() { return *IndexList; }
  const TRefCollectionIndexList& Indexes() const { return *IndexList; }
  // Inserts the item into every index that does not hold it yet.
  virtual void AddToIndexes(TReferentItem* item);
  // Takes the item out of every secondary order, or with all of every index.
  virtual void RemoveFromIndexes(TReferentItem* item, bool all);
  virtual void RebuildIndexes();
  // Raises 399 through SecondaryOrderDuplicateError when another item holds
  // one of the item's secondary keys.
  virtual void CheckSecondaryKeys(TReferentItem* item);
  virtual void SecondaryOrderDuplicateError(TSecondaryOrder* order, const std::string& key, TReferentItem* found,
                                            TReferentItem* item);
  // The item of a secondary key; null when none or when it is the excluded
  // ident. Asserts that the collection is loaded.
  TReferentItem* FindBySecondaryKey(std::string_view key, int32_t orderType, int32_t excludedIdent);

  // --- record locks of the server side (locklist.h)
  // The lock list of a station (upper-cased), made on first use with create.
  TLockList* GetOwnerLocks(const std::string& station, bool create);
  // Frees the station's list, releasing all its locks.
  void FreeOwnerLocks(const std::string& station);

  // --- data versions and waiting (refversions.cpp)
  // Refreshes the version from the local sources, then answers it. With a
  // save/load interface and a provider that differ by 3 or more: 719.
  virtual uint32_t GetVersionValue();
  // Where a version set on the collection comes from.
  enum class TVersionSource : uint8_t {
    Here,    // a change made here: the local source is told as well
    Stored,  // read from the local source (or the cache) that holds it: not written back
  };
  // The one way the version moves: stores it (mirrored to the local source
  // for a change made here) and wakes the waiters of exactly that version.
  void SetVersion(uint32_t version, TVersionSource source = TVersionSource::Here);
  // Puts back the version a failed load or read found, without writing it
  // anywhere or waking anyone: the data did not move on.
  void RestoreVersionWithoutNotice(uint32_t version) { DataVersion = version; }
  // A local change without a server version.
  void StepLocalVersion();
  // True once the collection reaches version (or is 1..100 ahead). On the
  // time-out it reloads from the server and answers whether it is then at
  // or up to 100 ahead (407 logged when not). A failed wait raises.
  bool WaitDataVersion(uint32_t version, int32_t timeOut, const std::string& reason);
  // Marks waiters reached (their version equals DataVersion) or, without
  // reachedCheck, failed; with send, signals and drops the marked ones.
  void SignalVersionWaiters(bool reachedCheck, bool send);
  // The item of ident, after waiting (20 ms pauses, 447 after
  // RefWaitTimeouts[1]) while it is inside a remote call; with
  // waitExclusive, first until the exclusive mode is free. Null when missing.
  virtual TReferentItem* FindItemWait(int32_t ident, bool waitExclusive);
  // FindItemWait's item as a T, null when it is of another class.
  template <class T>
  T* FindWait(int32_t ident, bool waitExclusive) {
    return ObjectAs<T>(static_cast<TObject*>(FindItemWait(ident, waitExclusive)));
  }
  // Sleeps ms (0 yields); 437 when the collection was unregistered meanwhile.
  void PauseChecked(int32_t ms);

  // --- creation, deletion, one-item mode and rights (refcreate.cpp)
  // A new item of itemClass (null: the item class) with ident (0: a
  // generated one), in edit state and marked new; it enters the indexes
  // and is announced by its first post. Waits for another task's exclusive
  // mode unless a batch update is open. 380 in one-item mode; 454 and
  // EBaseReferentException for an ident outside MinIdent..MaxIdent.
  TReferentItem* CreateNewItem(int32_t ident, TClass itemClass = nullptr);
  // From the server for a server-synchronised collection, otherwise local:
  // the provider's or the save/load interface's generator (415 without
  // either), or the next free ident of the range after LastIdent (453 when
  // every ident of the range is taken).
  virtual int32_t GenerateIdent(TStrings* requiredValues, TReferentItem* item);
  virtual bool IsUnique(int32_t ident) { return FindItem(ident) == nullptr; }
  // A new item copied from source (of any collection of a compatible class).
  TReferentItem* PasteItem(TReferentItem* source, int32_t ident);
  virtual void AssignPasted(TReferentItem* item, TReferentItem* source);
  bool IsPasting() const { return PasteDepth > 0; }
  // Deletes the item on behalf of author: rights, children (414), reference
  // checks, lock (409), the server or the transaction, local storage,
  // indexes, notifications, and frees it. A failure after the item left
  // local storage writes it back. The trusted thread only.
  virtual void DeleteItem(TReferentItem* item, uint8_t origin, bool noWait, uint32_t version, bool fromEvent,
                          const std::string& author);
  // 460 when deletion is forbidden; descriptor 500 naming the items that
  // refer to the item. Nothing for a new item.
  virtual void CheckCanDelete(TReferentItem* item);
  // The right an edit operation needs (0, 1, 6, 7, 9 and up: update; 2:
  // delete; 3, 4, 5: child; 8: view).
  virtual int32_t GetRight(int32_t operation, TReferentItem* item);
  // CheckReadOnly, then the domain's rights and edit checks.
  virtual void CheckCanEdit(int32_t operation, TReferentItem* item);
  // 430 for the operations 0, 2, 4, 6 and 7 on a collection with an external source.
  void CheckReadOnly(int32_t operation);
  // A changed right read from a stream of a local collection logs 476; the
  // value is stored in any case.
  void SetUpdateRight(int32_t value) { SetRight(UpdateRight, value); }
  void SetChildRight(int32_t value) { SetRight(ChildRight, value); }
  void SetDeleteRight(int32_t value) { SetRight(DeleteRight, value); }
  void SetViewRight(int32_t value) { SetRight(ViewRight, value); }
  // True unless names must be unique in this collection and another item
  // than excluded (only usable ones with activeOnly) has the name.
  bool IsNameUnique(const std::string& name, TReferentItem* excluded, bool activeOnly);
  // The first item at or after from whose name equals name, without case.
  TReferentItem* FindItemByName(const std::string& name, int32_t from);
  // Sends seCollectionModified to the clients (a server's collection with a
  // synchroniser) and notes the version as announced.
  void AnnounceCollectionChange(bool flag);

  // --- exclusive mode, table locks, batch updates and zap (exclusive.cpp)
  // Waits until the exclusive mode is free: no other task holds it, no batch
  // update is open and, with take, no item is in edit state or in a remote
  // call and no transaction holds actions of the collection; with take it is
  // then entered (re-entrant for the holder). timeOut -2: RefWaitTimeouts[3];
  // -1: no limit. After 10 s 363 is logged once; at the time-out 445 raises
  // (a silent abort while the manager stops); 372 raises in no-switch mode.
  // forceEditsOut moves items out of edit state (stale) once nothing else
  // keeps the collection busy. A waiting task sleeps until the state changes.
  // waitForItems false: a taker waits only for other tasks' exclusive mode
  // and batch updates, not for items in edit, in a remote call or pending in
  // a transaction (a server commit refuses those itself, at once).
  void EnterCollectionExclusive(bool take, const std::string& reason, int32_t timeOut, bool forceEditsOut,
                                bool waitForItems = true);
  void LeaveCollectionExclusive();
  // No task holds the exclusive mode, or the calling task does.
  bool IsExclusiveFree();
  // The comma text of what keeps the collection busy (for 363).
  std::string ExclusiveBusyText(bool take);
  // Tells the waiting tasks to look at the collection's state again; every
  // change that may end a wait calls it.
  void WakeExclusiveWaiters();
  // The whole-table lock of this station (see TableLockOwner).
  bool LockTable();
  void UnlockTable();
  // Reference server: grants the table to owner unless a station holds a
  // record lock; true when owner holds it. False elsewhere.
  bool TryLockTable(const std::string& owner);
  void ClearTableLock();
  // Reference server: drops owner's table lock and record locks.
  void ReleaseOwnerLocks(const std::string& owner);
  TLockList* GetLockList(const std::string& owner) { return GetOwnerLocks(owner, true); }
  // Reference server: locks for owner every ident of the packed 4-byte
  // list, or none (those newly locked here are unlocked again, last first).
  bool LockItemList(const std::string& owner, std::string_view idents);
  // After a new login: drops this station's table lock and record marks.
  void DropOwnLocks(uint8_t origin);
  // Opens a batch update (nested ones only count); false when the
  // exclusive mode or the table lock is not had within timeOut (-2: the
  // default), after 438 is logged.
  bool BeginUpdate(int32_t timeOut);
  // Closes one level; the last announces the collection and unlocks the table.
  void FinishUpdate();
  // A batch update is open (the sorted collection's IsUpdating is its bulk fill).
  bool IsBatchUpdating() const { return UpdateDepth > 0; }
  // Empties the collection everywhere: 393 when the table cannot be locked,
  // 392 for an item in edit state or in a transaction, 414 for an item with
  // children, and CheckCanDelete on local collections; a refusal leaves
  // every item.
  void ZapAll(uint8_t origin, const std::string& owner);
  // Empties the collection here: items go without their own notifications,
  // each with an after-notification nDeleted; the provider's data as well.
  virtual void ZapTable(uint8_t origin);

  // --- the collection's part of a server transaction (refactions.cpp)
  // The undo image of a write or delete action's item (the item in net
  // form); other kinds raise EBaseReferentException naming the operation.
  virtual void GetRollbackInfo(TActionItem* action, TReferentItem* item, std::string& data);
  // The check phase of one action: records the undo image and prepares the
  // item that a write will fill.
  virtual void CheckActionItem(TActionItem* action, const std::string& station);
  // The apply phase of one action.
  virtual void CommitActionItem(TActionItem* action, const std::string& station);
  // phase 1 undoes an applied action from its image; phase 0 closes an
  // action that will not take effect (a created item goes). Failures are
  // traced (33) and swallowed.
  virtual void InternalRollbackActionItem(TActionItem* action, const std::string& station, int phase);

  // --- state read by the other units and tests
  // Listed for the XML export, with the mask of the item names it takes.
  bool GetXMLExport() const { return XMLExport; }
  const std::string& GetXMLMask() const { return XMLMask; }
  // Listed or not, with the mask it exports by (a table list row gives both).
  void SetXMLExport(bool on, std::string mask) {
    XMLExport = on;
    XMLMask = std::move(mask);
  }
  // Bound to a server (BindToServer, MarkServerCollectionUnlinked).
  bool IsServerCollection() const { return ServerCollection; }
  // The item class's reference-property types are registered with the
  // generated-properties notifier (TGeneratedPropsNotifier), so this
  // collection hears when the collections they point to change: at once
  // when loaded (off: unregistered), else at the end of the load.
  bool GetGeneratedProps() const { return GeneratedProps; }
  void SetGeneratedProps(bool on);
  // Deleting items is refused (eDeletionForbidden).
  bool IsDeletionForbidden() const { return DeletionForbidden; }
  // The settings a table list row gives, as the collection holds them.
  TTableSettings GetTableSettings() const;
  // Takes every setting of a table list row at once (the rights without the
  // 476 check).
  void ApplyTableSettings(const TTableSettings& settings);
  bool IsDestroying() const { return Destroying; }
  bool IsLoadingFromServer() const { return LoadingFromServer; }
  // Inside a TProviderReadScope: the rows come from the local sources.
  bool IsLoadingFromProvider() const { return LoadingFromProvider; }
  // Loaded before the previous synchronisation pass.
  bool WasLoadedBefore() const { return LoadedBefore; }
  // A synchronisation pass ended with the collection loaded: the next pass
  // reloads it only when asked to reload all.
  void NoteLoadedInPass() { LoadedBefore = true; }
  int32_t GetUpdateDepth() const { return UpdateDepth; }
  // The task that loads the collection now, -1 when none.
  int32_t GetLoadingTask() const { return LoadingTask; }
  // A server re-read failed: the next synchronisation reloads the collection.
  void MarkReloadNeeded() { ReloadNeeded = true; }
  bool HasDeferredSource() const { return DeferredSource != nullptr; }
  // The deferred source's cache was cleared: the collection keeps no holder.
  void ForgetDeferredSource() { DeferredSource = nullptr; }
  const std::string& GetExclusiveReason() const { return ExclusiveReason; }
  size_t ExclusiveWaiterCount() const { return ExclusiveWaiters.Count(); }
  uint64_t GetExclusiveWaitRounds() const { return ExclusiveWaiters.Rounds(); }
  size_t VersionWaiterCount() const { return VersionWaiters.Count(); }
  // Each station's own lock list by upper-cased name.
  const std::vector<std::pair<std::string, std::unique_ptr<TLockList>>>& GetOwnerLockLists() const {
    return OwnerLocks;
  }

  // --- ident range and one-item mode (refcreate.cpp)
  // New items take idents MinIdent..MaxIdent; MaxIdent 0 leaves ident
  // generation to the provider or the save/load interface.
  int32_t GetMinIdent() const { return MinIdent; }
  int32_t GetMaxIdent() const { return MaxIdent; }
  // Idents of the collection's items lie in min..max; max 0: no range (min
  // is kept for a range to come). A range that holds no ident (max negative
  // or below min) raises EBaseReferentException and leaves the range as it was.
  void SetIdentRange(int32_t min, int32_t max);
  // The highest ident given out or loaded so far; generation goes on after it.
  int32_t GetLastIdent() const { return LastIdent; }
  // An ident now in use (stored, loaded): LastIdent rises to it, never falls.
  void NoteIdentInUse(int32_t ident) { LastIdent = std::max(LastIdent, ident); }
  // The only ident the collection holds, IllegalIdent when it may hold many.
  int32_t GetOneItemIdent() const { return OneItemIdent; }
  void SetOneItemIdent(int32_t ident) { OneItemIdent = ident; }

  // --- rights and edit behaviour (refcreate.cpp, refedit.cpp)
  // The privileges that viewing, updating, adding children and deleting need.
  int32_t GetViewRight() const { return ViewRight; }
  int32_t GetUpdateRight() const { return UpdateRight; }
  int32_t GetChildRight() const { return ChildRight; }
  int32_t GetDeleteRight() const { return DeleteRight; }
  // Editing an item takes its record lock first.
  bool GetLockOnEdit() const { return LockOnEdit; }
  void SetLockOnEdit(bool on) { LockOnEdit = on; }
  // Writes skip the items' validation and the secondary-key check (inside
  // a TNoValidationScope): the items are not edited interactively.
  bool GetNoValidation() const { return NoValidation; }
  // The collection frees itself when its last interface reference goes
  // (the default); otherwise its owner deletes it.
  bool GetFreeOnRelease() const { return FreeOnRelease; }
  // Its owner deletes it: releasing interface references never frees it.
  void KeepUntilDeleted() { FreeOnRelease = false; }
  // Its owner gives it up: it frees itself on its last release, and while
  // others still reference it, it keeps no items, provider nor
  // synchroniser. Nothing when it frees itself already.
  void LeaveToLastReference();

  // --- items in edit state, in remote calls and locked (refedit.cpp, referent.cpp, exclusive.cpp)
  // Lists (or drops) an item entering (leaving) edit state; leaving wakes
  // the exclusive-mode waiters.
  void NoteEditing(TReferentItem* item, bool editing);
  int32_t EditingItemCount() const;
  // Lists an item entering a remote call with its reason; dropping it wakes
  // the exclusive-mode waiters.
  void NoteInRPC(TReferentItem* item, const TRPCReason& reason) {
    if (reason.IsLiteral())
      RPCItems->AddLiteral(reason.Text(), item);
    else
      RPCItems->AddObject(reason.Text(), item);
  }
  void NoteOutOfRPC(TReferentItem* item);
  int32_t RPCItemCount() const;
  // Items of this station under a record lock.
  int32_t GetLockedCount() const { return LockedCount; }
  void CountLock() { ++LockedCount; }
  void UncountLock() {
    if (LockedCount > 0) --LockedCount;
  }
  // The station holding the whole-table lock (upper-cased), empty when none.
  const std::string& GetTableLockOwner() const { return TableLockOwner; }
  // The combined record-lock state over all stations (server side); null
  // before the first lock.
  TLockItems* GetLockItems() const { return LockItems.get(); }
  // Changes whenever an item enters or leaves the collection, so lazily
  // built indexes know when to rebuild; never the same in two collections.
  uint64_t GetItemsStamp() const { return ItemsStamp; }

  // --- load state and server link (colload.cpp, refcollection.cpp)
  // The last load came from the server.
  bool IsLoadedFromServer() const { return LoadedFromServer; }
  uint8_t GetSyncMode() const { return SyncMode; }
  // The mode alone, without the remote-source switch SetSyncMode makes.
  void SetSyncModeValue(uint8_t mode) { SyncMode = mode; }
  // The version as held, without the refresh from the local sources that
  // GetVersionValue makes.
  uint32_t GetDataVersion() const { return DataVersion; }
  bool IsReadOnly() const override { return ReadOnly; }
  // The index part, null until an index registers.
  TRefCollectionIndexList* GetIndexes() const;

 protected:
  std::string Name;

 private:
  // EnsureProviderOpen's work once the provider is found inactive.
  void OpenInactiveProvider();

  // Load state, storage and server link.
  bool Loaded = false;
  bool LoadedFromServer = false;
  TCollectionStorage StoragePart{*this};
  std::unique_ptr<TRefSynchronizer> Synchronizer;
  uint8_t SyncMode = smNone;
  uint32_t DataVersion = 0;
  bool ReadOnly = false;
  int16_t RefNo = 0;
  TRefNotifyLists NotifyLists{*this};
  std::unique_ptr<TRefCollectionIndexList> IndexList;  // made with the collection

  // Ident range (refcreate.cpp).
  int32_t MaxIdent = 0;
  int32_t MinIdent = 1;
  int32_t LastIdent = 0;
  int32_t OneItemIdent = IllegalIdent;
  TOwnWrites OwnWritesPending;
  // Rights and edit behaviour.
  int32_t UpdateRight = 0;
  int32_t ChildRight = 0;
  int32_t DeleteRight = 0;
  int32_t ViewRight = 0;
  bool LockOnEdit = false;
  bool NoValidation = false;
  bool FreeOnRelease = false;
  // Items now in remote calls ("<reason>", the item) and items now in edit
  // state; record and table locks (exclusive.cpp, locklist.cpp).
  std::unique_ptr<TRPCItemList> RPCItems;
  std::unique_ptr<TStringList> EditingItems;
  int32_t LockedCount = 0;
  std::string TableLockOwner;
  std::unique_ptr<TLockItems> LockItems;
  uint64_t ItemsStamp = 0;

  // Settings of the collection's table (the loader and the table list set them).
  bool ServerCollection = false;
  bool XMLExport = false;
  std::string XMLMask;
  bool DeletionForbidden = false;
  bool GeneratedProps = false;

  // Loading, exclusive mode, versions and server locks: kept by the
  // collection's own units.
  uint32_t DisconnectCount = 0;
  int32_t UpdateDepth = 0;
  TSortCollection* DeferredSource = nullptr;
  tTaskCriticalSection CollectionLock;
  bool LoadingFromProvider = false;
  int32_t AnnouncedVersion = 0;
  bool LoadingFromServer = false;
  // The server version a reload being read brings (0: none): each item it
  // reads was read at it.
  uint32_t ReloadVersion = 0;
  // A server re-read failed: the next synchronisation reloads the collection.
  bool ReloadNeeded = false;
  int32_t LoadingTask = -1;
  bool Destroying = false;
  // Loaded before the previous synchronisation pass.
  bool LoadedBefore = false;
  // Classifiers that use this collection as a leaf collection.
  std::vector<TReferentCollection*> UsingClassifiers;
  std::vector<std::pair<std::string, std::unique_ptr<TLockList>>> OwnerLocks;
  TVersionWaiters VersionWaiters;
  // The exclusive mode, who holds it ("<reason>(at <task>)", kept after
  // leaving) and the tasks waiting for it.
  tTaskCriticalSection ExclusiveLock;
  std::string ExclusiveReason;
  TExclusiveWaiters ExclusiveWaiters;
  int32_t PasteDepth = 0;

  friend class TCollectionLoadScope;
  friend class TProviderReadScope;
  friend class TNoValidationScope;
  friend class TPastingScope;

  void Init();
  // Loaded: indexes rebuilt, no loading task. Unloaded: the calling task
  // becomes the loading task and every index is emptied. Nothing when the
  // state is already that.
  void SetLoaded(bool loaded);
  // Takes the collection out of the registry and the number table.
  void Unregister(bool releaseReference);
  void SetRight(int32_t& right, int32_t value);
  // Registers (each type: this number, its collection, its values'
  // collection) or unregisters the item class's reference-property types.
  void RegisterGeneratedProps(bool on);

  std::atomic<int32_t> refCount_{0};
  bool inDestruction_ = false;
};

// The collection reads its rows from its local sources (a provider or a
// local database) for a scope; scopes nest, and the state found comes back
// at the end. Used on the task that owns the collection.
class TProviderReadScope {
 public:
  explicit TProviderReadScope(TReferentCollection& collection)
      : collection_(collection), was_(collection.LoadingFromProvider) {
    collection_.LoadingFromProvider = true;
  }
  ~TProviderReadScope() { collection_.LoadingFromProvider = was_; }
  TProviderReadScope(const TProviderReadScope&) = delete;
  TProviderReadScope& operator=(const TProviderReadScope&) = delete;

 private:
  TReferentCollection& collection_;
  bool was_;
};

// The collection counts as pasting (IsPasting) for a scope, as during its
// PasteItem: items copied into it by other means take a copy's values.
class TPastingScope {
 public:
  explicit TPastingScope(TReferentCollection& collection) : collection_(collection) { ++collection_.PasteDepth; }
  ~TPastingScope() { --collection_.PasteDepth; }
  TPastingScope(const TPastingScope&) = delete;
  TPastingScope& operator=(const TPastingScope&) = delete;

 private:
  TReferentCollection& collection_;
};

// Writes to the collection skip the items' validation and the secondary-key
// check for a scope (items filled by a program, not edited interactively);
// scopes nest, and the state found comes back at the end.
class TNoValidationScope {
 public:
  explicit TNoValidationScope(TReferentCollection& collection)
      : collection_(collection), was_(collection.NoValidation) {
    collection_.NoValidation = true;
  }
  ~TNoValidationScope() { collection_.NoValidation = was_; }
  TNoValidationScope(const TNoValidationScope&) = delete;
  TNoValidationScope& operator=(const TNoValidationScope&) = delete;

 private:
  TReferentCollection& collection_;
  bool was_;
};

// One load of a collection, for a scope. From the start the collection is
// not loaded, its indexes are empty and the calling task loads it (unless a
// load it is part of already does); Done ends the load: loaded, indexes
// rebuilt, no loading task. Left without Done, as when the load fails, the
// collection is loaded again only when its data are kept (the scope changes
// nothing it held, or gives up before it does); with its data gone it stays
// not loaded, since what it holds is no version at all, and the loading
// task it found comes back. Used on the task that owns the collection.
class TCollectionLoadScope {
 public:
  enum class TOnFailure : uint8_t { DataGone, DataKept };
  TCollectionLoadScope(TReferentCollection& collection, TOnFailure onFailure);
  ~TCollectionLoadScope();
  TCollectionLoadScope(const TCollectionLoadScope&) = delete;
  TCollectionLoadScope& operator=(const TCollectionLoadScope&) = delete;
  // Loaded now; raises what rebuilding the indexes raises (the scope then
  // ends as a failed load).
  void Done();

 private:
  TReferentCollection& collection_;
  TOnFailure onFailure_;
  bool foundLoaded_;
  int32_t foundTask_;
  bool done_ = false;
};

}  // namespace vq
