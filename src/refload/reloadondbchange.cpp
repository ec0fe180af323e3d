#include "refload/reloadondbchange.h"

#include <algorithm>
#include <limits>

#include "core/system/errors.h"
#include "core/system/tasks.h"
#include "localdb/base/dataset.h"
#include "localdb/refsql/sqlcolrw.h"
#include "localdb/refsql/sqlrwqueries.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "refs/server/servertransactions.h"
#include "refs/storage/itemsaveload.h"
#include "refs/sync/eventrecord.h"
#include "refs/sync/synchronizer.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

tErrorDescr eReloadNotSynchronised{
    .Code = 4154,
    .NoLastError = 1,
    .Format =
        "Collection %s in DB alias %s is not synchronizing by databases, online updating "
        "ignored"};
tErrorDescr eReloadWhileLoading{.Code = 4159,
                                .NoLastError = 1,
                                .Format = "TReloadForTransaction.onUpdate called, but database %s in loading items"};

// The integer a row value holds; nullopt for any other kind.
std::optional<std::int64_t> ReloadIntValue(const TVarRec& value) {
  if (value.VType == vtInteger) return value.VInteger();
  if (value.VType == vtInt64) return value.VInt64();
  return std::nullopt;
}

bool ServesAlias(TReferentCollection* collection, const std::string& alias) {
  IPtr<IItemSaveLoadIntf> intf = GetItemSaveLoadIntf(collection);
  return intf && intf->isAlias(alias);
}

// The row ids of the collection's own table whose items meet condition,
// deleted rows included (their items go).
std::string OwnRowsQuery(TReferentCollection* collection, const std::string& condition) {
  IdbSQLRWQueries& queries = GetSQLRWQueries();
  const std::vector<std::string> columns{"ROWID"};
  TStringList filter;
  filter.Add(condition);
  TStringList sql;
  if (queries.hasComnQueries(collection->GetItemClass())) {
    queries.getSelectQueryText(collection->GetItemClass(), &columns, sql, true, &filter);
    return JoinSQLLines(sql);
  }
  // Not read from the database yet: the table's default select, which is
  // what the class gets when it is.
  std::string text = DefaultSQLQueries(collection->GetTableName(), false).Select[0];
  for (const auto& [mark, with] :
       {std::pair<std::string, std::string>{"<FIELDSNAMES>", "[ROWID]"}, {"<DBWHEREPART>", condition}})
    if (const std::size_t at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), with);
  return text;
}

[[noreturn]] void ReloadAssert(const std::string& text) { throw EAssertionFailed(text, __FILE__, __LINE__); }

}  // namespace

// ---------------------------------------------------------------- table map

void TItemLoadOnDBChange::AddTable(TReferentCollection* collection, const std::string& table,
                                   std::optional<std::int32_t> filterValue, const std::string& filterField,
                                   const std::string& keyField) {
  tables_[UpperCase(table)].push_back({collection, keyField, filterField, filterValue});
}

const std::vector<TItemLoadOnDBChange::TTableEntry>* TItemLoadOnDBChange::Entries(const std::string& table) const {
  auto found = tables_.find(UpperCase(table));
  return found == tables_.end() ? nullptr : &found->second;
}

TReferentCollection* TItemLoadOnDBChange::OwnTableCollection(const std::string& table) const {
  const std::vector<TTableEntry>* entries = Entries(table);
  return entries && !entries->empty() && entries->front().KeyField.empty() ? entries->front().Collection : nullptr;
}

TReferentCollection* TItemLoadOnDBChange::VersionTableCollection(const std::string& table) const {
  auto found = versionTables_.find(UpperCase(table));
  return found == versionTables_.end() ? nullptr : found->second;
}

std::shared_ptr<TItemLoadOnDBChange> TItemLoadOnDBChange::Build(const std::string& alias) {
  auto map = std::make_shared<TItemLoadOnDBChange>();
  TAllReferences* all = AllReferences();
  for (int i = 0; all != nullptr && i < all->Count(); ++i) {
    TReferentCollection* c = all->GetCollection(i);
    if (c == nullptr || !ServesAlias(c, alias)) continue;
    if (c->GetSyncMode() != TReferentCollection::smDBSync) {
      ProcessErrorDescr(eReloadNotSynchronised, {c->GetNameText(), alias});
      continue;
    }
    const std::string table = UpperCase(c->GetTableName());
    map->AddTable(c, table, std::nullopt, "", "");
    map->versionTables_[table] = c;
    for (int slot = 0; slot < kItemPropsSlots; ++slot)
      if (ISQLItemPropsStorePtr store = GetSQLItemPropsStore(slot))
        store->describeTables(c, [&](const TExtraTableInfo& extra) {
          map->AddTable(c, extra.Table, extra.KeyValue, extra.KeyColumn, extra.LinkColumn);
        });
  }
  return map;
}

