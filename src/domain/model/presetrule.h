// The rule every OvalisPreset writer follows: on a live item pmOvalis is
// ignored and any other value needs privilege 1; while loading any value is
// stored. (Copies start as pmNone: the named items' copy skips the property.)
#pragma once

#include <string_view>

#include "domain/model/basetypes.h"
#include "rtl/hook.h"

namespace vq {

class TReferentItem;

// Stores value into field by the rule above; an equal value changes nothing.
void WritePresetMode(TReferentItem* item, TvqPresetMode& field, TvqPresetMode value);

// The counted-interface members of a reference item class that also
// implements IPresetItem: the item's own counting answers for both.
#define VQ_PRESET_ITEM_INTF                                                                                         \
  int32_t QueryInterface(const TGUID& iid, void** obj) override { return TReferentItem::QueryInterface(iid, obj); } \
  int32_t _AddRef() override { return TReferentItem::_AddRef(); }                                                   \
  int32_t _Release() override { return TReferentItem::_Release(); }

}  // namespace vq
