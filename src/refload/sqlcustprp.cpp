#include "refload/sqlcustprp.h"

#include "core/system/errors.h"
#include "domain/halls/operations.h"
#include "domain/meta/classinfos.h"
#include "domain/periphery/guests.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/stations.h"
#include "domain/stations/workmodules.h"
#include "localdb/base/dbintf.h"
#include "localdb/base/dbvalue.h"
#include "localdb/refsql/itemsaveloadsql.h"
#include "localdb/refsql/schemagen.h"
#include "localdb/refsql/sqlrwqueries.h"
#include "localdb/sqlite/sealedtext.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/storage/itemsaveload.h"
#include "rtl/format.h"
#include "rtl/object.h"
#include "rtl/sysutils.h"

namespace vq {

VQ_BEGIN_CLASS(TSQLCustomPropertyData)
VQ_IMPLEMENTS(IExtraPropsSaveLoad);
VQ_END_CLASS

namespace {

// The load statements skip rows marked deleted: a save leaves the rows of
// removed entries behind with DBSTATUS -1.
constexpr const char* kLogPropsSelect =
    "SELECT [PROPNAME] FROM [CLASSINFOLOGPROPS] WHERE [CLASSINFO] = :CLASSINFO AND IFNULL([DBSTATUS], 0) <> -1";
constexpr const char* kLogPropsMark = "UPDATE [CLASSINFOLOGPROPS] SET [DBSTATUS]=-1 WHERE [CLASSINFO] = ?";
constexpr const char* kLogPropsReuse =
    "UPDATE [CLASSINFOLOGPROPS] SET [PROPNAME]=?, [RECSTAMP]=?, [DBSTATUS]=0  WHERE ROWID=(SELECT MIN(ROWID) FROM "
    "[CLASSINFOLOGPROPS] WHERE [CLASSINFO] = ? AND [DBSTATUS]=-1)";
constexpr const char* kLogPropsInsert =
    "INSERT INTO [CLASSINFOLOGPROPS] ([CLASSINFO], [PROPNAME], [RECSTAMP]) VALUES(:CLASSINFO, :PROPNAME, :RECSTAMP)";

constexpr const char* kLabelsSelect =
    "SELECT * FROM [GUESTSTYPELABELS] WHERE [GUESTSTYPE] = :GUESTSTYPE AND IFNULL([DBSTATUS], 0) <> -1";
constexpr const char* kLabelsMark = "UPDATE [GUESTSTYPELABELS] SET [DBSTATUS]=-1 WHERE [GUESTSTYPE] = :GUESTTYPE";
constexpr const char* kLabelsReuse =
    "UPDATE [GUESTSTYPELABELS] SET [LABELS]=?, [RECSTAMP]=?, [DBSTATUS]=0  WHERE ROWID=(SELECT MIN(ROWID) FROM "
    "[GUESTSTYPELABELS] WHERE [GUESTSTYPE] = ? AND [DBSTATUS]=-1)";
// Bound by position: guest type, label, record stamp.
constexpr const char* kLabelsInsert =
    "INSERT INTO [GUESTSTYPELABELS] ([GUESTSTYPE], [LABELS], [RECSTAMP]) VALUES(:CLASSINFO, :PROPNAME, :RECSTAMP)";

constexpr const char* kOperationSelect = "SELECT * FROM OPERATIONSUSERDATA WHERE SIFR = :SIFR";
constexpr const char* kOperationUpdate =
    "UPDATE [OPERATIONSUSERDATA] SET [NAME]=:NAME, [ALTNAME]=:ALTNAME, [FLAGS]=:FLAGS, [DESCRIPTION]=:DESCRIPTION, "
    "[ALTDESCRIPTION]=:ALTDESCRIPTION, [COMMENT]=:COMMENT, [ALTCOMMENT]=:ALTCOMMENT, [USRFLAGS]=:USRFLAGS WHERE "
    "[SIFR] = :SIFR";
constexpr const char* kOperationInsert =
    "INSERT INTO [OPERATIONSUSERDATA] ([SIFR], [NAME], [ALTNAME], [FLAGS], [DESCRIPTION], [ALTDESCRIPTION], "
    "[COMMENT], [ALTCOMMENT], [USRFLAGS], [RECSTAMP], [DBSTATUS]) VALUES (:SIFR, :NAME, :ALTNAME, :FLAGS, "
    ":DESCRIPTION, :ALTDESCRIPTION, :COMMENT, :ALTCOMMENT, :USRFLAGS, :RECSTAMP, :DBSTATUS)";
// The operation's properties behind the statement's parameters, in order.
constexpr const char* kOperationProps[] = {"Name",           "AltName", "Flags",      "Description",
                                           "AltDescription", "Comment", "AltComment", "UsrFlags"};

// Marks the owner's rows deleted, then stores each value in a marked row
// (lowest ROWID first) or, when none is left, in a new one.
void SaveListReusingRows(const TdbLink& link, const char* mark, const char* reuse, const char* insert, int32_t owner,
                         const TStrings& values, const std::string& stamp, int assertLine, const char* failure) {
  int marked = link.ExecuteCommand(SQLLines(mark), {owner});
  const TStringList reuseSql = SQLLines(reuse);
  const TStringList insertSql = SQLLines(insert);
  for (int i = 0; i < values.Count(); ++i) {
    const std::string value = values.Get(i);
    bool reused = false;
    if (marked > 0) {
      const int changed = link.ExecuteCommand(reuseSql, {TVarRec(value), TVarRec(stamp), TVarRec(owner)});
      if (changed == 1) {
        --marked;
        reused = true;
      } else if (changed == 0) {
        marked = 0;
      } else {
        AssertFailed("sqlcustprp", __FILE__, assertLine);
      }
    }
    if (reused) continue;
    if (link.ExecuteCommand(insertSql, {TVarRec(owner), TVarRec(value), TVarRec(stamp)}) == 0)
      throw ESQLCustPrpException(failure);
  }
}

// The values of a statement's parameters, each given by name.
TArrayOfConst ByName(const TdbLink& link, const TStrings& sql,
                     std::initializer_list<std::pair<const char*, TVarRec>> values) {
  TStringList names;
  link.QueryParamNames(sql, names);
  TArrayOfConst out;
  for (int i = 0; i < names.Count(); ++i) {
    const std::string name = names.Get(i);
    const TVarRec* found = nullptr;
    for (const auto& [n, v] : values)
      if (SameText(n, name)) found = &v;
    if (!found) throw ESQLCustPrpException(Format("No parameters data (name: %S)", {name}));
    out.push_back(*found);
  }
  return out;
}

// The collection number that keys a cash item's configuration rows.
int32_t ConfigRefNo(TReferentItem* item) { return ObjectAs<TCashGroup>(item) ? kCashGroupsRefNo : kStationsRefNo; }

// The configuration list of a cash item; the operation's name is the error
// of an item without the configuration-owner interface.
TCashConfList* ConfigListChecked(TReferentItem* item, const char* operation) {
  IPtr<ICashConfigHolder> holder;
  if (!Supports(static_cast<TObject*>(item), holder)) throw ESQLCustPrpException(operation);
  return holder->GetConfigList();
}

// The statements of a configuration class, prepared from the table's columns
// (the probe runs with no row matching).
void PrepareConfigQueries(const TdbLink& link, TObject* sample) {
  TdbObjectSaveLoad::prepareObjectQueries(link, sample);
}

// The sorted collection's bulk-fill flag for a scope.
class ListUpdating : private TSortCollection {
 public:
  explicit ListUpdating(TSortCollection* c) : c_(c) { c_->*(&ListUpdating::Updating) = true; }
  ~ListUpdating() {
    if (c_->IsUpdating()) c_->EndUpdate(nullptr, 0);
  }
  ListUpdating(const ListUpdating&) = delete;
  ListUpdating& operator=(const ListUpdating&) = delete;

