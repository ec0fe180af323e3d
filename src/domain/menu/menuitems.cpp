#include "domain/menu/menuitems.h"

#include <charconv>

#include <cstdio>

#include "core/system/rpc.h"
#include "core/text/datalangs.h"
#include "core/text/localize.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/classifications.h"
#include "domain/menu/itemprops.h"
#include "domain/menu/prices.h"
#include "domain/menu/tradegroups.h"
#include "domain/model/domainerrors.h"
#include "domain/settings/parameters.h"
#include "domain/stations/devicelookup.h"
#include "refs/items/classif.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eQntPrecisionRange{
    .Code = 538, .Raise = 1, .NoLastError = 1, .Format = "Quantity precision must be between 0 and %d."};
tErrorDescr eNoFiscalGroup{.Code = 550,
                           .Raise = 1,
                           .NoLastError = 1,
                           .Format = "Assign active Fiscal Group to Menu Item '%s' before its activation."};
tErrorDescr eQntPrecisionWeight{.Code = 625,
                                .Raise = 1,
                                .NoLastError = 1,
                                .Format =
                                    "Quantity precision of Menu Item '%s' can not have value less then %d , because "
                                    "there are %d meaning digits of portion weight."};
tErrorDescr eNoPortionWeight{.Code = 643,
                             .Raise = 1,
                             .NoLastError = 1,
                             .Format = "Portion Weight must be specified for item '%s' with per portion price mode."};
tErrorDescr eSchemeToTariff{
    .Code = 4105, .Raise = 1, .NoLastError = 1, .Format = "Can not assign Modifiers Scheme '%s' to Tarif '%s'"};
tErrorDescr eSchemeToCombo{.Code = 4109,
                           .Raise = 1,
                           .NoLastError = 1,
                           .Format = "Can not assign Modifiers Scheme '%s' to Combo Menu Item '%s'"};
tErrorDescr eComboSchemeToDish{
    .Code = 4110, .Raise = 1, .NoLastError = 1, .Format = "Can not assign Combo Scheme '%s' to Menu Item '%s'"};
tErrorDescr eMenuFlagsConflict{.Code = 5064,
                               .Raise = 1,
                               .NoLastError = 1,
                               .Format = "Can not use both flags 'Change quantity once' and 'Minimal Rest'"};
tErrorDescr eCourseFlag{.Code = 5068,
                        .Raise = 1,
                        .NoLastError = 1,
                        .Format = "Can not activate menu item '%s': course '%s' with flag '%s' specified"};
tErrorDescr eTariffAmounts{.Code = 5088,
                           .Raise = 1,
                           .NoLastError = 1,
                           .Format = "Can not activate tariff '%s': Max. Amount must be greater than Min. Amount"};
tErrorDescr eTariffTimes{.Code = 5089,
                         .Raise = 1,
                         .NoLastError = 1,
                         .Format = "Can not activate tariff '%s': Max. Time must be greater than Min. Time"};
tErrorDescr eTariffNoChargeMax{.Code = 5090,
                               .Raise = 1,
                               .NoLastError = 1,
                               .Format = "Can not activate tariff '%s': Max. Time must be greater than No-Charge Time"};
tErrorDescr eTariffNoChargeMin{.Code = 5091,
                               .Raise = 1,
                               .NoLastError = 1,
                               .Format = "Can not activate tariff '%s': Min. Time must be greater than No-Charge Time"};
tErrorDescr eComboSchemeEmpty{.Code = 7011,
                              .Raise = 1,
                              .NoLastError = 1,
                              .Format = "Can not activate Combo Menu Item '%s': Combo Scheme is empty"};
tErrorDescr eTariffNoDetail{.Code = 5087,
                            .Raise = 1,
                            .NoLastError = 1,
                            .Format = "Can not activate tariff '%s': at least 1 (default) detail must exist"};
tErrorDescr eTariffCircular{.Code = 7020,
                            .Raise = 1,
                            .NoLastError = 1,
                            .Format = "Can not activate tariff '%s': circular references detected (%s)"};

namespace {

constexpr int32_t kParamPortionWeightUnit = 97;
constexpr int32_t kParamPortionDoseUnit = 170;
constexpr uint32_t kBitsMask = 0xFFFF;

uint32_t Bit(int b) { return 1u << b; }

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The class of an ordinal property value stored with the item: the scheme's
// class decides which schemes an item may take.
TReferentItem* FindOptional(int32_t refNo, int32_t ident) {
  return ident > 0 ? FindItemByRefNo(refNo, ident, false) : nullptr;
}

}  // namespace

// --- barcodes

