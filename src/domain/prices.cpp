#include "domain/prices.h"

#include <cctype>
#include <cstring>
#include <functional>
#include <cstdlib>
#include <map>
#include <set>

#include "core/fixedfmt.h"
#include "core/localize.h"
#include "domain/enumcaptions.h"
#include "domain/modifiers.h"
#include "domain/parameters.h"
#include "refs/refregistry.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eSuccessorAsParent{4140, 1, 0, 0, 1, 0,
                               "Price type '%s' (code = %d) is successor of '%s' (code = %d) and can not be its parent"};
tErrorDescr eParentLoop{4141, 1, 0, 0, 1, 0, "Parent price type (%d %s) leads to a loop"};
tErrorDescr ePrimeCostParent{4142, 1, 0, 0, 1, 0,
                             "Price Type '%s' was set as a Prime Cost and can't have a Parent Price Type"};
tErrorDescr eFormulaUsesType{589, 1, 0, 0, 1, 0,
                             "Can not deactivate '%s' while Price Formula '%s' of Price Type '%s' references it."};
tErrorDescr eCellarbyNotPrice{615, 1, 0, 0, 1, 0,
                              "Price Type that is not a Price can not be assigned as a Price for Cellarby 4 data."};
tErrorDescr eCellarbyTwice{616, 1, 0, 0, 1, 0, "Price Type '%s' is already assigned as a Price for Cellarby 4 data."};
tErrorDescr eInactiveTypeInFormula{5100, 1, 0, 0, 1, 0,
                                   "Can not activate Price Type '%s': inactive Price Type '%s' used in Price Formula '%s'"};
tErrorDescr eRecursiveFormulas{4153, 1, 0, 0, 1, 0, "Recursive overflow in attempt to calculate prices for Price Type = %d"};

namespace {

constexpr char kVarLetters[] = "NPUBCXL";
constexpr int kMaxParentLevels = 254;
constexpr int kMaxRecursionDepth = 255;

bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

void AppendBigEndian(std::string& key, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) key += char((v >> shift) & 0xFF);
}

TReferentItem* FindIn(int32_t refNo, int32_t ident) {
  return ident > 0 ? FindItemByRefNo(refNo, ident, false) : nullptr;
}

bool IsOfClass(TReferentItem* item, TClass cls) { return item && item->GetRealClass()->InheritsFrom(cls); }

// The formulas of a price type: the items of collection 20 that name it.
std::vector<TPriceFormula*> FormulasOf(int32_t priceType) {
  std::vector<TPriceFormula*> list;
  TReferentCollection* formulas = CollectionByRefNo(kPriceFormulasRefNo);
  for (int32_t i = 0; formulas && i < formulas->GetCount(); ++i) {
    auto* f = ObjectAs<TPriceFormula>(static_cast<TObject*>(formulas->GetItem(i)));
    if (f && f->FPriceType == priceType) list.push_back(f);
  }
  return list;
}

}  // namespace

// --- formula variables

char FormulaVarLetter(int kind) { return kind >= 0 && kind < 7 ? kVarLetters[kind] : 'N'; }

std::string FormulaVarName(int32_t ident, int kind) { return FormulaVarLetter(kind) + std::to_string(ident); }

int SpeciesOfVarName(const std::string& name) {
  if (name.empty()) return 0;
  const char* at = std::strchr(kVarLetters, name[0]);
  return at && *at ? int(at - kVarLetters) : 0;
}

bool FormulaRefersTo(const std::string& text, const std::string& name) {
  if (name.empty()) return false;
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const bool startOk = at == 0 || !IsIdentChar(text[at - 1]);
    const size_t end = at + name.size();
    const bool endOk = end >= text.size() || !IsIdentChar(text[end]);
    if (startOk && endOk) return true;
  }
  return false;
}

TPriceSpecies ScopeSpecies(TFormulaScope scope) {
  static constexpr TPriceSpecies kSpecies[] = {psNone,     psDish,          psConsumation,   psBonus,   psModifier,
                                               psModifier, psModifierCombo, psModifierCombo, psLoLimit};
  return kSpecies[scope];
}

