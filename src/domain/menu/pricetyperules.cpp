#include "domain/menu/pricetyperules.h"

#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

std::string PluralOf(TClass cls) { return cls != nullptr ? Translate(GetClassCaptionPlural(cls)) : std::string(); }

}  // namespace

std::vector<TPriceTypeTab> PriceTypeTabs() {
  const std::string dishes = PluralOf(TVQ7MenuItemUsual::StaticClass());
  return {
      {PluralOf(TPriceType::StaticClass()), kPriceTypesRefNo, 0, -1},
      {dishes, kPriceFormulasRefNo, ScopeBit(fsClassifier), -1},
      {Format(Translate("%s - Low Limits"), {dishes}), kPriceFormulasRefNo, ScopeBit(fsLoLimitClassifier), -1},
      {PluralOf(TModifierCombo::StaticClass()), kPriceFormulasRefNo,
       ScopeBit(fsModifierCombo) | ScopeBit(fsModiGroupCombo), 2},
      {PluralOf(TModifierUsual::StaticClass()), kPriceFormulasRefNo, ScopeBit(fsModifier) | ScopeBit(fsModiGroup), 2},
      {Translate("Consummation"), kPriceFormulasRefNo, ScopeBit(fsConsumClassifier), 2},
      {Translate("Bonus"), kPriceFormulasRefNo, ScopeBit(fsBonusClassifier), 2},
  };
}

bool FormulaOnTab(const TPriceFormula& formula, uint32_t tabScopes) {
  return (tabScopes & ScopeBit(formula.FScope)) != 0;
}

bool PriceTabApplies(TObject* owner, uint32_t tabScopes) {
  auto* type = ObjectAs<TPriceType>(owner);
  if (type != nullptr && !type->GetFlagBit(ptNotPrice)) return true;
  return (tabScopes & (ScopeBit(fsConsumClassifier) | ScopeBit(fsBonusClassifier))) == 0;
}

std::vector<TFormulaScope> ScopesOfTab(uint32_t tabScopes) {
  std::vector<TFormulaScope> scopes;
  for (int s = fsNone; s <= fsLoLimitClassifier; ++s)
    if (tabScopes & (1u << s)) scopes.push_back(static_cast<TFormulaScope>(s));
  return scopes;
}

TTradeObj ScopeObjectKind(TFormulaScope scope) {
  switch (scope) {
    case fsClassifier:
    case fsConsumClassifier:
    case fsBonusClassifier:
    case fsLoLimitClassifier:
      return toClassifGroup;
    case fsModifier:
      return toModifier;
    case fsModiGroup:
      return toModiGroup;
    case fsModifierCombo:
      return toModifierCombo;
    case fsModiGroupCombo:
      return toModiGroupCombo;
    default:
      return toNone;
  }
}

bool PriceFormulaClassAllowed(TClass cls) {
  return cls != nullptr && !cls->InheritsFrom(TPriceFormulaManual::StaticClass()) &&
         !cls->InheritsFrom(TPriceFormulaConsts::StaticClass());
}

}  // namespace vq
