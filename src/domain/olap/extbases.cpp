#include "domain/olap/extbases.h"

#include <set>

#include "core/values/longset.h"
#include "domain/model/editstate.h"
#include "domain/model/itemsof.h"
#include "domain/staff/employees.h"
#include "domain/stations/stations.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

// Logged only: the receipt time is corrected and the caller goes on.
tErrorDescr eFutureDataReceipt{.Code = 0,
                               .NoLastError = 1,
                               .Format = "midserver %s new data receipt date and time is higher than system date time"};

}  // namespace

// --- external database configurations

TExtBaseUpgrades::TExtBaseUpgrades() : TFieldedSortCollection(TExtBaseUpgrade::StaticClass(), 8, 8) {
  Duplicates = dupIgnore;
}

std::string TExtBaseUpgrades::GetFieldName(std::string_view propName) const {
  return NestedListFieldName(propName, "BASEVER", "EXTCONF");
}

VQ_BEGIN_CLASS(TExtBaseUpgrade)
VQ_PROP(DBAlias, &Self::FDBAlias, &Self::FDBAlias);
VQ_PROP(SQLData, &Self::FSQLData, &Self::FSQLData);
VQ_PROP(StepNum, &Self::FStepNum, &Self::FStepNum);
VQ_END_CLASS

VQ_BEGIN_CLASS(TExtBaseUpgrades)
VQ_END_CLASS

TExtBaseConfig::TExtBaseConfig() : TExtBaseConfig(0) {}

TExtBaseConfig::TExtBaseConfig(int32_t ident)
    : TCustomNamedClassifierItem(ident), FExtBaseUpgrades(std::make_unique<TExtBaseUpgrades>()) {}

TExtBaseConfig::~TExtBaseConfig() = default;

TExtBaseConfig* TExtBaseConfig::GetBaseConf() const {
  if (FBasedOnConf == 0 || FBasedOnConf == Ident) return nullptr;
  if (Collection) return Collection->Find<TExtBaseConfig>(FBasedOnConf);
  return RefItemOf<TExtBaseConfig>(kExtBaseConfigsRefNo, FBasedOnConf);
}

TExtBaseConfig* TExtBaseConfig::GetRoot() {
  std::set<const TExtBaseConfig*> seen{this};
  TExtBaseConfig* root = this;
  for (TExtBaseConfig* next = GetBaseConf(); next && seen.insert(next).second; next = next->GetBaseConf()) root = next;
  return root;
}

std::string TExtBaseConfig::GetAnyText(int32_t index) const {
  // A chain that returns to a configuration already asked ends there.
  std::set<const TExtBaseConfig*> seen;
  for (const TExtBaseConfig* c = this; c && seen.insert(c).second; c = c->GetBaseConf())
    if (!c->FTexts[std::size_t(index)].empty()) return c->FTexts[std::size_t(index)];
  return {};
}

void TExtBaseConfig::SetBasedOnConf(int32_t value) {
  if (!IsLiveItem(this)) FBasedOnConf = value;
}

TLinkToBaseDialect TExtBaseConfig::GetBaseDialect() const {
  if (FBaseDialect.Value() != 0 || !IsEditedInteractively(this)) return FBaseDialect;
  std::set<const TExtBaseConfig*> seen{this};
  for (const TExtBaseConfig* c = GetBaseConf(); c && seen.insert(c).second; c = c->GetBaseConf())
    if (c->FBaseDialect.Value() != 0) return c->FBaseDialect;
  return FBaseDialect;
}

void TExtBaseConfig::SetExtBaseUpgrades(TExtBaseUpgrades* value) {
  if (value != FExtBaseUpgrades.get()) FExtBaseUpgrades->Assign(value);
}

TExtBaseUpgrades* TExtBaseConfig::GetAnyExtUpgrades() const {
  std::set<const TExtBaseConfig*> seen;
  for (const TExtBaseConfig* c = this; c && seen.insert(c).second; c = c->GetBaseConf())
    if (c->FExtBaseUpgrades->GetCount() > 0) return c->FExtBaseUpgrades.get();
  return FExtBaseUpgrades.get();
}

