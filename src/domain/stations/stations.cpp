#include "domain/stations/stations.h"

#include <algorithm>

#include "core/text/localize.h"
#include "domain/halls/resolutions.h"
#include "domain/halls/restaurants.h"
#include "domain/meta/enumcaptions.h"
#include "domain/model/codespaces.h"
#include "domain/model/domaindialogs.h"
#include "domain/model/itemsof.h"
#include "domain/olap/extbases.h"
#include "domain/periphery/smallcolls.h"
#include "domain/staff/access.h"
#include "domain/stations/devices.h"
#include "domain/stations/workmodules.h"
#include "refs/items/childreferent.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eNetNameInUse{.Code = 503, .Raise = 1, .NoLastError = 1, .Format = "Network ID '%s' is already in use."};
tErrorDescr eCashServerNetName{
    .Code = 559, .Raise = 1, .NoLastError = 1, .Format = "Cash Server with Network ID '%s' already exists."};
tErrorDescr eStationNetNameEmpty{.Code = 502, .Raise = 1, .NoLastError = 1, .Format = "Network ID is not defined."};
tErrorDescr eNetNameBlank{
    .Code = 614, .Raise = 1, .NoLastError = 1, .Format = "Illegal Network ID '%s'. Network ID mustn't contain spaces."};
tErrorDescr eStationNameEmpty{.Code = 501, .Raise = 1, .NoLastError = 1, .Format = "Name is not defined."};
tErrorDescr eGroupNetNameEmpty{
    .Code = 558, .Raise = 1, .NoLastError = 1, .Format = "Cash Server Network ID is not defined."};
