// Prices (collection 21), price types (19), price formulas (20), price
// constant types (167) and constants (18): a price is the value of one price
// type for one object and one species. Types inherit missing values from
// their parent type; formulas name other types and constants by script
// variables ("P12", "C5"), which are matched as whole identifiers.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/values/numeric.h"
#include "core/values/vqclass.h"
#include "domain/halls/visualitems.h"
#include "domain/model/prioritycollection.h"
#include "refs/items/linktypes.h"
#include "rtl/hook.h"
#include "rtl/stringlist.h"

namespace vq {

inline constexpr int32_t kPriceTypesRefNo = 19;
inline constexpr int32_t kPriceFormulasRefNo = 20;
inline constexpr int32_t kPricesRefNo = 21;
inline constexpr int32_t kPriceConstantsRefNo = 18;
inline constexpr int32_t kPriceConstantTypesRefNo = 167;
// The value that means "no price".
inline constexpr int64_t kNoPrice = INT64_MAX;

extern tErrorDescr eSuccessorAsParent;      // 4140
extern tErrorDescr eParentLoop;             // 4141
extern tErrorDescr ePrimeCostParent;        // 4142
extern tErrorDescr eRecursiveFormulas;      // 4153
extern tErrorDescr eFormulaUsesType;        // 589
extern tErrorDescr eCellarbyNotPrice;       // 615
extern tErrorDescr eCellarbyTwice;          // 616
extern tErrorDescr eInactiveTypeInFormula;  // 5100
extern tErrorDescr ePriceCalcException;     // 4101, logged at most ten times

VQ_ENUM(TPriceSpecies, psNone, psDish, psConsumation, psBonus, psModifier, psModifierCombo, psLoLimit);
VQ_ENUM(TPriceTypeFlag, ptUseFormulas, ptModiPercent, ptConsumPercent, ptBonusPercent, ptNotPrice, ptCellarbyPrice,
        ptUseDefBonusPercent, ptUseDefConsumPercent, ptComboPercent, ptUseDefComboPercent, ptDishLimitPercent,
        ptDenyManualInput, ptSpecialCalcMode, ptAdd2ReportsData, ptLocalDataValues);
VQ_SET(TPriceTypeFlags, TPriceTypeFlag);
VQ_ENUM(TPriceTypeType, pttUsual, pttCosts);
VQ_ENUM(TFormulaScope, fsNone, fsClassifier, fsConsumClassifier, fsBonusClassifier, fsModifier, fsModiGroup,
        fsModifierCombo, fsModiGroupCombo, fsLoLimitClassifier);
VQ_ENUM(TFormulaFlag, ffFixed, ffClearPrice, ffDiscountMarkup, ffManualInput);
VQ_SET(TFormulaFlags, TFormulaFlag);
VQ_ENUM(TPriceFormulaCalcType, pfctScript, pfctConsts, pfctManual);
VQ_ENUM(TPriceModifier, pmPercent, pmClearPrice, pmDiscountMarkup, pmEmptyPriceModif);
VQ_SET(TPriceModifiers, TPriceModifier);

// --- price calculation switch
// Price calculation runs unless the command line holds "noPriceCalcs" after
// "-" or "/" (any case); read once, on first use.
bool PriceCalculationsOn();
void SetPriceCalculationsOn(bool on);
bool HasNoPriceCalcsSwitch(std::span<const std::string> args);
// The messages of failed price writes of the current recalculation, for the
// price processor: at most kMaxPriceCalcErrors (AddPriceCalcError drops the
// rest); the outermost recalculation starts them afresh.
inline constexpr size_t kMaxPriceCalcErrors = 10;
std::vector<std::string>& PriceCalcErrors();
void AddPriceCalcError(const std::string& text);

// --- formula variables
// The script letter of a variable kind (0..6: N P U B C X L); "N" outside.
char FormulaVarLetter(int kind);
// The letter of kind followed by the ident in decimal ("P12").
std::string FormulaVarName(int32_t ident, int kind);
// The index of the name's first character in the letter list, 0 when none.
int SpeciesOfVarName(const std::string& name);
// The name a formula's editor shows for a variable: the kind's caption prefix
// ("Price", "Consum", "Bonus", "LoLimit" for a price type, "Const" for a price
// constant) followed by the item's code, "Price12"; "COST" alone for kind 5;
// empty for other kinds and for an item the kind does not name. The code, not
// the name, so the caption stays one identifier of the formula's text.
std::string FormulaVarCaption(TReferentItem* item, int kind);
// Whether text holds name as a whole identifier: not preceded by a letter,
// digit or underscore and not followed by a letter, digit or underscore.
// "P1" is not found in "P12" nor in "XP1".
bool FormulaRefersTo(const std::string& text, const std::string& name);
// The scope's species and the collection of its Filter (0: none).
TPriceSpecies ScopeSpecies(TFormulaScope scope);
int32_t ScopeFilterRefNo(TFormulaScope scope);

class TPriceType : public TNamedClassifierItem {
  VQ_OBJECT(TPriceType, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  // Price types are a flat list (their parent type is an inheritance link,
  // not a place in a tree), so an active type is usable by itself.
  TClass GetRealClass() const override;
  // A usual type starts with Flags CC hex and both default percents 100.00.
  void InitNew() override;
  // 4142 for a prime-cost type with a parent; 4140 when the parent chain
  // leads back to this type; 4141 beyond 254 levels; 615 and 616 for the
  // warehouse price flag.
  void Validate() override;
  // 644 for a name another active type bears; 5100 when a script formula of
  // this type refers (P, U, B) to an inactive type; the formula recursion
  // check; then the inherited checks.
  void RefreshDerived() override;
  // 589 while a script formula of another active type refers to this one;
  // then the type leaves the usage conditions.
  void ValidateDeactivation() override;
  // The usage conditions (collection 79) that apply this type are deleted.
  void RemoveFromFilters();
  // Renaming an active type of a loaded collection checks the name (644).
  void SetName(const dynstr040& value) override;
  // The parent price type, null when none or missing; a type named as its
  // own parent fails an assertion.
  TPriceType* GetParent() const;
  void SetParentPriceType(TLinkToPriceTypeUsual value) { FParentPriceType = value; }
  // The first script formula of this type (of species, unless psNone) whose
  // text refers to FormulaVarName(ident, kind) for one of kinds.
  class TPriceFormula* FindFormulaReferring(int32_t ident, const std::vector<int>& kinds, TPriceSpecies species);
  bool GetFlagBit(TPriceTypeFlag flag) const;
  void SetFlagBit(TPriceTypeFlag flag, bool on);
  // The Boolean views of Flags (index = the flag's bit).
  bool GetFlagView(int32_t bit) const { return GetFlagBit(TPriceTypeFlag(bit)); }
  // NotPrice switched on for a live type also removes it from the usage
  // conditions; a failure there restores the flags.
  void SetFlagView(int32_t bit, bool on);
  // Posting runs with ten times the reference server's short time-out (the
  // server checks every formula); the time-out is restored afterwards.
  void InternalPost(uint8_t origin) override;

  int32_t FEditRight = 0;
  TPriceTypeFlags FFlags;
  TMoneyRoundRule FRoundRule = rr1Cent;
  TPercent FDefBonusPercent{0};
  TPercent FDefConsumPercent{0};
  TPercent FDefComboPercent{0};
  TPriceTypeType FPriceTypeType = pttUsual;
  TLinkToPriceTypeUsual FParentPriceType{0};
  bool FAllowOverridings = false;
  TLinkToCellarbyConfig FCBSettingsLink{0};
  std::string FCBCommodityGroup;
  std::string FCBCellarby;
};

class TPriceTypeUsual : public TPriceType {
  VQ_OBJECT(TPriceTypeUsual, TPriceType)
 public:
  using TPriceType::TPriceType;
};
class TPriceTypeCosts : public TPriceType {
  VQ_OBJECT(TPriceTypeCosts, TPriceType)
 public:
  using TPriceType::TPriceType;
};

// Collection 19; the formulas of a type are its children in collection 20.
class TPriceTypes : public TClassifier {
  VQ_OBJECT(TPriceTypes, TClassifier)