void TExtBaseConfig::Assign(TPersistent* source) {
  auto* from = ObjectAs<TExtBaseConfig>(static_cast<TObject*>(source));
  if (from && Collection && from->Ident > 999999)
    throw Evq7BasicError(Format("Can not assign '%s': use preset items copy/paste", {from->GetCaption(false)}));
  const bool interactiveCopy = from && from != this && HasFlag(rfNew) && IsEditedInteractively(this);
  inherited::Assign(source);
  if (interactiveCopy) FBasedOnConf = from->Ident;
}

void TExtBaseConfig::AssignProperty(TPersistent* source, const TPropInfo* prop) {
  if (SameText(prop->Name, "ExtBaseUpgrades")) return;
  if (HasFlag(rfNew) && IsEditedInteractively(this) && ObjectAs<TExtBaseConfig>(static_cast<TObject*>(source))) {
    const std::string& name = prop->Name;
    if (name.size() >= 3 && SameText(name.substr(0, 3), "Any")) return;
    if (FindItemProperty(ClassType(), "Any" + name)) return;
  }
  inherited::AssignProperty(source, prop);
}

VQ_BEGIN_CLASS(TExtBaseConfig)
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetOvalisPreset);
VQ_PROP(BasedOnConf, &Self::FBasedOnConf, &Self::SetBasedOnConf);
VQ_PROP(BaseParams, &Self::FBaseParams, &Self::FBaseParams);
VQ_PROP(BaseDialect, &Self::GetBaseDialect, &Self::FBaseDialect);
VQ_PROP(SQLTimeout, &Self::FSQLTimeout, &Self::FSQLTimeout);
VQ_PROP(FieldNameSZ, &Self::FFieldNameSZ, &Self::FFieldNameSZ);
VQ_PROP(FastCopyDataSize, &Self::FFastCopyDataSize, &Self::FFastCopyDataSize).Default(100000);
VQ_PROP(UpcaseNames, &Self::FUpcaseNames, &Self::FUpcaseNames);
VQ_PROP(ForbidInt64, &Self::FForbidInt64, &Self::FForbidInt64);
VQ_PROP(UseAsyncSQL, &Self::FUseAsyncSQL, &Self::FUseAsyncSQL).Default(true);
VQ_PROP(ExtBaseUpgrades, &Self::GetExtBaseUpgrades, &Self::SetExtBaseUpgrades);
VQ_PROP(BCPPath, &Self::FBCPPath, &Self::FBCPPath);
VQ_PROP(LowImportData, &Self::GetLowImportData, &Self::SetLowImportData);
VQ_PROP(DBSQLClass, &Self::GetText, &Self::SetText).Index(ebtDBSQLClass);
VQ_PROP(BatchDelim, &Self::GetText, &Self::SetText).Index(ebtBatchDelim);
VQ_PROP(SQLTypeMap, &Self::GetText, &Self::SetText).Index(ebtSQLTypeMap);
VQ_PROP(SQLDatePartKind, &Self::GetText, &Self::SetText).Index(ebtSQLDatePartKind);
VQ_PROP(SQLValueMap, &Self::GetText, &Self::SetText).Index(ebtSQLValueMap);
VQ_PROP(SQLMaxSizes, &Self::GetText, &Self::SetText).Index(ebtSQLMaxSizes);
VQ_PROP(DateTimeFMT, &Self::GetText, &Self::SetText).Index(ebtDateTimeFMT);
VQ_PROP(SQLRefDBScript, &Self::GetText, &Self::SetText).Index(ebtSQLRefDBScript);
VQ_PROP(SQLLogDBScript, &Self::GetText, &Self::SetText).Index(ebtSQLLogDBScript);
VQ_PROP(SQLDBScript, &Self::GetText, &Self::SetText).Index(ebtSQLDBScript);
VQ_PROP(QualifierCH, &Self::FQualifierCH, &Self::FQualifierCH);
VQ_PROP(SQLConnInit, &Self::GetText, &Self::SetText).Index(ebtSQLConnInit);
VQ_PROP(ServerRoles, &Self::GetText, &Self::SetText).Index(ebtServerRoles);
VQ_PROP(DataBaseRoles, &Self::GetText, &Self::SetText).Index(ebtDataBaseRoles);
VQ_PROP(SQLCubeDataFormat, &Self::GetText, &Self::SetText).Index(ebtSQLCubeDataFormat);
VQ_PROP(SQLRepsDataFormat, &Self::GetText, &Self::SetText).Index(ebtSQLRepsDataFormat);
VQ_PROP(SQLTimeConversion, &Self::FSQLTimeConversion, &Self::FSQLTimeConversion);
VQ_PROP(SQLTimeWithoutSec, &Self::FSQLTimeWithoutSec, &Self::FSQLTimeWithoutSec);
VQ_PROP(SQLCaseConversion, &Self::FSQLCaseConversion, &Self::FSQLCaseConversion);
VQ_PROP(AnySQLConnInit, &Self::GetAnyText, nullptr).Index(ebtSQLConnInit).Stored(false);
VQ_PROP(AnyDBSQLClass, &Self::GetAnyText, nullptr).Index(ebtDBSQLClass).Stored(false);
VQ_PROP(AnyBatchDelim, &Self::GetAnyText, nullptr).Index(ebtBatchDelim).Stored(false);
VQ_PROP(AnyDateTimeFMT, &Self::GetAnyText, nullptr).Index(ebtDateTimeFMT).Stored(false);
VQ_PROP(AnySQLRefDBScript, &Self::GetAnyText, nullptr).Index(ebtSQLRefDBScript).Stored(false);
VQ_PROP(AnySQLLogDBScript, &Self::GetAnyText, nullptr).Index(ebtSQLLogDBScript).Stored(false);
VQ_PROP(AnySQLDBScript, &Self::GetAnyText, nullptr).Index(ebtSQLDBScript).Stored(false);
VQ_PROP(AnySQLTypeMap, &Self::GetAnyText, nullptr).Index(ebtSQLTypeMap).Stored(false);
VQ_PROP(AnySQLDatePartKind, &Self::GetAnyText, nullptr).Index(ebtSQLDatePartKind).Stored(false);
VQ_PROP(AnySQLValueMap, &Self::GetAnyText, nullptr).Index(ebtSQLValueMap).Stored(false);
VQ_PROP(AnyDataBaseRoles, &Self::GetAnyText, nullptr).Index(ebtDataBaseRoles).Stored(false);
VQ_PROP(AnyServerRoles, &Self::GetAnyText, nullptr).Index(ebtServerRoles).Stored(false);
VQ_PROP(AnySQLMaxSizes, &Self::GetAnyText, nullptr).Index(ebtSQLMaxSizes).Stored(false);
VQ_PROP(AnySQLCubeDataFormat, &Self::GetAnyText, nullptr).Index(ebtSQLCubeDataFormat).Stored(false);
VQ_PROP(AnySQLRepsDataFormat, &Self::GetAnyText, nullptr).Index(ebtSQLRepsDataFormat).Stored(false);
VQ_PROP(AnyLowImportData, &Self::GetAnyLowImportData, nullptr).Stored(false);
VQ_PROP(AnyExtUpgrades, &Self::GetAnyExtUpgrades, nullptr).Stored(false);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