// ---------------------------------------------------------------- reloader

TReloadForTransaction::TReloadForTransaction(const TVQDBIntf& driver, std::string alias)
    : driver_(driver), alias_(std::move(alias)), map_(TItemLoadOnDBChange::Build(alias_)) {}

std::shared_ptr<TReloadForTransaction> TReloadForTransaction::Create(const TVQDBIntf& driver, const std::string& alias,
                                                                     bool installHook) {
  std::shared_ptr<TReloadForTransaction> made(new TReloadForTransaction(driver, alias));
  if (installHook) {
    driver.setDBNotify(alias, made);
    made->hookInstalled_ = true;
  }
  return made;
}

TReloadForTransaction::~TReloadForTransaction() = default;

void TReloadForTransaction::SetNextNotify(std::shared_ptr<IVQDBNotify> next) {
  std::lock_guard<std::mutex> g(lock_);
  next_ = std::move(next);
}

void TReloadForTransaction::RowChanged(const std::string& tableName, int kind, const TArrayOfConst& keyValues,
                                       const TStrings& keyNames) {
  std::shared_ptr<IVQDBNotify> next;
  {
    std::lock_guard<std::mutex> g(lock_);
    next = next_;
    if (busy_) {
      ProcessErrorDescr(eReloadWhileLoading, {alias_});
    } else if (kind == 1 || kind == 2) {
      // The update hook may not run statements on its connection: the rows
      // are read when the journal's transaction is over.
      TRowChange change{tableName, keyValues, {}};
      for (int i = 0; i < keyNames.Count(); ++i) change.Names.push_back(keyNames[i]);
      changes_.push_back(std::move(change));
    }
  }
  if (next) next->RowChanged(tableName, kind, keyValues, keyNames);
}

void TReloadForTransaction::TraceChange(const TRowChange& change) {
  const bool onlyRowId = change.Values.size() == 1 && change.Names.size() == 1 && SameText(change.Names[0], "rowid");
  const std::optional<std::int64_t> rowId = onlyRowId ? ReloadIntValue(change.Values[0]) : std::nullopt;
  if (rowId && SameText(change.Table, "UPDATEVERSIONS"))
    TableVersionChanged(*rowId);
  else if (rowId && SameText(change.Table, "DBSYNCINTBLOBS"))
    BlobChanged(*rowId);
  else
    RowValuesChanged(change.Table, change.Names, change.Values);
}

void TReloadForTransaction::TableVersionChanged(std::int64_t rowId) {
  auto row = driver_.executeQuery(alias_, "SELECT * FROM [UPDATEVERSIONS] WHERE rowid = ?", {rowId});
  if (!row || row->IsEmpty()) ReloadAssert("no UPDATEVERSIONS row " + std::to_string(rowId));
  row->First();
  TReferentCollection* c = map_->VersionTableCollection(row->FieldByName("TABLENAME").AsString());
  if (c == nullptr) return;
  const auto version = static_cast<std::uint32_t>(row->FieldByName("TABLEVERS").AsLargeInt());
  std::lock_guard<std::mutex> g(lock_);
  // The collection's last entry takes the version when it has none.
  if (auto last = lastEntry_.find(c); last != lastEntry_.end()) {
    TReloadItem& entry = items_[last->second];
    if (!(entry.Flags & rfVersion)) {
      entry.Flags |= rfVersion;
      entry.DataVersion = version;
      return;
    }
    if (entry.DataVersion == version) return;
  }
  PushItem({rfVersion, c, 0, 0, version, {}});
}

void TReloadForTransaction::PushItem(const TReloadItem& entry) {
  const std::size_t at = items_.size();
  items_.push_back(entry);
  lastEntry_[entry.Collection] = at;
  if (entry.Flags == rfVersion) versionOnly_[entry.Collection].push_back(at);
  if (entry.Flags & rfRowId) {
    lastRowEntry_[entry.Collection] = at;
    rows_.insert({entry.Collection, entry.RowId});
  }
  if ((entry.Flags & rfIdent) && !(entry.Flags & rfBlob)) idents_.insert({entry.Collection, entry.Ident});
}

void TReloadForTransaction::ClearItems() {
  items_.clear();
  lastEntry_.clear();
  lastRowEntry_.clear();
  versionOnly_.clear();
  rows_.clear();
  idents_.clear();
}