 public:
  TPriceTypes();
  void CollectItemClasses(std::vector<TClass>& list) override;
};

class TPriceFormula : public TClassifierItem {
  VQ_OBJECT(TPriceFormula, TClassifierItem)

 public:
  TPriceFormula();
  explicit TPriceFormula(int32_t ident);
  ~TPriceFormula() override;
  TClass GetRealClass() const override;

  TLinkToPriceType GetPriceType() const { return TLinkToPriceType(FPriceType); }
  void SetPriceType(TLinkToPriceType value);
  // A different scope clears Filter.
  void SetScope(TFormulaScope value);
  TStringList* GetFormula() const { return formula_.get(); }
  void SetFormula(TStringList* value);
  std::string GetFormulaText() const { return formula_->Text(); }
  // Negative values of a live formula outside the modifier scopes become positive.
  void SetFixed(TMoney value);
  // Only loading sets it.
  void SetDefault(bool value);
  TPriceFormulaCalcType GetCalcType() const;
  void SetCalcType(TPriceFormulaCalcType value);
  bool GetClearPrice() const;
  // "Default Formula <species>", "<filter item> [<scope>]" or "Odd Formula".
  std::string GetCaption(bool alternative) override;
  bool IsUsable() override { return true; }

  int32_t FPriceType = 0;
  TFormulaScope FScope = fsNone;
  int32_t FFilter = 0;
  TFormulaFlags FFlags;
  TMoney FFixed{0};
  bool FDefault = false;
  int32_t FPriority = 0;
  int32_t FEditRight = 0;

