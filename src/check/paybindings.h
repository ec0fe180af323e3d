// A pay binding: how much of one dish was paid through one currency line.
// The binding owns its tax and discount parts; the currency line only lists
// the bindings attached to it and keeps their PaySum total in BindedSum.
// Used by the thread that owns the check; nothing here is locked.
#pragma once

#include <cstdint>
#include <memory>

#include "check/bindingparts.h"
#include "check/checkitem.h"
#include "core/values/vqclass.h"

namespace vq {

class TCheckCurrLine;
class TCurrency;
class TDish;

class tPayBinding : public TCheckItem {
  VQ_OBJECT(tPayBinding, TCheckItem)

 public:
  tPayBinding();
  // Detaches from the currency line (its BindedSum loses PaySum).
  ~tPayBinding() override;
  static std::string GetCollectionName() { return "PayBindings"; }

  TDish* GetDish() const { return FDish; }
  // Links the dish: DishUNI and ChargeUNI follow it; null sets DishUNI 0.
  void SetDish(TDish* dish);
  int32_t GetDishUNI() const { return FDishUNI; }
  void SetDishUNI(int32_t value) { FDishUNI = value; }

  TCheckCurrLine* GetCurrLine() const { return FCurrLine; }
  // Detaches from the old line and attaches to the new one with PaySum;
  // null also sets PaySum 0 (stored directly).
  void SetCurrLine(TCheckCurrLine* line);
  int32_t GetCurrUNI() const { return FCurrUNI; }
  void SetCurrUNI(int32_t value) { FCurrUNI = value; }

  TMoney GetPaySum() const { return FPaySum; }
  // An attached line's BindedSum follows the change.
  void SetPaySum(TMoney value);
  TMoney GetPriceSum() const { return FPriceSum; }
  // A negative sum for a positive quantity fails an assertion.
  void SetPriceSum(TMoney value);

  TTaxes* GetTaxes() const { return FTaxes.get(); }
  tDiscParts* GetDiscParts() const { return FDiscParts.get(); }
  TMoney GetTaxesAdded() const { return FTaxes->GetAddedTaxTotal(); }
  TMoney GetDistrDiscounts() const { return FDiscParts->GetDistrDiscounts(); }
  TMoney GetDistrDiscountsOnly() const { return FDiscParts->GetDistrDiscounts(true); }
  // CalcSum of the discount parts of currency's as-discount discount whose
  // line shows a payment (chsPayAsDiscount) made in that currency.
  TMoney GetPayAsDiscountSum(const TCurrency* currency) const;
  // disClosed, or the currency line is closed.
  bool IsClosedOrFaulty() const;
  bool CanEdit() const override;
  // The parts bind; a closed binding pushes its discount lines to at least
  // disPartClosed; then the currency line of CurrUNI is found and attached
  // (a binding whose line is missing keeps CurrUNI).
  void SessionLoaded(TOrderSessions* root) override;

  int32_t ChargeUNI = 0;
  TQuantity Quantity{0};
  TMoney BonusBase{0};
  TMoney BonusSum{0};
  TMoney ConsumationSum{0};
  TMoney CostSum{0};
  uint8_t Seat = 0;
  int32_t PaymentMethod = 0;

 private:
  friend class TCheckCurrLine;
  TDish* FDish = nullptr;
  int32_t FDishUNI = 0;
  TCheckCurrLine* FCurrLine = nullptr;
  int32_t FCurrUNI = 0;
  TMoney FPriceSum{0};
  TMoney FPaySum{0};
  std::unique_ptr<TTaxes> FTaxes;
  std::unique_ptr<tDiscParts> FDiscParts;
};

// The pay bindings of one dish (given at construction, not owned). Sums are
// overflow-checked; "closed" means IsClosedOrFaulty.
class tPayBindings : public TCheckItemList {
  VQ_OBJECT(tPayBindings, TCheckItemList)

 public:
  explicit tPayBindings(TDish* dish = nullptr) : FDish(dish) {}
  TDish* GetDish() const { return FDish; }
  tPayBinding* Binding(int32_t index) const;
  // Added and removed items must be bindings; an added one joins the dish
  // (its ChargeUNI, its seat when the binding has none, its session); a
  // removed one leaves its currency line.
  void OnChange(TChangeKind kind, TDrawItem* item) override;
  // Every binding joins the dish as when added (disNone becomes
  // disOpened), then binds.
  void SessionLoaded(TOrderSessions* root) override;

  // PaySum of the bindings not deleted.
  TMoney GetPaySum() const;
  TQuantity GetClosedQuantity() const;
  // PriceSum of the bindings attached to a currency line and not deleted.
  TMoney GetBoundPriceSum() const;
  TMoney GetClosedPriceSum() const;
  TMoney GetClosedPaySum() const;
  // CalcSum of the discount parts of the bindings not deleted.
  TMoney GetCalcDiscSum() const;
  // Seat 0, or the dish's seat is 0 or that seat.
  bool MatchesSeat(int32_t seat) const;

 private:
  void JoinDish(tPayBinding* binding) const;
  TDish* FDish;
};

}  // namespace vq