std::vector<TMenuItemBarcode> ParseBarCodesText(const std::string& text) {
  std::vector<TMenuItemBarcode> codes;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(start, end - start);
    start = end + 1;
    int32_t quantity = 1;
    std::string code = part;
    if (size_t colon = part.find(':'); colon != std::string::npos) {
      quantity = StrToIntDef(part.substr(0, colon), 0);
      code = part.substr(colon + 1);
    }
    code = Replace(Replace(Replace(code, "%3A", ":"), "%3B", ";"), "%25", "%");
    if (!code.empty()) codes.push_back({code, quantity * 1000});
    if (end == text.size()) break;
  }
  return codes;
}

std::string FormatBarCodesText(const std::vector<TMenuItemBarcode>& codes) {
  std::string text;
  for (const TMenuItemBarcode& b : codes) {
    std::string code = Replace(Replace(Replace(b.Code, "%", "%25"), ";", "%3B"), ":", "%3A");
    if (!text.empty()) text += ";";
    text += b.Coefficient == 1000 ? code : std::to_string(b.Coefficient / 1000) + ":" + code;
  }
  return text;
}

void RefImportMenuFromFile(const std::string& fileName, TReferentItem* target) {
  if (target == nullptr) return;
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  std::string text(size_t(file.Size()), '\0');
  if (!text.empty()) file.ReadBuffer(text.data(), int64_t(text.size()));
  TReferentCollection* menu = CollectionByRefNo(kMenuItemsRefNo);
  TRefSynchronizer* sync = menu ? menu->GetSynchronizerObject() : nullptr;
  const std::string server = sync ? sync->GetServerName() : RefServerName;
  constexpr int32_t kImportTimeout = 3600000;
  TRPCResults results;
  const bool ok = RPCExecVarRec(server, "RefImportMenuFromFile", {TVarRec(target->GetIdent()), TVarRec(text)}, results,
                                kImportTimeout);
  if (!ok) throw EReferentException(server);
}

int WeightDigits(TWeight weight) {
  int64_t v = weight.Value() % 1000;
  if (v < 0) v = -v;
  if (v == 0) return 0;
  int digits = 3;
  while (v % 10 == 0) {
    v /= 10;
    --digits;
  }
  return digits;
}

// --- recommended items

TRecommendedMenuItems::TRecommendedMenuItems() : TFieldedSortCollection(TRecommendedMenuItem::StaticClass(), 4, 4) {}

std::string TRecommendedMenuItems::GetFieldName(std::string_view propName) const {
  return NestedListFieldName(propName, "LINKWITH", "MENUITEM");
}

// --- menu items

TVQ7MenuItem::TVQ7MenuItem() : recommended_(std::make_unique<TRecommendedMenuItems>()) {}
TVQ7MenuItem::TVQ7MenuItem(int32_t ident)
    : TTaxDishTypedItem(ident), recommended_(std::make_unique<TRecommendedMenuItems>()) {}
TVQ7MenuItem::~TVQ7MenuItem() = default;

TClass TVQ7MenuItem::GetRealClass() const {
  switch (FSaleObjectType) {
    case sotTarifItem:
      return TVQ7MenuItemTarif::StaticClass();
    case sotComboMenuItem:
      return TVQ7MenuItemCombo::StaticClass();
    default:
      return TVQ7MenuItemUsual::StaticClass();
  }
}

void TVQ7MenuItem::InitNew() {
  inherited::InitNew();
  if (ClassType()->InheritsFrom(TVQ7MenuItemTarif::StaticClass()))
    FSaleObjectType = sotTarifItem;
  else if (ClassType()->InheritsFrom(TVQ7MenuItemCombo::StaticClass()))
    FSaleObjectType = sotComboMenuItem;
  else
    FSaleObjectType = sotMenuItem;
  FItemKind = TLinkToEnumPropValues(FSaleObjectType == sotTarifItem ? 4 : 1);
  if (FSaleObjectType == sotComboMenuItem) return;
  TReferentCollection* fiscal = CollectionByRefNo(kTaxDishTypesRefNo);
  for (int32_t i = 0; fiscal && i < fiscal->GetCount(); ++i) {
    auto* item = fiscal->Item(i);
    intptr_t isDefault = 0;
    if (item->iGetOrdProperty("IsDefaultTaxDishType", isDefault) && isDefault) {
      FTaxDishType = TLinkToTaxDishType(item->GetIdent());
      break;
    }
  }
}

void TVQ7MenuItem::SetParent(TLinkToCategListItem value) {
  SetParentPropValue(this, "Parent", FParent, value.Value());
  categPath_.clear();
}

std::vector<TReferentItem*> TVQ7MenuItem::CategoryPath() {
  std::vector<TReferentItem*> path;
  TCustomNamedClassifierItem* category = GetMainParent();
  // A category tree holds at most as many levels as it has items; a loop stops the walk.
  while (category && category->GetIdent() != 0 && path.size() < 256) {
    if (std::find(path.begin(), path.end(), category) != path.end()) break;
    path.insert(path.begin(), category);
    category = category->GetMainParent();
  }
  return path;
}

