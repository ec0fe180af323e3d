#include "localdb/refsql/sqlcolrw.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <unordered_set>

#include "core/system/errors.h"
#include "core/system/tasks.h"
#include "localdb/refsql/propconv.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/referrors.h"
#include "refs/items/specialitems.h"
#include "refs/items/storedscope.h"
#include "refs/storage/itemsaveload.h"
#include "rtl/clock.h"
#include "rtl/format.h"
#include "rtl/object.h"
#include "rtl/unicode.h"

namespace vq {

namespace {

tErrorDescr eLoadTrace{.Code = 33, .NoLastError = 1, .Format = "TSQLCollectionRW.loadCollection %s(%s)"};
tErrorDescr eLoadTiming{.Code = 21,
                        .NoLastError = 1,
                        .Format = "TSQLCollectionRW.doLoadCollection. Query data loading %d records took %d ms"};

constexpr const char* kZeroGUID = "{00000000-0000-0000-0000-000000000000}";

struct Slots {
  std::mutex lock;
  ISQLItemPropsStorePtr stores[kItemPropsSlots];
};
Slots& StoreSlots() {
  static Slots s;
  return s;
}

const char* ExceptionClassName(const std::exception& e) {
  if (auto* ex = dynamic_cast<const Exception*>(&e)) return ex->ClassName();
  return "Exception";
}

// The collection's exclusive mode for the load: no item is edited meanwhile.
class CollectionGuard {
 public:
  explicit CollectionGuard(TReferentCollection* c) : c_(c) { c_->LockCollection(); }
  ~CollectionGuard() { c_->UnlockCollection(); }
  CollectionGuard(const CollectionGuard&) = delete;
  CollectionGuard& operator=(const CollectionGuard&) = delete;

 private:
  TReferentCollection* c_;
};

bool Settable(const TPropInfo* prop) { return prop->HasSetter() || prop->Kind == tkClass; }

void SetPropFromField(TObject* object, const TPropInfo* prop, const TField& field) {
  switch (field.DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
    case TFieldType::ftBlob:
      TPropConv::FromString(object, prop, field.AsString());
      break;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftBoolean:
      TPropConv::FromInt64(object, prop, field.AsInteger());
      break;
    case TFieldType::ftLargeint:
      TPropConv::FromInt64(object, prop, field.AsLargeInt());
      break;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
      TPropConv::FromFloat(object, prop, field.AsFloat());
      break;
    case TFieldType::ftDate:
    case TFieldType::ftTime:  // time columns load as date-times, as on the row-store path
    case TFieldType::ftDateTime:
      TPropConv::FromFloat(object, prop, field.AsDateTime().Value());
      break;
    default:
      AssertFailed("TdbConverter.internalFields2Props: unsupported field type", __FILE__, __LINE__);
  }
}

[[noreturn]] void RaisePropLoad(const TObject* object, const TPropInfo* prop, const std::exception& e) {
  throw Exception(Format("Load property exception (typeName: %s, propName: %s): %s (%s)",
                         {object->ClassName(), prop->Name, std::string(e.what()), ExceptionClassName(e)}));
}

void SetPropsFromRow(TObject* object, IRefsChangeLogger* logger, const TSQLColumnMap& map, TDataSet& data) {
  for (const auto& entry : map) {
    if (!Settable(entry.Prop)) continue;
    if (logger) logger->PropertyLoaded(object, entry.Prop, entry.Column);
    try {
      SetPropFromField(object, entry.Prop, data.Fields(entry.Column));
    } catch (const std::exception& e) {
      RaisePropLoad(object, entry.Prop, e);
    }
  }
}

void RunExtensionStores(const TdbLink& link, TReferentItem* item, IRefsChangeLogger* logger) {
  for (int slot = 0; slot < kItemPropsSlots; ++slot) {
    ISQLItemPropsStorePtr store = GetSQLItemPropsStore(slot);
    if (!store) continue;
    if (store->getChangeLogger().Get() != logger)
      AssertFailed("TSQLCollectionRW.loadItemFromDataSet: change logger", __FILE__, __LINE__);
    store->loadItemProps(link, item);
  }
}

// Makes the collection's data version agree with its store.
void ReconcileDataVersion(TReferentCollection* c) {
  IPtr<IItemSaveLoadIntf> intf;
  if (c->GetItemSaveLoad()) Supports(c->GetItemSaveLoad().Get(), intf);
  if (intf) {
    uint32_t v = 0;
    intf->GetVersion(c, v);
    if (c->GetProvider()) {
      const uint32_t pv = c->GetProvider()->GetVersion();
      const int64_t diff = static_cast<int64_t>(v) - static_cast<int64_t>(pv);
      if (diff >= 3 || diff <= -3)
        ProcessErrorLogged(eVersionsApart, {c->GetNameText(), static_cast<int64_t>(v), static_cast<int64_t>(pv)});
    }
    c->SetVersion(v, TReferentCollection::TVersionSource::Stored);
  } else if (c->GetProvider()) {
    c->SetVersion(c->GetProvider()->GetVersion(), TReferentCollection::TVersionSource::Stored);
  }
}

// Load-condition lines as filter lines: every value becomes a bound parameter
// (integers as integers, anything else as a blob, as strings are stored).
class ConditionCollector : public ILoadIfLoader {
 public:
  TStringList Lines;
  TArrayOfConst Params;
  std::vector<IBlobValuePtr> Blobs;

