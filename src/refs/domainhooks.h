// Hooks through which the restaurant domain model takes part in the reference
// model: GUIDs for new items, class captions, referring links, rights and
// edit checks, unique names, station display names. Each is empty until the
// domain model installs it at start-up; callers treat an empty hook as "no
// answer" and take their documented fallback.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rtl/forward.h"

namespace vq {

class TReferentItem;
class TReferentCollection;

// A (collection number, link property name) pair through which items of one
// collection point to items of another.
struct TRefLinkInfo {
  int32_t RefNo = 0;
  std::string PropName;
};
using TRefLinkInfos = std::vector<TRefLinkInfo>;

// (item class) -> true when a new instance gets a generated GUID.
inline std::function<bool(TClass)> NewItemGUIDHook;
// (class, var text): the singular and the plural caption of a class.
inline std::function<void(TClass, std::string&)> ClassCaptionHook;
inline std::function<void(TClass, std::string&)> ClassCaptionPluralHook;
// (collection number, var infos, flag) -> number of entries pointing to that collection.
inline std::function<int(int32_t, TRefLinkInfos&, bool)> ReferringPropsHook;
// (collection number, a, b) -> above 0 when some item refers to the value pair.
inline std::function<int(int32_t, int32_t, int32_t)> ReferringValueHook;
// (restricted item, its edit right number): after every load and edit check.
inline std::function<void(TReferentItem*, int32_t)> RestrictionHook;
// (collection, right number): raises when the logged-in user lacks the right.
inline std::function<void(TReferentCollection*, int32_t)> RightsCheckHook;
// (edit operation, item): the domain's item-specific edit checks.
inline std::function<void(int32_t, TReferentItem*)> EditCheckHook;
// (collection number) -> true when item names must be unique there.
inline std::function<bool(int32_t)> NamesUniqueHook;
// (station name) -> the name to show; empty: no answer.
inline std::function<std::string(const std::string&)> StationDisplayNameHook;

}  // namespace vq