 private:
  TSortCollection* c_;
};

}  // namespace

bool TSQLCustomPropertyData::Serves(TClass itemClass) {
  return itemClass &&
         (itemClass->InheritsFrom(TCashGroup::StaticClass()) || itemClass->InheritsFrom(TCashStation::StaticClass()) ||
          itemClass->InheritsFrom(TClassInfoItem::StaticClass()) ||
          itemClass->InheritsFrom(TGuestsType::StaticClass()) || itemClass->InheritsFrom(TVQ7Operation::StaticClass()));
}

IRefsChangeLogger* TSQLCustomPropertyData::Logger() {
  std::lock_guard<std::mutex> g(lock_);
  return logger_.Get();
}

void TSQLCustomPropertyData::loadClassInfoLogProps(const TdbLink& link, TClassInfoItem* info) {
  TStringList& list = info->List(ciplLog);
  list.Clear();
  auto ds = link.OpenQuery(SQLLines(kLogPropsSelect), {info->GetIdent()});
  for (ds->First(); !ds->Eof(); ds->Next()) list.Add(ds->FieldByName("PropName").AsString());
}

void TSQLCustomPropertyData::saveClassInfoLogProps(const TdbLink& link, TClassInfoItem* info) {
  SaveListReusingRows(link, kLogPropsMark, kLogPropsReuse, kLogPropsInsert, info->GetIdent(), info->List(ciplLog),
                      link.GetActualTranGUID(), __LINE__, "Unable to save logprops");
}

void TSQLCustomPropertyData::loadGuestsTypeLabels(const TdbLink& link, TGuestsType* type) {
  TStringList* labels = type->GetLabels();
  labels->Clear();
  IRefsChangeLogger* logger = Logger();
  auto ds = link.OpenQuery(SQLLines(kLabelsSelect), {type->GetIdent()});
  for (ds->First(); !ds->Eof(); ds->Next()) {
    const std::string label = ds->FieldByName("LABELS").AsString();
    if (logger) {
      logger->ItemLoadStarts(type, Format("Labels[%d]=\"%s\"", {labels->Count(), label}));
      logger->ItemLoadEnds(type);
    }
    labels->Add(label);
  }
}

void TSQLCustomPropertyData::saveGuestsTypeLabels(const TdbLink& link, TGuestsType* type) {
  SaveListReusingRows(link, kLabelsMark, kLabelsReuse, kLabelsInsert, type->GetIdent(), *type->GetLabels(),
                      link.GetActualTranGUID(), __LINE__, "Unable to save guesttype");
}

void TSQLCustomPropertyData::loadOperationUserData(const TdbLink& link, TVQ7Operation* operation) {
  auto ds = link.OpenQuery(SQLLines(kOperationSelect), {operation->GetIdent()});
  if (ds->IsEmpty()) return;
  ds->First();
  const TSQLColumnMap map = TSQLCollectionRW::makeColumnMap(operation->ClassType(), *ds);
  TSQLCollectionRW::loadObjectFromDataSet(operation, Logger(), "OPERATIONSUSERDATA ", map, *ds);
}

void TSQLCustomPropertyData::saveOperationUserData(const TdbLink& link, TVQ7Operation* operation) {
  TArrayOfConst values;
  for (const char* name : kOperationProps) {
    const TPropInfo* prop = operation->ClassType()->FindProperty(name);
    if (!prop) AssertFailed(std::string("TSQLCustomPropertyData: no property ") + name, __FILE__, __LINE__);
    if (prop->Kind == tkSet || prop->Kind == tkInteger || prop->Kind == tkEnumeration)
      values.emplace_back(static_cast<int32_t>(GetOrdProp(operation, prop)));
    else
      values.emplace_back(GetStrProp(operation, prop));
  }
  TArrayOfConst update = values;
  update.emplace_back(operation->GetIdent());
  if (link.ExecuteCommand(SQLLines(kOperationUpdate), update) != 0) return;
  TArrayOfConst insert{TVarRec(operation->GetIdent())};
  insert.insert(insert.end(), values.begin(), values.end());
  insert.emplace_back(link.GetActualTranGUID());
  insert.emplace_back(0);
  if (link.ExecuteCommand(SQLLines(kOperationInsert), insert) == 0)
    throw ESQLCustPrpException("Unable to save operation");
}

void TSQLCustomPropertyData::loadItemCashConfigPrp(const TdbLink& link, TReferentItem* item) {
  TCashConfList* list = ConfigListChecked(item, "TSQLCustomPropertyData.loadItemCashConfigPrp");
  if (!list) return;
  IRefsChangeLogger* logger = Logger();
  const int32_t refNo = ConfigRefNo(item);
  {
    ListUpdating updating(list);
    list->FreeAll();
    if (logger) logger->ItemLoadStarts(list, "Full reload of CashConfig");
    TCashConfig sample;
    PrepareConfigQueries(link, &sample);
    TStringList sql;
    GetSQLRWQueries().getSelectQueryText(TCashConfig::StaticClass(), nullptr, sql, false, nullptr);
    auto ds =
        link.OpenQuery(sql, ByName(link, sql, {{"CUSTOMID", TVarRec(refNo)}, {"SIFR", TVarRec(item->GetIdent())}}));
    const TSQLColumnMap map = TSQLCollectionRW::makeColumnMap(TCashConfig::StaticClass(), *ds);
    for (ds->First(); !ds->Eof(); ds->Next()) {
      TCashConfig* entry = list->Add(ds->FieldByName("FILENAME").AsString(), 0, ds->FieldByName("NUMBER").AsInteger());
      TSQLCollectionRW::loadObjectFromDataSet(entry, logger, "CashConfig", map, *ds);
    }
  }
  if (logger) logger->ItemLoadEnds(list);
}

void TSQLCustomPropertyData::loadItemCashParamsPrp(const TdbLink& link, TReferentItem* item) {
  TCashConfList* list = ConfigListChecked(item, "TSQLCustomPropertyData.loadItemCashParamsPrp");
  if (!list) return;
  IRefsChangeLogger* logger = Logger();
  const int32_t refNo = ConfigRefNo(item);
  {
    ListUpdating updating(list);
    TCashParamValue sample;
    PrepareConfigQueries(link, &sample);
    if (logger) logger->ItemLoadStarts(list, "Full update of Config item parameters");
    TStringList sql;
    GetSQLRWQueries().getSelectQueryText(TCashParamValue::StaticClass(), nullptr, sql, false, nullptr);
    auto ds =
        link.OpenQuery(sql, ByName(link, sql, {{"CUSTOMID", TVarRec(refNo)}, {"SIFR", TVarRec(item->GetIdent())}}));
    const TSQLColumnMap map = TSQLCollectionRW::makeColumnMap(TCashParamValue::StaticClass(), *ds);
    for (ds->First(); !ds->Eof(); ds->Next()) {
      const std::string fileName = ds->FieldByName("FILENAME").AsString();
      const int32_t number = ds->FieldByName("NUMBER").AsInteger();
      const int32_t parNum = ds->FieldByName("PARNUM").AsInteger();
      // Rows of a configuration that is no longer listed are skipped.
      TCashConfig* entry = list->FindByFileName(fileName, number);
      if (!entry) continue;
      TCashParamValue* value = entry->GetParams()->Obtain(parNum);
      if (!value) continue;
      TSQLCollectionRW::loadObjectFromDataSet(
          value, logger, Format("%s#%d: Config param %d", {fileName, number + 1, parNum}), map, *ds);
    }
  }
  if (logger) logger->ItemLoadEnds(list);
}

namespace {

// The values of an entry's password parameters (named "#PS#..." in its
// module's description): stored sealed, never shown in error texts.
std::vector<std::string> SecretParamValues(TCashConfig* entry) {
  std::vector<std::string> secrets;
  TWModDescript* module = GetWorkModDescList(false)->FindModule(entry->FFileName, entry->FModIdent);
  if (module == nullptr) return secrets;
  TCashParamList* params = entry->GetParams();
  for (int32_t p = 0; p < params->GetCount(); ++p) {
    auto* value = static_cast<TCashParamValue*>(params->GetItem(p));
    TWModParameter* described = module->GetParams()->FindParam(value->GetIdent());
    if (described != nullptr && described->IsPassword()) secrets.push_back(value->FValStr);
  }
  return secrets;
}

}  // namespace

void TSQLCustomPropertyData::saveItemCashConfig(const TdbLink& link, TReferentItem* item) {
  TCashConfList* list = ConfigListChecked(item, "TSQLCustomPropertyData.saveItemPrpCashConfig");
  ConfigListChecked(item, "TSQLCustomPropertyData.saveItemPrpCashParams");
  if (!list) return;
  const TVarRec ident(item->GetIdent()), refNo(ConfigRefNo(item));
  const TVarRec stamp(link.GetActualTranGUID());
  // Entries: every row of the item is marked deleted, then reused or added.
  {
    TCashConfig sample;
    const std::vector<std::string> names{"SIFR", "CUSTOMID"};
    const TVarRec values[] = {ident, refNo};
    TdbObjectSaveLoad::deletedbObject(link, &sample, names, values);
  }
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    TCashConfig* entry = list->Config(i);
    const std::vector<std::string> names{"SIFR", "CUSTOMID", "RECSTAMP", "FILENAME_KEY", "MODIDENT_KEY", "NUMBER_KEY"};
    const TVarRec values[] = {
        ident, refNo, stamp, TVarRec(entry->FFileName), TVarRec(entry->FModIdent), TVarRec(entry->FNumber)};
    TdbObjectSaveLoad::savedbObject(link, entry, names, values);
  }
  // Parameters the same way.
  {
    TCashParamValue sample;
    const std::vector<std::string> names{"SIFR", "CUSTOMID"};
    const TVarRec values[] = {ident, refNo};
    TdbObjectSaveLoad::deletedbObject(link, &sample, names, values);
  }
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    TCashConfig* entry = list->Config(i);
    TCashParamList* params = entry->GetParams();
    // Password parameters: masked in error texts, sealed in the database.
    const std::vector<std::string> secrets = SecretParamValues(entry);
    const TMaskedParamScope masked(secrets);
    const TSealedTextScope sealed(secrets);
    for (int32_t p = 0; p < params->GetCount(); ++p) {
      TIdentItem* value = params->GetItem(p);
      const std::vector<std::string> names{"SIFR", "RECSTAMP", "CUSTOMID", "FILENAME_KEY", "NUMBER_KEY", "PARNUM_KEY"};
      const TVarRec values[] = {
          ident, stamp, refNo, TVarRec(entry->FFileName), TVarRec(entry->FNumber), TVarRec(value->GetIdent())};
      TdbObjectSaveLoad::savedbObject(link, value, names, values);
    }
  }
}

