// Changing a stored item through the edit path: the item enters edit state
// (unless it already is), the change is made and the item posted; a failure
// cancels the edit and passes the error on.
#pragma once

#include "refs/items/referent.h"
#include "rtl/scopeguard.h"

namespace vq {

template <class F>
void EditAndPost(TReferentItem* item, F change) {
  if (!item->IsEditing()) item->BeginEdit();
  ScopeFail cancel([item] { item->Cancel(); });
  change();
  item->Post();
}

}  // namespace vq
