#include "localdb/refsql/sqlcollprp.h"

#include "localdb/refsql/itemsaveloadsql.h"
#include "localdb/refsql/sqlrwqueries.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/storedscope.h"
#include "refs/storage/dataprovider.h"
#include "rtl/format.h"
#include "rtl/object.h"

namespace vq {

VQ_BEGIN_CLASS(TSQLSortCollectionProp)
VQ_IMPLEMENTS(IExtraPropsSaveLoad);
VQ_END_CLASS

namespace {

constexpr const char* kKeyName = "$Imposible$";
constexpr const char* kParentName = "$PRNTFIELD$";
constexpr const char* kParentRefName = "$PRNTREFNO$";
// Names the element property that, beside the key, tells apart the entries of
// one key (elements of different classes may share an ident).
constexpr const char* kSubKeyName = "$SUBKEY$";

// The sorted collection's bulk-fill flag (duplicates are logged and dropped
// meanwhile), set for a scope and cleared also on error.
class UpdatingScope : private TSortCollection {
 public:
  explicit UpdatingScope(TSortCollection* c) : c_(c) { c_->*(&UpdatingScope::Updating) = true; }
  ~UpdatingScope() { c_->*(&UpdatingScope::Updating) = false; }
  UpdatingScope(const UpdatingScope&) = delete;
  UpdatingScope& operator=(const UpdatingScope&) = delete;

 private:
  TSortCollection* c_;
};

class StreamingScope {
 public:
  explicit StreamingScope(TSortCollection* c) : c_(c) { c_->BeginStreaming(); }
  ~StreamingScope() { c_->EndStreaming(); }
  StreamingScope(const StreamingScope&) = delete;
  StreamingScope& operator=(const StreamingScope&) = delete;