void TSQLCustomPropertyData::LoadItem(const TdbLink& link, TReferentItem* item) {
  if (!Serves(item->ClassType())) return;
  TItemLoadingScope loading(item);
  if (ObjectAs<TCashGroup>(item) || ObjectAs<TCashStation>(item)) {
    try {
      loadItemCashConfigPrp(link, item);
      loadItemCashParamsPrp(link, item);
    } catch (const ESQLCustPrpException& e) {
      throw ESQLCustPrpException(std::string("TSQLCustomPropertyData.loadItemCashConfigPrp: ") + e.what());
    }
  } else if (auto* info = ObjectAs<TClassInfoItem>(item))
    loadClassInfoLogProps(link, info);
  else if (auto* type = ObjectAs<TGuestsType>(item))
    loadGuestsTypeLabels(link, type);
  else if (auto* operation = ObjectAs<TVQ7Operation>(item))
    loadOperationUserData(link, operation);
}

void TSQLCustomPropertyData::SaveItem(const TdbLink& link, TReferentItem* item) {
  if (!Serves(item->ClassType())) return;
  TItemLoadingScope loading(item);
  if (ObjectAs<TCashGroup>(item) || ObjectAs<TCashStation>(item))
    saveItemCashConfig(link, item);
  else if (auto* info = ObjectAs<TClassInfoItem>(item))
    saveClassInfoLogProps(link, info);
  else if (auto* type = ObjectAs<TGuestsType>(item))
    saveGuestsTypeLabels(link, type);
  else if (auto* operation = ObjectAs<TVQ7Operation>(item))
    saveOperationUserData(link, operation);
}

