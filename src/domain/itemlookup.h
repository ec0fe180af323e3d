// Small lookups of domain items by collection number, for units that reach
// items of other collections: one item by ident, or every item of a class.
#pragma once

#include <cstdint>

#include "refs/refregistry.h"

namespace vq {

// The item of ident in collection refNo when it is a T; null otherwise.
template <class T>
T* ItemOf(int32_t refNo, int32_t ident) {
  TReferentCollection* c = CollectionByRefNo(refNo);
  return c ? ObjectAs<T>(static_cast<TObject*>(c->FindItem(ident))) : nullptr;
}

// f(item) for every item of collection refNo that is a T, in ident order.
template <class T, class F>
void ForEachItem(int32_t refNo, F f) {
  TReferentCollection* c = CollectionByRefNo(refNo);
  if (c == nullptr) return;
  for (int32_t i = 0; i < c->GetCount(); ++i)
    if (T* item = ObjectAs<T>(static_cast<TObject*>(c->At(i)))) f(item);
}

}  // namespace vq