int32_t ScopeFilterRefNo(TFormulaScope scope) {
  static constexpr int32_t kRefNos[] = {0, 8, 8, 8, 14, 15, 14, 15, 8};
  return kRefNos[scope];
}

// --- price types

TClass TPriceType::GetRealClass() const {
  return FPriceTypeType == pttCosts ? TPriceTypeCosts::StaticClass() : TPriceTypeUsual::StaticClass();
}

void TPriceType::InitNew() {
  inherited::InitNew();
  FPriceTypeType = ClassType()->InheritsFrom(TPriceTypeCosts::StaticClass()) ? pttCosts : pttUsual;
  if (FPriceTypeType != pttUsual) return;
  FFlags = TPriceTypeFlags::FromBits(0xCC);
  FDefBonusPercent = TPercent(10000);
  FDefConsumPercent = TPercent(10000);
}

bool TPriceType::GetFlagBit(TPriceTypeFlag flag) const {
  // A cost type shows only the bits that mean something for costs.
  static constexpr uint32_t kCostBits = (1u << 0) | (1u << 5) | (1u << 12) | (1u << 13) | (1u << 14) | (1u << 15);
  if (FPriceTypeType == pttCosts && !(kCostBits & (1u << flag))) return false;
  return FFlags.Contains(flag);
}

void TPriceType::SetFlagBit(TPriceTypeFlag flag, bool on) {
  if (on)
    FFlags.Include(flag);
  else
    FFlags.Exclude(flag);
}

TPriceType* TPriceType::GetParent() const {
  return ObjectAs<TPriceType>(FindIn(kPriceTypesRefNo, FParentPriceType.Value()));
}

void TPriceType::Validate() {
  inherited::Validate();
  if (GetFlagBit(ptCellarbyPrice)) {
    if (GetFlagBit(ptNotPrice)) ProcessErrorDescr(eCellarbyNotPrice, {});
    for (int32_t i = 0; Collection && i < Collection->GetCount(); ++i) {
      auto* other = ObjectAs<TPriceType>(static_cast<TObject*>(Collection->GetItem(i)));
      if (other && other != this && other->GetFlagBit(ptCellarbyPrice))
        ProcessErrorDescr(eCellarbyTwice, {other->FName.Value()});
    }
  }
  if (FParentPriceType.Value() == 0) return;
  if (GetParameterShortValue(kParamPrimeCostType, 0) == Ident) ProcessErrorDescr(ePrimeCostParent, {FName.Value()});
  int levels = 0;
  for (TPriceType* p = GetParent(); p; p = p->GetParent()) {
    if (p == this || p->FParentPriceType.Value() == Ident) {
      TPriceType* parent = GetParent();
      ProcessErrorDescr(eSuccessorAsParent, {parent->FName.Value(), parent->FCode, FName.Value(), FCode});
    }
    if (++levels > kMaxParentLevels) ProcessErrorDescr(eParentLoop, {FParentPriceType.Value(), GetParent()->FName.Value()});
  }
}

namespace {

const std::vector<int> kPriceKinds = {psDish, psConsumation, psBonus};

// Another active item of the collection bears the name (644).
void RefuseActiveNameClash(TPriceType* type, const std::string& name) {
  TReferentCollection* c = type->GetCollection();
  for (int32_t i = 0; c && i < c->GetCount(); ++i) {
    auto* other = ObjectAs<TPriceType>(static_cast<TObject*>(c->GetItem(i)));
    if (other && other != type && other->GetStatus() == rsActive && SameText(other->FName.Value(), name))
      ProcessErrorDescr(eSameActiveName, {name, type->GetIdent(), type->GetCollectionName()});
  }
}

}  // namespace

void TPriceType::SetName(const dynstr040& value) {
  if (InLoadedCollection() && FStatus == rsActive && !SameText(value.Value(), FName.Value()))
    RefuseActiveNameClash(this, CutName(value).Value());
  inherited::SetName(value);
}

