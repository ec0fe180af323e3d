// IItemSaveLoadIntf: how a reference collection reaches a local SQL database.
// The object model holds it as the collection's ItemSaveLoad and calls it to
// bulk-load the collection, save, delete and re-read single items, read and
// write whole blobs, draw new idents from generators, keep per-table data
// versions, and wrap its writes in the database's transaction. The local
// database layer implements it. Failures of the store's own operations
// propagate as exceptions.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "rtl/intf.h"

namespace vq {

class TReferentCollection;
class TReferentItem;
class TLoadIf;
class TVarRec;
struct TPropInfo;

// Told about each item that the store loads or deletes (auditing, tests).
class IRefsChangeLogger : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{0E3A7C51-6B2D-4F1E-9A84-3C5D7E2B9F16}");
  virtual void ItemDeleted(TObject* item, TObject* reserved) = 0;
  // prefix: "New " for an item new in its collection, else empty.
  virtual void ItemLoadStarts(TObject* item, std::string_view prefix) = 0;
  // The property is about to be set from that column of the current row.
  virtual void PropertyLoaded(TObject* item, const TPropInfo* prop, int32_t column) = 0;
  virtual void ItemLoadEnds(TObject* item) = 0;

 protected:
  ~IRefsChangeLogger() = default;
};

// Whole-blob access to the items of a collection, by blob (column) name.
class IBlobSaveLoadIntf : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{B1C6DB2A-1936-4C42-BA09-126B475D4829}");
  // The object that implements the interface.
  virtual TObject* getObject() = 0;
  // Clears data, then fills it; false when the store has no row for the item.
  virtual bool loadBlob(TReferentItem* item, std::string_view blobName, std::string& data) = 0;
  // Writes the blob inside a transaction level; false when the store has no
  // row for the item.
  virtual bool storeBlob(TReferentItem* item, std::string_view blobName, const std::string& data) = 0;
  // The blob's length: 0 when it is NULL, -1 when the store has no row.
  virtual int32_t getBlobSize(TReferentItem* item, std::string_view blobName) = 0;

 protected:
  ~IBlobSaveLoadIntf() = default;
};

class IItemSaveLoadIntf : public IBlobSaveLoadIntf {
 public:
  VQ_INTERFACE_GUID("{5CA863C7-AFCF-4C30-935B-50CED6890DFA}");
  // The next ident for the collection, from the generator of its number.
  virtual void generateCollectionID(TReferentCollection* collection, int32_t& value) = 0;
  virtual void generateID(int32_t generator, int32_t& value) = 0;
  // Takes back value when it was the last one handed out; answers the
  // generator's value afterwards (0 when the generator does not exist).
  virtual int32_t RollbackGeneratorValue(int32_t generator, int32_t value) = 0;
  // The collection's data version kept by the store; 0 when it has none.
  virtual void GetVersion(TReferentCollection* collection, uint32_t& version) = 0;
  virtual void SetVersion(TReferentCollection* collection, uint32_t version) = 0;
  // Brackets the storing of a collection read from a stream in one
  // transaction; outcome 0 commits it, 1 rolls it back.
  virtual void BegLoading(int32_t unused) = 0;
  virtual void EndLoading(int32_t unused, int32_t outcome) = 0;
  // Fills the item's published properties from its stored row.
  virtual void reloadItem(TReferentItem* item) = 0;
  // Applies the rows that match condition (deleted rows included) to the
  // collection: rows marked deleted remove their items, others refresh them.
  virtual void readItemsByCondition(TReferentCollection* collection, std::string_view condition, uint32_t dataVersion,
                                    std::span<const TVarRec> params) = 0;
  // Stores the item and counts the data version up, in one transaction level.
  virtual void saveItem(TReferentItem* item) = 0;
  // Rows changed; -1 when nothing was run. Starts no transaction.
  virtual int32_t deleteItem(TReferentItem* item) = 0;
  // Reads the whole collection (condition may be null); false when the
  // collection has to be loaded another way.
  virtual bool loadCollection(TReferentCollection* collection, TLoadIf* condition) = 0;
  // Whether the store is the database of that alias (case-insensitive).
  virtual bool isAlias(std::string_view name) = 0;
  virtual IPtr<IRefsChangeLogger> getChangeLogger() = 0;
  virtual void setChangeLogger(IPtr<IRefsChangeLogger> logger) = 0;
  // Takes the database's transaction lock within timeoutMs (-1: no limit)
  // and starts a transaction level. When the lock is not obtained: raises
  // ETransactionException with raiseOnTimeout, else answers false.
  virtual bool TryStartTransaction(int32_t timeoutMs, bool raiseOnTimeout, bool allowNested) = 0;
  // Commits one level (the outermost one commits the data) and releases the lock.
  virtual void commitTransaction() = 0;
  // Rolls one level back and releases the lock.
  virtual void rollbackTransaction() = 0;

 protected:
  ~IItemSaveLoadIntf() = default;
};

}  // namespace vq
