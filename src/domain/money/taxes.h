// Tax reference data: the taxes in their operating order (33), tax rates
// (36), fiscal groups (35) with their fiscal policies (37), and tax
// exemptions (34) with their exemption rules (38). The cash station computes
// taxes from them; here they are kept consistent. At most 8 taxes are usable.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/values/numeric.h"
#include "core/values/vqclass.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/menuitems.h"
#include "domain/model/namedclassifier.h"
#include "domain/model/prioritycollection.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"
#include "refs/storage/dataprovider.h"

namespace vq {

class TStringList;

// Refusals of this unit; codes 5470..5499 are its own.
extern tErrorDescr eAddToPriceOrder;        // 5470 ("... off is higher ...")
extern tErrorDescr eAddToPriceOrderLow;     // 5471 ("... on is lower ...")
extern tErrorDescr eIgnoreOthersOrderLow;   // 5472 ("... off is lower ...")
extern tErrorDescr eIgnoreOthersOrder;      // 5473 ("... on is higher ...")
extern tErrorDescr eFlagMustBeOn;           // 5474
extern tErrorDescr eFlagsIncompatible;      // 5475
extern tErrorDescr eTooManyTaxes;           // 5476
extern tErrorDescr eRateInPolicyInactive;   // 5477
extern tErrorDescr eNoActiveRate;           // 5478
extern tErrorDescr eIgnoreDiscountsDiffer;  // 5479
extern tErrorDescr eActiveRateChange;       // 5480
extern tErrorDescr eRateUsedInPolicy;       // 5481
extern tErrorDescr eExcludedNeedsZero;      // 5482
extern tErrorDescr eNoAnyPolicy;            // 5483
extern tErrorDescr eDefaultGroupTaken;      // 5484
extern tErrorDescr eGroupUsedByMenuItem;    // 5485
extern tErrorDescr ePolicyRateInactive;     // 5486
extern tErrorDescr eExemptionInUse;         // 5487

inline constexpr int32_t kTaxesRefNo = 33;
inline constexpr int32_t kTaxPayTypesRefNo = 34;
inline constexpr int32_t kTaxRatesRefNo = 36;
inline constexpr int32_t kTaxDishRulesRefNo = 37;
inline constexpr int32_t kTaxPayRulesRefNo = 38;
inline constexpr int32_t kMaxUsableTaxes = 8;

VQ_ENUM(TTaxFlag, tfAddToPrice, tfPercentFromTotal, tfNumericSign, tfIgnoreOtherTaxes, tfForEachDish, tfRandom, tfRound,
        tfIgnoreDiscounts, tfAllUp, tfAllDn, tfBanks);
VQ_SET(TTaxFlags, TTaxFlag);
VQ_ENUM(TTaxDishFlag, tdAllowScript, tdIsDefaultTaxDishType, tdForAdvance);
VQ_SET(TTaxDishFlags, TTaxDishFlag);
VQ_ENUM(TTaxUseRule, urIncluded, urExcluded);

class TVQ7Tax : public TNamedClassifierItem {
  VQ_OBJECT(TVQ7Tax, TNamedClassifierItem)

 public:
  TVQ7Tax();
  explicit TVQ7Tax(int32_t ident);

  bool GetTaxFlag(int32_t bit) const { return bit >= 0 && bit <= tfBanks && FFlags.Contains(TTaxFlag(bit)); }
  // AddToPrice and IgnoreOtherTaxes check the operating order on live
  // taxes; the other published flags keep their pairings.
  void SetTaxFlag(int32_t bit, bool on);
  // Derived from the rounding bits in the order AllUp, AllDn, Banks, Random, Round.
  TRoundRule GetRoundMethod() const;
  void SetRoundMethod(TRoundRule value);
  // A live tax is checked against its new neighbours; a refusal keeps the old place.
  void SetPriority(int32_t value);
  // Both operating-order rules against the neighbours.
  void CheckOperatingOrder();
  void Validate() override;
  void SetStatus(TRecordStatus value) override;
  void ValidateActivation();

  TTaxFlags FFlags;
  int32_t FPriority = 0;