void TPriceType::RefreshDerived() {
  if (InLoadedCollection()) {
    RefuseActiveNameClash(this, FName.Value());
    TReferentCollection* types = GetCollection();
    for (int32_t i = 0; i < types->GetCount(); ++i) {
      auto* other = ObjectAs<TPriceType>(static_cast<TObject*>(types->GetItem(i)));
      if (other == nullptr || other == this || other->GetStatus() == rsActive) continue;
      if (TPriceFormula* f = FindFormulaReferring(other->GetIdent(), kPriceKinds, psNone))
        ProcessErrorDescr(eInactiveTypeInFormula, {FName.Value(), other->FName.Value(), f->GetCaption(false)});
    }
    CheckPriceTypeRecursion(this, nullptr, "");
  }
  inherited::RefreshDerived();
}

void TPriceType::ValidateDeactivation() {
  TReferentCollection* types = InLoadedCollection() ? GetCollection() : nullptr;
  for (int32_t i = 0; types && i < types->GetCount(); ++i) {
    auto* other = ObjectAs<TPriceType>(static_cast<TObject*>(types->GetItem(i)));
    if (other == nullptr || other == this || other->GetStatus() != rsActive) continue;
    if (TPriceFormula* f = other->FindFormulaReferring(Ident, kPriceKinds, psNone))
      ProcessErrorDescr(eFormulaUsesType, {FName.Value(), f->GetCaption(false), other->FName.Value()});
  }
  inherited::ValidateDeactivation();
}

TPriceFormula* TPriceType::FindFormulaReferring(int32_t ident, const std::vector<int>& kinds, TPriceSpecies species) {
  for (TPriceFormula* f : FormulasOf(Ident)) {
    if (f->GetCalcType() != pfctScript) continue;
    if (species != psNone && ScopeSpecies(f->FScope) != species) continue;
    const std::string text = f->GetFormulaText();
    for (int kind : kinds)
      if (FormulaRefersTo(text, FormulaVarName(ident, kind))) return f;
  }
  return nullptr;
}

TPriceTypes::TPriceTypes() : TClassifier(TPriceTypeUsual::StaticClass(), 16, 16) {}

void TPriceTypes::CollectItemClasses(std::vector<TClass>& list) {
  list.push_back(TPriceTypeUsual::StaticClass());
  list.push_back(TPriceTypeCosts::StaticClass());
}

// --- formulas

TPriceFormula::TPriceFormula() : formula_(std::make_unique<TStringList>()) {}
TPriceFormula::TPriceFormula(int32_t ident) : TClassifierItem(ident), formula_(std::make_unique<TStringList>()) {}
TPriceFormula::~TPriceFormula() = default;

TClass TPriceFormula::GetRealClass() const {
  switch (GetCalcType()) {
    case pfctManual: return TPriceFormulaManual::StaticClass();
    case pfctConsts: return TPriceFormulaConsts::StaticClass();
    default: return TPriceFormulaDoCalc::StaticClass();
  }
}

void TPriceFormula::SetPriceType(TLinkToPriceType value) {
  SetParentPropValue(this, "PriceType", FPriceType, value.Value());
}

void TPriceFormula::SetScope(TFormulaScope value) {
  if (value == FScope) return;
  FScope = value;
  FFilter = 0;
  if (auto* c = ObjectAs<TCustomPriorityCollection>(Collection); c && InLoadedCollection()) c->Reposition(this);
}

void TPriceFormula::SetFormula(TStringList* value) {
  if (value != formula_.get()) formula_->Assign(value);
}

void TPriceFormula::SetFixed(TMoney value) {
  if (InLoadedCollection() && value.Value() < 0 && FScope != fsModifier && FScope != fsModiGroup)
    value = TMoney(-value.Value());
  FFixed = value;
}

void TPriceFormula::SetDefault(bool value) {
  if (HasFlag(rfLoading) || !InLoadedCollection()) FDefault = value;
}

TPriceFormulaCalcType TPriceFormula::GetCalcType() const {
  if (FFlags.Contains(ffManualInput)) return pfctManual;
  return FFlags.Contains(ffFixed) ? pfctConsts : pfctScript;
}

void TPriceFormula::SetCalcType(TPriceFormulaCalcType value) {
  FFlags.Exclude(ffFixed).Exclude(ffManualInput);
  if (value == pfctConsts) FFlags.Include(ffFixed);
  if (value == pfctManual) FFlags.Include(ffManualInput);
}