  void SetConditions(const TStrings& conditions) override {
    for (int i = 0; i < conditions.Count(); ++i) {
      const std::string line = conditions.Get(i);
      const size_t eq = line.find('=');
      if (eq == std::string::npos || !IsPlainSQLName(line.substr(0, eq)))
        throw ESQLRWException(Format("TSQLCollectionRW: load condition refused (%s)", {line}));
      const std::string value = line.substr(eq + 1);
      const std::string param = "LOADIF" + std::to_string(Params.size());
      Lines.Add(line.substr(0, eq) + "=:" + param);
      int64_t number = 0;
      auto res = std::from_chars(value.data(), value.data() + value.size(), number);
      if (!value.empty() && res.ec == std::errc() && res.ptr == value.data() + value.size()) {
        Params.emplace_back(static_cast<long long>(number));
      } else {
        Blobs.push_back(MakeBlobValue(value));
        Params.push_back(BlobParam(Blobs.back()));
      }
    }
  }
  // Our own code's SQL text (a translator's condition).
  void AddCondition(const std::string& text) override {
    if (!text.empty()) Lines.Add(text);
  }
  bool Execute() override { return true; }
};

struct LoadState {
  std::unordered_set<int32_t> remaining;
  bool bulk = false;
  const char* where = "TSQLCollectionRW.makeItemFromData";
};

// The find-or-make step shared by both row sources, after the ident is read.
TReferentItem* ItemForIdent(TReferentCollection* c, int32_t ident, bool& existed, LoadState* state) {
  existed = false;
  if (ident == 0 || ident == IllegalIdent) return nullptr;
  if (c->GetMaxIdent() != 0 && (ident < c->GetMinIdent() || ident > c->GetMaxIdent())) {
    ProcessErrorDescr(eIdentOutOfRange, {ident, c->GetNameText(), c->GetMinIdent(), c->GetMaxIdent()});
    return nullptr;
  }
  if (c->GetOneItemIdent() != IllegalIdent && ident != c->GetOneItemIdent()) return nullptr;
  c->NoteIdentInUse(ident);
  auto* item = c->Find(ident);
  if (item) {
    existed = true;
  } else {
    TStoredItemScope stored;
    item = static_cast<TReferentItem*>(c->CreateItem(ident));
    if (!item || item->GetIdent() != ident)
      AssertFailed("TSQLCollectionRW.loadItemFromData: ident", __FILE__, __LINE__);
  }
  if (state && state->bulk) {
    if (existed && !state->remaining.count(ident)) {
      ProcessErrorDescr(eDuplicateRecord, {std::string(state->where), ident, c->GetNameText()});
      return nullptr;
    }
    state->remaining.erase(ident);
  }
  return item;
}

[[noreturn]] void NoIdent(TReferentCollection* c) {
  throw Exception(Format("TSQLCollectionRW.loadItemFromData: unable to get ID, collectionClass: %s, collectionID: %d",
                         {c->ClassName(), int(c->GetRefID())}));
}

[[noreturn]] void NoIdent(TReferentCollection* c, const std::string& message) {
  throw Exception(
      Format("TSQLCollectionRW.loadItemFromData: unable to get ID, %s, collectionClass: %s, "
             "collectionID: %d",
             {message, c->ClassName(), int(c->GetRefID())}));
}

int32_t IdentFromText(TReferentCollection* c, std::string_view text) {
  int64_t n = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size() || n < INT32_MIN || n > INT32_MAX)
    NoIdent(c, "'" + std::string(text) + "' is not a valid integer value");
  return static_cast<int32_t>(n);
}

int32_t IdentFromStorage(TReferentCollection* c, const TVarRec& v) {
  switch (v.VType) {
    case vtString:
    case vtPChar:
    case vtAnsiString:
      return IdentFromText(c, v.VString());
    case vtWideString:
    case vtPWideChar:
      return IdentFromText(c, WideToUtf8(v.VWideString()));
    case vtInteger:
      return v.VInteger();
    case vtInt64:
      if (v.VInt64() < INT32_MIN || v.VInt64() > INT32_MAX) NoIdent(c, "Range check error");
      return static_cast<int32_t>(v.VInt64());
    default:
      NoIdent(c);
  }
}

std::vector<std::string> StorageColumns(const IVarRecStorage& rows) {
  std::vector<std::string> names;
  for (std::string name = rows.ColumnName(0); !name.empty(); name = rows.ColumnName(static_cast<int>(names.size())))
    names.push_back(std::move(name));
  return names;
}

// A row of a row store read as the statement's rows are.
class StorageRow final : public IdbRowReader {
 public:
  StorageRow(const IVarRecStorage& rows, int index) : rows_(rows), index_(index) {}
  bool ReadCell(int column, TdbParam& value) const override { return rows_.ReadCell(index_, column, value); }
  TVarRec Element(int column) const override { return rows_.Row(index_)[static_cast<size_t>(column)]; }

