// TItemSaveLoadIntf: the item save/load interface over a local SQL database
// (the reference database "vq7" with record stamps, and the local data base
// "local_db" without). Collections are bulk-loaded, items saved as
// update-then-insert, deleted (a deletion only marks the row where rows carry
// stamps), re-read and refreshed; whole blobs are read and written by name;
// generators hand out idents; per-table data versions are kept. Writes run in
// one level of the alias's transaction, serialised by its mutex. Blob names
// and filters that reach SQL are checked against the table's known columns.
// Safe for concurrent use: generators take the object's lock, writes the
// alias's transaction mutex.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "localdb/refsql/dblink.h"
#include "refs/storage/itemsaveload.h"
#include "rtl/classes.h"

namespace vq {

VQ_DECLARE_EXCEPTION(EItemsSQLSaveLoadException, Exception);

// Restricts what a database serves of some collections (a partial copy).
class IDBItemFilter {
 public:
  virtual ~IDBItemFilter() = default;
  virtual bool RestrictsCollection(std::string_view collectionName) = 0;
  // Adds the filter's conditions for the collection to a load condition.
  virtual void AddConditions(std::string_view collectionName, TLoadIf& condition) = 0;
};
using IDBItemFilterPtr = std::shared_ptr<IDBItemFilter>;

// How long a save waits for the alias's transaction (ms).
inline constexpr int32_t kDefaultSharedTransactionTimeoutMs = 20000;
int32_t SharedTransactionTimeoutMs();
void SetSharedTransactionTimeoutMs(int32_t ms);

class TItemSaveLoadIntf : public TInterfacedObject, public IItemSaveLoadIntf {
  VQ_OBJECT(TItemSaveLoadIntf, TInterfacedObject)

 public:
  TItemSaveLoadIntf(TVQDBIntfClass driver, bool keepVersions, IDBItemFilterPtr itemFilter, std::string alias);
  ~TItemSaveLoadIntf() override;

  // --- IBlobSaveLoadIntf
  TObject* getObject() override { return this; }
  // A blob name must be a blob column of the collection or a column of its
  // property map; any other name raises EItemsSQLSaveLoadException.
  bool loadBlob(TReferentItem* item, std::string_view blobName, std::string& data) override;
  bool storeBlob(TReferentItem* item, std::string_view blobName, const std::string& data) override;
  int32_t getBlobSize(TReferentItem* item, std::string_view blobName) override;
  // --- IItemSaveLoadIntf
  void generateCollectionID(TReferentCollection* collection, int32_t& value) override;
  void generateID(int32_t generator, int32_t& value) override;
  int32_t RollbackGeneratorValue(int32_t generator, int32_t value) override;
  void GetVersion(TReferentCollection* collection, uint32_t& version) override;
  void SetVersion(TReferentCollection* collection, uint32_t version) override;
  void BegLoading(int32_t unused) override;
  void EndLoading(int32_t unused, int32_t outcome) override;
  void reloadItem(TReferentItem* item) override;
  void readItemsByCondition(TReferentCollection* collection, std::string_view condition, uint32_t dataVersion,
                            std::span<const TVarRec> params) override;
  void saveItem(TReferentItem* item) override;
  int32_t deleteItem(TReferentItem* item) override;
  bool loadCollection(TReferentCollection* collection, TLoadIf* condition) override;
  bool isAlias(std::string_view name) override;
  IPtr<IRefsChangeLogger> getChangeLogger() override { return changeLogger_; }
  void setChangeLogger(IPtr<IRefsChangeLogger> logger) override;
  bool TryStartTransaction(int32_t timeoutMs, bool raiseOnTimeout, bool allowNested) override;
  void commitTransaction() override;
  void rollbackTransaction() override;

  const TdbLink& Link() const { return link_; }
  void SetVersionTable(std::string table, std::string nameColumn, std::string versionColumn);
  void SetUseRecordStamps(bool on) { useRecordStamps_ = on; }
  bool UseRecordStamps() const { return useRecordStamps_; }

 protected:
  // Makes sure the collection's item class has prepared statements (a
  // column probe when it has none) and that its blob names are known.
  void EnsurePrepared(TReferentCollection* collection);
  // The checked, quoted-ready blob column name, or a refusal.
  std::string CheckedBlobName(TReferentCollection* collection, std::string_view blobName);
  void AddWrittenBlobInfo(TReferentCollection* collection, int32_t ident, const std::string& name, uint32_t version);
  int64_t CollectionGenerator(int32_t refNo);
  // The collection's version + 1, as GetVersion then SetVersion would store it.
  void CountVersionUp(TReferentCollection* collection);

 private:
  struct TSavePlan;
  struct TVersionCounts;
  struct THighestIdents;
  // The class's save statements with the source of every parameter, kept
  // while the statement store is unchanged.
  std::shared_ptr<const TSavePlan> SavePlan(TReferentCollection* collection);
  // Whether the ident lies above every ident stored in the plan's table
  // (known only for default statements inside an outer transaction).
  bool LikelyNew(const TSavePlan& plan, int32_t ident);
  // Keeps the highest stored ident of the running transaction up to date.
  void NoteStored(const TSavePlan& plan, int32_t ident);

  std::mutex planLock_;
  std::map<TClass, std::shared_ptr<const TSavePlan>> savePlans_;
  // Data-version increments of the running transaction, written once per
  // table when it commits.
  std::shared_ptr<TVersionCounts> versionCounts_;
  // The highest stored ident per table, read once per outer transaction.
  std::shared_ptr<THighestIdents> highestIdents_;
  std::mutex generatorLock_;
  std::map<int64_t, int64_t> generatorCache_;
  bool keepVersions_;
  TdbLink link_;
  std::string versionTable_ = "UPDATEVERSIONS", nameColumn_ = "TABLENAME", versionColumn_ = "TABLEVERS";
  IDBItemFilterPtr itemFilter_;
  bool useRecordStamps_ = true;
  IPtr<IRefsChangeLogger> changeLogger_;
};

// The local data base's interface: DATAVERSIONS(TABLENAME, VERSIONNO), no stamps.
class TLocalDBItemSaveLoadIntf : public TItemSaveLoadIntf {
  VQ_OBJECT(TLocalDBItemSaveLoadIntf, TItemSaveLoadIntf)

 public:
  TLocalDBItemSaveLoadIntf(TVQDBIntfClass driver, bool keepVersions, IDBItemFilterPtr itemFilter, std::string alias);
};

// Save and delete for plain objects that are not reference items; names and
// values are given parameters, position for position.
class TdbObjectSaveLoad {
 public:
  // One value per statement parameter: from the object's stored property of
  // that name unless it is among the given names, else the given value;
  // neither raises "No parameters data (name: %S, type: %S)". Blob values
  // made for strings are kept in keep.
  static TArrayOfConst fillParams(TObject* object, std::span<const std::string> names, const TStrings& paramNames,
                                  std::span<const TVarRec> values, std::vector<IBlobValuePtr>& keep);
  static void prepareObjectQueries(const TdbLink& link, TObject* object);
  static void savedbObject(const TdbLink& link, TObject* object, std::span<const std::string> names,
                           std::span<const TVarRec> values);
  static void deletedbObject(const TdbLink& link, TObject* object, std::span<const std::string> names,
                             std::span<const TVarRec> values);
};

}  // namespace vq
