#include "localdb/refsql/itemsaveloadsql.h"

#include <atomic>
#include <unordered_map>

#include "core/system/errors.h"
#include "core/system/tasks.h"
#include "localdb/base/dbtrans.h"
#include "localdb/refsql/propconv.h"
#include "localdb/refsql/sqlcolrw.h"
#include "localdb/refsql/sqlrwqueries.h"
#include "localdb/sqlite/sealedtext.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/referrors.h"
#include "refs/items/specialitems.h"
#include "refs/sync/netsecrets.h"
#include "rtl/clock.h"
#include "rtl/format.h"
#include "rtl/object.h"
#include "rtl/scopeguard.h"
#include "rtl/unicode.h"

namespace vq {

VQ_BEGIN_CLASS(TItemSaveLoadIntf)
VQ_IMPLEMENTS(IBlobSaveLoadIntf);
VQ_IMPLEMENTS(IItemSaveLoadIntf);
VQ_END_CLASS

VQ_BEGIN_CLASS(TLocalDBItemSaveLoadIntf)
VQ_END_CLASS

namespace {

tErrorDescr eGetVersion{.Code = 33, .NoLastError = 1, .Format = "TItemSaveLoadIntf.GetVersion %s %s(%s)"};
tErrorDescr eSetVersion{.Code = 33, .NoLastError = 1, .Format = "TItemSaveLoadIntf.SetVersion %s %s(%s)"};
tErrorDescr eBlobInfo{.Code = 33, .NoLastError = 1, .Format = "TItemSaveLoadIntf.AddWritedBlobInfo %d(%d).%s: %s(%s)"};
tErrorDescr eReadFromDB{.Code = 33, .NoLastError = 1, .Format = "TItemSaveLoadIntf.ReadItemFromDB %s(%s)"};
tErrorDescr eReadFromDBRecord{
    .Code = 33, .NoLastError = 1, .Format = "TItemSaveLoadIntf.ReadItemFromDB from record %d/%d for %s"};
tErrorDescr eItemNotLoaded{.Code = 402,
                           .NoLastError = 1,
                           .Format = "Can not load item from collection %s, record for item %s(%s) is not found"};
tErrorDescr eRowsNotFoundParams{
    .Code = 402,
    .NoLastError = 1,
    .Format = "Can not load or update item from collection %s, record is not found (condition: %s, params: %s)"};
tErrorDescr eRowsNotFound{
    .Code = 402,
    .NoLastError = 1,
    .Format = "Can not load or update item from collection %s, record is not found (condition: %s)"};
tErrorDescr eBlobNotStored{.Code = 403,
                           .NoLastError = 1,
                           .Format = "Can not store Blob in collection %s, record for item %s(%s) is not found"};
tErrorDescr eNoGenerator{.Code = 672, .NoLastError = 1, .Format = "Record \"%d\" is not found in table Generators"};

std::atomic<int32_t> gSharedTimeout{kDefaultSharedTransactionTimeoutMs};

const char* ExceptionClass(const std::exception& e) {
  if (auto* ex = dynamic_cast<const Exception*>(&e)) return ex->ClassName();
  return "Exception";
}

bool IsStored(const TPropInfo* prop) { return !(prop->StoredIsConstant() && !prop->StoredConst); }

TVarRec PropParam(TObject* object, const TPropInfo* prop, std::vector<IBlobValuePtr>& keep) {
  switch (prop->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet:
      return TVarRec(static_cast<int32_t>(GetOrdProp(object, prop)));
    case tkFloat:
      return TVarRec(static_cast<long double>(GetFloatProp(object, prop)));
    case tkString:
    case tkLString:
      // Texts of any length go in as blobs; secrets sealed.
      keep.push_back(MakeBlobValue(StoredText(GetStrProp(object, prop))));
      return BlobParam(keep.back());
    case tkWString:
      return TVarRec(GetWideStrProp(object, prop));
    case tkInt64:
      return TVarRec(static_cast<long long>(GetInt64Prop(object, prop)));
    case tkClass:
      keep.push_back(MakeBlobValue(TPropConv::ToString(object, prop)));
      return BlobParam(keep.back());
    default:
      AssertFailed("TItemSaveLoadIntf.saveItem", __FILE__, __LINE__);
  }
}

int IndexOfName(std::span<const std::string> names, const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (SameText(names[i], name)) return static_cast<int>(i);
  return -1;
}

// Statement parameter names, remembered per statement text.
class ParamNameCache {
 public:
  const TStringList& Names(const TdbLink& link, const TStrings& sql) {
    const std::string key = JoinSQLLines(sql);
    std::lock_guard<std::mutex> g(lock_);
    auto it = cache_.find(key);
    if (it != cache_.end()) return *it->second;
    auto entry = std::make_shared<TStringList>();
    link.QueryParamNames(sql, *entry);
    // Entries stay alive while in use: old ones are kept until the process ends.
    if (cache_.size() > 512) {
      for (auto& e : cache_) retired_.push_back(std::move(e.second));
      cache_.clear();
    }
    return *cache_.emplace(key, std::move(entry)).first->second;
  }