 private:
  std::unique_ptr<TStringList> formula_;
};

class TPriceFormulaManual : public TPriceFormula {
  VQ_OBJECT(TPriceFormulaManual, TPriceFormula)
 public:
  using TPriceFormula::TPriceFormula;
};
class TPriceFormulaDoCalc : public TPriceFormula {
  VQ_OBJECT(TPriceFormulaDoCalc, TPriceFormula)
 public:
  using TPriceFormula::TPriceFormula;
};
class TPriceFormulaConsts : public TPriceFormula {
  VQ_OBJECT(TPriceFormulaConsts, TPriceFormula)
 public:
  using TPriceFormula::TPriceFormula;
};

// Collection 20, grouped by PriceType and ordered by Priority.
class TPriceFormulas : public TPriorityCollection {
  VQ_OBJECT(TPriceFormulas, TPriorityCollection)

 public:
  TPriceFormulas();
  std::string ItemParentFieldName() const override { return "PriceType"; }
  void CollectItemClasses(std::vector<TClass>& list) override;
  // Only a default formula may give way, and only to one that is not.
  bool CanReplaceDefault(TReferentItem* newDefault, TReferentItem* oldDefault, std::string& reason) override;
};

// The formulas of the type for species (that of their scope) by descending
// Priority, into list, up to the formula whose ident is stopIdent: that one is
// answered and not listed; null when none has it.
TPriceFormula* FindFormulas(TPriceType* type, TPriceSpecies species, int32_t stopIdent,
                            std::vector<TPriceFormula*>& list);

// Over formulas (one type's of one species, by descending priority), the
// first that is the default one, names a group that holds the object, or
// names the object itself; null when none.
TPriceFormula* FormulaForObject(const std::vector<TPriceFormula*>& formulas, TReferentItem* object,
                                TPriceSpecies species);
// The formula of the type and species that applies to the object, as
// FormulaForObject picks it from the type's formulas; null when none.
TPriceFormula* FindFormulaForObject(TPriceType* type, TReferentItem* object, int species);

// 4153 when formulas that refer to price types by "P" or "L" lead from root
// back into a chain 255 levels deep (a cycle). formula, when given, is read
// with newText instead of its stored text.
void CheckPriceTypeRecursion(TPriceType* root, TPriceFormula* formula, const std::string& newText);

class TPriceConstantType : public TCustomNamedClassifierItem {
  VQ_OBJECT(TPriceConstantType, TCustomNamedClassifierItem)
 public:
  using TCustomNamedClassifierItem::TCustomNamedClassifierItem;
  int32_t FEditRight = 0;
};

// Collection 167; the constants (18) hang under their types.
class TPriceConstantTypes : public TClassifier {
  VQ_OBJECT(TPriceConstantTypes, TClassifier)
 public:
  TPriceConstantTypes();
};

class TPriceConstant : public TCustomNamedClassifierItem {
  VQ_OBJECT(TPriceConstant, TCustomNamedClassifierItem)

