#include "domain/olap/olapitems.h"

#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>

#include "core/system/errors.h"
#include "core/text/datalangs.h"
#include "core/text/localize.h"
#include "domain/meta/classinfos.h"
#include "domain/model/newitem.h"
#include "domain/olap/extbases.h"
#include "domain/olap/reportitems.h"
#include "domain/staff/access.h"
#include "refs/items/childreferent.h"
#include "refs/items/custprops.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "rtl/classes.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eCubeSysNameEmpty{
    .Code = 7005, .Raise = 1, .NoLastError = 1, .Format = "Can not activate OLAP Cube '%s': system name is empty"};
tErrorDescr eCubeSysNameInvalid{
    .Code = 7006,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Can not activate OLAP Cube '%s': system name '%s' is not a valid identifier"};
tErrorDescr eCubeNoReference{.Code = 5095,
                             .Raise = 1,
                             .NoLastError = 1,
                             .Format = "Can not save OLAP Cube '%s' with empty 'Reference' property"};
tErrorDescr eCubeSQLOutsideScheme{
    .Code = 4119,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Can not save SQL Query for cube (%d) '%s': use cube scheme '%s' to create SQL Query based cubes"};

namespace {

int64_t ReadNoFilter(const TObject*, const TPropInfo*) { return ffmNone; }
void IgnoreFilter(TObject*, const TPropInfo*, int64_t) {}
bool NeverStored(const TObject*, const TPropInfo*) { return false; }

class TVQ7OlapCubePropEnumerator : public TCustPropEnumerator {
 public:
  void Enumerate(TClass, TObject* instance, TStrings* captions, TPropList& list) override {
    const std::string prefix = GetCollectionLinkPrefix(kOlapCubeFieldDetailsRefNo);
    auto add = [&](int32_t cube, int32_t field) {
      const std::string name = prefix + Format("%.10d%d", {cube, field});
      AddIndexedProp(list, VQ_TYPEINFO(TFieldFilterMode), &NeverStored, reinterpret_cast<TPropThunk>(&IgnoreFilter),
                     reinterpret_cast<TPropThunk>(&ReadNoFilter), field, name);
      return name;
    };
    add(0, 0);
    auto enumerateCube = [&](Tvq7OlapCube* cube) {
      Tvq7OlapCubeFields* fields = cube->GetFields();
      for (int32_t i = 0; i < fields->GetCount(); ++i) {
        Tvq7OlapCubeField* field = fields->ItemAt(i);
        if (!field->FFlags.Contains(tfCubePropFilter)) continue;
        const std::string name = add(cube->GetIdent(), field->GetIdent());
        if (captions) captions->Add(Format("%s=%s//%s", {name, field->GetUserName(), std::string()}));
      }
    };
    if (auto* cube = ObjectAs<Tvq7OlapCube>(instance)) {
      enumerateCube(cube);
    } else if (TReferentCollection* cubes = CollectionByRefNo(kOlapCubesRefNo)) {
      for (int32_t i = 0; i < cubes->GetCount(); ++i)
        if (auto* each = ObjectAs<Tvq7OlapCube>(static_cast<TObject*>(cubes->GetItem(i)))) enumerateCube(each);
    }
  }
};

void AppendLittleEndian(std::string& key, int32_t value) {
  char bytes[4];
  std::memcpy(bytes, &value, 4);
  key.append(bytes, 4);
}

}  // namespace

VQ_BEGIN_CLASS(Tvq7OlapCubeScheme)
VQ_PROP(RootTable, &Self::FRootTable, &Self::FRootTable);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

Tvq7OlapCubeSchemes::Tvq7OlapCubeSchemes() : TClassifier(Tvq7OlapCubeScheme::StaticClass(), 16, 16) {}

VQ_BEGIN_CLASS(Tvq7OlapCubeSchemes)
VQ_END_CLASS

// --- cubes

Tvq7OlapCube::Tvq7OlapCube() : Tvq7OlapCube(0) {}
Tvq7OlapCube::Tvq7OlapCube(int32_t ident)
    : TNamedClassifierItem(ident), FFields(std::make_unique<Tvq7OlapCubeFields>()) {
  FFields->OwnerCube = this;
}
Tvq7OlapCube::~Tvq7OlapCube() = default;

tErrorDescr eCubeDataNotReady{
    .Code = 7112, .Raise = 1, .NoLastError = 1, .Format = "Cube \"%s\" has no built data on report server \"%s\""};

bool IsKnownCollectionNumber(int32_t number) { return number <= 203 && CollectionByRefNo(number) != nullptr; }

bool Tvq7OlapCube::VerifyDataOkay(const std::string& text) {
  return CallItemFunction(this, text, kVerifyDataOkay, EffectiveShortTimeout());
}

// The scheme by the cube's own link: a scheme is no named classifier item,
// so the main parent of the base class never answers one.
Tvq7OlapCubeScheme* Tvq7OlapCube::GetParentGroup() {
  return FScheme == 0 ? nullptr : ObjectAs<Tvq7OlapCubeScheme>(FindItemByRefNo(kOlapCubeSchemesRefNo, FScheme, false));
}

int32_t Tvq7OlapCube::GetSchemeRootTable() {
  Tvq7OlapCubeScheme* scheme = GetParentGroup();
  return scheme ? scheme->FRootTable : 0;
}

TCubeSourceType Tvq7OlapCube::GetSourceType() {
  Tvq7OlapCubeScheme* parent = GetParentGroup();
  const int32_t scheme = parent ? parent->GetIdent() : 0;
  if (scheme == kSQLCubeSchemeIdent) return cstSQL;
  if (scheme == kQDBMemCubeSchemeIdent && GetIdent() < 1000000) return cstQDBviaMem;
  return FSourceType;
}

void Tvq7OlapCube::SetCubePurpose(TOlapCubePurpose value) {
  if (value == caReferencesData && value != FCubePurpose) FPeriodicity = cpNever;
  FCubePurpose = value;
}

void Tvq7OlapCube::SetReferenceN(int32_t value) {
  if (value == FReferenceN) return;
  FReferenceN = value;
  if (!FName.Value().empty()) return;
  auto* info = ObjectAs<TClassInfoItem>(FindItemByRefNo(kClassInfosRefNo, value, false));
  if (info == nullptr) return;
  const std::string text = info->FUserName.Value();
  std::string main, alternative;
  TranslateDataText(text, false, main);
  TranslateDataText(text, true, alternative);
  SetName(dynstr040(main.empty() ? text : main));
  SetAltName(dynstr040(alternative.empty() ? text : alternative));
}

void Tvq7OlapCube::Validate() {
  inherited::Validate();
  for (int32_t i = 0; i < FFields->GetCount(); ++i) FFields->ItemAt(i)->Validate();
}

void Tvq7OlapCube::RefreshDerived() {
  inherited::RefreshDerived();
  if (FCubePurpose == caCashReportData) {
    if (FSysName.empty()) ProcessErrorDescr(eCubeSysNameEmpty, {FName.Value()});
    if (!IsValidIdent(FSysName)) ProcessErrorDescr(eCubeSysNameInvalid, {FName.Value(), FSysName});
  }
  if (FCubePurpose == caReferencesData && FReferenceN == 0) ProcessErrorDescr(eCubeNoReference, {FName.Value()});
}

void Tvq7OlapCube::SaveSQLQuery(const std::string& text) {
  Tvq7OlapCubeScheme* parent = GetParentGroup();
  if (parent == nullptr || parent->GetIdent() != kSQLCubeSchemeIdent) {
    TReferentItem* scheme = FindItemByRefNo(kOlapCubeSchemesRefNo, kSQLCubeSchemeIdent, false);
    ProcessErrorDescr(eCubeSQLOutsideScheme,
                      {GetCode(), FName.Value(), scheme ? scheme->GetCaption(IsAltLanguageActive()) : std::string()});
  }
  SetBlobString("SQLQuery", text);
}

void Tvq7OlapCube::SetScheme(TLinkToOlapCubeScheme value) {
  SetParentPropValue(this, "Scheme", FScheme, value.Value());
}

void Tvq7OlapCube::SetAutoFieldsOnCategory(bool on) {
  if (on)
    FFlags.Include(cfAutoFieldsOnCategory);
  else
    FFlags.Exclude(cfAutoFieldsOnCategory);
}

VQ_BEGIN_CLASS(Tvq7OlapCube)
VQ_PROP(Scheme, &Self::GetScheme, &Self::SetScheme);
VQ_PROP(AutoFieldsOnCategory, &Self::GetAutoFieldsOnCategory, &Self::SetAutoFieldsOnCategory).Stored(false);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(Periodicity, &Self::FPeriodicity, &Self::FPeriodicity);
VQ_PROP(FixedHour, &Self::FFixedHour, &Self::FFixedHour);
VQ_PROP(Fields, &Self::GetFields, &Self::SetFields);
VQ_PROP(SysName, &Self::FSysName, &Self::FSysName);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetOvalisPreset);
VQ_PROP(CubePurpose, &Self::FCubePurpose, &Self::SetCubePurpose);
VQ_PROP(SourceType, &Self::GetSourceType, &Self::FSourceType);
VQ_PROP(ReferenceN, &Self::FReferenceN, &Self::SetReferenceN);
VQ_PROP(AlterNames, &Self::FAlterNames, &Self::FAlterNames);
VQ_PROP(SQLQueryFormat, &Self::FSQLQueryFormat, &Self::FSQLQueryFormat);
VQ_PROP(ShowChecksForm, &Self::FShowChecksForm, &Self::FShowChecksForm);
VQ_PROP(PluginConfigType, &Self::FPluginConfigType, &Self::FPluginConfigType);
VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
VQ_PROP(SQLQuery, &Self::GetSQLPlaceholder, &Self::IgnoreText).Stored(false);
VQ_PROP(SQLScript, &Self::GetSQLPlaceholder, &Self::IgnoreText).Stored(false);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

Tvq7OlapCubes::Tvq7OlapCubes() : TClassifier(Tvq7OlapCube::StaticClass(), 32, 32) {}

std::string Tvq7OlapCubes::GetFieldName(std::string_view propName) const {
  if (propName == "Fields") return "OlapCubeFields";
  return inherited::GetFieldName(propName);
}

VQ_BEGIN_CLASS(Tvq7OlapCubes)
VQ_END_CLASS

// --- reports

void Tvq7OlapReport::SetCube(TLinkToVQ7OlapCube value) { SetParentPropValue(this, "Cube", FCube, value.Value()); }

void Tvq7OlapReport::SetRepGroup(TLinkToOLAPReportGroup value) {
  SetParentPropValue(this, "RepGroup", FRepGroup, value.Value());
}

void Tvq7OlapReport::SetReportFlag(int32_t bit, bool on) {
  const uint32_t mask = 1u << bit;
  FFlags = Tvq7OlapReportFlags::FromBits(on ? FFlags.Bits() | mask : FFlags.Bits() & ~mask);
}

std::string Tvq7OlapReport::GetRepLayout() const { return Translate("(Layout)"); }

std::string Tvq7OlapReport::GetReportTitle() const {
  std::string title = (IsAltLanguageActive() ? FAltReportTitle : FReportTitle).Value();
  return title.empty() ? FName.Value() : title;
}

VQ_BEGIN_CLASS(Tvq7OlapReport)
VQ_PROP(Cube, &Self::GetCube, &Self::SetCube);
VQ_PROP(ReportTitle, &Self::FReportTitle, &Self::FReportTitle);
VQ_PROP(AltReportTitle, &Self::FAltReportTitle, &Self::FAltReportTitle);
VQ_PROP(RepAuthor, &Self::FRepAuthor, &Self::FRepAuthor);
VQ_PROP(RepUpdated, &Self::FRepUpdated, &Self::FRepUpdated);
VQ_PROP(RepGroup, &Self::GetRepGroup, &Self::SetRepGroup);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetOvalisPreset);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(BeginGroup, &Self::GetReportFlag, &Self::SetReportFlag).Index(rfBeginGroup).Stored(false);
VQ_PROP(AutoTranslate, &Self::GetReportFlag, &Self::SetReportFlag).Index(rfAutoTranslate).Stored(false);
VQ_PROP(NoMenuLink, &Self::GetReportFlag, &Self::SetReportFlag).Index(rfNoMenuLink).Stored(false);
VQ_PROP(WEBReport, &Self::GetReportFlag, &Self::SetReportFlag).Index(rfWEBReport).Stored(false);
VQ_PROP(RepLayout, &Self::GetRepLayout, &Self::IgnoreText).Stored(false);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

