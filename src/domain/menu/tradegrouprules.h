// Rules of the trade-groups editor that do not depend on its window: the
// kinds its combo offers for the selected groups, the "[All Included]"
// marks, whether objects may still be linked, and the category conflict
// that refuses a new inclusion or exclusion (errors 634 and 635).
#pragma once

#include <string>
#include <vector>

#include "domain/meta/reftables.h"

namespace vq {

class TTradeGroup;
class TTradeGroupDetail;

// The detail tabs by their data value.
inline constexpr int kTradeTabIncluded = 0;
inline constexpr int kTradeTabExcluded = 1;
inline constexpr int kTradeTabContent = 2;

struct TTradeKindEntry {
  TTradeObj Kind = toNone;
  std::string Caption;  // the kind's caption, " [All Included]" appended when marked
  bool AllIncluded = false;
};

// The kinds a trade group may list (those with an item class), ascending.
std::vector<TTradeObj> TradeGroupKinds();
// Some group includes all objects of the kind.
bool AnyIncludesAll(const std::vector<TTradeGroup*>& groups, TTradeObj kind);
// Every group includes all objects of the kind (false without groups).
bool AllIncludeAll(const std::vector<TTradeGroup*>& groups, TTradeObj kind);
// The combo's entries: on Included and Excluded a kind every selected
// group includes whole is left out.
std::vector<TTradeKindEntry> TradeKindEntries(const std::vector<TTradeGroup*>& groups, int tabData);
// The kind selected after a refill: the remembered one while offered,
// else the first entry, toNone without entries.
TTradeObj KindAfterRefill(const std::vector<TTradeKindEntry>& entries, TTradeObj remembered);
// Objects of the kind may be linked unless exactly one group is selected
// and it includes them all.
bool TradeGroupLinkAllowed(const std::vector<TTradeGroup*>& groups, TTradeObj kind);
// Raises 634 (a new exclusion) or 635 (a new inclusion) when the new
// detail's category belongs to another classification than a category the
// same group lists the other way.
void CheckTradeCategoryConflict(TTradeGroupDetail* detail);

}  // namespace vq