bool TPriceFormula::GetClearPrice() const {
  return FFlags.Contains(ffClearPrice) || FScope == fsModifier || FScope == fsModiGroup;
}

std::string TPriceFormula::GetCaption(bool alternative) {
  std::string caption;
  if (FDefault) {
    caption = Translate("Default Formula") + " " +
              GetEnumCaption(VQ_TYPEINFO(TPriceSpecies), ScopeSpecies(FScope), alternative);
  } else if (FFilter != 0 && ScopeFilterRefNo(FScope) != 0) {
    if (TReferentItem* filter = FindIn(ScopeFilterRefNo(FScope), FFilter))
      caption = filter->GetCaption(alternative) + " [" +
                GetEnumCaption(VQ_TYPEINFO(TFormulaScope), FScope, alternative) + "]";
  }
  return caption.empty() ? Translate("Odd Formula") : caption;
}

TPriceFormulas::TPriceFormulas() : TPriorityCollection(TPriceFormulaDoCalc::StaticClass(), 16, 16) {
  ParentFieldName = "PriceType";
}

void TPriceFormulas::CollectItemClasses(std::vector<TClass>& list) {
  list.push_back(TPriceFormulaManual::StaticClass());
  list.push_back(TPriceFormulaDoCalc::StaticClass());
  list.push_back(TPriceFormulaConsts::StaticClass());
}

bool TPriceFormulas::CanReplaceDefault(TReferentItem* newDefault, TReferentItem* oldDefault, std::string& reason) {
  reason.clear();
  auto* oldFormula = ObjectAs<TPriceFormula>(oldDefault);
  auto* newFormula = ObjectAs<TPriceFormula>(newDefault);
  return oldFormula && oldFormula->FDefault && !(newFormula && newFormula->FDefault);
}

void CheckPriceTypeRecursion(TPriceType* root, TPriceFormula* formula, const std::string& newText) {
  if (root == nullptr) return;
  TReferentCollection* types = CollectionByRefNo(kPriceTypesRefNo);
  TReferentCollection* formulas = CollectionByRefNo(kPriceFormulasRefNo);
  // The dependants of a type: the types of usable, non-manual formulas that
  // name it as "P<ident>" or "L<ident>".
  std::map<int32_t, std::vector<int32_t>> dependants;
  auto dependantsOf = [&](int32_t ident) -> const std::vector<int32_t>& {
    auto [it, fresh] = dependants.try_emplace(ident);
    if (!fresh || formulas == nullptr) return it->second;
    const std::string p = FormulaVarName(ident, psDish), l = FormulaVarName(ident, psLoLimit);
    std::set<int32_t> seen;
    for (int32_t i = 0; i < formulas->GetCount(); ++i) {
      auto* f = ObjectAs<TPriceFormula>(static_cast<TObject*>(formulas->GetItem(i)));
      if (f == nullptr || !f->IsUsable() || f->GetCalcType() == pfctManual) continue;
      const std::string text = f == formula ? newText : f->GetFormulaText();
      if ((FormulaRefersTo(text, p) || FormulaRefersTo(text, l)) && seen.insert(f->FPriceType).second)
        it->second.push_back(f->FPriceType);
    }
    return it->second;
  };
  // Depth-first; a cycle keeps descending until the depth limit reports it.
  std::function<void(int32_t, int)> visit = [&](int32_t ident, int depth) {
    const std::vector<int32_t>& list = dependantsOf(ident);
    if (list.empty()) return;
    if (depth >= kMaxRecursionDepth) ProcessErrorDescr(eRecursiveFormulas, {root->GetIdent()});
    for (int32_t d : list)
      if (d != ident) visit(d, depth + 1);
  };
  (void)types;
  visit(root->GetIdent(), 0);
}

// --- constants

std::string TPriceConstant::GetCaption(bool alternative) {
  std::string name = alternative && !FAltName.Value().empty() ? FAltName.Value() : FName.Value();
  return name + " " + FixedToStr(FValue.Value(), 2, false, rr1Cent);
}

// --- stored prices

TPriceType* TCommonPriceValue::GetPriceTypeItem() const {
  return ObjectAs<TPriceType>(FindIn(kPriceTypesRefNo, FPriceType.Value()));
}

