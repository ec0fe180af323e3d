// Menu items (collection 10, MENUITEMS) and their categories (collection 13,
// CATEGLIST): dishes, tariffs and combos with their option bits, price mode,
// quantity precision, tariff limits, barcodes and category paths, and the
// activation checks by kind. Setters check their rules only for live items
// (a loaded collection, the item not being loaded).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/values/numeric.h"
#include "core/values/vqclass.h"
#include "domain/halls/visualitems.h"
#include "refs/items/linktypes.h"
#include "refs/storage/dataprovider.h"

namespace vq {

inline constexpr int32_t kMenuItemsRefNo = 10;
inline constexpr int32_t kCategListRefNo = 13;
inline constexpr int32_t kKursesRefNo = 9;
inline constexpr int32_t kModiSchemesRefNo = 16;
inline constexpr int32_t kTaxDishTypesRefNo = 35;
// The right that every operation on a tariff item needs.
inline constexpr int32_t kTariffItemsRight = 90;

extern tErrorDescr eQntPrecisionRange;   // 538
extern tErrorDescr eNoFiscalGroup;       // 550
extern tErrorDescr eQntPrecisionWeight;  // 625
extern tErrorDescr eNoPortionWeight;     // 643
extern tErrorDescr eSchemeToTariff;      // 4105
extern tErrorDescr eSchemeToCombo;       // 4109
extern tErrorDescr eComboSchemeToDish;   // 4110
extern tErrorDescr eMenuFlagsConflict;   // 5064
extern tErrorDescr eCourseFlag;          // 5068
extern tErrorDescr eTariffAmounts;       // 5088
extern tErrorDescr eTariffTimes;         // 5089
extern tErrorDescr eTariffNoChargeMax;   // 5090
extern tErrorDescr eTariffNoChargeMin;   // 5091
extern tErrorDescr eComboSchemeEmpty;    // 7011
extern tErrorDescr eTariffNoDetail;      // 5087
extern tErrorDescr eTariffCircular;      // 7020

VQ_ENUM(tMenuItemOption, miOpenPrice, miUseScales, miUsePortionWeight, miDontPack, miChangeQntOnce, miUseConfirmQnt,
        miALaCarteDish, miUseRestControl, miDosingModeUsed, miAllowPurchasing);
VQ_SET(TMenuItemOptions, tMenuItemOption);
VQ_ENUM(TMIPriceMode, pmPerPiece, pmPerPortion, pmPerUnitOfWeight, pmPerDose);
VQ_ENUM(TSaleObjectType, sotMenuItem, sotTarifItem, sotComboMenuItem);
VQ_ENUM(TComboJoinMode, cjmNone, cjmCanJoin, cjmJoinOnly);
VQ_ENUM(TComboSplitMode, csmNone, csmCanSplit, csmSplitWhole);
VQ_ENUM(TMIAddLineMode, almJoinLines, almSeparately, almOnePortion);
VQ_ENUM(TRateType, rtOneTime, rtPerMinute, rtPerHour);
VQ_ENUM(TTariffRoundRule, trrMath, trrUp, trrDown);

// One barcode of a menu item: its code and quantity coefficient (1000 = 1).
struct TMenuItemBarcode {
  std::string Code;
  int32_t Coefficient = 1000;
  bool operator==(const TMenuItemBarcode&) const = default;
};
// The BarCodesText codec: parts split at ";", each "quantity:code" or a bare
// code (quantity 1); "%3A", "%3B", "%25" decode in that order; empty codes
// are skipped.
std::vector<TMenuItemBarcode> ParseBarCodesText(const std::string& text);
// The codes with ":", ";" and "%" escaped, as "quantity:code" for quantities
// other than 1, joined by ";".
std::string FormatBarCodesText(const std::vector<TMenuItemBarcode>& codes);

// The base of categories, modifier groups and modifier schemes: one
// read-only row per menu selector group, counting the group's pages that
// lead to the item.
class TSelectorLinkedItem : public TVisualNamedClassifierItem {
  VQ_OBJECT(TSelectorLinkedItem, TVisualNamedClassifierItem)

 public:
  using TVisualNamedClassifierItem::TVisualNamedClassifierItem;
  int GetRefPropTypes(TRefPropTypes& types) const override;
};

class TTaxDishTypedItem : public TVisualSalesClassifierItem {
  VQ_OBJECT(TTaxDishTypedItem, TVisualSalesClassifierItem)