TExtBaseConfigs::TExtBaseConfigs() : TReferentCollection(TExtBaseConfig::StaticClass(), 8, 8) {}

VQ_BEGIN_CLASS(TExtBaseConfigs)
VQ_END_CLASS

TBaseDialectTexts TBaseDialect::GetDialectTexts() const {
  return {Ident, FSQLTimeConversion, FSQLTimeWithoutSec, FSQLCaseConversion, FSQLPreProcDef};
}

VQ_BEGIN_CLASS(TBaseDialect)
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetOvalisPreset);
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
VQ_PROP(SQLTimeConversion, &Self::FSQLTimeConversion, &Self::FSQLTimeConversion);
VQ_PROP(SQLTimeWithoutSec, &Self::FSQLTimeWithoutSec, &Self::FSQLTimeWithoutSec);
VQ_PROP(SQLCaseConversion, &Self::FSQLCaseConversion, &Self::FSQLCaseConversion);
VQ_PROP(SQLPreProcDef, &Self::FSQLPreProcDef, &Self::FSQLPreProcDef);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

TBaseDialects::TBaseDialects() : TReferentCollection(TBaseDialect::StaticClass(), 8, 8) {}

VQ_BEGIN_CLASS(TBaseDialects)
VQ_END_CLASS

// --- report servers

