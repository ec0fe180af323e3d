// A dish line: one menu item ordered in a session, with its quantities,
// price and sums, guest seat, kitchen-display state and its sub-item lists
// (modifiers, consumators, discounts, voids). Links to the combo dish, the
// combo modifier, the combo discount and the charge line are stored as UNIs
// and resolved when the check is bound.
// Used by the thread that owns the check; nothing here is locked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "check/checkenums.h"
#include "check/checkmoney.h"
#include "check/dishsubitems.h"
#include "core/values/vqclass.h"
#include "rtl/datetime.h"

namespace vq {

class TVQ7MenuItem;

VQ_ENUM(TDishFlag, dfWasJoined, dfIsDefComp, dfMenuGroupLine, dfFixedPrice, dfNeedPrintTransfer, dfAllTaxedIncluded);
VQ_SET(TDishFlags, TDishFlag);
VQ_ENUM(TKDSDishFlag, kdfCanDelete);
VQ_SET(TKDSDishFlags, TKDSDishFlag);

// The combo components of a dish: other dish lines, not owned.
class TComboItemList : public TCheckItemList {
  VQ_OBJECT(TComboItemList, TCheckItemList)

 public:
  ~TComboItemList() override { DetachAll(); }
};

class tPayBindings;
class TPriceType;
struct TObjectPriceInfo;

class TDish : public TCheckItem {
  VQ_OBJECT(TDish, TCheckItem)

 public:
  TDish();
  ~TDish() override;
  static std::string GetCollectionName() { return "SessionDishes"; }
  int32_t GetRefColNum() const override;
  std::string GetKindText() const override { return "Dish"; }
  // A combo component with a resolved combo modifier is named by it.
  std::string GetItemName(bool alternative) const override;
  // The menu item (collection 10) without waiting; null when missing.
  TVQ7MenuItem* GetMenuItem() const;

  // The combo quantity for a dish with components; otherwise (SrcQuantity -
  // the voids' quantities) x the quantity sign. Overflow raises.
  TQuantity GetQuantity() const { return FQuantity; }
  void RecalcQuantity();
  TQuantity GetSrcQuantity() const { return FSrcQuantity; }
  // Stores the value and recomputes Quantity.
  void SetSrcQuantity(TQuantity value);
  int32_t GetQuantitySign() const { return FQuantitySign; }
  void SetQuantitySign(int32_t sign);
  // Sets Price too while IsUserPrice; ignored otherwise.
  void SetUserPrice(TMoney value);
  TMoney GetUserPrice() const { return FUserPrice; }
  // The menu item's, 0 without one or while Quantity is 0.
  int16_t GetCookMins() const;
  uint8_t GetQntFormat() const;

  TModiItems* GetModifiers() const { return FModifiers.get(); }
  TDiscounts* GetDiscounts() const { return FDiscounts.get(); }
  TConsumators* GetConsumators() const { return FConsumators.get(); }
  TVoids* GetVoids() const { return FVoids.get(); }
  tPayBindings* GetPayBindings() const { return FPayBindings.get(); }
  // Sums over the bindings (see tPayBindings).
  TMoney GetPriceSumBinded() const;
  TMoney GetPaySum() const;
  TMoney GetClosedPaySum() const;
  TMoney GetCalcDiscSum() const;
  TComboItemList* GetComboItems() const { return FComboItems.get(); }
  // The modifiers as a check view shows them (equal ones merged into one
  // line); created on first use, owned, and not one of the registered sub-lists.
  TModiItems* GetDisplayModifiers() const;

  bool GetIsComboComp() const { return ComboDishUNI != 0; }
  bool GetFlag(int32_t flag) const { return Flags.Contains(static_cast<TDishFlag>(flag)); }
  void SetFlag(int32_t flag, bool value);
  bool GetKdsIs(int32_t state) const { return KDSState == state; }
  std::string GetKdsStateName() const;
  bool GetUnSelected() const { return !Selected; }

  TDish* GetComboDish() const { return FComboDish; }
  TModiItem* GetComboModifier() const { return FComboModifier; }
  TDiscountItem* GetComboDiscount() const { return FComboDiscount; }
  tChargeLine* GetChargeLine() const { return FChargeLine; }
  // Sets the link and ChargeUNI (the line's UNI, or 0).
  void SetChargeLine(tChargeLine* line);
  // Each pay binding drops its first discount part of that discount line.
  void RemoveDiscPart(TCheckItem* discountLine);

  // --- recalculation
  // Recomputes quantity, prices and sums from the menu item's price in the
  // session's price type, the modifiers and the voids, rounded by the
  // order's currency. With FollowBindings a combo component recalculates its
  // combo dish instead, and the sum never falls below the closed bindings'
  // price sum. Overflow raises; the dish is then left partly recalculated.
  void Recalc(bool FollowBindings);
  // The order's currency rounding; rrMath and one cent without an order.
  TCheckRounding GetRounding() const;
  // The price type of the session's price scale; null when none.
  TPriceType* GetPriceScale() const;
  // The price record of a reference item under the session's price scale.
  void GetPriceRecord(TReferentItem* item, TObjectPriceInfo& info) const;
  // The lowest sum negative modifiers or combo distribution may bring the
  // dish to: the menu item's low limit (a percentage of the sum without the
  // negative modifiers, or per unit); 0 without one.
  TMoney GetMinSum() const;
  // The low limit of the unit price; 0 without one.
  TMoney GetMinPrice() const;
  // The dish's own unit price (the hand-entered one, a combo's own menu
  // price, else Price) times Quantity.
  TMoney GetPriceAddition() const;
  // Consumation and bonus bases and the consumators' shares; needs nothing
  // but rounds to the order currency's step (one cent without an order).
  virtual void CalcBonusAndConsum();
  // Components joined, or a menu item with a combo modifier scheme.
  bool GetIsCombo() const;
  virtual bool GetIsTariff() const { return false; }
  // Sets from the components: kind 0 by their quantity, 1 by the quantity
  // of their pay bindings not deleted, 2 by their closed quantity. Without
  // components Quantity for kinds 0 and 1, 0 for kind 2.
  TQuantity GetComboQuantity(int32_t kind) const;
  // Quantity less the closed bound quantity (a combo dish: in sets).
  TQuantity GetUnboundQuantity() const;
  TMoney GetSumWithDiscounts() const;

