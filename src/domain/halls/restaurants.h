// Restaurant-level reference data: restaurants with their region, concept and
// printer per printer purpose (137, 135, 136, 138), colour schemes and colour
// mappings of the cash-station screens (133, 134), tariff details of tariffed
// menu items and tariffication types (140, 144), entrance card types (150),
// business periods (168), warehouse connection settings (169) and table
// attributes (171).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/values/vqclass.h"
#include "domain/halls/halls.h"
#include "domain/model/namedclassifier.h"
#include "domain/model/presetrule.h"
#include "domain/model/prioritycollection.h"
#include "domain/staff/access.h"
#include "domain/stations/devices.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"
#include "refs/storage/dataprovider.h"
#include "rtl/datetime.h"

namespace vq {

// Refusals of this unit; codes 5401..5409 are its own.
extern tErrorDescr eNoNationalCurrency;     // 5401
extern tErrorDescr ePurposeAssignedToCash;  // 5402
extern tErrorDescr ePurposeDeviceTypes;     // 5403
extern tErrorDescr eDefaultTariffDetail;    // 5404

inline constexpr int32_t kColorSchemesRefNo = 133;
inline constexpr int32_t kColorMappingsRefNo = 134;
inline constexpr int32_t kRestaurantRegionsRefNo = 135;
inline constexpr int32_t kRestaurantConceptsRefNo = 136;
inline constexpr int32_t kPrinterPurposesRefNo = 138;
inline constexpr int32_t kTariffDetailsRefNo = 140;
inline constexpr int32_t kTarifficationTypesRefNo = 144;
inline constexpr int32_t kEntranceCardTypesRefNo = 150;
inline constexpr int32_t kBusinessPeriodsRefNo = 168;
inline constexpr int32_t kCellarbyConfigsRefNo = 169;

VQ_ENUM(TPrinterPurposeFlag, ppfRestOnly, ppfLogger);
VQ_SET(TPrinterPurposeFlags, TPrinterPurposeFlag);
VQ_ENUM(TTariffDetailFlag, tdReplaceName, tdSwitchOff);
VQ_SET(TTariffDetailFlags, TTariffDetailFlag);
VQ_ENUM(TGraphicStyleType, st3d, stGrad, stFlaredUp);
VQ_ENUM(TCellarbyVersion, cbv4, cbv5);
VQ_TYPE(TCOT, std::int32_t);
VQ_TYPE(TUOT, std::int32_t);
VQ_TYPE(TLinkToColorMappingItem, std::int32_t);

// --- printer purposes and their assignment

class TPrinterPurpose : public TCustomNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TPrinterPurpose, TCustomNamedClassifierItem)

 public:
  using TCustomNamedClassifierItem::TCustomNamedClassifierItem;
  void SetPreset(TvqPresetMode value);
  // Only printing device types are accepted.
  void SetDeviceTypes(TDeviceTypes value);
  bool GetPurposeFlag(int32_t bit) const { return (FFlags.Bits() >> bit) & 1u; }
  // Only the value 1 counts as on.
  void SetPurposeFlag(int32_t bit, int32_t value);
  // The preset lock set without bit 6 above the caller's level.
  uint8_t GetPresetLockFlags(TvqPresetMode caller) override { return caller < FOvalisPreset ? 0x3D : 0; }
  VQ_PRESET_ITEM_INTF

  TvqPresetMode FOvalisPreset = pmNone;
  TPrinterPurposeFlags FFlags;
  TDeviceTypes FDeviceTypes;
};

// One printer per printer purpose: ident = purpose, Printer = device.
class TPrinterAssign : public TIntegerID {
  VQ_OBJECT(TPrinterAssign, TIntegerID)

 public:
  using TIntegerID::TIntegerID;
  int32_t FPrinter = 0;
};

class TPrinterAssignForRestaurant : public TPrinterAssign {
  VQ_OBJECT(TPrinterAssignForRestaurant, TPrinterAssign)

 public:
  using TPrinterAssign::TPrinterAssign;
};

class TPrinterAssignForCash : public TPrinterAssign {
  VQ_OBJECT(TPrinterAssignForCash, TPrinterAssign)

 public:
  using TPrinterAssign::TPrinterAssign;
};

// Stored in "PrinterAssigns": PURPOSE, OBJID (owner ident), REFNO (137 or 71).
class TPrinterAssigns : public TFieldedSortCollection {
  VQ_OBJECT(TPrinterAssigns, TFieldedSortCollection)

 public:
  TPrinterAssigns();
  explicit TPrinterAssigns(TClass itemClass);
  std::string GetFieldName(std::string_view propName) const override;
  // The printer of a purpose, 0 when none; writing 0 removes the entry.
  int32_t GetPrinter(int32_t purpose);
  void SetPrinter(int32_t purpose, int32_t printer);
};

// --- regions, concepts, restaurants

