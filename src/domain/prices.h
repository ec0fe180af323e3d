// Prices (collection 21), price types (19), price formulas (20), price
// constant types (167) and constants (18): a price is the value of one price
// type for one object and one species. Types inherit missing values from
// their parent type; formulas name other types and constants by script
// variables ("P12", "C5"), which are matched as whole identifiers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/numeric.h"
#include "core/vqclass.h"
#include "domain/prioritycollection.h"
#include "domain/visualitems.h"
#include "refs/linktypes.h"
#include "rtl/stringlist.h"

namespace vq {

inline constexpr int32_t kPriceTypesRefNo = 19;
inline constexpr int32_t kPriceFormulasRefNo = 20;
inline constexpr int32_t kPricesRefNo = 21;
inline constexpr int32_t kPriceConstantsRefNo = 18;
inline constexpr int32_t kPriceConstantTypesRefNo = 167;
inline constexpr int32_t kParamPrimeCostType = 330;
// The value that means "no price".
inline constexpr int64_t kNoPrice = INT64_MAX;

extern tErrorDescr eSuccessorAsParent;  // 4140
extern tErrorDescr eParentLoop;         // 4141
extern tErrorDescr ePrimeCostParent;    // 4142
extern tErrorDescr eRecursiveFormulas;  // 4153
extern tErrorDescr eFormulaUsesType;    // 589
extern tErrorDescr eCellarbyNotPrice;   // 615
extern tErrorDescr eCellarbyTwice;      // 616
extern tErrorDescr eInactiveTypeInFormula;  // 5100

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

// --- formula variables
// The script letter of a variable kind (0..6: N P U B C X L); "N" outside.
char FormulaVarLetter(int kind);
// The letter of kind followed by the ident in decimal ("P12").
std::string FormulaVarName(int32_t ident, int kind);
// The index of the name's first character in the letter list, 0 when none.
int SpeciesOfVarName(const std::string& name);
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
  static int32_t ParentRefNo() { return kPriceTypesRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }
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
  // 589 while a script formula of another active type refers to this one.
  void ValidateDeactivation() override;
  // Renaming an active type of a loaded collection checks the name (644).
  void SetName(const dynstr040& value) override;
  // The parent price type, null when none or missing.
  TPriceType* GetParent() const;
  void SetParentPriceType(TLinkToPriceTypeUsual value) { FParentPriceType = value; }
  // The first script formula of this type (of species, unless psNone) whose
  // text refers to FormulaVarName(ident, kind) for one of kinds.
  class TPriceFormula* FindFormulaReferring(int32_t ident, const std::vector<int>& kinds, TPriceSpecies species);
  bool GetFlagBit(TPriceTypeFlag flag) const;
  void SetFlagBit(TPriceTypeFlag flag, bool on);
  // The Boolean views of Flags (index = the flag's bit).
  bool GetFlagView(int32_t bit) const { return GetFlagBit(TPriceTypeFlag(bit)); }
  void SetFlagView(int32_t bit, bool on) { SetFlagBit(TPriceTypeFlag(bit), on); }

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

class TPriceConstant : public TCustomNamedClassifierItem {
  VQ_OBJECT(TPriceConstant, TCustomNamedClassifierItem)

 public:
  using TCustomNamedClassifierItem::TCustomNamedClassifierItem;
  // "C" and the ident.
  std::string GetScriptConstName() const { return FormulaVarName(Ident, 4); }
  // The name and the value with two decimals.
  std::string GetCaption(bool alternative) override;
  int32_t FParent = 0;
  int32_t FEditRight = 0;
  TMoney FValue{0};
};

// One stored price.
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
  // Unchanged: nothing. A live value other than no-price: negative values
  // become positive except for dish and modifier prices of usual modifiers
  // and combos; then the type's money rounding applies.
  void SetValue(TMoney value);
  TMoney GetValue() const { return FValue; }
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

// Collection 21 with the secondary order (price type, object, species).
class TPrices : public TReferentCollection {
  VQ_OBJECT(TPrices, TReferentCollection)

 public:
  TPrices();
  void CollectItemClasses(std::vector<TClass>& list) override;
};

// --- lookups and writes
std::string PriceKey(int32_t priceType, int32_t object, TPriceSpecies species);
TCommonPriceValue* FindPriceValue(int32_t object, int32_t priceType, TPriceSpecies species);
// The type's value, else its parent's, and so on; null when none.
TCommonPriceValue* FindInheritedPrice(TPriceType* type, int32_t object, TPriceSpecies species);
// The object's effective price: its own or inherited value; a modifier with a
// Dish defaults to the dish's price; otherwise defaultValue.
int64_t GetObjectPrice(TReferentItem* item, TPriceType* type, TPriceSpecies species, int64_t defaultValue);
// Stores value for the object: nothing when it equals the inherited value
// and there is no own value; otherwise a price is made or changed.
void SetObjectPrice(TReferentItem* item, TPriceType* type, TPriceSpecies species, int64_t value);

}  // namespace vq