 private:
  const IVarRecStorage& rows_;
  int index_;
};

// Makes or refreshes one item per row, from rows as they are stepped or from
// a row store. Rows are counted across both so that the task yields after
// every hundredth row when due; a yield never happens while the statement
// holds its alias: the streamed read stops and the rest comes as a row store.
class RowLoader final : public IdbRowSink {
 public:
  RowLoader(const TdbLink& link, TReferentCollection* c, LoadState& state) : link_(link), c_(c), state_(state) {
    state_.where = "TSQLCollectionRW.makeItemFromDataStorage";
  }
  int Rows() const { return rows_; }

  void Columns(const std::vector<std::string>& names) override {
    idColumn_ = -1;
    map_.clear();
    unmapped_.clear();
    const TClass cls = c_->GetItemClass();
    for (int col = 0; col < static_cast<int>(names.size()); ++col) {
      const std::string& name = names[static_cast<size_t>(col)];
      if (idColumn_ < 0 && SameText(name, "DATABASEITEMID")) idColumn_ = col;
      const TPropInfo* prop = cls->FindProperty(name);
      if (prop && Settable(prop) && !(prop->StoredIsConstant() && !prop->StoredConst))
        map_.push_back({prop, col});
      else if (col != idColumn_)
        unmapped_.push_back(col);
    }
    if (idColumn_ < 0) NoIdent(c_);
    // A row that sets the text itself makes the reset to the empty GUID moot.
    static const TPropInfo* const guid = TReferentItem::StaticClass()->FindProperty("GUIDString");
    resetGUID_ = std::none_of(map_.begin(), map_.end(), [](const Entry& e) { return e.prop == guid; });
  }

  bool Row(const IdbRowReader& row) override {
    Load(row);
    return !(rows_++ % 100 == 0 && TaskSwitchDue());
  }