TVQReportServer::TVQReportServer() : TVQReportServer(0) {}

TVQReportServer::TVQReportServer(int32_t ident)
    : TCustomNamedClassifierItem(ident), FItemsRights(std::make_unique<TLongSet2040>()) {}

TVQReportServer::~TVQReportServer() = default;

TReportServerFlags TVQReportServer::GetServerFlags() const {
  TReportServerFlags flags = FFlags;
  flags.Include(rsfNoRestFilter);
  return flags;
}

void TVQReportServer::SetServerFlag(int32_t bit, bool on) {
  if (on)
    FFlags.Include(TReportServerFlag(bit));
  else
    FFlags.Exclude(TReportServerFlag(bit));
}

void TVQReportServer::SetCubesSource(TCubeSourceType value) {
  if (value != cstPRM) FCubesSource = value;
}

void TVQReportServer::SetSyncFlag(int32_t bit, bool on) {
  auto flag = TSyncStatesFlag(bit);
  TSyncStatesFlags pair{flag};
  if (flag == ssfAutoSelfUpdate || flag == ssfWorkModulesDBs) pair = {ssfAutoSelfUpdate, ssfWorkModulesDBs};
  if (flag == ssfSendShiftsData || flag == ssfSendOnLineData) pair = {ssfSendShiftsData, ssfSendOnLineData};
  FSyncStatesFlags = on ? FSyncStatesFlags + pair : FSyncStatesFlags - pair;
}

void TVQReportServer::SetItemsRights(TLongSet2040* value) {
  if (value != FItemsRights.get()) FItemsRights->Assign(value);
}

bool TVQReportServer::IsProtected(std::string_view propName) {
  return SameText(propName, "ExtBasePass") || SameText(propName, "LogBasePass") || SameText(propName, "XMLCryptKey") ||
         inherited::IsProtected(propName);
}

namespace {

std::vector<TCashGroup*> CashGroupsOf(int32_t restaurant) {
  std::vector<TCashGroup*> groups;
  for (TCashGroup* g : RefItemsOf<TCashGroup>(kCashGroupsRefNo))
    if (g->FRestaurant.Value() == restaurant) groups.push_back(g);
  return groups;
}

TVQReportServerCashServs* CashServLinks() {
  return ObjectAs<TVQReportServerCashServs>(static_cast<TObject*>(CollectionByRefNo(kReportServerCashServsRefNo)));
}

}  // namespace

bool TVQReportServer::GetRestaurantDataBan(int32_t restaurant) {
  if (FHandlesRestaurants.Value() != 0 && !FFlags.Contains(rsfGatherAllRestaurantsData))
    return FHandlesRestaurants.Value() == restaurant;
  TVQReportServerCashServs* links = CashServLinks();
  const std::vector<TCashGroup*> groups = CashGroupsOf(restaurant);
  if (!links || groups.empty()) return false;
  for (TCashGroup* g : groups)
    if (!links->FindLink(kReportServersRefNo, Ident, g->GetIdent())) return false;
  return true;
}

void TVQReportServer::SetRestaurantDataBan(int32_t restaurant, bool value) {
  for (TCashGroup* g : CashGroupsOf(restaurant)) SetCashGroupDataBan(g->GetIdent(), value);
}

bool TVQReportServer::GetCashGroupDataBan(int32_t cashGroup) {
  TVQReportServerCashServs* links = CashServLinks();
  return links != nullptr && links->FindLink(kReportServersRefNo, Ident, cashGroup) != nullptr;
}

