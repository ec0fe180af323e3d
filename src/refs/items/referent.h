// TReferentItem, the base of every piece of reference data: an ident inside
// one reference collection, a GUID, state flags, the virtual operations the
// collection, editors and inspector use without knowing the class, and the
// counted interface IReferentItem through which other modules read items,
// including typed property reads by name.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/sortcollection.h"
#include "core/values/stdtypes.h"
#include "refs/items/domainhooks.h"

namespace vq {

class TReferentCollection;
class IReferentCollection;
class TRefSynchronizer;
class TStrings;
class TStream;
struct tErrorDescr;

// Failures of the reference model's own operations.
VQ_DECLARE_EXCEPTION(EBaseReferentException, Exception);
// Failures of its helper classes: bad arguments, an inconsistent part
// sequence of a blob write and the like.
VQ_DECLARE_EXCEPTION(EReferentError, EBaseReferentException);
// The silent abort of an item's setter (the user declined a change): a
// tree's child link swallows it, as the abort is the answer already given.
VQ_DECLARE_EXCEPTION(EAbortSafe, EAbort);

// The buffer rule of the item's name reads: min(text length, length) bytes,
// plus a zero when the text is shorter; answers the bytes copied, zero
// included (0 for an empty text, which writes a single zero).
int32_t CopyStrToBuf(const std::string& text, char* buffer, int32_t length);

// The ident that marks no item, or the whole collection.
inline constexpr int32_t IllegalIdent = INT32_MIN;

// Why an item is in a remote call. A literal is kept as a view (the commit
// enters and leaves twice per item, so no copy is made); only a text built
// at run time, through Copied, is copied into the collection's list.
class TRPCReason {
 public:
  // Only a text with static storage reaches here: the constructor runs at
  // compile time, and a local array's address is no constant.
  template <size_t N>
  consteval TRPCReason(const char (&text)[N]) : text_(text, N - 1) {}  // NOLINT: implicit for literals
  static TRPCReason Copied(std::string_view text) { return TRPCReason(text, true); }
  std::string_view Text() const { return text_; }
  bool IsLiteral() const { return !copied_; }

 private:
  TRPCReason(std::string_view text, bool copied) : text_(text), copied_(copied) {}
  std::string_view text_;
  bool copied_ = false;
};

// The reading interface of an item for other modules.
class IReferentItem : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{C86C3ADC-C752-4595-8532-D9877C9C78DF}");
  virtual int32_t GetIdent() const = 0;
  // The display name, main-language name and alternative name into a
  // caller's buffer: min(text length, length) bytes, plus a zero when the
  // text is shorter; answers the bytes copied, zero included (0 for an
  // empty text, which writes a single zero into a non-empty buffer).
  virtual int32_t GetDisplayNameBuf(char* buffer, int32_t length) = 0;
  virtual int32_t GetNameBuf(char* buffer, int32_t length) = 0;
  virtual int32_t GetAltNameBuf(char* buffer, int32_t length) = 0;
  // The collection's interface, null without collection.
  virtual IPtr<IReferentCollection> GetCollectionIntf() = 0;
  virtual int32_t GetItemCode() = 0;
  virtual TObject* GetSelf() = 0;
  virtual void GetSecondaryKey(int32_t orderType, std::string& key) = 0;
  // The item's class name equals name, without case.
  virtual bool IsClassName(std::string_view name) = 0;
  // Typed reads by property name (published and custom properties). Each
  // answers false with a zero or empty value when the property is missing or
  // of another kind; failures are traced with code 33, never raised.
  // "*ClassType" and "*ClassParent" give class references, full width.
  virtual bool iGetOrdProperty(std::string_view name, intptr_t& value) = 0;
  virtual bool iGetInt64Property(std::string_view name, int64_t& value) = 0;
  // length: the buffer size on entry, the full text length on return; a text
  // at least as long as the buffer fills it without a terminating zero.
  virtual bool iGetStrProperty(std::string_view name, char* buffer, int32_t& length) = 0;
  virtual bool iGetDoubleProperty(std::string_view name, double& value) = 0;