std::string TVQ7MenuItem::GetCategPath() {
  if (!categPath_.empty() || HasFlag(rfNew)) return categPath_;
  std::string path;
  for (TReferentItem* category : CategoryPath()) path += (path.empty() ? "" : "\\") + category->GetItemName();
  categPath_ = path;
  return categPath_;
}

TLinkToCategListItem TVQ7MenuItem::GetHighLevelGroup(int n) {
  std::vector<TReferentItem*> path = CategoryPath();
  return TLinkToCategListItem(n >= 1 && size_t(n) <= path.size() ? path[size_t(n - 1)]->GetIdent() : 0);
}

void TVQ7MenuItem::SetFlags(TMenuItemOptions value) {
  if (IsLive() && value.Contains(miChangeQntOnce) && value.Contains(miUseRestControl))
    ProcessErrorDescr(eMenuFlagsConflict, {});
  FFlags = value;
}

void TVQ7MenuItem::SetOptionBit(int bit, bool on) {
  if (bit < 0 || bit > 15) return;
  uint32_t bits = FFlags.Bits();
  if (on) {
    const uint32_t result = bits | Bit(bit);
    if (IsLive() && (result & Bit(miChangeQntOnce)) && (result & Bit(miUseRestControl)))
      ProcessErrorDescr(eMenuFlagsConflict, {});
    bits = result;
    if (bits & (Bit(miUseScales) | Bit(miUsePortionWeight) | Bit(miChangeQntOnce))) bits |= Bit(miALaCarteDish);
    if (bits & Bit(miALaCarteDish)) bits |= Bit(miDontPack);
  } else {
    bits &= ~Bit(bit);
    if (!(bits & Bit(miALaCarteDish))) bits &= ~(Bit(miUsePortionWeight) | Bit(miUseScales) | Bit(miChangeQntOnce));
  }
  FFlags = TMenuItemOptions::FromBits(bits & kBitsMask);
}

TMIPriceMode TVQ7MenuItem::GetPriceMode() const {
  if (!GetOptionBit(miALaCarteDish)) return pmPerPiece;
  if (!GetOptionBit(miUsePortionWeight)) return pmPerUnitOfWeight;
  return GetOptionBit(miDosingModeUsed) ? pmPerDose : pmPerPortion;
}

void TVQ7MenuItem::SetPriceMode(TMIPriceMode value) {
  if (value == GetPriceMode()) return;
  uint32_t bits = FFlags.Bits() & ~Bit(miDosingModeUsed);
  switch (value) {
    case pmPerPiece:
      bits &= ~(Bit(miALaCarteDish) | Bit(miUsePortionWeight) | Bit(miChangeQntOnce) | Bit(miUseScales));
      if (IsLive()) bits &= ~Bit(miDontPack);
      break;
    case pmPerPortion:
      bits |= Bit(miALaCarteDish) | Bit(miDontPack) | Bit(miUsePortionWeight);
      break;
    case pmPerDose:
      bits |= Bit(miALaCarteDish) | Bit(miDontPack) | Bit(miUsePortionWeight) | Bit(miDosingModeUsed);
      break;
    case pmPerUnitOfWeight:
      bits |= Bit(miALaCarteDish) | Bit(miDontPack);
      bits &= ~Bit(miUsePortionWeight);
      break;
  }
  FFlags = TMenuItemOptions::FromBits(bits);
  if (value != pmPerPiece && FQntDecDigits == 0) SetQntDecDigits(3);
}

void TVQ7MenuItem::SetQntDecDigits(uint8_t value) {
  if (value == FQntDecDigits) return;
  if (IsLive()) {
    if (value > 3) ProcessErrorDescr(eQntPrecisionRange, {3});
    const int digits = WeightDigits(FPortionWeight);
    if (GetPriceMode() != pmPerPiece && value < digits)
      ProcessErrorDescr(eQntPrecisionWeight, {FName.Value(), digits, digits});
  }
  FQntDecDigits = value;
}

void TVQ7MenuItem::SetPortionWeight(TWeight value) {
  if (value == FPortionWeight) return;
  FPortionWeight = value;
  if (IsLive() && FQntDecDigits < WeightDigits(value)) FQntDecDigits = uint8_t(WeightDigits(value));
}

void TVQ7MenuItem::SetSaleObjectType(TSaleObjectType value) {
  if (value == FSaleObjectType) return;
  FSaleObjectType = value;
  if (!IsLive()) return;
  if (value == sotTarifItem) FQntDecDigits = 3;
  if (value == sotComboMenuItem) FQntDecDigits = 0;
}

void TVQ7MenuItem::SetCookMins(int16_t value) { FCookMins = IsLive() && value < 0 ? int16_t(-value) : value; }

