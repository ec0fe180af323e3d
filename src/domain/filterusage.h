// The filters collection's say in deactivations: trade groups, print and
// service schemes and keyboard layouts ask it, after their inherited checks,
// whether a filter still needs the item. Filled by the unit of the filters
// collection; by default no filter needs anything.
#pragma once

#include "rtl/hook.h"

namespace vq {

class TReferentItem;

// (item about to be deactivated): raises when a filter still needs it.
inline Hook<void(TReferentItem*)> FilterUsageCheckHook{[](TReferentItem*) {}};

}  // namespace vq