void TSQLCustomPropertyData::loadItemProps(const TdbLink& link, TObject* target) {
  if (auto* c = ObjectAs<TReferentCollection>(target); c && !Serves(c->GetItemClass())) return;
  ForEachTargetItem(target, [&](TReferentItem* item) { LoadItem(link, item); });
}

void TSQLCustomPropertyData::saveItemProps(const TdbLink& link, TObject* target) {
  if (auto* c = ObjectAs<TReferentCollection>(target); c && !Serves(c->GetItemClass())) return;
  ForEachTargetItem(target, [&](TReferentItem* item) { SaveItem(link, item); });
}

void TSQLCustomPropertyData::describeTables(TReferentCollection* collection, const TExtraTablesVisitor& visitor) {
  if (!collection || !collection->GetItemClass()) return;
  const TClass cls = collection->GetItemClass();
  const bool group = cls->InheritsFrom(TCashGroup::StaticClass());
  if (group || cls->InheritsFrom(TCashStation::StaticClass())) {
    const int32_t refNo = group ? kCashGroupsRefNo : kStationsRefNo;
    visitor({"CASHCONFIG", refNo, "REFN", "CASH"});
    visitor({"CASHPARAMS", refNo, "REFN", "CASH"});
  } else if (cls->InheritsFrom(TClassInfoItem::StaticClass()))
    visitor({"CLASSINFOLOGPROPS", std::nullopt, "", "CLASSINFO"});
  else if (cls->InheritsFrom(TGuestsType::StaticClass()))
    visitor({"GUESTSTYPELABELS", std::nullopt, "", "GUESTSTYPE"});
  else if (cls->InheritsFrom(TVQ7Operation::StaticClass()))
    visitor({"OPERATIONSUSERDATA", std::nullopt, "", "SIFR"});
}

