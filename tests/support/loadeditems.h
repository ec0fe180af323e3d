// Reference collections and items that tests make as if the loader had read
// them: a registered, loaded collection, and items whose values are set
// while they load (so no change is recorded).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"

namespace vq::test {

// Registers collection under refNo with name and marks it loaded.
template <class C>
C* RegisterLoaded(C* collection, int32_t refNo, const std::string& name) {
  RefCollectionNames()[std::size_t(refNo)] = name;
  collection->SetName(name);
  collection->MarkLoaded();
  return collection;
}

// A stored item of collection, its values set as if loaded by init.
template <class T, class F>
T* LoadedItem(TReferentCollection* collection, int32_t ident, F&& init) {
  auto* item = static_cast<T*>(collection->CreateItem(ident));
  item->SetFlag(TReferentItem::rfLoading, true);
  init(item);
  item->SetFlag(TReferentItem::rfLoading, false);
  return item;
}

}  // namespace vq::test