 protected:
  ~IReferentItem() = default;
};

// One reference-property type of an item class: which collection a link
// property points to and how its value is read and written.
struct TRefPropType {
  uint16_t RefNo = 0;
  const TTypeInfo* TypeInfo = nullptr;
  TPropThunk Getter = nullptr;
  TPropThunk Setter = nullptr;
  bool (*ItemFilter)(TClass itemClass, TReferentItem* candidate) = nullptr;
  uint16_t ValuesRefNo = 0;
  std::string NameSuffix;
};
using TRefPropTypes = std::vector<TRefPropType>;

// (item, referring item, link property name) -> false drops that usage from
// FindUsagesFiltered; installed by the domain model. By default every usage stays.
inline Hook<bool(TReferentItem*, TReferentItem*, const std::string&)> UsageFilterHook{
    [](TReferentItem*, TReferentItem*, const std::string&) { return true; }};

class TReferentItem : public TIntegerID, public IReferentItem {
  VQ_OBJECT(TReferentItem, TIntegerID)

 public:
  // Flags bits.
  enum : uint16_t {
    rfLocked = 0x0001,  // holds a counted record lock
    rfStale = 0x0002,   // values may differ from the stored ones
    rfEditing = 0x0004,
    rfNew = 0x0008,      // created, not yet inserted by a post
    rfInRPC = 0x0010,    // inside a remote call
    rfWritten = 0x0020,  // written to the server by the last post
    rfLoading = 0x0040,  // values come from a reader; GUIDString may be set
    rfCopying = 0x0080,
    rfFreeOnRelease = 0x0100,  // freed when the last interface reference goes
    // With rfLocked: counted by an edit inside a transaction, where no server
    // lock can be taken; the server holds none for the station.
    rfLockInTransaction = 0x0200,
  };

  TReferentItem() = default;
  explicit TReferentItem(int32_t ident) : TIntegerID(ident) {}
  ~TReferentItem() override;

  // The virtual constructor's step: the ident, then AfterConstruction.
  void Create(int32_t ident) override;
  // Asks NewItemGUIDHook for the item's class and, on yes, gives the item a
  // new GUID, except inside a TStoredItemScope. Items made by a class record
  // run it through Create.
  virtual void AfterConstruction();

  int32_t GetIdent() const override { return Ident; }
  TSortCollection* GetOwnerCollection() const override;
  TReferentCollection* GetCollection() const { return Collection; }
  uint16_t GetFlags() const { return Flags; }
  bool HasFlag(uint16_t flag) const { return (Flags & flag) != 0; }
  void SetFlag(uint16_t flag, bool on) { Flags = on ? uint16_t(Flags | flag) : uint16_t(Flags & ~flag); }
  // The server's data version the values were read at (0: unknown): an item
  // event of that version or an older one brings nothing new.
  uint32_t GetReadVersion() const { return ReadVersion; }
  void SetReadVersion(uint32_t version) { ReadVersion = version; }
  // Whether the values were read at version or later (versions wrap, so in
  // serial order); never while either is unknown.
  bool HoldsVersion(uint32_t version) const {
    return ReadVersion != 0 && version != 0 && int32_t(ReadVersion - version) >= 0;
  }

  // --- overrides of the keyed item
  // The inherited copy; from a reference item also its ident as source ident.
  void Assign(TPersistent* source) override;
  // Copies only when the item has no collection or the collection allows it.
  void AssignProperty(TPersistent* source, const TPropInfo* prop) override;
  // Keeps the item alive for the duration, leaves RPC mode, unlinks it from
  // the collection's order and forgets the collection.
  void RemoveFromCollection() override;
  // True without collection or while the provider transfers; otherwise the
  // calling station (through the synchroniser) must pass CanWriteProperty.
  bool CheckCanTransfer(TSortCollection* target, TObject* writer) override;
  // Same ident: nothing. Children: 422. No collection: re-keyed. Ident
  // taken in the collection: 413. New item: re-keyed and re-sorted. A stored
  // item: EBaseReferentException "Not implemented.".
  void SetIdent(int32_t value) override;