 public:
  using TCustomNamedClassifierItem::TCustomNamedClassifierItem;
  static int32_t ParentRefNo() { return kPriceConstantTypesRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }
  TLinkToPriceConstantType GetParent() const { return TLinkToPriceConstantType(FParent); }
  // Written through the index that serves "Parent".
  void SetParent(TLinkToPriceConstantType value);
  // "C" and the ident.
  std::string GetScriptConstName() const { return FormulaVarName(Ident, 4); }
  // The name and the value with two decimals.
  std::string GetCaption(bool alternative) override;
  int32_t FParent = 0;
  int32_t FEditRight = 0;
  TMoney FValue{0};
};

// Collection 18, a flat list.
class TPriceConstants : public TReferentCollection {
  VQ_OBJECT(TPriceConstants, TReferentCollection)
 public:
  TPriceConstants();
};

// One stored price.
// The sign rule of prices: a dish or modifier price may be below zero when
// the class of its object allows it (PriceMayBeNegative of the object);
// every other price may not. False without an object.
bool PriceMayBeNegative(const TReferentItem* object, TPriceSpecies species);

// Where a price value being written comes from.
enum class TPriceValueSource : uint8_t {
  Here,    // an editor or the price calculation: the type's rounding applies
  Server,  // part of a call from the server: rounded where it was written, not again
};

// The one preparation of a price value for storing, for every writer: a
// negative value the sign rule refuses becomes positive, then a value from
// here takes the type's money rounding (none without a type). No-price
// stays no-price.
TMoney PriceValueToStore(TMoney value, const TReferentItem* object, TPriceSpecies species, const TPriceType* type,
                         TPriceValueSource source);

class TCommonPriceValue : public TReferentItem {
  VQ_OBJECT(TCommonPriceValue, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
  // The price type, null when missing.
  TPriceType* GetPriceTypeItem() const;
  // pmPercent from the type's flags; the stored clear-price and
  // discount-markup bits only with it (discount-markup always for consumation).
  TPriceModifiers GetModifiers() const;
  void SetModifiers(TPriceModifiers value) { FModifiers = value - TPriceModifiers{pmPercent}; }
  // Unchanged: nothing. Otherwise the value as ValueToStore makes it.
  void SetValue(TMoney value);
  // The value this price stores for value: on a live price,
  // PriceValueToStore for its object, species and type, as a server value
  // while the price is inside a remote call; elsewhere value as it is.
  TMoney ValueToStore(TMoney value) const;
  // A price of a type with local data values reads its value from
  // collection 174 (no-price when there is none there); otherwise the
  // stored value.
  TMoney GetValue() const;
  // Price type, object and species in 9 bytes.
  void GetSecondaryKey(int32_t orderType, std::string& key) override;

  TLinkToSomeItem FObjectID{0};
  TPriceSpecies FSpecies = psNone;
  TLinkToPriceType FPriceType{0};
  TPriceModifiers FModifiers;
  TMoney FValue{0};
};

class TPrice : public TCommonPriceValue {
  VQ_OBJECT(TPrice, TCommonPriceValue)
 public:
  using TCommonPriceValue::TCommonPriceValue;
  // TPriceCosts under a cost type, TPriceUsual under a usual one, TPrice
  // while the type is missing.
  TClass GetRealClass() const override;
  // What price editors call: for a type with local data values the item of
  // collection 174 with this ident is created, deleted (no-price) or changed
  // instead (to ValueToStore's value); otherwise a different value is edited
  // into the price and posted. A failed post cancels the edit and passes the
  // error on.
  void StoreValue(TMoney value);
};
class TPriceUsual : public TPrice {
  VQ_OBJECT(TPriceUsual, TPrice)
 public:
  using TPrice::TPrice;
};
class TPriceCosts : public TPrice {
  VQ_OBJECT(TPriceCosts, TPrice)
 public:
  using TPrice::TPrice;
};

// Collection 21 with the secondary order (price type, object, species). It
// keeps the items that are out of its indexes (taken out for a change, or
// new and not posted yet) so that a price being calculated is found again.
class TPrices : public TReferentCollection {
  VQ_OBJECT(TPrices, TReferentCollection)

 public:
  TPrices();
  void CollectItemClasses(std::vector<TClass>& list) override;
  void AddToIndexes(TReferentItem* item) override;
  void RemoveFromIndexes(TReferentItem* item, bool all) override;
  void RebuildIndexes() override;
  // An item out of the indexes with that key, still in the collection; null when none.
  TCommonPriceValue* FindOutOfIndex(const std::string& key);
  int32_t OutOfIndexCount() const { return static_cast<int32_t>(outOfIndex_.size()); }
  // Whether this very item is out of the indexes (taken out for a change).
  bool IsOutOfIndex(const TReferentItem* item) const {
    auto it = item ? outOfIndex_.find(item->GetIdent()) : outOfIndex_.end();
    return it != outOfIndex_.end() && it->second == item;
  }
  // A local update of a price inside an open reference transaction, other
  // than the price processor's own write and with type and object set,
  // recalculates the prices of its object (RecalcObjectPricesHook).
  void NotifyAfter(int32_t ident, TReferentItem* item, int32_t value, TReferentItem* other, uint8_t origin,
                   TNotifyChangeType changeType) override;