String10 TVQ7MenuItem::GetPortionName() const {
  if (!IsLive()) return FPortionName;
  const TMIPriceMode mode = GetPriceMode();
  if (mode != pmPerUnitOfWeight && mode != pmPerDose) return FPortionName;
  TParameter* p = GetParameter(mode == pmPerDose ? kParamPortionDoseUnit : kParamPortionWeightUnit);
  return p ? String10(CutToChars(p->FStringValue.Value(), 10)) : FPortionName;
}

String10 TVQ7MenuItem::GetAltPortion() const {
  if (!IsLive()) return FAltPortion;
  const TMIPriceMode mode = GetPriceMode();
  if (mode != pmPerUnitOfWeight && mode != pmPerDose) return FAltPortion;
  TParameter* p = GetParameter(mode == pmPerDose ? kParamPortionDoseUnit : kParamPortionWeightUnit);
  return p ? String10(CutToChars(p->FAltStringValue.Value(), 10)) : FAltPortion;
}

std::string TVQ7MenuItem::GetPortionText() const {
  return IsAltLanguageActive() ? GetAltPortion().Value() : GetPortionName().Value();
}

std::string TVQ7MenuItem::GetShortNameText() const {
  return IsAltLanguageActive() ? FAltShortName.Value() : FShortName.Value();
}

void TVQ7MenuItem::CheckTariffPair(bool refused) {
  if (refused && !HasFlag(rfLoading)) ProcessErrorDescr(eMaxBelowMin, {FName.Value(), Ident});
}

void TVQ7MenuItem::SetRateType(TRateType value) {
  if (value == rtOneTime && IsLive()) {
    SetMaximumTarifTime(tIntTime(0));
    SetMinimumTarifTime(tIntTime(0));
    FIgnoredTarifTime = tIntTime(0);
  }
  FRateType = value;
}

void TVQ7MenuItem::SetMinimumTarifTime(tIntTime value) {
  CheckTariffPair(FMaximumTarifTime.Value() != 0 && value.Value() > FMaximumTarifTime.Value());
  FMinimumTarifTime = value;
}

void TVQ7MenuItem::SetMaximumTarifTime(tIntTime value) {
  CheckTariffPair(value.Value() != 0 && value.Value() < FMinimumTarifTime.Value());
  FMaximumTarifTime = value;
}

void TVQ7MenuItem::SetMinTarifAmount(TMoney value) {
  CheckTariffPair(FMaxTarifAmount.Value() != 0 && value.Value() > FMaxTarifAmount.Value());
  FMinTarifAmount = value;
}

void TVQ7MenuItem::SetMaxTarifAmount(TMoney value) {
  CheckTariffPair(value.Value() != 0 && value.Value() < FMinTarifAmount.Value());
  FMaxTarifAmount = value;
}

void TVQ7MenuItem::SetModiScheme(TLinkToModiSchemeUsual value) {
  if (value.Value() == FModiScheme) return;
  if (IsLive()) {
    if (TReferentItem* scheme = FindOptional(kModiSchemesRefNo, value.Value())) {
      const bool combo = scheme->GetRealClass()->ClassName().find("Combo") != std::string::npos;
      if (FSaleObjectType == sotTarifItem)
        ProcessErrorDescr(eSchemeToTariff, {scheme->GetItemName(), FName.Value()});
      else if (FSaleObjectType == sotMenuItem && combo)
        ProcessErrorDescr(eComboSchemeToDish, {scheme->GetItemName(), FName.Value()});
      else if (FSaleObjectType == sotComboMenuItem && !combo)
        ProcessErrorDescr(eSchemeToCombo, {scheme->GetItemName(), FName.Value()});
    }
  }
  FModiScheme = value.Value();
}

namespace {

bool BarcodesInLookUpItems() { return CollectionByRefNo(kDeviceDataLookUpItemsRefNo) != nullptr; }

void AddBarcode(TVQ7MenuItem* item, const TMenuItemBarcode& code) {
  if (BarcodesInLookUpItems())
    CreateBarCodeItem(kMenuItemsRefNo, item->GetIdent(), std::to_string(code.Coefficient), code.Code);
  else
    item->Barcodes.push_back(code);
}

}  // namespace

std::vector<TMenuItemBarcode> TVQ7MenuItem::GetBarcodeList() const {
  if (!BarcodesInLookUpItems()) return Barcodes;
  std::vector<TDeviceDataLookUpItem*> items;
  FindLookUpItems(TDeviceDataRIBarCode::StaticClass(), kMenuItemsRefNo, Ident, items);
  std::vector<TMenuItemBarcode> codes;
  for (TDeviceDataLookUpItem* b : items) {
    int32_t coefficient = 0;
    const char* end = b->FDecodedData.data() + b->FDecodedData.size();
    auto [at, ec] = std::from_chars(b->FDecodedData.data(), end, coefficient);
    codes.push_back({b->FRAWInputData, ec == std::errc() && at == end ? coefficient : 0});
  }
  return codes;
}