  // --- the item's own virtual operations
  // Stores the upper-cased text, only while rfLoading is set.
  virtual void SetGUIDString(const std::string& text);
  // Empty for an item of a loaded collection with ident 0, else the stored text.
  const std::string& GetGUIDStringIfStored() const;
  const std::string& GetGUIDString() const { return GUIDString; }
  // Marks the item as being edited (rfEditing) and keeps the collection's
  // list of editing items in step.
  virtual void SetEditState(bool editing);
  virtual void ApplyOtherInfo(const std::string& info) {}
  virtual void PlacedUnderParent(TReferentItem* parent, int32_t origin) {}
  virtual int32_t GetSourceIdent() const { return 0; }
  virtual void SetSourceIdent(int32_t value) {}
  virtual bool IsSourceIdentStored() const { return false; }
  // A secondary order takes only items for which this holds.
  virtual bool IsActive(int32_t orderType) { return true; }
  // GetNameWithFallback, in the alternative language while the alternative
  // data language is active.
  virtual std::string GetItemName();
  virtual void SetItemName(const std::string& name) {}
  virtual void SetCollection(TReferentCollection* collection) { Collection = collection; }
  // Appends the class's reference-property types; answers the new count.
  virtual int GetRefPropTypes(TRefPropTypes& types) const { return static_cast<int>(types.size()); }
  // The class that describes the item's current state.
  virtual TClass GetRealClass() const { return ClassType(); }
  // Collection name, "^", the ident and the type's name suffix.
  virtual std::string GetRefPropName(const TRefPropType& type) const;
  virtual bool IsSuitableItem(TObject* candidate) { return candidate != nullptr; }
  virtual TReferentItem* TranslateLink(TReferentItem* item) { return item; }
  virtual bool IsUsable() { return true; }
  virtual bool IsDeletable() { return !IsDeleted(); }
  // Name=value lines of the properties a new item must have.
  virtual void FillRequiredProps(TStrings& list) {}
  virtual void ValidateProps(int32_t refNo, TStrings& list) {}
  // False refuses the transfer of the item to station.
  virtual bool CanWriteProperty(const std::string& station) { return true; }
  // The validators registered for the item's class (none in this system).
  virtual void Validate();
  // "Item <ident>"; named items answer their name in either language.
  virtual std::string GetCaption(bool alternative);
  virtual bool HasChilds(std::string& collectionName) { return false; }
  int32_t GetItemCode() override { return Ident; }
  virtual void SetItemCode(int32_t value) {}
  // Translated class caption, ": " and the item name.
  virtual std::string GetFullName();
  virtual std::string GetClassCaption();
  // Order type 0 and above raises EBaseReferentException "Secondary order
  // type %d for collection %s not implemented."; below 0 gives an empty key.
  void GetSecondaryKey(int32_t orderType, std::string& key) override;
  virtual bool IsDeleted() { return false; }
  // Has a collection that is loaded, and is not being loaded itself.
  virtual bool InLoadedCollection() const;
  virtual int32_t GetStreamVersion() { return 2; }
  // "Name" for 0, "AltName" for 1, empty otherwise.
  virtual std::string GetKeyFieldName(int32_t index);
  virtual std::string GetKeyFieldText(int32_t index);
  // Whether the value of a property is a secret: writers and viewers mask it.
  virtual bool IsProtected(std::string_view propName) { return false; }
  // The referring (collection, property) pairs from ReferringPropsHook.
  virtual bool GetReferringProps(TRefLinkInfos& infos);
  virtual int GetRefLinks(std::vector<TReferentItem*>& items) {
    items.clear();
    return 0;
  }
  virtual void AfterCopy(TReferentItem* source) {}
  virtual void AfterLoad() {}
  virtual void InitNew() {}