class TVQ7RestaurantRegion : public TNamedClassifierItem {
  VQ_OBJECT(TVQ7RestaurantRegion, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  // The national currency must exist, rate 1.0, no dish limit, 100 %.
  void SetStatus(TRecordStatus value) override;

  double FUTCOffsets = 0;
  TLinkToCurrency FNationalCurrency{0};
};

class TVQ7RestaurantConcept : public TNamedClassifierItem {
  VQ_OBJECT(TVQ7RestaurantConcept, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
};

class TVQ7Restaurant : public TNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TVQ7Restaurant, TNamedClassifierItem)

 public:
  TVQ7Restaurant();
  explicit TVQ7Restaurant(int32_t ident);
  ~TVQ7Restaurant() override;

  // The first usable basic currency, else 0; the stored value is kept as given.
  TLinkToCurrency GetBasicCurrency();
  // 0 for restaurant 0; else the national currency of the region (0 without one).
  TLinkToCurrency GetNationalCurrency();
  // Parameter 108 x 10,000 + Code for a code below 10,000; else -1.
  int32_t GetFullRestaurantCode();
  // Writes beyond 90 (latitude) and 180 (longitude) degrees are ignored.
  void SetLocationLat(TCoordinate value);
  void SetLocationLong(TCoordinate value);
  TPrinterAssigns* GetPrinterAssigns() const { return FPrinterAssigns.get(); }
  void SetPrinterAssigns(TPrinterAssigns* value) { FPrinterAssigns->Assign(value); }
  // "National currency not specified" and the cash-station purpose clash.
  void SetStatus(TRecordStatus value) override;
  // The inherited validation, then the warehouse-code check of CellarbyCode.
  void Validate() override;
  // CellarbyCode is required too; it is filled from the generated Code.
  void FillRequiredProps(TStrings& list) override;
  void ValidateProps(int32_t refNo, TStrings& list) override;
  // 9 for restaurant 0, 17 for restaurant 2, 4 for the others.
  uint8_t GetPresetLockFlags(TvqPresetMode) override { return Ident == 0 ? 9 : Ident == 2 ? 17 : 4; }
  // "137" + ident for the printer assignments, the ident for other data.
  std::string GetNotifierKey(bool printerAssigns) const;
  // One printer-assignment row per printer purpose but 6 and 7.
  int GetRefPropTypes(TRefPropTypes& types) const override;
  VQ_PRESET_ITEM_INTF

  int32_t FEditRight = 0;
  dynstr040 FOwner;
  TLinkToRestaurantConcept FConcept{0};
  TLinkToRestaurantRegion FRegion{0};
  TLinkToRestaurantFranchise FFranchise{0};
  TLinkToCurrency FBasicCurrency{0};
  int16_t FRightLvl = 0;
  String255 FAddress;
  TLinkToTradeGroup FCB4TradeGroup{0};
  TLinkToPriceTypeUsual FCB4Price{0};
  String4 FCellarbyCode;
  TDateTime FOpeningDate{0};
  TCoordinate FLocationLat{0};
  TCoordinate FLocationLong{0};
  TGUIDString FAddressGUID;
  TLinkToOperationalHours FOperationalHours{0};

 private:
  std::unique_ptr<TPrinterAssigns> FPrinterAssigns;
};

class TVQ7Restaurants : public TClassifier {
  VQ_OBJECT(TVQ7Restaurants, TClassifier)

 public:
  TVQ7Restaurants();
};

// --- colour schemes

class TVQ7ColorMapping : public TCustomNamedClassifierItem {
  VQ_OBJECT(TVQ7ColorMapping, TCustomNamedClassifierItem)

 public:
  using TCustomNamedClassifierItem::TCustomNamedClassifierItem;
  TLinkToColorMapping FParent{0};
};

// ident = colour mapping, MappedValue = colour.
class TVQ7ColorSchemeDetail : public TIntegerID {
  VQ_OBJECT(TVQ7ColorSchemeDetail, TIntegerID)

 public:
  using TIntegerID::TIntegerID;
  int32_t FMappedValue = 0;
};

class TVQ7ColorSchemeDetails : public TFieldedSortCollection {
  VQ_OBJECT(TVQ7ColorSchemeDetails, TFieldedSortCollection)

 public:
  TVQ7ColorSchemeDetails();
  // "COLORMAPPING" for the entry key, "COLORSCHEME" for the owner.
  std::string GetFieldName(std::string_view propName) const override;
};

class TVQ7ColorScheme : public TNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TVQ7ColorScheme, TNamedClassifierItem)

 public:
  TVQ7ColorScheme();
  explicit TVQ7ColorScheme(int32_t ident);
  ~TVQ7ColorScheme() override;
  TVQ7ColorSchemeDetails* GetDetails() const { return FDetails.get(); }
  void SetDetails(TVQ7ColorSchemeDetails* value) { FDetails->Assign(value); }
  void SetPreset(TvqPresetMode value);
  // One row per top colour mapping (collection 134); its editor reads and writes Details.
  int GetRefPropTypes(TRefPropTypes& types) const override;
  uint8_t GetPresetLockFlags(TvqPresetMode caller) override { return caller < FOvalisPreset ? 0x3D : 0; }
  VQ_PRESET_ITEM_INTF

  TvqPresetMode FOvalisPreset = pmNone;
  TGraphicStyleType FGraphStyle = st3d;

 private:
  std::unique_ptr<TVQ7ColorSchemeDetails> FDetails;
};

