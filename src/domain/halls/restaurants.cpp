#include "domain/halls/restaurants.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "domain/menu/menuitems.h"
#include "domain/meta/reftables.h"
#include "domain/model/cellarbycodes.h"
#include "domain/model/editstate.h"
#include "domain/model/helpers_p.h"
#include "domain/model/itemsof.h"
#include "domain/model/presetrule.h"
#include "domain/money/currencies.h"
#include "domain/settings/parameters.h"
#include "domain/staff/access.h"
#include "domain/stations/stations.h"
#include "refs/items/childreferent.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"

namespace vq {

tErrorDescr eNoNationalCurrency{
    .Code = 5401, .Raise = 1, .NoLastError = 1, .Format = "National currency not specified"};
tErrorDescr ePurposeAssignedToCash{
    .Code = 5402,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Can not activate restaurant '%s', printer purpose '%s' already assigned to cash station"};
tErrorDescr ePurposeDeviceTypes{.Code = 5403,
                                .Raise = 1,
                                .NoLastError = 1,
                                .Format = "%s (%d): Printer purposes support only printing device types"};
tErrorDescr eDefaultTariffDetail{.Code = 5404,
                                 .Raise = 1,
                                 .NoLastError = 1,
                                 .Format = "Can not replace, remove or deactivate default tariff detail '%s'"};

namespace {

// A coordinate is kept in 10^-10 degrees.
bool CoordinateWithin(TCoordinate value, int64_t degrees) {
  return std::llabs(value.Value()) <= degrees * 10000000000LL;
}

}  // namespace

// --- printer purposes

void TPrinterPurpose::SetPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }

void TPrinterPurpose::SetDeviceTypes(TDeviceTypes value) {
  const TDeviceTypes printing{dtPrinter, dtCardVal, dtPager, dtCustomer};
  if ((value - printing).Bits() != 0) ProcessErrorDescr(ePurposeDeviceTypes, {GetCaption(false), Ident});
  FDeviceTypes = value;
}

void TPrinterPurpose::SetPurposeFlag(int32_t bit, int32_t value) {
  FFlags = TPrinterPurposeFlags::FromBits(WithBit(FFlags.Bits(), bit, value == 1));
}

VQ_BEGIN_CLASS(TPrinterPurpose)
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetPreset);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(RestOnly, &Self::GetPurposeFlag, &Self::SetPurposeFlag).Index(0).Stored(false);
VQ_PROP(Logger, &Self::GetPurposeFlag, &Self::SetPurposeFlag).Index(1).Stored(false);
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(DeviceTypes, &Self::FDeviceTypes, &Self::SetDeviceTypes);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

VQ_BEGIN_CLASS(TPrinterAssign)
VQ_PROP(Printer, &Self::FPrinter, &Self::FPrinter);
VQ_END_CLASS

VQ_BEGIN_CLASS(TPrinterAssignForRestaurant)
VQ_END_CLASS

VQ_BEGIN_CLASS(TPrinterAssignForCash)
VQ_END_CLASS

TPrinterAssigns::TPrinterAssigns() : TPrinterAssigns(TPrinterAssignForRestaurant::StaticClass()) {}

TPrinterAssigns::TPrinterAssigns(TClass itemClass) : TFieldedSortCollection(itemClass, 8, 8) { Duplicates = dupIgnore; }

std::string TPrinterAssigns::GetFieldName(std::string_view propName) const {
  if (propName == "$Imposible$") return "PURPOSE";
  if (propName == "$PRNTFIELD$") return "OBJID";
  // Restaurants and cash stations share the table.
  if (propName == "$PRNTREFNO$") return "REFNO";
  return TFieldedSortCollection::GetFieldName(propName);
}

int32_t TPrinterAssigns::GetPrinter(int32_t purpose) {
  auto* assign = static_cast<TPrinterAssign*>(FindItem(purpose));
  return assign ? assign->FPrinter : 0;
}

void TPrinterAssigns::SetPrinter(int32_t purpose, int32_t printer) {
  auto* assign = static_cast<TPrinterAssign*>(FindItem(purpose));
  if (printer == 0) {
    if (assign) DeleteAndFree(assign);
    return;
  }
  if (!assign) assign = static_cast<TPrinterAssign*>(CreateItem(purpose));
  assign->FPrinter = printer;
}