void TReloadForTransaction::BlobChanged(std::int64_t rowId) {
  auto row = driver_.executeQuery(alias_, "SELECT * FROM [DBSYNCINTBLOBS] WHERE rowid = ?", {rowId});
  if (!row || row->IsEmpty()) ReloadAssert("no DBSYNCINTBLOBS row " + std::to_string(rowId));
  row->First();
  TReferentCollection* c = CollectionByRefNo(row->FieldByName("REFNO").AsInteger());
  if (c == nullptr || c->GetSyncMode() != TReferentCollection::smDBSync || !ServesAlias(c, alias_)) return;
  std::lock_guard<std::mutex> g(lock_);
  PushItem({rfIdent | rfVersion | rfBlob, c, row->FieldByName("IDENT").AsInteger(), 0,
            static_cast<std::uint32_t>(row->FieldByName("DATAVERSION").AsLargeInt()),
            row->FieldByName("BLOBNAME").AsString()});
}

void TReloadForTransaction::RowValuesChanged(const std::string& tableName, const std::vector<std::string>& fieldNames,
                                             const TArrayOfConst& values) {
  if (values.size() == 1 && fieldNames.size() == 1 && SameText(fieldNames[0], "RowId")) {
    if (values[0].VType == vtInt64) return RowIdChanged(tableName, values[0].VInt64());
  }
  const std::vector<TItemLoadOnDBChange::TTableEntry>* entries = map_->Entries(tableName);
  if (entries == nullptr) return;
  auto field = [&](const std::string& name) -> std::optional<std::int64_t> {
    for (std::size_t i = 0; i < fieldNames.size() && i < values.size(); ++i)
      if (SameText(fieldNames[i], name)) return ReloadIntValue(values[i]);
    return std::nullopt;
  };
  // The first entry the row matches names the item.
  for (const auto& entry : *entries) {
    std::optional<std::int64_t> ident;
    if (entry.KeyField.empty()) {
      ident = field("SIFR");
    } else {
      if (!entry.FilterField.empty() && (!entry.FilterValue || field(entry.FilterField) != *entry.FilterValue))
        continue;
      ident = field(entry.KeyField);
    }
    if (!ident) break;
    const auto id = static_cast<std::int32_t>(*ident);
    // A dependent table's row reloads an item only the collection holds.
    if (!entry.KeyField.empty() && entry.Collection->FindItem(id) == nullptr) return;
    std::lock_guard<std::mutex> g(lock_);
    if (idents_.count({entry.Collection, id}) == 0) PushItem({rfIdent, entry.Collection, id, 0, 0, {}});
    return;
  }
  if (std::optional<std::int64_t> rowId = field("RowId")) RowIdChanged(tableName, *rowId);
}

void TReloadForTransaction::RowIdChanged(const std::string& tableName, std::int64_t rowId) {
  const std::vector<TItemLoadOnDBChange::TTableEntry>* entries = map_->Entries(tableName);
  if (entries == nullptr || entries->empty()) return;
  if (TReferentCollection* own = map_->OwnTableCollection(tableName)) return RecordRow(own, tableName, rowId);
  std::lock_guard<std::mutex> g(lock_);
  pendingRows_[UpperCase(tableName)].push_back(rowId);
}

void TReloadForTransaction::RecordRow(TReferentCollection* collection, const std::string& table, std::int64_t rowId) {
  std::unique_lock<std::mutex> g(lock_);
  if (rows_.count({collection, rowId}) != 0) return;
  // The row of the blob just written belongs to it: the blob's reload covers it.
  if (!items_.empty() && (items_.back().Flags & rfBlob) && !(items_.back().Flags & rfBlobRow)) {
    TReloadItem& blob = items_.back();
    if (!(blob.Flags & rfIdent)) ReloadAssert("blob entry without ident");
    const std::int32_t blobIdent = blob.Ident;
    g.unlock();
    auto row = driver_.executeQuery(alias_, "SELECT [SIFR] FROM " + QuoteSQLName(table) + " WHERE rowid = ?", {rowId});
    g.lock();
    if (row && !row->IsEmpty()) {
      row->First();
      if (row->Fields(0).AsInteger() == blobIdent && !items_.empty() && (items_.back().Flags & rfBlob)) {
        items_.back().Flags |= rfBlobRow;
        return;
      }
    }
  }
  // The collection's last version-only entry takes the row, unless an entry
  // with a row comes after it.
  if (auto open = versionOnly_.find(collection); open != versionOnly_.end() && !open->second.empty()) {
    const std::size_t at = open->second.back();
    auto lastRow = lastRowEntry_.find(collection);
    if (lastRow == lastRowEntry_.end() || lastRow->second < at) {
      open->second.pop_back();
      items_[at].Flags |= rfRowId;
      items_[at].RowId = rowId;
      lastRowEntry_[collection] = at;
      rows_.insert({collection, rowId});
      return;
    }
  }
  PushItem({rfRowId, collection, 0, rowId, 0, {}});
}