 private:
  TSortCollection* c_;
};

// The stored name a collection maps a name to, upper-cased; empty when the
// collection leaves it unmapped.
std::string MappedName(const TFieldedSortCollection* c, const char* name) {
  const std::string mapped = c->GetFieldName(name);
  if (mapped == name) return {};
  return UpperCase(mapped);
}

std::string Join(const std::vector<std::string>& parts, const char* sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

}  // namespace

TSQLSortCollectionProp::TSQLSortCollectionProp() = default;
TSQLSortCollectionProp::~TSQLSortCollectionProp() = default;

std::vector<const TPropInfo*> TSQLSortCollectionProp::CollectionProperties(TClass itemClass) {
  // A property's class record may not be complete before its class is first
  // used, so the fielded-collection test is made on the value (ObjectAs).
  std::vector<const TPropInfo*> out;
  if (!itemClass) return out;
  for (const TPropInfo* prop : itemClass->Properties())
    if (prop->Kind == tkClass && prop->HasGetter() && prop->HasSetter()) out.push_back(prop);
  return out;
}

void TSQLSortCollectionProp::prepareCollQueries(TObject* owner, TFieldedSortCollection* elements,
                                                const std::string& propName) {
  auto* collection = ObjectAs<TReferentCollection>(owner);
  if (!collection)
    AssertFailed("TSQLSortCollectionProp.prepareCollQueries: able to load only referent collection properties",
                 __FILE__, __LINE__);
  const TClass elementClass = elements->GetItemClass();
  const std::string table = UpperCase(collection->GetFieldName(propName));
  const std::string keyColumn = UpperCase(elements->GetFieldName(kKeyName));
  const std::string parent = MappedName(elements, kParentName);
  const std::string parentRef = MappedName(elements, kParentRefName);
  const std::string subKey = MappedName(elements, kSubKeyName);
  if (parent.empty())
    throw ESQLRWException(
        Format("Unable to load sub-collection of items %S to collection %S: define parent fields",
               {elementClass ? elementClass->ClassName() : std::string("?"), std::string(elements->ClassName())}));
  bool hasFields = false;
  if (elementClass)
    for (const TPropInfo* prop : elementClass->Properties())
      if (!SameText(prop->Name, keyColumn)) hasFields = true;

  std::vector<std::string> where{"[" + parent + "] = :PARENT"};
  std::vector<std::string> selectColumns{"[" + keyColumn + "] + 0 AS DATABASEITEMID"};
  std::vector<std::string> insertColumns{"[" + parent + "]", "[" + keyColumn + "]", "[RECSTAMP]"};
  std::vector<std::string> insertValues{":PARENT", ":SIFR", ":RECSTAMP"};
  std::vector<std::string> updateParts{"RECSTAMP = :RECSTAMP", "[DBSTATUS] = 0"};
  if (!parentRef.empty()) {
    const int32_t refNo = collection->GetRefID();
    where.push_back(Format("[%s] = %d", {parentRef, refNo}));
    insertColumns.push_back(Format("[%s]", {parentRef}));
    insertValues.push_back(Format("%d", {refNo}));
  }
  if (hasFields) {
    selectColumns.push_back("<FIELDSNAMES>");
    insertColumns.push_back("<FIELDSNAMES>");
    insertValues.push_back("<FIELDSDATAS>");
    updateParts.push_back("<UPDATEDATAS>");
  }
  const std::string whereText = Join(where, " AND ");
  const std::string select = Format("SELECT %S FROM [%S] WHERE %S AND IFNULL([DBSTATUS], 0) <> -1",
                                    {Join(selectColumns, ","), table, whereText});
  const std::string insert =
      Format("INSERT INTO [%S] (%S) VALUES (%S)", {table, Join(insertColumns, ","), Join(insertValues, ",")});
  std::string update =
      Format("UPDATE [%S] SET %S WHERE %S AND [%S] = :SIFR", {table, Join(updateParts, ","), whereText, keyColumn});
  // The element's own property fills the parameter, so each entry updates its own row.
  if (!subKey.empty()) update += Format(" AND [%S] = :%S", {UpperCase(elements->GetFieldName(subKey)), subKey});
  const std::string del = Format("UPDATE [%S] SET [DBSTATUS] = -1,RECSTAMP = :RECSTAMP WHERE %S", {table, whereText});
  GetSQLRWQueries().dbSetComnQueries4Class(elementClass, select, insert, update, del);
}

std::shared_ptr<const TSQLSortCollectionProp::TPrepared> TSQLSortCollectionProp::loadItemCustomProps(
    const TdbLink& link, TReferentItem* item, TFieldedSortCollection* elements, const TPropInfo* prop) {
  IdbSQLRWQueries& queries = GetSQLRWQueries();
  const std::string name = item->ClassName() + "." + prop->Name;
  std::shared_ptr<const TPrepared> known;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (auto it = prepared_.find(name); it != prepared_.end()) known = it->second;
  }
  // Nothing below runs under lock_: the store of statements and the database
  // take their own locks, and a load asks for lock_ under the database's.
  // The store of statements may have been reset meanwhile (a new database).
  if (known && queries.hasPreparedQueries(known->ElementClass)) return known;
  const TClass elementClass = elements->GetItemClass();
  prepareCollQueries(item->GetCollection(), elements, prop->Name);
  TStringList probe;
  const std::vector<std::string> all{"*"};
  queries.getSelectQueryText(elementClass, &all, probe, false, nullptr);
  if (probe.Count() == 0 || JoinSQLLines(probe).empty())
    throw ESQLRWException("TSQLSortCollectionProp.loadItemCustomProps: no load scripts");
  probe.Add("and 1=0");
  TFieldDefs columns;
  {
    auto ds = link.OpenQuery(probe, {item->GetIdent()});
    columns = ds->FieldDefs();
  }
  // The key and link columns are bound by name, never from an element's property.
  TSQLPropMap props = TSQLCollectionRW::storedPropertyMap(elementClass, columns);
  for (const char* mapped : {kKeyName, kParentName, kParentRefName})
    props.erase(UpperCase(elements->GetFieldName(mapped)));
  queries.prepareQueries(elementClass, props, columns);
  // Made whole before it is shared: a plan handed out never changes.
  auto made = std::make_shared<TPrepared>();
  queries.getSelectQueryText(elementClass, nullptr, made->Select, false, nullptr);
  queries.getDeleteQuery(elementClass, made->Delete);
  made->ElementClass = elementClass;
  std::lock_guard<std::mutex> g(lock_);
  prepared_[name] = made;
  return made;
}

std::vector<const TPropInfo*> TSQLSortCollectionProp::PropsOf(TClass itemClass) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = classProps_.find(itemClass);
  if (it == classProps_.end()) it = classProps_.emplace(itemClass, CollectionProperties(itemClass)).first;
  return it->second;
}

