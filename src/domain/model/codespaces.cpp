#include "domain/model/codespaces.h"

#include <algorithm>

#include "domain/halls/halls.h"
#include "domain/model/codes.h"
#include "domain/model/namedclassifier.h"
#include "domain/stations/stations.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {
namespace {

using TUsed = std::vector<std::pair<int32_t, TReferentItem*>>;

bool IsLiveCodeHolder(TReferentItem* item) { return item != nullptr && !item->IsDeleted(); }

// The codes lo..hi of the items of refNo that pass keep.
template <class Keep>
void CollectCodes(int32_t refNo, const std::string& propName, int32_t hi, int32_t lo, TUsed& used, Keep keep) {
  TReferentCollection* c = CollectionByRefNo(refNo);
  if (c == nullptr) return;
  const TPropInfo* prop = TReferentItem::FindItemProperty(c->GetItemClass(), propName);
  if (prop == nullptr) return;
  for (int32_t i = 0; i < c->GetCount(); ++i) {
    auto* item = c->Item(i);
    if (!IsLiveCodeHolder(item) || !keep(item)) continue;
    const int64_t code = GetOrdProp(item, prop);
    if (code >= lo && code <= hi) used.emplace_back(int32_t(code), item);
  }
}

void FillRestaurantTables(int32_t refNo, const std::string& propName, int32_t hi, int32_t lo, TUsed& used,
                          TReferentItem* item) {
  if (refNo != kTablesRefNo) AssertFailed("fillRestaurantTables: illegal reference parameter", __FILE__, __LINE__);
  auto* table = ObjectAs<Tvq7Table>(item);
  const int32_t restaurant = table ? table->GetRestaurantIdent() : 0;
  CollectCodes(refNo, propName, hi, lo, used, [&](TReferentItem* other) {
    auto* t = ObjectAs<Tvq7Table>(other);
    return restaurant == 0 || (t && t->GetRestaurantIdent() == restaurant);
  });
}

void FillRestaurantCashes(int32_t refNo, const std::string& propName, int32_t hi, int32_t lo, TUsed& used,
                          TReferentItem* item) {
  if (refNo != kCashesRefNo) AssertFailed("fillRestaurantCashes: illegal reference parameter", __FILE__, __LINE__);
  const int32_t restaurant = item ? CashStationRestaurant(item) : 0;
  CollectCodes(refNo, propName, hi, lo, used,
               [&](TReferentItem* other) { return restaurant == 0 || CashStationInRestaurant(other, restaurant); });
}

std::vector<TCheckedProperty>& CheckedProperties() {
  static std::vector<TCheckedProperty> list;
  return list;
}

}  // namespace

void RegisterCodeSpaces() {
  TCodeController& cc = CodeController();
  const std::string code = "Code", ext = "External Code", card = "Magnetic card type";
  cc.RegisterUniverse({13, 10, 15, 14}, nullptr, code, false, "Code");
  cc.RegisterUniverse({64, 65}, nullptr, code, false, "Code");
  cc.RegisterUniverse({50, 52}, nullptr, code, false, "Code");
  cc.RegisterUniverse({68, 69}, nullptr, code, false, "Code");
  TCodeUniverse* dosers = cc.RegisterUniverse({145}, nullptr, code, false, "Code");
  dosers->LowCode = 1;
  dosers->HighCode = 32767;
  for (int32_t refNo : {10, 65, 13, 32, 52, 14, 15, 90, 44})
    cc.RegisterUniverse({refNo}, nullptr, ext, true, "ExtCode");
  cc.RegisterUniverse({52}, nullptr, card, false, "MagnCardType");
  cc.RegisterUniverse({65}, nullptr, card, false, "MagnCardType");
  cc.RegisterUniverse({kCashesRefNo}, FillRestaurantCashes, code, false, "Code");
  cc.RegisterUniverse({kTablesRefNo}, FillRestaurantTables, code, false, "Code");
}

void ListCodes(const TUsed& used, TStrings& list) {
  for (const auto& [code, item] : used) list.AddObject(Format("%.10d", {code}), item);
}