Tvq7OlapReports::Tvq7OlapReports() : TReferentCollection(Tvq7OlapReport::StaticClass(), 32, 32) {}

VQ_BEGIN_CLASS(Tvq7OlapReports)
VQ_END_CLASS

void Tvq7OlapReportGroup::SetRepGroup(TLinkToOLAPReportGroup value) {
  SetParentPropValue(this, "RepGroup", FRepGroup, value.Value());
}

VQ_BEGIN_CLASS(Tvq7OlapReportGroup)
VQ_PROP(editRight, &Self::FeditRight, &Self::FeditRight);
VQ_PROP(RepGroup, &Self::GetRepGroup, &Self::SetRepGroup);
VQ_END_CLASS

Tvq7OlapReportGroups::Tvq7OlapReportGroups() : TClassifier(Tvq7OlapReportGroup::StaticClass(), 16, 16) {
  ParentFieldName = "RepGroup";
}

VQ_BEGIN_CLASS(Tvq7OlapReportGroups)
VQ_END_CLASS

// --- extended fields

void TRefExtendedField::GetSecondaryKey(int32_t orderType, std::string& key) {
  if (orderType != 0) return inherited::GetSecondaryKey(orderType, key);
  key = FFieldName.substr(0, 255);
  AppendLittleEndian(key, FScheme);
  AppendLittleEndian(key, FRefID);
}