VQ_BEGIN_CLASS(TPrinterAssigns)
VQ_END_CLASS

// --- regions and concepts

void TVQ7RestaurantRegion::SetStatus(TRecordStatus value) {
  if (value == rsActive && FStatus != rsActive && IsLiveItem(this)) {
    auto* national = static_cast<TCurrency*>(FindItemByRefNo(kCurrenciesRefNo, FNationalCurrency.Value(), true));
    if (national->GetRate().Value() != kRateOne) ProcessErrorDescr(eNationalRate, {national->GetCaption(false)});
    if (national->FGroup != 0) ProcessErrorDescr(eDishLimitedNational, {national->GetCaption(false)});
    if (national->FMaxPercent.Value() != kPercent100)
      ProcessErrorDescr(eNationalMaxPercent, {national->GetCaption(false)});
  }
  inherited::SetStatus(value);
}

VQ_BEGIN_CLASS(TVQ7RestaurantRegion)
VQ_PROP_T(UTCOffsets, TypeInfo_TDTInterval(), &Self::FUTCOffsets, &Self::FUTCOffsets);
VQ_PROP(NationalCurrency, &Self::FNationalCurrency, &Self::FNationalCurrency);
VQ_END_CLASS

VQ_BEGIN_CLASS(TVQ7RestaurantConcept)
VQ_END_CLASS

// --- restaurants

TVQ7Restaurant::TVQ7Restaurant() : TVQ7Restaurant(0) {}

TVQ7Restaurant::TVQ7Restaurant(int32_t ident)
    : TNamedClassifierItem(ident), FPrinterAssigns(std::make_unique<TPrinterAssigns>()) {}

TVQ7Restaurant::~TVQ7Restaurant() = default;

TLinkToCurrency TVQ7Restaurant::GetBasicCurrency() {
  TReferentCollection* currencies = CollectionByRefNo(kCurrenciesRefNo);
  for (int32_t i = 0; currencies && i < currencies->GetCount(); ++i) {
    auto* c = ObjectAs<TCurrency>(static_cast<TObject*>(currencies->GetItem(i)));
    if (c && c->IsUsable() && c->IsBasic()) return TLinkToCurrency(c->GetIdent());
  }
  return TLinkToCurrency(0);
}

TLinkToCurrency TVQ7Restaurant::GetNationalCurrency() {
  if (Ident == 0) return TLinkToCurrency(0);
  auto* region = RefItemOf<TVQ7RestaurantRegion>(kRestaurantRegionsRefNo, FRegion.Value());
  return region ? region->FNationalCurrency : TLinkToCurrency(0);
}

int32_t TVQ7Restaurant::GetFullRestaurantCode() { return GetRestaurantFullCode(FCode); }

void TVQ7Restaurant::SetLocationLat(TCoordinate value) {
  if (CoordinateWithin(value, 90)) FLocationLat = value;
}

void TVQ7Restaurant::SetLocationLong(TCoordinate value) {
  if (CoordinateWithin(value, 180)) FLocationLong = value;
}

void TVQ7Restaurant::SetStatus(TRecordStatus value) {
  if (value == rsActive && FStatus != rsActive && IsLiveItem(this)) {
    // A purpose may be served by the restaurant or by its cash stations, not both.
    for (TCashStation* cash : RefItemsOf<TCashStation>(kStationsRefNo)) {
      TCashGroup* group = cash->GetCashGroup();
      if (!group || !group->IsUsable() || group->FRestaurant.Value() != Ident) continue;
      for (int32_t k = 0; k < FPrinterAssigns->GetCount(); ++k) {
        const int32_t purpose = FPrinterAssigns->GetItem(k)->GetIdent();
        if (cash->GetPrinterAssigns()->FindItem(purpose))
          ProcessErrorDescr(ePurposeAssignedToCash,
                            {GetCaption(false), GetRefItemCaption(kPrinterPurposesRefNo, purpose, false)});
      }
    }
    if (GetNationalCurrency().Value() == 0) ProcessErrorDescrNoArgs(eNoNationalCurrency);
  }
  inherited::SetStatus(value);
}

