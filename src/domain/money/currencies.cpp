#include "domain/money/currencies.h"

#include <vector>

#include "domain/halls/restaurants.h"
#include "domain/menu/accessors.h"
#include "domain/model/editstate.h"
#include "domain/model/itemedit.h"
#include "domain/model/itemsof.h"
#include "domain/money/discounts.h"
#include "domain/money/taxes.h"
#include "domain/stations/cardreaders.h"
#include "refs/items/childreferent.h"
#include "refs/items/refregistry.h"

namespace vq {

tErrorDescr eFiscalReservation{.Code = 5410,
                               .Raise = 1,
                               .NoLastError = 1,
                               .Format = "Currency %s(%d) is fiscal, can not set fiscal reservation flag"};
tErrorDescr ePrepayRestricted{.Code = 5411,
                              .Raise = 1,
                              .NoLastError = 1,
                              .Format = "Prepayment currency must not have restrictions on categories."};
tErrorDescr eDishLimitedNational{
    .Code = 5412, .Raise = 1, .NoLastError = 1, .Format = "Can not use Dish Limited Currency %s as National."};
tErrorDescr eNoRateClass{.Code = 5413, .Raise = 1, .NoLastError = 1, .Format = "No rate class for this currency"};
tErrorDescr eNationalRate{.Code = 5414,
                          .Raise = 1,
                          .NoLastError = 1,
                          .Format = "National Currency '%s' should use national Rate Class with rate 1.0."};
tErrorDescr ePayMethodExtraInfo{
    .Code = 5415,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Can not change pay method of currency type '%s': currency '%s' has 'Extra info' flag"};
tErrorDescr eBasicAlreadySet{
    .Code = 5416, .Raise = 1, .NoLastError = 1, .Format = "Currency '%s' is already set as basic."};
tErrorDescr eFiscalUnderUnfiscal{.Code = 5417,
                                 .Raise = 1,
                                 .NoLastError = 1,
                                 .Format = "Can not save fiscal currency '%s': currency type '%s' is not fiscal"};
tErrorDescr eNoTaxExemption{
    .Code = 5418, .Raise = 1, .NoLastError = 1, .Format = "Choose active Tax Exemption to activate Currency '%s'."};
tErrorDescr eNoTipMarkup{
    .Code = 5419,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Can not activate Currency '%s' with Tip Charge enabled and no active Markup assigned."};
tErrorDescr eDiscountOrCalcAs{.Code = 5420,
                              .Raise = 1,
                              .NoLastError = 1,
                              .Format = "Only one property allowed to be set: 'Discount' or 'Calc As Discount'"};
tErrorDescr eNationalMaxPercent{.Code = 5421,
                                .Raise = 1,
                                .NoLastError = 1,
                                .Format = "Can not use currency %s with filled maximal percent as national"};
tErrorDescr eFaceValueEmpty{
    .Code = 5422, .Raise = 1, .NoLastError = 1, .Format = "Specify value for currency face-value '%s'"};

namespace {

constexpr intptr_t kMarkupMode = 1;

TReferentItem* AnyItemOf(int32_t refNo, int32_t ident) {
  TReferentCollection* c = CollectionByRefNo(refNo);
  return c ? c->Find(ident) : nullptr;
}

template <class F>
void ForEachCurrency(F&& f) {
  TReferentCollection* c = CollectionByRefNo(kCurrenciesRefNo);
  for (int32_t i = 0; c && i < c->GetCount(); ++i)
    if (auto* currency = ObjectAs<TCurrency>(static_cast<TObject*>(c->GetItem(i)))) f(currency);
}

// Whether a usable region names the currency (or, with rateClass, a
// currency of that rate class) as its national currency.
TCurrency* NationalCurrencyOfActiveRegion(const std::function<bool(TCurrency*)>& match) {
  TReferentCollection* regions = CollectionByRefNo(kRestaurantRegionsRefNo);
  for (int32_t i = 0; regions && i < regions->GetCount(); ++i) {
    auto* region = ObjectAs<TVQ7RestaurantRegion>(static_cast<TObject*>(regions->GetItem(i)));
    if (!region || !region->IsUsable()) continue;
    auto* national = RefItemOf<TCurrency>(kCurrenciesRefNo, region->FNationalCurrency.Value());
    if (national && match(national)) return national;
  }
  return nullptr;
}

}  // namespace

// --- currency types

TCurrencyType* TCurrencyType::GetParentType() { return RefItemOf<TCurrencyType>(kCurrencyTypesRefNo, FParent.Value()); }

void TCurrencyType::SetCurrencyFormat(TPayLineType value) {
  if (IsEditedInteractively(this) && (value == pltCash || value == pltOneDishOnly)) {
    ForEachCurrency([&](TCurrency* c) {
      if (c->FParent.Value() == Ident && c->GetStatus() != rsDeleted && c->FFlags.Contains(cfExtraInfoNeeded))
        ProcessErrorDescr(ePayMethodExtraInfo, {GetCaption(false), c->GetCaption(false)});
    });
  }
  FCurrencyFormat = value;
  if (!IsLiveItem(this)) return;
  // The children change through their own edit, so their change is stored
  // (and reaches the server) like any other.
  std::vector<TCurrency*> changed;
  ForEachCurrency([&](TCurrency* c) {
    if (c->FParent.Value() != Ident) return;
    const bool combo = c->FFlags.Contains(cfUseComboCategory);
    if ((value == pltOneDishOnly && !combo) || (value != pltOneDishOnly && c->FGroup == 0 && combo))
      changed.push_back(c);
  });
  for (TCurrency* c : changed)
    EditAndPost(c, [c, value] { c->SetCurrFlag(cfUseComboCategory, value == pltOneDishOnly); });
}

void TCurrencyType::SetFiscRegUnfiscType(TFiscRegUnfiscType value) {
  FFiscRegUnfiscType = value;
  FFiscRegPayType1 = FFiscRegPayType2 = FFiscRegPayType3 = -static_cast<int32_t>(value);
}

void TCurrencyType::InitNew() {
  inherited::InitNew();
  if (TCurrencyType* parent = GetParentType()) FCurrencyFormat = parent->FCurrencyFormat;
}

void TCurrencyType::SetParent(TLinkToCurrencyType value) {
  SetParentPropValue(this, "Parent", FParent.Value(), value.Value());
}

VQ_BEGIN_CLASS(TCurrencyType)
VQ_PROP(CurrencyFormat, &Self::FCurrencyFormat, &Self::SetCurrencyFormat);
VQ_PROP(FiscRegUnfiscType, &Self::FFiscRegUnfiscType, &Self::SetFiscRegUnfiscType);
VQ_PROP(FiscRegPayType1, &Self::FFiscRegPayType1, &Self::FFiscRegPayType1);
VQ_PROP(FiscRegPayType2, &Self::FFiscRegPayType2, &Self::FFiscRegPayType2);
VQ_PROP(FiscRegPayType3, &Self::FFiscRegPayType3, &Self::FFiscRegPayType3);
VQ_PROP(Parent, &Self::GetParent, &Self::SetParent);
VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
VQ_END_CLASS

// --- rate classes

void TRateClass::SetRate(TRate value) {
  if (IsEditedInteractively(this) && value.Value() != kRateOne) {
    if (TCurrency* national = NationalCurrencyOfActiveRegion([this](TCurrency* c) { return c->FRateClass == Ident; }))
      ProcessErrorDescr(eNationalRate, {national->GetCaption(false)});
  }
  FRate = value;
}

VQ_BEGIN_CLASS(TRateClass)
VQ_PROP(Rate, &Self::FRate, &Self::SetRate);
VQ_PROP(ISOCode, &Self::FISOCode, &Self::FISOCode);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

// --- currencies

TCurrency::TCurrency() : TCurrency(0) {}

TCurrency::TCurrency(int32_t ident) : TNamedClassifierItem(ident), FLimitDishes(std::make_unique<TLongSet256>()) {}

TCurrency::~TCurrency() = default;

int32_t TCurrency::GetMcrAlgorithm() {
  TMcrAlgorithm* a = FindMcrAlgorithm(mtCurrency, Ident, false);
  return a ? a->GetIdent() : 0;
}

void TCurrency::SetMcrAlgorithm(int32_t value) { BindMcrAlgorithm(mtCurrency, Ident, value); }

TCurrencyType* TCurrency::GetCurrencyType() { return RefItemOf<TCurrencyType>(kCurrencyTypesRefNo, FParent.Value()); }

TCustomNamedClassifierItem* TCurrency::GetMainParent() { return GetCurrencyType(); }

bool TCurrency::TypeIs(TPayLineType format) {
  TCurrencyType* type = GetCurrencyType();
  return type && type->FCurrencyFormat == format;
}

int32_t TCurrency::GetHighLevelType() {
  TCurrencyType* type = GetCurrencyType();
  int32_t top = 0;
  // A visited bound keeps a broken parent chain from looping.
  for (int guard = 0; type && type->GetIdent() != 0 && guard < 1000; ++guard) {
    top = type->GetIdent();
    type = type->GetParentType();
  }
  return top;
}

TRate TCurrency::GetRate() {
  if (FRateClass == 0) return TRate(kRateOne);
  auto* rateClass = static_cast<TRateClass*>(FindItemByRefNo(kRateClassesRefNo, FRateClass, true));
  return rateClass->FRate;
}

bool TCurrency::IsNational() {
  return NationalCurrencyOfActiveRegion([this](TCurrency* c) { return c == this; }) != nullptr;
}

void TCurrency::PutFlag(TCurrencyFlag flag, bool on) {
  if (on)
    FFlags.Include(flag);
  else
    FFlags.Exclude(flag);
}

bool TCurrency::GetCurrFlag(int32_t bit) {
  if (bit < 0 || bit > cfRestrictPrepay) return false;
  const bool set = FFlags.Contains(static_cast<TCurrencyFlag>(bit));
  if ((bit == cfRestrictChangeOnThisInPay || bit == cfRestrictThisInChange) && !set) return TypeIs(pltOneDishOnly);
  return set;
}

void TCurrency::SetCurrFlag(int32_t bit, bool on) {
  if (bit < 0 || bit > cfRestrictPrepay) return;
  const auto flag = static_cast<TCurrencyFlag>(bit);
  const bool interactive = IsEditedInteractively(this);
  if (on) {
    switch (flag) {
      case cfExtraInfoWithKB:
        PutFlag(cfAuthorizeTerminal, false);
        break;
      case cfAuthorizeTerminal:
        PutFlag(cfExtraInfoWithKB, false);
        break;
      case cfReserveFiscal:
        if (interactive && FFiscRegUnfiscType == fruFiscal)
          ProcessErrorDescr(eFiscalReservation, {GetCaption(false), FCode});
        break;
      case cfRestrictChangeOnThisInPay:
        PutFlag(cfAutoChange, false);
        break;
      case cfAutoChange:
        PutFlag(cfRestrictChangeOnThisInPay, false);
        break;
      case cfBasicCurr:
        SetDiscount(0);
        PutFlag(cfDontRoundChange, false);
        break;
      case cfRestrictPrepay:
        break;
      default:
        break;
    }
    PutFlag(flag, true);
    return;
  }
  switch (flag) {
    case cfExtraInfoNeeded:
      PutFlag(cfExtraInfoWithKB, false);
      break;
    case cfRestrictChangeOnThisInPay:
      FLimitDishes->Clear();
      FTipCharge = 0;
      FMaxPercent = TPercent(kPercent100);
      FCalcAsDiscount = TLinkToDiscountPayment(0);
      // A dish-limited currency of a non-cash type keeps its restriction.
      if (interactive && FGroup != 0 && !TypeIs(pltCash)) return;
      break;
    case cfRestrictThisInChange:
      FCalcAsDiscount = TLinkToDiscountPayment(0);
      break;
    case cfRestrictPrepay:
      if (interactive && FGroup != 0) ProcessErrorDescrNoArgs(ePrepayRestricted);
      break;
    default:
      break;
  }
  PutFlag(flag, false);
}

void TCurrency::SetAllowPrepays(bool on) { SetCurrFlag(cfRestrictPrepay, !on); }

void TCurrency::SetFlags(TCurrencyFlags value) {
  if (IsEditedInteractively(this)) {
    if (value.Contains(cfNationalCurr) || value.Contains(cfBasicCurr)) FLimitDishes->Clear();
    if (!FLimitDishes->IsEmpty() && !TypeIs(pltCash)) value.Include(cfRestrictChangeOnThisInPay);
  }
  FFlags = value;
}

void TCurrency::SetDiscount(int32_t value) {
  if (IsEditedInteractively(this) && IsBasic()) return;
  FDiscount = value;
  if (value != 0) FMaxPercent = TPercent(kPercent100);
}

void TCurrency::SetMaxPercent(TPercent value) {
  if (IsEditedInteractively(this) && IsNational()) value = TPercent(kPercent100);
  FMaxPercent = value;
  if (value.Value() < kPercent100) {
    FDiscount = 0;
    SetCurrFlag(cfRestrictChangeOnThisInPay, true);
  }
}

void TCurrency::SetGroup(int32_t value) {
  if (value == FGroup) return;
  if (IsEditedInteractively(this)) {
    if (value != 0 && GetAllowPrepays()) ProcessErrorDescrNoArgs(ePrepayRestricted);
    if (value != 0 && IsNational()) ProcessErrorDescr(eDishLimitedNational, {GetCaption(false)});
    FLimitDishes->Clear();
    if (value == 0 && !TypeIs(pltOneDishOnly)) PutFlag(cfUseComboCategory, false);
    if (value != 0 && !TypeIs(pltCash)) SetCurrFlag(cfRestrictChangeOnThisInPay, true);
  }
  FGroup = value;
}

void TCurrency::SetRateClass(int32_t value) {
  if (value == FRateClass) return;
  if (IsEditedInteractively(this)) {
    if (value == 0 && FStatus == rsActive) ProcessErrorDescrNoArgs(eNoRateClass);
    if (value != 0 && IsNational()) {
      auto* rateClass = static_cast<TRateClass*>(FindItemByRefNo(kRateClassesRefNo, value, true));
      if (rateClass->FRate.Value() != kRateOne) ProcessErrorDescr(eNationalRate, {GetCaption(false)});
    }
  }
  FRateClass = value;
}

void TCurrency::SetCalcAsDiscount(TLinkToDiscountPayment value) {
  const bool wasEmpty = FCalcAsDiscount.Value() == 0;
  FCalcAsDiscount = value;
  if (value.Value() == 0) return;
  FFiscRegUnfiscType = fruPrintDiscount;
  PutFlag(cfRestrictThisInChange, true);
  SetCurrFlag(cfRestrictChangeOnThisInPay, true);
  if (IsEditedInteractively(this) && wasEmpty) PutFlag(cfReserveFiscal, true);
}

void TCurrency::SetFiscRegUnfiscType(TFiscRegUnfiscType value) {
  FFiscRegUnfiscType = value;
  if (value == fruFiscal) PutFlag(cfReserveFiscal, false);
}

int32_t TCurrency::GetFiscRegPayType(int32_t index) const {
  if (FFiscRegUnfiscType != fruFiscal) return -static_cast<int32_t>(FFiscRegUnfiscType);
  return index >= 1 && index <= 3 ? FFiscRegPayType[index - 1] : 0;
}

void TCurrency::SetFiscRegPayType(int32_t index, int32_t value) {
  if (FFiscRegUnfiscType != fruFiscal || value < 0 || index < 1 || index > 3) return;
  FFiscRegPayType[index - 1] = value;
}

void TCurrency::SetMInterface(int32_t value) {
  if (value == FMInterface) return;
  FMInterface = value;
  SetCurrFlag(cfExtraInfoNeeded, value != 0);
}

void TCurrency::Validate() {
  inherited::Validate();
  if (!IsEditedInteractively(this) || FStatus != rsActive || !IsBasic()) return;
  ForEachCurrency([this](TCurrency* other) {
    if (other != this && other->GetStatus() == rsActive && other->IsBasic())
      ProcessErrorDescr(eBasicAlreadySet, {other->GetCaption(false)});
  });
}

void TCurrency::SetStatus(TRecordStatus value) {
  if (value == rsActive && FStatus != rsActive && IsLiveItem(this)) ValidateActivation();
  inherited::SetStatus(value);
}

void TCurrency::ValidateActivation() {
  if (FGroup != 0 && GetAllowPrepays()) ProcessErrorDescrNoArgs(ePrepayRestricted);
  if (FFiscRegUnfiscType == fruFiscal) {
    TCurrencyType* type = GetCurrencyType();
    if (type && type->FFiscRegUnfiscType != fruFiscal)
      ProcessErrorDescr(eFiscalUnderUnfiscal, {GetCaption(false), type->GetCaption(false)});
  }
  if (!IsItemUsable(AnyItemOf(kTaxPayTypesRefNo, FTaxPayType))) ProcessErrorDescr(eNoTaxExemption, {GetCaption(false)});
  if (FTipCharge != 0) {
    TReferentItem* markup = AnyItemOf(kDiscountsRefNo, FTipCharge);
    intptr_t mode = 0;
    if (!IsItemUsable(markup) || !markup->iGetOrdProperty("Mode", mode) || mode != kMarkupMode)
      ProcessErrorDescr(eNoTipMarkup, {GetCaption(false)});
  }
  if (FRateClass == 0) ProcessErrorDescrNoArgs(eNoRateClass);
  if (FDiscount != 0 && FCalcAsDiscount.Value() != 0) ProcessErrorDescrNoArgs(eDiscountOrCalcAs);
  if (IsNational()) {
    if (GetRate().Value() != kRateOne) ProcessErrorDescr(eNationalRate, {GetCaption(false)});
    if (FGroup != 0) ProcessErrorDescr(eDishLimitedNational, {GetCaption(false)});
    if (FMaxPercent.Value() != kPercent100) {
      if (HasFlag(rfNew) || HasFlag(rfEditing))
        FMaxPercent = TPercent(kPercent100);
      else
        ProcessErrorDescr(eNationalMaxPercent, {GetCaption(false)});
    }
  }
}

void TCurrency::AssignProperty(TPersistent* source, const TPropInfo* prop) {
  if (prop->Name == "MagnCardType") return;
  if (prop->Name == "Flags") {
    if (auto* other = ObjectAs<TCurrency>(static_cast<TObject*>(source))) {
      FFlags = other->FFlags - TCurrencyFlags{cfNationalCurr, cfBasicCurr};
      return;
    }
  }
  inherited::AssignProperty(source, prop);
}

void TCurrency::InitNew() {
  inherited::InitNew();
  if (TypeIs(pltCash)) PutFlag(cfExtraInfoNeeded, false);
  if (TypeIs(pltOneDishOnly)) PutFlag(cfUseComboCategory, true);
}

void TCurrency::SetParent(TLinkToCurrencyType value) {
  SetParentPropValue(this, "Parent", FParent.Value(), value.Value());
}

VQ_BEGIN_CLASS(TCurrency)
VQ_PROP(Parent, &Self::GetParent, &Self::SetParent);
VQ_PROP(ExtCode, &Self::FExtCode, &Self::SetExtCode);
VQ_PROP(HighLevelType, &Self::GetHighLevelType, nullptr).Stored(false);
VQ_PROP(RoundRule, &Self::FRoundRule, &Self::FRoundRule);
VQ_PROP(RoundMethod, &Self::FRoundMethod, &Self::FRoundMethod);
VQ_PROP(Flags, &Self::FFlags, &Self::SetFlags);
VQ_PROP(RateClass, &Self::FRateClass, &Self::SetRateClass);
VQ_PROP(Group, &Self::FGroup, &Self::SetGroup);
VQ_PROP(LimitDishes, &Self::GetLimitDishes, &Self::SetLimitDishes);
VQ_PROP(Format, &Self::FFormat, &Self::FFormat);
VQ_PROP(MInterface, &Self::FMInterface, &Self::SetMInterface);
VQ_PROP(Discount, &Self::FDiscount, &Self::SetDiscount);
VQ_PROP(TaxPayType, &Self::FTaxPayType, &Self::FTaxPayType);
VQ_PROP(TipCharge, &Self::FTipCharge, &Self::FTipCharge);
VQ_PROP(UseBonusPercent, &Self::FUseBonusPercent, &Self::FUseBonusPercent);
VQ_PROP(AutoFillMode, &Self::FAutoFillMode, &Self::FAutoFillMode);
VQ_PROP(AuthPurpose, &Self::FAuthPurpose, &Self::FAuthPurpose);
VQ_PROP(MinimalAmount, &Self::FMinimalAmount, &Self::FMinimalAmount);
VQ_PROP(McrAlgorithm, &Self::GetMcrAlgorithm, &Self::SetMcrAlgorithm).Stored(false);
VQ_PROP(NoRecalcForPaint, &Self::FNoRecalcForPaint, &Self::FNoRecalcForPaint).Stored(false);
VQ_PROP(FiscRegUnfiscType, &Self::FFiscRegUnfiscType, &Self::SetFiscRegUnfiscType);
VQ_PROP(FiscRegPayType1, &Self::GetFiscRegPayType, &Self::SetFiscRegPayType).Index(1);
VQ_PROP(FiscRegPayType2, &Self::GetFiscRegPayType, &Self::SetFiscRegPayType).Index(2);
VQ_PROP(FiscRegPayType3, &Self::GetFiscRegPayType, &Self::SetFiscRegPayType).Index(3);
VQ_PROP(ExtraInfoCaption, &Self::FExtraInfoCaption, &Self::FExtraInfoCaption);
VQ_PROP(MagnCardType, &Self::FMagnCardType, &Self::FMagnCardType);
VQ_PROP(FCPayTransaction, &Self::FFCPayTransaction, &Self::FFCPayTransaction);
VQ_PROP(FCSubAccount, &Self::FFCSubAccount, &Self::FFCSubAccount);
VQ_PROP(MaxPercent, &Self::FMaxPercent, &Self::SetMaxPercent);
VQ_PROP(ForEncashment, &Self::FForEncashment, &Self::FForEncashment);
VQ_PROP(CalcAsDiscount, &Self::FCalcAsDiscount, &Self::SetCalcAsDiscount);
VQ_PROP(UseForReturn, &Self::FUseForReturn, &Self::FUseForReturn);
VQ_PROP(ShowInReports, &Self::FShowInReports, &Self::FShowInReports);
VQ_PROP(PrepayReason, &Self::FPrepayReason, &Self::FPrepayReason);
VQ_PROP(CalcPercentFrom, &Self::FCalcPercentFrom, &Self::FCalcPercentFrom);
VQ_PROP(RestrictRecept, &Self::GetCurrFlag, &Self::SetCurrFlag).Index(cfRestrictRecept).Stored(false);
VQ_PROP(PrintInPrecheck, &Self::GetCurrFlag, &Self::SetCurrFlag).Index(cfPrintInPrecheck).Stored(false);
VQ_PROP(ExtraInfoNeeded, &Self::GetCurrFlag, &Self::SetCurrFlag).Index(cfExtraInfoNeeded).Stored(false);
VQ_PROP(ExtraInfoWithKB, &Self::GetCurrFlag, &Self::SetCurrFlag).Index(cfExtraInfoWithKB).Stored(false);
VQ_PROP(ReserveFiscal, &Self::GetCurrFlag, &Self::SetCurrFlag).Index(cfReserveFiscal).Stored(false);
VQ_PROP(OpenBox, &Self::GetCurrFlag, &Self::SetCurrFlag).Index(cfOpenBox).Stored(false);
VQ_PROP(AuthorizeTerminal, &Self::GetCurrFlag, &Self::SetCurrFlag).Index(cfAuthorizeTerminal).Stored(false);
VQ_PROP(DiscountAllDishes, &Self::GetCurrFlag, &Self::SetCurrFlag).Index(cfDiscountAllDishes).Stored(false);
VQ_PROP(RestrictChangeOnThisInPay, &Self::GetCurrFlag, &Self::SetCurrFlag)
    .Index(cfRestrictChangeOnThisInPay)
    .Stored(false);
VQ_PROP(RestrictThisInChange, &Self::GetCurrFlag, &Self::SetCurrFlag).Index(cfRestrictThisInChange).Stored(false);
VQ_PROP(BasicCurrency, &Self::GetCurrFlag, &Self::SetCurrFlag).Index(cfBasicCurr).Stored(false);
VQ_PROP(IgnoreInQLSSales, &Self::GetCurrFlag, &Self::SetCurrFlag).Index(cfIgnoreInQLSSales).Stored(false);
VQ_PROP(AutoChange, &Self::GetCurrFlag, &Self::SetCurrFlag).Index(cfAutoChange).Stored(false);
VQ_PROP(DontRoundChange, &Self::GetCurrFlag, &Self::SetCurrFlag).Index(cfDontRoundChange).Stored(false);
VQ_PROP(UseComboCategory, &Self::GetCurrFlag, &Self::SetCurrFlag).Index(cfUseComboCategory).Stored(false);
VQ_PROP(AllowPrepays, &Self::GetAllowPrepays, &Self::SetAllowPrepays).Stored(false);
VQ_END_CLASS

// --- face values and defaulter types

void TCurrencyFaceValue::SetStatus(TRecordStatus value) {
  if (value == rsActive && FStatus != rsActive && IsLiveItem(this) && FFaceValue.Value() == 0)
    ProcessErrorDescr(eFaceValueEmpty, {GetCaption(false)});
  inherited::SetStatus(value);
}

VQ_BEGIN_CLASS(TCurrencyFaceValue)
VQ_PROP(FaceValue, &Self::FFaceValue, &Self::FFaceValue);
VQ_PROP(Currency, &Self::FCurrency, &Self::FCurrency);
VQ_END_CLASS

void TDefaulterType::SetDefaulterFlag(int32_t bit, bool on) {
  const uint32_t bits = FFlags.Bits();
  FFlags = TDefaulterTypeFlags::FromBits(on ? (bits | (1u << bit)) : (bits & ~(1u << bit)));
}

VQ_BEGIN_CLASS(TDefaulterType)
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(RestrictDeposit, &Self::GetDefaulterFlag, &Self::SetDefaulterFlag).Index(0).Stored(false);
VQ_PROP(RestrictCreateOrder, &Self::GetDefaulterFlag, &Self::SetDefaulterFlag).Index(1).Stored(false);
VQ_END_CLASS

TReferentCollection* NewCurrencyCollection(int32_t refNo) {
  switch (refNo) {
    case kCurrencyTypesRefNo:
      return new TClassifier(TCurrencyType::StaticClass(), 16, 16);
    case kRateClassesRefNo:
      return new TReferentCollection(TRateClass::StaticClass(), 8, 8);
    case kCurrenciesRefNo:
      return new TClassifier(TCurrency::StaticClass(), 16, 16);
    case kDefaulterTypesRefNo:
      return new TReferentCollection(TDefaulterType::StaticClass(), 8, 8);
    case kFaceValuesRefNo:
      return new TReferentCollection(TCurrencyFaceValue::StaticClass(), 16, 16);
    default:
      return nullptr;
  }
}

int TCurrencyType::GetRefPropTypes(TRefPropTypes& types) const {
  inherited::GetRefPropTypes(types);
  types.push_back(FiscalTypeEntry());
  types.push_back(TradeGroupMembershipEntry());
  return static_cast<int>(types.size());
}

int TCurrency::GetRefPropTypes(TRefPropTypes& types) const {
  inherited::GetRefPropTypes(types);
  types.push_back(FiscalTypeEntry());
  types.push_back(TradeGroupMembershipEntry());
  return static_cast<int>(types.size());
}

}  // namespace vq
