#include "domain/menu/tradegrouprules.h"

#include <algorithm>

#include "core/system/errors.h"
#include "domain/menu/classifications.h"
#include "domain/menu/tradegroups.h"
#include "domain/meta/enumcaptions.h"
#include "domain/model/itemsof.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/object.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eTradeCategoryExcludedElsewhere{
    634,
    1,
    0,
    0,
    1,
    0,
    "There is category '%s' of another classification added into this trade group. Remove this category from "
    "inherited trade group"};
tErrorDescr eTradeCategoryIncludedElsewhere{
    635,
    1,
    0,
    0,
    1,
    0,
    "There is category '%s' of another classification removed from this trade group. Add this category to "
    "inherited trade group"};

std::vector<TTradeObj> TradeGroupKinds() {
  static constexpr TTradeObj kMarks[] = {toClassifGroup,   toModiGroup,     toModifier,     toDish,     toConsumation,
                                         toCurrencyType,   toCurrency,      toDiscountType, toDiscount, toCOT,
                                         toModiGroupCombo, toMenuItemCombo, toModifierCombo};
  std::vector<TTradeObj> kinds;
  for (TTradeObj kind : kMarks)
    if (const char* cls = TradeObjItemClassName(kind); cls != nullptr && *cls != 0) kinds.push_back(kind);
  std::sort(kinds.begin(), kinds.end());
  return kinds;
}

bool AnyIncludesAll(const std::vector<TTradeGroup*>& groups, TTradeObj kind) {
  for (TTradeGroup* g : groups)
    if (g->GetAllKind(kind)) return true;
  return false;
}

bool AllIncludeAll(const std::vector<TTradeGroup*>& groups, TTradeObj kind) {
  for (TTradeGroup* g : groups)
    if (!g->GetAllKind(kind)) return false;
  return !groups.empty();
}

std::vector<TTradeKindEntry> TradeKindEntries(const std::vector<TTradeGroup*>& groups, int tabData) {
  std::vector<TTradeKindEntry> entries;
  const bool detailTab = tabData == kTradeTabIncluded || tabData == kTradeTabExcluded;
  for (TTradeObj kind : TradeGroupKinds()) {
    if (detailTab && AllIncludeAll(groups, kind)) continue;
    TTradeKindEntry entry;
    entry.Kind = kind;
    entry.AllIncluded = AnyIncludesAll(groups, kind);
    entry.Caption = GetEnumCaption(TypeInfoOf<TTradeObj>(), kind);
    if (entry.AllIncluded) entry.Caption += " " + Translate("[All Included]");
    entries.push_back(std::move(entry));
  }
  return entries;
}

TTradeObj KindAfterRefill(const std::vector<TTradeKindEntry>& entries, TTradeObj remembered) {
  for (const TTradeKindEntry& e : entries)
    if (e.Kind == remembered) return remembered;
  return entries.empty() ? toNone : entries.front().Kind;
}

bool TradeGroupLinkAllowed(const std::vector<TTradeGroup*>& groups, TTradeObj kind) {
  return !(groups.size() == 1 && groups.front()->GetAllKind(kind));
}

void CheckTradeCategoryConflict(TTradeGroupDetail* detail) {
  if (detail == nullptr || detail->FTradeObject != toClassifGroup || detail->FFlag == gdfUndefined) return;
  auto* category = RefItemOf<TClassificatorGroup>(kClassificatorGroupsRefNo, detail->FObjectSifr);
  if (category == nullptr || category->IsClassification()) return;
  if (RefItemOf<TTradeGroup>(kTradeGroupsRefNo, detail->FParent.Value()) == nullptr) return;
  for (TTradeGroupDetail* other : RefItemsOf<TTradeGroupDetail>(kTradeGroupDetailsRefNo)) {
    if (other == detail || other->FParent.Value() != detail->FParent.Value() || other->FTradeObject != toClassifGroup ||
        other->FFlag == detail->FFlag)
      continue;
    auto* otherCategory = RefItemOf<TClassificatorGroup>(kClassificatorGroupsRefNo, other->FObjectSifr);
    if (otherCategory == nullptr || otherCategory->GetSifr() == category->GetSifr()) continue;
    ProcessErrorDescr(detail->FFlag == gdfRemove ? eTradeCategoryExcludedElsewhere : eTradeCategoryIncludedElsewhere,
                      {otherCategory->GetCaption(false)});
  }
}

}  // namespace vq