std::string TVQ7MenuItem::GetBarCodes() const {
  std::string text;
  for (const TMenuItemBarcode& b : GetBarcodeList()) text += (text.empty() ? "[" : ", [") + b.Code + "]";
  return text;
}

void TVQ7MenuItem::SetBarCodes(const std::string& value) {
  std::string plain;
  for (const TMenuItemBarcode& b : GetBarcodeList()) plain += (plain.empty() ? "" : ", ") + b.Code;
  // The text as read (each code bracketed) changes nothing either, so an
  // editor that writes back what it showed adds no barcode.
  if (value == plain || value == "[" + plain + "]" || value == GetBarCodes()) return;
  AddBarcode(this, {value, 1000});
}

void TVQ7MenuItem::SetStatus(TRecordStatus value) {
  const TRecordStatus old = FStatus;
  inherited::SetStatus(value);
  const bool active = FStatus == rsActive;
  if (HasFlag(rfLoading) || (old == rsActive) == active || !BarcodesInLookUpItems()) return;
  ScopeFail restore([&] { FStatus = old; });
  TReferentCollection* lookups = CollectionByRefNo(kDeviceDataLookUpItemsRefNo);
  std::vector<TDeviceDataLookUpItem*> codes;
  FindLookUpItems(TDeviceDataRIBarCode::StaticClass(), kMenuItemsRefNo, Ident, codes);
  for (TDeviceDataLookUpItem* code : codes) {
    if (active)
      lookups->AddToIndexes(code);
    else
      lookups->RemoveFromIndexes(code, false);
  }
}

void TVQ7MenuItem::SetBarCodesText(const std::string& value) {
  const std::vector<TMenuItemBarcode> codes = ParseBarCodesText(value);
  if (!BarcodesInLookUpItems()) {
    Barcodes = codes;
    return;
  }
  std::vector<TDeviceDataLookUpItem*> old;
  FindLookUpItems(TDeviceDataRIBarCode::StaticClass(), kMenuItemsRefNo, Ident, old);
  for (TDeviceDataLookUpItem* b : old) b->Delete(0, false);
  for (const TMenuItemBarcode& code : codes) AddBarcode(this, code);
}

std::string TVQ7MenuItem::GetBarcodesFullInfo() const {
  std::string text;
  for (const TMenuItemBarcode& b : GetBarcodeList()) {
    if (!text.empty()) text += "\r\n";
    char number[32];
    std::snprintf(number, sizeof number, "%d.%03d", b.Coefficient / 1000, std::abs(b.Coefficient % 1000));
    text += b.Code + "\t" + number;
  }
  return text;
}

void TVQ7MenuItem::SetRecommendedMenuItems(TRecommendedMenuItems* value) {
  if (value != recommended_.get()) recommended_->Assign(value);
}

void TVQ7MenuItem::RefreshDerived() {
  inherited::RefreshDerived();
  if (!IsLive()) return;
  const std::string name = FName.Value();
  CheckMenuItemGrouping(this);
  if (FSaleObjectType != sotComboMenuItem) {
    auto* fiscal = ObjectAs<TCustomNamedClassifierItem>(FindOptional(kTaxDishTypesRefNo, FTaxDishType.Value()));
    TReferentItem* plain = FindOptional(kTaxDishTypesRefNo, FTaxDishType.Value());
    if (!plain || (fiscal && !fiscal->IsUsable())) ProcessErrorDescr(eNoFiscalGroup, {name});
  }
  if (FSaleObjectType == sotMenuItem) {
    if (GetPriceMode() != pmPerPiece && FPortionWeight.Value() == 0) ProcessErrorDescr(eNoPortionWeight, {name});
    if (TReferentItem* course = FindOptional(kKursesRefNo, FKurs)) {
      for (const char* flag : {"Draft", "Manually"}) {
        intptr_t on = 0;
        if (course->iGetOrdProperty(flag, on) && on)
          ProcessErrorDescr(eCourseFlag, {name, course->GetItemName(), Translate(flag)});
      }
    }
  } else if (FSaleObjectType == sotTarifItem) {
    CheckTariffCycle(this);
    bool hasDetail = false;
    if (auto* details = ObjectAs<TTariffDetails>(CollectionByRefNo(kTariffDetailsRefNo)))
      for (TTariffDetail* detail : details->DetailsOf(Ident)) hasDetail = hasDetail || IsOwnStatusActive(detail);
    if (!hasDetail) ProcessErrorDescr(eTariffNoDetail, {name});
    if (FMaxTarifAmount.Value() != 0 && FMaxTarifAmount.Value() < FMinTarifAmount.Value())
      ProcessErrorDescr(eTariffAmounts, {name});
    if (FRateType != rtOneTime) {
      const int32_t lo = FMinimumTarifTime.Value(), hi = FMaximumTarifTime.Value(), free = FIgnoredTarifTime.Value();
      if (lo != 0 && hi != 0 && lo >= hi) ProcessErrorDescr(eTariffTimes, {name});
      if (free != 0 && hi != 0 && free >= hi) ProcessErrorDescr(eTariffNoChargeMax, {name});
      if (free != 0 && lo != 0 && free >= lo) ProcessErrorDescr(eTariffNoChargeMin, {name});
    }
  } else if (FModiScheme == 0) {
    ProcessErrorDescr(eComboSchemeEmpty, {name});
  }
}