VQ_BEGIN_CLASS(TRefExtendedField)
VQ_PROP(Scheme, &Self::FScheme, &Self::FScheme);
VQ_PROP(RefID, &Self::FRefID, &Self::FRefID);
VQ_PROP(FieldName, &Self::FFieldName, &Self::FFieldName);
VQ_PROP(Message, &Self::FMessage, &Self::FMessage);
VQ_PROP_T(GUIDString, VQ_TYPEINFO(TGUIDString), &Self::GetGUIDStringIfStored, &Self::SetGUIDString).Stored(false);
VQ_END_CLASS

TRefExtendedFields::TRefExtendedFields() : TReferentCollection(TRefExtendedField::StaticClass(), 32, 32) {
  Indexes().SetSecondaryOrderCount(1);
}

TRefExtendedField* TRefExtendedFields::FindExtendedField(int32_t scheme, int32_t refNo, const std::string& fieldName) {
  const std::pair<int32_t, int32_t> tries[] = {{scheme, refNo}, {scheme, 0}, {0, 0}};
  for (const auto& [trialScheme, trialRef] : tries) {
    std::string key = fieldName.substr(0, 255);
    AppendLittleEndian(key, trialScheme);
    AppendLittleEndian(key, trialRef);
    if (auto* found = ObjectAs<TRefExtendedField>(FindBySecondaryKey(key, 0, INT32_MIN))) return found;
  }
  return nullptr;
}