void TVQ7Restaurant::Validate() {
  inherited::Validate();
  Cellarby4CodeController().CheckCode(this, FCellarbyCode.Value());
}

void TVQ7Restaurant::FillRequiredProps(TStrings& list) {
  inherited::FillRequiredProps(list);
  Cellarby4CodeController().FillRequiredProps(list);
}

void TVQ7Restaurant::ValidateProps(int32_t refNo, TStrings& list) {
  inherited::ValidateProps(refNo, list);
  Cellarby4CodeController().ValidateProps(refNo, list);
}

std::string TVQ7Restaurant::GetNotifierKey(bool printerAssigns) const {
  return printerAssigns ? std::to_string(kRestaurantsRefNo) + std::to_string(Ident) : std::to_string(Ident);
}

int TVQ7Restaurant::GetRefPropTypes(TRefPropTypes& types) const {
  inherited::GetRefPropTypes(types);
  types.push_back(PrinterAssignRefPropType());
  return static_cast<int>(types.size());
}

VQ_BEGIN_CLASS(TVQ7Restaurant)
VQ_PROP(ExtCode, &Self::FExtCode, &Self::SetExtCode);
VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
VQ_PROP(Owner, &Self::FOwner, &Self::FOwner);
VQ_PROP(Concept, &Self::FConcept, &Self::FConcept);
VQ_PROP(Region, &Self::FRegion, &Self::FRegion);
VQ_PROP(Franchise, &Self::FFranchise, &Self::FFranchise);
VQ_PROP(BasicCurrency, &Self::GetBasicCurrency, &Self::FBasicCurrency);
VQ_PROP(NationalCurrency, &Self::GetNationalCurrency, nullptr).Stored(false);
VQ_PROP(RightLvl, &Self::FRightLvl, &Self::FRightLvl);
VQ_PROP(Address, &Self::FAddress, &Self::FAddress);
VQ_PROP(CB4TradeGroup, &Self::FCB4TradeGroup, &Self::FCB4TradeGroup);
VQ_PROP(CB4Price, &Self::FCB4Price, &Self::FCB4Price);
VQ_PROP(CellarbyCode, &Self::FCellarbyCode, &Self::FCellarbyCode);
VQ_PROP(OpeningDate, &Self::FOpeningDate, &Self::FOpeningDate);
VQ_PROP(LocationLat, &Self::FLocationLat, &Self::SetLocationLat);
VQ_PROP(LocationLong, &Self::FLocationLong, &Self::SetLocationLong);
VQ_PROP(AddressGUID, &Self::FAddressGUID, &Self::FAddressGUID);
VQ_PROP(OperationalHours, &Self::FOperationalHours, &Self::FOperationalHours);
VQ_PROP(FullRestaurantCode, &Self::GetFullRestaurantCode, nullptr).Stored(false);
VQ_PROP(PrinterAssigns, &Self::GetPrinterAssigns, &Self::SetPrinterAssigns);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

TVQ7Restaurants::TVQ7Restaurants() : TClassifier(TVQ7Restaurant::StaticClass(), 16, 16) {}

VQ_BEGIN_CLASS(TVQ7Restaurants)
VQ_END_CLASS

// --- colour schemes

VQ_BEGIN_CLASS(TVQ7ColorMapping)
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(Parent, &Self::FParent, &Self::FParent);
VQ_END_CLASS

VQ_BEGIN_CLASS(TVQ7ColorSchemeDetail)
VQ_PROP(MappedValue, &Self::FMappedValue, &Self::FMappedValue);
VQ_END_CLASS

TVQ7ColorSchemeDetails::TVQ7ColorSchemeDetails()
    : TFieldedSortCollection(TVQ7ColorSchemeDetail::StaticClass(), 16, 16) {
  Duplicates = dupIgnore;
}

std::string TVQ7ColorSchemeDetails::GetFieldName(std::string_view propName) const {
  if (propName == "$Imposible$") return "COLORMAPPING";
  if (propName == "$PRNTFIELD$") return "COLORSCHEME";
  return TFieldedSortCollection::GetFieldName(propName);
}

VQ_BEGIN_CLASS(TVQ7ColorSchemeDetails)
VQ_END_CLASS

