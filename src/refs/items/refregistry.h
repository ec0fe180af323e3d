// The reference manager: the process-wide registry of reference collections
// by name and by fixed reference number (1..255), lookups of collections and
// items that may wait for a collection's load, item-link texts ("TAXES^12"),
// the station's identity and the four shared wait time-outs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "refs/items/refcollection.h"
#include "rtl/datetime.h"

namespace vq {

class TStringList;

// The registry: collection names (without case, sorted, no duplicates) with
// their collections.
class TAllReferences {
 public:
  TAllReferences();
  ~TAllReferences();
  TAllReferences(const TAllReferences&) = delete;
  TAllReferences& operator=(const TAllReferences&) = delete;

  int Count() const;
  TReferentCollection* GetCollection(int index) const;
  // Position of name, -1 when absent.
  int IndexOf(std::string_view name) const;
  // Raises EStringListError "String list does not allow duplicates" for a taken name.
  void Add(const std::string& name, TReferentCollection* collection);
  void Delete(int index);
  // Takes the collection out of its slot and releases the registry's
  // reference; drops the slot. A collection not yet marked to free itself on
  // its last release is marked so and, when still referenced elsewhere,
  // releases its items and links at once.
  void FreeCollectionAt(int index);
  // The position of the collection registered last, -1 when empty.
  int LastRegisteredIndex() const;
  // The transaction manager; asserts that none exists yet.
  void CreateTransactionManager(std::unique_ptr<TObject> manager);
  TObject* GetTransactionManager() const { return transactionManager_.get(); }

 private:
  std::unique_ptr<TStringList> list_;
  // The collections in order of registration: the stop frees the latest first.
  std::vector<TReferentCollection*> registered_;
  std::unique_ptr<TObject> transactionManager_;
};

// --- module state
inline constexpr int kRefNoCount = 256;
// The registry; null before StartBaseReferenceManager and after the stop.
TAllReferences* AllReferences();
// Names of the collections of the fixed numbers, filled by the domain model.
std::array<std::string, kRefNoCount>& RefCollectionNames();
// Collections resolved by fixed number.
std::array<TReferentCollection*, kRefNoCount>& RefCollectionTable();
// The server-synchronised collections, in order of registration.
std::vector<TReferentCollection*>& SyncCollections();
inline std::string StationName;
inline bool IsRefServer = false;
// Milliseconds: 0 collection load, 1 item in a remote call, 2 data version,
// 3 exclusive mode.
inline constexpr std::array<uint32_t, 4> kDefaultRefWaitTimeouts = {120000, 30000, 10000, 60000};
inline std::array<uint32_t, 4> RefWaitTimeouts = kDefaultRefWaitTimeouts;
inline bool AllReferencesLoaded = false;
inline bool StopRequested = false;
// Nesting depth of SynchronizeWith and the result of its last pass.
inline int32_t InSynchronize = 0;
// The collections the running SynchronizeWith reloads in full.
bool InReloadSet(TReferentCollection* c);
void AddToReloadSet(TReferentCollection* c);
inline bool LastSyncResult = false;
inline std::vector<std::string> ChangedBlobNames;
// Most referring items FindUsages collects; 0 or less: no limit.
inline int32_t RefUsageLimit = 5;
// Puts the module state above back as a program finds it before its start:
// stops the registry when it runs, then resets the station name, the server
// flag, the wait time-outs, the flags and the fixed-number names. One of the
// resets ResetProcessState runs.
void ResetReferenceModelState();
// Makes each new collection's synchroniser.
TRefSynchronizerClass& DefaultSynchronizerClass();

// --- life cycle
// Creates the registry and registers the raising codes of the reference
// model. 434 when already started.
void StartBaseReferenceManager(bool isServer, const std::string& name);
// Closes every collection down, then frees them last registered first, then
// the registry. A second call only frees what is left.
void StopBaseReferenceManager();
TObject* GetRefTransactionManager();
void NotifyAllCollectionsLoaded();
// Takes the notification procedures of object out of every registered collection.
void RemoveNotifyProcsOfObject(const void* object);

// --- collections
// 383 outside 1..255; waits for the load when wait (440 after
// RefWaitTimeouts[0], 426 when the server is disconnected); 382 when the
// collection found by name carries another number.
TReferentCollection* GetCollectionByRefNo(int32_t refNo, bool wait, bool raise);
// No waiting, no errors; other numbers than 0..255 scan the registry.
TReferentCollection* CollectionByRefNo(int32_t refNo);
// 404 before start, 405 for an unknown name (with raise); with wait, waits
// for the load. A loading task asking for its own collection fails the
// assertion "Loading task %d "%s" waiting for loaded" at once.
TReferentCollection* FindCollectionByName(std::string_view name, bool wait, bool raise);
// FindCollectionByName waiting and raising; 387 without synchroniser.
TReferentCollection* GetSynchronizedCollection(std::string_view name);
TReferentCollection* FindCollectionForItemClass(TClass cls);
int32_t GetRefNoForItemClass(TClass cls);
TClass FindItemClassByName(std::string_view name);

// --- synchronisation
// Progress of SynchronizeWith: (data, position, total, var continue).
using TSyncProgressProc = std::function<void(void* data, int position, int total, bool& continueSync)>;
// (server name, collections in polling mode, var switch): true in switch
// turns them to event synchronisation. Installed by the reference loader;
// by default nothing switches.
inline Hook<void(const std::string&, const std::vector<TReferentCollection*>&, bool&)> SyncPollingHook{
    [](const std::string&, const std::vector<TReferentCollection*>&, bool&) {}};
// A task is about to wait for a version of a DB-sync collection that the
// server already has (the version a lock was granted at): whatever brings the
// program the server's journals should fetch them now rather than at its
// next poll. Installed by the reference loader; by default nothing.
inline Hook<void(TReferentCollection*)> DataVersionAwaitedHook{[](TReferentCollection*) {}};
// Brings the server-synchronised collections of serverName up to date: each
// loaded one that was not loaded before the previous pass (event mode), or
// every one with reloadAll, is reloaded from the server. Not re-entrant: a
// call while a pass runs starts none and, with wait, waits for its end.
// Answers the result of the last pass.
bool SynchronizeWith(const std::string& serverName, bool wait, bool reloadAll, const TSyncProgressProc& progress,
                     void* progressData);

// An item of the collection-data cache: it names a collection and keeps its
// serialised data (net object form) with the version and time they stand for.
// The domain model derives the real item.
class TDeferredHolderItem : public TReferentItem {
  VQ_OBJECT(TDeferredHolderItem, TReferentItem)

