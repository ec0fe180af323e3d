#include "domain/money/taxes.h"

#include <algorithm>

#include "core/text/localize.h"
#include "domain/menu/accessors.h"
#include "domain/model/editstate.h"
#include "domain/model/helpers_p.h"
#include "domain/model/itemsof.h"
#include "domain/money/currencies.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"

namespace vq {

tErrorDescr eAddToPriceOrder{
    .Code = 5470,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Since operating order of '%s' with '%s' off is higher the flag must be off in '%s' also."};
tErrorDescr eAddToPriceOrderLow{
    .Code = 5471,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Since operating order of '%s' with '%s' on is lower the flag must be on in '%s' also."};
tErrorDescr eIgnoreOthersOrderLow{
    .Code = 5472,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Since operating order of '%s' with '%s' off is lower the flag must be off in '%s' also."};
tErrorDescr eIgnoreOthersOrder{
    .Code = 5473,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Since operating order of '%s' with '%s' on is higher the flag must be on in '%s' also."};
tErrorDescr eFlagMustBeOn{.Code = 5474,
                          .Raise = 1,
                          .NoLastError = 1,
                          .Format = "Flag '%s' should be turned on in '%s' while flag '%s' is on."};
tErrorDescr eFlagsIncompatible{
    .Code = 5475, .Raise = 1, .NoLastError = 1, .Format = "Flags '%s' and '%s' are incompatible in '%s'."};
tErrorDescr eTooManyTaxes{
    .Code = 5476, .Raise = 1, .NoLastError = 1, .Format = "Can not activate more then %d Taxes simultaneously."};
tErrorDescr eRateInPolicyInactive{
    .Code = 5477, .Raise = 1, .NoLastError = 1, .Format = "Tax Rate '%s' used in Fiscal Policy '%s %s' is not active."};
tErrorDescr eNoActiveRate{.Code = 5478,
                          .Raise = 1,
                          .NoLastError = 1,
                          .Format = "At least one active Rate should be defined in active Tax '%s'."};
tErrorDescr eIgnoreDiscountsDiffer{
    .Code = 5479,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Taxes '%s' and '%s' without 'AddToPrice' set must have same 'Ignore Discounts' property value"};
tErrorDescr eActiveRateChange{
    .Code = 5480, .Raise = 1, .NoLastError = 1, .Format = "Can not change activated Tax Rate (delete only)."};
tErrorDescr eRateUsedInPolicy{.Code = 5481,
                              .Raise = 1,
                              .NoLastError = 1,
                              .Format = "Can not delete Tax Rate '%s' used in active Fiscal Policy '%s %s'."};
tErrorDescr eExcludedNeedsZero{.Code = 5482,
                               .Raise = 1,
                               .NoLastError = 1,
                               .Format = "Excluded for exemption rule '%s' tax '%s' must contain zero taxrate"};
tErrorDescr eNoAnyPolicy{.Code = 5483,
                         .Raise = 1,
                         .NoLastError = 1,
                         .Format = "Active Fiscal Group must contain active Fiscal Policy '[ANY TYPE, ANY CATEGORY]'."};
tErrorDescr eDefaultGroupTaken{
    .Code = 5484,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Fiscal Group '%s' is already set as default. One group can be default at a time."};
tErrorDescr eGroupUsedByMenuItem{.Code = 5485,
                                 .Raise = 1,
                                 .NoLastError = 1,
                                 .Format = "Change Fiscal Group of Menu Item '%s' before deactivation of '%s'."};
tErrorDescr ePolicyRateInactive{
    .Code = 5486, .Raise = 1, .NoLastError = 1, .Format = "Tax Rate '%s' of Tax '%s' is not active."};
tErrorDescr eExemptionInUse{.Code = 5487,
                            .Raise = 1,
                            .NoLastError = 1,
                            .Format = "Can not deactivate Tax Exemption '%s' while it is assigned to Currency '%s'."};

namespace {

constexpr int32_t kCategoriesRefNo = 44;
constexpr int32_t kOrderTypesRefNo = 32;

std::string FlagCaption(TTaxFlag flag) { return Translate(GetEnumName(TypeInfo_TTaxFlag(), flag)); }

constexpr uint32_t kRoundingBits =
    (1u << tfRandom) | (1u << tfRound) | (1u << tfAllUp) | (1u << tfAllDn) | (1u << tfBanks);

// The neighbours of a tax in the operating order, among the usable taxes only when asked.
void Neighbours(TVQ7Tax* tax, bool usableOnly, TVQ7Tax*& previous, TVQ7Tax*& next) {
  previous = next = nullptr;
  std::vector<TVQ7Tax*> order = TaxesInOperatingOrder();
  if (usableOnly)
    order.erase(std::remove_if(order.begin(), order.end(), [tax](TVQ7Tax* t) { return t != tax && !t->IsUsable(); }),
                order.end());
  auto it = std::find(order.begin(), order.end(), tax);
  if (it == order.end()) return;
  if (it != order.begin()) previous = *(it - 1);
  if (it + 1 != order.end()) next = *(it + 1);
}

}  // namespace

std::vector<TVQ7Tax*> TaxesInOperatingOrder() {
  std::vector<TVQ7Tax*> order = RefItemsOf<TVQ7Tax>(kTaxesRefNo);
  std::stable_sort(order.begin(), order.end(), [](TVQ7Tax* a, TVQ7Tax* b) { return a->FPriority < b->FPriority; });
  return order;
}

// --- taxes

TVQ7Tax::TVQ7Tax() : TVQ7Tax(0) {}

TVQ7Tax::TVQ7Tax(int32_t ident) : TNamedClassifierItem(ident) { FFlags.Include(tfForEachDish); }

void TVQ7Tax::CheckAddToPrice(bool on) {
  TVQ7Tax *previous, *next;
  Neighbours(this, false, previous, next);
  if (on && next && !next->GetTaxFlag(tfAddToPrice))
    ProcessErrorDescr(eAddToPriceOrder, {next->GetCaption(false), FlagCaption(tfAddToPrice), GetCaption(false)});
  if (!on && previous && previous->GetTaxFlag(tfAddToPrice))
    ProcessErrorDescr(eAddToPriceOrderLow, {previous->GetCaption(false), FlagCaption(tfAddToPrice), GetCaption(false)});
}

void TVQ7Tax::CheckIgnoreOthers(bool on) {
  TVQ7Tax *previous, *next;
  Neighbours(this, true, previous, next);
  if (on && previous && !previous->GetTaxFlag(tfIgnoreOtherTaxes))
    ProcessErrorDescr(eIgnoreOthersOrderLow,
                      {previous->GetCaption(false), FlagCaption(tfIgnoreOtherTaxes), GetCaption(false)});
  if (!on && next && next->GetTaxFlag(tfIgnoreOtherTaxes))
    ProcessErrorDescr(eIgnoreOthersOrder,
                      {next->GetCaption(false), FlagCaption(tfIgnoreOtherTaxes), GetCaption(false)});
}

void TVQ7Tax::CheckOperatingOrder() {
  CheckAddToPrice(GetTaxFlag(tfAddToPrice));
  CheckIgnoreOthers(GetTaxFlag(tfIgnoreOtherTaxes));
}

void TVQ7Tax::SetTaxFlag(int32_t bit, bool on) {
  if (bit < 0 || bit > tfBanks) return;
  const bool live = IsLiveItem(this);
  switch (bit) {
    case tfAddToPrice:
      if (live) CheckAddToPrice(on);
      break;
    case tfIgnoreOtherTaxes:
      if (live) CheckIgnoreOthers(on);
      if (on) {
        FFlags.Include(tfForEachDish);
        FFlags.Exclude(tfPercentFromTotal);
      }
      break;
    case tfForEachDish:
      if (!on && GetTaxFlag(tfIgnoreOtherTaxes))
        ProcessErrorDescr(eFlagMustBeOn,
                          {FlagCaption(tfForEachDish), GetCaption(false), FlagCaption(tfIgnoreOtherTaxes)});
      break;
    case tfPercentFromTotal:
      if (on && GetTaxFlag(tfIgnoreOtherTaxes))
        ProcessErrorDescr(eFlagsIncompatible,
                          {FlagCaption(tfPercentFromTotal), FlagCaption(tfIgnoreOtherTaxes), GetCaption(false)});
      break;
    default:
      break;
  }
  FFlags = TTaxFlags::FromBits(WithBit(FFlags.Bits(), bit, on));
}

TRoundRule TVQ7Tax::GetRoundMethod() const {
  if (FFlags.Contains(tfAllUp)) return rrAllUp;
  if (FFlags.Contains(tfAllDn)) return rrAllDown;
  if (FFlags.Contains(tfBanks)) return rrBank;
  if (FFlags.Contains(tfRandom)) return rrHalfRandom;
  if (FFlags.Contains(tfRound)) return rrMath;
  return rrHalfDown;
}

void TVQ7Tax::SetRoundMethod(TRoundRule value) {
  uint32_t bits = FFlags.Bits() & ~kRoundingBits;
  switch (value) {
    case rrMath:
      bits |= 1u << tfRound;
      break;
    case rrHalfRandom:
      bits |= 1u << tfRandom;
      break;
    case rrAllUp:
      bits |= 1u << tfAllUp;
      break;
    case rrAllDown:
      bits |= 1u << tfAllDn;
      break;
    case rrBank:
      bits |= 1u << tfBanks;
      break;
    default:
      break;
  }
  FFlags = TTaxFlags::FromBits(bits);
}

void TVQ7Tax::SetPriority(int32_t value) {
  if (value == FPriority) return;
  const int32_t old = FPriority;
  FPriority = value;
  if (!IsLiveItem(this)) return;
  if (auto* taxes = ObjectAs<TVQ7Taxes>(Collection); taxes && taxes->CreatingItem()) return;
  ScopeFail restore([this, old] { FPriority = old; });
  CheckOperatingOrder();
}

void TVQ7Tax::Validate() {
  inherited::Validate();
  if (IsEditedInteractively(this)) CheckOperatingOrder();
}

void TVQ7Tax::SetStatus(TRecordStatus value) {
  if (value == rsActive && FStatus != rsActive && IsLiveItem(this)) ValidateActivation();
  inherited::SetStatus(value);
}

void TVQ7Tax::ValidateActivation() {
  int usable = 1;
  for (TVQ7Tax* t : RefItemsOf<TVQ7Tax>(kTaxesRefNo))
    if (t != this && t->IsUsable()) ++usable;
  if (usable > kMaxUsableTaxes) ProcessErrorDescr(eTooManyTaxes, {kMaxUsableTaxes});
  for (TTaxDishRule* policy : RefItemsOf<TTaxDishRule>(kTaxDishRulesRefNo)) {
    if (policy->GetStatus() != rsActive) continue;
    auto* rate = RefItemOf<TTaxRateItem>(kTaxRatesRefNo, policy->GetRates()->GetValue(Ident));
    if (rate && rate->GetStatus() != rsActive)
      ProcessErrorDescr(eRateInPolicyInactive,
                        {rate->GetCaption(false), policy->GetGroupCaption(), policy->GetCaption(false)});
  }
  bool hasRate = false;
  for (TTaxRateItem* rate : RefItemsOf<TTaxRateItem>(kTaxRatesRefNo))
    hasRate = hasRate || (rate->FTax.Value() == Ident && rate->GetStatus() == rsActive);
  if (!hasRate) ProcessErrorDescr(eNoActiveRate, {GetCaption(false)});
  if (GetTaxFlag(tfIgnoreOtherTaxes)) return;
  for (TVQ7Tax* other : RefItemsOf<TVQ7Tax>(kTaxesRefNo)) {
    if (other == this || !other->IsUsable()) continue;
    if (GetTaxFlag(tfAddToPrice) || other->GetTaxFlag(tfAddToPrice) || other->GetTaxFlag(tfIgnoreOtherTaxes)) continue;
    if (other->GetTaxFlag(tfIgnoreDiscounts) != GetTaxFlag(tfIgnoreDiscounts))
      ProcessErrorDescr(eIgnoreDiscountsDiffer, {GetCaption(false), other->GetCaption(false)});
  }
}

VQ_BEGIN_CLASS(TVQ7Tax)
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(Priority, &Self::FPriority, &Self::SetPriority);
VQ_PROP(AddToPrice, &Self::GetTaxFlag, &Self::SetTaxFlag).Index(tfAddToPrice).Stored(false);
VQ_PROP(PercentFromTotal, &Self::GetTaxFlag, &Self::SetTaxFlag).Index(tfPercentFromTotal).Stored(false);
VQ_PROP(NumericSign, &Self::GetTaxFlag, &Self::SetTaxFlag).Index(tfNumericSign).Stored(false);
VQ_PROP(IgnoreOtherTaxes, &Self::GetTaxFlag, &Self::SetTaxFlag).Index(tfIgnoreOtherTaxes).Stored(false);
VQ_PROP(ForEachDish, &Self::GetTaxFlag, &Self::SetTaxFlag).Index(tfForEachDish).Stored(false);
VQ_PROP(IgnoreDiscounts, &Self::GetTaxFlag, &Self::SetTaxFlag).Index(tfIgnoreDiscounts).Stored(false);
VQ_PROP(RoundMethod, &Self::GetRoundMethod, &Self::SetRoundMethod).Stored(false);
VQ_END_CLASS

// --- tax rates

TVQ7Tax* TTaxRateItem::GetTax() { return RefItemOf<TVQ7Tax>(kTaxesRefNo, FTax.Value()); }

TCustomNamedClassifierItem* TTaxRateItem::GetMainParent() { return GetTax(); }

void TTaxRateItem::SetTaxRate(TPercent value) {
  if (IsEditedInteractively(this) && !HasFlag(rfNew) && (FStatus == rsActive || FStatus == rsDeleted) &&
      value != FTaxRate)
    ProcessErrorDescrNoArgs(eActiveRateChange);
  FTaxRate = value;
}

void TTaxRateItem::CheckLeavingActive() {
  TVQ7Tax* tax = GetTax();
  if (!tax || tax->GetStatus() != rsActive) return;
  bool other = false;
  for (TTaxRateItem* rate : RefItemsOf<TTaxRateItem>(kTaxRatesRefNo))
    other = other || (rate != this && rate->FTax == FTax && rate->GetStatus() == rsActive);
  if (!other) ProcessErrorDescr(eNoActiveRate, {tax->GetCaption(false)});
  for (TTaxDishRule* policy : RefItemsOf<TTaxDishRule>(kTaxDishRulesRefNo))
    if (policy->GetStatus() == rsActive && policy->GetRates()->GetValue(FTax.Value()) == Ident)
      ProcessErrorDescr(eRateUsedInPolicy, {GetCaption(false), policy->GetGroupCaption(), policy->GetCaption(false)});
  if (FTaxRate.Value() != 0) return;
  for (TTaxPayRule* rule : RefItemsOf<TTaxPayRule>(kTaxPayRulesRefNo))
    if (rule->GetStatus() == rsActive && rule->GetUseRule(FTax.Value()) == urExcluded)
      ProcessErrorDescr(eExcludedNeedsZero, {rule->GetCaption(false), tax->GetCaption(false)});
}

void TTaxRateItem::SetStatus(TRecordStatus value) {
  if (value == FStatus) return;
  if (IsLiveItem(this)) {
    if (FStatus == rsDeleted) value = rsActive;
    if (FStatus == rsActive && value != rsDeleted) ProcessErrorDescrNoArgs(eActiveRateChange);
    if (FStatus == rsActive) CheckLeavingActive();
  }
  inherited::SetStatus(value);
}

VQ_BEGIN_CLASS(TTaxRateItem)
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(TaxRate, &Self::FTaxRate, &Self::SetTaxRate);
VQ_PROP(Tax, &Self::FTax, &Self::FTax);
VQ_PROP(FiscRegTaxType1, &Self::FFiscRegTaxType1, &Self::FFiscRegTaxType1);
VQ_PROP(FiscRegTaxType2, &Self::FFiscRegTaxType2, &Self::FFiscRegTaxType2);
VQ_PROP(FiscRegTaxType3, &Self::FFiscRegTaxType3, &Self::FFiscRegTaxType3);
VQ_END_CLASS

// --- rules

VQ_BEGIN_CLASS(TTaxRateField)
VQ_PROP(TaxRate, &Self::FTaxRate, &Self::FTaxRate);
VQ_END_CLASS
VQ_BEGIN_CLASS(TTaxDishRateField)
VQ_END_CLASS
VQ_BEGIN_CLASS(TTaxPayRateField)
VQ_END_CLASS

TTaxRateFields::TTaxRateFields(TClass fieldClass) : TFieldedSortCollection(fieldClass, 8, 8) { Duplicates = dupIgnore; }

std::string TTaxRateFields::GetFieldName(std::string_view propName) const {
  if (propName == "$Imposible$") return "TAX";
  if (propName == "$PRNTFIELD$") return "TAXRULE";
  // Fiscal policies and exemption rules share the table and their idents.
  if (propName == "$PRNTREFNO$") return "REFNO";
  return TFieldedSortCollection::GetFieldName(propName);
}

int32_t TTaxRateFields::GetValue(int32_t tax) {
  auto* field = static_cast<TTaxRateField*>(FindItem(tax));
  return field ? field->FTaxRate : 0;
}

void TTaxRateFields::SetValue(int32_t tax, int32_t value) {
  auto* field = static_cast<TTaxRateField*>(FindItem(tax));
  if (!field) field = static_cast<TTaxRateField*>(CreateItem(tax));
  field->FTaxRate = value;
}

VQ_BEGIN_CLASS(TTaxRateFields)
VQ_END_CLASS

TCustomTaxRatedItem::TCustomTaxRatedItem() : TCustomTaxRatedItem(0) {}

TCustomTaxRatedItem::TCustomTaxRatedItem(int32_t ident) : TCustomTaxRatedItem(ident, TTaxRateField::StaticClass()) {}

TCustomTaxRatedItem::TCustomTaxRatedItem(int32_t ident, TClass fieldClass)
    : TCustomNamedClassifierItem(ident), FRates(std::make_unique<TTaxRateFields>(fieldClass)) {}

TCustomTaxRatedItem::~TCustomTaxRatedItem() = default;

VQ_BEGIN_CLASS(TCustomTaxRatedItem)
VQ_PROP(Rates, &Self::GetRates, &Self::SetRates);
VQ_PROP(Priority, &Self::FPriority, &Self::FPriority);
VQ_END_CLASS

std::string TTaxAnyRule::GetCaption(bool alternative) {
  TReferentItem* category = RefItemOf<TReferentItem>(kCategoriesRefNo, FUOT.Value());
  TReferentItem* type = RefItemOf<TReferentItem>(kOrderTypesRefNo, FCOT.Value());
  return "[" + (FUOT.Value() && category ? category->GetCaption(alternative) : Translate("ANY CATEGORY")) + ", " +
         (FCOT.Value() && type ? type->GetCaption(alternative) : Translate("ANY TYPE")) + "]";
}

VQ_BEGIN_CLASS(TTaxAnyRule)
VQ_PROP(Code, &Self::FCode, &Self::SetCode);
VQ_PROP(MainParentIdent, &Self::GetMainParentIdent, nullptr);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(COT, &Self::FCOT, &Self::FCOT);
VQ_PROP(UOT, &Self::FUOT, &Self::FUOT);
VQ_END_CLASS

// --- fiscal groups and policies

TTaxDishType::TTaxDishType() : TTaxDishType(0) {}

TTaxDishType::TTaxDishType(int32_t ident) : TNamedClassifierItem(ident), FScript(std::make_unique<TStringList>()) {}

TTaxDishType::~TTaxDishType() = default;

void TTaxDishType::SetDishFlag(int32_t bit, bool on) {
  FFlags = TTaxDishFlags::FromBits(WithBit(FFlags.Bits(), bit, on));
}

void TTaxDishType::SetScript(TStringList* value) { FScript->Assign(value); }

bool TTaxDishType::HasAnyPolicy() {
  for (TTaxDishRule* policy : RefItemsOf<TTaxDishRule>(kTaxDishRulesRefNo))
    if (policy->FTaxDishType.Value() == Ident && policy->GetStatus() == rsActive && policy->FCOT.Value() == 0 &&
        policy->FUOT.Value() == 0)
      return true;
  return false;
}

void TTaxDishType::Validate() {
  inherited::Validate();
  if (!IsEditedInteractively(this) || !GetDishFlag(tdIsDefaultTaxDishType)) return;
  for (TTaxDishType* other : RefItemsOf<TTaxDishType>(kTaxDishTypesRefNo))
    if (other != this && other->GetStatus() == rsActive && other->GetDishFlag(tdIsDefaultTaxDishType))
      ProcessErrorDescr(eDefaultGroupTaken, {other->GetCaption(false)});
}

void TTaxDishType::SetStatus(TRecordStatus value) {
  if (IsLiveItem(this) && value != FStatus) {
    if (value == rsActive && !HasAnyPolicy()) ProcessErrorDescrNoArgs(eNoAnyPolicy);
    if (FStatus == rsActive && value != rsActive) {
      TReferentCollection* menu = CollectionByRefNo(kMenuItemsRefNo);
      for (int32_t i = 0; menu && i < menu->GetCount(); ++i) {
        auto* item = menu->Item(i);
        intptr_t group = 0;
        if (item->IsUsable() && item->iGetOrdProperty("TaxDishType", group) && group == Ident)
          ProcessErrorDescr(eGroupUsedByMenuItem, {item->GetCaption(false), GetCaption(false)});
      }
    }
  }
  inherited::SetStatus(value);
}

VQ_BEGIN_CLASS(TTaxDishType)
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(UseScript, &Self::GetDishFlag, &Self::SetDishFlag).Index(tdAllowScript).Stored(false);
VQ_PROP(IsDefaultTaxDishType, &Self::GetDishFlag, &Self::SetDishFlag).Index(tdIsDefaultTaxDishType).Stored(false);
VQ_PROP(ForAdvance, &Self::GetDishFlag, &Self::SetDishFlag).Index(tdForAdvance).Stored(false);
VQ_PROP(TaxChar, &Self::FTaxChar, &Self::FTaxChar);
VQ_PROP(Priority, &Self::FPriority, &Self::FPriority);
VQ_PROP(Script, &Self::GetScript, &Self::SetScript).Stored(false);
VQ_END_CLASS

TTaxDishType* TTaxDishRule::GetDishType() { return RefItemOf<TTaxDishType>(kTaxDishTypesRefNo, FTaxDishType.Value()); }

std::string TTaxDishRule::GetGroupCaption() {
  TTaxDishType* group = GetDishType();
  return group ? group->GetCaption(false) : "<Unknown>";
}

void TTaxDishRule::Validate() {
  inherited::Validate();
  TTaxDishType* group = GetDishType();
  if (group && group->GetStatus() == rsActive && !group->HasAnyPolicy()) ProcessErrorDescrNoArgs(eNoAnyPolicy);
}

void TTaxDishRule::SetStatus(TRecordStatus value) {
  if (value == rsActive && FStatus != rsActive && IsLiveItem(this)) {
    for (TVQ7Tax* tax : RefItemsOf<TVQ7Tax>(kTaxesRefNo)) {
      if (tax->GetStatus() != rsActive) continue;
      auto* rate = RefItemOf<TTaxRateItem>(kTaxRatesRefNo, GetRates()->GetValue(tax->GetIdent()));
      if (rate && rate->GetStatus() != rsActive)
        ProcessErrorDescr(ePolicyRateInactive, {rate->GetCaption(false), tax->GetCaption(false)});
    }
  }
  inherited::SetStatus(value);
}

VQ_BEGIN_CLASS(TTaxDishRule)
VQ_PROP(TaxDishType, &Self::FTaxDishType, &Self::FTaxDishType);
VQ_PROP(ReceiptTaxType, &Self::FReceiptTaxType, &Self::FReceiptTaxType);
VQ_PROP(PaymentMethod, &Self::FPaymentMethod, &Self::FPaymentMethod);
VQ_END_CLASS

// --- exemptions

void TTaxPayType::SetStatus(TRecordStatus value) {
  if (IsLiveItem(this) && FStatus == rsActive && value != rsActive) {
    TReferentCollection* currencies = CollectionByRefNo(kCurrenciesRefNo);
    for (int32_t i = 0; currencies && i < currencies->GetCount(); ++i) {
      auto* c = ObjectAs<TCurrency>(static_cast<TObject*>(currencies->GetItem(i)));
      if (c && c->GetStatus() == rsActive && c->FTaxPayType == Ident)
        ProcessErrorDescr(eExemptionInUse, {GetCaption(false), c->GetCaption(false)});
    }
  }
  inherited::SetStatus(value);
}

VQ_BEGIN_CLASS(TTaxPayType)
VQ_END_CLASS

TCustomNamedClassifierItem* TTaxPayRule::GetMainParent() {
  return RefItemOf<TTaxPayType>(kTaxPayTypesRefNo, FTaxPayType.Value());
}

void TTaxPayRule::SetStatus(TRecordStatus value) {
  if (value == rsActive && FStatus != rsActive && IsLiveItem(this)) {
    for (TVQ7Tax* tax : RefItemsOf<TVQ7Tax>(kTaxesRefNo)) {
      if (GetUseRule(tax->GetIdent()) != urExcluded) continue;
      bool zero = false;
      for (TTaxRateItem* rate : RefItemsOf<TTaxRateItem>(kTaxRatesRefNo))
        zero = zero || (rate->FTax.Value() == tax->GetIdent() && rate->IsUsable() && rate->FTaxRate.Value() == 0);
      if (!zero) ProcessErrorDescr(eExcludedNeedsZero, {GetCaption(false), tax->GetCaption(false)});
    }
  }
  inherited::SetStatus(value);
}

VQ_BEGIN_CLASS(TTaxPayRule)
VQ_PROP(TaxPayType, &Self::FTaxPayType, &Self::FTaxPayType);
VQ_PROP(PaymentMethod, &Self::FPaymentMethod, &Self::FPaymentMethod);
VQ_END_CLASS

TVQ7Taxes::TVQ7Taxes() : TPriorityCollection(TVQ7Tax::StaticClass(), 8, 8) { SetIdentRange(1, 32767); }

TIdentItem* TVQ7Taxes::CreateItem(int32_t ident) {
  RestoreOnExit<bool> creating(creating_, true);
  return inherited::CreateItem(ident);
}

VQ_BEGIN_CLASS(TVQ7Taxes)
VQ_END_CLASS

TTaxDishRules::TTaxDishRules() : TPriorityCollection(TTaxDishRule::StaticClass(), 16, 16) {}

VQ_BEGIN_CLASS(TTaxDishRules)
VQ_END_CLASS

TTaxPayRules::TTaxPayRules() : TPriorityCollection(TTaxPayRule::StaticClass(), 16, 16) {}

VQ_BEGIN_CLASS(TTaxPayRules)
VQ_END_CLASS

TReferentCollection* NewTaxCollection(int32_t refNo) {
  switch (refNo) {
    case kTaxesRefNo:
      return new TVQ7Taxes();
    case kTaxPayTypesRefNo:
      return new TClassifier(TTaxPayType::StaticClass(), 8, 8);
    case kTaxDishTypesRefNo:
      return new TPriorityCollection(TTaxDishType::StaticClass(), 8, 8);
    case kTaxRatesRefNo:
      return new TReferentCollection(TTaxRateItem::StaticClass(), 16, 16);
    case kTaxDishRulesRefNo:
      return new TTaxDishRules();
    case kTaxPayRulesRefNo:
      return new TTaxPayRules();
    default:
      return nullptr;
  }
}

int TTaxRateItem::GetRefPropTypes(TRefPropTypes& types) const {
  inherited::GetRefPropTypes(types);
  types.push_back(FiscalTypeEntry());
  return static_cast<int>(types.size());
}

}  // namespace vq
