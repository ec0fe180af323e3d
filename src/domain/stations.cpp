#include "domain/stations.h"

#include <algorithm>

#include "domain/codespaces.h"
#include "domain/itemlookup.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eNetNameInUse{503, 1, 0, 0, 1, 0, "Network ID '%s' is already in use."};
tErrorDescr eCashServerNetName{559, 1, 0, 0, 1, 0, "Cash Server with Network ID '%s' already exists."};
tErrorDescr eStationNetNameEmpty{502, 1, 0, 0, 1, 0, "Network ID is not defined."};
tErrorDescr eNetNameBlank{614, 1, 0, 0, 1, 0, "Illegal Network ID '%s'. Network ID mustn't contain spaces."};
tErrorDescr eStationNameEmpty{501, 1, 0, 0, 1, 0, "Name is not defined."};
tErrorDescr eGroupNetNameEmpty{558, 1, 0, 0, 1, 0, "Cash Server Network ID is not defined."};
tErrorDescr eUnknownDevice{5076, 1, 0, 0, 1, 0,
                           "Can not activate cash station '%s': unknown devices present in cash configuration (%s)"};
tErrorDescr eDriverOSMismatch{5062, 1, 0, 0, 1, 0,
                              "Can not activate cash station '%s': driver '%s' operating system mistmach"};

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

bool IsLiveItem(const TReferentItem* item) {
  return item->InLoadedCollection() && !item->HasFlag(TReferentItem::rfLoading);
}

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
TCashGroup::TCashGroup(int32_t ident) : TCustomNamedClassifierItem(ident), ConfigList(std::make_unique<TCashConfList>()) {}
TCashGroup::~TCashGroup() = default;

void TCashGroup::SetNetName(const std::string& value) {
  const std::string name = NormalizeNetName(value, true);
  if (!HasFlag(rfLoading)) CheckNetNameUnique(name, this);
  FNetName = name;
  if (FName.Value().empty()) FName = dynstr040(FNetName);
}

void TCashGroup::SetStatus(TRecordStatus value) {
  const TRecordStatus old = FStatus;
  inherited::SetStatus(value);
  if (IsLiveItem(this)) FNetName = StatusNetName(FNetName, old, FStatus, GetIdent());
}

void TCashGroup::CheckCodeUnique(bool itemDeleted) {
  inherited::CheckCodeUnique(itemDeleted);
  if (!HasFlag(rfLoading)) CheckNetNameUnique(FNetName, this);
}

void TCashGroup::Validate() {
  if (IsLiveItem(this)) {
    if (FNetName.empty()) ProcessErrorDescrNoArgs(eGroupNetNameEmpty);
    if (FNetName.find(' ') != std::string::npos) ProcessErrorDescr(eNetNameBlank, {FNetName});
  }
  inherited::Validate();
}

VQ_BEGIN_CLASS(TCashGroup)
  VQ_PROP(Name, &Self::FName, &Self::SetName);
  VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
  VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
  VQ_PROP(Restaurant, &Self::FRestaurant, &Self::FRestaurant);
  VQ_PROP(NetName, &Self::FNetName, &Self::SetNetName);
  VQ_PROP(ParentCashGroup, &Self::FParentCashGroup, &Self::FParentCashGroup);
  VQ_PROP(ConfigList, &Self::GetConfigList, nullptr);
  VQ_IMPLEMENTS(ICashConfigHolder);
VQ_END_CLASS

TCashGroups::TCashGroups() : TReferentCollection(TCashGroup::StaticClass(), 16, 16) {}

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

TCashStation::TCashStation() : ConfigList(std::make_unique<TCashConfList>()) {}
TCashStation::TCashStation(int32_t ident) : TNamedClassifierItem(ident), ConfigList(std::make_unique<TCashConfList>()) {}
TCashStation::~TCashStation() = default;

bool TCashStation::IsLive() const { return IsLiveItem(this); }

TCashGroup* TCashStation::GetCashGroup() const { return ItemOf<TCashGroup>(kCashGroupsRefNo, FCashGroup.Value()); }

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

bool TCashStation::IsModuleCompatible(TOSType osType, const TWorkModuleInfo& module) const {
  if (FSTType == sttPocket) return module.AClass == 1100 || module.AClass == 1101;
  if (osType == ostDOS) return (module.Flags & 0x100) == 0;
  if (osType == ostWindows) return (module.Flags & 0x80) != 0;
  return false;
}

bool TCashStation::CheckDrivers(TOSType osType, bool raise) {
  if (FStatus != rsActive) return true;
  for (int32_t i = 0; ConfigList && i < ConfigList->GetCount(); ++i) {
    const TCashConfig& config = *ConfigList->Config(i);
    const std::optional<TWorkModuleInfo> module = FindWorkModuleHook(config.FFileName, config.FModIdent);
    if (!module) {
      if (raise) ProcessErrorDescr(eUnknownDevice, {FName.Value(), config.FFileName});
      return false;
    }
    if (!IsModuleCompatible(osType, *module)) {
      if (raise) ProcessErrorDescr(eDriverOSMismatch, {FName.Value(), module->DispName});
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
  VQ_PROP(OSType, &Self::FOSType, &Self::FOSType);
  VQ_PROP(STType, &Self::FSTType, &Self::FSTType);
  VQ_PROP(ReserveCashGroupID, &Self::FReserveCashGroupID, &Self::FReserveCashGroupID);
  VQ_PROP(CashGroup, &Self::FCashGroup, &Self::FCashGroup);
  VQ_PROP(ConfigList, &Self::GetConfigList, nullptr);
  VQ_IMPLEMENTS(ICashConfigHolder);
VQ_END_CLASS

TCashesList::TCashesList() : TReferentCollection(TCashStation::StaticClass(), 16, 16) {}

VQ_BEGIN_CLASS(TCashesList)
VQ_END_CLASS

void StartCashStationUnit() {
  CashStationRestaurantHook.Set([](TReferentItem* item) {
    auto* station = ObjectAs<TCashStation>(static_cast<TObject*>(item));
    TCashGroup* group = station ? station->GetCashGroup() : nullptr;
    return group ? group->FRestaurant.Value() : 0;
  });
  CashStationInRestaurantHook.Set([](TReferentItem* item, int32_t restaurant) {
    auto* station = ObjectAs<TCashStation>(static_cast<TObject*>(item));
    TCashGroup* group = station ? station->GetCashGroup() : nullptr;
    return group != nullptr && group->FRestaurant.Value() == restaurant;
  });
}

}  // namespace vq