TPriceModifiers TCommonPriceValue::GetModifiers() const {
  TPriceType* type = GetPriceTypeItem();
  if (type == nullptr) return {};
  static constexpr int kPercentFlag[] = {-1, -1, ptConsumPercent, ptBonusPercent, ptModiPercent, ptComboPercent,
                                         ptDishLimitPercent};
  TPriceModifiers result;
  const int flag = kPercentFlag[FSpecies];
  if (flag >= 0 && type->FFlags.Contains(TPriceTypeFlag(flag))) {
    result.Include(pmPercent);
    result = result + (FModifiers * TPriceModifiers{pmClearPrice, pmDiscountMarkup});
  }
  if (FSpecies == psConsumation && FModifiers.Contains(pmDiscountMarkup)) result.Include(pmDiscountMarkup);
  return result;
}

void TCommonPriceValue::SetValue(TMoney value) {
  if (value == FValue) return;
  if (value.Value() != kNoPrice && InLoadedCollection()) {
    TReferentItem* object = nullptr;
    if (FSpecies == psDish || FSpecies == psModifier) {
      const int32_t refNo = FSpecies == psDish ? kMenuItemsRefNo : kModifiersRefNo;
      object = FindIn(refNo, FObjectID.Value());
    }
    const bool mayBeNegative = IsOfClass(object, TModifierUsual::StaticClass()) ||
                                IsOfClass(object, TVQ7MenuItemCombo::StaticClass());
    if (value.Value() < 0 && !mayBeNegative) value = TMoney(-value.Value());
    if (TPriceType* type = GetPriceTypeItem())
      value = TMoney(RoundMoneyToStepSigned(value.Value(), type->FRoundRule, rrMath));
  }
  FValue = value;
}

void TCommonPriceValue::GetSecondaryKey(int32_t orderType, std::string& key) {
  if (orderType != 0) return inherited::GetSecondaryKey(orderType, key);
  key = PriceKey(FPriceType.Value(), FObjectID.Value(), FSpecies);
}

TPrices::TPrices() : TReferentCollection(TPriceUsual::StaticClass(), 256, 256) { SetSecondaryOrderCount(1); }

void TPrices::CollectItemClasses(std::vector<TClass>& list) {
  list.push_back(TPriceUsual::StaticClass());
  list.push_back(TPriceCosts::StaticClass());
}

std::string PriceKey(int32_t priceType, int32_t object, TPriceSpecies species) {
  std::string key;
  AppendBigEndian(key, uint32_t(priceType));
  AppendBigEndian(key, uint32_t(object));
  key += char(species);
  return key;
}

TCommonPriceValue* FindPriceValue(int32_t object, int32_t priceType, TPriceSpecies species) {
  TReferentCollection* prices = CollectionByRefNo(kPricesRefNo);
  if (prices == nullptr || !prices->IsLoaded()) return nullptr;
  return ObjectAs<TCommonPriceValue>(prices->FindBySecondaryKey(PriceKey(priceType, object, species), 0, INT32_MIN));
}

TCommonPriceValue* FindInheritedPrice(TPriceType* type, int32_t object, TPriceSpecies species) {
  int levels = 0;
  for (; type && levels <= kMaxParentLevels; type = type->GetParent(), ++levels)
    if (TCommonPriceValue* v = FindPriceValue(object, type->GetIdent(), species)) return v;
  return nullptr;
}

namespace {

bool Present(TCommonPriceValue* v) { return v && v->FValue.Value() != kNoPrice; }

}  // namespace

int64_t GetObjectPrice(TReferentItem* item, TPriceType* type, TPriceSpecies species, int64_t defaultValue) {
  if (item == nullptr) AssertFailed("vq7price.GetObjectPrice: item parameter is null", "prices.cpp", __LINE__);
  intptr_t dish = 0;
  if (item->iGetOrdProperty("Dish", dish) && dish > 0) {
    if (TReferentItem* dishItem = FindIn(10, int32_t(dish))) defaultValue = GetObjectPrice(dishItem, type, psDish, defaultValue);
  }
  if (type == nullptr) return defaultValue;
  TCommonPriceValue* v = FindPriceValue(item->GetIdent(), type->GetIdent(), species);
  if (!Present(v) && type->FAllowOverridings) v = nullptr;  // local overrides live in collection 82
  if (!Present(v) && type->GetParent()) v = FindInheritedPrice(type->GetParent(), item->GetIdent(), species);
  return Present(v) ? v->FValue.Value() : defaultValue;
}