namespace {

// Walks the details of current that are active in their hierarchy; path
// holds the (detail, tariff) steps taken from the tariff being checked.
void WalkTariffDetails(TVQ7MenuItem* tariff, TReferentItem* current, std::vector<TReferentItem*>& path) {
  auto* details = ObjectAs<TTariffDetails>(CollectionByRefNo(kTariffDetailsRefNo));
  if (details == nullptr) return;
  for (TTariffDetail* detail : details->DetailsOf(current->GetIdent())) {
    if (!detail->IsUsable() || detail->FLinkedTariffId.Value() == 0) continue;
    TReferentItem* linked = FindItemByRefNo(kMenuItemsRefNo, detail->FLinkedTariffId.Value(), true);
    if (linked == current)
      ProcessErrorDescr(
          eTariffCircular,
          {tariff->GetItemName(), Format("%0:s -> %1:s -> %0:s", {linked->GetFullName(), detail->GetFullName()})});
    if (linked == tariff) {
      std::string text;
      for (TReferentItem* step : path) text += (text.empty() ? "" : " -> ") + step->GetFullName();
      ProcessErrorDescr(eTariffCircular, {tariff->GetItemName(), text});
    }
    // A loop that does not come back to the tariff checked is not entered again.
    if (std::find(path.begin(), path.end(), linked) != path.end()) continue;
    path.push_back(detail);
    path.push_back(linked);
    WalkTariffDetails(tariff, linked, path);
    path.resize(path.size() - 2);
  }
}

}  // namespace

void CheckTariffCycle(TVQ7MenuItem* tariff) {
  if (tariff == nullptr) return;
  std::vector<TReferentItem*> path;
  WalkTariffDetails(tariff, tariff, path);
}

int TSelectorLinkedItem::GetRefPropTypes(TRefPropTypes& types) const {
  inherited::GetRefPropTypes(types);
  types.push_back(SelectorGroupPagesEntry());
  return static_cast<int>(types.size());
}

VQ_BEGIN_CLASS(TSelectorLinkedItem)
VQ_END_CLASS

VQ_BEGIN_CLASS(TTaxDishTypedItem)
VQ_PROP(TaxDishType, &Self::FTaxDishType, &Self::FTaxDishType);
VQ_END_CLASS

VQ_BEGIN_CLASS(TRecommendedMenuItem)
VQ_PROP(PropIndex, &Self::FPropIndex, &Self::FPropIndex);
VQ_END_CLASS

VQ_BEGIN_CLASS(TRecommendedMenuItems)
VQ_END_CLASS

void TVQ7MenuItem::AssignProperty(TPersistent* source, const TPropInfo* prop) {
  const auto rowOf = [prop](int32_t refNo) {
    const std::string& table = RefCollectionNames()[size_t(refNo)];
    return !table.empty() && prop->Name.size() > table.size() && prop->Name[table.size()] == '^' &&
           SameText(std::string_view(prop->Name).substr(0, table.size()), table);
  };
  if ((rowOf(kPriceTypesRefNo) || rowOf(kClassificatorGroupsRefNo) || rowOf(kTradeGroupsRefNo)) &&
      prop->Family == TValueFamily::Ordinal && prop->HasGetter() &&
      GetInt64Prop(source, prop) == GetInt64Prop(this, prop))
    return;
  inherited::AssignProperty(source, prop);
}

int TVQ7MenuItem::GetRefPropTypes(TRefPropTypes& types) const {
  inherited::GetRefPropTypes(types);
  AppendMenuItemRefProps(types);
  return static_cast<int>(types.size());
}