VQ_BEGIN_CLASS(TRefExtendedFields)
VQ_END_CLASS

// --- cube statuses

void Tvq7OLAPCubeStatus::GetSecondaryKey(int32_t orderType, std::string& key) {
  if (orderType != 0)
    throw Exception(Format("Tvq7OLAPCubeStatus.GetSecondaryKey: unknown OrderIndex = %d", {orderType}));
  key.clear();
  AppendLittleEndian(key, FRepsServerID.Value());
  AppendLittleEndian(key, FrefNo);
  AppendLittleEndian(key, FobjID.Value());
}

VQ_BEGIN_CLASS(Tvq7OLAPCubeStatus)
VQ_PROP(RepsServerID, &Self::FRepsServerID, &Self::FRepsServerID);
VQ_PROP(refNo, &Self::FrefNo, &Self::FrefNo);
VQ_PROP(objID, &Self::FobjID, &Self::FobjID);
VQ_PROP(LastTime, &Self::FLastTime, &Self::FLastTime);
VQ_PROP(LastTryTime, &Self::FLastTryTime, &Self::FLastTryTime);
VQ_PROP(LastStopTime, &Self::FLastStopTime, &Self::FLastStopTime);
VQ_PROP(WasError, &Self::FWasError, &Self::FWasError);
VQ_PROP(DataVer, &Self::FDataVer, &Self::SetDataVer);
VQ_PROP(LastError, &Self::FLastError, &Self::FLastError);
VQ_PROP(RecalcTime, &Self::FRecalcTime, &Self::FRecalcTime);
VQ_PROP(Immediatly, &Self::FImmediatly, &Self::FImmediatly);
VQ_PROP(NextTime, &Self::GetNextTime, &Self::IgnoreTime).Stored(false);
VQ_PROP_T(GUIDString, VQ_TYPEINFO(TGUIDString), &Self::GetGUIDStringIfStored, &Self::SetGUIDString).Stored(false);
VQ_END_CLASS