 private:
  void CheckAddToPrice(bool on);
  void CheckIgnoreOthers(bool on);
};

class TTaxRateItem : public TCustomNamedClassifierItem {
  VQ_OBJECT(TTaxRateItem, TCustomNamedClassifierItem)

 public:
  using TCustomNamedClassifierItem::TCustomNamedClassifierItem;
  // Its pseudo properties: see domain/menu/accessors.h.
  int GetRefPropTypes(TRefPropTypes& types) const override;
  // Refused on an active or deleted rate already stored, edited interactively.
  void SetTaxRate(TPercent value);
  // A deleted rate comes back active; an active rate may only be deleted.
  void SetStatus(TRecordStatus value) override;
  TVQ7Tax* GetTax();
  static int32_t ParentRefNo() { return kTaxesRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }
  TCustomNamedClassifierItem* GetMainParent() override;

  TPercent FTaxRate{0};
  TLinkToTax FTax{0};
  uint8_t FFiscRegTaxType1 = 0;
  uint8_t FFiscRegTaxType2 = 0;
  uint8_t FFiscRegTaxType3 = 0;

 private:
  void CheckLeavingActive();
};

// One entry of a rule: ident = tax, TaxRate = the rate item (fiscal
// policies) or the use rule (exemption rules).
class TTaxRateField : public TIntegerID {
  VQ_OBJECT(TTaxRateField, TIntegerID)

 public:
  using TIntegerID::TIntegerID;
  int32_t FTaxRate = 0;
};

// The entries of fiscal policies and of exemption rules: a class each, so
// the rows of the two kinds of rule, which share their table, are read and
// written by statements of their own.
class TTaxDishRateField : public TTaxRateField {
  VQ_OBJECT(TTaxDishRateField, TTaxRateField)

 public:
  using TTaxRateField::TTaxRateField;
};

class TTaxPayRateField : public TTaxRateField {
  VQ_OBJECT(TTaxPayRateField, TTaxRateField)

 public:
  using TTaxRateField::TTaxRateField;
};

// Stored in "TaxRateFields": TAX (entry key), TAXRULE (owner) and REFNO (the
// owner's collection).
class TTaxRateFields : public TFieldedSortCollection {
  VQ_OBJECT(TTaxRateFields, TFieldedSortCollection)

 public:
  explicit TTaxRateFields(TClass fieldClass = TTaxRateField::StaticClass());
  std::string GetFieldName(std::string_view propName) const override;
  // The value for a tax; 0 without an entry. Writing creates the entry.
  int32_t GetValue(int32_t tax);
  void SetValue(int32_t tax, int32_t value);
};

class TCustomTaxRatedItem : public TCustomNamedClassifierItem {
  VQ_OBJECT(TCustomTaxRatedItem, TCustomNamedClassifierItem)

 public:
  TCustomTaxRatedItem();
  explicit TCustomTaxRatedItem(int32_t ident);
  ~TCustomTaxRatedItem() override;
  TTaxRateFields* GetRates() const { return FRates.get(); }
  void SetRates(TTaxRateFields* value) { FRates->Assign(value); }

  int32_t FPriority = 0;

 protected:
  TCustomTaxRatedItem(int32_t ident, TClass fieldClass);

 private:
  std::unique_ptr<TTaxRateFields> FRates;
};

class TTaxAnyRule : public TCustomTaxRatedItem {
  VQ_OBJECT(TTaxAnyRule, TCustomTaxRatedItem)

 public:
  using TCustomTaxRatedItem::TCustomTaxRatedItem;
  TTaxAnyRule(int32_t ident, TClass fieldClass) : TCustomTaxRatedItem(ident, fieldClass) {}
  // "[" category or "ANY CATEGORY" ", " order type or "ANY TYPE" "]".
  std::string GetCaption(bool alternative) override;

  TCOT FCOT{0};
  TUOT FUOT{0};
};

class TTaxDishType : public TNamedClassifierItem {
  VQ_OBJECT(TTaxDishType, TNamedClassifierItem)

