#include "domain/stations/devices.h"

#include "domain/model/itemedit.h"
#include "domain/model/itemsof.h"
#include "domain/stations/stations.h"
#include "domain/stations/workmodules.h"
#include "refs/items/childreferent.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eNoDriver{.Code = 471,
                      .Raise = 1,
                      .NoLastError = 1,
                      .Format = "Can not activate device '%s': no such driver for this station."};

namespace {

constexpr int32_t kKeepsItsTypeBits = 107;
constexpr uint32_t kDescrPrinter = 0x200, kDescrTarif = 0x800, kDescrDoser = 0x1000, kDescrCardVal = 0x2000;
constexpr int32_t kClassCustomer = 1210, kClassPager = 1230, kClassFiscal = 1200, kClassFiscalOwner = 1191;

// The modules configured at a cash station, each with the class of the entry
// that hosts it; false when the ident names no cash station.
bool StationModules(int32_t ident, std::vector<TStationModule>& out) {
  auto* station = RefItemOf<TCashStation>(kStationsRefNo, ident);
  if (station == nullptr) return false;
  out.clear();
  TCashConfList& list = *station->ConfigList;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    const TCashConfig* c = list.Config(i);
    const TCashConfig* host = list.FindHost(c);
    out.push_back({c->FFileName, c->FModIdent, c->FNumber, c->FModClass, host ? host->FModClass : 0});
  }
  return true;
}

// The description of a driver module in the server's module list; false when
// the list has none of that file and ident.
bool DescribeWorkModule(const std::string& file, int32_t ident, TWorkModuleDescription& out) {
  TWModDescript* d = GetWorkModDescList(false)->FindModule(file, ident);
  if (d == nullptr) return false;
  out.Flags = uint32_t(d->FFlags);
  out.ModuleClass = d->FAClass;
  return true;
}

// A new item of a subclass takes the subclass's bit; the order is that of GetRealClass.
struct TDeviceKind {
  TClass (*Class)();
  TDeviceType Bit;
};
constexpr TDeviceKind kDeviceKinds[] = {
    {TVQ7DoserDev::StaticClass, dtDoser},    {TVQ7Interface::StaticClass, dtInterface},
    {TVQ7CashDrawer::StaticClass, dtDrawer}, {TVQ7PrinterDev::StaticClass, dtPrinter},
    {TVQ7RaterDev::StaticClass, dtTarif},    {TVQ7ScalesDev::StaticClass, dtScales},
};

}  // namespace

std::string TVQ7DeviceDetails::GetFieldName(std::string_view propName) const {
  return NestedListFieldName(propName, "CATEGORY", "DEVICE");
}

std::string TVQ7IntfDLLs::GetFieldName(std::string_view propName) const {
  return NestedListFieldName(propName, "CASHSERV", "INTFINST");
}

TVQ7Device::TVQ7Device() : TVQ7Device(0) {}
TVQ7Device::TVQ7Device(int32_t ident)
    : TNamedClassifierItem(ident),
      details_(std::make_unique<TVQ7DeviceDetails>()),
      intfDLLs_(std::make_unique<TVQ7IntfDLLs>()) {}
TVQ7Device::~TVQ7Device() = default;

TClass TVQ7Device::GetRealClass() const {
  for (const TDeviceKind& k : kDeviceKinds)
    if (FDeviceType.Contains(k.Bit)) return k.Class();
  return TVQ7Device::StaticClass();
}

void TVQ7Device::InitNew() {
  inherited::InitNew();
  for (const TDeviceKind& k : kDeviceKinds)
    if (ClassType()->InheritsFrom(k.Class())) FDeviceType.Include(k.Bit);
}

bool TVQ7Device::IsDriverPresent() {
  if (FHwRelink || GetIsInterface()) return true;
  if (GetIsDrawer() && GetMainParentIdent() == 0) return true;
  std::vector<TStationModule> modules;
  if (FStation.Value() == 0 || !StationModules(FStation.Value(), modules)) return false;
  for (const TStationModule& m : modules)
    if (SameText(m.FileName, FModule.Value()) && m.ModIdent == FModuleIdent && m.Number == FModuleNum) return true;
  return false;
}