Tvq7OLAPCubeStatuses::Tvq7OLAPCubeStatuses() : TReferentCollection(Tvq7OLAPCubeStatus::StaticClass(), 64, 64) {
  SetIdentRange(1, INT32_MAX);
  Indexes().SetSecondaryOrderCount(1);
}

Tvq7OLAPCubeStatus* Tvq7OLAPCubeStatuses::FindStatus(int32_t server, int32_t refNo, int32_t object) {
  std::string key;
  AppendLittleEndian(key, server);
  AppendLittleEndian(key, refNo);
  AppendLittleEndian(key, object);
  return ObjectAs<Tvq7OLAPCubeStatus>(FindBySecondaryKey(key, 0, INT32_MIN));
}

VQ_BEGIN_CLASS(Tvq7OLAPCubeStatuses)
VQ_END_CLASS

// --- check tables

TCheckTable::TCheckTable() : TCheckTable(0) {}
TCheckTable::TCheckTable(int32_t ident) : TReferentItem(ident), FFields(std::make_unique<TCheckTableFields>()) {
  FFields->Owner = this;
}
TCheckTable::~TCheckTable() = default;

std::string TCheckTable::GetPrimaryKey() const {
  std::string text;
  for (const std::string& column : primaryKey_) text += (text.empty() ? "" : ",") + column;
  return text;
}

void TCheckTable::SetPrimaryKey(const std::string& value) {
  primaryKey_.clear();
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t comma = value.find(',', start);
    if (comma == std::string::npos) comma = value.size();
    std::string part = Trim(value.substr(start, comma - start));
    if (!part.empty()) primaryKey_.push_back(part);
    start = comma + 1;
  }
}

std::string TCheckTable::GetCaption(bool) { return FName.empty() ? FTableName.Value() : Translate(FName); }

VQ_BEGIN_CLASS(TCheckTable)
VQ_PROP(Name, &Self::FName, &Self::FName);
VQ_PROP(BaseAlias, &Self::FBaseAlias, &Self::FBaseAlias);
VQ_PROP(TableName, &Self::FTableName, &Self::FTableName);
VQ_PROP(Fields, &Self::GetFields, &Self::SetFields);
VQ_PROP(PrimaryKey, &Self::GetPrimaryKey, &Self::SetPrimaryKey);
VQ_PROP(DataBaseKeys, &Self::FDataBaseKeys, &Self::FDataBaseKeys);
VQ_END_CLASS

TCheckTables::TCheckTables() : TReferentCollection(TCheckTable::StaticClass(), 16, 16) {}

std::string TCheckTables::GetFieldName(std::string_view propName) const {
  if (propName == "Fields") return "CheckTableFields";
  return inherited::GetFieldName(propName);
}

VQ_BEGIN_CLASS(TCheckTables)
VQ_END_CLASS

// --- cash report details

