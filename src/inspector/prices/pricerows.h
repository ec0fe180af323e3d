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

#include "domain/menu/prices.h"
#include "inspector/base/columnfill.h"
#include "inspector/editors/scalareditors.h"
#include "inspector/prices/pricerowhooks.h"

namespace vq {

class TReferentItem;
class TUserDialogs;

extern tErrorDescr ePriceRecalcInProgress;  // 4137
extern tErrorDescr ePriceBelowLoLimit;      // 4115
extern tErrorDescr eLoLimitPercentRange;    // 4122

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
// A price row's text: amount with grouping and two decimals and the
// modifier suffix; empty for no price.
std::string PriceRowText(int64_t value, TPriceModifiers modifiers);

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
  // dialogs: the rounding question and the duplicate-price warning.
  explicit TPriceRowValues(TUserDialogs& dialogs);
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
  TUserDialogs& dialogs_;
  std::map<std::string, std::unique_ptr<TCommonPriceValue>> temporary_;
};

// The editor of a price row: the property's index is the price type's
// ident; a name ending in "(Consummation)", "(Bonus)" or "(LoLimit)" gives
// the row its species, other rows take the inspected item's own.
// In a table its column is filled from one price table (pricecolumns.h)
// shared by every price column of the refresh.
class TPriceValueProperty : public TFloatInInt64Property, public IvqColumnFiller {
  VQ_PROPERTY_EDITOR(TPriceValueProperty, TFloatInInt64Property);
  ~TPriceValueProperty() override;
  void GetValueText(std::string& text) override;
  void internalSetValue(const std::string& value) override;
  void GetEditorKey(std::string& key) override;
  bool AllEqual() override;
  bool GetAttribute(int attribute) override;
  TTypeKind GetPropKind() override { return tkString; }
  // The inspected items' own price records of the row: a recorded change
  // locks them with the items, since the window's commit writes them.
  void AddAffectedObjects(std::vector<TObject*>& objects) override;
  void FillColumnTexts(const std::vector<TObject*>& objects, TvqColumnFillCache& cache,
                       std::vector<std::string>& texts) override;

  TPriceType* PriceType() const;
  TPriceSpecies Species() const;
  std::vector<TReferentItem*> Items() const;

 private:
  TPriceRowValues& Values();
  // The species the row's name gives; psNone for the item's own.
  TPriceSpecies NamedSpecies() const;
  std::unique_ptr<TPriceRowValues> values_;
};

}  // namespace vq