void TReloadForTransaction::ResolvePendingRows() {
  std::map<std::string, std::vector<std::int64_t>> pending;
  {
    std::lock_guard<std::mutex> g(lock_);
    pending.swap(pendingRows_);
  }
  for (const auto& [table, rows] : pending) {
    if (rows.empty()) ReloadAssert("empty pending row list of " + table);
    std::string list;
    for (std::int64_t row : rows) list += (list.empty() ? "" : ", ") + std::to_string(row);
    const std::vector<TItemLoadOnDBChange::TTableEntry>* entries = map_->Entries(table);
    if (entries == nullptr) continue;
    for (const auto& entry : *entries) {
      if (entry.KeyField.empty()) continue;
      std::string where;
      if (!entry.FilterField.empty())
        where =
            "(" + QuoteSQLName(entry.FilterField) + " = " + std::to_string(entry.FilterValue.value_or(0)) + ") and ";
      // The own rows of the items that the dependent rows belong to, through
      // the item class's select, whose DATABASEITEMID is the ident however
      // the class packs it (a plain "SIFR" would miss e.g. the link table's).
      const std::string condition = "DATABASEITEMID IN ( SELECT " + QuoteSQLName(entry.KeyField) + " FROM " +
                                    QuoteSQLName(table) + " WHERE " + where + "(ROWID in (" + list + ")) )";
      const std::string sql = OwnRowsQuery(entry.Collection, condition);
      auto found = driver_.executeQuery(alias_, sql, {});
      for (found->First(); !found->Eof(); found->Next())
        RecordRow(entry.Collection, entry.Collection->GetTableName(), found->FieldByName("ROWID").AsLargeInt());
    }
  }
}

// The rows' reload sets the version only with a row it loaded: an item being
// edited keeps the user's values (marked stale, read again when its edit
// ends), a row filtered out or an item not held loads nothing. The collection
// has seen the journal all the same; left behind, an edit begun after the
// stale item's reread would carry the old version and be refused at the
// server for a change the station already shows.
void TReloadForTransaction::ReachVersion(TReferentCollection* collection, std::uint32_t version) {
  if (version != 0 && collection->GetDataVersion() < version)
    collection->SetVersion(version, TReferentCollection::TVersionSource::Stored);
}

void TReloadForTransaction::Reload(const TReloadItem& entry) {
  TReferentCollection* c = entry.Collection;
  IPtr<IItemSaveLoadIntf> intf = GetItemSaveLoadIntf(c);
  if (!intf) return;
  const std::uint32_t version = (entry.Flags & rfVersion) ? entry.DataVersion : 0;
  if (entry.Flags & rfBlob) {
    // Only the blob: the item's own row written with it is covered.
    if (auto* item = c->Find(entry.Ident)) item->BlobChanged(entry.BlobName, "", version);
    ReachVersion(c, version);
  } else if (entry.Flags & rfIdent) {
    const TVarRec ident(entry.Ident);
    intf->readItemsByCondition(c, "DATABASEITEMID = ?", version, std::span<const TVarRec>(&ident, 1));
    ReachVersion(c, version);
  } else if (entry.Flags & rfRowId) {
    const TVarRec row(static_cast<long long>(entry.RowId));
    intf->readItemsByCondition(c, "RowID = ?", version, std::span<const TVarRec>(&row, 1));
    ReachVersion(c, version);
  } else if (entry.Flags & rfVersion) {
    c->SetVersion(entry.DataVersion);
    if (TRefSynchronizer* sync = c->GetSynchronizerObject()) {
      auto event = TRefEventUserInfo::Create(nullptr, c);
      event->EventType = seNOP;
      sync->SendEvent(event.get(), sync->GetEventClients(seNOP, IllegalIdent), false);
    }
    std::lock_guard<std::mutex> g(lock_);
    loadedVersions_[c] = entry.DataVersion;
  }
}

std::uint32_t TReloadForTransaction::LoadedVersion(TReferentCollection* collection) const {
  std::lock_guard<std::mutex> g(lock_);
  auto found = loadedVersions_.find(collection);
  return found == loadedVersions_.end() ? 0 : found->second;
}

