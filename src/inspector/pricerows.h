// Price rows: a menu item's or modifier's price in one price type, read
// through own, inherited and restaurant-local prices and written after the
// price type's rounding and low-limit checks. Inherited values are shown
// through temporary prices that live as long as the row's values object.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "domain/prices.h"
#include "rtl/hook.h"

namespace vq {

class TReferentItem;

extern tErrorDescr ePriceRecalcInProgress;  // 4137
extern tErrorDescr ePriceBelowLoLimit;      // 4115
extern tErrorDescr eLoLimitPercentRange;    // 4122

// The length of the server's price-calculation queue; the shell points it
// at the reference server. Nothing waits by default.
inline Hook<int()> PriceCalcQueueSizeHook{[] { return 0; }};
// Whether changing a price row locks and records the inspected item
// (the manager option "ManualPriceSave"); the shell fills it.
inline Hook<bool()> ManualPriceSaveHook{[] { return true; }};

// The species' item class, the caption of its row and the price-type flag
// that makes its value a percentage (ptNotPrice stands for "never").
struct TPriceSpeciesRow {
  TPriceSpecies Species;
  const char* ItemClass;
  int FormulaRef;  // a TFormulaRef value
  TPriceTypeFlag PercentFlag;
  bool HasPercent;
};
const std::vector<TPriceSpeciesRow>& PriceSpeciesRows();

// species when set, else the first species of the table whose item class
// the item's real class descends from, else psNone.
TPriceSpecies EffectivePriceSpecies(const TReferentItem* item, TPriceSpecies species);
// " %", " CLR", " DM" for the set modifier bits, in the data language.
std::string PriceModifierSuffix(TPriceModifiers modifiers);

// --- restaurant-local prices (collection 82)
TCommonPriceValue* FindLocalPriceFor(const TReferentItem* item, int32_t priceType, TPriceSpecies species);
int64_t GetLocalPriceValue(const TReferentItem* item, int32_t priceType, TPriceSpecies species);
bool IsLocalPriceSet(const TCommonPriceValue* localPrice);
// Creates the local price (no-price) when missing, then edits value into it;
// a failed post cancels the edit and passes the error on.
void SetLocalPrice(TReferentItem* item, int32_t priceType, TPriceSpecies species, int64_t value);

// The values behind the price rows of one inspection.
class TPriceRowValues {
 public:
  TPriceRowValues();
  ~TPriceRowValues();
  TPriceRowValues(const TPriceRowValues&) = delete;
  TPriceRowValues& operator=(const TPriceRowValues&) = delete;

  // The own price; with create, found or made; otherwise an inherited
  // price shown through this object's temporary price of the key; null
  // when there is none.
  TCommonPriceValue* FindPriceFor(TReferentItem* item, TPriceType* type, bool create, TPriceSpecies species);
  int64_t GetPriceValue(TReferentItem* item, TPriceType* type, TPriceModifiers& modifiers, TPriceSpecies species);
  // The row's text for the item: amount with grouping and two decimals and
  // the modifier suffix, the local price for a type that allows overridings
  // when there is no other; empty for no price.
  std::string ValueText(TReferentItem* item, TPriceType* type, TPriceSpecies species);
  bool IsPriceReadOnly(const std::vector<TReferentItem*>& items, TPriceType* type, TPriceSpecies species);
  // Stores text as the price of every item: refused while prices are being
  // recalculated (4137), by the rounding question's No (EPropertyUnchanged)
  // and by the low-limit rules (4115, 4122) before anything is stored.
  void SetValue(const std::vector<TReferentItem*>& items, TPriceType* type, TPriceSpecies species,
                const std::string& text);
  bool IsTemporary(const TCommonPriceValue* price) const;

 private:
  void CheckPriceValues(const std::vector<TReferentItem*>& items, TPriceType* type, int64_t value,
                        TPriceSpecies species);
  void SetPriceFor(TReferentItem* item, TPriceType* type, int64_t value, TPriceSpecies species);
  std::map<std::string, std::unique_ptr<TCommonPriceValue>> temporary_;
};

}  // namespace vq
