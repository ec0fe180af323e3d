// Creating an item of a reference collection in one step: a new item with
// a generated ident, filled by the caller and posted.
#pragma once

#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "rtl/scopeguard.h"

namespace vq {

// A new item of collection c (class T or a descendant) with the values init
// gives it, posted; an exception cancels the new item and passes on.
template <class T, class F>
T* PostNewItem(TReferentCollection* c, F&& init) {
  auto* item = static_cast<T*>(c->CreateNewItem(0));
  ScopeFail cancel([item] { item->Cancel(); });
  init(item);
  item->Post();
  return item;
}

}  // namespace vq
