// The data provider interface through which a reference collection reaches
// its local store (record-wise or as one serialised block, plus named blobs
// per item), its per-item-class record handlers and the named provider
// registry; and TFieldedSortCollection, the sorted collection every reference
// collection descends from, with its property-to-field mapping and its
// gentler duplicate rule while filling.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/sortcollection.h"

namespace vq {

class TDataProvider;
class TStrings;

// Key values of a record: for a reference item, as a rule, its ident alone.
using TProviderKeys = std::span<const int32_t>;

// Maps a property name to the name of the field it is stored under.
using TFieldNameFunc = std::function<std::string(std::string_view propName)>;

// A sorted collection whose duplicates are refused, except while it is being
// filled (Updating), when a duplicate is logged with code 381 and dropped.
class TFieldedSortCollection : public TSortCollection {
  VQ_OBJECT(TFieldedSortCollection, TSortCollection)

 public:
  TFieldedSortCollection();
  // Capacity and growth step, then the item class.
  TFieldedSortCollection(TClass itemClass, int32_t capacity, int32_t delta);

  // The field under which a property is stored; the class-level mapping that
  // a collection installs into its provider. The base answers the name.
  virtual std::string GetFieldName(std::string_view propName) const { return std::string(propName); }

  // While Updating: logs 381 "%s: Item with id %d already exists. Item ignored
  // in %s." and returns, so the insertion drops the item. Otherwise raises.
  void DuplicateError(int32_t key) override;
};

// A provider's per-item-class mapping between an item and the current record.
class TRecordHandler {
 public:
  TRecordHandler(TDataProvider* provider) : Provider(provider) {}
  virtual ~TRecordHandler() = default;
  // Writes item into the current record.
  virtual void StoreItem(TObject* item, TDataProvider* provider) = 0;
  // Reads the current record into item.
  virtual void LoadItem(TObject* item, TDataProvider* provider) = 0;
  // Prepares the handler for itemClass: fills KeyFields.
  virtual void Initialize(TClass itemClass, TDataProvider* provider, int32_t reserved,
                          const TFieldNameFunc& fieldName) = 0;
  // Called when a collection lets go of the provider.
  virtual void Release() {}

  TRecordHandler* Next = nullptr;
  TClass ItemClass = nullptr;
  std::vector<std::string> KeyFields;  // empty until initialised

 protected:
  TDataProvider* Provider;
};

// Makes a handler for a provider; none means "no handler for this class".
using TRecordHandlerClass = std::function<std::unique_ptr<TRecordHandler>(TDataProvider*)>;

// The abstract local store of a collection. Operations marked "abstract" must
// be supplied; those that "assert" fail with EAssertionFailed naming
// STANDART/refprov unless a provider overrides them.
class TDataProvider {
 public:
  // Parameters as the code that sets a collection up gives them (a file
  // cache takes the collection number first); the base ignores them.
  explicit TDataProvider(std::initializer_list<int32_t> params = {});
  // Frees the handlers and leaves the named registry.
  virtual ~TDataProvider();
  TDataProvider(const TDataProvider&) = delete;
  TDataProvider& operator=(const TDataProvider&) = delete;

  // Transfer flag: set while a blob is read for an item (see ReadBlobPartFor).
  static constexpr uint8_t kTransferFlag = 2;