  // --- editing, posting and locking (refedit.cpp)
  // The edit check of mode (0 edit or post, 2 delete, 7 blob write): 424
  // without collection, the collection's CheckCanEdit (skipped for a new
  // item with mode 2), and 425 when the collection now holds another
  // object under the ident.
  virtual void Edit(int32_t mode);
  // Starts an edit: the check, a re-read of a stale item, 427 when already
  // editing outside a transaction, then LockForEdit.
  void BeginEdit();
  // With lock-on-edit the record lock (428 naming the holder when refused),
  // then the before-notification, the transaction's write action, out of
  // the secondary indexes and into edit state.
  virtual void LockForEdit(uint8_t origin);
  // Edit(0), then InternalPost(0).
  void Post();
  // Writes the item (EBaseReferentException when refused: the item stays
  // editing and stale), leaves edit state and announces it.
  virtual void InternalPost(uint8_t origin);
  // Abandons an edit: the stored values come back; a new item is deleted.
  void Cancel(uint8_t origin = 0);
  virtual void Reread(uint8_t origin);
  // Re-reads the item from the server; false when that failed (421).
  virtual bool RereadInternal(bool unlock);
  // Restores the published properties from a net-stream image.
  virtual bool CancelEdit(const std::string& image);
  // Ends an edit without a write.
  virtual void EndEdit(bool changed);
  // Deletes the item through its collection (Edit(2) unless unchecked).
  void Delete(uint8_t origin, bool unchecked);
  // Removes the item's stored record (save/load interface or provider).
  virtual void InternalDelete();
  // Positions the provider on the item's record: 423/377/412 as the
  // arguments ask; false when not found and not asked to append.
  virtual bool LocateRecord(bool append, bool mustExist);
  // Stores the item's values locally (nothing for ident 0).
  virtual void LogChange();
  bool IsEditing() const { return HasFlag(rfEditing); }
  // Validates and writes the item where its collection keeps its data.
  bool WriteItem(const std::string& station, bool unlock, bool checkLock);
  // After a write: stored locally, the collection's item-written step, no
  // longer stale; the item-modified event on the server side.
  void ItemWritten(const std::string& station);
  // The record lock: counted at once when held; 411 for a new item of a
  // server-synchronised collection; otherwise the server's or the local lock.
  bool LockRecord(bool wait, int32_t timeOut);
  bool ServerLockRecord(bool wait, int32_t timeOut, bool noRecheck);
  // TryLockLocal, then with timeOut retries every 50 ms until it passes.
  bool LocalLockRecord(const std::string& station, bool& wasFree, int32_t timeOut, int32_t kind);
  // Reference server only: the station's record (kind 0) or weak (1) lock.
  bool TryLockLocal(const std::string& station, bool& wasFree, int32_t kind);
  void UnlockRecord(int32_t kind);
  bool UnlockLocal(const std::string& station, int32_t kind);
  // The counted lock mark 0x0001 and the collection's LockedCount.
  void CountLock();
  void UncountLock();
  // Whether the station holds the item's record lock on the server: counted,
  // and not only by an edit inside a transaction (rfLockInTransaction).
  bool HoldsServerLock() const { return HasFlag(rfLocked) && !HasFlag(rfLockInTransaction); }
  // The station holding the record (or with weak, a weak) lock of a local
  // collection; empty when none or server-synchronised.
  std::string GetLockOwner(bool weak);

