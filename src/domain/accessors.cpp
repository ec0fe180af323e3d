#include "domain/accessors.h"

#include "domain/currencies.h"
#include "domain/currencybans.h"
#include "domain/discounts.h"
#include "domain/hardware.h"
#include "domain/itemedit.h"
#include "domain/itemsof.h"
#include "domain/keyboards.h"
#include "domain/operations.h"
#include "domain/parameters.h"
#include "domain/prices.h"
#include "domain/receipts.h"
#include "domain/restaurants.h"
#include "domain/screenforms.h"
#include "domain/scripts.h"
#include "domain/selectors.h"
#include "domain/selectortypes.h"
#include "domain/taxes.h"
#include "domain/tradeobjkinds.h"
#include "rtl/scopeguard.h"

namespace vq {

tErrorDescr eNoFiscalPolicy{3102, 1, 0, 0, 1, 0, "Can not find fiscal policy for fiscal group %s(%d)"};

int32_t GetItemClassTableIndex(const TReferentItem* item) {
  if (item == nullptr) return 0;
  const TClass cls = item->GetRealClass();
  if (cls->InheritsFrom(TDiscount::StaticClass())) return toDiscount;
  for (int k = toClassifGroup; k <= toModiScheme; ++k) {
    const char* name = TradeObjItemClassName(TTradeObj(k));
    if (*name != 0 && cls->ClassName() == name) return k;
  }
  return 0;
}

int32_t GetItemKindNumber(const TReferentItem* item) {
  if (item == nullptr) return 0;
  const TClass cls = item->GetRealClass();
  const std::pair<TClass, int32_t> kinds[] = {
      {TUnchangeableOrderType::StaticClass(), 1}, {TTradeGroup::StaticClass(), 2},
      {TServiceScheme::StaticClass(), 4},         {TKbdLayout::StaticClass(), 6},
      {TKBDType::StaticClass(), 6},               {TSelectorGroup::StaticClass(), 7},
      {TVQ7SelectorType::StaticClass(), 7},       {TMaketScheme::StaticClass(), 9},
      {TDiscount::StaticClass(), 11},             {TParameter::StaticClass(), 12},
      {TFormScheme::StaticClass(), 14},           {TVQ7ColorScheme::StaticClass(), 15},
      {TPriceType::StaticClass(), 16}};
  for (const auto& [kind, number] : kinds)
    if (cls->InheritsFrom(kind)) return number;
  return 0;
}

TAffiliationType ItemInTradeGroup(TReferentItem* item, int32_t group) { return GetTradeGroupAffiliation(item, group); }

bool EmployeeInGroup(const TReferentItem* employee, int32_t group) {
  return employee != nullptr && EmployeeGroupHasMember(group, employee->GetIdent());
}

void SetEmployeeInGroup(const TReferentItem* employee, int32_t group, bool include) {
  if (employee != nullptr) SetEmployeeGroupMember(group, employee->GetIdent(), include);
}

namespace {

int32_t CollectionNumberOf(const TReferentItem* item) {
  TReferentCollection* c = item ? item->GetCollection() : nullptr;
  return c ? c->GetRefID() : 0;
}

// The negated non-fiscal registration type, 0 while the type is fiscal.
int32_t NonFiscalAnswer(TFiscRegUnfiscType type) { return type == fruFiscal ? 0 : -(int32_t(type) & 0x7F); }

}  // namespace

TFiscTypeProp* FindFiscalTypeAssign(const TReferentItem* item, int32_t device) {
  auto* params = item ? RefItemOf<TFiscDevParams>(kFiscDevParamsRefNo, device) : nullptr;
  if (params == nullptr) return nullptr;
  const int32_t refNo = CollectionNumberOf(item);
  TFiscTypeProps* values = params->GetValues();
  for (int32_t i = 0; i < values->GetCount(); ++i) {
    auto* entry = static_cast<TFiscTypeProp*>(values->GetItem(i));
    if (entry->GetIdent() == item->GetIdent() && entry->FRefNo == refNo) return entry;
  }
  return nullptr;
}

int32_t GetFiscalType(TReferentItem* item, int32_t device) {
  if (auto* currency = ObjectAs<TCurrency>(static_cast<TObject*>(item))) {
    if (const int32_t own = NonFiscalAnswer(currency->FFiscRegUnfiscType); own != 0) return own;
    if (TFiscTypeProp* entry = FindFiscalTypeAssign(item, device)) return entry->FValue;
    TCurrencyType* type = currency->GetCurrencyType();
    return type ? GetFiscalType(type, device) : 0;
  }
  if (auto* type = ObjectAs<TCurrencyType>(static_cast<TObject*>(item)))
    if (const int32_t own = NonFiscalAnswer(type->FFiscRegUnfiscType); own != 0) return own;
  TFiscTypeProp* entry = FindFiscalTypeAssign(item, device);
  return entry ? entry->FValue : 0;
}

void SetFiscalType(const TReferentItem* item, int32_t device, int32_t value) {
  auto* params = item ? RefItemOf<TFiscDevParams>(kFiscDevParamsRefNo, device) : nullptr;
  if (params == nullptr) return;
  const int32_t refNo = CollectionNumberOf(item);
  if (value < 0 && refNo == kCurrenciesRefNo) return;
  try {
    EditAndPost(params, [&] {
      TFiscTypeProp* entry = FindFiscalTypeAssign(item, device);
      if (entry == nullptr) {
        entry = static_cast<TFiscTypeProp*>(params->GetValues()->CreateItem(item->GetIdent()));
        entry->FRefNo = refNo;
      }
      entry->SetValue(value);
    });
  } catch (const Exception&) {
  }
}

TTaxDishRule* FindFiscalPolicy(int32_t uot, int32_t cot, int32_t group) {
  const std::vector<TTaxDishRule*> rules = RefItemsOf<TTaxDishRule>(kTaxDishRulesRefNo);
  for (auto it = rules.rbegin(); it != rules.rend(); ++it) {
    TTaxDishRule* rule = *it;
    if (rule->FTaxDishType.Value() != group || rule->GetStatus() != rsActive) continue;
    if ((rule->FUOT.Value() == 0 || rule->FUOT.Value() == uot) && (rule->FCOT.Value() == 0 || rule->FCOT.Value() == cot))
      return rule;
  }
  auto* fiscalGroup = RefItemOf<TTaxDishType>(kTaxDishTypesRefNo, group);
  ProcessErrorDescr(eNoFiscalPolicy, {fiscalGroup ? fiscalGroup->GetCaption(false) : std::string(),
                                      fiscalGroup ? fiscalGroup->GetCode() : group});
  return nullptr;
}

}  // namespace vq