 private:
  std::mutex lock_;
  std::unordered_map<std::string, std::shared_ptr<TStringList>> cache_;
  std::vector<std::shared_ptr<TStringList>> retired_;
};

ParamNameCache& ParamNames() {
  static ParamNameCache c;
  return c;
}

std::string QuotedParamText(const TVarRec& v) {
  if (IsMaskedParamText(VarRecText(v))) return kMaskedParamText;
  switch (v.VType) {
    case vtString:
    case vtPChar:
    case vtAnsiString:
      return "'" + v.VString() + "'";
    case vtWideString:
    case vtPWideChar:
      return "'" + WideToUtf8(v.VWideString()) + "'";
    case vtInteger:
      return std::to_string(v.VInteger());
    case vtInt64:
      return std::to_string(v.VInt64());
    case vtExtended:
      return VarRecText(v);
    case vtInterface: {
      if (IBlobValuePtr blob = VarRecBlob(v)) {
        std::string text = blob->AsString();
        if (text.size() >= 21) text = text.substr(0, 15) + "...";
        return "Blob: '" + text + "'";
      }
      return "<unknown interface value>";
    }
    default:
      return Format("<unknown param type %d>", {int(v.VType)});
  }
}

// The item's collection, or null when the item has none.
TReferentCollection* CollectionOf(TReferentItem* item) { return item ? item->GetCollection() : nullptr; }

std::string ItemName(TReferentItem* item) { return item->GetItemName(); }

// Lets item-level SQL take the transaction level and roll it back unless committed.
class SaveScope {
 public:
  explicit SaveScope(TItemSaveLoadIntf& intf) : intf_(intf) {
    intf_.TryStartTransaction(SharedTransactionTimeoutMs(), true, true);
  }
  ~SaveScope() {
    if (!done_) {
      try {
        intf_.rollbackTransaction();
      } catch (...) {
        // The original failure is what the caller needs to see.
      }
    }
  }
  void Commit() {
    done_ = true;
    intf_.commitTransaction();
  }
  SaveScope(const SaveScope&) = delete;
  SaveScope& operator=(const SaveScope&) = delete;

 private:
  TItemSaveLoadIntf& intf_;
  bool done_ = false;
};

}  // namespace

int32_t SharedTransactionTimeoutMs() { return gSharedTimeout.load(); }
void SetSharedTransactionTimeoutMs(int32_t ms) { gSharedTimeout.store(ms); }

// ------------------------------------------------------------------ object saves

TArrayOfConst TdbObjectSaveLoad::fillParams(TObject* object, std::span<const std::string> names,
                                            const TStrings& paramNames, std::span<const TVarRec> values,
                                            std::vector<IBlobValuePtr>& keep) {
  TArrayOfConst out;
  out.reserve(paramNames.Count());
  const TClass cls = object->ClassType();
  for (int i = 0; i < paramNames.Count(); ++i) {
    const std::string name = paramNames.Get(i);
    const TPropInfo* prop = cls->FindProperty(name);
    const int given = IndexOfName(names, name);
    if (prop && IsStored(prop) && (prop->HasSetter() || prop->Kind == tkClass) && given < 0) {
      out.push_back(PropParam(object, prop, keep));
      continue;
    }
    if (given < 0 || given >= static_cast<int>(values.size()))
      throw EItemsSQLSaveLoadException(Format("No parameters data (name: %S, type: %S)", {name, object->ClassName()}));
    out.push_back(values[given]);
  }
  return out;
}

void TdbObjectSaveLoad::prepareObjectQueries(const TdbLink& link, TObject* object) {
  IdbSQLRWQueries& queries = GetSQLRWQueries();
  const TClass cls = object->ClassType();
  if (queries.hasPreparedQueries(cls)) return;
  TStringList sql;
  const std::vector<std::string> all{"*"};
  queries.getSelectQueryText(cls, &all, sql, false, nullptr);
  if (sql.Count() == 0 || JoinSQLLines(sql).empty())
    throw ESQLRWException("TSQLSortCollectionProp.loadItemCustomProps: no load scripts");
  auto probe = link.OpenQuery(sql, {});
  const TFieldDefs columns = probe->FieldDefs();
  queries.prepareQueries(cls, TSQLCollectionRW::storedPropertyMap(cls, columns), columns);
}

void TdbObjectSaveLoad::savedbObject(const TdbLink& link, TObject* object, std::span<const std::string> names,
                                     std::span<const TVarRec> values) {
  prepareObjectQueries(link, object);
  const TClass cls = object->ClassType();
  TStringList update, insert;
  GetSQLRWQueries().getUpdateInsertQueries(cls, update, insert);
  std::vector<IBlobValuePtr> keep;
  int changed = 0;
  const TStringList& updateParams = ParamNames().Names(link, update);
  if (updateParams.Count() > 0)
    changed = link.ExecuteCommand(update, fillParams(object, names, updateParams, values, keep));
  if (changed == 0) {
    const TStringList& insertParams = ParamNames().Names(link, insert);
    changed = link.ExecuteCommand(insert, fillParams(object, names, insertParams, values, keep));
  }
  if (changed != 0 && changed != 1)
    AssertFailed("TdbObjectSaveLoad.savedbObject: Update more than one record for " + cls->ClassName() + ": " +
                     JoinSQLLines(update),
                 __FILE__, __LINE__);
  for (int slot = 0; slot < kItemPropsSlots; ++slot)
    if (auto store = GetSQLItemPropsStore(slot)) store->saveItemProps(link, object);
}

void TdbObjectSaveLoad::deletedbObject(const TdbLink& link, TObject* object, std::span<const std::string> names,
                                       std::span<const TVarRec> values) {
  prepareObjectQueries(link, object);
  TStringList del;
  GetSQLRWQueries().getDeleteQuery(object->ClassType(), del);
  const TStringList& params = ParamNames().Names(link, del);
  if (params.Count() == 0) return;
  std::vector<IBlobValuePtr> keep;
  link.ExecuteCommand(del, fillParams(object, names, params, values, keep));
}

// ------------------------------------------------------------------ the interface

// Where a statement parameter's value comes from: the item's property, or
// the given value of that index (0 SIFR, 1 RECSTAMP); neither is an error
// raised when the statement is filled. Read decides, once per plan, how the
// property's value is taken.
struct TParamSource {
  enum TRead : std::uint8_t { rdGiven, rdOrdinal, rdFloat, rdText, rdWideText, rdInt64, rdObject, rdOther };
  const TPropInfo* Prop = nullptr;
  int Given = -1;
  TRead Read = rdGiven;
  std::string Name;
};

struct TItemSaveLoadIntf::TSavePlan {
  std::uint64_t Generation = 0;
  std::string Update, Insert;
  // Every distinct parameter once; the statements' parameters by position
  // as indexes into it, so an item's values are read once for both.
  std::vector<TParamSource> Sources;
  std::vector<int> UpdateParams, InsertParams;
  // The table the statements write when they are the default ones (then the
  // highest stored ident tells a new item); empty for custom statements.
  std::string IdentTable;
};

struct TItemSaveLoadIntf::TVersionCounts {
  std::mutex Lock;
  std::map<std::string, int64_t> Counts;
  bool Armed = false;
};

struct TItemSaveLoadIntf::THighestIdents {
  std::mutex Lock;
  std::map<std::string, int64_t> Highest;
  bool Armed = false;
};

namespace {

TParamSource::TRead ReadOf(const TPropInfo* prop) {
  switch (prop->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet:
      return TParamSource::rdOrdinal;
    case tkFloat:
      return TParamSource::rdFloat;
    case tkString:
    case tkLString:
      return TParamSource::rdText;
    case tkWString:
      return TParamSource::rdWideText;
    case tkInt64:
      return TParamSource::rdInt64;
    case tkClass:
      return TParamSource::rdObject;
    default:
      return TParamSource::rdOther;
  }
}

// Adds the statement's parameters to the plan's sources; their indexes.
std::vector<int> PlanParams(const TdbLink& link, TClass cls, const TStrings& sql, bool stamps,
                            std::vector<TParamSource>& sources) {
  TStringList names;
  link.QueryParamNames(sql, names);
  std::vector<int> out;
  out.reserve(names.Count());
  for (int i = 0; i < names.Count(); ++i) {
    const std::string& name = names.Get(i);
    int index = -1;
    for (size_t k = 0; k < sources.size() && index < 0; ++k)
      if (SameText(sources[k].Name, name)) index = static_cast<int>(k);
    if (index < 0) {
      TParamSource source;
      source.Name = name;
      if (SameText(source.Name, "SIFR"))
        source.Given = 0;
      else if (stamps && SameText(source.Name, "RECSTAMP"))
        source.Given = 1;
      const TPropInfo* prop = cls->FindProperty(source.Name);
      if (source.Given < 0 && prop && IsStored(prop) && (prop->HasSetter() || prop->Kind == tkClass)) {
        source.Prop = prop;
        source.Read = ReadOf(prop);
      }
      index = static_cast<int>(sources.size());
      sources.push_back(std::move(source));
    }
    out.push_back(index);
  }
  return out;
}

// One save's values: a lean parameter per source, texts kept in their own
// buffers. Reused by the saves of one thread (a save inside a save takes
// another).
struct TSaveScratch {
  std::vector<TdbParam> Values, Params;
  std::vector<std::string> Texts;
};

class ScratchLease {
 public:
  ScratchLease() {
    if (Pool().empty()) {
      scratch_ = std::make_unique<TSaveScratch>();
    } else {
      scratch_ = std::move(Pool().back());
      Pool().pop_back();
    }
  }
  ~ScratchLease() { Pool().push_back(std::move(scratch_)); }
  ScratchLease(const ScratchLease&) = delete;
  ScratchLease& operator=(const ScratchLease&) = delete;
  TSaveScratch& operator*() const { return *scratch_; }