  // --- names
  // Quantity with QntFormat decimals (more when it needs them).
  virtual std::string GetQuantityStr() const;
  // The base name (combo slot, rated item, "Repurchasing" and the menu
  // item), or the joined names of the saved modifiers that replace it,
  // with the names of those that add to it after ":".
  std::string GetPrintName(bool alternative) const;
  std::string GetMainPrintName() const { return GetPrintName(false); }
  std::string GetAltPrintName() const { return GetPrintName(true); }
  // The short name of the first saved modifier that replaces the name, else
  // the menu item's, else the name in the asked language.
  std::string GetShortPrintName(bool alternative) const;
  // The menu item's ShortName, its AltShortName while the alternative
  // language is active.
  std::string GetShortName() const;
  bool GetActiveDosing() const { return false; }
  // Quantity not 0, a modifier group short of its lower limit, SrcQuantity positive.
  bool GetModiNeeded() const;

  // A charge dish is not checked. Otherwise the item's checks; with report,
  // an editable dish's seat leaves the closed seats, an opened dish checks
  // its modifiers (with their limits), consumators and discounts, a printed
  // one its voids and, as a combo, its modifiers.
  void CheckErrors(ICashStationState& state, bool report) override;

  // Resolves the combo and charge links, joins the combo dish's components,
  // binds the sub-item lists and passes the dish's state on.
  void SessionLoaded(TOrderSessions* root) override;

  TQuantity Pieces{0};
  TQuantity WriteOffQuantity{0};
  TQuantity FreeQuantity{0};
  bool IsUserPrice = false;
  TMoney Price{0};
  TMoney MenuItemPrice{0};
  TMoney PRListSum{0};
  TMoney SrcPRListSum{0};
  TMoney ConsumSum{0};
  TMoney CalcConsumSum{0};
  TMoney BonusBaseSum{0};
  uint8_t Seat = 0;
  int32_t iTaxDishType = 0;
  TDishFlags Flags;
  TMoney ClearSum{0};
  int32_t KDSIdent = 0;
  TKDSDishState KDSState = kdsNone;
  TKDSDishFlags KDSFlags;
  int32_t MenuCategory = 0;
  int32_t MenuCookTime = 0;
  TDateTime SentAT{0}, InitAT{0}, DoneAT{0}, TakeAT{0}, CollectAT{0}, CollectedAT{0}, StartParkAT{0}, EndParkAT{0};
  int32_t SentManagerID = 0, InitManagerID = 0, DoneManagerID = 0, TakeManagerID = 0, CollectManagerID = 0,
          CollectedManagerID = 0, StartParkManagerID = 0, EndParkManagerID = 0;
  int32_t KdsStationID = 0;
  int32_t ServPrintNum = 0;
  int32_t PrevTableID = 0;
  int32_t DosingDevID = 0;
  TQuantity SelectedQuantity{0};
  bool Selected = false;
  int32_t ComboModiUNI = 0;
  int32_t ComboDishUNI = 0;
  bool DishNotPrinted = false;
  int32_t ComboDiscUNI = 0;
  int32_t ChargeUNI = 0;
  int32_t AddByAlgorithm = 0;
  TDateTime CreationDateTime{0};
  std::string SourceGUIDString;
  std::string PrevComboInfo;

 protected:
  // Step hooks of Recalc for the dish kinds: the portion's weight, a line
  // whose per-piece modifiers count once, and a kind's own price and sums
  // (true when it set them).
  virtual void RecalcWeight() {}
  virtual bool CountsPiecesOnce() const { return false; }
  virtual bool RecalcOwnSums(const TCheckRounding& rounding) { return false; }
  // The consumators' shares of K (rounded already); the dish's ConsumSum.
  void SplitConsumators(int64_t K);

 private:
  // The combo part of Recalc (this is the combo dish).
  void RecalcCombo(const TCheckRounding& rounding);
  // The first units per set of each slot group's components are free.
  void SetComboFreeQuantities();
  void DistributeComboSum(int64_t amount, const TCheckRounding& rounding);
  void CalcComboTotals();
  void ApplyComboALaCarteFloor(const TCheckRounding& rounding);
  // Spreads the deficit below the minimum sum over the negative modifiers.
  void ApplyMinSumFloor();
  void AddComponentShare(int64_t share);
  std::unique_ptr<TModiItems> FModifiers;
  std::unique_ptr<TDiscounts> FDiscounts;
  std::unique_ptr<TConsumators> FConsumators;
  std::unique_ptr<TVoids> FVoids;
  std::unique_ptr<tPayBindings> FPayBindings;
  std::unique_ptr<TComboItemList> FComboItems;
  TQuantity FQuantity{0};
  TQuantity FSrcQuantity{0};
  TMoney FUserPrice{0};
  int32_t FQuantitySign = 1;
  TDish* FComboDish = nullptr;
  TModiItem* FComboModifier = nullptr;
  TDiscountItem* FComboDiscount = nullptr;
  tChargeLine* FChargeLine = nullptr;
  mutable std::unique_ptr<TModiItems> FDisplayModifiers;
};

}  // namespace vq