void SetObjectPrice(TReferentItem* item, TPriceType* type, TPriceSpecies species, int64_t value) {
  if (item == nullptr) AssertFailed("vq7price.SetObjectPrice: can not set price value to nil item", "prices.cpp", __LINE__);
  if (type == nullptr) return;
  TCommonPriceValue* own = FindPriceValue(item->GetIdent(), type->GetIdent(), species);
  if (own == nullptr) {
    TCommonPriceValue* inherited = FindInheritedPrice(type->GetParent(), item->GetIdent(), species);
    if (inherited && inherited->FValue.Value() == value) return;
    if (item->HasFlag(TReferentItem::rfNew)) return;
    TReferentCollection* prices = CollectionByRefNo(kPricesRefNo);
    if (prices == nullptr) return;
    int32_t ident = prices->GetCount() ? static_cast<TReferentItem*>(prices->GetItem(prices->GetCount() - 1))->GetIdent() + 1 : 1;
    own = static_cast<TCommonPriceValue*>(prices->CreateItem(ident));
    own->FObjectID = TLinkToSomeItem(item->GetIdent());
    own->FSpecies = species;
    own->FPriceType = TLinkToPriceType(type->GetIdent());
    prices->RemoveFromIndexes(own, false);
    prices->AddToIndexes(own);
  }
  own->SetValue(TMoney(value));
}

// --- registrations

VQ_BEGIN_CLASS(TPriceType)
  VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
  VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
  VQ_PROP(RoundRule, &Self::FRoundRule, &Self::FRoundRule);
  VQ_PROP(DefBonusPercent, &Self::FDefBonusPercent, &Self::FDefBonusPercent);
  VQ_PROP(DefConsumPercent, &Self::FDefConsumPercent, &Self::FDefConsumPercent);
  VQ_PROP(DefComboPercent, &Self::FDefComboPercent, &Self::FDefComboPercent);
  VQ_PROP(PriceTypeType, &Self::FPriceTypeType, &Self::FPriceTypeType);
  VQ_PROP(ParentPriceType, &Self::FParentPriceType, &Self::SetParentPriceType);
  VQ_PROP(AllowOverridings, &Self::FAllowOverridings, &Self::FAllowOverridings);
  VQ_PROP(CBSettingsLink, &Self::FCBSettingsLink, &Self::FCBSettingsLink);
  VQ_PROP(CBCommodityGroup, &Self::FCBCommodityGroup, &Self::FCBCommodityGroup);
  VQ_PROP(CBCellarby, &Self::FCBCellarby, &Self::FCBCellarby);
  VQ_PROP(ModiPercent, &Self::GetFlagView, &Self::SetFlagView).Index(ptModiPercent).Stored(false);
  VQ_PROP(ConsumPercent, &Self::GetFlagView, &Self::SetFlagView).Index(ptConsumPercent).Stored(false);
  VQ_PROP(BonusPercent, &Self::GetFlagView, &Self::SetFlagView).Index(ptBonusPercent).Stored(false);
  VQ_PROP(NotPrice, &Self::GetFlagView, &Self::SetFlagView).Index(ptNotPrice).Stored(false);
  VQ_PROP(CellarbyPrice, &Self::GetFlagView, &Self::SetFlagView).Index(ptCellarbyPrice).Stored(false);
  VQ_PROP(ComboPercent, &Self::GetFlagView, &Self::SetFlagView).Index(ptComboPercent).Stored(false);
  VQ_PROP(LoLimitPercent, &Self::GetFlagView, &Self::SetFlagView).Index(ptDishLimitPercent).Stored(false);
  VQ_PROP(DenyManualInput, &Self::GetFlagView, &Self::SetFlagView).Index(ptDenyManualInput).Stored(false);
  VQ_PROP(SpecialCalcMode, &Self::GetFlagView, &Self::SetFlagView).Index(ptSpecialCalcMode).Stored(false);
  VQ_PROP(Add2ReportsData, &Self::GetFlagView, &Self::SetFlagView).Index(ptAdd2ReportsData).Stored(false);
  VQ_PROP(LocalDataValues, &Self::GetFlagView, &Self::SetFlagView).Index(ptLocalDataValues).Stored(false);
  VQ_PROP(UseDefBonusPercent, &Self::GetFlagView, &Self::SetFlagView).Index(ptUseDefBonusPercent).Stored(false);
  VQ_PROP(UseDefConsumPercent, &Self::GetFlagView, &Self::SetFlagView).Index(ptUseDefConsumPercent).Stored(false);
  VQ_PROP(UseDefComboPercent, &Self::GetFlagView, &Self::SetFlagView).Index(ptUseDefComboPercent).Stored(false);
