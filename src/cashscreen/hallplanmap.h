// Pictures of visual reference items by picture kind and ident, and the
// hall plan on a map panel: filling the panel from a plan's items (keeping
// table items in step with their tables) and storing the panel back. It sits
// here rather than in the core library because it fills the map panel, which
// lives in this library. GUI task only (it reads the reference collections).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "cashscreen/mappanel.h"
#include "core/text/charsets.h"
#include "domain/halls/pictures.h"

namespace vq {

class THallPlan;
class THallPlanItem;
class Tvq7Table;

// 43 for kind 0, 56 for kinds 1 to 4, else 0.
std::int32_t PictureCollectionNumber(std::int32_t kind);
// The hall-plan picture type a kind shows: 0 for kind 1, 2 for 3, 3 for 4, else 1.
std::int32_t HallPlanTypeOfKind(std::int32_t kind);
// The picture of (kind, ident); null when there is none. An image collection
// still empty is first loaded from the connected reference server.
void GetPicture(std::int32_t kind, std::int32_t ident, IPtr<tNewReusableBitmap>& picture);
// The target's graphic from GetPicture: nothing without a picture, cleared for an empty one.
void SetGraphicFromPicture(std::int32_t kind, std::int32_t ident, IGraphicTarget& target);

// The map alignment of a button style (picture above: caption below, and so on).
TMapItemTextAlign MapAlignOfButtonStyle(TButtonStyle style);
// Rebuilds the panel's items from the plan inside one update; filter (when
// given) refuses items. Table items take their table's look.
void FillMapPanelFromHallPlan(TMapPanel* panel, THallPlan* plan, const std::function<bool(THallPlanItem*)>& filter);
// Rebuilds the plan's items from the panel's; texts keep 40 characters.
void StoreMapPanelToHallPlan(THallPlan* plan, TMapPanel* panel);
// With full the item takes the table's picture index, name, text colour and
// alignment; always its touch-zone colour, and it is marked synchronised.
void SyncMapItemFromTable(TMapItem* item, Tvq7Table* table, bool full);
// The table's colour, else its hall plan's touch-zone colour, else none.
void SetMapItemTouchZoneColor(TMapItem* item, Tvq7Table* table);
void FillHallPlanItemFromTable(THallPlanItem* item, Tvq7Table* table);
// "ImageIndex", "Text", "FontColor", "TextAlign".
bool IsSynchronizedProperty(std::string_view name);
// IsAltLanguageProperty (the string properties kept in the alternative
// data language) is the national code pages' (core/text/charsets.h).

// Sets the picture hooks to GetPicture and SetGraphicFromPicture (the
// program's start-up).
void InstallPictureHooks();

}  // namespace vq