void Tvq7CashReportDetail::SetDocument(TLinkToDocument value) {
  SetParentPropValue(this, "Document", FDocument, value.Value());
}

std::string Tvq7CashReportDetail::GetCaption(bool alternative) {
  if (TReferentItem* cube = FindItemByRefNo(kOlapCubesRefNo, FOlapCube, false)) return cube->GetCaption(alternative);
  return inherited::GetCaption(alternative);
}

VQ_BEGIN_CLASS(Tvq7CashReportDetail)
VQ_PROP(Document, &Self::GetDocument, &Self::SetDocument);
VQ_PROP(OlapCube, &Self::FOlapCube, &Self::FOlapCube);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetOvalisPreset);
VQ_PROP_T(GUIDString, VQ_TYPEINFO(TGUIDString), &Self::GetGUIDStringIfStored, &Self::SetGUIDString).Stored(false);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

Tvq7CashReportDetails::Tvq7CashReportDetails() : TReferentCollection(Tvq7CashReportDetail::StaticClass(), 32, 32) {}

VQ_BEGIN_CLASS(Tvq7CashReportDetails)
VQ_END_CLASS

// --- cube dialects

VQ_BEGIN_CLASS(TCubeDialect)
VQ_PROP(Cube, &Self::FCube, &Self::FCube);
VQ_PROP(Dialect, &Self::FDialect, &Self::FDialect);
VQ_END_CLASS

TCubeDialects::TCubeDialects() : TReferentCollection(TCubeDialect::StaticClass(), 16, 16) { SetIdentRange(1, 32767); }

namespace {

Tvq7OlapCube* CubeOf(const TObject* object) { return ObjectAs<Tvq7OlapCube>(const_cast<TObject*>(object)); }

TCubeDialects* CubeDialects() {
  return ObjectAs<TCubeDialects>(static_cast<TObject*>(CollectionByRefNo(kCubeDialectsRefNo)));
}

int64_t GetSupportsDialect(const TObject* object, const TPropInfo* prop) {
  Tvq7OlapCube* cube = CubeOf(object);
  TCubeDialects* dialects = CubeDialects();
  return cube && dialects && dialects->Find(cube->GetIdent(), prop->Index) != nullptr;
}

void SetSupportsDialect(TObject* object, const TPropInfo* prop, int64_t value) {
  Tvq7OlapCube* cube = CubeOf(object);
  TCubeDialects* dialects = CubeDialects();
  if (cube == nullptr || dialects == nullptr) return;
  TCubeDialect* found = dialects->Find(cube->GetIdent(), prop->Index);
  if (value && found == nullptr) {
    PostNewItem<TCubeDialect>(dialects, [&](TCubeDialect* d) {
      d->FCube = cube->GetIdent();
      d->FDialect = prop->Index;
    });
  } else if (!value && found != nullptr) {
    found->Delete(0, false);
  }
}

}  // namespace

int Tvq7OlapCube::GetRefPropTypes(TRefPropTypes& types) const {
  inherited::GetRefPropTypes(types);
  TRefPropType dialect;
  dialect.RefNo = kBaseDialectsRefNo;
  dialect.TypeInfo = TypeInfoFor(static_cast<bool*>(nullptr));
  dialect.Getter = reinterpret_cast<TPropThunk>(static_cast<TOrdGetter>(&GetSupportsDialect));
  dialect.Setter = reinterpret_cast<TPropThunk>(static_cast<TOrdSetter>(&SetSupportsDialect));
  dialect.ItemFilter = [](TClass, TReferentItem* candidate) { return IsItemAccessible(candidate); };
  types.push_back(dialect);
  TRefPropType status;
  status.RefNo = kReportServersRefNo;
  status.TypeInfo = TypeInfoOf<TLinkToOLAPCubeStatus>();
  status.ValuesRefNo = kOlapCubeStatusesRefNo;
  status.Getter = reinterpret_cast<TPropThunk>(
      static_cast<TOrdGetter>([](const TObject*, const TPropInfo*) -> int64_t { return 0; }));
  status.Setter = reinterpret_cast<TPropThunk>(static_cast<TOrdSetter>([](TObject*, const TPropInfo*, int64_t) {}));
  status.ItemFilter = [](TClass, TReferentItem* candidate) {
    const int32_t connected = ConnectedServerIdentHook();
    return connected == -1 || connected == candidate->GetIdent();
  };
  types.push_back(status);
  return static_cast<int>(types.size());
}