void TReloadForTransaction::LoadItems(std::int64_t) {
  {
    std::lock_guard<std::mutex> g(lock_);
    if (busy_) ReloadAssert("LoadItems second enter");
    busy_ = true;
  }
  struct TEndBusy {
    TReloadForTransaction* self;
    ~TEndBusy() {
      std::lock_guard<std::mutex> g(self->lock_);
      self->ClearItems();
      self->pendingRows_.clear();
      self->changes_.clear();
      self->busy_ = false;
    }
  } endBusy{this};
  std::vector<TRowChange> changes;
  {
    std::lock_guard<std::mutex> g(lock_);
    changes.swap(changes_);
  }
  for (const TRowChange& change : changes) TraceChange(change);
  ResolvePendingRows();
  std::vector<TReloadItem> items;
  {
    std::lock_guard<std::mutex> g(lock_);
    items = items_;
  }
  if (items.empty()) return;
  RunInTrustedTask("Updating for transaction", TTaskParams{}, [&](TTaskParams&) {
    for (std::size_t at = 0; at < items.size();) {
      const std::size_t count = BatchLength(items, at);
      if (count > 1)
        ReloadBatch(std::span<const TReloadItem>(items).subspan(at, count));
      else
        Reload(items[at]);
      at += count;
      TaskYieldIfDue();
    }
  });
}

std::size_t TReloadForTransaction::BatchLength(const std::vector<TReloadItem>& items, std::size_t at) {
  // Rows of one collection named alike (idents or row ids) under one version
  // are read by one query: a query per row costs several times the reading.
  constexpr std::size_t kReloadBatch = 500;
  const TReloadItem& first = items[at];
  const std::uint8_t key = first.Flags & ~rfVersion;
  if (key != rfIdent && key != rfRowId) return 1;
  std::size_t count = 1;
  while (at + count < items.size() && count < kReloadBatch) {
    const TReloadItem& next = items[at + count];
    if (next.Collection != first.Collection || next.Flags != first.Flags || next.DataVersion != first.DataVersion)
      break;
    ++count;
  }
  return count;
}

void TReloadForTransaction::ReloadBatch(std::span<const TReloadItem> batch) {
  TReferentCollection* c = batch.front().Collection;
  IPtr<IItemSaveLoadIntf> intf = GetItemSaveLoadIntf(c);
  if (!intf) return;
  const bool byIdent = (batch.front().Flags & rfIdent) != 0;
  const std::uint32_t version = (batch.front().Flags & rfVersion) ? batch.front().DataVersion : 0;
  std::string condition = byIdent ? "DATABASEITEMID IN (" : "RowID IN (";
  TArrayOfConst params;
  params.reserve(batch.size());
  for (const TReloadItem& entry : batch) {
    condition += params.empty() ? "?" : ", ?";
    params.push_back(byIdent ? TVarRec(entry.Ident) : TVarRec(static_cast<long long>(entry.RowId)));
  }
  condition += ")";
  intf->readItemsByCondition(c, condition, version, params);
  ReachVersion(c, version);
}

void TReloadForTransaction::ReloadCollections(const std::vector<std::string>& names) {
  // A replaced database was opened anew, without the row-change receiver
  // the old connection had: the journals after it must reach the items too.
  if (hookInstalled_) driver_.setDBNotify(alias_, shared_from_this());
  {
    std::lock_guard<std::mutex> g(lock_);
    if (busy_) ReloadAssert("LoadItems second enter");
    busy_ = true;
  }
  struct TEndBusy {
    TReloadForTransaction* self;
    ~TEndBusy() {
      std::lock_guard<std::mutex> g(self->lock_);
      self->busy_ = false;
    }
  } endBusy{this};
  RunInTrustedTask("Updating for transaction", TTaskParams{}, [&](TTaskParams&) {
    for (const std::string& name : names) {
      TReferentCollection* c = FindCollectionByName(name, true, true);
      if (!ServesAlias(c, alias_)) continue;
      if (c->GetSyncMode() != TReferentCollection::smDBSync) {
        ProcessErrorDescr(eReloadNotSynchronised, {c->GetNameText(), alias_});
        continue;
      }
      c->LoadFromServer(true, "ReloadCollections");
    }
  });
}

void TReloadForTransaction::Clear() {
  std::lock_guard<std::mutex> g(lock_);
  changes_.clear();
  ClearItems();
  pendingRows_.clear();
}

std::size_t TReloadForTransaction::PendingCount() const {
  std::lock_guard<std::mutex> g(lock_);
  return changes_.size() + items_.size();
}

}  // namespace vq
