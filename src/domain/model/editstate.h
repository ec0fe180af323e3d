// When a domain item counts as live or as edited interactively: setters run
// their checks and side effects only then, and store values as they come
// while the item is being loaded.
#pragma once

namespace vq {

class TReferentItem;

// The item's collection is loaded and the item is not being loaded.
bool IsLiveItem(const TReferentItem* item);
// Live, and the collection has validation switched on.
bool IsEditedInteractively(const TReferentItem* item);

}  // namespace vq
