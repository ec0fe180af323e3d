#include "domain/menu/accessors.h"

#include "core/values/vqclass.h"
#include "domain/halls/keyboards.h"
#include "domain/halls/operations.h"
#include "domain/halls/restaurants.h"
#include "domain/halls/screenforms.h"
#include "domain/halls/selectors.h"
#include "domain/halls/selectortypes.h"
#include "domain/menu/prices.h"
#include "domain/model/helpers_p.h"
#include "domain/model/itemedit.h"
#include "domain/model/itemsof.h"
#include "domain/model/tradeobjkinds.h"
#include "domain/money/currencies.h"
#include "domain/money/currencybans.h"
#include "domain/money/discounts.h"
#include "domain/money/taxes.h"
#include "domain/periphery/receipts.h"
#include "domain/periphery/scripts.h"
#include "domain/settings/parameters.h"
#include "domain/staff/access.h"
#include "domain/stations/hardware.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"

namespace vq {

tErrorDescr eNoFiscalPolicy{
    .Code = 3102, .Raise = 1, .NoLastError = 1, .Format = "Can not find fiscal policy for fiscal group %s(%d)"};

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
  const std::pair<TClass, int32_t> kinds[] = {{TUnchangeableOrderType::StaticClass(), 1},
                                              {TTradeGroup::StaticClass(), 2},
                                              {TServiceScheme::StaticClass(), 4},
                                              {TKbdLayout::StaticClass(), 6},
                                              {TKBDType::StaticClass(), 6},
                                              {TSelectorGroup::StaticClass(), 7},
                                              {TVQ7SelectorType::StaticClass(), 7},
                                              {TMaketScheme::StaticClass(), 9},
                                              {TDiscount::StaticClass(), 11},
                                              {TParameter::StaticClass(), 12},
                                              {TFormScheme::StaticClass(), 14},
                                              {TVQ7ColorScheme::StaticClass(), 15},
                                              {TPriceType::StaticClass(), 16}};
  for (const auto& [kind, number] : kinds)
    if (cls->InheritsFrom(kind)) return number;
  return 0;
}

TAffiliationType ItemInTradeGroup(TReferentItem* item, int32_t group) { return GetTradeGroupAffiliation(item, group); }

void SetItemTradeGroupFlag(TReferentItem* item, int32_t group, int32_t value) {
  auto* groups = ObjectAs<TTradeGroups>(CollectionByRefNo(kTradeGroupsRefNo));
  auto* details = ObjectAs<TTradeGroupDetails>(CollectionByRefNo(kTradeGroupDetailsRefNo));
  auto* tradeGroup = groups ? ObjectAs<TTradeGroup>(groups->FindItem(group)) : nullptr;
  if (item == nullptr || tradeGroup == nullptr || details == nullptr) return;
  const TTradeObj kind = TTradeObj(GetItemClassTableIndex(item));
  const int32_t ident = item->GetIdent();
  const int32_t mainGroup = groups->GetRoot() ? groups->GetRoot()->GetIdent() : 0;
  if (mainGroup != group)
    if (TTradeGroupDetail* inMain = details->FindDetail(kind, ident, mainGroup)) inMain->Delete(0, false);

  TTradeGroupDetail* detail = details->FindDetail(kind, ident, group);
  // Writing "none" must not leave an earlier add or remove in force.
  if (value == gatNone) {
    if (detail) detail->Delete(0, false);
    return;
  }
  const TTradeGroupDetailFlag flag = value == gatAdded ? gdfAdd : value == gatRemoved ? gdfRemove : gdfUndefined;
  if (detail) {
    if (detail->FFlag != flag) EditAndPost(detail, [&] { detail->FFlag = flag; });
    return;
  }
  if (flag == gdfUndefined) return;
  detail = static_cast<TTradeGroupDetail*>(details->CreateNewItem(0));
  ScopeFail cancel([detail] { detail->Cancel(); });
  detail->FTradeObject = kind;
  detail->FObjectSifr = ident;
  detail->FFlag = flag;
  detail->SetParent(TLinkToTradeGroup(group));
  detail->Post();
}