TVQ7ColorScheme::TVQ7ColorScheme() : TVQ7ColorScheme(0) {}

TVQ7ColorScheme::TVQ7ColorScheme(int32_t ident)
    : TNamedClassifierItem(ident), FDetails(std::make_unique<TVQ7ColorSchemeDetails>()) {}

TVQ7ColorScheme::~TVQ7ColorScheme() = default;

void TVQ7ColorScheme::SetPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }

int TVQ7ColorScheme::GetRefPropTypes(TRefPropTypes& types) const {
  inherited::GetRefPropTypes(types);
  TRefPropType mapping;
  mapping.RefNo = kColorMappingsRefNo;
  mapping.TypeInfo = TypeInfoOf<TColorMapping>();
  mapping.Getter = reinterpret_cast<TPropThunk>(+[](const TObject*, const TPropInfo*) -> int64_t { return 0; });
  mapping.Setter = reinterpret_cast<TPropThunk>(+[](TObject*, const TPropInfo*, int64_t) {});
  mapping.ItemFilter = [](TClass, TReferentItem* candidate) {
    auto* m = ObjectAs<TVQ7ColorMapping>(static_cast<TObject*>(candidate));
    return m != nullptr && m->GetIdent() != 0 && m->FParent.Value() == 0;
  };
  types.push_back(mapping);
  return static_cast<int>(types.size());
}

VQ_BEGIN_CLASS(TVQ7ColorScheme)
VQ_PROP(Details, &Self::GetDetails, &Self::SetDetails);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetPreset);
VQ_PROP(GraphStyle, &Self::FGraphStyle, &Self::FGraphStyle);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

TVQ7ColorSchemes::TVQ7ColorSchemes() : TReferentCollection(TVQ7ColorScheme::StaticClass(), 8, 8) {}

std::string TVQ7ColorSchemes::GetFieldName(std::string_view propName) const {
  if (propName == "Details") return "ColorSchemeDetails";
  return TReferentCollection::GetFieldName(propName);
}

VQ_BEGIN_CLASS(TVQ7ColorSchemes)
VQ_END_CLASS

// --- tariffs

void TTariffDetail::SetTariffFlag(int32_t bit, bool on) {
  FFlags = TTariffDetailFlags::FromBits(WithBit(FFlags.Bits(), bit, on));
}

void TTariffDetail::SetLinkedTariffId(TLinkToVQ7MenuItemTarif value) {
  FLinkedTariffId = value;
  if (value.Value() != 0) FFlags.Exclude(tdSwitchOff);
}

void TTariffDetail::GetSecondaryKey(int32_t orderType, std::string& key) {
  if (orderType != 0) return inherited::GetSecondaryKey(orderType, key);
  key.resize(8);
  const int32_t item = FTarifMenuItem.Value();
  std::memcpy(key.data(), &item, 4);
  const uint32_t priority = SortableInt(FPriority);
  for (int i = 0; i < 4; ++i) key[4 + i] = static_cast<char>((priority >> (24 - 8 * i)) & 0xFF);
}

bool TTariffDetail::IsDefaultDetail() {
  auto* details = ObjectAs<TTariffDetails>(Collection);
  if (!details) return false;
  std::vector<TTariffDetail*> list = details->DetailsOf(FTarifMenuItem.Value());
  return !list.empty() && list.front() == this;
}

void TTariffDetail::SetStatus(TRecordStatus value) {
  const bool leaves = (value != rsActive && FStatus == rsActive) || (value == rsDeleted && FStatus != rsDeleted);
  if (leaves && IsLiveItem(this) && !HasFlag(rfNew) && IsDefaultDetail())
    ProcessErrorDescr(eDefaultTariffDetail, {GetCaption(false)});
  inherited::SetStatus(value);
}

void TTariffDetail::RefreshDerived() {
  inherited::RefreshDerived();
  if (!IsLiveItem(this)) return;
  // Called before the new status is stored: the detail walks as active.
  RestoreOnExit<TRecordStatus> active(FStatus, rsActive);
  CheckTariffCycle(ObjectAs<TVQ7MenuItem>(FindItemByRefNo(kMenuItemsRefNo, FTarifMenuItem.Value(), false)));
}