bool TVQ7Device::HasFiscalDriver() {
  std::vector<TStationModule> modules;
  if (FStation.Value() == 0 || !StationModules(FStation.Value(), modules)) return false;
  for (const TStationModule& m : modules)
    if (SameText(m.FileName, FModule.Value()) && m.Number == FModuleNum)
      return m.ModuleClass == kClassFiscal || m.OwnerModuleClass == kClassFiscalOwner;
  return false;
}

bool TVQ7Device::IsUsable() {
  if (!inherited::IsUsable() || !IsDriverPresent()) return false;
  if (FStation.Value() == 0) return true;
  TReferentItem* station = FindItemByRefNo(kStationsRefNo, FStation.Value(), false);
  return station && station->IsUsable();
}

bool TVQ7Device::IsEffectivelyActive() { return GetIsInterface() || inherited::IsEffectivelyActive(); }

void TVQ7Device::RefreshDerived() {
  inherited::RefreshDerived();
  if (!IsDriverPresent()) ProcessErrorDescr(eNoDriver, {FName.Value()});
}

void TVQ7Device::Validate() {
  // The item-level part of switching off: the edit around it belongs to the caller's post.
  if (FStatus == rsActive && !IsDriverPresent()) FStatus = rsInactive;
  inherited::Validate();
}

void TVQ7Device::PlacedUnderParent(TReferentItem* parent, int32_t origin) {
  inherited::PlacedUnderParent(parent, origin);
  TReferentCollection* stations = parent ? parent->GetCollection() : nullptr;
  if (origin != 0 || FStatus != rsActive || !ObjectAs<TCashStation>(parent) || Collection == nullptr ||
      Collection->IsServerSynchronised() || !Collection->IsLoaded() || stations == nullptr || !stations->IsLoaded() ||
      IsDriverPresent())
    return;
  const auto switchOff = [this] {
    FStatus = rsInactive;
    FModuleNum = 0;
  };
  if (IsEditing())
    switchOff();
  else
    EditAndPost(this, switchOff);
}

void TVQ7Device::SetStation(TLinkToStation value) {
  SetParentPropValue(this, "Station", FStation.Value(), value.Value());
}

void TVQ7Device::SetModuleIdent(int32_t value) {
  FModuleIdent = value;
  TWorkModuleDescription d;
  if (!DescribeWorkModule(FModule.Value(), value, d)) return;
  (d.Flags & kDescrCardVal) ? FDeviceType.Include(dtCardVal) : FDeviceType.Exclude(dtCardVal);
  d.ModuleClass == kClassPager ? FDeviceType.Include(dtPager) : FDeviceType.Exclude(dtPager);
  d.ModuleClass == kClassCustomer ? FDeviceType.Include(dtCustomer) : FDeviceType.Exclude(dtCustomer);
}

bool TVQ7Device::GetIntfDLL(int32_t cashGroup, std::string& file, int32_t& fileNum) {
  TVQ7IntfDLL* e = intfDLLs_->Find(cashGroup);
  if (e == nullptr) return false;
  file = e->FIntfFile;
  fileNum = e->FFileNum;
  return true;
}

void TVQ7Device::SetIntfDLL(int32_t cashGroup, const std::string& file, int32_t modIdent, int32_t fileNum) {
  TVQ7IntfDLL* e = intfDLLs_->Find(cashGroup);
  if (file.empty()) {
    if (e) intfDLLs_->DeleteAndFree(e);
  } else {
    if (e == nullptr) e = static_cast<TVQ7IntfDLL*>(intfDLLs_->CreateItem(cashGroup));
    e->FIntfFile = file;
    e->FModIdent = modIdent;
    e->FFileNum = fileNum;
  }
  RecomputeDeviceType();
}

