// The recalculation of a dish line: quantities, prices and sums, the
// minimum-sum floor, modifier pricing, the combo distribution and the
// consumation and bonus bases with the consumators' shares.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "check/checkerrors.h"
#include "check/dishes.h"
#include "check/dishkinds.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/paybindings.h"
#include "core/system/errors.h"
#include "core/text/datalangs.h"
#include "core/text/localize.h"
#include "core/values/fixedfmt.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "domain/menu/prices.h"
#include "domain/money/currencies.h"
#include "domain/periphery/guests.h"
#include "refs/items/refregistry.h"
#include "rtl/checkedint.h"

namespace vq {

namespace {

bool HasPrice(const TObjectPriceInfo& info) { return (info.Flags & opiDishPresent) != 0; }

// A stored percentage as the 32-bit value it is used as.
int64_t AsPercent(int64_t value) { return RangeCheckInt32(value); }

TModiScheme* SchemeOf(const TVQ7MenuItem* item) {
  if (!item || item->FModiScheme == 0) return nullptr;
  TReferentCollection* coll = CollectionByRefNo(kModiSchemesRefNo);
  return coll ? ObjectAs<TModiScheme>(coll->FindItem(item->FModiScheme)) : nullptr;
}

// The detail children of a scheme, in their collection's order.
std::vector<TModiSchemeDetail*> DetailsOf(const TModiScheme* scheme) {
  std::vector<TModiSchemeDetail*> details;
  TReferentCollection* coll = scheme ? CollectionByRefNo(kModiSchemeDetailsRefNo) : nullptr;
  if (!coll) return details;
  for (int32_t i = 0, n = coll->GetCount(); i < n; ++i)
    if (auto* detail = ObjectAs<TModiSchemeDetail>(coll->Item(i)); detail && detail->FModiScheme == scheme->GetIdent())
      details.push_back(detail);
  return details;
}

// The modifier's group or one of the groups above it is group.
bool GroupHolds(int32_t group, const TModifier* modifier) {
  if (group == 0 || !modifier) return false;
  TReferentCollection* groups = CollectionByRefNo(kModiGroupsRefNo);
  int32_t ident = modifier->FParent;
  for (int levels = 0; ident != 0 && levels < 256; ++levels) {
    if (ident == group) return true;
    auto* item = groups ? ObjectAs<TCustomNamedClassifierItem>(groups->FindItem(ident)) : nullptr;
    if (!item) break;
    ident = item->GetMainParentIdent();
  }
  return false;
}

}  // namespace

// ---- modifiers

TModifier* TModiItem::GetModifier() const {
  if (Sifr == 0) return nullptr;
  TReferentCollection* coll = CollectionByRefNo(kModifiersRefNo);
  return coll ? ObjectAs<TModifier>(coll->FindItem(Sifr)) : nullptr;
}

TDish* TModiItem::GetComboComponent() const {
  if (!FDish || ComboDishUNI == 0) return nullptr;
  return ObjectAs<TDish>(FDish->GetComboItems()->FindByUNI(ComboDishUNI));
}

TQuantity TModiItem::GetModiQuantity() const {
  if (TDish* component = GetComboComponent()) return component->GetQuantity();
  return FDish ? FDish->GetQuantity() : TQuantity(0);
}

TQuantity TModiItem::GetModiSrcQuantity() const {
  if (TDish* component = GetComboComponent()) return component->GetSrcQuantity();
  return FDish ? FDish->GetSrcQuantity() : TQuantity(0);
}

TQuantity TModiItem::GetPieces() const {
  const TDish* counted = GetComboComponent();
  if (!counted) counted = FDish;
  return TQuantity(counted ? CheckedMul(counted->Pieces.Value(), int64_t{GetModiCnt()}) : 0);
}

TModiSchemeDetail* TModiItem::FindSchemeDetail() const {
  TReferentCollection* coll = CollectionByRefNo(kModiSchemeDetailsRefNo);
  if (FSchemeDetail != 0 && coll)
    if (auto* cached = ObjectAs<TModiSchemeDetail>(coll->FindItem(FSchemeDetail))) return cached;
  TModifier* modifier = GetModifier();
  TModiScheme* scheme = FDish ? SchemeOf(FDish->GetMenuItem()) : nullptr;
  for (TModiSchemeDetail* detail : DetailsOf(scheme))
    if (GroupHolds(detail->FModiGroup, modifier)) {
      FSchemeDetail = detail->GetIdent();
      return detail;
    }
  return nullptr;
}

bool TModiItem::IsDefault() const {
  TModiItems* list = FDish ? FDish->GetModifiers() : nullptr;
  if (TModiLimitInfo* limit = list ? list->FindLimit(const_cast<TModiItem*>(this)) : nullptr)
    return Sifr == limit->DefaultModifier;
  TModiScheme* scheme = FDish ? SchemeOf(FDish->GetMenuItem()) : nullptr;
  TModifier* modifier = GetModifier();
  if (!scheme || scheme->FStatus != rsActive || !modifier) return false;
  for (TModiSchemeDetail* detail : DetailsOf(scheme))
    if (detail->FModiGroup == modifier->FParent) return Sifr == detail->FDefaultModifier;
  return false;
}

bool TModiItem::IsPriceChanging() const {
  TModiSchemeDetail* detail = FindSchemeDetail();
  return !detail || detail->GetChangesPrice();
}

void TModiItem::CalcModiPrice(TDish& dish, TRoundRule mode, TQuantity base) {
  const bool combo = ComboDishUNI != 0;
  TObjectPriceInfo record;
  dish.GetPriceRecord(GetModifier(), record);
  const bool partClosed = dish.GetPartClosed();
  if (!(FDish && FDish->GetFlag(dfFixedPrice))) {
    if (!HasPrice(record)) {
      SrcPrice = TMoney(0);
      if (combo)
        if (TVQ7MenuItem* item = dish.GetMenuItem())
          SrcPrice = TMoney(GetObjectPrice(item, dish.GetPriceScale(), psDish, 0));
    } else if (!partClosed) {
      SrcPrice = record.DishPrice;
    }
  }
  Price = SrcPrice;
  const int64_t counted =
      combo ? CheckedSub(dish.GetQuantity().Value(), dish.FreeQuantity.Value())
            : CheckedMul(CheckedSub(int64_t{GetModiCnt()}, int64_t{FreeModiCnt}), dish.Pieces.Value());
  if (HasPrice(record) && (record.Flags & opiDishPercent)) {
    if (partClosed) {
      PRListSum = TMoney(MulPriceByQuantity(Price.Value(), counted, mode));
    } else {
      int64_t basis = 0;
      if (combo) {
        int64_t unit = dish.Price.Value();
        if (!dish.GetFlag(dfFixedPrice)) {
          TVQ7MenuItem* item = dish.GetMenuItem();
          unit = item ? GetObjectPrice(item, dish.GetPriceScale(), psDish, kNoPrice) : kNoPrice;
          if (unit == kNoPrice) {
            TPriceType* type = dish.GetPriceScale();
            ProcessErrorDescr(eNoComboBasePrice,
                              {type ? type->GetItemName() : std::string(), GetItemName(IsAltLanguageActive())});
          }
        }
        basis = MulPriceByQuantity(unit, counted, mode);
      } else {
        basis = MulPriceByQuantity(dish.MenuItemPrice.Value(), dish.GetQuantity().Value(), mode);
      }
      PRListSum = TMoney(PercentOfSum(basis, AsPercent(SrcPrice.Value()), rrMath));
    }
    Price = TMoney(counted == 0 ? 0 : DivQuantity(PRListSum.Value(), counted));
  } else {
    PRListSum = TMoney(MulPriceByQuantity(Price.Value(), counted, mode));
  }
  if (!partClosed && (combo ? GetModiSrcQuantity().Value() == counted : dish.Pieces.Value() == base.Value()))
    SrcPRListSum = PRListSum;
}

TModiItem* TModiItems::Modifier(int32_t index) const { return ObjectAs<TModiItem>(Items(index)); }

void TModiItems::RecalcModifiers(TRoundRule mode, TQuantity base) {
  TDish* dish = GetDish();
  if (!dish) return;
  const bool whole = dish->GetQuantity().Value() == dish->GetSrcQuantity().Value();
  for (const auto& limit : FLimits) {
    int32_t free = limit->FreeCount;
    for (int32_t i = 0, n = Count(); i < n && free > 0; ++i) {
      TModiItem* item = Modifier(i);
      if (!item || FindLimit(item) != limit.get()) continue;
      item->FreeModiCnt = std::min(item->GetModiCnt(), free);
      free -= item->FreeModiCnt;
    }
  }
  for (int32_t i = 0, n = Count(); i < n; ++i) {
    TModiItem* item = Modifier(i);
    if (!item || item->ComboDishUNI != 0) continue;
    if (!item->IsPriceChanging()) {
      item->PRListSum = TMoney(0);
      continue;
    }
    item->CalcModiPrice(*dish, mode, base);
    dish->PRListSum = TMoney(CheckedAdd(dish->PRListSum.Value(), item->PRListSum.Value()));
    if (whole)
      dish->SrcPRListSum =
          TMoney(CheckedAdd(dish->SrcPRListSum.Value(), MulPriceByQuantity(item->Price.Value(), base.Value(), mode)));
  }
}

// ---- the dish

TCheckRounding TDish::GetRounding() const {
  TOrder* order = FSession ? FSession->GetOrder() : nullptr;
  return RoundingOf(order ? order->GetCurrency() : nullptr);
}

TPriceType* TDish::GetPriceScale() const {
  if (!FSession || FSession->iPriceScale == 0) return nullptr;
  TReferentCollection* coll = CollectionByRefNo(kPriceTypesRefNo);
  return coll ? ObjectAs<TPriceType>(coll->FindItem(FSession->iPriceScale)) : nullptr;
}

void TDish::GetPriceRecord(TReferentItem* item, TObjectPriceInfo& info) const {
  GetObjectPriceInfo(item, GetPriceScale(), info);
}

bool TDish::GetIsCombo() const {
  if (FComboItems->Count() > 0) return true;
  TModiScheme* scheme = SchemeOf(GetMenuItem());
  return scheme && scheme->FModiSchemeType == mstCombo;
}

TQuantity TDish::GetComboQuantity(int32_t kind) const {
  if (FComboItems->Count() == 0) return kind == 2 ? TQuantity(0) : FQuantity;
  int64_t sets = 0;
  for (int32_t i = 0, n = FComboItems->Count(); i < n; ++i) {
    auto* component = ObjectAs<TDish>(FComboItems->Items(i));
    TModiItem* slot = component ? component->FComboModifier : nullptr;
    const int32_t count = slot ? slot->GetModiCnt() : 0;
    if (count == 0) continue;
    int64_t q = kind == 0   ? component->FQuantity.Value()
                : kind == 1 ? 0
                            : component->FPayBindings->GetClosedQuantity().Value();
    if (kind == 1)
      for (int32_t b = 0, nb = component->FPayBindings->Count(); b < nb; ++b)
        if (tPayBinding* binding = component->FPayBindings->Binding(b); binding && !binding->IsInState(disDeleted))
          q = CheckedAdd(q, binding->Quantity.Value());
    if (q == 0) continue;
    if (auto* portion = ObjectAs<TPortion>(component)) {
      TVQ7MenuItem* item = component->GetMenuItem();
      const int64_t weight = MulDivQuantity(portion->Weight.Value(), q, component->FQuantity.Value());
      if (item && item->FPortionWeight.Value() != 0)
        q = CheckedMul(weight / item->FPortionWeight.Value(), int64_t{1000});
      else
        q = portion->Weight.Value();
    }
    sets = std::max(sets, DivQuantity(q, int64_t{CheckedMul(count, int32_t{1000})}));
  }
  return TQuantity(sets);
}

TQuantity TDish::GetUnboundQuantity() const {
  if (GetIsCombo()) return TQuantity(CheckedSub(GetComboQuantity(0).Value(), GetComboQuantity(2).Value()));
  return TQuantity(CheckedSub(FQuantity.Value(), FPayBindings->GetClosedQuantity().Value()));
}

TMoney TDish::GetSumWithDiscounts() const {
  int64_t sum = PRListSum.Value();
  auto addBindings = [&sum](const tPayBindings* list) {
    for (int32_t i = 0, n = list->Count(); i < n; ++i)
      if (tPayBinding* binding = list->Binding(i); binding && !binding->IsInState(disDeleted))
        sum = CheckedAdd(sum, binding->GetDistrDiscounts().Value());
  };
  if (GetIsCombo()) {
    for (int32_t i = 0, n = FComboItems->Count(); i < n; ++i)
      if (auto* component = ObjectAs<TDish>(FComboItems->Items(i))) addBindings(component->FPayBindings.get());
  } else {
    addBindings(FPayBindings.get());
  }
  return TMoney(sum);
}

TMoney TDish::GetMinSum() const {
  TObjectPriceInfo record;
  GetPriceRecord(GetMenuItem(), record);
  if (!(record.Flags & opiLoLimitPresent) || record.LoLimit.Value() == kNoPrice) return TMoney(0);
  if (record.Flags & opiLoLimitPercent) {
    int64_t negatives = 0;
    for (int32_t i = 0, n = FModifiers->Count(); i < n; ++i)
      if (TModiItem* item = FModifiers->Modifier(i); item && item->PRListSum.Value() < 0)
        negatives = CheckedAdd(negatives, item->PRListSum.Value());
    return TMoney(PercentOfSum(CheckedSub(PRListSum.Value(), negatives), AsPercent(record.LoLimit.Value()), rrMath));
  }
  return TMoney(MulPriceByQuantity(record.LoLimit.Value(), FQuantity.Value(), rrMath));
}

TMoney TDish::GetMinPrice() const {
  TObjectPriceInfo record;
  GetPriceRecord(GetMenuItem(), record);
  if (!(record.Flags & opiLoLimitPresent) || record.LoLimit.Value() == kNoPrice) return TMoney(0);
  if (record.Flags & opiLoLimitPercent)
    return TMoney(PercentOfSum(Price.Value(), AsPercent(record.LoLimit.Value()), rrMath));
  return record.LoLimit;
}

TMoney TDish::GetPriceAddition() const {
  int64_t unit = Price.Value();
  if (IsUserPrice) {
    unit = FUserPrice.Value();
  } else if (GetIsCombo()) {
    TVQ7MenuItem* item = GetMenuItem();
    unit = item ? GetObjectPrice(item, GetPriceScale(), psDish, 0) : 0;
  }
  return TMoney(MulPriceByQuantity(unit, FQuantity.Value(), GetRounding().Method));
}

void TDish::ApplyMinSumFloor() {
  const int64_t minimum = GetMinSum().Value();
  if (PRListSum.Value() >= minimum) return;
  int64_t deficit = CheckedSub(PRListSum.Value(), minimum);
  int64_t total = 0;
  for (int32_t i = 0, n = FModifiers->Count(); i < n; ++i)
    if (TModiItem* item = FModifiers->Modifier(i); item && item->PRListSum.Value() < 0)
      total = CheckedAdd(total, item->PRListSum.Value());
  for (int32_t i = 0, n = FModifiers->Count(); i < n && total != 0; ++i) {
    TModiItem* item = FModifiers->Modifier(i);
    if (!item || item->PRListSum.Value() >= 0) continue;
    const int64_t former = item->PRListSum.Value();
    const int64_t share = MulDivMoney(deficit, former, total, rrMath);
    item->PRListSum = TMoney(CheckedSub(former, share));
    total = CheckedSub(total, former);
    deficit = CheckedSub(deficit, share);
  }
}

void TDish::Recalc(bool FollowBindings) {
  if (Sifr == 0) return;
  if (FollowBindings && FComboDish) {
    FComboDish->Recalc(true);
    return;
  }
  const TCheckRounding rounding = GetRounding();
  if (FQuantity.Value() == 0) {
    ConsumSum = CalcConsumSum = BonusBaseSum = TMoney(0);
    for (int32_t i = 0, n = FConsumators->Count(); i < n; ++i)
      if (auto* item = ObjectAs<TConsumItem>(FConsumators->Items(i))) {
        item->ConsumSum = item->PrListSum = item->PaySum = item->BasicSum = TMoney(0);
        item->Quantity = TQuantity(0);
        item->CPercent = TPercent(0);
      }
  }
  const int64_t before = PRListSum.Value();
  if (GetUnboundQuantity().Value() == 0 && FQuantity.Value() > 0) {
    RecalcQuantity();
    int64_t closed = 0;
    if (GetIsCombo()) {
      for (int32_t i = 0, n = FComboItems->Count(); i < n; ++i)
        if (auto* component = ObjectAs<TDish>(FComboItems->Items(i)))
          closed = CheckedAdd(closed, component->FPayBindings->GetClosedPriceSum().Value());
    } else {
      closed = FPayBindings->GetClosedPriceSum().Value();
    }
    PRListSum = TMoney(closed);
    return;
  }
  if (FState == disFixed || FState == disClosed) return;
  RecalcWeight();
  if (TOrderSessions* root = GetRoot(); root && root->IsSeatClosed(Seat)) return;
  RecalcQuantity();
  if (FSrcQuantity.Value() == 0) SetSrcQuantity(TQuantity(std::abs(FQuantity.Value())));
  TQuantity base = FSrcQuantity;
  if (CountsPiecesOnce()) {
    Pieces = TQuantity(1000);
    base = Pieces;
  } else {
    Pieces = FQuantity;
  }
  const bool partClosed = GetPartClosed();
  bool whole = FQuantity.Value() == FSrcQuantity.Value();
  if (!partClosed && !GetFlag(dfFixedPrice)) {
    TVQ7MenuItem* item = GetMenuItem();
    MenuItemPrice = TMoney(item ? GetObjectPrice(item, GetPriceScale(), psDish, 0) : 0);
  }
  const bool combo = GetIsCombo();
  if (RecalcOwnSums(rounding)) {
  } else if (combo) {
    RecalcCombo(rounding);
  } else if (FComboModifier) {
    FComboModifier->CalcModiPrice(*this, rounding.Method, base);
    PRListSum = FComboModifier->PRListSum;
    Price = FComboModifier->Price;
    if (whole) SrcPRListSum = PRListSum;
  } else {
    if (!partClosed) {
      if (!IsUserPrice && ChargeUNI == 0) Price = MenuItemPrice;
      if (whole) SrcPRListSum = TMoney(CheckLineSum(rounding, Price.Value(), FSrcQuantity.Value()));
    }
    PRListSum = TMoney(CheckLineSum(rounding, Price.Value(), FQuantity.Value()));
  }
  whole = FQuantity.Value() == FSrcQuantity.Value();  // a rated dish sets its source quantity
  if (!combo) ClearSum = PRListSum;
  FModifiers->RecalcModifiers(rounding.Method, base);
  if (FComboModifier) {
    FComboModifier->PRListSum = PRListSum;
    if (whole) FComboModifier->SrcPRListSum = PRListSum;
  } else if (!combo && ChargeUNI == 0) {
    ApplyMinSumFloor();
  }
  if (FSrcQuantity.Value() != 0)
    for (int32_t i = 0, n = FVoids->Count(); i < n; ++i)
      if (auto* item = ObjectAs<TVoidItem>(FVoids->Items(i)))
        item->SetPRListSum(TMoney(
            MulDivMoneyByQuantities(SrcPRListSum.Value(), item->Quantity.Value(), FSrcQuantity.Value(), rrMath)));
  if (FQuantity.Value() == 0)
    for (int32_t i = 0, n = FDiscounts->Count(); i < n; ++i)
      if (auto* item = ObjectAs<TDiscountItem>(FDiscounts->Items(i))) item->CalcAmount = TMoney(0);
  if (FollowBindings) {
    const int64_t closed = FPayBindings->GetClosedPriceSum().Value();
    if (PRListSum.Value() < closed) PRListSum = TMoney(closed);
  }
  PRListSum = TMoney(CheckFinalSum(rounding, PRListSum.Value()));
  if (PRListSum.Value() != before && !GetIsComboComp()) Changed = true;
}

// ---- combo dishes

void TDish::AddComponentShare(int64_t share) {
  PRListSum = TMoney(CheckedAdd(PRListSum.Value(), share));
  if (!GetPartClosed() && FQuantity.Value() == FSrcQuantity.Value()) SrcPRListSum = PRListSum;
}

void TDish::RecalcCombo(const TCheckRounding& rounding) {
  SetComboFreeQuantities();
  const int32_t n = FComboItems->Count();
  std::vector<int64_t> before(std::size_t(n), 0);
  for (int32_t i = 0; i < n; ++i)
    if (auto* component = ObjectAs<TDish>(FComboItems->Items(i))) {
      before[std::size_t(i)] = component->PRListSum.Value();
      component->Recalc(false);
    }
  DistributeComboSum(GetPriceAddition().Value(), rounding);
  CalcComboTotals();
  TVQ7MenuItem* item = GetMenuItem();
  if (item && item->FComboDiscount.Value() != 0) ApplyComboALaCarteFloor(rounding);
  for (int32_t i = 0; i < n; ++i)
    if (auto* component = ObjectAs<TDish>(FComboItems->Items(i))) {
      const int64_t closed = component->FPayBindings->GetClosedPriceSum().Value();
      if (component->PRListSum.Value() < closed) component->PRListSum = TMoney(closed);
      if (component->PRListSum.Value() != before[std::size_t(i)]) component->Changed = true;
    }
}

void TDish::SetComboFreeQuantities() {
  if (FState != disOpened || FQuantity.Value() == 0) return;
  for (int32_t i = 0, n = FModifiers->GetLimitCount(); i < n; ++i) FModifiers->GetLimit(i)->Tag = 0;
  for (int32_t i = 0, n = FComboItems->Count(); i < n; ++i) {
    auto* component = ObjectAs<TDish>(FComboItems->Items(i));
    if (!component) continue;
    TModiLimitInfo* limit = component->FComboModifier ? FModifiers->FindLimit(component->FComboModifier) : nullptr;
    if (!limit || limit->FreeCount < 1 || limit->Tag >= limit->FreeCount) {
      component->FreeQuantity = TQuantity(0);
      continue;
    }
    const int64_t free =
        std::min(CheckedMul(int64_t{limit->FreeCount - limit->Tag}, FQuantity.Value()), component->FQuantity.Value());
    component->FreeQuantity = TQuantity(free);
    limit->Tag = RangeCheckInt32(int64_t{limit->Tag} + free / FQuantity.Value());
  }
}

void TDish::DistributeComboSum(int64_t amount, const TCheckRounding& rounding) {
  ClearSum = TMoney(amount);
  if (amount == 0) return;
  std::vector<TDish*> components;
  for (int32_t i = 0, n = FComboItems->Count(); i < n; ++i)
    if (auto* component = ObjectAs<TDish>(FComboItems->Items(i))) components.push_back(component);
  int64_t minimums = 0, total = 0;
  for (TDish* component : components) {
    const int64_t minimum = component->GetMinSum().Value();
    const int64_t lack = CheckedSub(minimum, component->PRListSum.Value());
    if (lack > 0) {
      amount = std::max(amount, lack);
      component->AddComponentShare(lack);
      amount = CheckedSub(amount, lack);
    }
    minimums = CheckedAdd(minimums, minimum);
    total = CheckedAdd(total, component->PRListSum.Value());
  }
  if (CheckedAdd(amount, total) < minimums) amount = CheckedSub(minimums, total);
  if (amount == 0) return;
  const int64_t unit = CheckedAdd(FQuantity.Value(), int64_t{999}) / 1000;

  struct TReceiver {
    TDish* Dish;
    int64_t Weight;
    bool Kept;
  };
  std::vector<TReceiver> receivers;
  int64_t weights = 0, zeroUnits = 0;
  if (amount > 0) {
    const std::size_t limit = std::min<std::size_t>(components.size(), 256);
    bool onlyUnpriced = false;
    for (std::size_t i = 0; i < limit; ++i)
      if (components[i]->ClearSum.Value() == 0 && components[i]->FQuantity.Value() > 0) onlyUnpriced = true;
    for (std::size_t i = 0; i < limit; ++i) {
      TDish* component = components[i];
      if (component->FQuantity.Value() <= 0) continue;
      if (onlyUnpriced && component->ClearSum.Value() != 0) continue;
      int64_t weight = CheckLineSum(rounding, component->MenuItemPrice.Value(), component->FQuantity.Value());
      if (weight == 0) weight = component->PRListSum.Value();
      if (weight == 0) zeroUnits = CheckedAdd(zeroUnits, unit);
      weights = CheckedAdd(weights, weight);
      receivers.push_back({component, weight, true});
    }
  }
  // Receivers whose share would not lift them are left out until the kept
  // ones' total settles.
  for (int64_t previous = total;;) {
    total = 0;
    if (amount > 0) {
      for (TReceiver& r : receivers) {
        if (!r.Kept) continue;
        if (previous > 0 && r.Dish->FQuantity.Value() > 0 &&
            MulDivMoney(CheckedAdd(amount, previous), r.Weight, weights, rrMath) <= r.Dish->PRListSum.Value()) {
          r.Kept = false;
          weights = CheckedSub(weights, r.Weight);
          continue;
        }
        total = CheckedAdd(total, r.Dish->PRListSum.Value());
      }
    } else {
      for (TDish* component : components)
        if (component->FQuantity.Value() > 0) total = CheckedAdd(total, component->PRListSum.Value());
    }
    if (total == previous) break;
    previous = total;
  }
  auto receiverOf = [&receivers](const TDish* dish) -> TReceiver* {
    for (TReceiver& r : receivers)
      if (r.Dish == dish && r.Kept) return &r;
    return nullptr;
  };
  for (TDish* component : components) {
    if (component->FQuantity.Value() == 0) continue;
    int64_t share = 0;
    if (amount < 0) {
      const int64_t minimum = component->GetMinSum().Value();
      share =
          MulDivMoney(amount, CheckedSub(component->PRListSum.Value(), minimum), CheckedSub(total, minimums), rrMath);
      minimums = CheckedSub(minimums, minimum);
    } else {
      TReceiver* r = receiverOf(component);
      if (!r) continue;
      if (weights == 0) break;
      if (r->Weight == weights) {
        share = CheckedSub(CheckedAdd(amount, total), component->PRListSum.Value());
      } else {
        int64_t sum = MulDivMoney(CheckedAdd(amount, total), r->Weight, weights, rrMath);
        sum -= sum % unit;
        share = CheckedSub(sum, component->PRListSum.Value());
      }
      weights = CheckedSub(weights, r->Weight);
    }
    total = CheckedSub(total, component->PRListSum.Value());
    component->AddComponentShare(share);
    amount = CheckedSub(amount, share);
  }
  if (amount > 0)
    for (TReceiver& r : receivers) {
      if (!r.Kept) continue;
      const int64_t share = zeroUnits == unit ? amount : (zeroUnits / 2 + amount) / zeroUnits * unit;
      zeroUnits -= unit;
      r.Dish->AddComponentShare(share);
      amount = CheckedSub(amount, share);
      if (amount == 0 || zeroUnits <= 0) break;
    }
}

void TDish::CalcComboTotals() {
  TVQ7MenuItem* item = GetMenuItem();
  const bool comboDiscount = item && item->FComboDiscount.Value() != 0;
  int64_t source = 0, sum = 0;
  for (int32_t i = 0, n = FComboItems->Count(); i < n; ++i) {
    auto* component = ObjectAs<TDish>(FComboItems->Items(i));
    if (!component) continue;
    const int64_t minimum = component->GetMinSum().Value();
    if (component->PRListSum.Value() < minimum && !comboDiscount) component->PRListSum = TMoney(minimum);
    source = CheckedAdd(source, component->SrcPRListSum.Value());
    sum = CheckedAdd(sum, component->PRListSum.Value());
    if (component->FComboModifier) component->FComboModifier->PRListSum = component->PRListSum;
  }
  SrcPRListSum = TMoney(source);
  PRListSum = TMoney(sum);
  if (source == 0)
    Price = TMoney(0);
  else if (FQuantity.Value() != 0)
    Price = TMoney(DivQuantity(sum, FQuantity.Value()));
  else if (FSrcQuantity.Value() != 0)
    Price = TMoney(DivQuantity(source, FSrcQuantity.Value()));
  else
    Price = TMoney(0);
}

void TDish::ApplyComboALaCarteFloor(const TCheckRounding& rounding) {
  int64_t sum = 0;
  for (int32_t i = 0, n = FComboItems->Count(); i < n; ++i) {
    auto* component = ObjectAs<TDish>(FComboItems->Items(i));
    if (!component) continue;
    if (component->FComboDish && component->FComboModifier) {
      int64_t alaCarte = CheckLineSum(rounding, component->MenuItemPrice.Value(), component->FQuantity.Value());
      for (int32_t m = 0, nm = component->FModifiers->Count(); m < nm; ++m)
        if (TModiItem* modifier = component->FModifiers->Modifier(m))
          alaCarte = CheckedAdd(alaCarte, modifier->PRListSum.Value());
      if (component->PRListSum.Value() < alaCarte) component->PRListSum = TMoney(alaCarte);
    }
    sum = CheckedAdd(sum, component->PRListSum.Value());
  }
  PRListSum = TMoney(sum);
}

// ---- names

std::string TDish::GetQuantityStr() const { return Trim(QuantityToStr(GetQntFormat(), false, FQuantity.Value())); }

namespace {

// A reference item's name in the asked data language, else in the other.
std::string NameIn(TReferentItem* item, bool alternative) {
  std::string name = item->GetCaption(alternative);
  return name.empty() ? item->GetCaption(!alternative) : name;
}

// The name of a modifier line: its typed name, else the modifier's in the asked language.
std::string ModifierLineName(const TModiItem* item, TModifier* modifier, bool alternative) {
  if (!item->OpenName.Value().empty()) return item->OpenName.Value();
  return NameIn(modifier, alternative);
}

}  // namespace

std::string TDish::GetPrintName(bool alternative) const {
  std::string added, replacing;
  for (int32_t i = 0, n = FModifiers->Count(); i < n; ++i) {
    TModiItem* item = FModifiers->Modifier(i);
    TModifier* modifier = item && item->Sifr != 0 ? item->GetModifier() : nullptr;
    if (!modifier || !modifier->GetSaveInCheck()) continue;
    const std::string name = ModifierLineName(item, modifier, alternative);
    if (modifier->GetAddToName()) added += (added.empty() ? "" : ", ") + name;
    if (modifier->GetReplaceName()) replacing += (replacing.empty() ? "" : ", ") + name;
  }
  if (!replacing.empty()) return added.empty() ? replacing : replacing + ", " + added;
  std::string name;
  TVQ7MenuItem* item = GetMenuItem();
  const std::string itemName = item ? NameIn(item, alternative) : TCheckItem::GetItemName(alternative);
  if (FComboModifier)
    name = FComboModifier->GetItemName(alternative);
  else if (GetIsTariff())
    name = GetItemName(alternative);
  else if (InheritsFrom(TPurchaseDish::StaticClass()))
    name = (alternative ? std::string("Repurchasing") : Translate("Repurchasing")) + " " + itemName;
  else
    name = itemName;
  if (GetIsTariff()) name += " " + GetQuantityStr();
  if (!added.empty()) name += ":" + added;
  return name;
}

std::string TDish::GetShortPrintName(bool alternative) const {
  for (int32_t i = 0, n = FModifiers->Count(); i < n; ++i) {
    TModiItem* item = FModifiers->Modifier(i);
    TModifier* modifier = item && item->Sifr != 0 ? item->GetModifier() : nullptr;
    if (!modifier || !modifier->GetSaveInCheck() || !modifier->GetReplaceName()) continue;
    if (alternative && !modifier->FAltShortName.Value().empty()) return modifier->FAltShortName.Value();
    if (!alternative && !modifier->FShortName.Value().empty()) return modifier->FShortName.Value();
    return NameIn(modifier, alternative);
  }
  TVQ7MenuItem* item = GetMenuItem();
  if (!item) return TCheckItem::GetItemName(alternative);
  if (alternative && !item->FAltShortName.Value().empty()) return item->FAltShortName.Value();
  if (!alternative && !item->FShortName.Value().empty()) return item->FShortName.Value();
  return NameIn(item, alternative);
}

bool TDish::GetModiNeeded() const {
  return FQuantity.Value() != 0 && FModifiers->CountShortGroups() > 0 && FSrcQuantity.Value() > 0;
}

std::string TDish::GetShortName() const {
  TVQ7MenuItem* item = GetMenuItem();
  if (!item) return {};
  return IsAltLanguageActive() ? item->FAltShortName.Value() : item->FShortName.Value();
}

// ---- consumation and bonus

void TDish::SplitConsumators(int64_t K) {
  int64_t P = PRListSum.Value(), Y = GetPaySum().Value(), Q = FQuantity.Value();
  int64_t consum = 0;
  TReferentCollection* coll = CollectionByRefNo(kConsumatorsRefNo);
  for (int32_t i = 0, n = FConsumators->Count(); i < n; ++i) {
    auto* item = ObjectAs<TConsumItem>(FConsumators->Items(i));
    if (!item) continue;
    const int64_t left = n - i;
    item->BasicSum = TMoney(K / left);
    item->PrListSum = TMoney(P / left);
    item->PaySum = TMoney(Y / left);
    item->Quantity = TQuantity(Q / left);
    K -= item->BasicSum.Value();
    P -= item->PrListSum.Value();
    Y -= item->PaySum.Value();
    Q -= item->Quantity.Value();
    auto* consumator = coll && item->Sifr != 0 ? ObjectAs<TConsumator>(coll->FindItem(item->Sifr)) : nullptr;
    item->CPercent = consumator ? consumator->FCPercent : TPercent(0);
    item->ConsumSum = TMoney(PercentOfSum(item->BasicSum.Value(), item->CPercent.Value(), rrMath));
    consum = CheckedAdd(consum, item->ConsumSum.Value());
  }
  ConsumSum = TMoney(consum);
}

void TDish::CalcBonusAndConsum() {
  TObjectPriceInfo record;
  GetPriceRecord(GetMenuItem(), record);
  if (FComboModifier && record.DishPrice.Value() != 0) {
    TObjectPriceInfo slot;
    GetPriceRecord(FComboModifier->GetModifier(), slot);
    if (!(record.Flags & opiConsumPercent))
      record.ConsumPrice =
          TMoney(MulDivMoney(record.ConsumPrice.Value(), slot.DishPrice.Value(), record.DishPrice.Value(), rrMath));
    if (!(record.Flags & opiBonusPercent))
      record.BonusPrice =
          TMoney(MulDivMoney(record.BonusPrice.Value(), slot.DishPrice.Value(), record.DishPrice.Value(), rrMath));
    record.DishPrice = slot.DishPrice;
  }
  const int64_t oldBonus = BonusBaseSum.Value(), oldConsum = ConsumSum.Value();
  int64_t discounts = 0;
  int64_t basis = PRListSum.Value();
  const bool bonusPercent = (record.Flags & opiBonusPercent) != 0;
  const bool bonusWithDiscounts =
      bonusPercent && (record.Flags & opiBonusDiscMarkup) && !(record.Flags & opiBonusClearPrice);
  if (FPayBindings->Count() > 0) basis = 0;
  for (int32_t i = 0, n = FPayBindings->Count(); i < n; ++i) {
    tPayBinding* binding = FPayBindings->Binding(i);
    if (!binding || binding->IsInState(disDeleted)) continue;
    discounts = CheckedAdd(discounts, binding->GetDistrDiscounts().Value());
    basis = CheckedAdd(basis, binding->GetPriceSum().Value());
    if (bonusWithDiscounts) basis = CheckedAdd(basis, binding->GetDistrDiscounts().Value());
  }
  int64_t clear = ClearSum.Value();
  if (FComboDish && FComboModifier && ((record.Flags & opiConsumClearPrice) || (record.Flags & opiBonusClearPrice)))
    clear = CheckedAdd(
        clear, MulDivMoney(FComboDish->ClearSum.Value(), PRListSum.Value(), FComboDish->PRListSum.Value(), rrMath));
  const TCheckRounding rounding = GetRounding();
  if (bonusPercent) {
    const int64_t of =
        (record.Flags & opiBonusClearPrice) ? MulDivMoney(clear, basis, PRListSum.Value(), rrMath) : basis;
    BonusBaseSum = TMoney(PercentOfSum(of, AsPercent(record.BonusPrice.Value()), rrMath));
  } else {
    BonusBaseSum = TMoney(MulDivMoney(MulPriceByQuantity(record.BonusPrice.Value(), FQuantity.Value(), rrMath), basis,
                                      PRListSum.Value(), rrMath));
  }
  BonusBaseSum = TMoney(RoundMoneyToStep(BonusBaseSum.Value(), rounding.Step, rrMath));
  const int64_t withDiscounts = CheckedAdd(PRListSum.Value(), discounts);
  if (record.Flags & opiConsumPercent) {
    const int64_t of = (record.Flags & opiConsumClearPrice)   ? clear
                       : (record.Flags & opiConsumDiscMarkup) ? withDiscounts
                                                              : PRListSum.Value();
    CalcConsumSum = TMoney(PercentOfSum(of, AsPercent(record.ConsumPrice.Value()), rrMath));
  } else {
    int64_t consum = MulPriceByQuantity(record.ConsumPrice.Value(), FQuantity.Value(), rrMath);
    if (record.Flags & opiConsumDiscMarkup) consum = MulDivMoney(consum, withDiscounts, PRListSum.Value(), rrMath);
    CalcConsumSum = TMoney(consum);
  }
  SplitConsumators(RoundMoneyToStep(CalcConsumSum.Value(), rounding.Step, rrMath));
  if (BonusBaseSum.Value() != oldBonus || ConsumSum.Value() != oldConsum) Changed = true;
}

}  // namespace vq
