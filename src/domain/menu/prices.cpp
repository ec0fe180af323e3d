#include "domain/menu/prices.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "core/text/localize.h"
#include "core/values/fixedfmt.h"
#include "domain/menu/classifications.h"
#include "domain/menu/modifiers.h"
#include "domain/menu/pricevalues.h"
#include "domain/meta/enumcaptions.h"
#include "domain/model/editstate.h"
#include "domain/model/helpers_p.h"
#include "domain/model/itemedit.h"
#include "domain/settings/filters.h"
#include "domain/settings/parameters.h"
#include "refs/items/classif.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "refs/sync/transactions.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eSuccessorAsParent{
    .Code = 4140,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Price type '%s' (code = %d) is successor of '%s' (code = %d) and can not be its parent"};
tErrorDescr eParentLoop{
    .Code = 4141, .Raise = 1, .NoLastError = 1, .Format = "Parent price type (%d %s) leads to a loop"};
tErrorDescr ePrimeCostParent{.Code = 4142,
                             .Raise = 1,
                             .NoLastError = 1,
                             .Format = "Price Type '%s' was set as a Prime Cost and can't have a Parent Price Type"};
tErrorDescr eFormulaUsesType{
    .Code = 589,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Can not deactivate '%s' while Price Formula '%s' of Price Type '%s' references it."};
tErrorDescr eCellarbyNotPrice{
    .Code = 615,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Price Type that is not a Price can not be assigned as a Price for Cellarby 4 data."};
tErrorDescr eCellarbyTwice{.Code = 616,
                           .Raise = 1,
                           .NoLastError = 1,
                           .Format = "Price Type '%s' is already assigned as a Price for Cellarby 4 data."};
tErrorDescr eInactiveTypeInFormula{
    .Code = 5100,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Can not activate Price Type '%s': inactive Price Type '%s' used in Price Formula '%s'"};
tErrorDescr eRecursiveFormulas{.Code = 4153,
                               .Raise = 1,
                               .NoLastError = 1,
                               .Format = "Recursive overflow in attempt to calculate prices for Price Type = %d"};
tErrorDescr ePriceCalcException{
    .Code = 4101, .NoLastError = 1, .Repeat = 10, .Format = "Price Type '%s' calculation exception: %s"};

namespace {

constexpr char kVarLetters[] = "NPUBCXL";
constexpr int kMaxParentLevels = 254;
constexpr int kMaxRecursionDepth = 255;

bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

void AppendBigEndian(std::string& key, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) key += char((v >> shift) & 0xFF);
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

std::atomic<bool>& PriceCalcFlag() {
  static std::atomic<bool> on = [] {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> args;
    for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
    return !HasNoPriceCalcsSwitch(args);
  }();
  return on;
}

}  // namespace

// --- price calculation switch

bool PriceCalculationsOn() { return PriceCalcFlag(); }
void SetPriceCalculationsOn(bool on) { PriceCalcFlag() = on; }

bool HasNoPriceCalcsSwitch(std::span<const std::string> args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > 1 && (a[0] == '-' || a[0] == '/') && SameText(std::string_view(a).substr(1), "noPriceCalcs"))
      return true;
  }
  return false;
}

std::vector<std::string>& PriceCalcErrors() {
  static std::vector<std::string> errors;
  return errors;
}

void AddPriceCalcError(const std::string& text) {
  if (PriceCalcErrors().size() < kMaxPriceCalcErrors) PriceCalcErrors().push_back(text);
}

// --- formula variables

char FormulaVarLetter(int kind) { return kind >= 0 && kind < 7 ? kVarLetters[kind] : 'N'; }

std::string FormulaVarName(int32_t ident, int kind) { return FormulaVarLetter(kind) + std::to_string(ident); }

int SpeciesOfVarName(const std::string& name) {
  if (name.empty()) return 0;
  const char* at = std::strchr(kVarLetters, name[0]);
  return at && *at ? int(at - kVarLetters) : 0;
}

std::string FormulaVarCaption(TReferentItem* item, int kind) {
  static const char* const kCaptionPrefix[] = {"Unknown", "Price", "Consum", "Bonus", "Const", "COST", "LoLimit"};
  if (kind == 5) return kCaptionPrefix[5];
  const bool constant = kind == 4;
  const bool priceType = kind == 1 || kind == 2 || kind == 3 || kind == 6;
  if (item == nullptr || !(constant || priceType)) return {};
  const TClass named = constant ? TPriceConstant::StaticClass() : TPriceType::StaticClass();
  if (!item->InheritsFrom(named)) return {};
  return kCaptionPrefix[kind] + std::to_string(item->GetItemCode());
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
  static constexpr TPriceSpecies kSpecies[] = {psNone,     psDish,          psConsumation,   psBonus,  psModifier,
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
  auto* parent = ObjectAs<TPriceType>(FindIn(kPriceTypesRefNo, FParentPriceType.Value()));
  if (parent == this)
    AssertFailed(Format("TPriceType: ParentPriceTypeItem = Self, \"%s\" (%d)", {FName.Value(), Ident}), "prices.cpp",
                 __LINE__);
  return parent;
}

void TPriceType::SetFlagView(int32_t bit, bool on) {
  const TPriceTypeFlags old = FFlags;
  SetFlagBit(TPriceTypeFlag(bit), on);
  if (bit != ptNotPrice || !on || old.Contains(ptNotPrice) || !IsLiveItem(this)) return;
  ScopeFail restore([&] { FFlags = old; });
  RemoveFromFilters();
}

void TPriceType::RemoveFromFilters() {
  auto* filters = ObjectAs<TFilters>(CollectionByRefNo(kFiltersRefNo));
  if (filters == nullptr) return;
  std::vector<int32_t> usages;
  for (int32_t i = 0; i < filters->GetCount(); ++i) {
    auto* f = ObjectAs<TFilter>(static_cast<TObject*>(filters->GetItem(i)));
    if (f && f->FFilterType == ftPriceType && f->FMObject == Ident) usages.push_back(f->GetIdent());
  }
  for (int32_t ident : usages)
    if (auto* f = filters->Find<TFilter>(ident)) filters->DeleteByRule(f);
}

void TPriceType::Validate() {
  inherited::Validate();
  if (GetFlagBit(ptNotPrice) && IsLiveItem(this)) RemoveFromFilters();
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
    if (++levels > kMaxParentLevels)
      ProcessErrorDescr(eParentLoop, {FParentPriceType.Value(), GetParent()->FName.Value()});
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

void TPriceType::InternalPost(uint8_t origin) {
  const int32_t saved = ShortTimeout;
  ScopeExit restore([saved] { ShortTimeout = saved; });
  ShortTimeout = static_cast<int32_t>(std::min<int64_t>(int64_t(EffectiveShortTimeout()) * 10, INT32_MAX));
  inherited::InternalPost(origin);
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
  if (IsLiveItem(this)) RemoveFromFilters();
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
    case pfctManual:
      return TPriceFormulaManual::StaticClass();
    case pfctConsts:
      return TPriceFormulaConsts::StaticClass();
    default:
      return TPriceFormulaDoCalc::StaticClass();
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

TPriceFormula* FindFormulas(TPriceType* type, TPriceSpecies species, int32_t stopIdent,
                            std::vector<TPriceFormula*>& list) {
  TReferentCollection* formulas = CollectionByRefNo(kPriceFormulasRefNo);
  if (type == nullptr || formulas == nullptr) return nullptr;
  std::vector<TPriceFormula*> own;
  for (int32_t i = 0; i < formulas->GetCount(); ++i)
    if (auto* f = ObjectAs<TPriceFormula>(static_cast<TObject*>(formulas->GetItem(i)));
        f != nullptr && f->FPriceType == type->GetIdent() && ScopeSpecies(f->FScope) == species)
      own.push_back(f);
  // Equal priorities keep the collection's order.
  std::stable_sort(own.begin(), own.end(),
                   [](const TPriceFormula* a, const TPriceFormula* b) { return a->FPriority > b->FPriority; });
  for (TPriceFormula* f : own) {
    if (f->GetIdent() == stopIdent) return f;
    list.push_back(f);
  }
  return nullptr;
}

namespace {

// Whether group lies above item in the item's classifier. A dish sits in
// categories through its group links; a classification holds the dishes
// of its categories.
bool HoldsAsChild(TReferentItem* group, TReferentItem* item) {
  if (auto* links = ObjectAs<TDishGroupItems>(CollectionByRefNo(kDishGroupsRefNo));
      links != nullptr && group->GetCollection() == CollectionByRefNo(kClassificatorGroupsRefNo)) {
    for (TDishGroupItem* link : links->LinksOf(item->GetIdent())) {
      TClassificatorGroup* in = link->GetParentGroup();
      if (in != nullptr && (in == group || in->GetClassification() == group)) return true;
    }
    return false;
  }
  auto* classifier = dynamic_cast<TClassifier*>(group->GetCollection());
  for (int guard = 0; classifier != nullptr && item != nullptr && guard < 1000; ++guard) {
    TReferentItem* parent = classifier->GetParentItem(item);
    if (parent == group) return true;
    if (parent == nullptr || parent == item) return false;
    item = parent;
  }
  return false;
}

}  // namespace

TPriceFormula* FormulaForObject(const std::vector<TPriceFormula*>& formulas, TReferentItem* object,
                                TPriceSpecies species) {
  if (object == nullptr) return nullptr;
  const int32_t objects = PriceSpeciesRefNo(species);
  for (TPriceFormula* f : formulas) {
    if (f->FDefault) return f;
    const int32_t filterRefNo = ScopeFilterRefNo(f->FScope);
    if (filterRefNo == 0) continue;
    if (filterRefNo == objects) {
      if (f->FFilter == object->GetIdent()) return f;
      continue;
    }
    TReferentCollection* groups = CollectionByRefNo(filterRefNo);
    TReferentItem* group = groups != nullptr ? groups->Find<TReferentItem>(f->FFilter) : nullptr;
    if (group != nullptr && HoldsAsChild(group, object)) return f;
  }
  return nullptr;
}

TPriceFormula* FindFormulaForObject(TPriceType* type, TReferentItem* object, int species) {
  if (type == nullptr || object == nullptr) return nullptr;
  std::vector<TPriceFormula*> formulas;
  FindFormulas(type, TPriceSpecies(species), 0, formulas);
  return FormulaForObject(formulas, object, TPriceSpecies(species));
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

TPriceConstantTypes::TPriceConstantTypes() : TClassifier(TPriceConstantType::StaticClass(), 16, 16) {}

void TPriceConstant::SetParent(TLinkToPriceConstantType value) {
  SetParentPropValue(this, "Parent", FParent, value.Value());
}

TPriceConstants::TPriceConstants() : TReferentCollection(TPriceConstant::StaticClass(), 32, 32) {}

std::string TPriceConstant::GetCaption(bool alternative) {
  std::string name = alternative && !FAltName.Value().empty() ? FAltName.Value() : FName.Value();
  return name + " " + FixedToStr(FValue.Value(), 2, false, rr1Cent);
}

// --- stored prices

TPriceType* TCommonPriceValue::GetPriceTypeItem() const {
  return ObjectAs<TPriceType>(FindIn(kPriceTypesRefNo, FPriceType.Value()));
}

namespace {

// The flag of a price type that makes prices of a species percents; -1: none.
int PercentFlagOf(TPriceSpecies species) {
  static constexpr int kPercentFlag[] = {
      -1, -1, ptConsumPercent, ptBonusPercent, ptModiPercent, ptComboPercent, ptDishLimitPercent};
  return kPercentFlag[species];
}

}  // namespace

TPriceModifiers TCommonPriceValue::GetModifiers() const {
  TPriceType* type = GetPriceTypeItem();
  if (type == nullptr) return {};
  TPriceModifiers result;
  const int flag = PercentFlagOf(FSpecies);
  if (flag >= 0 && type->FFlags.Contains(TPriceTypeFlag(flag))) {
    result.Include(pmPercent);
    result = result + (FModifiers * TPriceModifiers{pmClearPrice, pmDiscountMarkup});
  }
  if (FSpecies == psConsumation && FModifiers.Contains(pmDiscountMarkup)) result.Include(pmDiscountMarkup);
  return result;
}

TMoney TCommonPriceValue::GetValue() const {
  if (!ClassType()->InheritsFrom(TPrice::StaticClass())) return FValue;
  TPriceType* type = GetPriceTypeItem();
  TReferentCollection* values = CollectionByRefNo(kPriceValuesRefNo);
  if (type == nullptr || values == nullptr || !type->FFlags.Contains(ptLocalDataValues)) return FValue;
  auto* local = values->Find<TPriceValueItem>(Ident);
  return local ? local->FPriceValue : TMoney(kNoPrice);
}

bool PriceMayBeNegative(const TReferentItem* object, TPriceSpecies species) {
  if (species != psDish && species != psModifier) return false;
  const auto* sales = ObjectAs<TVisualSalesClassifierItem>(const_cast<TReferentItem*>(object));
  return sales != nullptr && sales->PriceMayBeNegative();
}

TMoney PriceValueToStore(TMoney value, const TReferentItem* object, TPriceSpecies species, const TPriceType* type,
                         TPriceValueSource source) {
  int64_t cents = value.Value();
  if (cents == kNoPrice) return value;
  if (cents < 0 && !PriceMayBeNegative(object, species)) cents = -cents;
  if (type != nullptr && source == TPriceValueSource::Here)
    cents = RoundMoneyToStepSigned(cents, type->FRoundRule, rrMath);
  return TMoney(cents);
}

TMoney TCommonPriceValue::ValueToStore(TMoney value) const {
  if (value.Value() == kNoPrice || !InLoadedCollection()) return value;
  TReferentItem* object = nullptr;
  if (FSpecies == psDish || FSpecies == psModifier)
    object = FindIn(FSpecies == psDish ? kMenuItemsRefNo : kModifiersRefNo, FObjectID.Value());
  return PriceValueToStore(value, object, FSpecies, GetPriceTypeItem(),
                           HasFlag(rfInRPC) ? TPriceValueSource::Server : TPriceValueSource::Here);
}

void TCommonPriceValue::SetValue(TMoney value) {
  if (value == FValue) return;
  FValue = ValueToStore(value);
}

void TCommonPriceValue::GetSecondaryKey(int32_t orderType, std::string& key) {
  if (orderType != 0) return inherited::GetSecondaryKey(orderType, key);
  key = PriceKey(FPriceType.Value(), FObjectID.Value(), FSpecies);
}

TClass TPrice::GetRealClass() const {
  TPriceType* type = GetPriceTypeItem();
  if (type == nullptr) return TPrice::StaticClass();
  return type->FPriceTypeType == pttCosts ? TPriceCosts::StaticClass() : TPriceUsual::StaticClass();
}

void TPrice::StoreValue(TMoney value) {
  TPriceType* type = GetPriceTypeItem();
  TReferentCollection* values = CollectionByRefNo(kPriceValuesRefNo);
  if (type == nullptr || values == nullptr || !type->FFlags.Contains(ptLocalDataValues)) {
    if (value != FValue) EditAndPost(this, [&] { SetValue(value); });
    return;
  }
  value = ValueToStore(value);
  auto* local = values->Find<TPriceValueItem>(Ident);
  if (local == nullptr) {
    if (value.Value() == kNoPrice) return;
    local = static_cast<TPriceValueItem*>(values->CreateNewItem(Ident));
    ScopeFail cancel([local] { local->Cancel(); });
    local->FPriceValue = value;
    local->Post();
  } else if (value.Value() == kNoPrice) {
    local->Delete(0, false);
  } else if (local->FPriceValue != value) {
    EditAndPost(local, [&] { local->FPriceValue = value; });
  }
}

TPrices::TPrices() : TReferentCollection(TPriceUsual::StaticClass(), 256, 256) { Indexes().SetSecondaryOrderCount(1); }

void TPrices::AddToIndexes(TReferentItem* item) {
  inherited::AddToIndexes(item);
  if (item) outOfIndex_.erase(item->GetIdent());
}

void TPrices::RemoveFromIndexes(TReferentItem* item, bool all) {
  inherited::RemoveFromIndexes(item, all);
  if (item) outOfIndex_[item->GetIdent()] = item;
}

void TPrices::RebuildIndexes() {
  inherited::RebuildIndexes();
  outOfIndex_.clear();
}

void TPrices::NotifyAfter(int32_t ident, TReferentItem* item, int32_t value, TReferentItem* other, uint8_t origin,
                          TNotifyChangeType changeType) {
  inherited::NotifyAfter(ident, item, value, other, origin, changeType);
  if (changeType != nUpdated || origin != 0 || !IsLoaded() || !IsRefTransactionActive()) return;
  auto* price = ObjectAs<TCommonPriceValue>(static_cast<TObject*>(item));
  if (price == nullptr || price == TPriceProcessorWrite::Current()) return;
  if (price->FPriceType.Value() == 0 || price->FObjectID.Value() == 0) return;
  RecalcObjectPricesHook(price->FObjectID.Value(), PriceSpeciesRefNo(price->FSpecies));
}

TCommonPriceValue* TPrices::FindOutOfIndex(const std::string& key) {
  for (auto it = outOfIndex_.begin(); it != outOfIndex_.end();) {
    if (FindItem(it->first) != it->second) {  // freed or replaced meanwhile
      it = outOfIndex_.erase(it);
      continue;
    }
    auto* price = ObjectAs<TCommonPriceValue>(static_cast<TObject*>(it->second));
    if (price && PriceKey(price->FPriceType.Value(), price->FObjectID.Value(), price->FSpecies) == key) return price;
    ++it;
  }
  return nullptr;
}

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

TPrices* GetPricesCollection() { return ObjectAs<TPrices>(CollectionByRefNo(kPricesRefNo)); }

int64_t GetStoredPrice(int32_t object, int32_t priceType, TPriceSpecies species, int64_t defaultValue) {
  TCommonPriceValue* v = FindPriceValue(object, priceType, species);
  const int64_t value = v != nullptr ? v->GetValue().Value() : kNoPrice;
  return value != kNoPrice ? value : defaultValue;
}

TCommonPriceValue* FindPriceValue(int32_t object, int32_t priceType, TPriceSpecies species) {
  TReferentCollection* prices = GetPricesCollection();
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

bool Present(TCommonPriceValue* v) { return v && v->GetValue().Value() != kNoPrice; }

// The slot of a species and the flag bits its value's modifiers map to:
// percent, clear-price and discount-markup (0: none).
struct TSlotBits {
  TMoney TObjectPriceInfo::*Slot;
  uint16_t Percent, ClearPrice, DiscMarkup;
};

TSlotBits SlotOf(TPriceSpecies species) {
  switch (species) {
    case psConsumation:
      return {&TObjectPriceInfo::ConsumPrice, opiConsumPercent, opiConsumClearPrice, opiConsumDiscMarkup};
    case psBonus:
      return {&TObjectPriceInfo::BonusPrice, opiBonusPercent, opiBonusClearPrice, opiBonusDiscMarkup};
    case psLoLimit:
      return {&TObjectPriceInfo::LoLimit, opiLoLimitPercent, 0, 0};
    default:
      return {&TObjectPriceInfo::DishPrice, opiDishPercent, 0, opiDishDiscMarkup};
  }
}

// The stored, overriding or inherited value of the slot; null when none.
TCommonPriceValue* SlotValue(TReferentItem* item, TPriceType* type, TPriceSpecies species) {
  TCommonPriceValue* v = FindPriceValue(item->GetIdent(), type->GetIdent(), species);
  if (!Present(v) && type->FAllowOverridings)
    if (TCommonPriceValue* local = FindLocalPrice(item->GetIdent(), type->GetIdent(), species)) v = local;
  if (!Present(v) && type->GetParent()) v = FindInheritedPrice(type->GetParent(), item->GetIdent(), species);
  return Present(v) ? v : nullptr;
}

// Puts v into the slot of species with its modifier bits; presentBits are
// the bits that mark the slot filled.
void FillSlot(TCommonPriceValue* v, TPriceSpecies species, uint16_t presentBits, TObjectPriceInfo& info) {
  const TSlotBits bits = SlotOf(species);
  info.*bits.Slot = v->GetValue();
  info.Flags |= presentBits;
  const TPriceModifiers m = v->GetModifiers();
  if (m.Contains(pmPercent)) info.Flags |= bits.Percent;
  if (m.Contains(pmClearPrice)) info.Flags |= bits.ClearPrice;
  if (m.Contains(pmDiscountMarkup)) info.Flags |= bits.DiscMarkup;
}

}  // namespace

TClass PriceSpeciesItemClass(TPriceSpecies species) {
  switch (species) {
    case psDish:
    case psConsumation:
    case psBonus:
      return TVQ7MenuItem::StaticClass();
    case psModifier:
      return TModifierUsual::StaticClass();
    case psModifierCombo:
      return TModifierCombo::StaticClass();
    case psLoLimit:
      return TVQ7MenuItemUsual::StaticClass();
    default:
      return nullptr;
  }
}

int32_t PriceSpeciesRefNo(TPriceSpecies species) {
  switch (species) {
    case psDish:
    case psConsumation:
    case psBonus:
    case psLoLimit:
      return kMenuItemsRefNo;
    case psModifier:
    case psModifierCombo:
      return kModifiersRefNo;
    default:
      return 0;
  }
}

namespace {
TCommonPriceValue* gProcessorWrite = nullptr;
}  // namespace

TPriceProcessorWrite::TPriceProcessorWrite(TCommonPriceValue* price) : previous_(gProcessorWrite) {
  gProcessorWrite = price;
}
TPriceProcessorWrite::~TPriceProcessorWrite() { gProcessorWrite = previous_; }
TCommonPriceValue* TPriceProcessorWrite::Current() { return gProcessorWrite; }

bool IsObjectOfSpecies(TReferentItem* item, TPriceSpecies species) {
  TClass cls = PriceSpeciesItemClass(species);
  return item && cls && item->GetRealClass()->InheritsFrom(cls);
}

bool IsPercentPrice(TPriceType* type, TPriceSpecies species) {
  const int flag = PercentFlagOf(species);
  return type && flag >= 0 && type->FFlags.Contains(TPriceTypeFlag(flag));
}

void GetObjectPriceSlot(TReferentItem* item, TPriceType* type, TPriceSpecies species, TObjectPriceInfo& info) {
  if (type == nullptr || type->GetIdent() == 0 || !IsObjectOfSpecies(item, species)) return;
  if (TCommonPriceValue* v = SlotValue(item, type, species))
    FillSlot(v, species, species == psLoLimit ? opiDishPresent | opiLoLimitPresent : opiDishPresent, info);
}

void GetObjectPriceInfo(TReferentItem* item, TPriceType* type, TObjectPriceInfo& info) {
  info = TObjectPriceInfo{};
  if (item == nullptr || type == nullptr || type->GetIdent() == 0) return;
  for (int s = psNone; s <= psLoLimit; ++s) {
    const auto species = TPriceSpecies(s);
    if (!IsObjectOfSpecies(item, species)) continue;
    TCommonPriceValue* v = SlotValue(item, type, species);
    if (v == nullptr) continue;
    const bool dishSlot = SlotOf(species).Slot == &TObjectPriceInfo::DishPrice;
    FillSlot(v, species, dishSlot ? opiDishPresent : species == psLoLimit ? opiLoLimitPresent : 0, info);
  }
}

int64_t GetObjectPrice(TReferentItem* item, TPriceType* type, TPriceSpecies species, int64_t defaultValue) {
  if (item == nullptr) AssertFailed("vq7price.GetObjectPrice: item parameter is null", "prices.cpp", __LINE__);
  intptr_t dish = 0;
  if (item->iGetOrdProperty("Dish", dish) && dish > 0) {
    if (TReferentItem* dishItem = FindIn(kMenuItemsRefNo, int32_t(dish)))
      defaultValue = GetObjectPrice(dishItem, type, psDish, defaultValue);
  }
  TObjectPriceInfo info;
  GetObjectPriceSlot(item, type, species, info);
  if (species == psLoLimit && (info.Flags & opiLoLimitPresent)) return info.LoLimit.Value();
  if (!(info.Flags & opiDishPresent)) return defaultValue;
  if (species == psConsumation) return info.ConsumPrice.Value();
  if (species == psBonus) return info.BonusPrice.Value();
  return info.DishPrice.Value();
}

int64_t GetDefaultPrice(TPriceType* type, TReferentItem* object, TPriceSpecies species) {
  if (type == nullptr || type->FPriceTypeType == pttCosts) return kNoPrice;
  if (TPriceType* parent = type->GetParent()) {
    TCommonPriceValue* v = object ? FindInheritedPrice(parent, object->GetIdent(), species) : nullptr;
    return v ? v->GetValue().Value() : kNoPrice;
  }
  const auto flags = [type](TPriceTypeFlag a, TPriceTypeFlag b) {
    return type->FFlags.Contains(a) && type->FFlags.Contains(b);
  };
  switch (species) {
    case psDish:
      return IsOfClass(object, TVQ7MenuItemUsual::StaticClass()) || IsOfClass(object, TVQ7MenuItemCombo::StaticClass())
                 ? kNoPrice
                 : 0;
    case psConsumation:
      return flags(ptConsumPercent, ptUseDefConsumPercent) ? type->FDefConsumPercent.Value() : 0;
    case psBonus:
      return flags(ptBonusPercent, ptUseDefBonusPercent) ? type->FDefBonusPercent.Value() : 0;
    case psModifierCombo:
      return flags(ptComboPercent, ptUseDefComboPercent) ? type->FDefComboPercent.Value() : kNoPrice;
    default:
      return 0;
  }
}

TCommonPriceValue* CreatePriceValue(TReferentItem* object, TPriceType* type, TPriceSpecies species) {
  auto* prices = ObjectAs<TPrices>(CollectionByRefNo(kPricesRefNo));
  if (prices == nullptr || object == nullptr || type == nullptr) return nullptr;
  if (PriceCalculationsOn())
    if (TCommonPriceValue* waiting = prices->FindOutOfIndex(PriceKey(type->GetIdent(), object->GetIdent(), species)))
      return waiting;
  TCommonPriceValue* price = nullptr;
  try {
    TClass cls = type->FPriceTypeType == pttCosts ? TPriceCosts::StaticClass() : TPriceUsual::StaticClass();
    price = static_cast<TCommonPriceValue*>(prices->CreateNewItem(0, cls));
    price->FObjectID = TLinkToSomeItem(object->GetIdent());
    price->FSpecies = species;
    price->FPriceType = TLinkToPriceType(type->GetIdent());
    price->FValue = TMoney(GetDefaultPrice(type, object, species));
    price->Post();
    return price;
  } catch (const Exception& e) {
    ProcessErrorDescr(ePriceCalcException, {type->GetCaption(false), e.Message()});
    AddPriceCalcError(e.Message());
    if (price) price->Cancel();
    return nullptr;
  }
}

void SetObjectPrice(TReferentItem* item, TPriceType* type, TPriceSpecies species, int64_t value) {
  if (item == nullptr)
    AssertFailed("vq7price.SetObjectPrice: can not set price value to nil item", "prices.cpp", __LINE__);
  if (type == nullptr || type->GetIdent() == 0) return;
  TCommonPriceValue* own = FindPriceValue(item->GetIdent(), type->GetIdent(), species);
  if (own == nullptr) {
    TCommonPriceValue* inherited = FindInheritedPrice(type->GetParent(), item->GetIdent(), species);
    if (inherited && inherited->GetValue().Value() == value &&
        inherited->GetModifiers().Contains(pmPercent) == IsPercentPrice(type, species))
      return;
    if (!PriceCalculationsOn() && item->HasFlag(TReferentItem::rfNew)) return;
    own = CreatePriceValue(item, type, species);
    if (own == nullptr) return;
  }
  try {
    EditAndPost(own, [&] { own->SetValue(TMoney(value)); });
  } catch (const Exception&) {
    // The editor keeps the old value; the failure was reported where it arose.
  }
}

int DeleteDuplicatePrices(TCommonPriceValue* price) {
  TReferentCollection* prices = price ? price->GetCollection() : nullptr;
  if (prices == nullptr) return 0;
  const std::string key = PriceKey(price->FPriceType.Value(), price->FObjectID.Value(), price->FSpecies);
  // A secondary order holds one item per key, so the others are looked for
  // in the whole collection, with the price itself out of the way.
  prices->RemoveFromIndexes(price, false);
  ScopeExit putBack([&] { prices->AddToIndexes(price); });
  std::vector<int32_t> duplicates;
  for (int32_t i = 0; i < prices->GetCount(); ++i) {
    auto* other = ObjectAs<TCommonPriceValue>(static_cast<TObject*>(prices->GetItem(i)));
    if (other && other != price &&
        PriceKey(other->FPriceType.Value(), other->FObjectID.Value(), other->FSpecies) == key)
      duplicates.push_back(other->GetIdent());
  }
  for (int32_t ident : duplicates)
    if (auto* other = prices->Find(ident)) other->Delete(0, false);
  return static_cast<int>(duplicates.size());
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

// Both constant classes publish Status: an item of a class that stores none
// comes back from the database as a draft, and a draft constant or a draft
// type above it is not usable, so scripts would lose every constant.
VQ_BEGIN_CLASS(TPriceConstantType)
VQ_PROP(Code, &Self::FCode, &Self::SetCode);
VQ_PROP(MainParentIdent, &Self::GetMainParentIdent, nullptr).Stored(true);
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
VQ_END_CLASS

VQ_BEGIN_CLASS(TPriceConstantTypes)
VQ_END_CLASS

VQ_BEGIN_CLASS(TPriceConstants)
VQ_END_CLASS

VQ_BEGIN_CLASS(TPriceConstant)
VQ_PROP(Parent, &Self::GetParent, &Self::SetParent);
VQ_PROP(Code, &Self::FCode, &Self::SetCode);
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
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
VQ_PROP_T(GUIDString, VQ_TYPEINFO(TGUIDString), &Self::GetGUIDStringIfStored, &Self::SetGUIDString).Stored(false);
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