void TVQReportServer::SetCashGroupDataBan(int32_t cashGroup, bool value) {
  TVQReportServerCashServs* links = CashServLinks();
  if (!links) return;
  TVQReportServerCashServ* link = links->FindLink(kReportServersRefNo, Ident, cashGroup);
  if (value && !link) {
    PostNewItem<TVQReportServerCashServ>(links, [&](TVQReportServerCashServ* l) {
      l->FObjectRefNo = kReportServersRefNo;
      l->FObjectIdent = Ident;
      l->FServerIdent = TLinkToMidServer(cashGroup);
      l->FExtBaseName = FExtBaseName;
    });
  } else if (!value && link) {
    link->Delete(0, false);
  }
}

bool TVQReportServer::GetFTPSync(int32_t refNo, int32_t ident) {
  auto* items =
      ObjectAs<TVQReportServerSyncItems>(static_cast<TObject*>(CollectionByRefNo(kReportServerSyncItemsRefNo)));
  return items && items->FindSyncItem(Ident, refNo, ident);
}

void TVQReportServer::SetFTPSync(int32_t refNo, int32_t ident, bool value) {
  auto* items =
      ObjectAs<TVQReportServerSyncItems>(static_cast<TObject*>(CollectionByRefNo(kReportServerSyncItemsRefNo)));
  if (!items) return;
  TVQReportServerSyncItem* item = items->FindSyncItem(Ident, refNo, ident);
  if (value && !item) {
    PostNewItem<TVQReportServerSyncItem>(items, [&](TVQReportServerSyncItem* s) {
      s->FReportServer = TLinkToReportsServer(Ident);
      s->FObjectRefNo = refNo;
      s->FObjectIdent = ident;
    });
  } else if (!value && item) {
    item->Delete(0, false);
  }
}

int TVQReportServer::GetRefPropTypes(TRefPropTypes& types) const {
  inherited::GetRefPropTypes(types);
  TRefPropType ban;
  ban.RefNo = kRestaurantsRefNo;
  ban.TypeInfo = TypeInfoOf<TReportServerDataBan>();
  ban.ValuesRefNo = kCashGroupsRefNo;
  // The row's editor reads and writes the cash groups' links; the accessors give 0 and ignore writes.
  ban.Getter = reinterpret_cast<TPropThunk>(+[](const TObject*, const TPropInfo*) -> int64_t { return 0; });
  ban.Setter = reinterpret_cast<TPropThunk>(+[](TObject*, const TPropInfo*, int64_t) {});
  types.push_back(ban);
  if (CollectionByRefNo(kReportServerSyncItemsRefNo)) {
    for (int32_t refNo : {kReportServersRefNo, kCashGroupsRefNo}) {
      TRefPropType sync;
      sync.RefNo = uint16_t(refNo);
      sync.TypeInfo = TypeInfoOf<TReportServerFTPSync>();
      types.push_back(sync);
    }
  }
  return static_cast<int>(types.size());
}

VQ_BEGIN_CLASS(TVQReportServer)
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetOvalisPreset);
VQ_PROP(Flags, &Self::GetServerFlags, &Self::SetServerFlags);
VQ_PROP(showInactiveCashGroups, &Self::GetServerFlag, &Self::SetServerFlag)
    .Index(rsfShowInactiveCashGroups)
    .Stored(false);
VQ_PROP(DoNotExportRefsToSQL, &Self::GetServerFlag, &Self::SetServerFlag).Index(rsfDoNotExportRefsToSQL).Stored(false);
VQ_PROP(GatherAllRestaurantsData, &Self::GetServerFlag, &Self::SetServerFlag)
    .Index(rsfGatherAllRestaurantsData)
    .Stored(false);