IPtr<IRefsChangeLogger> TSQLCustomPropertyData::getChangeLogger() {
  std::lock_guard<std::mutex> g(lock_);
  return logger_;
}

void TSQLCustomPropertyData::setChangeLogger(IPtr<IRefsChangeLogger> logger) {
  std::lock_guard<std::mutex> g(lock_);
  logger_ = std::move(logger);
}

namespace {

// The columns of the stored properties of cls ("[NAME] TYPE, ..."); a
// property without a column (the parameter list of an entry) is left out.
std::string PropertyColumns(TClass cls) {
  std::string columns;
  for (const TPropInfo* prop : cls->Properties()) {
    const std::string type = SchemaColumnType(prop);
    if (type.empty() || prop->Kind == tkClass) continue;
    columns += QuoteSQLName(UpperCase(prop->Name)) + " " + type + ", ";
  }
  return columns;
}

}  // namespace

std::vector<std::string> CustomPropertyTablesDDL() {
  return {
      "CREATE TABLE IF NOT EXISTS [CASHCONFIG] (" + PropertyColumns(TCashConfig::StaticClass()) +
          "[REFN] INT32, [CASH] INT32, [RECSTAMP] CHARACTER(38), [DBSTATUS] INT32)",
      "CREATE TABLE IF NOT EXISTS [CASHPARAMS] (" + PropertyColumns(TCashParamValue::StaticClass()) +
          "[REFN] INT32, [CASH] INT32, [FILENAME] CHARACTER(4000), [NUMBER] INT32, [PARNUM] INT32, "
          "[RECSTAMP] CHARACTER(38), [DBSTATUS] INT32)",
      "CREATE TABLE IF NOT EXISTS [CLASSINFOLOGPROPS] ([CLASSINFO] INT32, [PROPNAME] CHARACTER(255), "
      "[RECSTAMP] CHARACTER(38), [DBSTATUS] INT32)",
      "CREATE TABLE IF NOT EXISTS [GUESTSTYPELABELS] ([GUESTSTYPE] INT32, [LABELS] CHARACTER(4000), "
      "[RECSTAMP] CHARACTER(38), [DBSTATUS] INT32)",
      "CREATE TABLE IF NOT EXISTS [OPERATIONSUSERDATA] ([SIFR] INT32, [NAME] CHARACTER(255), "
      "[ALTNAME] CHARACTER(255), [FLAGS] INT32, [DESCRIPTION] CHARACTER(4000), [ALTDESCRIPTION] CHARACTER(4000), "
      "[COMMENT] CHARACTER(4000), [ALTCOMMENT] CHARACTER(4000), [USRFLAGS] INT32, [RECSTAMP] CHARACTER(38), "
      "[DBSTATUS] INT32)",
  };
}

IPtr<IExtraPropsSaveLoad> InstallSQLCustomPropsStore() {
  static const IPtr<IExtraPropsSaveLoad> store(new TSQLCustomPropertyData());
  IPtr<IExtraPropsSaveLoad> previous = GetSQLItemPropsStore(kCustomPropsSlot);
  SetSQLItemPropsStore(kCustomPropsSlot, store);
  return previous;
}

}  // namespace vq