VQ_BEGIN_CLASS(TVQ7MenuItem)
VQ_PROP(Parent, &Self::GetParent, &Self::SetParent);
VQ_PROP(ExtCode, &Self::FExtCode, &Self::SetExtCode);
VQ_PROP(ShortName, &Self::FShortName, &Self::FShortName);
VQ_PROP(AltShortName, &Self::FAltShortName, &Self::FAltShortName);
VQ_PROP(PortionWeight, &Self::GetPortionWeight, &Self::SetPortionWeight);
VQ_PROP(PortionName, &Self::GetPortionName, &Self::FPortionName);
VQ_PROP(AltPortion, &Self::GetAltPortion, &Self::FAltPortion);
VQ_PROP(Kurs, &Self::FKurs, &Self::FKurs);
VQ_PROP(QntDecDigits, &Self::GetQntDecDigits, &Self::SetQntDecDigits);
VQ_PROP(ModiScheme, &Self::GetModiScheme, &Self::SetModiScheme);
VQ_PROP(ComboScheme, &Self::GetComboScheme, &Self::SetComboScheme).Stored(false);
VQ_PROP(ModiWeight, &Self::FModiWeight, &Self::FModiWeight);
VQ_PROP(CookMins, &Self::FCookMins, &Self::SetCookMins);
VQ_PROP(Comment, &Self::FComment, &Self::FComment);
VQ_PROP(Instruct, &Self::FInstruct, &Self::FInstruct);
VQ_PROP(Flags, &Self::GetFlags, &Self::SetFlags);
VQ_PROP(TaraWeight, &Self::FTaraWeight, &Self::FTaraWeight);
VQ_PROP(ConfirmQnt, &Self::FConfirmQnt, &Self::FConfirmQnt);
VQ_PROP(MInterface, &Self::FMInterface, &Self::FMInterface);
VQ_PROP(MinRestQnt, &Self::FMinRestQnt, &Self::FMinRestQnt);
VQ_PROP(BarCodes, &Self::GetBarCodes, &Self::SetBarCodes).Stored(false);
VQ_PROP(PriceMode, &Self::GetPriceMode, &Self::SetPriceMode).Stored(false);
VQ_PROP(OpenPrice, &Self::GetOpenPrice, &Self::SetOpenPrice).Stored(false);
VQ_PROP(DontPack, &Self::GetDontPack, &Self::SetDontPack).Stored(false);
VQ_PROP(ChangeQntOnce, &Self::GetChangeQntOnce, &Self::SetChangeQntOnce).Stored(false);
VQ_PROP(AllowPurchasing, &Self::GetAllowPurchasing, &Self::SetAllowPurchasing).Stored(false);
VQ_PROP(UseRestControl, &Self::GetUseRestControl, &Self::SetUseRestControl).Stored(false);
VQ_PROP(UseConfirmQnt, &Self::GetUseConfirmQnt, &Self::SetUseConfirmQnt).Stored(false);
VQ_PROP(CategPath, &Self::GetCategPath, nullptr).Stored(true);
VQ_PROP(SaleObjectType, &Self::GetSaleObjectType, &Self::SetSaleObjectType);
VQ_PROP(ComboJoinMode, &Self::FComboJoinMode, &Self::FComboJoinMode);
VQ_PROP(ComboSplitMode, &Self::FComboSplitMode, &Self::FComboSplitMode);
VQ_PROP(AddLineMode, &Self::FAddLineMode, &Self::FAddLineMode);
VQ_PROP(ChangeToCombo, &Self::FChangeToCombo, &Self::FChangeToCombo);
VQ_PROP(GuestsDishRating, &Self::FGuestsDishRating, &Self::FGuestsDishRating);
VQ_PROP(RateType, &Self::FRateType, &Self::SetRateType);
VQ_PROP(MinimumTarifTime, &Self::FMinimumTarifTime, &Self::SetMinimumTarifTime);
VQ_PROP(MaximumTarifTime, &Self::FMaximumTarifTime, &Self::SetMaximumTarifTime);
VQ_PROP(IgnoredTarifTime, &Self::FIgnoredTarifTime, &Self::FIgnoredTarifTime);
VQ_PROP(MinTarifAmount, &Self::FMinTarifAmount, &Self::SetMinTarifAmount);
VQ_PROP(MaxTarifAmount, &Self::FMaxTarifAmount, &Self::SetMaxTarifAmount);
VQ_PROP(RoundTime, &Self::FRoundTime, &Self::SetRoundTime);
VQ_PROP(TariffRoundRule, &Self::FTariffRoundRule, &Self::FTariffRoundRule);
VQ_PROP(MoneyRoundRule, &Self::FMoneyRoundRule, &Self::FMoneyRoundRule);
VQ_PROP(DefTarifTimeLimit, &Self::FDefTarifTimeLimit, &Self::FDefTarifTimeLimit);
VQ_PROP(ComboDiscount, &Self::FComboDiscount, &Self::FComboDiscount);
VQ_PROP(LargeImagePath, &Self::FLargeImagePath, &Self::FLargeImagePath);
VQ_PROP(RecommendedMenuItems, &Self::GetRecommendedMenuItems, &Self::SetRecommendedMenuItems);
VQ_PROP(HighLevelGroup1, &Self::GetHighLevelGroup1, nullptr).Stored(true);
VQ_PROP(HighLevelGroup2, &Self::GetHighLevelGroup2, nullptr).Stored(true);
VQ_PROP(HighLevelGroup3, &Self::GetHighLevelGroup3, nullptr).Stored(true);
VQ_PROP(HighLevelGroup4, &Self::GetHighLevelGroup4, nullptr).Stored(true);
VQ_PROP(BarCodesText, &Self::GetBarCodesText, &Self::SetBarCodesText).Stored(false);
VQ_PROP(BarcodesFullInfo, &Self::GetBarcodesFullInfo, nullptr).Stored(true);
VQ_PROP(ItemKind, &Self::FItemKind, &Self::FItemKind);
VQ_END_CLASS