VQ_PROP(NetworkName, &Self::FNetworkName, &Self::FNetworkName);
VQ_PROP(CubeBuilder, &Self::FCubeBuilder, &Self::FCubeBuilder).Default(true);
VQ_PROP(MineTimeOut, &Self::FMineTimeOut, &Self::FMineTimeOut).Default(tIntTime(1800000));
VQ_PROP(DataSyncher, &Self::FDataSyncher, &Self::FDataSyncher).Default(true);
VQ_PROP(CubesSource, &Self::FCubesSource, &Self::SetCubesSource).Default(cstSQL);
VQ_PROP(ItemsRights, &Self::GetItemsRights, &Self::SetItemsRights);
VQ_PROP(ExtBaseConf, &Self::FExtBaseConf, &Self::FExtBaseConf);
VQ_PROP(LogBaseConf, &Self::FLogBaseConf, &Self::FLogBaseConf);
VQ_PROP(ExtBaseName, &Self::FExtBaseName, &Self::FExtBaseName);
VQ_PROP(LogBaseName, &Self::FLogBaseName, &Self::FLogBaseName);
VQ_PROP(ExtBasePass, &Self::FExtBasePass, &Self::FExtBasePass);
VQ_PROP(LogBasePass, &Self::FLogBasePass, &Self::FLogBasePass);
VQ_PROP(LoggingType, &Self::FLoggingType, &Self::FLoggingType);
VQ_PROP(CubeTimeout, &Self::FCubeTimeout, &Self::FCubeTimeout);
VQ_PROP(FTPGetAvail, &Self::FFTPGetAvail, &Self::FFTPGetAvail).Default(true);
VQ_PROP(FTPBindAddr, &Self::FFTPBindAddr, &Self::FFTPBindAddr);
VQ_PROP(FTPDataPort, &Self::FFTPDataPort, &Self::SetFTPDataPort).Default(THTTPPort(20));
VQ_PROP(FTPInfoPort, &Self::FFTPInfoPort, &Self::SetFTPInfoPort).Default(TFTPPort(21));
VQ_PROP(HTTPGetAvail, &Self::FHTTPGetAvail, &Self::FHTTPGetAvail).Default(true);
VQ_PROP(HTTPBindAddr, &Self::FHTTPBindAddr, &Self::FHTTPBindAddr);
VQ_PROP(HTTPServPort, &Self::FHTTPServPort, &Self::SetHTTPServPort).Default(THTTPPort(80));
VQ_PROP(HTTPLogQuery, &Self::FHTTPLogQuery, &Self::FHTTPLogQuery);
VQ_PROP(HTTPLogPath, &Self::FHTTPLogPath, &Self::FHTTPLogPath);
VQ_PROP(HTTPNoLogginQueries, &Self::FHTTPNoLogginQueries, &Self::FHTTPNoLogginQueries);
VQ_PROP(HTTPLogFiles, &Self::FHTTPLogFiles, &Self::FHTTPLogFiles);
VQ_PROP(XMLServPort, &Self::FXMLServPort, &Self::SetXMLServPort);
VQ_PROP(XMLCryptKey, &Self::FXMLCryptKey, &Self::FXMLCryptKey);
VQ_PROP(XMLFilesPath, &Self::FXMLFilesPath, &Self::FXMLFilesPath);
VQ_PROP(XMLDebugPath, &Self::FXMLDebugPath, &Self::FXMLDebugPath);
VQ_PROP(WebRepsPort, &Self::FWebRepsPort, &Self::SetWebRepsPort);
VQ_PROP(WebRepsPath, &Self::FWebRepsPath, &Self::FWebRepsPath);
VQ_PROP(FastReportServerPath, &Self::FFastReportServerPath, &Self::FFastReportServerPath);
VQ_PROP(ExecuteData, &Self::FExecuteData, &Self::FExecuteData);
VQ_PROP(QDBMineType, &Self::FQDBMineType, &Self::FQDBMineType);
VQ_PROP(SyncStatesFlags, &Self::FSyncStatesFlags, &Self::FSyncStatesFlags)
    .Default(TSyncStatesFlags{ssfAutoSelfUpdate, ssfSyncReferences, ssfWorkModulesDBs, ssfSendShiftsData,
                              ssfSendOnLineData});
VQ_PROP(AutoSelfUpdate, &Self::GetSyncFlag, &Self::SetSyncFlag).Index(ssfAutoSelfUpdate).Stored(false);
VQ_PROP(SyncReferences, &Self::GetSyncFlag, &Self::SetSyncFlag).Index(ssfSyncReferences).Stored(false);
VQ_PROP(WorkModulesDBs, &Self::GetSyncFlag, &Self::SetSyncFlag).Index(ssfWorkModulesDBs).Stored(false);
VQ_PROP(SendShiftsData, &Self::GetSyncFlag, &Self::SetSyncFlag).Index(ssfSendShiftsData).Stored(false);
VQ_PROP(SendOnLineData, &Self::GetSyncFlag, &Self::SetSyncFlag).Index(ssfSendOnLineData).Stored(false);
VQ_PROP(HandlesRestaurants, &Self::FHandlesRestaurants, &Self::FHandlesRestaurants);
VQ_PROP(OnLineMaxFilesProcess, &Self::FOnLineMaxFilesProcess, &Self::FOnLineMaxFilesProcess).Default(250);
VQ_PROP(OnLineDataExportPeriod, &Self::FOnLineDataExportPeriod, &Self::FOnLineDataExportPeriod)
    .Default(tIntTime(300000));
