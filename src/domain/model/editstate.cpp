#include "domain/model/editstate.h"

#include "refs/items/refcollection.h"

namespace vq {

bool IsLiveItem(const TReferentItem* item) { return item && item->InLoadedCollection(); }

bool IsEditedInteractively(const TReferentItem* item) {
  return IsLiveItem(item) && !item->GetCollection()->GetNoValidation();
}

}  // namespace vq