VQ_END_CLASS

VQ_BEGIN_CLASS(TPriceTypeUsual)
VQ_END_CLASS
VQ_BEGIN_CLASS(TPriceTypeCosts)
VQ_END_CLASS
VQ_BEGIN_CLASS(TPriceTypes)
VQ_END_CLASS

VQ_BEGIN_CLASS(TPriceFormula)
  VQ_PROP(PriceType, &Self::GetPriceType, &Self::SetPriceType);
  VQ_PROP(Scope, &Self::FScope, &Self::SetScope);
  VQ_PROP(Filter, &Self::FFilter, &Self::FFilter);
  VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
  VQ_PROP(Formula, &Self::GetFormula, &Self::SetFormula);
  VQ_PROP(Fixed, &Self::FFixed, &Self::SetFixed);
  VQ_PROP(Default, &Self::FDefault, &Self::SetDefault);
  VQ_PROP(Priority, &Self::FPriority, &Self::FPriority);
  VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
  VQ_PROP(ClearPrice, &Self::GetClearPrice, nullptr).Stored(false);
  VQ_PROP(pfCalcType, &Self::GetCalcType, &Self::SetCalcType).Stored(false);
VQ_END_CLASS

VQ_BEGIN_CLASS(TPriceFormulaManual)
VQ_END_CLASS
VQ_BEGIN_CLASS(TPriceFormulaDoCalc)
VQ_END_CLASS
VQ_BEGIN_CLASS(TPriceFormulaConsts)
VQ_END_CLASS
VQ_BEGIN_CLASS(TPriceFormulas)
VQ_END_CLASS

VQ_BEGIN_CLASS(TPriceConstantType)
  VQ_PROP(Code, &Self::FCode, &Self::SetCode);
  VQ_PROP(MainParentIdent, &Self::GetMainParentIdent, nullptr).Stored(true);
  VQ_PROP(Name, &Self::FName, &Self::SetName);
  VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
  VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
VQ_END_CLASS

VQ_BEGIN_CLASS(TPriceConstant)
  VQ_PROP(Parent, &Self::FParent, &Self::FParent);
  VQ_PROP(Code, &Self::FCode, &Self::SetCode);
  VQ_PROP(Name, &Self::FName, &Self::SetName);
  VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
  VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
  VQ_PROP(MainParentIdent, &Self::GetMainParentIdent, nullptr).Stored(true);
  VQ_PROP(Value, &Self::FValue, &Self::FValue);
  VQ_PROP(ScriptConstName, &Self::GetScriptConstName, nullptr).Stored(false);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCommonPriceValue)
  VQ_PROP(ObjectID, &Self::FObjectID, &Self::FObjectID);
  VQ_PROP(Species, &Self::FSpecies, &Self::FSpecies);
  VQ_PROP(PriceType, &Self::FPriceType, &Self::FPriceType);
  VQ_PROP(Modifiers, &Self::GetModifiers, &Self::SetModifiers);
  VQ_PROP(Value, &Self::GetValue, &Self::SetValue);
VQ_END_CLASS

VQ_BEGIN_CLASS(TPrice)
VQ_END_CLASS
VQ_BEGIN_CLASS(TPriceUsual)
VQ_END_CLASS
VQ_BEGIN_CLASS(TPriceCosts)
VQ_END_CLASS
VQ_BEGIN_CLASS(TPrices)
VQ_END_CLASS

}  // namespace vq