VQ_BEGIN_CLASS(TTariffDetail)
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(ReplaceTariffName, &Self::GetTariffFlag, &Self::SetTariffFlag).Index(0).Stored(false);
VQ_PROP(TariffSwitchOff, &Self::GetTariffFlag, &Self::SetTariffFlag).Index(1).Stored(false);
VQ_PROP(Priority, &Self::FPriority, &Self::FPriority);
VQ_PROP(Price, &Self::FPrice, &Self::FPrice);
VQ_PROP(TariffDetailPeriod, &Self::FTariffDetailPeriod, &Self::FTariffDetailPeriod);
VQ_PROP(TariffDetailCOT, &Self::FTariffDetailCOT, &Self::FTariffDetailCOT);
VQ_PROP(TariffDetailUOT, &Self::FTariffDetailUOT, &Self::FTariffDetailUOT);
VQ_PROP(TariffDetailTable, &Self::FTariffDetailTable, &Self::FTariffDetailTable);
VQ_PROP(TariffDetailGuestType, &Self::FTariffDetailGuestType, &Self::FTariffDetailGuestType);
VQ_PROP(TariffDetailTarifficType, &Self::FTariffDetailTarifficType, &Self::FTariffDetailTarifficType);
VQ_PROP(TariffDetailQLSDefaulter, &Self::FTariffDetailQLSDefaulter, &Self::FTariffDetailQLSDefaulter);
VQ_PROP(TariffDetailMaxDuration, &Self::FTariffDetailMaxDuration, &Self::FTariffDetailMaxDuration);
VQ_PROP(TariffDetailFromGuest, &Self::FTariffDetailFromGuest, &Self::FTariffDetailFromGuest);
VQ_PROP(TariffDetailToGuest, &Self::FTariffDetailToGuest, &Self::FTariffDetailToGuest);
VQ_PROP(TariffDetailConsumPercent, &Self::FTariffDetailConsumPercent, &Self::FTariffDetailConsumPercent);
VQ_PROP(TariffDetailBonusPercent, &Self::FTariffDetailBonusPercent, &Self::FTariffDetailBonusPercent);
VQ_PROP(LinkedTariffId, &Self::FLinkedTariffId, &Self::SetLinkedTariffId);
VQ_PROP(TarifMenuItem, &Self::FTarifMenuItem, &Self::FTarifMenuItem);
VQ_END_CLASS

TTariffDetails::TTariffDetails() : TPriorityCollection(TTariffDetail::StaticClass(), 32, 32) {}

std::vector<TTariffDetail*> TTariffDetails::DetailsOf(int32_t menuItem) const {
  std::vector<TTariffDetail*> list;
  for (int32_t i = 0; i < GetCount(); ++i) {
    auto* d = static_cast<TTariffDetail*>(GetItem(i));
    if (d->FTarifMenuItem.Value() == menuItem) list.push_back(d);
  }
  std::stable_sort(list.begin(), list.end(),
                   [](TTariffDetail* a, TTariffDetail* b) { return a->FPriority < b->FPriority; });
  return list;
}

void TTariffDetails::CheckReplaceDefault(TReferentItem* oldDefault, TReferentItem* newDefault) {
  if (removing_ || oldDefault == nullptr || oldDefault->HasFlag(TReferentItem::rfNew))
    return inherited::CheckReplaceDefault(oldDefault, newDefault);
  ProcessErrorDescr(eDefaultTariffDetail, {oldDefault->GetCaption(false)});
}

void TTariffDetails::DeleteItem(TReferentItem* item, uint8_t origin, bool noWait, uint32_t version, bool fromEvent,
                                const std::string& author) {
  if (!fromEvent && item != nullptr && !item->HasFlag(TReferentItem::rfNew) && IsLoaded() && IsDefaultItem(item))
    ProcessErrorDescr(eDefaultTariffDetail, {item->GetCaption(false)});
  inherited::DeleteItem(item, origin, noWait, version, fromEvent, author);
}

void TTariffDetails::AtDelete(int32_t index) {
  RestoreOnExit<bool> removing(removing_, true);
  inherited::AtDelete(index);
}