VQ_BEGIN_CLASS(TVQ7MenuItemUsual)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVQ7MenuItemTarif)
VQ_END_CLASS
VQ_BEGIN_CLASS(TVQ7MenuItemCombo)
VQ_END_CLASS

TVQ7MenuItems::TVQ7MenuItems() : TClassifier(TVQ7MenuItemUsual::StaticClass(), 256, 256) {}

void TVQ7MenuItems::CollectItemClasses(std::vector<TClass>& list) {
  list.push_back(TVQ7MenuItemUsual::StaticClass());
  list.push_back(TVQ7MenuItemTarif::StaticClass());
  list.push_back(TVQ7MenuItemCombo::StaticClass());
}

TVQ7MenuItem* TVQ7MenuItems::GetMenuItem(int32_t index) const {
  return index >= 0 && index < GetCount() ? static_cast<TVQ7MenuItem*>(GetItem(index)) : nullptr;
}

int32_t TVQ7MenuItems::GetRight(int32_t operation, TReferentItem* item) {
  auto* menuItem = ObjectAs<TVQ7MenuItem>(static_cast<TObject*>(item));
  return menuItem && menuItem->GetSaleObjectType() == sotTarifItem ? kTariffItemsRight
                                                                   : inherited::GetRight(operation, item);
}

void TVQ7MenuItems::DeleteItem(TReferentItem* item, uint8_t origin, bool noWait, uint32_t version, bool fromEvent,
                               const std::string& author) {
  // Deletions that come from elsewhere (an event, a station's action the
  // server applies) bring the dependants' own deletions along.
  if (item != nullptr && !fromEvent && SameText(author, StationName)) {
    const int32_t ident = item->GetIdent();
    if (BarcodesInLookUpItems()) {
      std::vector<TDeviceDataLookUpItem*> codes;
      FindLookUpItems(TDeviceDataRIBarCode::StaticClass(), kMenuItemsRefNo, ident, codes);
      for (TDeviceDataLookUpItem* code : codes) code->Delete(0, false);
    }
    if (auto* links = ObjectAs<TDishGroupItems>(CollectionByRefNo(kDishGroupsRefNo)))
      for (TDishGroupItem* link : links->LinksOf(ident)) link->Delete(0, false);
  }
  inherited::DeleteItem(item, origin, noWait, version, fromEvent, author);
}

VQ_BEGIN_CLASS(TVQ7MenuItems)
VQ_END_CLASS

// --- categories

TClass TCategListItem::GetRealClass() const {
  return FCategKind == 1 ? TCategListItemTarif::StaticClass() : TCategListItemUsual::StaticClass();
}

void TCategListItem::InitNew() {
  inherited::InitNew();
  FCategKind = ClassType()->InheritsFrom(TCategListItemTarif::StaticClass()) ? 1 : 0;
}

void TCategListItem::SetParent(TLinkToCategListItem value) {
  SetParentPropValue(this, "Parent", FParent, value.Value());
}

VQ_BEGIN_CLASS(TCategListItem)
VQ_PROP(Parent, &Self::GetParent, &Self::SetParent);
VQ_PROP(Comment, &Self::FComment, &Self::FComment);
VQ_PROP(AddToOrder, &Self::FAddToOrder, &Self::FAddToOrder);
VQ_PROP(ExtCode, &Self::FExtCode, &Self::SetExtCode);
VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
VQ_PROP(RightLvl, &Self::FRightLvl, &Self::FRightLvl);
VQ_PROP(CategKind, &Self::FCategKind, &Self::FCategKind);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCategListItemUsual)
VQ_END_CLASS
VQ_BEGIN_CLASS(TCategListItemTarif)
VQ_END_CLASS

TCategListItems::TCategListItems() : TClassifier(TCategListItemUsual::StaticClass(), 64, 64) {
  ParentFieldName = "Parent";
  SetChildMode(2);
}

void TCategListItems::CollectItemClasses(std::vector<TClass>& list) {
  list.push_back(TCategListItemUsual::StaticClass());
  list.push_back(TCategListItemTarif::StaticClass());
}

VQ_BEGIN_CLASS(TCategListItems)
VQ_END_CLASS

}  // namespace vq