 public:
  virtual std::string GetHeldCollectionName() = 0;
  virtual uint32_t GetDataVersion() = 0;
  virtual void SetDataVersion(uint32_t version) = 0;
  virtual bool GetChanged() = 0;
  virtual void SetChanged(bool changed) = 0;
  virtual void SetTimeStamp(TDateTime dateTime) = 0;
  // The "Data" blob.
  virtual std::string GetData() = 0;
  virtual void SetData(const std::string& data) = 0;
  // Records the item as changed and has the cache collection save it.
  virtual void SaveHolder() = 0;
};
// Refreshes the collection the cache item names from the cached data when
// they are newer (and not empty, and the collection is not in mode 3); with
// clear, empties the cached data and detaches the collection's cache link.
// A failed load restores the version and raises.
void ActualizeFromCacheItem(TDeferredHolderItem* cacheItem, bool clear);

// --- items
// Illegal ident: nil (406 with raise). Missing item: 406 with raise.
TReferentItem* FindItem(TReferentCollection* collection, int32_t ident, bool raise);
TReferentItem* FindItemByRefNo(int32_t refNo, int32_t ident, bool raise);
TReferentItem* FindItemByCollName(std::string_view name, int32_t ident, bool raise);
TReferentItem* TryFindItemByRefNo(int32_t refNo, int32_t ident, bool& found);
// The item through FindItemWait. Illegal ident: 406. Missing item: null with
// mode 2; otherwise 406, after the collection's before-notification for the
// ident (origin 3, change type mode) when announce is set.
TReferentItem* FindItemOrFail(TReferentCollection* collection, int32_t ident, bool announce, int32_t mode);
TReferentItem* FindItemOrFailByName(std::string_view name, int32_t ident, bool announce, int32_t mode);
// Empty for 0; the display name; "id = %d" for a missing item.
std::string GetItemDisplayName(TReferentCollection* collection, int32_t ident);
std::string GetItemDisplayNameByRefNo(int32_t refNo, int32_t ident);
int32_t GetItemCodeOf(TReferentCollection* collection, int32_t ident);
int32_t GetItemCodeByRefNo(int32_t refNo, int32_t ident);
std::string IdentToStr(int32_t ident);
// Calls proc(data, item, argument) for every item of the collection of
// refNo, in collection order, after waiting for its load.
void ForEachCollectionItem(int32_t refNo, void (*proc)(void* data, TReferentItem* item, void* argument), void* data,
                           void* argument);
// The collection's new item (of cls, null: the item class) or paste of
// source, after waiting for its load.
TReferentItem* CreateNewItemByRefNo(int32_t refNo, TClass cls = nullptr, int32_t ident = 0);
TReferentItem* PasteItemByRefNo(int32_t refNo, TReferentItem* source);
// The item of the collection's secondary order orderType with key, other
// than the item of excludedIdent (IllegalIdent: none excluded); null when none.
TReferentItem* FindBySecondaryKeyByRefNo(int32_t refNo, int32_t orderType, std::string_view key,
                                         int32_t excludedIdent = IllegalIdent);
int32_t GetItemRefNo(TReferentItem* item);
bool RefItemIsUsable(TReferentItem* item);

// --- item links: "<collection name>^<ident>"
std::string GetCollectionLinkPrefix(int32_t refNo);
bool IsCollectionLink(std::string_view text, int32_t refNo);
// False without "^"; otherwise the collection of the part before the first
// "^" (waiting, raising).
bool ParseCollectionLink(std::string_view text, TReferentCollection*& collection);
// ParseCollectionLink, then the item of the leading digits after "^".
bool ParseItemLink(std::string_view text, TReferentCollection*& collection, TReferentItem*& item);
// The part of text before the first "^" names (without case) a collection
// one of the class's reference-property types points to; false for null or
// a class that is not a reference item class.
bool IsRefPropLink(TClass cls, std::string_view text);

// --- wait time-outs
using TRefWaitTimeouts = std::array<uint32_t, 4>;
// Saves the four time-outs and lowers those above limit to limit.
void LowerWaitTimeouts(TRefWaitTimeouts& saved, uint32_t limit);
void RestoreWaitTimeouts(const TRefWaitTimeouts& saved);
// Wait time-out index as the calling task sees it: RefWaitTimeouts[index],
// at most the limit of an open TTaskWaitLimit of this task.
uint32_t RefWaitTimeout(int index);
// Lowers every wait time-out to limit for the task that opens it, until it
// closes; other tasks (other callers' handlers) keep theirs. Nests: the
// lowest open limit holds.
class TTaskWaitLimit {
 public:
  explicit TTaskWaitLimit(uint32_t limit);
  ~TTaskWaitLimit();
  TTaskWaitLimit(const TTaskWaitLimit&) = delete;
  TTaskWaitLimit& operator=(const TTaskWaitLimit&) = delete;

 private:
  uint32_t saved_;
};
// 407, 440, 445 and 447.
bool IsWaitTimeoutError(int32_t code);

// --- other services
void SetChangedBlobNames(const std::vector<std::string>& names);
void SetAllBlobNamesChanged(TReferentCollection* collection);
// "unknown" (translated) unless StationDisplayNameHook answers a text.
std::string GetStationDisplayName(const std::string& stationName);
// The class caption from ClassCaptionHook, else the class name as words; the
// plural from ClassCaptionPluralHook, else the singular caption.
std::string GetClassCaption(TClass cls);
std::string GetClassCaptionPlural(TClass cls);
// Traces (24 and 21) prefixed "Task "<name>" (<number>): ".
void TraceLoad(std::string_view text);
void TraceTransaction(std::string_view text);

}  // namespace vq
