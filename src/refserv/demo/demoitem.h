// Making one demo item directly in its served collection. A demo that can not
// be made as written is a fault of the demo: it is reported by name.
#pragma once

#include <cstdint>
#include <string>

#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/object.h"
#include "rtl/sysutils.h"

namespace vq {

namespace demo_detail {
template <class T>
T* NewItem(int32_t refNo, int32_t ident, TClass itemClass) {
  TReferentCollection* c = CollectionByRefNo(refNo);
  if (c == nullptr) throw Exception("Demo data: collection #" + std::to_string(refNo) + " is not served");
  auto* item = ObjectAs<T>(static_cast<TObject*>(c->CreateNewItem(ident, itemClass)));
  if (item == nullptr)
    throw Exception("Demo data: collection " + c->GetNameText() + " makes no " + T::StaticClass()->ClassName());
  return item;
}
}  // namespace demo_detail

// An item of class T.
template <class T>
T* NewDemoItem(int32_t refNo, int32_t ident) {
  return demo_detail::NewItem<T>(refNo, ident, T::StaticClass());
}

// An item of the collection's own item class, read as a T.
template <class T>
T* NewDemoItemOfCollection(int32_t refNo, int32_t ident) {
  return demo_detail::NewItem<T>(refNo, ident, nullptr);
}

}  // namespace vq