tErrorDescr eUnknownDevice{
    .Code = 5076,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Can not activate cash station '%s': unknown devices present in cash configuration (%s)"};
tErrorDescr eDriverOSMismatch{.Code = 5062,
                              .Raise = 1,
                              .NoLastError = 1,
                              .Format = "Can not activate cash station '%s': driver '%s' operating system mistmach"};
tErrorDescr ePurposeOfRestaurant{
    .Code = 5085,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Can not activate cash station '%s', printer purpose '%s' already assigned to restaurant"};
tErrorDescr eNoVideoDriver{.Code = 504, .Raise = 1, .NoLastError = 1, .Format = "Video-driver is absent."};
tErrorDescr ePocketModuleMissing{
    .Code = 7012, .Raise = 1, .NoLastError = 1, .Format = "DevudEru.dll is missing (required for '%s' station mode)"};
tErrorDescr ePocketResolution{.Code = 7013,
                              .Raise = 1,
                              .NoLastError = 1,
                              .Format = "Cash Station resolution '%s' is not allowed for '%s' station mode"};

namespace {

constexpr std::size_t kNetNameLength = 31;
constexpr const char* kDefaultNetName = "VQ7CASH%.3d";

std::string DefaultNetName(int32_t code) { return Format(kDefaultNetName, {code}); }

// Deleting appends ":ident"; restoring cuts a suffix that starts after the
// first character.
std::string StatusNetName(const std::string& netName, TRecordStatus oldStatus, TRecordStatus newStatus, int32_t ident) {
  if (newStatus == rsDeleted && oldStatus != rsDeleted) return netName + ":" + std::to_string(ident);
  if (oldStatus == rsDeleted && newStatus != rsDeleted) {
    const auto colon = netName.find(':', 1);
    if (colon != std::string::npos) return netName.substr(0, colon);
  }
  return netName;
}

bool IsSettledItem(const TReferentItem* item) {
  return item->InLoadedCollection() && !item->HasFlag(TReferentItem::rfLoading);
}

constexpr int32_t kResolutionsRefNo = 160;
constexpr int32_t kVideoDriverClass = 1100;
constexpr int32_t kRemoteScreenClass = 1101;

// The net name a pasted copy gets.
std::string CopyNetName(const std::string& source, const char* suffix) {
  std::string name = source + suffix;
  if (name.size() > kNetNameLength) name.resize(kNetNameLength);
  return name;
}

bool IsPort(int32_t value, int32_t low) { return value >= low && value <= 65535; }

}  // namespace

std::string NormalizeNetName(std::string_view name, bool trim) {
  std::string result = UpperCase(trim ? Trim(name) : std::string(name));
  if (result.size() > kNetNameLength) result.resize(kNetNameLength);
  return result;
}

TCashStation* FindStationByNetName(TReferentCollection* collection, const std::string& name, int32_t excluded) {
  const std::string key = NormalizeNetName(name, true);
  if (key.empty() || collection == nullptr) return nullptr;
  for (int32_t i = 0; i < collection->GetCount(); ++i) {
    auto* station = ObjectAs<TCashStation>(static_cast<TObject*>(collection->At(i)));
    if (station && station->FStatus != rsDeleted && station->GetIdent() != excluded &&
        UpperCase(station->FNetName) == key)
      return station;
  }
  return nullptr;
}

void CheckNetNameUnique(const std::string& name, TCustomNamedClassifierItem* item) {
  if (name.empty() || !item->IsUsable()) return;
  auto* station = ObjectAs<TCashStation>(static_cast<TObject*>(item));
  ForEachItem<TCashGroup>(kCashGroupsRefNo, [&](TCashGroup* group) {
    if (group == item || group->FNetName != name || !group->IsUsable()) return;
    if (station && station->FCashGroup.Value() == group->GetIdent()) return;
    ProcessErrorDescr(eCashServerNetName, {name});
  });
  TReferentCollection* stations = CollectionByRefNo(kStationsRefNo);
  if (station) {
    if (FindStationByNetName(stations, name, station->GetIdent())) ProcessErrorDescr(eNetNameInUse, {name});
  } else if (TCashStation* other = FindStationByNetName(stations, name, kNoExcludedIdent)) {
    if (other->IsUsable() && other->FCashGroup.Value() != item->GetIdent()) ProcessErrorDescr(eNetNameInUse, {name});
  }
}

// --- cash groups

TCashGroup::TCashGroup() : ConfigList(std::make_unique<TCashConfList>()) {}
TCashGroup::TCashGroup(int32_t ident)
    : TCustomNamedClassifierItem(ident), ConfigList(std::make_unique<TCashConfList>()) {}
TCashGroup::~TCashGroup() = default;

TLinkToServerSyncData TCashGroup::GetServerSyncData() const {
  return TLinkToServerSyncData(GetServerSyncDataIdent(kCashGroupsRefNo, Ident));
}

TClass TCashGroup::GetRealClass() const {
  if (Ident == 0) return TCashGroup::StaticClass();
  return IsReserve() ? TCashGroupReserve::StaticClass() : TCashGroupUsual::StaticClass();
}

void TCashGroup::AssignProperty(TPersistent* source, const TPropInfo* prop) {
  if (Collection != nullptr && TPasteScope::IsPasting(Collection)) {
    auto* other = ObjectAs<TCashGroup>(static_cast<TObject*>(source));
    if (other && prop->Name == "NetName") {
      FNetName = CopyNetName(other->FNetName, IsReserve() ? "_reserve" : "_copy");
      return;
    }
    if (prop->Name == "ParentCashGroup" && IsReserve()) return;
  }
  inherited::AssignProperty(source, prop);
}

void TCashGroup::SetRestaurant(TLinkToRestaurant value) {
  SetParentPropValue(this, "Restaurant", FRestaurant.Value(), value.Value());
}

void TCashStation::SetCashGroup(TLinkToCashGroup value) {
  SetParentPropValue(this, "CashGroup", FCashGroup.Value(), value.Value());
}

TVQ7Restaurant* TCashGroup::GetRestaurant() {
  return RefItemOf<TVQ7Restaurant>(kRestaurantsRefNo, FRestaurant.Value());
}

TCashGroup* TCashGroup::GetParentCashGroup() const {
  if (!IsReserve()) return nullptr;
  TReferentCollection* groups = GetCollectionByRefNo(kCashGroupsRefNo, true, false);
  return groups ? groups->Find<TCashGroup>(FParentCashGroup.Value()) : nullptr;
}

bool TCashGroup::GetSyncFlag(int32_t index) const {
  return index >= 0 && index <= 7 && ((FSyncStatesFlags.Bits() >> index) & 1u) != 0;
}

void TCashGroup::SetSyncFlag(int32_t index, bool value) {
  if (index < 0 || GetSyncFlag(index) == value) return;
  if (index <= 7) {
    const uint32_t bit = 1u << index;
    FSyncStatesFlags =
        TSyncStatesFlags::FromBits(value ? FSyncStatesFlags.Bits() | bit : FSyncStatesFlags.Bits() & ~bit);
  }
  switch (index) {
    case ssfAutoSelfUpdate:
      SetSyncFlag(ssfWorkModulesDBs, value);
      break;
    case ssfWorkModulesDBs:
      SetSyncFlag(ssfAutoSelfUpdate, value);
      break;
    case ssfSendShiftsData:
      SetSyncFlag(ssfSendOnLineData, value);
      break;
    case ssfSendOnLineData:
      SetSyncFlag(ssfSendShiftsData, value);
      break;
    default:
      break;
  }
}

void TCashGroup::SetFTPDataPort(THTTPPort value) {
  if (IsPort(value.Value(), 0)) FFTPDataPort = value;
}

void TCashGroup::SetFTPInfoPort(TFTPPort value) {
  if (IsPort(value.Value(), -1)) FFTPInfoPort = value;
}

void TCashGroup::SetHTTPServPort(THTTPPort value) {
  if (IsPort(value.Value(), 0)) FHTTPServPort = value;
}

void TCashGroup::SetNetName(const std::string& value) {
  const std::string name = NormalizeNetName(value, true);
  if (!HasFlag(rfLoading)) CheckNetNameUnique(name, this);
  FNetName = name;
  if (FName.Value().empty()) FName = dynstr040(FNetName);
}

void TCashGroup::SetStatus(TRecordStatus value) {
  const TRecordStatus old = FStatus;
  inherited::SetStatus(value);
  if (IsSettledItem(this)) FNetName = StatusNetName(FNetName, old, FStatus, GetIdent());
}

void TCashGroup::CheckCodeUnique(bool itemDeleted) {
  inherited::CheckCodeUnique(itemDeleted);
  if (!HasFlag(rfLoading)) CheckNetNameUnique(FNetName, this);
}

namespace {

TReferentItem* ReferentOf(const TObject* object) { return ObjectAs<TReferentItem>(const_cast<TObject*>(object)); }

}  // namespace

int TCashGroup::GetRefPropTypes(TRefPropTypes& types) const {
  inherited::GetRefPropTypes(types);
  TRefPropType status;
  status.RefNo = kReportServersRefNo;
  status.ValuesRefNo = kCashServDataStatusesRefNo;
  status.TypeInfo = TypeInfoOf<TLinkToCashServDataStatus>();
  status.Getter = reinterpret_cast<TPropThunk>(+[](const TObject* object, const TPropInfo* prop) -> int64_t {
    TReferentItem* group = ReferentOf(object);
    auto* statuses = ObjectAs<TCashServDataStatuses>(CollectionByRefNo(kCashServDataStatusesRefNo));
    if (group == nullptr || statuses == nullptr) return 0;
    TCashServDataStatus* found = statuses->FindStatus(prop->Index, group->GetIdent(), false);
    return found ? found->GetIdent() : 0;
  });
  status.Setter = reinterpret_cast<TPropThunk>(+[](TObject*, const TPropInfo*, int64_t) {});
  types.push_back(status);
  return static_cast<int>(types.size());
}

void TCashGroup::Validate() {
  if (IsSettledItem(this)) {
    if (FNetName.empty()) ProcessErrorDescrNoArgs(eGroupNetNameEmpty);
    if (FNetName.find(' ') != std::string::npos) ProcessErrorDescr(eNetNameBlank, {FNetName});
  }
  inherited::Validate();
}

VQ_BEGIN_CLASS(TCashGroup)
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(Restaurant, &Self::FRestaurant, &Self::SetRestaurant);
VQ_PROP(NetName, &Self::FNetName, &Self::SetNetName);
VQ_PROP(OnLine, &Self::FOnLine, &Self::FOnLine).Default(true);
VQ_PROP(ConfigList, &Self::GetConfigList, nullptr);
VQ_PROP(NeedBackup, &Self::FNeedBackup, &Self::FNeedBackup);
VQ_PROP(BackupPath, &Self::FBackupPath, &Self::FBackupPath);
VQ_PROP(BackupCopiesQnt, &Self::FBackupCopiesQnt, &Self::SetBackupCopiesQnt);
VQ_PROP(BackupShiftQnt, &Self::FBackupShiftQnt, &Self::FBackupShiftQnt);
VQ_PROP(BackupTimeOut, &Self::FBackupTimeOut, &Self::SetBackupTimeOut);
VQ_PROP(BackupTransactionQnt, &Self::FBackupTransactionQnt, &Self::SetBackupTransactionQnt);
VQ_PROP(FTPGetAvail, &Self::FFTPGetAvail, &Self::FFTPGetAvail);
VQ_PROP(FTPBindAddr, &Self::FFTPBindAddr, &Self::FFTPBindAddr);
VQ_PROP(FTPDataPort, &Self::FFTPDataPort, &Self::SetFTPDataPort);
VQ_PROP(FTPInfoPort, &Self::FFTPInfoPort, &Self::SetFTPInfoPort);
VQ_PROP(HTTPServPort, &Self::FHTTPServPort, &Self::SetHTTPServPort);
VQ_PROP(HTTPBindAddr, &Self::FHTTPBindAddr, &Self::FHTTPBindAddr);
VQ_PROP(HTTPGetAvail, &Self::FHTTPGetAvail, &Self::FHTTPGetAvail);
VQ_PROP(HTTPLogQuery, &Self::FHTTPLogQuery, &Self::FHTTPLogQuery);
VQ_PROP(HTTPLogPath, &Self::FHTTPLogPath, &Self::FHTTPLogPath);
VQ_PROP(HTTPNoLogginQueries, &Self::FHTTPNoLogginQueries, &Self::FHTTPNoLogginQueries);
VQ_PROP(HTTPLogFiles, &Self::FHTTPLogFiles, &Self::FHTTPLogFiles);
VQ_PROP(OnLineDataExportPeriod, &Self::FOnLineDataExportPeriod, &Self::FOnLineDataExportPeriod);
VQ_PROP(SyncStatesFlags, &Self::FSyncStatesFlags, &Self::FSyncStatesFlags);
VQ_PROP(AutoSelfUpdate, &Self::GetSyncFlag, &Self::SetSyncFlag).Index(0).Stored(false);
VQ_PROP(SyncReferences, &Self::GetSyncFlag, &Self::SetSyncFlag).Index(1).Stored(false);
VQ_PROP(WorkModulesDBs, &Self::GetSyncFlag, &Self::SetSyncFlag).Index(2).Stored(false);
VQ_PROP(SendShiftsData, &Self::GetSyncFlag, &Self::SetSyncFlag).Index(3).Stored(false);
VQ_PROP(SendOnLineData, &Self::GetSyncFlag, &Self::SetSyncFlag).Index(4).Stored(false);
VQ_PROP(MonitorConnect, &Self::GetSyncFlag, &Self::SetSyncFlag).Index(5).Stored(false);
VQ_PROP(PrintLogPath, &Self::FPrintLogPath, &Self::FPrintLogPath);
VQ_PROP(TimeSyncNetName, &Self::FTimeSyncNetName, &Self::FTimeSyncNetName);
VQ_PROP(HTTPWebPrivilege, &Self::FHTTPWebPrivilege, &Self::FHTTPWebPrivilege);
VQ_PROP(HTTPAPIPrivilege, &Self::FHTTPAPIPrivilege, &Self::FHTTPAPIPrivilege);
VQ_PROP(HTTPXMLPrivilege, &Self::FHTTPXMLPrivilege, &Self::FHTTPXMLPrivilege);
VQ_PROP(ServerSyncData, &Self::GetServerSyncData, nullptr).Stored(false);
VQ_PROP(ParentCashGroup, &Self::FParentCashGroup, &Self::FParentCashGroup);
VQ_PROP(AllowConnectTo, &Self::FAllowConnectTo, &Self::FAllowConnectTo);
VQ_PROP(DestURLs, &Self::FDestURLs, &Self::FDestURLs);
VQ_PROP(HttpNotifyLogFile, &Self::FHttpNotifyLogFile, &Self::FHttpNotifyLogFile);
VQ_PROP(HttpNotifyLogLevel, &Self::FHttpNotifyLogLevel, &Self::FHttpNotifyLogLevel);
VQ_IMPLEMENTS(ICashConfigHolder);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCashGroupUsual)
VQ_END_CLASS

VQ_BEGIN_CLASS(TCashGroupReserve)
VQ_END_CLASS

TCashGroups::TCashGroups() : TClassifier(TCashGroup::StaticClass(), 16, 16) {}

void TCashGroups::CollectItemClasses(std::vector<TClass>& list) {
  list.push_back(TCashGroup::StaticClass());
  list.push_back(TCashGroupUsual::StaticClass());
  list.push_back(TCashGroupReserve::StaticClass());
}

TCashGroup* TCashGroups::FindByNetName(const std::string& name, bool includeInactive) {
  const std::string key = NormalizeNetName(name, true);
  if (key.empty()) return nullptr;
  for (int32_t i = 0; i < GetCount(); ++i) {
    auto* group = ObjectAs<TCashGroup>(static_cast<TObject*>(At(i)));
    if (group && UpperCase(group->FNetName) == key && (includeInactive || group->GetActiveHierarchy())) return group;
  }
  return nullptr;
}

VQ_BEGIN_CLASS(TCashGroups)
VQ_END_CLASS

// --- cash stations

TCashStation::TCashStation() : TCashStation(0) {}

TCashStation::TCashStation(int32_t ident)
    : TNamedClassifierItem(ident),
      ConfigList(std::make_unique<TCashConfList>()),
      FRights(std::make_unique<TLongSet2040>()),
      FPrinterAssigns(std::make_unique<TPrinterAssigns>(TPrinterAssignForCash::StaticClass())) {
  // A new station holds every right.
  FRights->SetAll();
}

TCashStation::~TCashStation() = default;

void TCashStation::AssignProperty(TPersistent* source, const TPropInfo* prop) {
  if (Collection != nullptr && TPasteScope::IsPasting(Collection) && prop->Name == "NetName")
    if (auto* other = ObjectAs<TCashStation>(static_cast<TObject*>(source))) {
      FNetName = CopyNetName(other->FNetName, "_copy");
      return;
    }
  inherited::AssignProperty(source, prop);
}

void TCashStation::SetOSType(TOSType value) {
  if (IsLive() && value != FOSType && !CheckDrivers(value, false)) {
    if (!ConfirmYesNoHook(Format(Translate("Selected OS type mistmatches installed device drivers, cash station "
                                           "'%s' will be deactivated. Do you want to continue?"),
                                 {FName.Value()})))
      Abort();
    SetStatus(rsInactive);
  }
  FOSType = value;
}

void TCashStation::SetResolution(TLinkToDisplayResolution value) {
  FResolution = value;
  if (IsLive() && (value.Value() == 5 || value.Value() == 6) && (FColors == cdBlackWhite || FColors == cd16Colors))
    FColors = cd256colors;
}

void TCashStation::SetColors(TColorDepth value) {
  FColors = value;
  if (IsLive() && (value == cdBlackWhite || value == cd16Colors) &&
      (FResolution.Value() == 5 || FResolution.Value() == 6))
    FResolution = TLinkToDisplayResolution(4);
}

bool TCashStation::GetAutoSelfUpdate() const {
  return FSyncStatesFlags.Contains(ssfAutoSelfUpdate) && FSyncStatesFlags.Contains(ssfWorkModulesDBs);
}

void TCashStation::SetAutoSelfUpdate(bool value) {
  FSyncStatesFlags = value ? TSyncStatesFlags{ssfAutoSelfUpdate, ssfWorkModulesDBs} : TSyncStatesFlags{};
}

void TCashStation::SetHTTPServPort(THTTPPort value) {
  if (IsPort(value.Value(), 0)) FHTTPServPort = value;
}

void TCashStation::SetPrinterAssigns(TPrinterAssigns* value) { FPrinterAssigns->Assign(value); }

TRefPropType PrinterAssignRefPropType() {
  TRefPropType assign;
  assign.RefNo = kPrinterPurposesRefNo;
  assign.TypeInfo = TypeInfoOf<TPrinterAssignProp>();
  // The editor reads and writes PrinterAssigns; the accessors give 0 and ignore writes.
  assign.Getter = reinterpret_cast<TPropThunk>(+[](const TObject*, const TPropInfo*) -> int64_t { return 0; });
  assign.Setter = reinterpret_cast<TPropThunk>(+[](TObject*, const TPropInfo*, int64_t) {});
  assign.ItemFilter = [](TClass, TReferentItem* purpose) {
    return purpose->GetIdent() != 6 && purpose->GetIdent() != 7 && IsItemAccessible(purpose);
  };
  return assign;
}

int TCashStation::GetRefPropTypes(TRefPropTypes& types) const {
  inherited::GetRefPropTypes(types);
  types.push_back(PrinterAssignRefPropType());
  return static_cast<int>(types.size());
}

int32_t TCashStation::GetPrinterForPurpose(int32_t purpose) {
  if (purpose == 7) return 107;
  if (const int32_t own = FPrinterAssigns->GetPrinter(purpose); own != 0) return own;
  TCashGroup* group = GetCashGroup();
  TVQ7Restaurant* restaurant = group ? group->GetRestaurant() : nullptr;
  return restaurant ? restaurant->GetPrinterAssigns()->GetPrinter(purpose) : 0;
}

void TCashStation::RefreshDerived() {
  inherited::RefreshDerived();
  if (FStatus != rsActive) return;
  TCashGroup* group = GetCashGroup();
  TVQ7Restaurant* restaurant = group ? group->GetRestaurant() : nullptr;
  if (restaurant) {
    ForEachItem<TCustomNamedClassifierItem>(kPrinterPurposesRefNo, [&](TCustomNamedClassifierItem* purpose) {
      if (FPrinterAssigns->FindItem(purpose->GetIdent()) == nullptr) return;
      if (restaurant->GetPrinterAssigns()->GetPrinter(purpose->GetIdent()) != 0)
        ProcessErrorDescr(ePurposeOfRestaurant, {FName.Value(), purpose->FName.Value()});
    });
  }
  if (FSTType != sttWinPrint && !HasModuleClass(kVideoDriverClass)) ProcessErrorDescrNoArgs(eNoVideoDriver);
  if (FSTType != sttPocket) return;
  const std::string mode = GetEnumCaption(TypeInfo_TSTType(), sttPocket);
  if (!HasModuleClass(kRemoteScreenClass)) ProcessErrorDescr(ePocketModuleMissing, {mode});
  if (auto* resolution = RefItemOf<TDisplayResolution>(kResolutionsRefNo, FResolution.Value()))
    if (resolution->FWidth >= 800 || resolution->FHeight >= 800)
      ProcessErrorDescr(ePocketResolution, {resolution->FName.Value(), mode});
}

bool TCashStation::IsLive() const { return IsSettledItem(this); }

TCashGroup* TCashStation::GetCashGroup() const { return RefItemOf<TCashGroup>(kCashGroupsRefNo, FCashGroup.Value()); }

void TCashStation::SetNetName(const std::string& value) {
  const std::string name = NormalizeNetName(value, false);
  if (!HasFlag(rfLoading) && Collection != nullptr) CheckNetNameUnique(name, this);
  FNetName = name;
}

void TCashStation::SetCode(int32_t value) {
  bool follow = false;
  if (IsLive()) {
    if (HasFlag(rfNew) && GetCashGroup() == nullptr) return;
    value = std::clamp(value, 1, 255);
    follow = value != FCode && (FNetName.empty() || FNetName == DefaultNetName(FCode));
  }
  inherited::SetCode(value);
  if (!follow) return;
  const std::string name = DefaultNetName(FCode);
  if (FindStationByNetName(Collection, name, GetIdent()) == nullptr) FNetName = name;
}

void TCashStation::SetStatus(TRecordStatus value) {
  const TRecordStatus old = FStatus;
  inherited::SetStatus(value);
  if (IsLive()) FNetName = StatusNetName(FNetName, old, FStatus, GetIdent());
}

void TCashStation::CheckCodeUnique(bool itemDeleted) {
  inherited::CheckCodeUnique(itemDeleted);
  if (!HasFlag(rfLoading)) CheckNetNameUnique(FNetName, this);
}

void TCashStation::Validate() {
  SetNetName(Trim(FNetName));
  if (FNetName.empty()) ProcessErrorDescrNoArgs(eStationNetNameEmpty);
  if (FNetName.find(' ') != std::string::npos) ProcessErrorDescr(eNetNameBlank, {FNetName});
  if (Trim(FName.Value()).empty()) ProcessErrorDescrNoArgs(eStationNameEmpty);
  CheckDrivers(FOSType, true);
  inherited::Validate();
}

bool TCashStation::HasModuleClass(int32_t modClass) const {
  for (int32_t i = 0; ConfigList && i < ConfigList->GetCount(); ++i)
    if (ConfigList->Config(i)->FModClass == modClass) return true;
  return false;
}

bool TCashStation::IsModuleCompatible(TOSType osType, const TWModDescript& module) const {
  if (FSTType == sttPocket) return module.FAClass == 1100 || module.FAClass == 1101;
  if (osType == ostDOS) return (module.FFlags & 0x100) == 0;
  if (osType == ostWindows) return (module.FFlags & 0x80) != 0;
  return false;
}

bool TCashStation::CheckDrivers(TOSType osType, bool raise) {
  if (FStatus != rsActive) return true;
  for (int32_t i = 0; ConfigList && i < ConfigList->GetCount(); ++i) {
    const TCashConfig& config = *ConfigList->Config(i);
    const TWModDescript* module = GetWorkModDescList(true)->FindModule(config.FFileName, config.FModIdent);
    if (!module) {
      if (raise) ProcessErrorDescr(eUnknownDevice, {FName.Value(), config.FFileName});
      return false;
    }
    if (!IsModuleCompatible(osType, *module)) {
      if (raise) ProcessErrorDescr(eDriverOSMismatch, {FName.Value(), module->FDispName});
      return false;
    }
  }
  return true;
}

VQ_BEGIN_CLASS(TCashStation)
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(Code, &Self::FCode, &Self::SetCode);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(NetName, &Self::FNetName, &Self::SetNetName);
VQ_PROP(Resolution, &Self::FResolution, &Self::SetResolution);
VQ_PROP(Colors, &Self::FColors, &Self::SetColors);
VQ_PROP(ConfigList, &Self::GetConfigList, nullptr);
VQ_PROP(RightLvl, &Self::FRightLvl, &Self::FRightLvl);
VQ_PROP(Rights, &Self::GetRights, &Self::SetRights);
VQ_PROP(OSType, &Self::FOSType, &Self::SetOSType);
VQ_PROP(STType, &Self::FSTType, &Self::FSTType);
VQ_PROP(DefHallPlanID, &Self::FDefHallPlanID, &Self::FDefHallPlanID);
VQ_PROP(FileManagerPath, &Self::FFileManagerPath, &Self::FFileManagerPath);
VQ_PROP(WaitDataSended, &Self::FWaitDataSended, &Self::FWaitDataSended);
VQ_PROP(AfterShiftClosure, &Self::FAfterShiftClosure, &Self::FAfterShiftClosure);
VQ_PROP(SyncStatesFlags, &Self::FSyncStatesFlags, &Self::FSyncStatesFlags);
VQ_PROP(DataSendTimeout, &Self::FDataSendTimeout, &Self::FDataSendTimeout);
VQ_PROP(ReserveCashGroupID, &Self::FReserveCashGroupID, &Self::FReserveCashGroupID);
VQ_PROP(AutoSelfUpdate, &Self::GetAutoSelfUpdate, &Self::SetAutoSelfUpdate).Stored(false);
VQ_PROP(GraphicParameters, &Self::FGraphicParameters, &Self::FGraphicParameters);
VQ_PROP(PrinterAssigns, &Self::GetPrinterAssigns, &Self::SetPrinterAssigns);
VQ_PROP(CashGroup, &Self::FCashGroup, &Self::SetCashGroup);
VQ_PROP(HTTPServPort, &Self::FHTTPServPort, &Self::SetHTTPServPort);
VQ_PROP(HTTPBindAddr, &Self::FHTTPBindAddr, &Self::FHTTPBindAddr);
VQ_PROP(HTTPGetAvail, &Self::FHTTPGetAvail, &Self::FHTTPGetAvail);
VQ_PROP(HTTPLogQuery, &Self::FHTTPLogQuery, &Self::FHTTPLogQuery);
VQ_PROP(HTTPLogPath, &Self::FHTTPLogPath, &Self::FHTTPLogPath);
VQ_PROP(HTTPNoLogginQueries, &Self::FHTTPNoLogginQueries, &Self::FHTTPNoLogginQueries);
VQ_PROP(HTTPLogFiles, &Self::FHTTPLogFiles, &Self::FHTTPLogFiles);
VQ_PROP(HTTPWebPrivilege, &Self::FHTTPWebPrivilege, &Self::FHTTPWebPrivilege);
VQ_PROP(HTTPAPIPrivilege, &Self::FHTTPAPIPrivilege, &Self::FHTTPAPIPrivilege);
VQ_PROP(HTTPXMLPrivilege, &Self::FHTTPXMLPrivilege, &Self::FHTTPXMLPrivilege);
VQ_IMPLEMENTS(ICashConfigHolder);
VQ_END_CLASS

TCashesList::TCashesList() : TClassifier(TCashStation::StaticClass(), 16, 16) {}

VQ_BEGIN_CLASS(TCashesList)
VQ_END_CLASS

void StartCashStationUnit() { RegisterExceptErrors({3001, 3013}); }

}  // namespace vq
