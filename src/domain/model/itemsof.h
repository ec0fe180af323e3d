// Typed reads of the items of a collection of fixed number, without waiting
// for its load: the domain's cross-collection rules look items up this way,
// one item by ident or every item of a class.
#pragma once

#include <cstdint>
#include <vector>

#include "refs/items/refregistry.h"

namespace vq {

// The item of that ident as a T; null when the collection or item is missing
// or the item is of another class.
template <class T>
T* RefItemOf(int32_t refNo, int32_t ident) {
  TReferentCollection* c = CollectionByRefNo(refNo);
  return c ? c->Find<T>(ident) : nullptr;
}

// The items that are T, in ident order.
template <class T>
std::vector<T*> RefItemsOf(int32_t refNo) {
  std::vector<T*> list;
  TReferentCollection* c = CollectionByRefNo(refNo);
  for (int32_t i = 0; c && i < c->GetCount(); ++i)
    if (auto* item = ObjectAs<T>(static_cast<TObject*>(c->GetItem(i)))) list.push_back(item);
  return list;
}

// f(item) for every item of collection refNo that is a T, in ident order.
template <class T, class F>
void ForEachItem(int32_t refNo, F f) {
  for (T* item : RefItemsOf<T>(refNo)) f(item);
}

}  // namespace vq