// "ColorSchemeDetails" for Details.
class TVQ7ColorSchemes : public TReferentCollection {
  VQ_OBJECT(TVQ7ColorSchemes, TReferentCollection)

 public:
  TVQ7ColorSchemes();
  std::string GetFieldName(std::string_view propName) const override;
};

// --- tariffs

class TTariffDetail : public TNamedClassifierItem {
  VQ_OBJECT(TTariffDetail, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  bool GetTariffFlag(int32_t bit) const { return (FFlags.Bits() >> bit) & 1u; }
  void SetTariffFlag(int32_t bit, bool on);
  // A linked tariff turns TariffSwitchOff off.
  void SetLinkedTariffId(TLinkToVQ7MenuItemTarif value);
  // TarifMenuItem (4 bytes as stored), then the sortable Priority.
  void GetSecondaryKey(int32_t orderType, std::string& key) override;
  // The first detail in priority order of the menu item is its default one.
  bool IsDefaultDetail();
  // The default detail of a live item cannot be deactivated nor deleted.
  void SetStatus(TRecordStatus value) override;
  // The inherited checks, then the tariff cycle check of its menu item, the
  // detail counting as active.
  void RefreshDerived() override;

  TTariffDetailFlags FFlags;
  int32_t FPriority = 0;
  TMoney FPrice{0};
  TLinkToPeriod FTariffDetailPeriod{0};
  TCOT FTariffDetailCOT{0};
  TUOT FTariffDetailUOT{0};
  int32_t FTariffDetailTable = 0;
  int32_t FTariffDetailGuestType = 0;
  int32_t FTariffDetailTarifficType = 0;
  int32_t FTariffDetailQLSDefaulter = 0;
  tIntTime FTariffDetailMaxDuration{0};
  int32_t FTariffDetailFromGuest = 0;
  int32_t FTariffDetailToGuest = 0;
  TPercent FTariffDetailConsumPercent{0};
  TPercent FTariffDetailBonusPercent{0};
  TLinkToVQ7MenuItemTarif FLinkedTariffId{0};
  TLinkToVQ7MenuItem FTarifMenuItem{0};
};

// Collection 140: each tariffed menu item's details in Priority order.
class TTariffDetails : public TPriorityCollection {
  VQ_OBJECT(TTariffDetails, TPriorityCollection)

 public:
  TTariffDetails();
  std::string ItemParentFieldName() const override { return "TarifMenuItem"; }
  // The details of a menu item in priority order.
  std::vector<TTariffDetail*> DetailsOf(int32_t menuItem) const;
  // A stored default detail is never replaced (5404): moves that would put
  // another detail first and a hand-over on deactivation are refused.
  void CheckReplaceDefault(TReferentItem* oldDefault, TReferentItem* newDefault) override;
  // A stored default detail is not removed (5404); a detail that goes with
  // the server's event, or a new one, goes.
  void DeleteItem(TReferentItem* item, uint8_t origin, bool noWait, uint32_t version, bool fromEvent,
                  const std::string& author) override;
  // The item leaves the collection: its default has been settled before.
  void AtDelete(int32_t index) override;

 private:
  bool removing_ = false;
};

class TTarifficationType : public TNamedClassifierItem {
  VQ_OBJECT(TTarifficationType, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  int16_t FRightLvl = 0;
  TLinkToPeriod FTariffTypePeriod{0};
  int32_t FPauseTime = 0;
};

class TEntranceCardType : public TNamedClassifierItem {
  VQ_OBJECT(TEntranceCardType, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  TMoney FPrepayAmount{0};
  TMoney FMinimalAmount{0};
  TMoney FLimitAmountAt{0};
  int32_t FPrepayCurrID = 0;
  int32_t FPrepayReasonID = 0;
  int32_t FGuestType = 0;
  TLinkToUndistributedMarkup FMinChargeItem{0};
  TLinkToEmployee FCheckWaiter{0};
  TLinkToVQ7MenuItemTarif FTariffication{0};
};

class TTableAttribute : public TNamedClassifierItem {
  VQ_OBJECT(TTableAttribute, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  TLinkToImageNode FAttribImageOn{0};
  TLinkToImageNode FAttribImageOff{0};
};

class TBusinessPeriod : public TNamedClassifierItem {
  VQ_OBJECT(TBusinessPeriod, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
};

// Connection settings of the warehouse system; the password is a secret.
class TCellarbyConfig : public TNamedClassifierItem {
  VQ_OBJECT(TCellarbyConfig, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  bool IsProtected(std::string_view propName) override;

  std::string FCellarbyServ;
  std::string FCellarbyUser;
  TPasswordString FCellarbyPass;
  TCellarbyVersion FCellarbyVersion = cbv4;
};

// Registers the collections of this unit under their fixed numbers (tests and
// the reference world use it; the loader creates them the same way).
TReferentCollection* NewRestaurantCollection(int32_t refNo);

}  // namespace vq