  virtual bool GetActive() = 0;
  virtual void SetActive(bool active) = 0;
  virtual void SetVersion(uint32_t version) {}
  virtual uint32_t GetVersion() { return 0; }
  // Reads length bytes (-1: to the end) of a named blob from offset; found
  // tells whether the blob exists, more whether bytes follow.
  virtual void ReadBlobPart(TProviderKeys keys, std::string& data, bool& found, int64_t length, int64_t offset,
                            bool& more, std::string_view blobName) = 0;
  virtual int64_t GetBlobSize(TProviderKeys keys, bool& found, std::string_view blobName) = 0;
  // flags: 1 first part, 2 last part, 4 truncate. Answers whether the blob name is known.
  virtual bool WriteBlobPart(TProviderKeys keys, int32_t flags, int64_t offset, std::string_view data,
                             std::string_view blobName) = 0;
  // Positions on the record of keys; false when there is none.
  virtual bool Locate(TObject* item, TProviderKeys keys) { return false; }
  // Asserts "TDataProvider.internalAppendRecordWithInstance: no implementation".
  virtual void internalAppendRecordWithInstance(TObject* item, TProviderKeys keys);
  // Raises Exception "Record not found for " + keys joined by ", ".
  [[noreturn]] virtual void RecordNotFound(TProviderKeys keys);
  virtual bool RecordMatchesKeys(TProviderKeys keys) { return false; }
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}
  virtual bool First() = 0;
  virtual bool Next() = 0;
  // True when no record follows. Asserts.
  virtual bool DeleteRecord();
  // Fills the record through write (the item's store step). Asserts.
  virtual void PostItem(TObject* item, bool isNew, const std::function<void()>& write);
  // The current record's keys; the first is the ident.
  virtual void GetRecordKeys(std::vector<int32_t>& keys) = 0;
  virtual int64_t GetInt64Field(std::string_view fieldName) { return 0; }
  virtual double GetFloatField(std::string_view fieldName) { return 0; }
  virtual void GetStringField(std::string_view fieldName, std::string& value) { value.clear(); }
  virtual void SetInt64Field(std::string_view fieldName, int64_t value);  // asserts
  virtual void SetFloatField(std::string_view fieldName, double value);   // asserts
  virtual bool FieldHasValue(std::string_view fieldName) { return false; }
  // The whole collection as one serialised block; false when absent.
  virtual bool GetCollectionData(std::string& data) {
    data.clear();
    return false;
  }
  virtual void MarkModified() {}
  // Asserts "ForceCollectionWrite not implemented".
  virtual void ForceCollectionWrite(bool discardLocalData);
  virtual void ZapData();  // asserts
  virtual TRecordHandlerClass GetHandlerClass(TClass itemClass) { return nullptr; }
  // Adds the names of the blobs the provider holds.
  virtual void EnumBlobNames(TStrings& names) {}
  virtual void BeginBlobLoad(std::string_view fieldName) {}
  virtual void EndBlobLoad(std::string_view fieldName) {}
  // A new ident from the local store; 0: none.
  virtual int32_t GenerateNewIdent(TObject* collection) { return 0; }
  virtual void GetName(std::string& name) { name.clear(); }
  virtual void AfterOpen() {}
  virtual void Edit();  // asserts
  virtual void Post();  // asserts
  virtual void Cancel() {}
  // True: record-wise loads and per-item writes; false: block load and MarkModified.
  virtual bool IsRecordBased() { return true; }
  virtual void OpenBlob(std::string_view blobName, TObject* collection) {}

  // --- non-virtual services

  static TDataProvider* FindProviderByName(std::string_view name);
  // The registry does not own the provider until module shutdown, when the
  // providers still registered are freed.
  static void RegisterProvider(std::string_view name, TDataProvider* provider);

  // Makes the handler of exactly itemClass ready and puts it first.
  void EnsureItemHandler(TClass itemClass);
  // The handler of exactly itemClass, or null; the order is kept.
  TRecordHandler* FindHandler(TClass itemClass) const;
  // The handler's load step; asserts that an item is given; nothing without handler.
  void LoadItemFromRecord(TObject* item);
  // The handler's store step; nothing without handler.
  void StoreItemToRecord(TObject* item);
  // ReadBlobPart / GetBlobSize with the transfer flag set for the call.
  void ReadBlobPartFor(TProviderKeys keys, std::string& data, bool& found, int64_t length, int64_t offset, bool& more,
                       std::string_view blobName);
  int64_t GetBlobSizeFor(TProviderKeys keys, bool& found, std::string_view blobName);
  bool WriteBlobPartFor(TProviderKeys keys, int32_t flags, int64_t offset, std::string_view data,
                        std::string_view blobName);
  void AppendRecordFor(TObject* item, TProviderKeys keys);
  // No keys: First; otherwise Locate(no item, keys).
  bool LocateKeys(TProviderKeys keys);
  // From the record of keys on, while RecordMatchesKeys: true at the first
  // record whose field text equals value (case-sensitive).
  bool LocateByStringField(TProviderKeys keys, std::string_view value, std::string_view fieldName);
  // Write modes of WriteItem.
  enum : int { wmWrite = 0, wmInsert = 1, wmUpdate = 2 };
  // Positions (write: locate or append; insert: append; update: locate or
  // RecordNotFound), stores the item and posts; Cancel once and re-raise on failure.
  void WriteItem(TObject* item, TProviderKeys keys, int mode);
  void EnterBlobLoading() { ++BlobLoadDepth; }
  void LeaveBlobLoading() {
    if (BlobLoadDepth > 0) --BlobLoadDepth;
  }
  void FreeHandlers();

  int32_t BlobLoadDepth = 0;
  uint8_t Flags = 0;
  TFieldNameFunc FieldNameFunc;
  // Who installed FieldNameFunc (a collection's class), saved and restored with it.
  TClass OwnerClass = nullptr;

 private:
  TRecordHandler* Handlers = nullptr;
};

}  // namespace vq