VQ_PROP(OnlineDataTransferPeriod, &Self::FOnlineDataTransferPeriod, &Self::FOnlineDataTransferPeriod)
    .Default(tIntTime(300000));
VQ_PROP(HTTPWebPrivilege, &Self::FHTTPWebPrivilege, &Self::FHTTPWebPrivilege);
VQ_PROP(HTTPAPIPrivilege, &Self::FHTTPAPIPrivilege, &Self::FHTTPAPIPrivilege);
VQ_PROP(HTTPXMLPrivilege, &Self::FHTTPXMLPrivilege, &Self::FHTTPXMLPrivilege);
VQ_PROP(AllowConnectTo, &Self::FAllowConnectTo, &Self::FAllowConnectTo);
VQ_PROP(ShiftsMonitoringInterval, &Self::FShiftsMonitoringInterval, &Self::FShiftsMonitoringInterval).Default(28);
VQ_PROP(ShiftsMonitoringFrequency, &Self::FShiftsMonitoringFrequency, &Self::FShiftsMonitoringFrequency).Default(20);
VQ_PROP(ShiftsMonitoringRetryDelay, &Self::FShiftsMonitoringRetryDelay, &Self::FShiftsMonitoringRetryDelay).Default(24);
VQ_PROP(ShiftsMonitoringRetryLimit, &Self::FShiftsMonitoringRetryLimit, &Self::FShiftsMonitoringRetryLimit).Default(10);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

TVQReportServers::TVQReportServers() : TReferentCollection(TVQReportServer::StaticClass(), 8, 8) {
  SetIdentRange(1, INT32_MAX);
}

void TVQReportServers::AfterItemWritten(TReferentItem* item) {
  inherited::AfterItemWritten(item);
  if (TVQReportServerCashServs* links = CashServLinks()) links->UpdateExtDBNames(item);
}

VQ_BEGIN_CLASS(TVQReportServers)
VQ_END_CLASS

VQ_BEGIN_CLASS(TVQReportServerCashServ)
VQ_PROP(ObjectRefNo, &Self::FObjectRefNo, &Self::FObjectRefNo);
VQ_PROP(ObjectIdent, &Self::FObjectIdent, &Self::FObjectIdent);
VQ_PROP(ServerIdent, &Self::FServerIdent, &Self::FServerIdent);
VQ_PROP(ExtBaseName, &Self::FExtBaseName, &Self::FExtBaseName);
VQ_END_CLASS

TVQReportServerCashServs::TVQReportServerCashServs()
    : TReferentCollection(TVQReportServerCashServ::StaticClass(), 16, 16) {}

TVQReportServerCashServ* TVQReportServerCashServs::FindLink(int32_t objectRefNo, int32_t objectIdent,
                                                            int32_t cashGroup) {
  for (int32_t i = 0; i < GetCount(); ++i) {
    auto* l = static_cast<TVQReportServerCashServ*>(GetItem(i));
    if (l->FObjectRefNo == objectRefNo && l->FObjectIdent == objectIdent && l->FServerIdent.Value() == cashGroup)
      return l;
  }
  return nullptr;
}

std::string TVQReportServerCashServs::getExtDBName(TReferentItem* item) {
  if (auto* server = ObjectAs<TVQReportServer>(static_cast<TObject*>(item))) return server->FExtBaseName;
  if (auto* role = ObjectAs<TRole>(static_cast<TObject*>(item))) return role->FSQLUserName;
  throw Evq7BasicError("TVQReportServerCashServs.getExtDBName: illegal item type");
}