  // The rows of a row store from first on, yielding every 100 rows when a task switch is due.
  void LoadStored(const IVarRecStorage& rows, int first) {
    for (int r = first; r < rows.Count(); ++r) {
      Load(StorageRow(rows, r));
      if (rows_++ % 100 == 0) TaskYieldIfDue();
    }
  }

 private:
  struct Entry {
    const TPropInfo* prop;
    int column;
  };

  void Load(const IdbRowReader& row) {
    // The ident column has no declared type: it comes as text.
    int32_t ident = 0;
    TdbParam cell;
    if (!row.ReadCell(idColumn_, cell))
      ident = IdentFromStorage(c_, row.Element(idColumn_));
    else if (cell.Kind == TdbParam::pkText)
      ident = IdentFromText(c_, cell.Bytes);
    else if (cell.Kind == TdbParam::pkInteger)
      ident = static_cast<int32_t>(cell.Int);
    else
      ident = IdentFromStorage(c_, row.Element(idColumn_));
    // Cells no property takes are still read: a value the driver refuses
    // fails the load wherever it stands.
    for (int col : unmapped_)
      if (!row.ReadCell(col, cell)) row.Element(col);
    bool existed = false;
    TReferentItem* item = ItemForIdent(c_, ident, existed, &state_);
    if (!item) return;
    TItemLoadingScope loading(item);
    // The text is set only when it differs: a reloaded item keeps its own.
    if (resetGUID_ && item->GetGUIDString() != kZeroGUID) item->SetGUIDString(kZeroGUID);
    for (const auto& e : map_) {
      if (!row.ReadCell(e.column, cell)) {
        const TVarRec element = row.Element(e.column);
        try {
          TPropConv::FromVarRec(item, e.prop, element);
        } catch (const std::exception& ex) {
          RaisePropLoad(item, e.prop, ex);
        }
        continue;
      }
      try {
        // The same conversions as FromVarRec for the element of this cell.
        switch (cell.Kind) {
          case TdbParam::pkText:
            text_.assign(cell.Bytes);
            TPropConv::FromString(item, e.prop, text_);
            break;
          case TdbParam::pkFloat:
            TPropConv::FromFloat(item, e.prop, cell.Float);
            break;
          default:
            TPropConv::FromInt64(item, e.prop, cell.Int);
        }
      } catch (const std::exception& ex) {
        RaisePropLoad(item, e.prop, ex);
      }
    }
    RunExtensionStores(link_, item, nullptr);
  }

  const TdbLink& link_;
  TReferentCollection* c_;
  LoadState& state_;
  int idColumn_ = -1;
  std::vector<Entry> map_;
  std::vector<int> unmapped_;
  bool resetGUID_ = true;
  std::string text_;
  int rows_ = 0;
};

void LoadFromDataSet(const TdbLink& link, TReferentCollection* c, TDataSet& data, LoadState& state) {
  const TSQLColumnMap map = TSQLCollectionRW::makeColumnMap(c->GetItemClass(), data);
  for (data.First(); !data.Eof(); data.Next()) {
    bool existed = false;
    int32_t ident = 0;
    if (!TSQLCollectionRW::readRowIdent(data, ident)) NoIdent(c);
    TReferentItem* item = ItemForIdent(c, ident, existed, &state);
    if (item) TSQLCollectionRW::loadItemFromDataSet(link, item, nullptr, map, data);
  }
}

void DoLoadCollection(const TdbLink& link, TReferentCollection* c, bool withStamps, TLoadIf* condition) {
  TSQLCollectionRW::ensureTemplates(c, withStamps);
  IdbSQLRWQueries& queries = GetSQLRWQueries();
  const TClass cls = c->GetItemClass();
  {
    CollectionGuard exclusive(c);
    ConditionCollector filter;
    if (condition) condition->Apply(filter);

    const uint32_t started = GetTickCount();
    TSQLCollectionRW::probeAndPrepare(link, c);

    TStringList sql;
    queries.getSelectQueryText(cls, nullptr, sql, false, condition ? &filter.Lines : nullptr);
    LoadState state;
    state.bulk = true;
    for (int i = 0; i < c->GetCount(); ++i) state.remaining.insert(c->GetItem(i)->GetIdent());
    RowLoader loader(link, c, state);
    IVarRecStoragePtr rest;
    if (link.QueryRows(sql, filter.Params, loader, rest)) {
      // Items are built as the rows are stepped: the count is known at the end.
      const int streamed = loader.Rows();
      if (rest) {
        TaskYieldIfDue();
        loader.LoadStored(*rest, 0);
      }
      ProcessErrorDescr(eLoadTiming,
                        {streamed + (rest ? rest->Count() : 0), static_cast<int64_t>(GetTickCount() - started)});
    } else if (IVarRecStoragePtr rows = link.QueryToStorage(sql, filter.Params)) {
      ProcessErrorDescr(eLoadTiming, {rows->Count(), static_cast<int64_t>(GetTickCount() - started)});
      loader.Columns(StorageColumns(*rows));
      loader.LoadStored(*rows, 0);
    } else {
      auto data = link.OpenQuery(sql, filter.Params);
      ProcessErrorDescr(eLoadTiming, {data->RecordCount(), static_cast<int64_t>(GetTickCount() - started)});
      LoadFromDataSet(link, c, *data, state);
    }
    // Items that no live row matched; item 0 (a classifier's root) stays.
    state.remaining.erase(0);
    for (int32_t ident : state.remaining)
      if (TIdentItem* item = c->FindItem(ident)) c->DeleteAndFree(item);
  }
  if (c->GetItemSaveLoad()) ReconcileDataVersion(c);
}

}  // namespace