void registerCheckedProperty(const std::string& className, const std::string& property,
                             const std::string& checkProperty) {
  if (TClass cls = GetClass(className)) {
    for (const std::string& name : {property, checkProperty})
      if (cls->FindProperty(name) == nullptr)
        throw Exception("registerCheckedProperty: unable to find prop with name '" + name + "' (" + className + ")");
  }
  CheckedProperties().push_back({className, property, checkProperty});
}

const TPropInfo* FindCheckProperty(TClass cls, const std::string& property) {
  for (TClass c = cls; c != nullptr; c = c->ClassParent())
    for (const TCheckedProperty& p : CheckedProperties())
      if (SameText(p.Property, property) && SameText(p.ClassName, c->ClassName()))
        return cls->FindProperty(p.CheckProperty);
  return nullptr;
}

void RegisterCheckedProperties() {
  ClearCheckedProperties();
  static const char* const kPairs[][3] = {
      {"TDiscount", "MaxAmount", "UseMaxAmount"},
      {"TDiscount", "MaxPercent", "UseMaxPercent"},
      {"TDiscountComposition", "MaxPercent", "UseMaxPercent"},
      {"TDiscountDetail", "FromQnt", "UseFromQnt"},
      {"TDiscountDetail", "FromAmount", "UseFromAmount"},
      {"TDiscountDetail", "FromGuest", "UseFromGuest"},
      {"TDiscountDetail", "ToGuest", "UseToGuest"},
      {"TVQ7FunctionKey", "FParameter", "UseFParameter"},
      {"TVQ7FunctionKey", "EParameter", "UseEParameter"},
      {"TVQ7MenuItem", "MinRestQnt", "UseRestControl"},
      {"TVQ7MenuItem", "ConfirmQnt", "UseConfirmQnt"},
      {"TModifier", "MaxOneDish", "UseLimitedQnt"},
      {"TModifier", "Format", "UseFormatInput"},
      {"TModifier", "Kurs", "UseKurs"},
      {"TModiSchemeDetail", "UpLimit", "UseUpLimit"},
      {"TModiSchemeDetail", "DownLimit", "UseDownLimit"},
      {"TPeriodDetail", "DaysOfWeek", "UseDaysOfWeek"},
      {"TPeriodDetail", "StartDate", "UseStartDate"},
      {"TPeriodDetail", "EndDate", "UseEndDate"},
      {"TPeriodDetail", "StartTime", "UseTime"},
      {"TPeriodDetail", "EndTime", "UseTime"},
      {"TPriceType", "DefBonusPercent", "UseDefBonusPercent"},
      {"TPriceType", "DefConsumPercent", "UseDefConsumPercent"},
      {"TPriceType", "DefComboPercent", "UseDefComboPercent"},
      {"TVisualSalesClassifierItem", "SalesTerms_StartSale", "UseStartSale"},
      {"TVisualSalesClassifierItem", "SalesTerms_StopSale", "UseStopSale"},
      {"TSelector", "Form", "FormFlag"},
      {"TTaxDishType", "Script", "UseScript"},
      {"TKbdLayout", "BackCharColor", "UseBackColor"},
      {"TFilter", "Filter_Colors", "UseFilter_Colors"},
      {"TFilter", "Filter_Lang", "UseFilter_Lang"},
  };
  for (const auto& p : kPairs) registerCheckedProperty(p[0], p[1], p[2]);
}

void ClearCheckedProperties() { CheckedProperties().clear(); }

int32_t CashStationRestaurant(TReferentItem* item) {
  auto* station = ObjectAs<TCashStation>(static_cast<TObject*>(item));
  TCashGroup* group = station ? station->GetCashGroup() : nullptr;
  return group ? group->FRestaurant.Value() : 0;
}

bool CashStationInRestaurant(TReferentItem* item, int32_t restaurant) {
  auto* station = ObjectAs<TCashStation>(static_cast<TObject*>(item));
  TCashGroup* group = station ? station->GetCashGroup() : nullptr;
  return group != nullptr && group->FRestaurant.Value() == restaurant;
}

}  // namespace vq
