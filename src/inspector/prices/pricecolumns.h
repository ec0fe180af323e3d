// The price columns of a table of dishes or modifiers: every price of every
// object read in one pass over the prices and the restaurant-local prices,
// indexed by object, so a column of N rows costs N small scans instead of
// N look-ups per price type (and per parent type). The texts equal those of
// the price rows (TPriceRowValues::ValueText).
//
// GUI thread only; a table is valid until the prices change.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/menu/prices.h"

namespace vq {

class TReferentItem;

class TPriceTable {
 public:
  // One pass over collection 21 and one over collection 82 (each when loaded).
  TPriceTable();
  // The object's own stored price of that type and species; null when none.
  TCommonPriceValue* Find(int32_t object, int32_t priceType, TPriceSpecies species) const;
  TCommonPriceValue* FindLocal(int32_t object, int32_t priceType, TPriceSpecies species) const;
  // Own, else inherited through the parent types, else (for a type that
  // allows overridings) the local price; empty for no price.
  std::string ValueText(const TReferentItem* item, TPriceType* type, TPriceSpecies species) const;
  std::size_t Objects() const { return prices_.size(); }

 private:
  using TByObject = std::unordered_map<int32_t, std::vector<TCommonPriceValue*>>;
  static TCommonPriceValue* FindIn(const TByObject& index, int32_t object, int32_t priceType, TPriceSpecies species);
  TByObject prices_, local_;
};

}  // namespace vq
