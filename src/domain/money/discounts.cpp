#include "domain/money/discounts.h"

#include <algorithm>
#include <cstdlib>

#include "core/text/localize.h"
#include "domain/menu/accessors.h"
#include "domain/meta/enumcaptions.h"
#include "domain/model/domaindialogs.h"
#include "domain/model/editstate.h"
#include "domain/model/itemsof.h"
#include "domain/money/currencies.h"
#include "domain/settings/filters.h"
#include "domain/stations/cardreaders.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eRemoveDetailsFirst{.Code = 5430,
                                .Raise = 1,
                                .NoLastError = 1,
                                .Format = "Remove all Details before changing Discount/Markup mode of '%s'."};
tErrorDescr eTipChargeMarkup{
    .Code = 5431,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Can not deactivate Markup '%s' while active Currency '%s' uses it as a Tip Charge."};
tErrorDescr eExcludeFromComposition{
    .Code = 5432, .Raise = 1, .NoLastError = 1, .Format = "Exclude Discount '%s' from Composition '%s' to set '%s'."};
tErrorDescr eDetailPercentAbove100{
    .Code = 5433, .Raise = 1, .NoLastError = 1, .Format = "Percent Value can not be larger then 100%."};
tErrorDescr eAssignSlotBefore{
    .Code = 5434, .Raise = 1, .NoLastError = 1, .Format = "Assign Discount %d before Discount %d in Composition '%s'."};
tErrorDescr eRemoveSlotBefore{
    .Code = 5435, .Raise = 1, .NoLastError = 1, .Format = "Remove Discount %d before Discount %d in Composition '%s'."};
tErrorDescr eMarkupInComposition{
    .Code = 5436, .Raise = 1, .NoLastError = 1, .Format = "Markups are restricted in Compositions."};
tErrorDescr eCombinedInComposition{
    .Code = 5437, .Raise = 1, .NoLastError = 1, .Format = "Can not enter Discount '%s' with '%s' on into Composition."};
tErrorDescr eMaxAmountZero{
    .Code = 5438,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "To use Max Amount of active Discount '%s' correctly its's value should be greater then zero."};
tErrorDescr eTipChargeMustCharge{.Code = 5439,
                                 .Raise = 1,
                                 .NoLastError = 1,
                                 .Format =
                                     "Markup '%s' is used as a Tip Charge with Currency '%s' and thus should charge "
                                     "ammount and utilize some Fiscal Group."};
tErrorDescr eCreateDetailsFirst{.Code = 5440,
                                .Raise = 1,
                                .NoLastError = 1,
                                .Format =
                                    "Create Details of '%s' before activation, since can not activate Discount or "
                                    "Distributable Markup without Details."};
tErrorDescr eChooseArea{
    .Code = 5441,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Choose Discount(Markup) '%s' area of application (dish, order or seat) before its activation."};
tErrorDescr eNoChargeMenuItem{.Code = 5442,
                              .Raise = 1,
                              .NoLastError = 1,
                              .Format = "Can not activate '%s': 'Charge menu item' property is empty"};
tErrorDescr eExcessWithOnlyOne{
    .Code = 5443,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Can not use \"Effects Excess\" flag and Quantity mode \"Only one N-th\" simultaneously"};
tErrorDescr eLastDetail{.Code = 5444,
                        .Raise = 1,
                        .NoLastError = 1,
                        .Format =
                            "Can not delete Detail '%s' of the Discount/Markup '%s' since active Discounts and Markups "
                            "should have at least one Detail"};
tErrorDescr eSameDiscountTwice{.Code = 5445,
                               .Raise = 1,
                               .NoLastError = 1,
                               .Format = "Discounts %d and %d in Composition '%s' can not be the same."};
tErrorDescr eSameDiscountSet{.Code = 5446,
                             .Raise = 1,
                             .NoLastError = 1,
                             .Format = "Discount Compositions '%s' and '%s' have the same Discounts set."};
tErrorDescr eManyAnyDiscounts{.Code = 5447,
                              .Raise = 1,
                              .NoLastError = 1,
                              .Format = "Can not use more than one 'Any Discount' with this operation"};
tErrorDescr eCompositionUnreachable{
    .Code = 5448,
    .Raise = 1,
    .NoLastError = 1,
    .Format =
        "To make Discount Composition '%s' of %d Discounts accessible it is necessary to "
        "create following Compositions of %d Discounts: %s."};
tErrorDescr eCompositionCritical{
    .Code = 5449,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Can not delete %s '%s' while it is critical for %s '%s' to function properly."};
tErrorDescr eAppliedAutomatically{
    .Code = 5450,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Discount '%s' is utilized with Application Rule '%s' in Usage Conditions."};

namespace {

std::string FlagCaption(TDiscountFlag flag) { return Translate(GetEnumName(TypeInfo_TDiscountFlag(), flag)); }

int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

// A non-negative count of hundredths as "12.34".
std::string Hundredths(int64_t v) {
  std::string cents = std::to_string(v % 100);
  return std::to_string(v / 100) + "." + (cents.size() < 2 ? "0" + cents : cents);
}

}  // namespace

bool DiscountSetsMatch(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
  if (a.size() != b.size()) return false;
  std::vector<int32_t> restA, restB;
  int wildA = 0, wildB = 0;
  for (int32_t v : a) (v == kAnyDiscount ? ++wildA : (restA.push_back(v), 0));
  for (int32_t v : b) (v == kAnyDiscount ? ++wildB : (restB.push_back(v), 0));
  // Equal discounts pair off first; what is left of a must be covered by b's
  // wildcards (sizes are equal, so b's rest then fits a's wildcards).
  std::sort(restA.begin(), restA.end());
  std::sort(restB.begin(), restB.end());
  std::vector<int32_t> common;
  std::set_intersection(restA.begin(), restA.end(), restB.begin(), restB.end(), std::back_inserter(common));
  return static_cast<int>(restA.size() - common.size()) <= wildB;
}

// --- discount types

TDiscountType* TDiscountType::GetParentType() { return RefItemOf<TDiscountType>(kDiscountTypesRefNo, FParent.Value()); }

VQ_BEGIN_CLASS(TDiscountType)
VQ_PROP(Parent, &Self::FParent, &Self::FParent);
VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
VQ_END_CLASS

// --- discounts

TDiscount::TDiscount() : TDiscount(0) {}

TDiscount::TDiscount(int32_t ident) : TVisualSalesClassifierItem(ident) { FFlags.Include(dfOnOrder); }

TDiscount::~TDiscount() = default;

void TDiscount::PutFlag(TDiscountFlag flag, bool on) {
  if (on)
    FFlags.Include(flag);
  else
    FFlags.Exclude(flag);
}

TCustomNamedClassifierItem* TDiscount::GetMainParent() {
  return RefItemOf<TDiscountType>(kDiscountTypesRefNo, FParent.Value());
}

std::vector<TDiscountDetail*> TDiscount::GetDetails() {
  std::vector<TDiscountDetail*> list;
  for (TDiscountDetail* d : RefItemsOf<TDiscountDetail>(kDiscountDetailsRefNo))
    if (d->FDiscount.Value() == Ident) list.push_back(d);
  return list;
}

int32_t TDiscount::GetMcrAlgorithm() {
  TMcrAlgorithm* a = FindMcrAlgorithm(mtDiscount, Ident, false);
  return a ? a->GetIdent() : 0;
}

void TDiscount::SetMcrAlgorithm(int32_t value) { BindMcrAlgorithm(mtDiscount, Ident, value); }

void TDiscount::CheckTipCharge() {
  for (TCurrency* c : RefItemsOf<TCurrency>(kCurrenciesRefNo))
    if (c->GetStatus() == rsActive && c->FTipCharge == Ident)
      ProcessErrorDescr(eTipChargeMarkup, {GetCaption(false), c->GetCaption(false)});
}

void TDiscount::SetDiscFlag(int32_t bit, bool on) {
  if (bit < 0 || bit > dfZeroAct) return;
  const auto flag = static_cast<TDiscountFlag>(bit);
  const bool interactive = IsEditedInteractively(this);
  switch (flag) {
    case dfCombineWithAnyDisc:
      if (interactive && IsMarkup()) return;
      if (on && !GetDiscFlag(flag)) {
        for (TDiscountComposition* comp : RefItemsOf<TDiscountComposition>(kDiscountCompositionsRefNo))
          for (int32_t slot = 1; slot <= kCompositionSlots; ++slot)
            if (comp->GetSlot(slot).Value() == Ident)
              ProcessErrorDescr(eExcludeFromComposition,
                                {GetCaption(false), comp->GetCaption(false), FlagCaption(flag)});
      }
      if (!on) FSurplusDistrMode = mdmNone;
      break;
    case dfOnDish:
    case dfActCharges:
      if (on && interactive && FChargeMenuItem.Value() != 0) return;
      break;
    case dfManualEnterMode:
      // A discount entered by hand cannot also be applied automatically.
      if (on)
        if (auto* filters = ObjectAs<TFilters>(CollectionByRefNo(kFiltersRefNo)))
          for (TFilter* usage : filters->Group(Ident, ftDiscount))
            if (usage->FMObject == kApplyAutomatically)
              ProcessErrorDescr(eAppliedAutomatically, {GetCaption(false), Translate("Use automatically")});
      break;
    case dfAllowMultiple:
      if (on) {
        SetDiscFlag(dfCombineWithAnyDisc, true);
        PutFlag(dfUseMaxAmount, false);
        PutFlag(dfUseMaxPercent, false);
      }
      break;
    default:
      break;
  }
  PutFlag(flag, on);
}

void TDiscount::SetFlags(TDiscountFlags value) {
  if (value == FFlags) return;
  if (!value.Contains(dfUnfiscalOperation)) value.Exclude(dfExcludeFromEarnings);
  FFlags = value;
}

void TDiscount::SetMode(TDiscountMode value) {
  if (value == FMode) return;
  if (IsEditedInteractively(this)) {
    if (value == dmMarkup) SetDiscFlag(dfCombineWithAnyDisc, true);
    if (FMode == dmMarkup) CheckTipCharge();
    if (!GetDetails().empty()) ProcessErrorDescr(eRemoveDetailsFirst, {GetCaption(false)});
    if (value == dmDiscount && FCode > 99)
      InformationBoxHook(Translate("QLS does not support discount codes greater than 99"));
    FChargeMenuItem = TLinkToVQ7MenuItemUsual(0);
  }
  FMode = value;
}

void TDiscount::SetCode(int32_t value) {
  inherited::SetCode(value);
  if (IsEditedInteractively(this) && FMode == dmDiscount && value > 99)
    InformationBoxHook(Translate("QLS does not support discount codes greater than 99"));
}

void TDiscount::SetCountType(TCountType value) {
  if (value == ctPercent && IsEditedInteractively(this)) PutFlag(dfAllowMultiple, false);
  FCountType = value;
}

void TDiscount::SetSurplusDistrMode(TMoneyDistributionMode value) {
  FSurplusDistrMode = value;
  if (value != mdmNone && !GetDiscFlag(dfCombineWithAnyDisc)) SetDiscFlag(dfCombineWithAnyDisc, true);
}

void TDiscount::SetChargeMenuItem(TLinkToVQ7MenuItemUsual value) {
  if (value == FChargeMenuItem) return;
  if (value.Value() == 0) {
    if (IsEditedInteractively(this)) CheckTipCharge();
    PutFlag(dfExcludeFromEarnings, false);
    PutFlag(dfUnfiscalOperation, false);
  } else {
    if (IsLiveItem(this) && !IsMarkup())
      throw EAssertionFailed("A charge menu item needs a markup", __FILE__, __LINE__);
    PutFlag(dfOnDish, false);
    PutFlag(dfActCharges, false);
  }
  FChargeMenuItem = value;
}

std::string TDiscount::GetTypePath() {
  if (HasFlag(rfNew)) return {};
  std::string path;
  TDiscountType* type = RefItemOf<TDiscountType>(kDiscountTypesRefNo, FParent.Value());
  // The walk stops at a repeated type, so a broken chain cannot loop.
  std::vector<TDiscountType*> seen;
  while (type && type->GetIdent() != 0 && std::find(seen.begin(), seen.end(), type) == seen.end()) {
    seen.push_back(type);
    path = path.empty() ? type->GetCaption(false) : type->GetCaption(false) + "\\" + path;
    type = type->GetParentType();
  }
  return path;
}

int32_t TDiscount::GetTaxDishType() {
  TReferentItem* item = RefItemOf<TReferentItem>(kMenuItemsRefNo, FChargeMenuItem.Value());
  intptr_t group = 0;
  return item && item->iGetOrdProperty("TaxDishType", group) ? int32_t(group) : 0;
}

bool TDiscount::IsUsable() {
  if (!inherited::IsUsable()) return false;
  return FDiscountObjectType != dotUndistrMarkup || FChargeMenuItem.Value() != 0;
}

void TDiscount::Validate() {
  inherited::Validate();
  if (!IsEditedInteractively(this)) return;
  if (FStatus == rsActive && GetDiscFlag(dfUseMaxAmount) && FMaxAmount.Value() == 0)
    ProcessErrorDescr(eMaxAmountZero, {GetCaption(false)});
  if (!(IsMarkup() && FChargeMenuItem.Value() != 0 && FCountType == ctAmount)) {
    for (TCurrency* c : RefItemsOf<TCurrency>(kCurrenciesRefNo))
      if (c->FTipCharge == Ident) ProcessErrorDescr(eTipChargeMustCharge, {GetCaption(false), c->GetCaption(false)});
  }
  if (!GetDiscFlag(dfUnfiscalOperation)) return;
  TReferentCollection* reasons = CollectionByRefNo(kDepositReasonsRefNo);
  for (int32_t i = 0; reasons && i < reasons->GetCount(); ++i) {
    auto* r = ObjectAs<TDepositCollectReason>(static_cast<TObject*>(reasons->GetItem(i)));
    if (r && r->IsUsable() && r->IsFiscal() &&
        (r->FUndistrMarkup.Value() == Ident || r->FLateDeleteMarkup.Value() == Ident))
      ProcessErrorDescr(eFiscalReasonUnfiscal, {r->FCode, r->GetCaption(false), FCode, GetCaption(false)});
  }
}

void TDiscount::SetStatus(TRecordStatus value) {
  if (IsLiveItem(this) && value != FStatus) {
    if (value == rsActive) ValidateActivation();
    if (FStatus == rsActive && IsMarkup()) CheckTipCharge();
  }
  inherited::SetStatus(value);
}

void TDiscount::ValidateActivation() {
  if (GetDetails().empty() && FChargeMenuItem.Value() == 0 && FDiscountObjectType != dotPayAsDiscount)
    ProcessErrorDescr(eCreateDetailsFirst, {GetCaption(false)});
  if (!GetDiscFlag(dfOnDish) && !GetDiscFlag(dfOnSeat) && !GetDiscFlag(dfOnOrder))
    ProcessErrorDescr(eChooseArea, {GetCaption(false)});
  if (FDiscountObjectType == dotUndistrMarkup && FChargeMenuItem.Value() == 0)
    ProcessErrorDescr(eNoChargeMenuItem, {GetCaption(false)});
}

TClass TDiscount::GetRealClass() const {
  switch (FDiscountObjectType) {
    case dotMarkup:
      return TDiscountMarkup::StaticClass();
    case dotUndistrMarkup:
      return TDiscountUndistributedMarkup::StaticClass();
    case dotPayAsDiscount:
      return TDiscountPayment::StaticClass();
    default:
      return TDiscountUsual::StaticClass();
  }
}

VQ_BEGIN_CLASS(TDiscount)
VQ_PROP(ExtCode, &Self::FExtCode, &Self::SetExtCode);
VQ_PROP(Parent, &Self::FParent, &Self::FParent);
VQ_PROP(TypePath, &Self::GetTypePath, nullptr).Stored(false);
VQ_PROP(Flags, &Self::FFlags, &Self::SetFlags);
VQ_PROP(Mode, &Self::FMode, &Self::SetMode);
VQ_PROP(MInterface, &Self::FMInterface, &Self::FMInterface);
VQ_PROP(Script, &Self::FScript, &Self::FScript).Stored(false);
VQ_PROP(MaxAmount, &Self::FMaxAmount, &Self::FMaxAmount);
VQ_PROP(MaxPercent, &Self::FMaxPercent, &Self::FMaxPercent);
VQ_PROP(CountType, &Self::FCountType, &Self::SetCountType);
VQ_PROP(Classification, &Self::FClassification, &Self::FClassification);
VQ_PROP(RoundRule, &Self::FRoundRule, &Self::FRoundRule);
VQ_PROP(MagnCardType, &Self::FMagnCardType, &Self::FMagnCardType);
VQ_PROP(McrAlgorithm, &Self::GetMcrAlgorithm, &Self::SetMcrAlgorithm).Stored(false);
VQ_PROP(TransactionCode, &Self::FTransactionCode, &Self::FTransactionCode);
VQ_PROP(TransactionValue, &Self::FTransactionValue, &Self::FTransactionValue);
VQ_PROP(DiscountDistrMode, &Self::FDiscountDistrMode, &Self::FDiscountDistrMode);
VQ_PROP(SurplusDistrMode, &Self::FSurplusDistrMode, &Self::SetSurplusDistrMode);
VQ_PROP(MinOrderRest, &Self::FMinOrderRest, &Self::FMinOrderRest);
VQ_PROP(DiscountObjectType, &Self::FDiscountObjectType, &Self::FDiscountObjectType);
VQ_PROP(fiscalOutside, &Self::FfiscalOutside, &Self::FfiscalOutside);
VQ_PROP(ChargeMenuItem, &Self::FChargeMenuItem, &Self::SetChargeMenuItem);
VQ_PROP(TaxDishType, &Self::GetTaxDishType, nullptr).Stored(false);
VQ_PROP(OnDish, &Self::GetDiscFlag, &Self::SetDiscFlag).Index(dfOnDish).Stored(false);
VQ_PROP(OnSeat, &Self::GetDiscFlag, &Self::SetDiscFlag).Index(dfOnSeat).Stored(false);
VQ_PROP(CountPlacesSeparately, &Self::GetDiscFlag, &Self::SetDiscFlag).Index(dfCountPlacesSeparately).Stored(false);
VQ_PROP(ActCharges, &Self::GetDiscFlag, &Self::SetDiscFlag).Index(dfActCharges).Stored(false);
VQ_PROP(ManualEnterMode, &Self::GetDiscFlag, &Self::SetDiscFlag).Index(dfManualEnterMode).Stored(false);
VQ_PROP(ExcludeFromEarnings, &Self::GetDiscFlag, &Self::SetDiscFlag).Index(dfExcludeFromEarnings).Stored(false);
VQ_PROP(PrintZeroValue, &Self::GetDiscFlag, &Self::SetDiscFlag).Index(dfPrintZeroValue).Stored(false);
VQ_PROP(CombineWithAnyDisc, &Self::GetDiscFlag, &Self::SetDiscFlag).Index(dfCombineWithAnyDisc).Stored(false);
VQ_PROP(UnfiscalOperation, &Self::GetDiscFlag, &Self::SetDiscFlag).Index(dfUnfiscalOperation).Stored(false);
VQ_PROP(OnOrder, &Self::GetDiscFlag, &Self::SetDiscFlag).Index(dfOnOrder).Stored(false);
VQ_PROP(ProhibitHand, &Self::GetDiscFlag, &Self::SetDiscFlag).Index(dfProhibitHand).Stored(false);
VQ_PROP(UseMaxAmount, &Self::GetDiscFlag, &Self::SetDiscFlag).Index(dfUseMaxAmount).Stored(false);
VQ_PROP(UseMaxPercent, &Self::GetDiscFlag, &Self::SetDiscFlag).Index(dfUseMaxPercent).Stored(false);
VQ_PROP(AllTaxesIncluded, &Self::GetDiscFlag, &Self::SetDiscFlag).Index(dfAllTaxesIncluded).Stored(false);
VQ_PROP(IgnoreCardExpireDate, &Self::GetDiscFlag, &Self::SetDiscFlag).Index(dfIgnoreCardExpireDate).Stored(false);
VQ_PROP(NeedMan, &Self::GetDiscFlag, &Self::SetDiscFlag).Index(dfNeedMan).Stored(false);
VQ_PROP(AllowMultiple, &Self::GetDiscFlag, &Self::SetDiscFlag).Index(dfAllowMultiple).Stored(false);
VQ_PROP(ZeroAct, &Self::GetDiscFlag, &Self::SetDiscFlag).Index(dfZeroAct).Stored(false);
VQ_END_CLASS

VQ_BEGIN_CLASS(TDiscountUsual)
VQ_END_CLASS

TDiscountMarkup::TDiscountMarkup() : TDiscountMarkup(0) {}

TDiscountMarkup::TDiscountMarkup(int32_t ident) : TDiscount(ident) {
  FMode = dmMarkup;
  FDiscountObjectType = dotMarkup;
}

VQ_BEGIN_CLASS(TDiscountMarkup)
VQ_END_CLASS

TDiscountUndistributedMarkup::TDiscountUndistributedMarkup() : TDiscountUndistributedMarkup(0) {}

TDiscountUndistributedMarkup::TDiscountUndistributedMarkup(int32_t ident) : TDiscount(ident) {
  FMode = dmMarkup;
  FDiscountObjectType = dotUndistrMarkup;
}

VQ_BEGIN_CLASS(TDiscountUndistributedMarkup)
VQ_END_CLASS

TDiscountPayment::TDiscountPayment() : TDiscountPayment(0) {}

TDiscountPayment::TDiscountPayment(int32_t ident) : TDiscount(ident) {
  FCountType = ctAmount;
  FFlags = FFlags + TDiscountFlags{dfOnOrder, dfOnSeat, dfAllowMultiple, dfActCharges, dfCombineWithAnyDisc};
  FDiscountObjectType = dotPayAsDiscount;
}

VQ_BEGIN_CLASS(TDiscountPayment)
VQ_END_CLASS

// --- details

TDiscountDetail::TDiscountDetail() : TDiscountDetail(0) {}

TDiscountDetail::TDiscountDetail(int32_t ident) : TReferentItem(ident), FScript(std::make_unique<TStringList>()) {}

TDiscountDetail::~TDiscountDetail() = default;

TDiscount* TDiscountDetail::GetDiscount() { return RefItemOf<TDiscount>(kDiscountsRefNo, FDiscount.Value()); }

void TDiscountDetail::SetAmount(TMoney value) {
  if (IsEditedInteractively(this)) {
    TDiscount* d = GetDiscount();
    value = TMoney(Abs64(value.Value()) * (d && !d->IsMarkup() ? -1 : 1));
  }
  FAmount = value;
}

void TDiscountDetail::SetDPercent(TPercent value) {
  if (IsEditedInteractively(this)) {
    TDiscount* d = GetDiscount();
    const int32_t absolute = std::abs(value.Value());
    const bool discount = d && !d->IsMarkup();
    if (discount && absolute > 10000) ProcessErrorDescrNoArgs(eDetailPercentAbove100);
    value = TPercent(discount ? -absolute : absolute);
  }
  FDPercent = value;
}

void TDiscountDetail::SetCategory(int32_t value) {
  if (value != 0 && IsLiveItem(this)) {
    TDiscount* d = GetDiscount();
    if (!d || (value & 0xFF) == 0 || ((value >> 8) & 0xFFFF) != ((d->FClassification >> 8) & 0xFFFF)) return;
  }
  FCategory = value;
}

void TDiscountDetail::Resign() {
  TDiscount* d = GetDiscount();
  if (!d) return;
  const int sign = d->IsMarkup() ? 1 : -1;
  FAmount = TMoney(Abs64(FAmount.Value()) * sign);
  FDPercent = TPercent(std::abs(FDPercent.Value()) * sign);
}

void TDiscountDetail::SetDiscountLink(TLinkToDiscount value) {
  if (value == FDiscount) return;
  FDiscount = value;
  if (IsLiveItem(this)) Resign();
}

void TDiscountDetail::SetDetailFlag(int32_t bit, bool on) {
  const uint32_t bits = FFlags.Bits();
  FFlags = TDiscountDetailFlags::FromBits(on ? (bits | (1u << bit)) : (bits & ~(1u << bit)));
}

void TDiscountDetail::SetScript(TStringList* value) { FScript->Assign(value); }

std::string TDiscountDetail::GetCaption(bool alternative) {
  TDiscount* d = GetDiscount();
  if (!d) return {};
  const bool percent = d->FCountType == ctPercent;
  const int64_t value = percent ? FDPercent.Value() : FAmount.Value();
  std::string text = Hundredths(Abs64(value)) + (percent ? " %" : "");
  if (value != 0) text += " (" + GetEnumCaption(TypeInfo_TDiscountMode(), value < 0 ? dmDiscount : dmMarkup) + ")";
  return text;
}

void TDiscountDetail::Validate() {
  inherited::Validate();
  if (GetDetailFlag(ddfFromAmount) && GetDetailFlag(ddfFromAmountEffectsExcess) && FUseQntType == qtOnlyOne)
    ProcessErrorDescrNoArgs(eExcessWithOnlyOne);
}

void TDiscountDetail::CheckDelete() {
  TDiscount* d = GetDiscount();
  if (!d || HasFlag(rfNew) || !IsEditedInteractively(this) || d->GetStatus() != rsActive) return;
  if (d->GetDetails().size() == 1) ProcessErrorDescr(eLastDetail, {GetCaption(false), d->GetCaption(false)});
}

VQ_BEGIN_CLASS(TDiscountDetail)
VQ_PROP(Discount, &Self::FDiscount, &Self::SetDiscountLink);
VQ_PROP(Priority, &Self::FPriority, &Self::FPriority);
VQ_PROP(FromQnt, &Self::FFromQnt, &Self::FFromQnt);
VQ_PROP(UseQntType, &Self::FUseQntType, &Self::FUseQntType);
VQ_PROP(FromAmount, &Self::FFromAmount, &Self::FFromAmount);
VQ_PROP(FromGuest, &Self::FFromGuest, &Self::FFromGuest);
VQ_PROP(ToGuest, &Self::FToGuest, &Self::FToGuest);
VQ_PROP(GuestType, &Self::FGuestType, &Self::FGuestType);
VQ_PROP(Category, &Self::FCategory, &Self::SetCategory);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(UseFromQnt, &Self::GetDetailFlag, &Self::SetDetailFlag).Index(ddfFromQnt).Stored(false);
VQ_PROP(UseFromAmount, &Self::GetDetailFlag, &Self::SetDetailFlag).Index(ddfFromAmount).Stored(false);
VQ_PROP(FromAmountEffectsExcess, &Self::GetDetailFlag, &Self::SetDetailFlag)
    .Index(ddfFromAmountEffectsExcess)
    .Stored(false);
VQ_PROP(UseFromGuest, &Self::GetDetailFlag, &Self::SetDetailFlag).Index(ddfFromGuest).Stored(false);
VQ_PROP(UseToGuest, &Self::GetDetailFlag, &Self::SetDetailFlag).Index(ddfToGuest).Stored(false);
VQ_PROP(Amount, &Self::FAmount, &Self::SetAmount);
VQ_PROP(DPercent, &Self::FDPercent, &Self::SetDPercent);
VQ_PROP(SwitchToPrice, &Self::FSwitchToPrice, &Self::FSwitchToPrice);
VQ_PROP(Script, &Self::GetScript, &Self::SetScript);
VQ_PROP(BonusType, &Self::FBonusType, &Self::FBonusType);
VQ_PROP(BonusPercentVal, &Self::FBonusPercentVal, &Self::FBonusPercentVal);
VQ_PROP(DetailRestaurant, &Self::FDetailRestaurant, &Self::FDetailRestaurant);
VQ_PROP(DetailConcept, &Self::FDetailConcept, &Self::FDetailConcept);
VQ_PROP(DetailRegion, &Self::FDetailRegion, &Self::FDetailRegion);
VQ_PROP(DetailFranchise, &Self::FDetailFranchise, &Self::FDetailFranchise);
VQ_PROP(UOT, &Self::FUOT, &Self::FUOT);
VQ_END_CLASS

// --- compositions

TDiscountComposition::TDiscountComposition() : TDiscountComposition(0) {}

TDiscountComposition::TDiscountComposition(int32_t ident)
    : TReferentItem(ident), FScript(std::make_unique<TStringList>()) {}

TDiscountComposition::~TDiscountComposition() = default;

TLinkToDiscountInComposition TDiscountComposition::GetSlot(int32_t slot) const {
  return TLinkToDiscountInComposition(slot >= 1 && slot <= kCompositionSlots ? FSlots[slot - 1] : 0);
}

void TDiscountComposition::SetSlot(int32_t slot, TLinkToDiscountInComposition value) {
  if (slot < 1 || slot > kCompositionSlots) return;
  const int32_t v = value.Value();
  if (IsEditedInteractively(this)) {
    if (v != 0) {
      for (int32_t k = 1; k < slot; ++k)
        if (FSlots[k - 1] == 0) ProcessErrorDescr(eAssignSlotBefore, {k, slot, GetCaption(false)});
      if (TDiscount* d = v == kAnyDiscount ? nullptr : RefItemOf<TDiscount>(kDiscountsRefNo, v)) {
        if (d->IsMarkup()) ProcessErrorDescrNoArgs(eMarkupInComposition);
        if (d->GetDiscFlag(dfCombineWithAnyDisc))
          ProcessErrorDescr(eCombinedInComposition, {d->GetCaption(false), FlagCaption(dfCombineWithAnyDisc)});
      }
    } else {
      for (int32_t k = slot + 1; k <= kCompositionSlots; ++k)
        if (FSlots[k - 1] != 0) ProcessErrorDescr(eRemoveSlotBefore, {k, slot, GetCaption(false)});
    }
  }
  FSlots[slot - 1] = v;
}

int32_t TDiscountComposition::GetDiscountCount() const {
  int32_t n = 0;
  while (n < kCompositionSlots && FSlots[n] != 0) ++n;
  return n;
}

std::vector<int32_t> TDiscountComposition::GetDiscounts() const {
  return std::vector<int32_t>(FSlots, FSlots + GetDiscountCount());
}

void TDiscountComposition::SetUseMaxPercent(bool on) {
  if (on)
    FFlags.Include(dcfMaxPercent);
  else
    FFlags.Exclude(dcfMaxPercent);
}

void TDiscountComposition::SetScript(TStringList* value) { FScript->Assign(value); }

std::string TDiscountComposition::GetCaption(bool) {
  std::string text = GetEnumCaption(TypeInfo_TOperationOption(), FDiscOp);
  if (FDiscOp == ooScript) return text;
  std::string codes;
  for (int32_t v : GetDiscounts()) {
    if (!codes.empty()) codes += ", ";
    if (v == kAnyDiscount) {
      codes += Translate("Any");
    } else {
      TDiscount* d = RefItemOf<TDiscount>(kDiscountsRefNo, v);
      codes += std::to_string(d ? d->FCode : v);
    }
  }
  return text + " [" + codes + "]";
}

std::string TDiscountComposition::MissingSubsets() {
  const std::vector<int32_t> mine = GetDiscounts();
  const std::size_t n = mine.size();
  if (n < 3) return {};
  std::vector<TDiscountComposition*> smaller;
  for (TDiscountComposition* c : RefItemsOf<TDiscountComposition>(kDiscountCompositionsRefNo))
    if (c != this && c->GetDiscountCount() == static_cast<int32_t>(n - 1)) smaller.push_back(c);
  std::string list;
  for (std::size_t skip = 0; skip < n; ++skip) {
    std::vector<int32_t> subset;
    for (std::size_t k = 0; k < n; ++k)
      if (k != skip) subset.push_back(mine[k]);
    bool found = false;
    for (TDiscountComposition* c : smaller) found = found || DiscountSetsMatch(subset, c->GetDiscounts());
    if (found) continue;
    std::string names;
    for (int32_t v : subset) {
      if (!names.empty()) names += ",";
      TDiscount* d = v == kAnyDiscount ? nullptr : RefItemOf<TDiscount>(kDiscountsRefNo, v);
      names += d ? d->GetCaption(false) : (v == kAnyDiscount ? Translate("Any") : std::to_string(v));
    }
    if (!list.empty()) list += ", ";
    list += "[" + names + "]";
  }
  return list;
}

void TDiscountComposition::Validate() {
  inherited::Validate();
  for (int32_t i = 0; i < kCompositionSlots; ++i)
    for (int32_t j = i + 1; j < kCompositionSlots; ++j)
      if (FSlots[i] != 0 && FSlots[i] != kAnyDiscount && FSlots[i] == FSlots[j])
        ProcessErrorDescr(eSameDiscountTwice, {i + 1, j + 1, GetCaption(false)});
  if (IsEditedInteractively(this)) {
    auto key = [](const TDiscountComposition* c) {
      std::vector<int32_t> k(c->FSlots, c->FSlots + kCompositionSlots);
      std::sort(k.rbegin(), k.rend());
      return k;
    };
    for (TDiscountComposition* other : RefItemsOf<TDiscountComposition>(kDiscountCompositionsRefNo))
      if (other != this && key(other) == key(this))
        ProcessErrorDescr(eSameDiscountSet, {GetCaption(false), other->GetCaption(false)});
  }
  if (FDiscOp == ooSeqDiscount || FDiscOp == ooFollowingDisc) {
    const auto slots = GetDiscounts();
    if (std::count(slots.begin(), slots.end(), kAnyDiscount) > 1) ProcessErrorDescrNoArgs(eManyAnyDiscounts);
  }
  const std::string missing = MissingSubsets();
  if (!missing.empty()) {
    const int32_t n = GetDiscountCount();
    ProcessErrorDescr(eCompositionUnreachable, {GetCaption(false), n, n - 1, missing});
  }
}

void TDiscountComposition::CheckDelete() {
  const std::vector<int32_t> mine = GetDiscounts();
  const int32_t n = static_cast<int32_t>(mine.size());
  if (n <= 1 || n >= kCompositionSlots || HasFlag(rfNew) || !IsEditedInteractively(this)) return;
  const auto all = RefItemsOf<TDiscountComposition>(kDiscountCompositionsRefNo);
  for (TDiscountComposition* other : all)
    if (other != this && other->GetDiscountCount() == n && DiscountSetsMatch(mine, other->GetDiscounts())) return;
  for (TDiscountComposition* larger : all) {
    if (larger->GetDiscountCount() != n + 1) continue;
    const auto slots = larger->GetDiscounts();
    for (int32_t skip = 0; skip <= n; ++skip) {
      std::vector<int32_t> subset;
      for (int32_t k = 0; k <= n; ++k)
        if (k != skip) subset.push_back(slots[k]);
      if (DiscountSetsMatch(subset, mine)) {
        const std::string plural = Translate(GetClassCaptionPlural(ClassType()));
        ProcessErrorDescr(eCompositionCritical, {plural, GetCaption(false), plural, larger->GetCaption(false)});
      }
    }
  }
}

VQ_BEGIN_CLASS(TDiscountComposition)
VQ_PROP(Priority, &Self::FPriority, &Self::FPriority);
VQ_PROP(Discount1, &Self::GetSlot, &Self::SetSlot).Index(1);
VQ_PROP(Discount2, &Self::GetSlot, &Self::SetSlot).Index(2);
VQ_PROP(Discount3, &Self::GetSlot, &Self::SetSlot).Index(3);
VQ_PROP(Discount4, &Self::GetSlot, &Self::SetSlot).Index(4);
VQ_PROP(Discount5, &Self::GetSlot, &Self::SetSlot).Index(5);
VQ_PROP(Discount6, &Self::GetSlot, &Self::SetSlot).Index(6);
VQ_PROP(Discount7, &Self::GetSlot, &Self::SetSlot).Index(7);
VQ_PROP(DiscOp, &Self::FDiscOp, &Self::FDiscOp);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(UseMaxPercent, &Self::GetUseMaxPercent, &Self::SetUseMaxPercent).Stored(false);
VQ_PROP(MaxPercent, &Self::FMaxPercent, &Self::FMaxPercent);
VQ_PROP(Script, &Self::GetScript, &Self::SetScript);
VQ_END_CLASS

VQ_BEGIN_CLASS(TBonusType)
VQ_PROP(TransactionCode, &Self::FTransactionCode, &Self::FTransactionCode);
VQ_PROP(IgnoreDiscounted, &Self::FIgnoreDiscounted, &Self::FIgnoreDiscounted);
VQ_END_CLASS

TDiscountsClassifier::TDiscountsClassifier() : TClassifier(TDiscount::StaticClass(), 32, 32) {}

VQ_BEGIN_CLASS(TDiscountsClassifier)
VQ_END_CLASS

TDiscountDetails::TDiscountDetails() : TPriorityCollection(TDiscountDetail::StaticClass(), 32, 32) {}

void TDiscountDetails::DeleteItem(TReferentItem* item, uint8_t origin, bool noWait, uint32_t version, bool fromEvent,
                                  const std::string& author) {
  if (auto* detail = ObjectAs<TDiscountDetail>(static_cast<TObject*>(item)); detail && !fromEvent)
    detail->CheckDelete();
  inherited::DeleteItem(item, origin, noWait, version, fromEvent, author);
}

VQ_BEGIN_CLASS(TDiscountDetails)
VQ_END_CLASS

TDiscountCompositions::TDiscountCompositions() : TPriorityCollection(TDiscountComposition::StaticClass(), 16, 16) {}

void TDiscountCompositions::DeleteItem(TReferentItem* item, uint8_t origin, bool noWait, uint32_t version,
                                       bool fromEvent, const std::string& author) {
  if (auto* composition = ObjectAs<TDiscountComposition>(static_cast<TObject*>(item)); composition && !fromEvent)
    composition->CheckDelete();
  inherited::DeleteItem(item, origin, noWait, version, fromEvent, author);
}

VQ_BEGIN_CLASS(TDiscountCompositions)
VQ_END_CLASS

TReferentCollection* NewDiscountCollection(int32_t refNo) {
  switch (refNo) {
    case kBonusTypesRefNo:
      return new TReferentCollection(TBonusType::StaticClass(), 8, 8);
    case kDiscountTypesRefNo:
      return new TClassifier(TDiscountType::StaticClass(), 8, 8);
    case kDiscountsRefNo:
      return new TDiscountsClassifier();
    case kDiscountDetailsRefNo:
      return new TDiscountDetails();
    case kDiscountCompositionsRefNo:
      return new TDiscountCompositions();
    default:
      return nullptr;
  }
}

int TDiscountType::GetRefPropTypes(TRefPropTypes& types) const {
  inherited::GetRefPropTypes(types);
  types.push_back(TradeGroupMembershipEntry());
  return static_cast<int>(types.size());
}

int TDiscount::GetRefPropTypes(TRefPropTypes& types) const {
  inherited::GetRefPropTypes(types);
  types.push_back(TradeGroupMembershipEntry());
  return static_cast<int>(types.size());
}

}  // namespace vq
