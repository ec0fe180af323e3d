// The rules shared by every domain item that carries an OvalisPreset: how a
// write of the preset mode is checked, and when an item counts as live or as
// edited interactively (setters run their checks and side effects only then).
#pragma once

#include "domain/basetypes.h"
#include "rtl/hook.h"

namespace vq {

class TReferentItem;

// Told after privilege 1 was checked and before a new preset mode is stored;
// by default nothing happens.
inline Hook<void(TReferentItem*, TvqPresetMode)> PresetChangeHook{[](TReferentItem*, TvqPresetMode) {}};

// The item's collection is loaded and the item is not being loaded.
bool IsLiveItem(const TReferentItem* item);
// Live, and the collection has validation switched on.
bool IsEditedInteractively(const TReferentItem* item);

// Writes a preset mode: on a live item pmOvalis is ignored (the old value
// stays) and any other value needs privilege 1 (610) and is announced to
// PresetChangeHook; while loading the value is stored as it comes.
void WritePresetMode(TReferentItem* item, TvqPresetMode& field, TvqPresetMode value);

}  // namespace vq
