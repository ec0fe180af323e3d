#include "domain/editstate.h"

#include "refs/refcollection.h"

namespace vq {

bool IsLiveItem(const TReferentItem* item) { return item && item->InLoadedCollection(); }

bool IsEditedInteractively(const TReferentItem* item) {
  return IsLiveItem(item) && !item->GetCollection()->GetNoValidation();
}

}  // namespace vq
