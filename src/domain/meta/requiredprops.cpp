#include "domain/meta/requiredprops.h"

#include <charconv>
#include <string>

#include "domain/halls/halls.h"
#include "domain/halls/keyboards.h"
#include "domain/menu/classifications.h"
#include "domain/menu/menuitems.h"
#include "domain/model/itemsof.h"
#include "domain/olap/olapitems.h"
#include "domain/settings/parameters.h"
#include "domain/stations/cardreaders.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr std::string_view kCategoryPropClass = "CLASSIFICATORGROUPS^";
constexpr std::string_view kCategoryPropItem = "CLASSIFICATORGROUPS-";

bool Inherits(TClass cls, TClass base) { return cls && cls->InheritsFrom(base); }

// The ident after prefix (without case); 0 when name has another form.
int32_t IdentAfter(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() || !SameText(name.substr(0, prefix.size()), prefix)) return 0;
  int32_t ident = 0;
  const char* end = name.data() + name.size();
  auto [ptr, ec] = std::from_chars(name.data() + prefix.size(), end, ident);
  return ec == std::errc() && ptr == end ? ident : 0;
}

// A classification (not a category) of collection 8 that requires grouping.
TClassificatorGroup* RequiringClassification(int32_t ident) {
  auto* group = RefItemOf<TClassificatorGroup>(kClassificatorGroupsRefNo, ident);
  return group && group->IsClassification() && group->GetGroupingRequired() ? group : nullptr;
}

bool IsNameRule(std::string_view name) {
  return SameText(name, "Name") || (SameText(name, "AltName") && GetParamBool(kParamAltNameNotEmpty, false));
}

}  // namespace

bool IsClassPropertyRequired(TClass cls, std::string_view name) {
  if (IsNameRule(name)) return true;
  if (Inherits(cls, TVQ7MenuItem::StaticClass())) {
    const int32_t ident = IdentAfter(name, kCategoryPropClass);
    return ident != 0 && RequiringClassification(ident) != nullptr;
  }
  if (Inherits(cls, TVQ7FunctionKey::StaticClass()))
    return SameText(name, "FOperation") || SameText(name, "EOperation");
  return false;
}

bool IsItemPropertyRequired(TReferentItem* item, std::string_view name) {
  if (!item) return false;
  if (IsNameRule(name)) return true;
  if (auto* menuItem = ObjectAs<TVQ7MenuItem>(static_cast<TObject*>(item))) {
    if (SameText(name, "PortionWeight")) return menuItem->IsPortionPriced();
    const int32_t ident = IdentAfter(name, kCategoryPropItem);
    if (ident == 0) return false;
    const std::string classForm = std::string(kCategoryPropClass) + std::to_string(ident);
    if (!IsClassPropertyRequired(item->ClassType(), classForm)) return false;
    return !InActiveCategoryOf(item->GetIdent(), RequiringClassification(ident));
  }
  if (auto* key = ObjectAs<TVQ7FunctionKey>(static_cast<TObject*>(item)))
    return (SameText(name, "FOperation") || SameText(name, "EOperation")) && key->FFOperation == 0 &&
           key->FEOperation == 0;
  if (auto* table = ObjectAs<Tvq7Table>(static_cast<TObject*>(item)))
    return SameText(name, "Tariff") && table->IsRated();
  if (auto* reason = ObjectAs<TDepositCollectReason>(static_cast<TObject*>(item)))
    return SameText(name, "UndistrMarkup") && (reason->GetReasonFlag(dcrPrepay) || reason->IsFiscal());
  if (auto* cube = ObjectAs<Tvq7OlapCube>(static_cast<TObject*>(item)))
    return (SameText(name, "SysName") && cube->FCubePurpose == caCashReportData) ||
           (SameText(name, "ReferenceN") && cube->FCubePurpose == caReferencesData);
  return false;
}

}  // namespace vq
