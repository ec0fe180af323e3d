// Keeps the reference collections in memory current while the DB-sync
// applier replays a journal under them: the alias's row changes are
// collected while the journal runs; once its transaction has committed they
// are traced to the items, rows and table versions they touch and exactly
// those items are reloaded from the database (on the trusted task, while the
// applier waits). An item being edited keeps the user's values and is marked
// stale, but its collection still takes the journal's version. Only
// collections that load from the databases (source mode 3) take part.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "localdb/base/dbintf.h"
#include "refload/dbsync/dbsyncapplier.h"

namespace vq {

class TReferentCollection;

// Which collection the rows of each table belong to. A table may carry
// several entries (one per collection that keeps rows there).
class TItemLoadOnDBChange {
 public:
  struct TTableEntry {
    TReferentCollection* Collection = nullptr;
    // The column holding the owning item's ident; empty for the
    // collection's own table (ident column "SIFR").
    std::string KeyField;
    // Rows belong to Collection when FilterField holds FilterValue; empty
    // when the whole table is Collection's.
    std::string FilterField;
    std::optional<std::int32_t> FilterValue;
  };
  void AddTable(TReferentCollection* collection, const std::string& table, std::optional<std::int32_t> filterValue,
                const std::string& filterField, const std::string& keyField);
  // Null when the table is unknown.
  const std::vector<TTableEntry>* Entries(const std::string& table) const;
  // The collection whose own table this is; null otherwise.
  TReferentCollection* OwnTableCollection(const std::string& table) const;
  // The collection registered under the table name of its versions.
  TReferentCollection* VersionTableCollection(const std::string& table) const;

  // Built from the registered collections whose save/load interface serves
  // alias: those in source mode 3 add their own table and the tables their
  // nested and custom properties keep; any other one is logged (4154).
  static std::shared_ptr<TItemLoadOnDBChange> Build(const std::string& alias);

 private:
  std::map<std::string, std::vector<TTableEntry>> tables_;
  std::map<std::string, TReferentCollection*> versionTables_;
};

class TReloadForTransaction final : public IReloadForTransaction,
                                    public IVQDBNotify,
                                    public std::enable_shared_from_this<TReloadForTransaction> {
 public:
  // With installHook the object becomes the alias's row-change receiver
  // (the alias must be open); the table map is built now.
  static std::shared_ptr<TReloadForTransaction> Create(const TVQDBIntf& driver, const std::string& alias,
                                                       bool installHook);
  ~TReloadForTransaction() override;

  // IVQDBNotify
  void SetNextNotify(std::shared_ptr<IVQDBNotify> next) override;
  void RowChanged(const std::string& tableName, int kind, const TArrayOfConst& keyValues,
                  const TStrings& keyNames) override;

  // IReloadForTransaction
  void LoadItems(std::int64_t version) override;
  void Clear() override;

  // Rows named by their values (the own table's "SIFR", a dependent
  // table's key and filter columns) or by "RowId" alone.
  void RowValuesChanged(const std::string& tableName, const std::vector<std::string>& fieldNames,
                        const TArrayOfConst& values);
  void RowIdChanged(const std::string& tableName, std::int64_t rowId);
  // Reloads whole collections (after a backup replaced the database).
  void ReloadCollections(const std::vector<std::string>& names) override;

  // Row changes and reloads waiting for LoadItems or Clear.
  std::size_t PendingCount() const;
  // The last version a version-only entry set on the collection; 0 before.
  std::uint32_t LoadedVersion(TReferentCollection* collection) const;

 private:
  TReloadForTransaction(const TVQDBIntf& driver, std::string alias);
  enum : std::uint8_t { rfIdent = 1, rfRowId = 2, rfVersion = 4, rfBlob = 8, rfBlobRow = 16 };
  struct TReloadItem {
    std::uint8_t Flags = 0;
    TReferentCollection* Collection = nullptr;
    std::int32_t Ident = 0;
    std::int64_t RowId = 0;
    std::uint32_t DataVersion = 0;
    std::string BlobName;
  };
  struct TRowChange {
    std::string Table;
    TArrayOfConst Values;
    std::vector<std::string> Names;
  };
  void TraceChange(const TRowChange& change);
  void TableVersionChanged(std::int64_t rowId);
  void BlobChanged(std::int64_t rowId);
  void RecordRow(TReferentCollection* collection, const std::string& table, std::int64_t rowId);
  void ResolvePendingRows();
  void Reload(const TReloadItem& entry);
  // After an entry's rows reloaded: the collection at least at the entry's
  // version (0: none), whichever of its rows loaded.
  static void ReachVersion(TReferentCollection* collection, std::uint32_t version);
  // How many entries from at reload together; ReloadBatch reads them.
  static std::size_t BatchLength(const std::vector<TReloadItem>& items, std::size_t at);
  void ReloadBatch(std::span<const TReloadItem> batch);
  // Appends an entry and indexes it; under lock_.
  void PushItem(const TReloadItem& entry);
  void ClearItems();

  const TVQDBIntf& driver_;
  std::string alias_;
  std::shared_ptr<TItemLoadOnDBChange> map_;
  std::shared_ptr<IVQDBNotify> next_;
  bool hookInstalled_ = false;
  mutable std::mutex lock_;
  std::vector<TRowChange> changes_;
  std::vector<TReloadItem> items_;
  // Indexes over items_, so that a journal of many rows is traced in one
  // pass instead of a backward search per row: per collection its last
  // entry, its last entry with a row id and its version-only entries (in
  // order); the (collection, row id) and (collection, ident) pairs held.
  std::map<TReferentCollection*, std::size_t> lastEntry_, lastRowEntry_;
  std::map<TReferentCollection*, std::vector<std::size_t>> versionOnly_;
  std::set<std::pair<TReferentCollection*, std::int64_t>> rows_;
  std::set<std::pair<TReferentCollection*, std::int32_t>> idents_;
  std::map<std::string, std::vector<std::int64_t>> pendingRows_;
  std::map<TReferentCollection*, std::uint32_t> loadedVersions_;
  bool busy_ = false;
};

}  // namespace vq