void TSQLSortCollectionProp::LoadItem(const TdbLink& link, TReferentItem* item) {
  const std::vector<const TPropInfo*> props = PropsOf(item->ClassType());
  if (props.empty()) return;
  TItemLoadingScope loading(item);
  IRefsChangeLogger* logger = logger_.Get();
  for (const TPropInfo* prop : props) {
    auto* elements = ObjectAs<TFieldedSortCollection>(GetObjectProp(item, prop));
    if (!elements) continue;
    const std::shared_ptr<const TPrepared> plan = loadItemCustomProps(link, item, elements, prop);
    auto ds = link.OpenQuery(plan->Select, {item->GetIdent()});
    UpdatingScope updating(elements);
    elements->FreeAll();
    if (ds->IsEmpty()) continue;
    if (logger) logger->ItemLoadStarts(elements, "Full reload of " + prop->Name);
    struct EndGuard {
      IRefsChangeLogger* logger;
      TObject* elements;
      ~EndGuard() {
        if (logger) logger->ItemLoadEnds(elements);
      }
    } end{logger, elements};
    const TSQLColumnMap map = TSQLCollectionRW::makeColumnMap(plan->ElementClass, *ds);
    for (ds->First(); !ds->Eof(); ds->Next()) {
      int32_t ident = 0;
      if (!TSQLCollectionRW::readRowIdent(*ds, ident)) continue;
      TIdentItem* element = nullptr;
      {
        TStoredItemScope stored;
        element = elements->CreateItem(ident);
      }
      if (element) TSQLCollectionRW::loadObjectFromDataSet(element, logger, prop->Name, map, *ds);
    }
  }
}

void TSQLSortCollectionProp::SaveItem(const TdbLink& link, TReferentItem* item) {
  const std::vector<const TPropInfo*> props = PropsOf(item->ClassType());
  if (props.empty()) return;
  const std::string stamp = link.GetActualTranGUID();
  const std::vector<std::string> names{"PARENT", "SIFR", "RECSTAMP"};
  for (const TPropInfo* prop : props) {
    auto* elements = ObjectAs<TFieldedSortCollection>(GetObjectProp(item, prop));
    if (!elements) continue;
    const std::shared_ptr<const TPrepared> plan = loadItemCustomProps(link, item, elements, prop);
    StreamingScope streaming(elements);
    link.ExecuteCommand(plan->Delete, {TVarRec(stamp), TVarRec(item->GetIdent())});
    for (int32_t i = 0; i < elements->GetCount(); ++i) {
      TIdentItem* element = elements->GetItem(i);
      const TVarRec values[] = {TVarRec(item->GetIdent()), TVarRec(element->GetIdent()), TVarRec(stamp)};
      TdbObjectSaveLoad::savedbObject(link, element, names, values);
    }
  }
}

void TSQLSortCollectionProp::loadItemProps(const TdbLink& link, TObject* target) {
  ForEachTargetItem(target, [&](TReferentItem* item) { LoadItem(link, item); });
}

void TSQLSortCollectionProp::saveItemProps(const TdbLink& link, TObject* target) {
  ForEachTargetItem(target, [&](TReferentItem* item) { SaveItem(link, item); });
}

void TSQLSortCollectionProp::describeTables(TReferentCollection* collection, const TExtraTablesVisitor& visitor) {
  if (!collection) return;
  const TClass itemClass = collection->GetItemClass();
  if (!itemClass || !itemClass->CanCreate()) return;
  const std::vector<const TPropInfo*> props = CollectionProperties(itemClass);
  if (props.empty()) return;
  // The names are the element collections' mapping: ask those of a fresh item.
  const std::unique_ptr<TObject> sample = itemClass->Create();
  for (const TPropInfo* prop : props) {
    auto* elements = ObjectAs<TFieldedSortCollection>(GetObjectProp(sample.get(), prop));
    if (!elements) continue;
    TExtraTableInfo info;
    info.Table = UpperCase(collection->GetFieldName(prop->Name));
    info.LinkColumn = MappedName(elements, kParentName);
    visitor(info);
  }
}

IPtr<IRefsChangeLogger> TSQLSortCollectionProp::getChangeLogger() {
  std::lock_guard<std::mutex> g(lock_);
  return logger_;
}

void TSQLSortCollectionProp::setChangeLogger(IPtr<IRefsChangeLogger> logger) {
  std::lock_guard<std::mutex> g(lock_);
  logger_ = std::move(logger);
}

void InstallSQLCollectionPropsStore() {
  static const IPtr<IExtraPropsSaveLoad> store(new TSQLSortCollectionProp());
  SetSQLItemPropsStore(kCollectionPropsSlot, store);
}

}  // namespace vq