 private:
  // Kept by ident and checked against the collection before use, so an item
  // freed meanwhile is never touched.
  std::map<int32_t, TReferentItem*> outOfIndex_;
};

// The prices of one object under one price type as the order model takes
// them; bits of Flags below.
struct TObjectPriceInfo {
  int64_t Reserved = 0;
  uint16_t Flags = 0;
  TMoney DishPrice{0};
  TMoney ConsumPrice{0};
  TMoney BonusPrice{0};
  TMoney LoLimit{0};
};
inline constexpr uint16_t opiDishPercent = 1 << 0;
inline constexpr uint16_t opiConsumPercent = 1 << 1;
inline constexpr uint16_t opiBonusPercent = 1 << 2;
inline constexpr uint16_t opiConsumClearPrice = 1 << 3;
inline constexpr uint16_t opiBonusClearPrice = 1 << 4;
inline constexpr uint16_t opiDishDiscMarkup = 1 << 5;
inline constexpr uint16_t opiConsumDiscMarkup = 1 << 6;
inline constexpr uint16_t opiBonusDiscMarkup = 1 << 7;
inline constexpr uint16_t opiDishPresent = 1 << 8;
inline constexpr uint16_t opiLoLimitPercent = 1 << 9;
inline constexpr uint16_t opiLoLimitPresent = 1 << 10;

// --- lookups and writes
// Collection 21; null before the references exist. The reference table keeps
// the collection, so the lookup is one slot.
TPrices* GetPricesCollection();
std::string PriceKey(int32_t priceType, int32_t object, TPriceSpecies species);
TCommonPriceValue* FindPriceValue(int32_t object, int32_t priceType, TPriceSpecies species);
// The stored value of the key unless there is none or it is no-price; else defaultValue.
int64_t GetStoredPrice(int32_t object, int32_t priceType, TPriceSpecies species, int64_t defaultValue);
// The type's value, else its parent's, and so on; null when none.
TCommonPriceValue* FindInheritedPrice(TPriceType* type, int32_t object, TPriceSpecies species);
// The object's effective price: its own or inherited value; a modifier with a
// Dish defaults to the dish's price; otherwise defaultValue.
int64_t GetObjectPrice(TReferentItem* item, TPriceType* type, TPriceSpecies species, int64_t defaultValue);
// Stores value for the object: nothing when it equals the inherited value
// and there is no own value; otherwise a price is made (while calculation is
// on or the object is stored) and the value edited in and posted. A failed
// post cancels the edit and is not passed on.
void SetObjectPrice(TReferentItem* item, TPriceType* type, TPriceSpecies species, int64_t value);
// The item class whose objects have prices of a species (null for psNone);
// whether an object is of a species; whether a type's prices of a species
// are percents.
TClass PriceSpeciesItemClass(TPriceSpecies species);
// The collection of the objects that carry prices of a species; 0 for none.
int32_t PriceSpeciesRefNo(TPriceSpecies species);

// (object ident, its collection number): recalculates the prices of the
// object; the price calculation fills it, by default nothing happens.
inline Hook<void(int32_t, int32_t)> RecalcObjectPricesHook{[](int32_t, int32_t) {}};

// Marks a price as the price processor's own write for the scope's life, so
// its change notification starts no recalculation. One task writes prices.
class TPriceProcessorWrite {
 public:
  explicit TPriceProcessorWrite(TCommonPriceValue* price);
  ~TPriceProcessorWrite();
  TPriceProcessorWrite(const TPriceProcessorWrite&) = delete;
  TPriceProcessorWrite& operator=(const TPriceProcessorWrite&) = delete;
  // The price being written, null while none.
  static TCommonPriceValue* Current();

 private:
  TCommonPriceValue* previous_;
};
bool IsObjectOfSpecies(TReferentItem* item, TPriceSpecies species);
bool IsPercentPrice(TPriceType* type, TPriceSpecies species);
// Fills the slot of one species: the stored value, a local override for a
// type that allows overridings, then the inherited value.
void GetObjectPriceSlot(TReferentItem* item, TPriceType* type, TPriceSpecies species, TObjectPriceInfo& info);
// Every species of the object in turn, the record cleared first.
void GetObjectPriceInfo(TReferentItem* item, TPriceType* type, TObjectPriceInfo& info);
// The value a new price starts with.
int64_t GetDefaultPrice(TPriceType* type, TReferentItem* object, TPriceSpecies species);
// While calculation is on, a price of that key waiting out of the indexes;
// otherwise a new posted price with the default value. A failure is logged
// (4101), kept in PriceCalcErrors, the new item cancelled, and null answered.
TCommonPriceValue* CreatePriceValue(TReferentItem* object, TPriceType* type, TPriceSpecies species);
// Deletes every other price of the collection with the key of price;
// answers their number.
int DeleteDuplicatePrices(TCommonPriceValue* price);

}  // namespace vq