 private:
  static std::vector<std::unique_ptr<TSaveScratch>>& Pool() {
    thread_local std::vector<std::unique_ptr<TSaveScratch>> pool;
    return pool;
  }
  std::unique_ptr<TSaveScratch> scratch_;
};

// Reads every property source of the plan from the object.
void ReadValues(TObject* object, const std::vector<TParamSource>& sources, std::span<const TdbParam> given,
                TSaveScratch& scratch) {
  scratch.Values.resize(sources.size());
  if (scratch.Texts.size() < sources.size()) scratch.Texts.resize(sources.size());
  const bool sealing = SealingTexts();
  for (size_t i = 0; i < sources.size(); ++i) {
    const TParamSource& source = sources[i];
    TdbParam& value = scratch.Values[i];
    std::string& text = scratch.Texts[i];
    switch (source.Read) {
      case TParamSource::rdGiven:
        // A missing value raises when a statement asks for it.
        value = source.Given >= 0 && source.Given < static_cast<int>(given.size()) ? given[source.Given] : TdbParam{};
        break;
      case TParamSource::rdOrdinal:
        value = TdbParam::Integer(static_cast<int32_t>(GetOrdProp(object, source.Prop)));
        break;
      case TParamSource::rdFloat:
        value = TdbParam::Double(GetFloatProp(object, source.Prop));
        break;
      case TParamSource::rdText:
        // Texts of any length go in as blobs; secrets sealed.
        GetStrProp(object, source.Prop, text);
        if (sealing) text = StoredText(std::move(text));
        value = TdbParam::Blob(text);
        break;
      case TParamSource::rdWideText:
        text = WideToUtf8(GetWideStrProp(object, source.Prop));
        value = TdbParam::Text(text);
        break;
      case TParamSource::rdInt64:
        value = TdbParam::Int64(GetInt64Prop(object, source.Prop));
        break;
      case TParamSource::rdObject:
        text = TPropConv::ToString(object, source.Prop);
        value = TdbParam::Blob(text);
        break;
      default:
        AssertFailed("TItemSaveLoadIntf.saveItem", __FILE__, __LINE__);
    }
  }
}

// The statement's parameters in its order.
std::span<const TdbParam> StatementParams(TObject* object, const std::vector<TParamSource>& sources,
                                          const std::vector<int>& indexes, size_t givenCount, TSaveScratch& scratch) {
  scratch.Params.clear();
  for (int index : indexes) {
    const TParamSource& source = sources[index];
    if (!source.Prop && (source.Given < 0 || source.Given >= static_cast<int>(givenCount)))
      throw EItemsSQLSaveLoadException(
          Format("No parameters data (name: %S, type: %S)", {source.Name, object->ClassName()}));
    scratch.Params.push_back(scratch.Values[index]);
  }
  return scratch.Params;
}

// Adds n to the table's version (a table without a row starts from 0).
void AddToVersion(const TdbLink& link, const std::string& versionTable, const std::string& nameColumn,
                  const std::string& versionColumn, const std::string& table, int64_t n) {
  try {
    const int changed =
        link.ExecuteCommand(SQLLines("UPDATE " + QuoteSQLName(versionTable) + " SET " + QuoteSQLName(versionColumn) +
                                     " = IFNULL(" + QuoteSQLName(versionColumn) + ", 0) + :Count WHERE UPPER(" +
                                     QuoteSQLName(nameColumn) + ") = :TableName"),
                            {TVarRec(static_cast<long long>(n)), TVarRec(table)});
    if (changed == 0)
      link.ExecuteCommand(SQLLines("INSERT INTO " + QuoteSQLName(versionTable) + " (" + QuoteSQLName(versionColumn) +
                                   ", " + QuoteSQLName(nameColumn) + ") VALUES (:NewVersion, :TableName)"),
                          {TVarRec(static_cast<long long>(n)), TVarRec(table)});
  } catch (const std::exception& e) {
    ProcessErrorDescr(eSetVersion, {table, std::string(ExceptionClass(e)), std::string(e.what())});
    throw;
  }
}

}  // namespace

std::shared_ptr<const TItemSaveLoadIntf::TSavePlan> TItemSaveLoadIntf::SavePlan(TReferentCollection* collection) {
  IdbSQLRWQueries& queries = GetSQLRWQueries();
  const TClass cls = collection->GetItemClass();
  {
    std::lock_guard<std::mutex> g(planLock_);
    auto it = savePlans_.find(cls);
    if (it != savePlans_.end() && it->second->Generation == queries.generation()) return it->second;
  }
  EnsurePrepared(collection);
  auto plan = std::make_shared<TSavePlan>();
  plan->Generation = queries.generation();
  TStringList update, insert;
  queries.getUpdateInsertQueries(cls, update, insert);
  plan->Update = JoinSQLLines(update);
  plan->Insert = JoinSQLLines(insert);
  plan->UpdateParams = PlanParams(link_, cls, update, useRecordStamps_, plan->Sources);
  if (!plan->UpdateParams.empty()) {
    plan->InsertParams = PlanParams(link_, cls, insert, useRecordStamps_, plan->Sources);
    TSQLStatementMap common;
    const TSQLStatementMap standard = DefaultSQLQueries(collection->GetTableName(), useRecordStamps_);
    if (queries.getComnQueries(cls, common) && common.Insert == standard.Insert && common.Update == standard.Update)
      plan->IdentTable = collection->GetTableName();
  }
  std::lock_guard<std::mutex> g(planLock_);
  savePlans_[cls] = plan;
  return plan;
}

bool TItemSaveLoadIntf::LikelyNew(const TSavePlan& plan, int32_t ident) {
  // Only inside an outer transaction: it holds the database, so the highest
  // ident read once stays true but for this object's own writes, and a
  // single save keeps its one statement.
  if (plan.IdentTable.empty() || link_.TransactionManager()->TransactionCount() < 2) return false;
  {
    std::lock_guard<std::mutex> g(highestIdents_->Lock);
    auto it = highestIdents_->Highest.find(plan.IdentTable);
    if (it != highestIdents_->Highest.end()) return ident > it->second;
  }
  auto ds = link_.OpenQuery(SQLLines("SELECT MAX([SIFR]) FROM " + QuoteSQLName(plan.IdentTable)), {});
  int64_t highest = INT64_MIN;
  if (!ds->IsEmpty()) {
    ds->First();
    if (!ds->Fields(0).IsNull()) highest = ds->Fields(0).AsLargeInt();
  }
  bool arm = false;
  {
    std::lock_guard<std::mutex> g(highestIdents_->Lock);
    highestIdents_->Highest[plan.IdentTable] = highest;
    arm = !highestIdents_->Armed;
    highestIdents_->Armed = true;
  }
  if (arm)
    link_.TransactionManager()->DeferUntilEnd([known = highestIdents_](bool) {
      std::lock_guard<std::mutex> g(known->Lock);
      known->Highest.clear();
      known->Armed = false;
    });
  return ident > highest;
}

void TItemSaveLoadIntf::NoteStored(const TSavePlan& plan, int32_t ident) {
  if (plan.IdentTable.empty()) return;
  std::lock_guard<std::mutex> g(highestIdents_->Lock);
  auto it = highestIdents_->Highest.find(plan.IdentTable);
  if (it != highestIdents_->Highest.end() && ident > it->second) it->second = ident;
}

TItemSaveLoadIntf::TItemSaveLoadIntf(TVQDBIntfClass driver, bool keepVersions, IDBItemFilterPtr itemFilter,
                                     std::string alias)
    : versionCounts_(std::make_shared<TVersionCounts>()),
      highestIdents_(std::make_shared<THighestIdents>()),
      keepVersions_(keepVersions),
      link_(driver, std::move(alias)),
      itemFilter_(std::move(itemFilter)) {}

TItemSaveLoadIntf::~TItemSaveLoadIntf() = default;

void TItemSaveLoadIntf::SetVersionTable(std::string table, std::string nameColumn, std::string versionColumn) {
  versionTable_ = std::move(table);
  nameColumn_ = std::move(nameColumn);
  versionColumn_ = std::move(versionColumn);
}

void TItemSaveLoadIntf::EnsurePrepared(TReferentCollection* collection) {
  if (GetSQLRWQueries().isPrepared(collection->GetItemClass())) return;
  TSQLCollectionRW::ensureTemplates(collection, useRecordStamps_);
  TSQLCollectionRW::probeAndPrepare(link_, collection);
}

std::string TItemSaveLoadIntf::CheckedBlobName(TReferentCollection* collection, std::string_view blobName) {
  EnsurePrepared(collection);
  const std::string name(blobName);
  bool known = false;
  if (IsPlainSQLName(name)) {
    int index = 0;
    if (collection->GetBlobFields() && collection->GetBlobFields()->Find(name, index)) known = true;
    TFieldDefs columns;
    if (!known && GetSQLRWQueries().tableColumns(collection->GetItemClass(), columns)) {
      const TSQLPropMap props = TSQLCollectionRW::storedPropertyMap(collection->GetItemClass(), columns);
      known = props.count(UpperCase(name)) > 0;
    }
  }
  if (!known)
    throw EItemsSQLSaveLoadException(
        Format("Unknown blob name \"%s\" for collection %s refused", {name, collection->GetNameText()}));
  return name;
}

bool TItemSaveLoadIntf::loadBlob(TReferentItem* item, std::string_view blobName, std::string& data) {
  data.clear();
  if (blobName.starts_with("BLST_")) return true;
  TReferentCollection* c = CollectionOf(item);
  if (!c) return false;
  const std::string name = CheckedBlobName(c, blobName);
  TStringList sql;
  const std::vector<std::string> columns{name};
  GetSQLRWQueries().getSelectQueryText(c->GetItemClass(), &columns, sql, false, nullptr);
  sql.Add("AND DATABASEITEMID = ?");
  auto ds = link_.OpenQuery(sql, {item->GetIdent()});
  if (ds->IsEmpty()) {
    ProcessErrorLogged(eBlobRecordMissing, {c->GetNameText(), ItemName(item), item->GetCodeStr()});
    return false;
  }
  ds->First();
  data = ds->Fields(ds->FieldCount() - 1).AsString();
  return true;
}

int32_t TItemSaveLoadIntf::getBlobSize(TReferentItem* item, std::string_view blobName) {
  if (blobName.starts_with("BLST_")) return 0;
  TReferentCollection* c = CollectionOf(item);
  if (!c) return -1;
  const std::string name = CheckedBlobName(c, blobName);
  TStringList sql;
  const std::vector<std::string> columns{"LENGTH(" + QuoteSQLName(name) + ") AS " + QuoteSQLName(name)};
  GetSQLRWQueries().getSelectQueryText(c->GetItemClass(), &columns, sql, false, nullptr);
  sql.Add("AND DATABASEITEMID = ?");
  auto ds = link_.OpenQuery(sql, {item->GetIdent()});
  if (ds->IsEmpty()) return -1;
  ds->First();
  const TField& f = ds->Fields(ds->FieldCount() - 1);
  if (f.IsNull()) return 0;
  return static_cast<int32_t>(std::stoll(f.AsString()));
}

bool TItemSaveLoadIntf::storeBlob(TReferentItem* item, std::string_view blobName, const std::string& data) {
  TReferentCollection* c = CollectionOf(item);
  if (!c) return false;
  const std::string name = CheckedBlobName(c, blobName);
  TStringList sql;
  const std::vector<std::string> columns{name};
  GetSQLRWQueries().getUpdateQueryText(c->GetItemClass(), &columns, sql);
  const TStringList& paramNames = ParamNames().Names(link_, sql);
  if (paramNames.Count() == 0) return false;
  std::vector<std::string> names{"SIFR"};
  std::vector<TVarRec> values{TVarRec(item->GetIdent())};
  if (useRecordStamps_) {
    names.push_back("RECSTAMP");
    values.emplace_back(link_.GetActualTranGUID());
  }
  IBlobValuePtr blob = MakeBlobValue(data);
  names.push_back(name);
  values.push_back(BlobParam(blob));
  SaveScope scope(*this);
  std::vector<IBlobValuePtr> keep;
  // The row first: a blob of an item without a row changes nothing at all.
  const int changed = link_.ExecuteCommand(sql, TdbObjectSaveLoad::fillParams(item, names, paramNames, values, keep));
  if (changed == 0) {
    // Nothing was written: ending the level as it is keeps an outer level's work.
    scope.Commit();
    ProcessErrorDescr(eBlobNotStored, {c->GetNameText(), ItemName(item), item->GetCodeStr()});
    return false;
  }
  const uint32_t v = c->GetDataVersion();
  if (keepVersions_) AddWrittenBlobInfo(c, item->GetIdent(), name, v + 1);
  SetVersion(c, v + 1);
  scope.Commit();
  return true;
}

void TItemSaveLoadIntf::AddWrittenBlobInfo(TReferentCollection* collection, int32_t ident, const std::string& name,
                                           uint32_t version) {
  const std::string upper = UpperCase(name);
  try {
    const TArrayOfConst params{TVarRec(static_cast<long long>(version)), TVarRec(int(collection->GetRefID())),
                               TVarRec(ident), TVarRec(upper)};
    const int changed = link_.ExecuteCommand(
        SQLLines("UPDATE [DBSYNCINTBLOBS] SET DATAVERSION=:DataVersion WHERE REFNO = :RefNo AND IDENT=:ItemID AND "
                 "UPPER(BLOBNAME)=:BlobName"),
        params);
    if (changed == 0)
      link_.ExecuteCommand(SQLLines("INSERT INTO [DBSYNCINTBLOBS] (DATAVERSION, REFNO, IDENT, BLOBNAME) VALUES "
                                    "(:DataVersion, :RefNo, :ItemID, :BlobName)"),
                           params);
  } catch (const std::exception& e) {
    ProcessErrorDescr(
        eBlobInfo, {int(collection->GetRefID()), ident, name, std::string(ExceptionClass(e)), std::string(e.what())});
    throw;
  }
}

int64_t TItemSaveLoadIntf::CollectionGenerator(int32_t refNo) {
  if (refNo == 0) return 1;
  auto it = generatorCache_.find(refNo);
  if (it != generatorCache_.end()) return it->second;
  auto ds = link_.OpenQuery(SQLLines("SELECT [GENERATOR] FROM REFTABLES WHERE [SIFR] = :SIFR"), {refNo});
  int64_t generator = 1;
  if (!ds->IsEmpty()) {
    ds->First();
    generator = ds->Fields(0).AsLargeInt();
  }
  generatorCache_[refNo] = generator;
  return generator;
}

void TItemSaveLoadIntf::generateCollectionID(TReferentCollection* collection, int32_t& value) {
  int64_t generator;
  {
    std::lock_guard<std::mutex> g(generatorLock_);
    generator = CollectionGenerator(collection ? collection->GetRefID() : 0);
  }
  generateID(static_cast<int32_t>(generator), value);
}

void TItemSaveLoadIntf::generateID(int32_t generator, int32_t& value) {
  std::lock_guard<std::mutex> g(generatorLock_);
  auto ds =
      link_.OpenQuery(SQLLines("SELECT [VALUE] + 1 AS [VALUE] FROM [GENERATORS] WHERE [SIFR] = :SIFR"), {generator});
  if (generator >= 10000 && ds->IsEmpty()) {
    link_.ExecuteCommand(SQLLines("INSERT INTO [GENERATORS] (SIFR, VALUE) values (:SIFR, :VALUE)"), {generator, 1});
    value = 1;
    return;
  }
  if (ds->RecordCount() != 1)
    AssertFailed(Format("TItemSaveLoadIntf.generateID (%d)", {generator}), __FILE__, __LINE__);
  ds->First();
  value = static_cast<int32_t>(ds->Fields(0).AsLargeInt());
  link_.ExecuteCommand(SQLLines("UPDATE [GENERATORS] SET [VALUE] = [VALUE] + 1 WHERE [SIFR] = :SIFR"), {generator});
}

int32_t TItemSaveLoadIntf::RollbackGeneratorValue(int32_t generator, int32_t value) {
  std::lock_guard<std::mutex> g(generatorLock_);
  auto ds = link_.OpenQuery(SQLLines("SELECT [VALUE] AS [VALUE] FROM [GENERATORS] WHERE [SIFR] = :SIFR"), {generator});
  if (ds->IsEmpty()) {
    ProcessErrorDescr(eNoGenerator, {generator});
    return 0;
  }
  if (ds->RecordCount() > 1)
    AssertFailed(Format("TItemSaveLoadIntf.RollbackGeneratorValue (%d, %d)", {generator, value}), __FILE__, __LINE__);
  ds->First();
  const int32_t stored = static_cast<int32_t>(ds->Fields(0).AsLargeInt());
  if (stored != value) return stored;
  link_.ExecuteCommand(SQLLines("UPDATE [GENERATORS] SET [VALUE] = :VALUE WHERE [SIFR] = :SIFR"),
                       {value - 1, generator});
  return value - 1;
}

void TItemSaveLoadIntf::GetVersion(TReferentCollection* collection, uint32_t& version) {
  if (!keepVersions_) return;
  version = 0;
  const std::string table = UpperCase(collection->GetTableName());
  try {
    auto ds = link_.OpenQuery(SQLLines("SELECT * FROM " + QuoteSQLName(versionTable_) + " WHERE UPPER(" +
                                       QuoteSQLName(nameColumn_) + ") = :TABLENAME"),
                              {table});
    if (!ds->IsEmpty()) {
      ds->First();
      version = static_cast<uint32_t>(ds->FieldByName(versionColumn_).AsLargeInt());
    }
    std::lock_guard<std::mutex> g(versionCounts_->Lock);
    auto pending = versionCounts_->Counts.find(table);
    if (pending != versionCounts_->Counts.end()) version += static_cast<uint32_t>(pending->second);
  } catch (const std::exception& e) {
    ProcessErrorDescr(eGetVersion, {table, std::string(ExceptionClass(e)), std::string(e.what())});
    throw;
  }
}

void TItemSaveLoadIntf::SetVersion(TReferentCollection* collection, uint32_t version) {
  if (!keepVersions_) return;
  const std::string table = UpperCase(collection->GetTableName());
  {
    // The value set replaces what the transaction counted so far.
    std::lock_guard<std::mutex> g(versionCounts_->Lock);
    versionCounts_->Counts.erase(table);
  }
  try {
    const TArrayOfConst params{TVarRec(static_cast<long long>(version)), TVarRec(table)};
    const int changed =
        link_.ExecuteCommand(SQLLines("UPDATE " + QuoteSQLName(versionTable_) + " SET " + QuoteSQLName(versionColumn_) +
                                      " = :NewVersion WHERE UPPER(" + QuoteSQLName(nameColumn_) + ") = :TableName"),
                             params);
    if (changed == 0)
      link_.ExecuteCommand(SQLLines("INSERT INTO " + QuoteSQLName(versionTable_) + " (" + QuoteSQLName(versionColumn_) +
                                    ", " + QuoteSQLName(nameColumn_) + ") VALUES (:NewVersion, :TableName)"),
                           params);
  } catch (const std::exception& e) {
    ProcessErrorDescr(eSetVersion, {table, std::string(ExceptionClass(e)), std::string(e.what())});
    throw;
  }
}

void TItemSaveLoadIntf::CountVersionUp(TReferentCollection* collection) {
  // GetVersion and SetVersion(version + 1), gathered per table and written
  // once when the transaction commits: a bulk save of n items adds n in one
  // statement. Until then GetVersion counts the pending increments in.
  if (!keepVersions_) return;
  const std::string table = UpperCase(collection->GetTableName());
  bool arm = false;
  {
    std::lock_guard<std::mutex> g(versionCounts_->Lock);
    ++versionCounts_->Counts[table];
    arm = !versionCounts_->Armed;
    versionCounts_->Armed = true;
  }
  if (!arm) return;
  link_.TransactionManager()->DeferUntilEnd([counts = versionCounts_, link = link_, versionTable = versionTable_,
                                             nameColumn = nameColumn_, versionColumn = versionColumn_](bool committed) {
    std::map<std::string, int64_t> taken;
    {
      std::lock_guard<std::mutex> g(counts->Lock);
      taken.swap(counts->Counts);
      counts->Armed = false;
    }
    if (!committed) return;
    for (const auto& [name, n] : taken) AddToVersion(link, versionTable, nameColumn, versionColumn, name, n);
  });
}

void TItemSaveLoadIntf::BegLoading(int32_t) {
  link_.dbTaskInit("SAVECOLL");
  link_.TransactionManager()->StartTransaction(true, "TItemSaveLoadIntf.BegLoading");
}

void TItemSaveLoadIntf::EndLoading(int32_t, int32_t outcome) {
  if (outcome == 0)
    link_.TransactionManager()->Commit();
  else if (outcome == 1)
    link_.TransactionManager()->Rollback();
  link_.dbTaskDone("SAVECOLL");
}

void TItemSaveLoadIntf::reloadItem(TReferentItem* item) {
  TReferentCollection* c = CollectionOf(item);
  if (!c) return;
  EnsurePrepared(c);
  TStringList sql;
  const std::vector<std::string> all{"*"};
  GetSQLRWQueries().getSelectQueryText(c->GetItemClass(), &all, sql, false, nullptr);
  sql.Add("AND DATABASEITEMID = ?");
  auto ds = link_.OpenQuery(sql, {item->GetIdent()});
  if (ds->IsEmpty()) {
    ProcessErrorDescr(eItemNotLoaded, {c->GetNameText(), ItemName(item), item->GetCodeStr()});
    return;
  }
  ds->First();
  const TSQLColumnMap map = TSQLCollectionRW::makeColumnMap(c->GetItemClass(), *ds);
  TSQLCollectionRW::loadItemFromDataSet(link_, item, changeLogger_.Get(), map, *ds);
}

void TItemSaveLoadIntf::readItemsByCondition(TReferentCollection* collection, std::string_view condition,
                                             uint32_t dataVersion, std::span<const TVarRec> params) {
  EnsurePrepared(collection);
  TProviderReadScope reading(*collection);
  TStringList filter;
  filter.SetText(condition);
  TStringList sql;
  const std::vector<std::string> all{"*"};
  GetSQLRWQueries().getSelectQueryText(collection->GetItemClass(), &all, sql, true, &filter);
  const TArrayOfConst args(params.begin(), params.end());
  auto ds = link_.OpenQuery(sql, args);
  if (ds->IsEmpty()) {
    const bool filtered = itemFilter_ && itemFilter_->RestrictsCollection(collection->GetNameText());
    if (!filtered) {
      if (params.empty()) {
        ProcessErrorDescr(eRowsNotFound, {collection->GetNameText(), std::string(condition)});
      } else {
        std::string shown;
        for (size_t i = 0; i < params.size(); ++i) shown += (i ? ";" : "") + QuotedParamText(params[i]);
        ProcessErrorDescr(eRowsNotFoundParams, {collection->GetNameText(), std::string(condition), shown});
      }
    }
    return;
  }
  const TSQLColumnMap map = TSQLCollectionRW::makeColumnMap(collection->GetItemClass(), *ds);
  int record = 0;
  for (ds->First(); !ds->Eof(); ds->Next(), ++record) {
    bool deleted = false;
    TSQLCollectionRW::isRowDeleted(*ds, deleted);
    if (deleted) {
      int32_t ident = 0;
      if (!TSQLCollectionRW::readRowIdent(*ds, ident)) continue;
      auto* item = collection->Find(ident);
      if (!item) continue;
      if (item->HasFlag(TReferentItem::rfEditing)) {
        ProcessErrorDescr(eDeleteWhileEditing, {collection->GetNameText(), ItemName(item), item->GetCodeStr()});
        collection->NotifyBefore(ident, item, 0, nullptr, 2, nDeleted);
        continue;
      }
      try {
        if (changeLogger_) changeLogger_->ItemDeleted(item, nullptr);
        // As an event's delete: out of its indexes and parents, with the
        // notifications the open windows follow, then freed.
        collection->DeleteItem(item, 1, false, dataVersion, true, std::string());
      } catch (const std::exception& e) {
        ProcessErrorDescr(eTraceCheckDelete, {std::string(ExceptionClass(e)), std::string(e.what())});
      }
      continue;
    }
    bool existed = false;
    TReferentItem* item = nullptr;
    try {
      item = TSQLCollectionRW::loadItemFromData(collection, *ds, existed);
      if (!item) continue;
      if (!existed) item->SetFlag(TReferentItem::rfNew, true);
      if (existed && item->HasFlag(TReferentItem::rfEditing)) {
        item->SetFlag(TReferentItem::rfStale, true);
        ProcessErrorDescr(eUpdateWhileEditing, {collection->GetNameText(), ItemName(item), item->GetCodeStr()});
        collection->NotifyBefore(item->GetIdent(), item, 0, nullptr, 2, nDeleted);
        continue;
      }
      // Out of the indexes while its keys change; the windows hear of the
      // change before and after it, as of any change another station made.
      const int32_t ident = item->GetIdent();
      collection->RemoveFromIndexes(item, false);
      if (existed) collection->NotifyBefore(ident, item, 0, nullptr, 1, nUpdated);
      {
        ScopeExit reindexed([&] { collection->AddToIndexes(item); });
        TSQLCollectionRW::loadItemFromDataSet(link_, item, changeLogger_.Get(), map, *ds);
      }
      collection->NotifyAfter(ident, item, 0, nullptr, 1, existed ? nUpdated : nInserted);
      item->SetFlag(TReferentItem::rfNew, false);
      if (dataVersion != 0 && collection->IsServerSynchronised())
        collection->SetVersion(dataVersion, TReferentCollection::TVersionSource::Stored);
    } catch (const std::exception& e) {
      ProcessErrorDescr(eReadFromDB, {std::string(ExceptionClass(e)), std::string(e.what())});
      ProcessErrorDescr(eReadFromDBRecord, {record + 1, ds->RecordCount(), collection->GetNameText()});
      throw;
    }
  }
}

void TItemSaveLoadIntf::saveItem(TReferentItem* item) {
  TReferentCollection* c = CollectionOf(item);
  if (!c || item->GetIdent() == 0) return;
  const std::shared_ptr<const TSavePlan> plan = SavePlan(c);
  if (plan->UpdateParams.empty()) return;
  SaveScope scope(*this);
  const int32_t ident = item->GetIdent();
  const std::string stamp = useRecordStamps_ ? link_.GetActualTranGUID() : std::string();
  const TdbParam given[2] = {TdbParam::Integer(ident), TdbParam::Text(stamp)};
  const size_t givenCount = useRecordStamps_ ? 2 : 1;
  // The item's secrets (cash-parameter passwords) are stored sealed.
  std::vector<std::string> secrets;
  CollectItemSecrets(item, secrets);
  const TSealedTextScope sealed(std::move(secrets));
  ScratchLease lease;
  TSaveScratch& scratch = *lease;
  ReadValues(item, plan->Sources, std::span<const TdbParam>(given, givenCount), scratch);
  auto update = [&] {
    return link_.ExecuteBound(plan->Update,
                              StatementParams(item, plan->Sources, plan->UpdateParams, givenCount, scratch));
  };
  auto insert = [&](bool keyConflictIsNoChange) {
    return link_.ExecuteBound(plan->Insert,
                              StatementParams(item, plan->Sources, plan->InsertParams, givenCount, scratch),
                              keyConflictIsNoChange);
  };
  // Update, and insert when no row was there. An item above the highest
  // stored ident is inserted straight away; should a row hold its ident
  // after all, the refused insert falls back to the update.
  if (LikelyNew(*plan, ident)) {
    if (insert(true) == 0 && update() == 0) insert(false);
  } else if (update() == 0) {
    insert(false);
  }
  NoteStored(*plan, ident);
  for (int slot = 0; slot < kItemPropsSlots; ++slot)
    if (auto store = GetSQLItemPropsStore(slot)) store->saveItemProps(link_, item);
  if (!c->IsServerSynchronised()) CountVersionUp(c);
  scope.Commit();
}

int32_t TItemSaveLoadIntf::deleteItem(TReferentItem* item) {
  TReferentCollection* c = CollectionOf(item);
  if (!c || item->GetIdent() == 0) return -1;
  EnsurePrepared(c);
  TStringList del;
  GetSQLRWQueries().getDeleteQuery(c->GetItemClass(), del);
  const TStringList& params = ParamNames().Names(link_, del);
  if (params.Count() == 0) return -1;
  std::vector<std::string> names{"SIFR"};
  std::vector<TVarRec> values{TVarRec(item->GetIdent())};
  if (useRecordStamps_) {
    names.push_back("RECSTAMP");
    values.emplace_back(link_.GetActualTranGUID());
  }
  std::vector<IBlobValuePtr> keep;
  return link_.ExecuteCommand(del, TdbObjectSaveLoad::fillParams(item, names, params, values, keep));
}

bool TItemSaveLoadIntf::loadCollection(TReferentCollection* collection, TLoadIf* condition) {
  IPtr<TLoadIf> made;
  if (itemFilter_ && itemFilter_->RestrictsCollection(collection->GetNameText())) {
    if (!condition) {
      made = IPtr<TLoadIf>(new TLoadIf());
      condition = made.Get();
    }
    itemFilter_->AddConditions(collection->GetNameText(), *condition);
  }
  return TSQLCollectionRW::loadCollection(link_, collection, useRecordStamps_, condition);
}

bool TItemSaveLoadIntf::isAlias(std::string_view name) { return SameText(link_.Alias(), name); }

void TItemSaveLoadIntf::setChangeLogger(IPtr<IRefsChangeLogger> logger) {
  changeLogger_ = logger;
  for (int slot = 0; slot < kItemPropsSlots; ++slot)
    if (auto store = GetSQLItemPropsStore(slot)) store->setChangeLogger(logger);
}

bool TItemSaveLoadIntf::TryStartTransaction(int32_t timeoutMs, bool raiseOnTimeout, bool allowNested) {
  IDBTransactionManagerPtr manager = link_.TransactionManager();
  TTransactionMutex& mutex = manager->GetMutex();
  bool taken = false;
  if (IsTrustedThread()) {
    // Polling with yields keeps the other kernel tasks (maybe the holder) running.
    const uint32_t start = GetTickCount();
    for (;;) {
      taken = mutex.TryLock();
      if (taken || (timeoutMs >= 0 && GetTickCount() - start >= static_cast<uint32_t>(timeoutMs))) break;
      TaskYield();
    }
  } else if (mutex.TryLock()) {
    // Free or already ours (every save inside an outer transaction): no wait to arrange.
    taken = true;
  } else if (timeoutMs < 0) {
    mutex.Lock();
    taken = true;
  } else {
    taken = mutex.TryLockFor(timeoutMs);
  }
  if (!taken) {
    if (raiseOnTimeout)
      throw ETransactionException(
          Format("Time out waiting for SQL transaction starting for %s(%s). Existing transaction: %s",
                 {std::string(link_.Driver()->ClassName()), link_.Alias(), manager->GetDescription()}));
    return false;
  }
  try {
    static const std::string caller = "TItemSaveLoadIntf.TryStartTransaction";  // every item save passes here
    manager->StartTransaction(allowNested, caller);
  } catch (...) {
    mutex.Unlock();
    throw;
  }
  return true;
}

void TItemSaveLoadIntf::commitTransaction() {
  IDBTransactionManagerPtr manager = link_.TransactionManager();
  if (manager->TransactionCount() == 1) {
    if (IDBCheckerPtr checker = link_.DataBaseChecker()) {
      std::string message;
      checker->RunCheck(message);
    }
  }
  struct Release {
    TTransactionMutex& m;
    ~Release() { m.Unlock(); }
  } release{manager->GetMutex()};
  manager->Commit();
}

void TItemSaveLoadIntf::rollbackTransaction() {
  IDBTransactionManagerPtr manager = link_.TransactionManager();
  struct Release {
    TTransactionMutex& m;
    ~Release() { m.Unlock(); }
  } release{manager->GetMutex()};
  manager->Rollback();
}

TLocalDBItemSaveLoadIntf::TLocalDBItemSaveLoadIntf(TVQDBIntfClass driver, bool keepVersions,
                                                   IDBItemFilterPtr itemFilter, std::string alias)
    : TItemSaveLoadIntf(driver, keepVersions, std::move(itemFilter), std::move(alias)) {
  SetVersionTable("DATAVERSIONS", "TABLENAME", "VERSIONNO");
  SetUseRecordStamps(false);
}

}  // namespace vq