VQ_BEGIN_CLASS(TTariffDetails)
VQ_END_CLASS

VQ_BEGIN_CLASS(TTarifficationType)
VQ_PROP(RightLvl, &Self::FRightLvl, &Self::FRightLvl);
VQ_PROP(TariffTypePeriod, &Self::FTariffTypePeriod, &Self::FTariffTypePeriod);
VQ_PROP(PauseTime, &Self::FPauseTime, &Self::FPauseTime);
VQ_END_CLASS

VQ_BEGIN_CLASS(TEntranceCardType)
VQ_PROP(PrepayAmount, &Self::FPrepayAmount, &Self::FPrepayAmount);
VQ_PROP(MinimalAmount, &Self::FMinimalAmount, &Self::FMinimalAmount);
VQ_PROP(LimitAmountAt, &Self::FLimitAmountAt, &Self::FLimitAmountAt);
VQ_PROP(PrepayCurrID, &Self::FPrepayCurrID, &Self::FPrepayCurrID);
VQ_PROP(PrepayReasonID, &Self::FPrepayReasonID, &Self::FPrepayReasonID);
VQ_PROP(GuestType, &Self::FGuestType, &Self::FGuestType);
VQ_PROP(MinChargeItem, &Self::FMinChargeItem, &Self::FMinChargeItem);
VQ_PROP(CheckWaiter, &Self::FCheckWaiter, &Self::FCheckWaiter);
VQ_PROP(Tariffication, &Self::FTariffication, &Self::FTariffication);
VQ_END_CLASS

VQ_BEGIN_CLASS(TTableAttribute)
VQ_PROP(AttribImageOn, &Self::FAttribImageOn, &Self::FAttribImageOn);
VQ_PROP(AttribImageOff, &Self::FAttribImageOff, &Self::FAttribImageOff);
VQ_END_CLASS

VQ_BEGIN_CLASS(TBusinessPeriod)
VQ_END_CLASS

bool TCellarbyConfig::IsProtected(std::string_view propName) {
  return propName == "CellarbyPass" || inherited::IsProtected(propName);
}

VQ_BEGIN_CLASS(TCellarbyConfig)
VQ_PROP(CellarbyServ, &Self::FCellarbyServ, &Self::FCellarbyServ);
VQ_PROP(CellarbyUser, &Self::FCellarbyUser, &Self::FCellarbyUser);
VQ_PROP(CellarbyPass, &Self::FCellarbyPass, &Self::FCellarbyPass);
VQ_PROP(CellarbyVersion, &Self::FCellarbyVersion, &Self::FCellarbyVersion);
VQ_END_CLASS

TReferentCollection* NewRestaurantCollection(int32_t refNo) {
  switch (refNo) {
    case kColorSchemesRefNo:
      return new TVQ7ColorSchemes();
    case kColorMappingsRefNo:
      return new TClassifier(TVQ7ColorMapping::StaticClass(), 16, 16);
    case kRestaurantRegionsRefNo:
      return new TReferentCollection(TVQ7RestaurantRegion::StaticClass(), 8, 8);
    case kRestaurantConceptsRefNo:
      return new TReferentCollection(TVQ7RestaurantConcept::StaticClass(), 8, 8);
    case kRestaurantsRefNo:
      return new TVQ7Restaurants();
    case kPrinterPurposesRefNo:
      return new TReferentCollection(TPrinterPurpose::StaticClass(), 16, 16);
    case kTariffDetailsRefNo:
      return new TTariffDetails();
    case kTarifficationTypesRefNo:
      return new TReferentCollection(TTarifficationType::StaticClass(), 8, 8);
    case kEntranceCardTypesRefNo:
      return new TReferentCollection(TEntranceCardType::StaticClass(), 8, 8);
    case kBusinessPeriodsRefNo:
      return new TClassifier(TBusinessPeriod::StaticClass(), 8, 8);
    case kCellarbyConfigsRefNo:
      return new TReferentCollection(TCellarbyConfig::StaticClass(), 4, 4);
    case kTableAttributesRefNo:
      return new TReferentCollection(TTableAttribute::StaticClass(), 8, 8);
    default:
      return nullptr;
  }
}

}  // namespace vq