  // --- non-virtual services
  std::string GetName() { return GetCaption(false); }
  std::string GetAltName() { return GetCaption(true); }
  std::string GetNameWithFallback(bool alternative);
  // The collection's name, empty without one.
  std::string GetCollectionName() const;
  // The collection's own name operation, empty without one; for messages.
  std::string GetCollectionTitle() const;
  std::string GetCodeStr() { return std::to_string(GetItemCode()); }
  // "%s(%d)" of item name and code.
  std::string GetNameAndCode();
  // The collection's synchroniser: 371 without collection, 387 without synchroniser.
  TRefSynchronizer* GetSynchronizer() const;
  // Registers the item in its collection's list of items in remote calls;
  // false when already inside one or without collection. Logs 465 off the
  // trusted thread.
  bool EnterRPCMode(const TRPCReason& reason);
  // Leaves RPC mode; without it reports 362 and unregisters anyway.
  void LeaveRPCMode();
  // With rfLoading set for the duration, Assign(source); with post, a new
  // item is posted then. A reference item as source with another ident
  // passes on what a property copy does not take (AssignFromCopy, this
  // station): the source itself when the collection holds it under its
  // ident, or, for a source of the same class from an unnamed collection,
  // the collection's item of that ident when it bears the source's name.
  void AssignValues(TPersistent* source, bool post = false);
  // Copies from source what the property copy leaves: its blobs (origin and
  // station as for a blob write), and with withRefProps its reference
  // properties. Nodes of a tree take their children along on request.
  virtual void AssignFrom(TReferentItem* source, uint8_t origin, bool withRefProps, const std::string& station);
  // AssignFrom with rfCopying set for the duration; source and collection
  // must be given (EAssertionFailed).
  void AssignFromCopy(TReferentItem* source, uint8_t origin, bool withRefProps, const std::string& station);
  // Every reference property of source (filters applied) that has a setter,
  // copied by AssignProperty; a failing one is logged (360) and the others
  // follow.
  void AssignRefProps(TReferentItem* source);
  // FillRequiredProps of item lists name (without case).
  static bool IsRequiredProperty(TReferentItem* item, std::string_view name);
  // Up to RefUsageLimit items of other collections whose link properties
  // (from GetReferringProps) hold this item's ident; each listed once with
  // the property name as text. filter, when given, replaces IsDeletable.
  bool FindUsages(TStrings& list, bool (*filter)(TReferentItem* item, void* data) = nullptr, void* data = nullptr);
  // FindUsages, then every entry UsageFilterHook refuses is dropped.
  bool FindUsagesFiltered(TStrings& list, bool (*filter)(TReferentItem* item, void* data) = nullptr,
                          void* data = nullptr);
  // Reports descr with the translated class caption, the display name and
  // "<full name>(ID: <ident>)" of every usage joined by ", "; nothing when
  // there are none.
  void ReportUsages(tErrorDescr& descr, bool (*filter)(TReferentItem* item, void* data) = nullptr,
                    void* data = nullptr);
  // GetRefPropTypes of a class, asked of a fresh instance; none for a class
  // that is not a reference item class.
  static int RefPropTypesOfClass(TClass cls, TRefPropTypes& types);