 public:
  TTaxDishType();
  explicit TTaxDishType(int32_t ident);
  ~TTaxDishType() override;
  bool GetDishFlag(int32_t bit) const { return (FFlags.Bits() >> bit) & 1u; }
  void SetDishFlag(int32_t bit, bool on);
  TStringList* GetScript() const { return FScript.get(); }
  void SetScript(TStringList* value);
  // The group's active policy for any type and category.
  bool HasAnyPolicy();
  void Validate() override;
  void SetStatus(TRecordStatus value) override;

  TTaxDishFlags FFlags;
  char FTaxChar = 'A';
  int32_t FPriority = 0;

 private:
  std::unique_ptr<TStringList> FScript;
};

class TTaxDishRule : public TTaxAnyRule {
  VQ_OBJECT(TTaxDishRule, TTaxAnyRule)

 public:
  TTaxDishRule() : TTaxDishRule(0) {}
  explicit TTaxDishRule(int32_t ident) : TTaxAnyRule(ident, TTaxDishRateField::StaticClass()) {}
  TTaxDishType* GetDishType();
  // The group's caption or "<Unknown>".
  std::string GetGroupCaption();
  // The policy of an active group keeps an any-type, any-category policy.
  void Validate() override;
  void SetStatus(TRecordStatus value) override;
  static int32_t ParentRefNo() { return kTaxDishTypesRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }
  TCustomNamedClassifierItem* GetMainParent() override { return GetDishType(); }

  TLinkToTaxDishType FTaxDishType{0};
  int32_t FReceiptTaxType = 0;
  TLinkToEnumPropValues FPaymentMethod{4};
};

class TTaxPayType : public TNamedClassifierItem {
  VQ_OBJECT(TTaxPayType, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  // Refused while an active currency carries the exemption.
  void SetStatus(TRecordStatus value) override;
};

class TTaxPayRule : public TTaxAnyRule {
  VQ_OBJECT(TTaxPayRule, TTaxAnyRule)

 public:
  TTaxPayRule() : TTaxPayRule(0) {}
  explicit TTaxPayRule(int32_t ident) : TTaxAnyRule(ident, TTaxPayRateField::StaticClass()) {}
  TTaxUseRule GetUseRule(int32_t tax) { return GetRates()->GetValue(tax) == urExcluded ? urExcluded : urIncluded; }
  void SetUseRule(int32_t tax, TTaxUseRule rule) { GetRates()->SetValue(tax, rule); }
  // Every excluded tax needs a usable rate of value 0.
  void SetStatus(TRecordStatus value) override;
  static int32_t ParentRefNo() { return kTaxPayTypesRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }
  TCustomNamedClassifierItem* GetMainParent() override;

  TLinkToTaxPayType FTaxPayType{0};
  TLinkToEnumPropValues FPaymentMethod{0};
};

// Collection 33: the taxes in Priority order; new idents stay at most 32767.
class TVQ7Taxes : public TPriorityCollection {
  VQ_OBJECT(TVQ7Taxes, TPriorityCollection)

 public:
  TVQ7Taxes();
  // A new tax takes the end of the order without the operating-order
  // check: it is not moved there, and its flags are not set yet.
  TIdentItem* CreateItem(int32_t ident) override;
  bool CreatingItem() const { return creating_; }

 private:
  bool creating_ = false;
};

// Collection 37: each fiscal group's policies in Priority order.
class TTaxDishRules : public TPriorityCollection {
  VQ_OBJECT(TTaxDishRules, TPriorityCollection)

 public:
  TTaxDishRules();
  std::string ItemParentFieldName() const override { return "TaxDishType"; }
};

// Collection 38: each exemption's rules in Priority order.
class TTaxPayRules : public TPriorityCollection {
  VQ_OBJECT(TTaxPayRules, TPriorityCollection)

 public:
  TTaxPayRules();
  std::string ItemParentFieldName() const override { return "TaxPayType"; }
};

// The taxes in operating order (priority, then ident).
std::vector<TVQ7Tax*> TaxesInOperatingOrder();
// The collection of one of this unit's fixed numbers, as the loader makes it.
TReferentCollection* NewTaxCollection(int32_t refNo);

}  // namespace vq