 public:
  using TVisualSalesClassifierItem::TVisualSalesClassifierItem;
  TLinkToTaxDishType FTaxDishType{0};
};

class TRecommendedMenuItem : public TIntegerID {
  VQ_OBJECT(TRecommendedMenuItem, TIntegerID)

 public:
  explicit TRecommendedMenuItem(int32_t ident = 0) : TIntegerID(ident) {}
  int32_t FPropIndex = 0;
};

// The dishes recommended with a menu item; stored with LINKWITH (the
// element) under MENUITEM (the owner).
class TRecommendedMenuItems : public TFieldedSortCollection {
  VQ_OBJECT(TRecommendedMenuItems, TFieldedSortCollection)

 public:
  TRecommendedMenuItems();
  std::string GetFieldName(std::string_view propName) const override;
};

class TVQ7MenuItem : public TTaxDishTypedItem {
  VQ_OBJECT(TVQ7MenuItem, TTaxDishTypedItem)

 public:
  TVQ7MenuItem();
  explicit TVQ7MenuItem(int32_t ident);
  ~TVQ7MenuItem() override;

  static int32_t ParentRefNo() { return kCategListRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }
  // The class of the item's SaleObjectType.
  TClass GetRealClass() const override;
  // New-item defaults: the kind by class, the default fiscal group for
  // dishes and tariffs, ItemKind 1 (4 for a tariff).
  void InitNew() override;
  // The kind's activation checks after the inherited ones.
  void RefreshDerived() override;
  // Outside loading, a change between active and not active takes the
  // item's bar codes into the look-up index or out of it; when that fails the
  // old status comes back and the error passes on.
  void SetStatus(TRecordStatus value) override;
  bool IsLive() const { return InLoadedCollection(); }
  // A combo dish's price may be below zero (it lowers the total of its parts).
  bool PriceMayBeNegative() const override { return FSaleObjectType == sotComboMenuItem; }

  // --- parent and path
  TLinkToCategListItem GetParent() const { return TLinkToCategListItem(FParent); }
  void SetParent(TLinkToCategListItem value);
  // Category names from the top down to the item's category, joined by "\".
  std::string GetCategPath();
  // The ident of the n-th category (1..4) from the top; 0 when the path is shorter.
  TLinkToCategListItem GetHighLevelGroup(int n);
  TLinkToCategListItem GetHighLevelGroup1() { return GetHighLevelGroup(1); }
  TLinkToCategListItem GetHighLevelGroup2() { return GetHighLevelGroup(2); }
  TLinkToCategListItem GetHighLevelGroup3() { return GetHighLevelGroup(3); }
  TLinkToCategListItem GetHighLevelGroup4() { return GetHighLevelGroup(4); }

  // --- flags and price mode
  void SetFlags(TMenuItemOptions value);
  TMenuItemOptions GetFlags() const { return FFlags; }
  bool GetOptionBit(int bit) const { return bit < 16 && (FFlags.Bits() & (1u << bit)) != 0; }
  // One bit with its dependencies; 5064 for ChangeQntOnce with UseRestControl on a live item.
  void SetOptionBit(int bit, bool on);
  TMIPriceMode GetPriceMode() const;
  void SetPriceMode(TMIPriceMode value);
  bool IsPortionPriced() const { return GetPriceMode() == pmPerPortion || GetPriceMode() == pmPerDose; }
  bool GetOpenPrice() const { return GetOptionBit(miOpenPrice); }
  void SetOpenPrice(bool v) { SetOptionBit(miOpenPrice, v); }
  bool GetDontPack() const { return GetOptionBit(miDontPack); }
  void SetDontPack(bool v) { SetOptionBit(miDontPack, v); }
  bool GetChangeQntOnce() const { return GetOptionBit(miChangeQntOnce); }
  void SetChangeQntOnce(bool v) { SetOptionBit(miChangeQntOnce, v); }
  bool GetAllowPurchasing() const { return GetOptionBit(miAllowPurchasing); }
  void SetAllowPurchasing(bool v) { SetOptionBit(miAllowPurchasing, v); }
  bool GetUseRestControl() const { return GetOptionBit(miUseRestControl); }
  void SetUseRestControl(bool v) { SetOptionBit(miUseRestControl, v); }
  bool GetUseConfirmQnt() const { return GetOptionBit(miUseConfirmQnt); }
  void SetUseConfirmQnt(bool v) { SetOptionBit(miUseConfirmQnt, v); }