bool EmployeeInGroup(const TReferentItem* employee, int32_t group) {
  return employee != nullptr && FindItemByRefNo(kEmployeeGroupsRefNo, group, false) != nullptr &&
         EmployeeGroupHasMember(group, employee->GetIdent());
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
  EditAndPost(params, [&] {
    TFiscTypeProp* entry = FindFiscalTypeAssign(item, device);
    if (entry == nullptr) {
      entry = static_cast<TFiscTypeProp*>(params->GetValues()->CreateItem(item->GetIdent()));
      entry->FRefNo = refNo;
    }
    entry->SetValue(value);
  });
}

TTaxDishRule* FindFiscalPolicy(int32_t uot, int32_t cot, int32_t group) {
  const std::vector<TTaxDishRule*> rules = RefItemsOf<TTaxDishRule>(kTaxDishRulesRefNo);
  for (auto it = rules.rbegin(); it != rules.rend(); ++it) {
    TTaxDishRule* rule = *it;
    if (rule->FTaxDishType.Value() != group || rule->GetStatus() != rsActive) continue;
    if ((rule->FUOT.Value() == 0 || rule->FUOT.Value() == uot) &&
        (rule->FCOT.Value() == 0 || rule->FCOT.Value() == cot))
      return rule;
  }
  auto* fiscalGroup = RefItemOf<TTaxDishType>(kTaxDishTypesRefNo, group);
  ProcessErrorDescr(eNoFiscalPolicy, {fiscalGroup ? fiscalGroup->GetCaption(false) : std::string(),
                                      fiscalGroup ? fiscalGroup->GetCode() : group});
  return nullptr;
}

namespace {

template <class T>
TRefPropType AccessorEntry(uint16_t refNo, uint16_t valuesRefNo, TOrdGetter getter, TOrdSetter setter) {
  TRefPropType type;
  type.RefNo = refNo;
  type.ValuesRefNo = valuesRefNo;
  type.TypeInfo = TypeInfoOf<T>();
  type.Getter = reinterpret_cast<TPropThunk>(getter);
  type.Setter = reinterpret_cast<TPropThunk>(setter);
  type.ItemFilter = [](TClass, TReferentItem* candidate) { return IsItemAccessible(candidate); };
  return type;
}

}  // namespace

TRefPropType TradeGroupMembershipEntry() {
  return AccessorEntry<TAffiliationType>(
      kTradeGroupsRefNo, kTradeGroupDetailsRefNo,
      [](const TObject* o, const TPropInfo* p) -> int64_t { return ItemInTradeGroup(ItemOf(o), p->Index); },
      [](TObject* o, const TPropInfo* p, int64_t v) { SetItemTradeGroupFlag(ItemOf(o), p->Index, int32_t(v)); });
}

TRefPropType EmployeeGroupMembershipEntry() {
  return AccessorEntry<bool>(
      kEmployeeGroupsRefNo, kEmployeeGroupDetailsRefNo,
      [](const TObject* o, const TPropInfo* p) -> int64_t { return EmployeeInGroup(ItemOf(o), p->Index); },
      [](TObject* o, const TPropInfo* p, int64_t v) { SetEmployeeInGroup(ItemOf(o), p->Index, v != 0); });
}

TRefPropType FiscalTypeEntry() {
  return AccessorEntry<TFiscalDeviceType>(
      kFiscDevParamsRefNo, kFiscDevParamsRefNo,
      [](const TObject* o, const TPropInfo* p) -> int64_t { return GetFiscalType(ItemOf(o), p->Index); },
      [](TObject* o, const TPropInfo* p, int64_t v) { SetFiscalType(ItemOf(o), p->Index, int32_t(v)); });
}

}  // namespace vq
