// Everything that hangs under a dish line: the common sub-item with its
// link to its dish, the sub-item list bound to one dish, the service line,
// modifiers, discounts and charge lines, consumators and voids. Sub-items
// store their dish as OwnerUNI and find it again when the check is bound.
// Used by the thread that owns the check; nothing here is locked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "check/checkenums.h"
#include "check/checkitem.h"
#include "core/values/vqclass.h"
#include "domain/menu/modifiers.h"
#include "domain/money/discounts.h"
#include "rtl/datetime.h"

namespace vq {

class TDish;
class TModifier;
class TModiSchemeDetail;

class TDishSubItem : public TCheckItem {
  VQ_OBJECT(TDishSubItem, TCheckItem)

 public:
  TDish* GetDish() const { return FDish; }
  // Sets the dish and OwnerUNI (the dish's UNI, or 0).
  void SetDish(TDish* dish);
  // The linked dish's UNI (0 without one); writing sets OwnerUNI.
  int32_t GetDishUNI() const;
  void SetDishUNI(int32_t value) { OwnerUNI = value; }
  bool GetIsMiddleRow() const { return !IsLastRow; }
  // Finds the dish by OwnerUNI unless the linked one has it already.
  void SessionLoaded(TOrderSessions* root) override;

  int32_t OwnerUNI = 0;
  bool IsLastRow = false;

 protected:
  TDish* FDish = nullptr;
};

// Sub-items of one dish (given at construction, not owned).
class TDishSubItemList : public TCheckItemList {
  VQ_OBJECT(TDishSubItemList, TCheckItemList)

 public:
  explicit TDishSubItemList(TDish* dish = nullptr) : FDish(dish) {}
  TDish* GetDish() const { return FDish; }
  // Marks the dish changed; an added item must be a sub-item and joins the dish.
  void OnChange(TChangeKind kind, TDrawItem* item) override;
  // Every item joins the dish and a session (discounts and voids their own
  // by SessionUNI, falling back to the dish's), then binds.
  void SessionLoaded(TOrderSessions* root) override;
  // The item names joined with ",".
  std::string GetNamesText() const;

 private:
  TDish* FDish;
};

class TServLine : public TDishSubItem {
  VQ_OBJECT(TServLine, TDishSubItem)

 public:
  TPrintFlag PrintFlag = pfNo;
  TPrintFlag RemindFlag = pfNo;
  TPrintFlag ReadyFlag = pfNo;
  TDateTime PrintAt{0};
  TDateTime RemindAt{0};
  TDateTime ReadyAt{0};
};

class TModiItem : public TDishSubItem {
  VQ_OBJECT(TModiItem, TDishSubItem)

 public:
  static std::string GetCollectionName() { return "DishModifiers"; }
  int32_t GetRefColNum() const override;
  std::string GetKindText() const override { return "Modifier"; }
  // SrcModiCnt, but a modifier past disOpened chosen 0 times counts once.
  int32_t GetModiCnt() const;
  // The modifier (collection 14) without waiting; null when missing.
  TModifier* GetModifier() const;
  // The component of the dish's combo whose UNI is ComboDishUNI; null when none.
  TDish* GetComboComponent() const;
  // Quantity (SrcQuantity) of the combo component, else of the dish; 0 without a dish.
  TQuantity GetModiQuantity() const;
  TQuantity GetModiSrcQuantity() const;
  // The pieces it counts: those of its combo component, else of its dish,
  // times ModiCnt; 0 without a dish. Overflow raises.
  TQuantity GetPieces() const;
  // The first detail of the dish menu item's scheme whose group holds the
  // modifier, kept once found; null when none.
  TModiSchemeDetail* FindSchemeDetail() const;
  // No detail, or the detail changes the price.
  bool IsPriceChanging() const;
  // The default of its group: the limit's DefaultModifier when the dish has
  // a limit for the group, else that of the first detail of the menu item's
  // active scheme for the modifier's main parent; false without either.
  bool IsDefault() const;
  // Prices the modifier within the recalculation of dish (its own dish, or
  // the component being recalculated for a combo modifier) with the dish's
  // rounding method and base quantity. A percentage combo modifier without a
  // base price raises 2213.
  void CalcModiPrice(TDish& dish, TRoundRule mode, TQuantity base);

  TMoney PRListSum{0};
  TMoney SrcPRListSum{0};
  String255 OpenName;
  TMoney Price{0};
  TMoney SrcPrice{0};
  int32_t ComboDishUNI = 0;
  int32_t SrcModiCnt = 0;
  int32_t FreeModiCnt = 0;