TItemLoadingScope::TItemLoadingScope(TReferentItem* item) : item_(item), was_(item->HasFlag(TReferentItem::rfLoading)) {
  item_->SetFlag(TReferentItem::rfLoading, true);
}

TItemLoadingScope::~TItemLoadingScope() { item_->SetFlag(TReferentItem::rfLoading, was_); }

void ForEachTargetItem(TObject* target, const std::function<void(TReferentItem*)>& f) {
  if (auto* c = ObjectAs<TReferentCollection>(target)) {
    for (int32_t i = 0; i < c->GetCount(); ++i)
      if (auto* item = ObjectAs<TReferentItem>(c->GetItem(i))) f(item);
  } else if (auto* item = ObjectAs<TReferentItem>(target)) {
    f(item);
  }
}

void SetSQLItemPropsStore(int slot, ISQLItemPropsStorePtr store) {
  if (slot < 0 || slot >= kItemPropsSlots) AssertFailed("SetSQLItemPropsStore", __FILE__, __LINE__);
  std::lock_guard<std::mutex> g(StoreSlots().lock);
  StoreSlots().stores[slot] = std::move(store);
}

ISQLItemPropsStorePtr GetSQLItemPropsStore(int slot) {
  if (slot < 0 || slot >= kItemPropsSlots) return nullptr;
  std::lock_guard<std::mutex> g(StoreSlots().lock);
  return StoreSlots().stores[slot];
}

void TSQLCollectionRW::probeAndPrepare(const TdbLink& link, TReferentCollection* collection) {
  IdbSQLRWQueries& queries = GetSQLRWQueries();
  const TClass cls = collection->GetItemClass();
  TStringList sql;
  const std::vector<std::string> all{"*"};
  queries.getSelectQueryText(cls, &all, sql, true, nullptr);
  sql.Add("and 1=0");
  TFieldDefs columns;
  {
    auto probe = link.OpenQuery(sql, {});
    columns = probe->FieldDefs();
  }
  const TSQLPropMap props = storedPropertyMap(cls, columns);
  for (const auto& col : columns) {
    if (col.DataType != TFieldType::ftBlob || props.count(UpperCase(col.Name))) continue;
    if (!collection->GetBlobFields()) {
      TStringList& names = collection->EnsureBlobFields();
      names.SetCaseSensitive(false);
      names.SetDuplicates(dupIgnore);
      names.SetSorted(true);
    }
    collection->GetBlobFields()->Add(col.Name);
  }
  queries.prepareQueries(cls, props, columns);
}