void TVQ7Device::RecomputeDeviceType() {
  if (Ident == kKeepsItsTypeBits) return;
  TDeviceTypes found;
  for (int32_t i = 0; i < intfDLLs_->GetCount(); ++i) {
    auto* e = static_cast<TVQ7IntfDLL*>(intfDLLs_->GetItem(i));
    // Only the entries of usable cash groups count.
    TReferentItem* group = FindItemByRefNo(kCashGroupsRefNo, e->GetIdent(), false);
    if (group == nullptr || !group->IsUsable()) continue;
    TWorkModuleDescription d;
    if (!DescribeWorkModule(e->FIntfFile, e->FModIdent, d)) continue;
    if (d.Flags & kDescrPrinter) found.Include(dtPrinter);
    if (d.Flags & kDescrTarif) found.Include(dtTarif);
    if (d.Flags & kDescrDoser) found.Include(dtDoser);
    if (d.Flags & kDescrCardVal) found.Include(dtCardVal);
    if (d.ModuleClass == kClassCustomer) found.Include(dtCustomer);
    if (d.ModuleClass == kClassPager) found.Include(dtPager);
  }
  const uint32_t replaced = (1u << dtPrinter) | (1u << dtTarif) | (1u << dtDoser) | (1u << dtCardVal);
  FDeviceType = TDeviceTypes::FromBits((FDeviceType.Bits() & ~replaced & 0xFFFF) | found.Bits());
}

void TVQ7Device::SetDetails(TVQ7DeviceDetails* v) {
  if (v != details_.get()) details_->Assign(v);
}

void TVQ7Device::SetIntfDLLs(TVQ7IntfDLLs* v) {
  if (v != intfDLLs_.get()) intfDLLs_->Assign(v);
  RecomputeDeviceType();
}

TVQ7Devices::TVQ7Devices() : TClassifier(TVQ7Device::StaticClass(), 32, 32) {}

std::string TVQ7Devices::GetFieldName(std::string_view propName) const {
  if (propName == "Details") return "DeviceDetails";
  if (propName == "VQ7IntfDLLs") return "InterfaceDLL";
  return inherited::GetFieldName(propName);
}

int32_t TVQ7Devices::GetRight(int32_t operation, TReferentItem* item) {
  auto* device = ObjectAs<TVQ7Device>(static_cast<TObject*>(item));
  return device && device->GetIsInterface() ? kInterfaceDevicesRight : inherited::GetRight(operation, item);
}

void TVQ7Devices::CollectItemClasses(std::vector<TClass>& list) {
  list.push_back(TVQ7Device::StaticClass());
  for (TClass (*cls)() : {TVQ7Interface::StaticClass, TVQ7CashDrawer::StaticClass, TVQ7PrinterDev::StaticClass,
                          TVQ7RaterDev::StaticClass, TVQ7DoserDev::StaticClass, TVQ7ScalesDev::StaticClass})
    list.push_back(cls());
}

TVQ7Device* TVQ7Devices::FindInterfaceByDLL(const std::string& name) const {
  for (int32_t i = 0; i < GetCount(); ++i) {
    auto* d = static_cast<TVQ7Device*>(GetItem(i));
    if (d->GetIsInterface() && SameText(d->FDefIntfDLL, name)) return d;
  }
  return nullptr;
}

VQ_BEGIN_CLASS(TVQ7DeviceDetail)
VQ_PROP(DeviceID, &Self::FDeviceID, &Self::FDeviceID);
VQ_END_CLASS
VQ_BEGIN_CLASS(TVQ7DeviceDetails)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVQ7IntfDLL)
VQ_PROP(LinkServ, &Self::FLinkServ, &Self::FLinkServ);
VQ_PROP(IntfFile, &Self::FIntfFile, &Self::FIntfFile);
VQ_PROP(FileNum, &Self::FFileNum, &Self::FFileNum);
VQ_PROP(ModIdent, &Self::FModIdent, &Self::FModIdent);
VQ_END_CLASS
VQ_BEGIN_CLASS(TVQ7IntfDLLs)
VQ_END_CLASS

