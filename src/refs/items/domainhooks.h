// Hooks through which the restaurant domain model takes part in the reference
// model: GUIDs for new items, class captions, referring links, rights and
// edit checks, unique names, station display names. The domain model's
// start-up routine sets them; a program without the domain model gets the
// defaults below, which give no answer, and callers take their fallback.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/forward.h"
#include "rtl/hook.h"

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

// (item class) -> true when a new instance gets a generated GUID; default no.
inline Hook<bool(TClass)> NewItemGUIDHook{[](TClass) { return false; }};
// (class, var text): the singular and the plural caption of a class; by
// default the text stays empty.
inline Hook<void(TClass, std::string&)> ClassCaptionHook{[](TClass, std::string&) {}};
inline Hook<void(TClass, std::string&)> ClassCaptionPluralHook{[](TClass, std::string&) {}};
// (collection number, var infos, flag) -> number of entries pointing to that
// collection; default none.
inline Hook<int(int32_t, TRefLinkInfos&, bool)> ReferringPropsHook{[](int32_t, TRefLinkInfos&, bool) { return 0; }};
// (restricted item, its edit right number): after every load and edit check; default nothing.
inline Hook<void(TReferentItem*, int32_t)> RestrictionHook{[](TReferentItem*, int32_t) {}};
// (collection, right number): raises when the logged-in user lacks the
// right. By default nothing is checked.
inline Hook<void(TReferentCollection*, int32_t)> RightsCheckHook{[](TReferentCollection*, int32_t) {}};
// (edit operation, item): the domain's item-specific edit checks; default none.
inline Hook<void(int32_t, TReferentItem*)> EditCheckHook{[](int32_t, TReferentItem*) {}};
// (collection number) -> true when item names must be unique there; default no.
inline Hook<bool(int32_t)> NamesUniqueHook{[](int32_t) { return false; }};
// (station name) -> the name to show; empty (the default): no answer.
inline Hook<std::string(const std::string&)> StationDisplayNameHook{[](const std::string&) { return std::string(); }};

}  // namespace vq
