#include "inspector/links/suitfilters.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "domain/halls/restaurants.h"
#include "domain/menu/classifications.h"
#include "domain/menu/menuitems.h"
#include "domain/money/currencies.h"
#include "domain/money/discounts.h"
#include "domain/settings/periods.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/stations/cardreaders.h"
#include "refs/items/classif.h"
#include "refs/items/linktypes.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

// FNV-1a over the type's name: named types are distinct by name, and the
// key must not depend on where a record happens to live.
uint32_t SuitStableTypeId(const TTypeInfo* typeInfo) {
  if (typeInfo == nullptr) return 0;
  uint32_t hash = 2166136261u;
  for (unsigned char c : typeInfo->Name) hash = (hash ^ c) * 16777619u;
  return hash;
}

// The number after the first "^" of a property path; 0 when none or not a number.
int32_t SuitPathNumber(const std::string& path) {
  const size_t caret = path.find('^');
  if (caret == std::string::npos) return 0;
  int32_t value = 0;
  return TryStrToInt(path.substr(caret + 1), value) ? value : 0;
}

// The rate of a currency's rate class; 1 (10000) when it has none.
int64_t CurrencyRate(TCurrency* currency) {
  if (currency->FRateClass == 0) return kRateOne;
  auto* rateClass = ObjectAs<TRateClass>(FindItemByRefNo(kRateClassesRefNo, currency->FRateClass, false));
  return rateClass != nullptr ? rateClass->FRate.Value() : kRateOne;
}

class TSuitNationalCurrencyProperty : public TSuitableFilter {
 public:
  bool IsSuitable(const TSuitableItemInfo& info) const override {
    auto* currency = ObjectAs<TCurrency>(info.Item);
    return currency != nullptr && CurrencyRate(currency) == kRateOne && currency->FMaxPercent.Value() / 100 == 100 &&
           currency->FGroup == 0;
  }
};

class TSuitCategoryAffiliationProperty : public TSuitableFilter {
 public:
  bool IsSuitable(const TSuitableItemInfo& info) const override {
    if (info.PropPath.empty()) return true;
    const int32_t group = SuitPathNumber(info.PropPath);
    if (group == 0) return false;
    TReferentItem* node = FindItemByRefNo(kClassificatorGroupsRefNo, group, false);
    return node != nullptr && HasChild(node, info.Item);
  }
};

class TSuitEditLinkToSomeRestRoleItem : public TSuitableFilter {
 public:
  bool IsSuitable(const TSuitableItemInfo& info) const override {
    auto* role = ObjectAs<TRole>(info.Item);
    if (role == nullptr) return false;
    if (info.PropPath.empty()) return true;
    const int32_t restaurant = SuitPathNumber(info.PropPath);
    return restaurant != 0 && restaurant == role->GetMainParentIdent();
  }
};

class TSuitClassificationProperty : public TSuitableFilter {
 public:
  bool IsSuitable(const TSuitableItemInfo& info) const override {
    return info.Item != nullptr && info.Item->GetRealClass()->InheritsFrom(TClassification::StaticClass());
  }
};

class TSuitTipChargeProperty : public TSuitableFilter {
 public:
  bool IsSuitable(const TSuitableItemInfo& info) const override {
    auto* discount = ObjectAs<TDiscount>(info.Item);
    return discount != nullptr && discount->FMode == dmMarkup && discount->FChargeMenuItem.Value() != 0 &&
           discount->FCountType == ctAmount;
  }
};

// An item of a loaded collection, without waiting for a load.
TReferentItem* SuitItemNoWait(int32_t refNo, int32_t ident) {
  TReferentCollection* collection = CollectionByRefNo(refNo);
  return collection != nullptr && collection->IsLoaded() ? collection->Find(ident) : nullptr;
}

// The operational hours are the periods of the period group with ident 1.
class TSuitOperationalHoursProperty : public TSuitableFilter {
 public:
  bool IsSuitable(const TSuitableItemInfo& info) const override {
    TReferentItem* group = SuitItemNoWait(kPeriodGroupsRefNo, 1);
    return group != nullptr && info.Item != nullptr && HasChild(group, info.Item);
  }
};

class TSuitPrepayReasonProperty : public TSuitableFilter {
 public:
  bool IsSuitable(const TSuitableItemInfo& info) const override {
    auto* reason = ObjectAs<TDepositCollectReason>(info.Item);
    if (reason == nullptr || !reason->GetReasonFlag(dcrPrepay) || !RefItemIsUsable(reason)) return false;
    const int32_t markup = reason->FUndistrMarkup.Value();
    return markup != 0 && RefItemIsUsable(FindItemByRefNo(kDiscountsRefNo, markup, false));
  }
};