void TSQLCollectionRW::ensureTemplates(TReferentCollection* collection, bool withRecordStamps) {
  IdbSQLRWQueries& queries = GetSQLRWQueries();
  const TClass cls = collection->GetItemClass();
  if (queries.hasComnQueries(cls)) return;
  const TSQLStatementMap m = DefaultSQLQueries(collection->GetTableName(), withRecordStamps);
  queries.dbSetComnQueries4Class(cls, m.Select[0], m.Insert[0], m.Update[0], m.Delete[0]);
}

bool TSQLCollectionRW::loadCollection(const TdbLink& link, TReferentCollection* collection, bool withRecordStamps,
                                      TLoadIf* condition) {
  if (!collection) return false;
  const uint32_t saved = collection->GetDataVersion();
  try {
    DoLoadCollection(link, collection, withRecordStamps, condition);
    collection->SetVersion(saved + 1, TReferentCollection::TVersionSource::Stored);
    ReconcileDataVersion(collection);
  } catch (const std::exception& e) {
    ProcessErrorDescr(eLoadTrace, {std::string(ExceptionClassName(e)), std::string(e.what())});
    collection->RestoreVersionWithoutNotice(saved);
    throw;
  }
  return true;
}

void TSQLCollectionRW::loadItemFromDataSet(const TdbLink& link, TReferentItem* item, IRefsChangeLogger* logger,
                                           const TSQLColumnMap& map, TDataSet& data) {
  TItemLoadingScope loading(item);
  item->SetGUIDString(kZeroGUID);
  if (logger) logger->ItemLoadStarts(item, item->HasFlag(TReferentItem::rfNew) ? "New " : "");
  struct EndGuard {
    IRefsChangeLogger* logger;
    TObject* item;
    ~EndGuard() {
      if (logger) logger->ItemLoadEnds(item);
    }
  } end{logger, item};
  SetPropsFromRow(item, logger, map, data);
  RunExtensionStores(link, item, logger);
}

void TSQLCollectionRW::loadObjectFromDataSet(TObject* object, IRefsChangeLogger* logger, std::string_view prefix,
                                             const TSQLColumnMap& map, TDataSet& data) {
  if (logger) logger->ItemLoadStarts(object, prefix);
  struct EndGuard {
    IRefsChangeLogger* logger;
    TObject* object;
    ~EndGuard() {
      if (logger) logger->ItemLoadEnds(object);
    }
  } end{logger, object};
  SetPropsFromRow(object, logger, map, data);
}

TSQLColumnMap TSQLCollectionRW::makeColumnMap(TClass itemClass, TDataSet& data) {
  TSQLColumnMap map;
  for (const TPropInfo* prop : itemClass->Properties()) {
    TField* field = data.FindField(prop->Name);
    if (field) map.push_back({prop, field->Index(), field->DataType()});
  }
  return map;
}

bool TSQLCollectionRW::readRowIdent(TDataSet& data, std::int32_t& ident) {
  TField* field = data.FindField("DATABASEITEMID");
  if (!field || field->IsNull()) return false;
  try {
    const std::string text = field->AsString();
    int64_t n = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), n);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || n < INT32_MIN || n > INT32_MAX) return false;
    ident = static_cast<int32_t>(n);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool TSQLCollectionRW::isRowDeleted(TDataSet& data, bool& deleted) {
  TField* field = data.FindField("DBSTATUS");
  deleted = field && !field->IsNull() && field->AsInteger() == -1;
  return field != nullptr;
}

TReferentItem* TSQLCollectionRW::loadItemFromData(TReferentCollection* collection, TDataSet& data, bool& existed) {
  int32_t ident = 0;
  if (!readRowIdent(data, ident)) NoIdent(collection);
  return ItemForIdent(collection, ident, existed, nullptr);
}

TSQLPropMap TSQLCollectionRW::storedPropertyMap(TClass itemClass, const TFieldDefs& columns) {
  TSQLPropMap map;
  for (const auto& col : columns) {
    const TPropInfo* prop = itemClass->FindProperty(col.Name);
    if (!prop || !Settable(prop)) continue;
    if (prop->StoredIsConstant() && !prop->StoredConst) continue;
    map[UpperCase(prop->Name)] = prop;
  }
  return map;
}

}  // namespace vq
