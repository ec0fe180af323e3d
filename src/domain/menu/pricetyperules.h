// Rules of the price-types editor that do not depend on its window: the
// formula tabs with the scopes each lists, which tabs a price type shows
// (no Consummation and Bonus for a type that is no sales price), the scopes
// a new formula may take on a tab, and which formulas may be added or moved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "domain/menu/prices.h"
#include "domain/meta/reftables.h"

namespace vq {

// Bit n stands for scope n.
constexpr uint32_t ScopeBit(TFormulaScope scope) { return 1u << static_cast<int>(scope); }

struct TPriceTypeTab {
  std::string Caption;  // translated
  int32_t RefNo = 0;
  uint32_t Scopes = 0;
  // The tab whose collection it shows (-1: none).
  int Parent = -1;
};

// The seven tabs in their order: price types, then the formula tabs with
// the scope sets 2, 256, 192, 48, 4 and 8.
std::vector<TPriceTypeTab> PriceTypeTabs();
// A formula is listed on a tab holding its scope.
bool FormulaOnTab(const TPriceFormula& formula, uint32_t tabScopes);
// Whether a formula tab applies to the owner: every tab for a sales price
// type; the Consummation and Bonus tabs not for anything else.
bool PriceTabApplies(TObject* owner, uint32_t tabScopes);
// The scopes of the tab, ascending: none creates nothing, one is taken,
// several are chosen in "Choose Formula Scope".
std::vector<TFormulaScope> ScopesOfTab(uint32_t tabScopes);
// The object kind a formula of the scope is bound to.
TTradeObj ScopeObjectKind(TFormulaScope scope);
// Only calculated formulas are made here; manual and constant ones never.
bool PriceFormulaClassAllowed(TClass cls);

}  // namespace vq