void TVQReportServerCashServs::UpdateExtDBNames(TReferentItem* item) {
  if (IsReadOnly() || !item || !item->GetCollection()) return;
  const std::string name = getExtDBName(item);
  const int32_t refNo = item->GetCollection()->GetRefID();
  for (int32_t i = 0; i < GetCount(); ++i) {
    auto* l = static_cast<TVQReportServerCashServ*>(GetItem(i));
    if (l->FObjectRefNo != refNo || l->FObjectIdent != item->GetIdent() || l->FExtBaseName == name) continue;
    l->BeginEdit();
    l->FExtBaseName = name;
    l->Post();
  }
}

VQ_BEGIN_CLASS(TVQReportServerCashServs)
VQ_END_CLASS

VQ_BEGIN_CLASS(TVQReportServerSyncItem)
VQ_PROP(ReportServer, &Self::FReportServer, &Self::FReportServer);
VQ_PROP(ObjectRefNo, &Self::FObjectRefNo, &Self::FObjectRefNo);
VQ_PROP(ObjectIdent, &Self::FObjectIdent, &Self::FObjectIdent);
VQ_END_CLASS

TVQReportServerSyncItems::TVQReportServerSyncItems()
    : TReferentCollection(TVQReportServerSyncItem::StaticClass(), 16, 16) {}

TVQReportServerSyncItem* TVQReportServerSyncItems::FindSyncItem(int32_t server, int32_t refNo, int32_t ident) {
  for (int32_t i = 0; i < GetCount(); ++i) {
    auto* s = static_cast<TVQReportServerSyncItem*>(GetItem(i));
    if (s->FReportServer.Value() == server && s->FObjectRefNo == refNo && s->FObjectIdent == ident) return s;
  }
  return nullptr;
}

VQ_BEGIN_CLASS(TVQReportServerSyncItems)
VQ_END_CLASS

// --- data receipt

void TCashServDataStatus::SetLastDataReceived(TDateTime value) {
  if (!HasFlag(rfLoading)) {
    const TDateTime now = Now();
    if (value.Value() > now.Value()) {
      auto* group = RefItemOf<TReferentItem>(kCashGroupsRefNo, FCashGroupID.Value());
      ProcessErrorDescr(eFutureDataReceipt, {group ? group->GetCaption(false) : std::to_string(FCashGroupID.Value())});
      value = now;
    }
  }
  FLastDataReceived = value;
}

VQ_BEGIN_CLASS(TCashServDataStatus)
VQ_PROP(ReportServerID, &Self::FReportServerID, &Self::FReportServerID);
VQ_PROP(CashGroupID, &Self::FCashGroupID, &Self::FCashGroupID);
VQ_PROP(LastDataReceived, &Self::FLastDataReceived, &Self::SetLastDataReceived);
VQ_PROP(MinLastShiftDate, &Self::FMinLastShiftDate, &Self::FMinLastShiftDate);
VQ_PROP(LastGlobalShift, &Self::FLastGlobalShift, &Self::FLastGlobalShift);
VQ_PROP(Locked, &Self::FLocked, &Self::FLocked);
VQ_END_CLASS

TCashServDataStatuses::TCashServDataStatuses() : TReferentCollection(TCashServDataStatus::StaticClass(), 16, 16) {
  SetIdentRange(1, INT32_MAX);
}

TCashServDataStatus* TCashServDataStatuses::FindStatus(int32_t reportServer, int32_t cashGroup, bool create) {
  for (int32_t i = 0; i < GetCount(); ++i) {
    auto* s = static_cast<TCashServDataStatus*>(GetItem(i));
    if (s->FReportServerID.Value() == reportServer && s->FCashGroupID.Value() == cashGroup) return s;
  }
  if (!create) return nullptr;
  return PostNewItem<TCashServDataStatus>(this, [&](TCashServDataStatus* s) {
    s->FReportServerID = TLinkToReportsServer(reportServer);
    s->FCashGroupID = TLinkToMidServer(cashGroup);
  });
}

VQ_BEGIN_CLASS(TCashServDataStatuses)
VQ_END_CLASS

}  // namespace vq