  // --- quantities
  // 538 above 3; 625 below the portion weight's significant digits for a
  // priced-by-portion item (live items only).
  void SetQntDecDigits(uint8_t value);
  uint8_t GetQntDecDigits() const { return FQntDecDigits; }
  // A live item raises QntDecDigits to the weight's significant digits.
  void SetPortionWeight(TWeight value);
  TWeight GetPortionWeight() const { return FPortionWeight; }
  // A live item takes QntDecDigits 3 for a tariff and 0 for a combo.
  void SetSaleObjectType(TSaleObjectType value);
  TSaleObjectType GetSaleObjectType() const { return FSaleObjectType; }
  // Negative values of a live item are stored as their absolute value.
  void SetCookMins(int16_t value);
  // Below 1: 1.
  void SetRoundTime(int32_t value) { FRoundTime = value < 1 ? 1 : value; }
  // The portion unit: parameter 97 (per weight) or 170 (per dose) on a live item.
  String10 GetPortionName() const;
  String10 GetAltPortion() const;
  std::string GetPortionText() const;
  std::string GetShortNameText() const;

  // --- tariffs
  // rtOneTime on a live item clears the three times first.
  void SetRateType(TRateType value);
  void SetMinimumTarifTime(tIntTime value);
  void SetMaximumTarifTime(tIntTime value);
  void SetMinTarifAmount(TMoney value);
  void SetMaxTarifAmount(TMoney value);

  // --- scheme: 4105 tariff, 4110 combo scheme on a dish, 4109 usual scheme on a combo
  void SetModiScheme(TLinkToModiSchemeUsual value);
  TLinkToModiSchemeUsual GetModiScheme() const { return TLinkToModiSchemeUsual(FModiScheme); }
  TLinkToModiSchemeCombo GetComboScheme() const { return TLinkToModiSchemeCombo(FModiScheme); }
  void SetComboScheme(TLinkToModiSchemeCombo value) { SetModiScheme(TLinkToModiSchemeUsual(value.Value())); }

  // --- barcodes: the bar-code items of collection 161 that name the item;
  // while that collection is missing they are kept with the item.
  std::vector<TMenuItemBarcode> GetBarcodeList() const;
  std::string GetBarCodes() const;
  // A text other than the codes (joined bare, bracketed, or as read) adds it as a code.
  void SetBarCodes(const std::string& value);
  std::string GetBarCodesText() const { return FormatBarCodesText(GetBarcodeList()); }
  // The item's barcodes are replaced by those of the text.
  void SetBarCodesText(const std::string& value);
  // "code\tcoefficient" with three decimals, lines joined by CR LF.
  std::string GetBarcodesFullInfo() const;
  void SetBarcodesFullInfo(const std::string&) {}

  // The doser, trade-group, category and price rows (itemprops.h).
  int GetRefPropTypes(TRefPropTypes& types) const override;
  // A price, classification or trade-group row is copied only when the two
  // items' values differ: an equal value written again would store a price
  // or a membership of the item's own where it had none.
  void AssignProperty(TPersistent* source, const TPropInfo* prop) override;

  TRecommendedMenuItems* GetRecommendedMenuItems() const { return recommended_.get(); }
  void SetRecommendedMenuItems(TRecommendedMenuItems* value);

  int32_t FParent = 0;
  String10 FShortName;
  String10 FAltShortName;
  TWeight FPortionWeight{0};
  String10 FPortionName;
  String10 FAltPortion;
  int32_t FKurs = 0;
  uint8_t FQntDecDigits = 0;
  int32_t FModiScheme = 0;
  int16_t FModiWeight = 0;
  int16_t FCookMins = 0;
  String100 FComment;
  std::string FInstruct;
  TMenuItemOptions FFlags;
  TWeight FTaraWeight{0};
  TQuantity FConfirmQnt{0};
  int32_t FMInterface = 0;
  TQuantity FMinRestQnt{0};
  TSaleObjectType FSaleObjectType = sotMenuItem;
  TComboJoinMode FComboJoinMode = cjmNone;
  TComboSplitMode FComboSplitMode = csmNone;
  TMIAddLineMode FAddLineMode = almJoinLines;
  TLinkToVQ7MenuItemCombo FChangeToCombo{0};
  TMoney FGuestsDishRating{300};
  TRateType FRateType = rtOneTime;
  tIntTime FMinimumTarifTime{0};
  tIntTime FMaximumTarifTime{0};
  tIntTime FIgnoredTarifTime{0};
  TMoney FMinTarifAmount{0};
  TMoney FMaxTarifAmount{0};
  int32_t FRoundTime = 1;
  TTariffRoundRule FTariffRoundRule = trrMath;
  TMoneyRoundRule FMoneyRoundRule = rr1Cent;
  tIntTime FDefTarifTimeLimit{0};
  TLinkToDiscount FComboDiscount{0};
  TLargeImageFileNames FLargeImagePath;
  TLinkToEnumPropValues FItemKind{1};
  std::vector<TMenuItemBarcode> Barcodes;