  // --- blobs (itemblobs.cpp): named values read and written on demand in
  // parts of at most BlobPartSize bytes. A blob field is a name of the
  // collection's BlobFields; a blob property an 8-bit string or string-list
  // property of the item, read-only.
  // Local collections answer from the field's store or the property's text;
  // 394 for another name.
  int32_t GetBlobSize(const std::string& name);
  bool IsBlobName(const std::string& name);
  // One part: count -1 reads the rest from offset; more tells whether data
  // remain. Nothing without collection or for a new item.
  virtual void LoadBlob(TObject* origin, const std::string& name, std::string& part, intptr_t& handle, int32_t count,
                        int32_t offset, bool& more);
  virtual void ReadBlobPart(const std::string& name, bool& more, std::string& part, int32_t count, int32_t offset);
  // From the save/load interface when it holds the blobs, else the
  // provider; 402 when the record is missing.
  virtual void ReadBlobPartFromTable(const std::string& field, bool& more, std::string& part, int32_t count,
                                     int32_t offset);
  virtual int32_t ReadBlobFromTable(const std::string& field);
  // The whole blob; a failed read raises.
  void ReadWholeBlob(TObject* origin, const std::string& name, std::string& value);
  // The whole blob; false with an empty value (traced 33) when a part
  // failed, so callers can tell a failed read from an empty blob.
  bool GetServBLOB(TObject* origin, const std::string& name, std::string& value);
  std::string GetBlobString(const std::string& name);
  void ReadBlobToStream(const std::string& name, TStream& stream);
  virtual void SaveBlobToStream(const std::string& name, TStream& stream);
  // Below BlobPartSize one part with flags 7, else through a stream.
  void SetBlobString(const std::string& name, const std::string& value);
  // Parts from position 0: flags 5 first, 2 added to the part that reaches
  // the end; an empty stream writes one empty part with flags 7.
  void WriteBlobFromStream(const std::string& name, TStream& stream, bool direct);
  // The write of one part on behalf of station (empty: this station).
  void PutBlob(const std::string& name, std::string_view part, const std::string& station, bool& lockTaken,
               uint8_t flags, int32_t offset);
  virtual void PutBlobPart(const std::string& name, std::string_view part, bool origin, uint8_t flags, int32_t offset,
                           const std::string& station, bool clear);
  virtual void WriteBLOBPartToTable(const std::string& field, std::string_view part, uint8_t flags, int32_t offset,
                                    bool clear);
  // In the reference server: a seItemBlobModified event naming the blob.
  void SendBlobEvent(const std::string& name, const std::string& station, const std::string& target);
  // Copies the blob from the server into the local store (a station that
  // serves others), between the nBlobChanged notifications; 403 when the
  // provider has no record for the item.
  void FetchBlobFromServer(const std::string& name, const std::string& station, uint32_t version);
  // The notifications of a blob changed elsewhere.
  void BlobChanged(const std::string& name, const std::string& station, uint32_t version);
  void ApplyOtherInfoEvent(const std::string& info, uint32_t version);
  // Copies every blob field from source; a blob that cannot be read is
  // logged (360) and not written.
  void AssignBlobsFrom(TReferentItem* source, uint8_t origin, const std::string& station);
  int32_t GetBlobSizeBuf(const std::string& name) { return GetBlobSize(name); }
  // LoadBlob into a caller's buffer; answers the bytes copied.
  int32_t ReadBlobPartBuf(const std::string& name, bool& more, int32_t offset, int32_t count, char* buffer);
  // 418 for a new item; the edit check of a blob write.
  void CheckBlobWrite();
  bool IsBlobProperty(const std::string& name) const;
  std::string GetBlobPropertyText(const std::string& name) const;

 private:
  // Collects parts for a store that takes whole values; true with value
  // once the last part arrived.
  bool BufferBlobPart(const std::string& field, std::string_view part, uint8_t flags, int32_t offset,
                      std::string& value);

 public:
  // --- IReferentItem
  int32_t GetDisplayNameBuf(char* buffer, int32_t length) override;
  int32_t GetNameBuf(char* buffer, int32_t length) override;
  int32_t GetAltNameBuf(char* buffer, int32_t length) override;
  IPtr<IReferentCollection> GetCollectionIntf() override;
  TObject* GetSelf() override { return this; }
  bool IsClassName(std::string_view name) override;
  bool iGetOrdProperty(std::string_view name, intptr_t& value) override;
  bool iGetInt64Property(std::string_view name, int64_t& value) override;
  bool iGetStrProperty(std::string_view name, char* buffer, int32_t& length) override;
  bool iGetDoubleProperty(std::string_view name, double& value) override;

  // Published or custom property of cls by name (without case); null when
  // none. Cached per class, so repeated lookups cost one hash probe.
  static const TPropInfo* FindItemProperty(TClass cls, std::string_view name);

  // Counted references; the item frees itself on the last release only when
  // marked rfFreeOnRelease.
  int32_t QueryInterface(const TGUID& iid, void** obj) override;
  int32_t _AddRef() override;
  int32_t _Release() override;
  int32_t RefCount() const { return refCount_.load(); }

 protected:
  TReferentCollection* Collection = nullptr;
  uint16_t Flags = 0;
  // Beside Flags, in what was padding.
  uint32_t ReadVersion = 0;
  std::string GUIDString;

 private:
  std::atomic<int32_t> refCount_{0};
};

}  // namespace vq