 private:
  mutable int32_t FSchemeDetail = 0;
};

class ICashStationState;
class TModiGroup;

// How many modifiers of one group a dish takes: from a scheme detail (its
// limits only where the detail uses them) or, for a common group, zeros.
class TModiLimitInfo : public TIdentItem {
  VQ_OBJECT(TModiLimitInfo, TIdentItem)

 public:
  TModiLimitInfo() = default;
  // From a detail (null: a common group's limit with zeros).
  TModiLimitInfo(TModiSchemeDetail* detail, TModiGroup* group);
  int32_t GetIdent() const override { return 0; }
  TModiSchemeDetail* GetDetail() const { return FDetail; }
  TModiGroup* GetGroup() const { return FGroup; }
  int32_t GetGroupIdent() const;
  // Its SortNum is 0 and its group is a common one.
  bool IsCommon() const;
  void Assign(TPersistent* source) override;

  int32_t UpLimit = 0;
  int32_t DownLimit = 0;
  int32_t SortNum = 0;
  int32_t DefaultModifier = 0;
  bool ReplaceDefModifier = false;
  bool ChangesPrice = false;
  TModiSchemeOptions Flags;
  bool AddUntilUpperLimit = false;
  int32_t Count = 0;
  int32_t DefCount = 0;
  int32_t FreeCount = 0;
  int32_t Tag = 0;

 private:
  TModiSchemeDetail* FDetail = nullptr;
  TModiGroup* FGroup = nullptr;
};

class TModiItems : public TDishSubItemList {
  VQ_OBJECT(TModiItems, TDishSubItemList)

 public:
  using TDishSubItemList::TDishSubItemList;
  ~TModiItems() override;
  // The list copy; rebinds to the dish's check, and from another modifier
  // list also takes copies of its limits, its state ident and total weight.
  void Assign(TPersistent* source) override;
  // The limit of the group of a modifier line, a group or a modifier; null for anything else.
  TModiLimitInfo* FindLimit(TObject* item) const;
  TModiLimitInfo* GetLimit(int32_t index) const { return FLimits[std::size_t(index)].get(); }
  int32_t GetLimitCount() const { return static_cast<int32_t>(FLimits.size()); }
  int32_t GetTotalWeight() const { return FTotalWeight; }
  // The limits of the dish's schemes, common groups and classificator
  // groups that the state reports available; kept while the state's ident
  // is unchanged and not 0, and while the dish is voided out. Sorted.
  void BuildLimits(ICashStationState& state);
  // Counts the chosen modifiers per limit and the total weight; with
  // report, 3044, 2304 (which ends the count), 2305, 2306 and 2307 go to
  // the check-error hook.
  void RecountLimits(ICashStationState& state, bool report);
  // Limits whose Count is below DownLimit; 0 while the dish's Quantity is 0.
  int32_t CountShortGroups() const;
  // The dish's checks of its modifiers: opened, or printed as a combo, recounts with report.
  void CheckModifiers(ICashStationState& state);
  // Added and removed modifiers move the total weight and their group's
  // Count (and DefCount) by one.
  void OnChange(TChangeKind kind, TDrawItem* item) override;
  TModiItem* Modifier(int32_t index) const;
  // Prices every modifier that fills no combo slot and adds the
  // price-changing ones to the dish's sums (the source sum while nothing is
  // voided); the others get PRListSum 0.
  void RecalcModifiers(TRoundRule mode, TQuantity base);
  // Shows equal modifiers as one line: target counts restart at 0, each
  // item adds its SrcModiCnt to the first target item of the same Sifr,
  // OpenName and zero-ness of FreeModiCnt (a copy is added when none), and
  // target items left at 0 are freed.
  void MergeModifiersInto(TModiItems* target) const;

 private:
  void SortLimits();
  void AddSchemeLimits(int32_t scheme, ICashStationState& state);
  std::vector<std::unique_ptr<TModiLimitInfo>> FLimits;
  int32_t FTotalWeight = 0;
  int32_t FStateIdent = 0;
};

class TDiscountItem : public TDishSubItem {
  VQ_OBJECT(TDiscountItem, TDishSubItem)

 public:
  static std::string GetCollectionName() { return "DishDiscounts"; }
  int32_t GetRefColNum() const override;
  std::string GetKindText() const override { return "Discount"; }
  // Also keeps the session's UNI (0 for none) as the item's own SessionUNI.
  void SetSession(TOrderSession* session) override;
  // The discount (collection 65) without waiting; null when missing.
  TDiscount* GetDiscount() const;
  // False without a discount.
  bool GetIsDiscount() const;
  bool GetIsMarkup() const;
  bool GetIsCharge() const;
  std::string GetDishName() const;
  // CalcAmount as a percentage of DiscountBase; 0 without a base.
  TPercent GetCalcPercent() const;
  // SrcAmount as money text, "%" after a percentage; empty for 0.
  std::string GetSrcValue() const;
  // disPartClosed, unless the item's seat is closed in the check.
  bool GetDiscountPartClosed() const;
  // Takes the discount's ident, count type and maximum (without
  // UseMaxAmount, 10,000,000,000,000.00).
  virtual void AssignDiscount(TDiscount* discount);