VQ_BEGIN_CLASS(TVQ7Device)
VQ_PROP(DeviceType, &Self::FDeviceType, &Self::FDeviceType);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(Module, &Self::FModule, &Self::FModule);
VQ_PROP(ModuleIdent, &Self::FModuleIdent, &Self::SetModuleIdent);
VQ_PROP(ModuleNum, &Self::FModuleNum, &Self::FModuleNum);
VQ_PROP(Details, &Self::GetDetails, &Self::SetDetails);
VQ_PROP(LPClassification, &Self::FLPClassification, &Self::FLPClassification);
VQ_PROP(AutoServPosition, &Self::FAutoServPosition, &Self::FAutoServPosition);
VQ_PROP(LogAll, &Self::GetLogAll, &Self::SetLogAll).Stored(false);
VQ_PROP(ConfReg, &Self::GetConfReg, &Self::SetConfReg).Stored(false);
VQ_PROP(OrderXML, &Self::GetOrderXML, &Self::SetOrderXML).Stored(false);
VQ_PROP(FiscalTest, &Self::GetFiscalTest, &Self::SetFiscalTest).Stored(false);
VQ_PROP(HwRelink, &Self::FHwRelink, &Self::FHwRelink);
VQ_PROP(UnfiscalPayXmlMode, &Self::FUnfiscalPayXmlMode, &Self::FUnfiscalPayXmlMode);
VQ_PROP(FundsAccountingPlace, &Self::FFundsAccountingPlace, &Self::FFundsAccountingPlace);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetOvalisPreset);
VQ_PROP(Number, &Self::FNumber, &Self::FNumber);
VQ_PROP(MinVersion, &Self::FMinVersion, &Self::FMinVersion);
VQ_PROP(VQ7IntfDLLs, &Self::GetIntfDLLs, &Self::SetIntfDLLs);
VQ_PROP(Station, &Self::GetStation, &Self::SetStation);
VQ_PROP(DefIntfDLL, &Self::FDefIntfDLL, &Self::FDefIntfDLL);
VQ_PROP(MaxPayTextFormat, &Self::FMaxPayTextFormat, &Self::FMaxPayTextFormat);
VQ_PROP(CscLinkIniName, &Self::FCscLinkIniName, &Self::FCscLinkIniName);
VQ_PROP(CscLinkLogin, &Self::FCscLinkLogin, &Self::FCscLinkLogin);
VQ_PROP(CscLinkPassword, &Self::FCscLinkPassword, &Self::FCscLinkPassword);
VQ_PROP(CurrenciesOrder, &Self::FCurrenciesOrder, &Self::FCurrenciesOrder);
VQ_PROP(DishXMLAttrs, &Self::FDishXMLAttrs, &Self::FDishXMLAttrs);
VQ_PROP(ReceiptXMLScript, &Self::FReceiptXMLScript, &Self::FReceiptXMLScript);
VQ_PROP(isPrinter, &Self::GetIsPrinter, nullptr).Stored(false);
VQ_PROP(isDrawer, &Self::GetIsDrawer, nullptr).Stored(false);
VQ_PROP(isInterface, &Self::GetIsInterface, nullptr).Stored(false);
VQ_PROP(isTariff, &Self::GetIsTariff, nullptr).Stored(false);
VQ_PROP(isDoser, &Self::GetIsDoser, nullptr).Stored(false);
VQ_PROP(isCardVal, &Self::GetIsCardVal, nullptr).Stored(false);
VQ_PROP(isScales, &Self::GetIsScales, nullptr).Stored(false);
VQ_PROP(NonFiscalOnly, &Self::FNonFiscalOnly, &Self::FNonFiscalOnly);
VQ_PROP(AlwaysCloseShift, &Self::FAlwaysCloseShift, &Self::FAlwaysCloseShift);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

VQ_BEGIN_CLASS(TVQ7Interface)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVQ7CashDrawer)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVQ7PrinterDev)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVQ7RaterDev)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVQ7DoserDev)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVQ7ScalesDev)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVQ7Devices)
VQ_END_CLASS

}  // namespace vq