 private:
  void CheckTariffPair(bool refused);
  std::vector<TReferentItem*> CategoryPath();
  std::string categPath_;
  std::unique_ptr<TRecommendedMenuItems> recommended_;
};

class TVQ7MenuItemUsual : public TVQ7MenuItem {
  VQ_OBJECT(TVQ7MenuItemUsual, TVQ7MenuItem)
 public:
  using TVQ7MenuItem::TVQ7MenuItem;
};
class TVQ7MenuItemTarif : public TVQ7MenuItem {
  VQ_OBJECT(TVQ7MenuItemTarif, TVQ7MenuItem)
 public:
  using TVQ7MenuItem::TVQ7MenuItem;
};
class TVQ7MenuItemCombo : public TVQ7MenuItem {
  VQ_OBJECT(TVQ7MenuItemCombo, TVQ7MenuItem)
 public:
  using TVQ7MenuItem::TVQ7MenuItem;
};

// Collection 10: menu items hang under categories (collection 13).
class TVQ7MenuItems : public TClassifier {
  VQ_OBJECT(TVQ7MenuItems, TClassifier)

 public:
  TVQ7MenuItems();
  void CollectItemClasses(std::vector<TClass>& list) override;
  TVQ7MenuItem* GetMenuItem(int32_t index) const;
  // Tariff items need right 90 for every operation; other items the
  // collection's own rights.
  int32_t GetRight(int32_t operation, TReferentItem* item) override;
  // A deletion of this station's own (not an event's, nor another
  // station's that the server applies) first deletes the item's barcodes
  // (collection 161) and dish-group links (collection 202), which then
  // travel to the server with the item's deletion.
  void DeleteItem(TReferentItem* item, uint8_t origin, bool noWait, uint32_t version, bool fromEvent,
                  const std::string& author) override;
};

class TCategListItem : public TSelectorLinkedItem {
  VQ_OBJECT(TCategListItem, TSelectorLinkedItem)

 public:
  using TSelectorLinkedItem::TSelectorLinkedItem;
  static int32_t ParentRefNo() { return kCategListRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }
  TClass GetRealClass() const override;
  void InitNew() override;
  TLinkToCategListItem GetParent() const { return TLinkToCategListItem(FParent); }
  void SetParent(TLinkToCategListItem value);

  int32_t FParent = 0;
  String100 FComment;
  bool FAddToOrder = false;
  int32_t FEditRight = 0;
  int16_t FRightLvl = 0;
  int32_t FCategKind = 0;
};

class TCategListItemUsual : public TCategListItem {
  VQ_OBJECT(TCategListItemUsual, TCategListItem)
 public:
  using TCategListItem::TCategListItem;
};
class TCategListItemTarif : public TCategListItem {
  VQ_OBJECT(TCategListItemTarif, TCategListItem)
 public:
  using TCategListItem::TCategListItem;
};

// Collection 13: a classifier whose own items hang under one another by Parent.
class TCategListItems : public TClassifier {
  VQ_OBJECT(TCategListItems, TClassifier)

 public:
  TCategListItems();
  void CollectItemClasses(std::vector<TClass>& list) override;
};

// Has the reference server of the menu items import a menu from a file
// into the category target: the file's text goes to "RefImportMenuFromFile"
// with the target's ident (time-out one hour); the changes come back as
// collection events. Nothing for no target; a failed call raises
// EReferentException.
void RefImportMenuFromFile(const std::string& fileName, TReferentItem* target);

// The tariff's details (collection 140) that are active in their hierarchy
// may name further tariffs; 7020 when that chain leads back to the tariff.
// A loop among other tariffs is not entered twice. A named tariff that does
// not exist raises the look-up's error.
void CheckTariffCycle(TVQ7MenuItem* tariff);

// The number of significant decimals of a 3-decimal weight (0..3).
int WeightDigits(TWeight weight);

}  // namespace vq