  TChargeLocalization Localization = chlNone;
  TChargeSource ChargeSource = chsHuman;
  std::string CardCode;
  int64_t AccountIdent = 0;
  int32_t BonusType = 0;
  int32_t MInterface = 0;
  TCountType CountType = ctAmount;
  TMoney SrcAmount{0};
  TMoney DiscountBase{0};
  TMoney CalcAmount{0};
  TMoney BonusAmount{0};
  TMoney MaxAmount{0};
  bool ValueChanged = false;
  TDateTime CreateTime{0};
  uint8_t Seat = 0;
  int32_t SessionUNI = 0;
  int32_t Defaulter = 0;
  std::string Holder;
  int64_t PersonID = 0;
  TMoney CardLimit{0};
  TMoney MaxPaySum{0};
  int32_t CouponCount = 0;
  int32_t PayUNI = 0;
};

class TDiscounts : public TDishSubItemList {
  VQ_OBJECT(TDiscounts, TDishSubItemList)

 public:
  using TDishSubItemList::TDishSubItemList;
  // A closed or partly closed discount cannot be removed (2211).
  void OnChange(TChangeKind kind, TDrawItem* item) override;
};

// The sum of the CalcAmount of a dish's discount items; raises on overflow.
TMoney SumCalcAmount(const TDiscounts& discounts);

// A markup shown as a dish line of its own (ChargeDishUNI).
class tChargeLine : public TDiscountItem {
  VQ_OBJECT(tChargeLine, TDiscountItem)

 public:
  // The dish ChargeDishUNI names, in the line's session first, then in the check.
  TDish* GetChargeDish() const;
  // The inherited test, then the charge dish decides; false without one.
  bool CanEdit() const override;
  bool GetExcludeFromEarnings() const;
  bool GetUnfiscalOperation() const;

  TMoney DeletedSum{0};
  int32_t ChargeDishUNI = 0;
};

class TConsumItem : public TDishSubItem {
  VQ_OBJECT(TConsumItem, TDishSubItem)

 public:
  static std::string GetCollectionName() { return "DishConsumators"; }
  int32_t GetRefColNum() const override;
  std::string GetKindText() const override { return "Consumator"; }

  TMoney ConsumSum{0};
  TMoney PrListSum{0};
  TMoney PaySum{0};
  TMoney BasicSum{0};
  TQuantity Quantity{0};
  TPercent CPercent{0};
};

class TConsumators : public TDishSubItemList {
  VQ_OBJECT(TConsumators, TDishSubItemList)

 public:
  using TDishSubItemList::TDishSubItemList;
};

class TVoidItem : public TDishSubItem {
  VQ_OBJECT(TVoidItem, TDishSubItem)

 public:
  static std::string GetCollectionName() { return "DishVoids"; }
  int32_t GetRefColNum() const override;
  // The dish's session UNI; written values are ignored.
  int32_t GetSessionUNI() const;
  void SetSessionUNI(int32_t) {}
  std::string GetSessionName() const { return {}; }
  std::string GetDishName() const;
  // The dish's, 3 without a dish.
  uint8_t GetQntFormat() const;
  // Kept positive.
  TQuantity GetQuantity() const { return Quantity; }
  void SetQuantity(TQuantity value);
  void SetPRListSum(TMoney value);
  // OpenName when typed, else the reason's name.
  std::string GetItemName(bool alternative) const override;
  // An unprinted void keeps its own state when a check loads.
  bool TakesRestoredState() const override { return Printed; }

  int32_t VoidSessionUNI = 0;
  TQuantity Quantity{0};
  TQuantity Pieces{0};
  TMoney PRListSum{0};
  TDateTime DateTime{0};
  dynstr040 OpenName;
  bool AfterBillUndo = false;
  bool Printed = false;
  TDateTime SaveDateTime{0};
  bool StoredInFM = false;
  bool FiscalPrinted = false;
  int32_t ComboVoidUNI = 0;
  bool IsUnprintedDish = false;
  int32_t PrintCheckUNI = 0;
};

class TVoids : public TDishSubItemList {
  VQ_OBJECT(TVoids, TDishSubItemList)

 public:
  using TDishSubItemList::TDishSubItemList;
  // The items' Quantity summed (overflow raises).
  TQuantity GetVoidedQuantity() const;
};

}  // namespace vq