TCubeDialect* TCubeDialects::Find(int32_t cube, int32_t dialect) const {
  for (int32_t i = 0; i < GetCount(); ++i) {
    auto* d = static_cast<TCubeDialect*>(GetItem(i));
    if (d->FCube == cube && d->FDialect == dialect) return d;
  }
  return nullptr;
}

VQ_BEGIN_CLASS(TCubeDialects)
VQ_END_CLASS

TDateTime OlapNextTime(TOlapCubePeriodicity periodicity, uint8_t fixedHour, TDateTime lastTry) {
  const double b = lastTry.Value();
  const double day = std::floor(b), time = b - day;
  const bool hasHour = fixedHour != 255;
  const bool beforeHour = hasHour && time < fixedHour / 24.0;
  double result = 0;
  int y = 0, m = 0, d = 0;
  DecodeDate(lastTry, y, m, d);
  auto firstOf = [&](int month, bool onFirstDay) {
    if (beforeHour && onFirstDay) return b;
    if (month > 12) {
      month -= 12;
      ++y;
    }
    return EncodeDate(y, month, 1).Value() + time;
  };
  switch (periodicity) {
    case cpNever:
    case cpNewData:
    case cpOnDemand:
      return TDateTime(0);
    case cpHour:
      return TDateTime(b + 1.0 / 24);
    case cp2Hours:
      return TDateTime(b + 2.0 / 24);
    case cpHalfDay:
      return TDateTime(b + 0.5);
    case cpDay:
      result = beforeHour ? b : b + 1;
      break;
    case cpWeek:
      result = b + 7;
      break;
    case cpMonth:
      result = IncMonth(lastTry, 1).Value();
      break;
    case cpMonthFirstDay:
      result = firstOf(m + 1, d == 1);
      break;
    case cpQuarterFirstDay:
      result = firstOf((m - 1) / 3 * 3 + 4, d == 1 && (m - 1) % 3 == 0);
      break;
    case cpYearFirstDay:
      result = firstOf(13, d == 1 && m == 1);
      break;
    default: {  // cpSunday .. cpSaturday, Sunday = 1
      const int target = int(periodicity) - 6;
      const int weekday = DayOfWeek(lastTry);
      if (weekday > target)
        result = b + 7 - (weekday - target);
      else if (weekday < target)
        result = b + (target - weekday);
      else
        result = beforeHour ? b : b + 7;
    }
  }
  if (hasHour) result = std::floor(result) + fixedHour / 24.0;
  return TDateTime(result);
}

void Tvq7OLAPCubeStatus::NewDataVersion() {
  if (FDataVer == 0)
    SetDataVer(std::random_device{}());
  else
    SetDataVer(FDataVer == 0xFFFFFFFFu ? 1 : FDataVer + 1);
}

TDateTime Tvq7OLAPCubeStatus::GetNextTime() const {
  TReferentItem* object = FrefNo > 0 ? FindItemByRefNo(FrefNo, FobjID.Value(), false) : nullptr;
  if (auto* cube = ObjectAs<Tvq7OlapCube>(object))
    return OlapNextTime(cube->FPeriodicity, cube->FFixedHour, FLastTryTime);
  if (auto* report = ObjectAs<TScheduledReport>(object))
    return OlapNextTime(report->FScheduledPeriod, 255, FLastTryTime);
  return OlapNextTime(cpNever, 255, FLastTryTime);
}

void RegisterOlapCubePropEnumerator() {
  UnregisterEnumerator<TVQ7OlapCubePropEnumerator>(Tvq7OlapCube::StaticClass());
  RegisterEnumerator<TVQ7OlapCubePropEnumerator>(Tvq7OlapCube::StaticClass());
}

}  // namespace vq