// A currency's card-reader algorithm: one bound to no (living) object, or
// the inspected currency's own.
class TSuitMCRAlgorithmProperty : public TSuitableFilter {
 public:
  bool IsSuitable(const TSuitableItemInfo& info) const override {
    auto* algorithm = ObjectAs<TMcrAlgorithm>(info.Item);
    if (algorithm == nullptr || algorithm->FObjType != mtCurrency) return false;
    TReferentItem* bound = algorithm->FObjID != 0
                               ? FindItemByRefNo(McrObjectRefNo(algorithm->FObjType), algorithm->FObjID, false)
                               : nullptr;
    if (bound == nullptr || IsItemDeleted(bound)) return true;
    auto* currency = ObjectAs<TCurrency>(info.Instance);
    return currency != nullptr && currency->GetMcrAlgorithm() == algorithm->GetIdent();
  }
};

template <class F>
const TSuitableFilter& SharedSuitFilter() {
  static const F filter;
  return filter;
}

struct TSuitFilterRegistration {
  std::string Key;
  TSuitableFilterFactory Filter;
};

struct TSuitFilterRegistry {
  std::vector<TSuitFilterRegistration> Entries;
  bool StandardDone = false;
};

TSuitFilterRegistry& SuitFilterRegistry() {
  static TSuitFilterRegistry registry;
  return registry;
}

// The type record of generated category properties, matched by name.
const TTypeInfo* CategoryAffiliationType() {
  static const TTypeInfo info = MakeNamedType("TCategoryAffiliation", TypeInfoOf<int32_t>());
  return &info;
}

void RegisterStandardFilters() {
  TSuitFilterRegistry& registry = SuitFilterRegistry();
  if (registry.StandardDone) return;
  registry.StandardDone = true;
  RegisterSuitableFilter(TypeInfoOf<TLinkToCurrency>(), TVQ7RestaurantRegion::StaticClass(),
                         &SharedSuitFilter<TSuitNationalCurrencyProperty>, "NationalCurrency");
  RegisterSuitableFilter(TypeInfoOf<TLinkToOperationalHours>(), TVQ7Restaurant::StaticClass(),
                         &SharedSuitFilter<TSuitOperationalHoursProperty>, "OperationalHours");
  RegisterSuitableFilter(TypeInfoOf<TLinkToDepositCollectReason>(), TCurrency::StaticClass(),
                         &SharedSuitFilter<TSuitPrepayReasonProperty>, "PrepayReason");
  RegisterSuitableFilter(CategoryAffiliationType(), TVQ7MenuItem::StaticClass(),
                         &SharedSuitFilter<TSuitCategoryAffiliationProperty>, "ClassificatorGroups^");
  RegisterSuitableFilter(TypeInfoOf<TLinkToSomeRestRoleItem>(), TEmployee::StaticClass(),
                         &SharedSuitFilter<TSuitEditLinkToSomeRestRoleItem>, "Restaurants^");
  RegisterSuitableFilter(TypeInfoOf<int32_t>(), TDiscount::StaticClass(),
                         &SharedSuitFilter<TSuitClassificationProperty>, "Classification");
  RegisterSuitableFilter(TypeInfoOf<int32_t>(), TCurrency::StaticClass(), &SharedSuitFilter<TSuitTipChargeProperty>,
                         "TipCharge");
  RegisterSuitableFilter(TypeInfoOf<int32_t>(), TEntranceCardType::StaticClass(),
                         &SharedSuitFilter<TSuitPrepayReasonProperty>, "PrepayReasonID");
  RegisterSuitableFilter(TypeInfoOf<int32_t>(), TCurrency::StaticClass(), &SharedSuitFilter<TSuitMCRAlgorithmProperty>,
                         "McrAlgorithm");
}

}  // namespace

std::string SuitableFilterKey(TClass ownerClass, std::string_view propName, const TTypeInfo* typeInfo) {
  std::string key = ownerClass != nullptr ? ownerClass->ClassName() : "[none]";
  key += '.';
  const size_t caret = propName.find('^');
  key += caret == std::string_view::npos ? propName : propName.substr(0, caret + 1);
  char id[16];
  std::snprintf(id, sizeof id, "&$%08X", SuitStableTypeId(typeInfo));
  return key + id;
}

void RegisterSuitableFilter(const TTypeInfo* typeInfo, TClass ownerClass, TSuitableFilterFactory filter,
                            std::string_view propName) {
  SuitFilterRegistry().Entries.push_back({SuitableFilterKey(ownerClass, propName, typeInfo), filter});
}

const TSuitableFilter* FindSuitableFilter(TClass ownerClass, std::string_view propName, const TTypeInfo* typeInfo) {
  RegisterStandardFilters();
  const std::string key = SuitableFilterKey(ownerClass, propName, typeInfo);
  for (const TSuitFilterRegistration& entry : SuitFilterRegistry().Entries)
    if (SameText(entry.Key, key)) return &entry.Filter();
  if (typeInfo == nullptr) {
    const std::string part = UpperCase(key.substr(0, key.find('&')));
    for (const TSuitFilterRegistration& entry : SuitFilterRegistry().Entries)
      if (UpperCase(entry.Key).find(part) != std::string::npos) return &entry.Filter();
  }
  return nullptr;
}

void ResetSuitableFilters() {
  SuitFilterRegistry().Entries.clear();
  SuitFilterRegistry().StandardDone = false;
}

}  // namespace vq
